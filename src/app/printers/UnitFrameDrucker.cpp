/*
 * Builds and runs the printer page: mode buttons on top, a scrolled area with one set of controls
 * per printer slot, and a start button below. What the page shows passes through three stores:
 * Printers, read and written under PrinterLockGuard, then Rows with the state to display, then
 * RowControls with the widgets, which RowChanged brings in line with Rows. SetMode is the hub; it
 * keeps the marks of the old mode, picks click handlers and columns for the new one and has
 * BuildView place and show the rows. A width of 0 marks a column as absent, so rows must be placed
 * before they are shown. Starting a search or the settings locks the page until EnableAfterAction
 * releases it. Dialogs, the group page and the counters are reached through replaceable hooks or
 * the host pointer, and most of these are tested for null first.
 */
#include "app/printers/UnitFrameDrucker.h"
#include "app/widgets/WindowColours.h"

#include "app/printers/UnitAssistentDruckersuchen.h"
#include "app/printers/UnitFormular.h"

#include "app/widgets/ClickLabel.h"
#include "app/main/MainServices.h"
#include "app/widgets/PageWidgets.h"
#include "app/printers/UnitAnsichtEinstellen.h"
#include "printers/Unitservicecomport.h"
#include "app/main/UnitMessage.h"
#include "platform/DataRoot.h"
#include "platform/GuiDispatch.h"
#include "platform/MessageService.h"
#include "platform/WindowHelpers.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace {

// Cut from the right end of a column that has a button: in a column 190 wide the button gets 169
// and the arrow the last 21.
constexpr int kArrowWidth = 21;
// Distance between the tops of two table rows. ShowTableView adds it before it places a row, so
// the first row lies at 4 + 29 = 33, below the headers at 10.
constexpr int kTableLine = 29;
// Distance between two stacked lines of one printer in the layout view.
constexpr int kLayoutLine = 23;

using platform::setTag;
using platform::tagOf;

// The column table of each mode: id and width per display position.
struct ModeColumns {
  // Id 0 with width 0 fills the positions a mode does not use; such a position takes no room in
  // either view.
  std::uint8_t id[6];
  int width[6];
};
// Indexed by mode, so SetMode must bring the mode into 0..4 first. The modes with row marks (1, 2
// and 4) begin with id 2, the others with id 1; ids from 3 on name the text columns known to
// Row::LabelOf.
constexpr ModeColumns kModeColumns[5] = {
    {{1, 3, 8, 5, 0, 0}, {21, 120, 280, 190, 0, 0}},
    {{2, 3, 8, 9, 6, 0}, {21, 120, 280, 280, 190, 0}},
    {{2, 3, 8, 7, 0, 0}, {21, 120, 280, 190, 0, 0}},
    {{1, 3, 5, 4, 10, 11}, {21, 120, 190, 160, 160, 160}},
    {{2, 3, 5, 4, 10, 11}, {21, 120, 190, 160, 160, 160}},
};

// Indexed by headerOf: id 5 gives 3, "Zustand Printer:", and id 11 gives 9, "Adresse:". A new
// caption has to keep this order. The texts are read as UTF-8 because of the umlaut.
const char* const kHeaderCaptions[10] = {"",
                                         "Standort:",
                                         "Name:",
                                         "Zustand Printer:",
                                         "Zustand Speichern:",
                                         "Zustand Öffnen:",
                                         "Daten (Ist):",
                                         "Daten (Soll):",
                                         "Schnittstelle:",
                                         "Adresse:"};

// Header label index of a column id (0 for the mark columns).
int headerOf(int id) { return id <= 2 ? 0 : id - 2; }

// The label fills its own background, since the row colour is shown through it, and stays hidden
// until ShowPrinterRow finds it with a width above 0.
QLabel* rowLabel(QWidget* parent, const QString& name) {
  QLabel* l = pagewidgets::newLabel(parent, name);
  l->setFixedHeight(pagewidgets::kRowHeight);
  l->setAutoFillBackground(true);
  l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  pagewidgets::setLabelColour(l, 0xFFFFFF);
  l->hide();
  return l;
}

// arrow: the picture of an arrow button, null for the others.
QToolButton* rowButton(QWidget* parent, const QString& name, const QIcon& arrow) {
  // The parent owns the button. It is drawn flat because it lies over the label of its column,
  // whose text must stay readable.
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setAutoRaise(true);
  b->setFixedHeight(pagewidgets::kRowHeight);
  b->setStyle(pagewidgets::flatButtonStyle());
  if (!arrow.isNull()) b->setIcon(arrow);
  b->hide();
  return b;
}

// Changes only the horizontal part and keeps top and height, so columns and row tops can be set
// independently. A negative width becomes 0, which the show methods read as "not in this view".
void setGeometryX(QWidget* w, int left, int width) { w->setGeometry(left, w->y(), std::max(0, width), w->height()); }
void setTop(QWidget* w, int top) { w->move(w->x(), top); }

// The menu owns the action. The name must be Latin-1, while captions may hold any text.
QAction* item(QMenu* menu, const char* name, const QString& caption) {
  QAction* a = menu->addAction(caption);
  a->setObjectName(QString::fromLatin1(name));
  return a;
}

void addSpacer(QMenu* menu) {
  QAction* a = menu->addAction(QStringLiteral(" "));
  a->setObjectName(QStringLiteral("Spacer"));
}


}  // namespace

// The position of a word is its key: StatusWords looks up the index here and reads the same index
// in StatusWordTexts. "FEHLER" is 0 and "OK" is 17, so inserting or moving a word shifts the
// translations of those behind it.
const QStringList& TFrame_Drucker::DefaultStatusWords() {
  static const QStringList words = {
      QStringLiteral("FEHLER"),          QStringLiteral("FEHLER DATEN"),
      QStringLiteral("FEHLER LEER"),     QStringLiteral("FEHLER ANZAHL"),
      QStringLiteral("FEHLER DATUMTYP"), QStringLiteral("FEHLER DATUMWECHSEL TYP"),
      QStringLiteral("FEHLER MAXLAENGE"), QStringLiteral("FEHLER DATUM/ZEIT"),
      QStringLiteral("FEHLER VERBINDEN"), QStringLiteral("FEHLER ZAEHLER"),
      QStringLiteral("FEHLER ZAEHLER EXT PC"), QStringLiteral("FEHLER DRUCKER STATUS"),
      QStringLiteral("FEHLER DRUCKER TYP"), QStringLiteral("VERBINDEN"),
      QStringLiteral("SPEICHERN"),       QStringLiteral("ÖFFNEN"),
      QStringLiteral("ABBRUCH"),         QStringLiteral("OK")};
  return words;
}

// Gives null for the mark columns and unknown ids. The callers use the result without a test and
// therefore ask only for ids 3 to 11.
QLabel* TFrame_Drucker::Row::LabelOf(int id) const {
  switch (id) {
    case PrinterColumnId::Location: return Location;
    case PrinterColumnId::Name: return Name;
    case PrinterColumnId::State: return State;
    case PrinterColumnId::SaveState: return SaveState;
    case PrinterColumnId::OpenState: return OpenState;
    case PrinterColumnId::GroupActual: return GroupActual;
    case PrinterColumnId::GroupTarget: return GroupTarget;
    case PrinterColumnId::Interface: return Interface;
    case PrinterColumnId::Address: return Address;
    default: return nullptr;
  }
}

// ------------------------------------------------------------- construction

TFrame_Drucker::TFrame_Drucker(QWidget* owner) : QWidget(owner) {
  setObjectName(QStringLiteral("Frame_Drucker"));
  setAutoFillBackground(true);
  platform::setBackgroundColour(this, wincolour::bgr(wincolour::kPrinterPage));
  // A page that is only half built cannot be used, so any exception while the controls are made
  // shows the message and ends the process at once, without running destructors.
  try {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Has to come before buildMenus, whose tick icons are taken from the two picture labels made
    // here.
    buildTop();
    ScrollBox_Drucker = new QScrollArea(this);
    ScrollBox_Drucker->setObjectName(QStringLiteral("ScrollBox_Drucker"));
    // The area must not stretch its content: fitScrollContent sets the content size itself, and
    // the scroll bars follow from that size.
    ScrollBox_Drucker->setWidgetResizable(false);
    // Made without a parent; setWidget below hands it to the scroll area, which then owns it.
    ScrollContent = new QWidget;
    ScrollContent->setObjectName(QStringLiteral("ScrollContent"));
    ScrollContent->setAutoFillBackground(true);
    platform::setBackgroundColour(ScrollContent, wincolour::bgr(wincolour::kPrinterPage));
    ScrollBox_Drucker->setWidget(ScrollContent);
    Image_Ansicht = pagewidgets::newLabel(ScrollContent, QStringLiteral("Image_Ansicht"));
    Image_Ansicht->setScaledContents(true);
    Image_Ansicht->hide();
    Shape_AnsichtEinstellen = new pagewidgets::FrameBox(ScrollContent, QColor(128, 0, 128), 4);
    Shape_AnsichtEinstellen->setObjectName(QStringLiteral("Shape_AnsichtEinstellen"));
    Shape_AnsichtEinstellen->hide();
    buildAction();
    buildMenus();
    layout->addWidget(Panel_Top);
    layout->addWidget(ScrollBox_Drucker, 1);
    layout->addWidget(Panel_Aktion);

    Timer_Herzschlag = new QTimer(this);
    Timer_Herzschlag->setObjectName(QStringLiteral("Timer_Herzschlag"));
    // Start and stop set the same 100 ms again, so a changed interval lasts no longer than one
    // run.
    Timer_Herzschlag->setInterval(100);
    connect(Timer_Herzschlag, &QTimer::timeout, this, [this] { Timer_HerzschlagTimer(); });

    Mode = 0;
    CurrentPrinter = -1;
    // Clears the columns before buildRows, which already places each row by them; with no columns
    // each control gets width 0 and stays hidden.
    for (int p = 0; p < 9; ++p) SetColumn(p, 0, 0);
    // Needs the start button and the timer, and brings caption, interval and tag to their idle
    // values.
    StopHeartbeat();
    {
      // The inner block limits the lock to the reset, so it is free again before the rows are
      // built.
      PrinterLockGuard lock(*this);
      for (auto& p : Printers) p = struct_Verbindung();
    }
    buildRows();
  } catch (...) {
    ShowOutOfMemoryMessage();
    std::_Exit(-1);
  }
  setTag(PopupMenu_GruppeSoll1, -1);
  SingleSelectMarks.fill(0);
  MultiSelectMarks.fill(0);

  // popup returns at once, while the menu stays open; code after this hook must not expect a
  // choice to have been made.
  PopupAt = [](QMenu* menu, const QPoint& at) { menu->popup(at); };
  ChooseGroupFile = [](const FileDialogRequest& request) { return mainwindow::showFileDialog(request); };
  // Through the main window's modal seam, so that tests and benchmarks can
  // answer the wizard instead of waiting in its loop.
  RunSearchWizard = [] {
    if (Form_AssistentDruckersuchen) mainwindow::showModal(Form_AssistentDruckersuchen);
  };
  // Does nothing without the form. Otherwise the file is set before exec, which returns only when
  // the form has been closed.
  ShowGroupForm = [](const QString& path) {
    if (!Form_Formular) return;
    Form_Formular->SetGroupFile(path);
    Form_Formular->exec();
  };
  // The service page's printer part serves the printer made current; it
  // gives the page back when it closes.
  ShowPrinterService = [this](int) {
    // The host is tested when the hook runs, not when it is set, so it may be connected after
    // construction. The slot argument is not needed because StartSettings has made the printer
    // current before.
    if (host_) host_->ShowPrinterService();
  };
  // The printer search reads the connection settings of their dialog.
  ReadConnectionSettings = [] {
    // Returns a copy of the settings part of the dialog, so the caller keeps its values when the
    // dialog changes later. Without the dialog the default settings are used.
    return FormServiceComPort ? static_cast<const ConnectionSettings&>(*FormServiceComPort) : ConnectionSettings{};
  };
  // The page starts hidden; ShowFrame is the way to bring it up, as it also rebuilds the rows.
  hide();
}

TFrame_Drucker::~TFrame_Drucker() {
  // The worker threads reach the rows through the hooks: end them while
  // the controls still exist, without serving a window being taken apart.
  WaitsServeWindow = false;
  StopAllThreads();
}

void TFrame_Drucker::buildTop() {
  Panel_Top = new QWidget(this);
  Panel_Top->setObjectName(QStringLiteral("Panel_Top"));
  Panel_Top->setFixedHeight(70);
  Panel_Top->setAutoFillBackground(true);
  platform::setBackgroundColour(Panel_Top, wincolour::bgr(wincolour::kPrinterPage));
  // The last two pointers lead to the members of the page, so that one loop can create the widgets
  // and store them where the other methods look for them.
  struct ModeButton {
    const char* shape;
    const char* name;
    const char* caption;
    QToolButton** button;
    QWidget** shapeWidget;
    int mode;
  };
  // The order here is the order on the screen and differs from the mode numbers: "Öffnen" stands
  // second but is mode 2, "Speichern" third but mode 1.
  const ModeButton buttons[5] = {
      {"ShapeUebersicht", "SpeedButton_Uebersicht", "Übersicht", &SpeedButton_Uebersicht, &ShapeUebersicht, 0},
      {"ShapeOeffnen", "SpeedButton_Oeffnen", "Öffnen", &SpeedButton_Oeffnen, &ShapeOeffnen, 2},
      {"ShapeSpeichern", "SpeedButton_Speichern", "Speichern", &SpeedButton_Speichern, &ShapeSpeichern, 1},
      {"ShapeEinstellen", "SpeedButton_Einstellen", "Einstellen", &SpeedButton_Einstellen, &ShapeEinstellen, 4},
      {"ShapeSuchen", "SpeedButton_Suchen", "Suchen", &SpeedButton_Suchen, &ShapeSuchen, 3},
  };
  // The shapes start at x = 9, 109, 209, 309 and 409. The last two places are only provisional,
  // because placeTopButtons moves these two to the right edge.
  int x = 10;
  for (const ModeButton& b : buttons) {
    *b.button = pagewidgets::shapedButton(Panel_Top, b.shape, b.name, QString::fromUtf8(b.caption), *b.shapeWidget);
    (*b.shapeWidget)->setGeometry(x - 1, 10, 92, 50);
    x += 100;
    // Copied out of the table so that the click handler holds a value of its own; the table is
    // gone when this method returns.
    const int mode = b.mode;
    connect(*b.button, &QToolButton::clicked, this, [this, mode] { modeButtonClick(mode); });
  }
  SpeedButton_Ansicht = new QToolButton(Panel_Top);
  SpeedButton_Ansicht->setObjectName(QStringLiteral("SpeedButton_Ansicht"));
  SpeedButton_Ansicht->setText(QStringLiteral("Ansicht"));
  SpeedButton_Ansicht->setGeometry(320, 20, 80, 30);
  connect(SpeedButton_Ansicht, &QToolButton::clicked, this, [this] { SpeedButton_AnsichtClick(SpeedButton_Ansicht); });
  // This label and the next are never meant to be seen; they only hold the tick pictures that
  // setViewTicks hands to the menu.
  Image_Markiert = pagewidgets::newLabel(Panel_Top, QStringLiteral("Image_Markiert"));
  Image_Markiert->setPixmap(pagewidgets::tickPixmap(true));
  Image_Markiert->hide();
  Image_Unmarkiert = pagewidgets::newLabel(Panel_Top, QStringLiteral("Image_Unmarkiert"));
  Image_Unmarkiert->setPixmap(pagewidgets::tickPixmap(false));
  Image_Unmarkiert->hide();
  placeTopButtons();
}

void TFrame_Drucker::buildAction() {
  Panel_Aktion = new QWidget(this);
  Panel_Aktion->setObjectName(QStringLiteral("Panel_Aktion"));
  Panel_Aktion->setFixedHeight(70);
  Panel_Aktion->setAutoFillBackground(true);
  platform::setBackgroundColour(Panel_Aktion, wincolour::bgr(wincolour::kPrinterPage));
  SpeedButton_Start = new QToolButton(Panel_Aktion);
  SpeedButton_Start->setObjectName(QStringLiteral("SpeedButton_Start"));
  SpeedButton_Start->setText(StartCaption);
  // The x of 0 is provisional; placeTopButtons centres the button as soon as the page is shown or
  // resized.
  SpeedButton_Start->setGeometry(0, 10, 82, 50);
  SpeedButton_Start->hide();
  connect(SpeedButton_Start, &QToolButton::clicked, this, [this] { SpeedButton_StartClick(SpeedButton_Start); });
}

void TFrame_Drucker::buildRows() {
  // One marker per slot, shown only while the layout is being arranged. PlaceLayoutRow gives it
  // the outline of the printer's block.
  for (int s = 0; s < kPrinterSlots; ++s) {
    auto* m = new pagewidgets::FrameBox(ScrollContent, QColor(0xC0, 0xC0, 0xC0), 4);
    m->setObjectName(QStringLiteral("LayoutMarker%1").arg(s));
    m->setGeometry(0, 0, 20, 40);
    m->setEnabled(false);
    m->hide();
    LayoutMarkers[s] = m;
  }
  for (int h = 0; h < 10; ++h) {
    QLabel* l = pagewidgets::newLabel(ScrollContent, QStringLiteral("HeaderLabel%1").arg(h), QString::fromUtf8(kHeaderCaptions[h]));
    l->setFixedHeight(pagewidgets::kRowHeight);
    l->setAutoFillBackground(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    pagewidgets::setLabelColour(l, wincolour::kPrinterPage);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    // setLabelColour has just set the label's colour, so the text colour is changed in a copy of
    // the current palette instead of a new one.
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, wincolour::bgr(wincolour::kSilver));
    l->setPalette(p);
    l->hide();
    HeaderLabels[h] = l;
  }
  const QIcon arrow(pagewidgets::arrowPixmap());
  for (int s = 0; s < kPrinterSlots; ++s) {
    Row& r = RowControls[s];
    const QString n = QString::number(s);
    r.MarkBox = new QCheckBox(ScrollContent);
    r.MarkBox->setObjectName(QStringLiteral("RowMarkBox") + n);
    // A click on the box leaves the keyboard focus where it is.
    r.MarkBox->setFocusPolicy(Qt::NoFocus);
    r.MarkBox->setFixedHeight(13);
    r.MarkBox->hide();
    // Connected to clicked, not toggled: setChecked from the code sends no clicked, so refreshing
    // a row does not count as a click of the operator.
    connect(r.MarkBox, &QCheckBox::clicked, this, [this, s] { dispatchMark(s, RowControls[s].MarkBox); });
    r.MarkLabel = rowLabel(ScrollContent, QStringLiteral("RowMarkLabel") + n);
    r.Location = rowLabel(ScrollContent, QStringLiteral("RowLocationLabel") + n);
    r.Name = rowLabel(ScrollContent, QStringLiteral("RowNameLabel") + n);
    r.State = rowLabel(ScrollContent, QStringLiteral("RowStateLabel") + n);
    r.StateButton = rowButton(ScrollContent, QStringLiteral("RowStateButton") + n, QIcon());
    r.StateArrow = rowButton(ScrollContent, QStringLiteral("RowStateArrow") + n, arrow);
    r.SaveState = rowLabel(ScrollContent, QStringLiteral("RowSaveStateLabel") + n);
    r.OpenState = rowLabel(ScrollContent, QStringLiteral("RowOpenStateLabel") + n);
    r.GroupActual = rowLabel(ScrollContent, QStringLiteral("RowGroupActualLabel") + n);
    r.GroupTarget = rowLabel(ScrollContent, QStringLiteral("RowGroupTargetLabel") + n);
    r.GroupTargetButton = rowButton(ScrollContent, QStringLiteral("RowGroupTargetButton") + n, QIcon());
    r.GroupTargetArrow = rowButton(ScrollContent, QStringLiteral("RowGroupTargetArrow") + n, arrow);
    r.Interface = rowLabel(ScrollContent, QStringLiteral("RowInterfaceLabel") + n);
    r.Address = rowLabel(ScrollContent, QStringLiteral("RowAddressLabel") + n);
    // Labels send no click signal, and the menus need to know which mouse button was used, so
    // eventFilter watches the mouse on these controls. The mark box is left out because it reports
    // by its own signal.
    for (QWidget* w : std::initializer_list<QWidget*>{r.MarkLabel, r.State, r.StateButton, r.StateArrow, r.GroupTarget,
                                                      r.GroupTargetButton, r.GroupTargetArrow})
      w->installEventFilter(this);
    // No click or menu is served before SetMode has assigned the handlers of a mode.
    Rows[s].MarkHandler = RowMarkHandler::None;
    Rows[s].RemoteMenuHandler = false;
    Rows[s].GroupTargetMenuHandler = false;
    SetRowTop(s, 0);
    PlaceTableRow(s);
    RefreshPrinterRow(s);
    ShowPrinterRow(s, false);
    r.MarkLabel->setAlignment(Qt::AlignCenter);
  }
}

void TFrame_Drucker::buildMenus() {
  PopupMenu_DruckerAnsicht = new QMenu(this);
  PopupMenu_DruckerAnsicht->setObjectName(QStringLiteral("PopupMenu_DruckerAnsicht"));
  // The tag of this menu is the one place that holds the chosen view, 0 for table and 1 for
  // layout; ViewTag reads it.
  setTag(PopupMenu_DruckerAnsicht, 0);
  MenuItem_DruckerAnsichtTabelle = item(PopupMenu_DruckerAnsicht, "MenuItem_DruckerAnsichtTabelle", "Tabelle");
  MenuItem_DruckerAnsichtLayout = item(PopupMenu_DruckerAnsicht, "MenuItem_DruckerAnsichtLayout", "Layout");
  PopupMenu_DruckerAnsicht->addSeparator();
  MenuItem_DruckerAnsichtLayoutEinstellen =
      item(PopupMenu_DruckerAnsicht, "MenuItem_DruckerAnsichtLayoutEinstellen", QStringLiteral("Layout einstellen..."));
  PopupMenu_DruckerAnsicht->addSeparator();
  addSpacer(PopupMenu_DruckerAnsicht);
  setViewTicks(0);
  connect(MenuItem_DruckerAnsichtTabelle, &QAction::triggered, this,
          [this] { MenuItem_DruckerAnsichtTabelleClick(MenuItem_DruckerAnsichtTabelle); });
  connect(MenuItem_DruckerAnsichtLayout, &QAction::triggered, this,
          [this] { MenuItem_DruckerAnsichtLayoutClick(MenuItem_DruckerAnsichtLayout); });
  connect(MenuItem_DruckerAnsichtLayoutEinstellen, &QAction::triggered, this,
          [this] { MenuItem_DruckerAnsichtLayoutEinstellenClick(MenuItem_DruckerAnsichtLayoutEinstellen); });

  PopupMenu_GruppeSoll1 = new QMenu(this);
  PopupMenu_GruppeSoll1->setObjectName(QStringLiteral("PopupMenu_GruppeSoll1"));
  const char* const modeNames[4] = {"GruppeSoll_Modus0", "GruppeSoll_Modus1", "GruppeSoll_Modus2", "GruppeSoll_Modus3"};
  const char* const modeCaptions[4] = {"für diesen", "für alle", "für alle (Markierte)", "für alle (Zähler ?)"};
  // The index k is both the position in the menu and the number passed to GruppeSoll_ModusClick,
  // so a new entry must not shift the others.
  for (int k = 0; k < 4; ++k) {
    GruppeSoll_Modus[k] = item(PopupMenu_GruppeSoll1, modeNames[k], QString::fromUtf8(modeCaptions[k]));
    connect(GruppeSoll_Modus[k], &QAction::triggered, this, [this, k] { GruppeSoll_ModusClick(k, GruppeSoll_Modus[k]); });
  }
  PopupMenu_GruppeSoll1->addSeparator();
  GruppeSoll_Oeffnen = item(PopupMenu_GruppeSoll1, "GruppeSoll_Oeffnen", QStringLiteral("Daten auswählen..."));
  connect(GruppeSoll_Oeffnen, &QAction::triggered, this, [this] { GruppeSoll_OeffnenClick(GruppeSoll_Oeffnen); });
  // Ten entries are made once and reused; they stay hidden while they have no text. Each gets a
  // numbered object name in place of the common one.
  for (int k = 0; k < 10; ++k) {
    OeffnenLast[k] = item(PopupMenu_GruppeSoll1, "OeffnenLast", QString());
    OeffnenLast[k]->setObjectName(QStringLiteral("OeffnenLast%1").arg(k));
    OeffnenLast[k]->setVisible(false);
    connect(OeffnenLast[k], &QAction::triggered, this, [this, k] { OeffnenLastClick(k); });
  }
  PopupMenu_GruppeSoll1->addSeparator();
  GruppeSollLoeschen = item(PopupMenu_GruppeSoll1, "GruppeSollLoeschen", QStringLiteral("Liste löschen"));
  connect(GruppeSollLoeschen, &QAction::triggered, this, [this] { GruppeSollLoeschenClick(GruppeSollLoeschen); });
  PopupMenu_GruppeSoll1->addSeparator();
  GruppeSoll_Kopieren = item(PopupMenu_GruppeSoll1, "GruppeSoll_Kopieren", QStringLiteral("Kopieren"));
  GruppeSoll_Ausschneiden = item(PopupMenu_GruppeSoll1, "GruppeSoll_Ausschneiden", QStringLiteral("Ausschneiden"));
  GruppeSoll_Einfuegen = item(PopupMenu_GruppeSoll1, "GruppeSoll_Einfuegen", QStringLiteral("Einfügen"));
  connect(GruppeSoll_Kopieren, &QAction::triggered, this, [this] { GruppeSoll_KopierenClick(GruppeSoll_Kopieren); });
  connect(GruppeSoll_Ausschneiden, &QAction::triggered, this,
          [this] { GruppeSoll_AusschneidenClick(GruppeSoll_Ausschneiden); });
  connect(GruppeSoll_Einfuegen, &QAction::triggered, this, [this] { GruppeSoll_EinfuegenClick(GruppeSoll_Einfuegen); });
  PopupMenu_GruppeSoll1->addSeparator();
  addSpacer(PopupMenu_GruppeSoll1);
  for (QAction* a : {GruppeSoll_Oeffnen, GruppeSollLoeschen, GruppeSoll_Kopieren, GruppeSoll_Ausschneiden,
                     GruppeSoll_Einfuegen})
    a->setIcon(pagewidgets::arrowPixmap());

  PopupMenu_GruppeSoll2 = new QMenu(this);
  PopupMenu_GruppeSoll2->setObjectName(QStringLiteral("PopupMenu_GruppeSoll2"));
  GruppeSoll_BearbeitenFormular =
      item(PopupMenu_GruppeSoll2, "GruppeSoll_BearbeitenFormular", QStringLiteral("Formular öffnen..."));
  PopupMenu_GruppeSoll2->addSeparator();
  GruppeSoll_Bearbeiten = item(PopupMenu_GruppeSoll2, "GruppeSoll_Bearbeiten", QStringLiteral("Daten öffnen..."));
  PopupMenu_GruppeSoll2->addSeparator();
  addSpacer(PopupMenu_GruppeSoll2);
  connect(GruppeSoll_BearbeitenFormular, &QAction::triggered, this,
          [this] { GruppeSoll_BearbeitenFormularClick(GruppeSoll_BearbeitenFormular); });
  connect(GruppeSoll_Bearbeiten, &QAction::triggered, this, [this] { GruppeSoll_BearbeitenClick(GruppeSoll_Bearbeiten); });

  PopupMenu_Fernsteuerung1 = new QMenu(this);
  PopupMenu_Fernsteuerung1->setObjectName(QStringLiteral("PopupMenu_Fernsteuerung1"));
  setTag(PopupMenu_Fernsteuerung1, 0);
  const char* const remoteNames[3] = {"Fernsteuerung1_Modus0", "Fernsteuerung1_Modus1", "Fernsteuerung1_Modus2"};
  const char* const remoteCaptions[3] = {"für diesen", "für alle", "für alle (Zähler ?)"};
  // As in the menu above, the position is the number that Fernsteuerung1_ModusClick receives.
  for (int k = 0; k < 3; ++k) {
    Fernsteuerung1_Modus[k] = item(PopupMenu_Fernsteuerung1, remoteNames[k], QString::fromUtf8(remoteCaptions[k]));
    connect(Fernsteuerung1_Modus[k], &QAction::triggered, this,
            [this, k] { Fernsteuerung1_ModusClick(k, Fernsteuerung1_Modus[k]); });
  }
  Fernsteuerung1_Separator = PopupMenu_Fernsteuerung1->addSeparator();
  Fernsteuerung1_Drucken = item(PopupMenu_Fernsteuerung1, "Fernsteuerung1_Drucken", QStringLiteral("Drucken"));
  Fernsteuerung1_Stop = item(PopupMenu_Fernsteuerung1, "Fernsteuerung1_Stop", QStringLiteral("Stop"));
  Fernsteuerung1_Standby = item(PopupMenu_Fernsteuerung1, "Fernsteuerung1_Standby", QStringLiteral("Standby"));
  PopupMenu_Fernsteuerung1->addSeparator();
  addSpacer(PopupMenu_Fernsteuerung1);
  // The command numbers run against the menu order: Standby is 1, Stop 2 and Drucken 3.
  connect(Fernsteuerung1_Standby, &QAction::triggered, this, [this] { Fernsteuerung1_CommandClick(1); });
  connect(Fernsteuerung1_Stop, &QAction::triggered, this, [this] { Fernsteuerung1_CommandClick(2); });
  connect(Fernsteuerung1_Drucken, &QAction::triggered, this, [this] { Fernsteuerung1_CommandClick(3); });
  for (QAction* a : {Fernsteuerung1_Drucken, Fernsteuerung1_Stop, Fernsteuerung1_Standby}) a->setIcon(pagewidgets::arrowPixmap());
}

// --------------------------------------------------------------- show, hide

void TFrame_Drucker::placeTopButtons() {
  // Keeps two buttons at the right edge, 100 apart. For a panel 800 wide and a shape 92 wide this
  // gives 800 - 92 - 21 = 687, so "Suchen" lies at 686 and "Einstellen" at 586.
  const int suchen = Panel_Top->width() - ShapeSuchen->width() - 21;
  ShapeSuchen->move(suchen - 1, ShapeSuchen->y());
  ShapeEinstellen->move(suchen - 100 - 1, ShapeEinstellen->y());
  // buildTop already calls this method, before buildAction has made the lower panel and its
  // button.
  if (Panel_Aktion && SpeedButton_Start)
    SpeedButton_Start->move(Panel_Aktion->width() / 2 - SpeedButton_Start->width() / 2, SpeedButton_Start->y());
}

void TFrame_Drucker::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeTopButtons();
}

void TFrame_Drucker::ShowFrame() {
  emit pageShown(PageTitle);
  placeTopButtons();
  // HideFrame took the wait cursor away; it comes back if an action is still running.
  if (HeartbeatRunning()) SetBusyCursor(true);
  // The data may have changed while the page was hidden, so the rows are built anew before they
  // can be seen.
  RefreshView();
  show();
}

void TFrame_Drucker::HideFrame() {
  emit pageHidden();
  // The wait cursor applies to the whole application and would otherwise stay over the page that
  // follows.
  SetBusyCursor(false);
  hide();
}

// -------------------------------------------------------------------- modes

void TFrame_Drucker::modeButtonClick(int mode) {
  // Ordered by mode number, not by place on the screen, because the loop compares the index with
  // the mode. The active shape takes the page colour, the others the colour of a button.
  QWidget* shapes[5] = {ShapeUebersicht, ShapeSpeichern, ShapeOeffnen, ShapeSuchen, ShapeEinstellen};
  placeTopButtons();
  for (int m = 0; m < 5; ++m)
    platform::setBackgroundColour(shapes[m], m == mode ? wincolour::bgr(wincolour::kPrinterPage) : platform::buttonFaceColour());
  SetMode(mode);
}

void TFrame_Drucker::SpeedButton_UebersichtClick(QObject*) { modeButtonClick(0); }
void TFrame_Drucker::SpeedButton_SpeichernClick(QObject*) { modeButtonClick(1); }
void TFrame_Drucker::SpeedButton_OeffnenClick(QObject*) { modeButtonClick(2); }
void TFrame_Drucker::SpeedButton_SuchenClick(QObject*) { modeButtonClick(3); }
void TFrame_Drucker::SpeedButton_EinstellenClick(QObject*) { modeButtonClick(4); }

void TFrame_Drucker::SetMode(int mode) {
  HideAllPrinterRows();
  // Must run while Mode still holds the old mode. Going from 1 to 2 stores the multiple marks here
  // and restores the single mark below, so either kind survives a visit to another mode.
  if (Mode == 1) StoreMultiSelectMarks();
  else if (Mode == 2 || Mode == 4) StoreSingleSelectMarks();
  // An unknown mode becomes the overview; this also keeps the index into kModeColumns in range.
  if (mode < 0 || mode > 4) mode = 0;
  Mode = mode;
  // The handlers are off while marks and counter numbers change, and the new ones are set only
  // after the marks are restored.
  for (PrinterRow& r : Rows) {
    r.MarkHandler = RowMarkHandler::None;
    r.RemoteMenuHandler = false;
    r.GroupTargetMenuHandler = false;
  }
  ShowCounterNumbers();
  if (mode == 1) RestoreMultiSelectMarks();
  else if (mode == 2 || mode == 4) RestoreSingleSelectMarks();
  const int markHandler = mode == 1 ? RowMarkHandler::Multi
                          : (mode == 2 || mode == 4) ? RowMarkHandler::Single
                                                     : RowMarkHandler::None;
  // The remote menu is served in each mode, the target menu only where rows can be marked.
  for (PrinterRow& r : Rows) {
    r.MarkHandler = markHandler;
    r.RemoteMenuHandler = true;
    r.GroupTargetMenuHandler = mode == 1 || mode == 2 || mode == 4;
  }
  const ModeColumns& c = kModeColumns[mode];
  // A mode fills at most six positions; 6 to 8 are cleared so that no column from elsewhere
  // remains.
  for (int p = 0; p < 9; ++p) SetColumn(p, p < 6 ? c.id[p] : 0, p < 6 ? c.width[p] : 0);
  // Reads the columns just set, so it cannot move further up.
  BuildView();
  // Overview and search work without a current printer. In the other modes a valid one is kept and
  // only recoloured; otherwise the first printer present is chosen.
  if (mode == 0 || mode == 3) {
    ClearCurrentPrinter();
  } else if (IsPrinterSlot(CurrentPrinter.load())) {
    RecolorRows();
  } else {
    SelectFirstPresentPrinter();
  }
  // The overview has no action to start.
  SpeedButton_Start->setVisible(mode != 0);
}

// Setting the same mode again stores the marks and restores them, so a rebuild does not lose them.
void TFrame_Drucker::RefreshView() { SetMode(Mode); }

// -------------------------------------------------------------------- start

void TFrame_Drucker::SpeedButton_StartClick(QObject*) {
  // Draws the button at once instead of waiting for the event loop, which may be held up by what
  // follows.
  SpeedButton_Start->repaint();
  // A disabled button sends no click by itself, so this test serves direct calls of the method.
  // They are answered with a beep and change nothing.
  if (!Panel_Aktion->isEnabled() || !SpeedButton_Start->isEnabled()) {
    platform::Beep(platform::BeepKind::Error);
    return;
  }
  // Without the hook no counter is taken to be running.
  const auto runningCounters = [this] {
    return Counters.CountRunningCounters ? Counters.CountRunningCounters() : 0;
  };
  switch (Mode) {
    case 1:
      StartSave();
      break;
    case 2:
      // Only the read-back can replace the open group, so only this mode asks about unsaved data.
      if (unsavedGroupRefused()) return;
      StartOpen();
      break;
    case 3:
    case 4:
      // Search and settings share this condition: a single running counter is enough to refuse
      // them.
      if (runningCounters() != 0) {
        platform::ShowMessage(platform::MessageKind::Error,
                              pageText(PrinterPageHost::Text::StopCountersFirst,
                                       "Bitte stoppen Sie zuerst alle Zähler."));
        return;
      }
      if (Mode == 3) StartSearch();
      else StartSettings();
      break;
    default:
      break;
  }
}

// The read-back and the opening of another group would drop the unsaved
// group: the group page comes to the front with the request to save it.
bool TFrame_Drucker::unsavedGroupRefused() {
  // Returns true when the start must not go on. Without a host there is no group that could be
  // lost.
  if (!host_ || !host_->GroupUnsaved()) return false;
  emit groupPageWanted();
  platform::ShowMessage(platform::MessageKind::Error, host_->PageText(PrinterPageHost::Text::SaveGroupFirst));
  return true;
}

QString TFrame_Drucker::pageText(PrinterPageHost::Text which, const char* fallback) const {
  return host_ ? host_->PageText(which) : QString::fromUtf8(fallback);
}

// A search also locks the help, shop and menu buttons: what they open would
// come up over the wizard the search may show.
void TFrame_Drucker::lockPage(bool search) {
  // Every lock needs a later EnableAfterAction; nothing in here releases the page by itself.
  SetControlsEnabled(false);
  emit pageButtonsEnabled(false, search);
}

void TFrame_Drucker::SetControlsEnabled(bool on) {
  Panel_Top->setEnabled(on);
  Panel_Aktion->setEnabled(on);
  SpeedButton_Start->setEnabled(on);
}

void TFrame_Drucker::StartSearch() {
  // Counts the starts, including one whose thread then fails to start.
  ++SearchStarts;
  HideAllPrinterRows();
  // A negative result means that the search did not start, and the program ends. The page is
  // therefore locked only once the thread exists.
  if (ControlThread(WorkerThreadKind::Search, 1) < 0) FatalStartFailure();
  lockPage(true);
}

void TFrame_Drucker::StartSettings() {
  int slot = -1;
  {
    // The lock covers only the search for the slot and is released before a beep, a message box or
    // the service page, which could hold it for long.
    PrinterLockGuard lock(*this);
    // Stops at the lowest slot that is present and marked; with slots 2 and 5 marked it takes 2.
    for (int i = 0; i < kPrinterSlots && slot < 0; ++i)
      if (Printers[i].Present && Printers[i].Marked) slot = i;
  }
  if (slot < 0) {
    platform::Beep(platform::BeepKind::Error);
    return;
  }
  // The service page works on the current printer, so this has to come before the hook is called.
  SetCurrentPrinter(slot);
  // A value other than 0 means that the printer is in use elsewhere. The settings are refused
  // before the page is locked.
  if (Counters.ObjectOwner[slot].load() != 0) {
    platform::ShowMessage(platform::MessageKind::Error,
                          pageText(PrinterPageHost::Text::UsedByOtherPc, "Drucker wird von einem Zähler (ext PC) verwendet."));
    return;
  }
  lockPage(false);
  if (ShowPrinterService) ShowPrinterService(slot);
}

// ---------------------------------------------------------------- heartbeat

void TFrame_Drucker::StartHeartbeat() {
  SpeedButton_Start->setText(BusyCaption);
  Timer_Herzschlag->setInterval(100);
  setTag(Timer_Herzschlag, 0);
  Timer_Herzschlag->start();
}

void TFrame_Drucker::StopHeartbeat() {
  SpeedButton_Start->setText(StartCaption);
  Timer_Herzschlag->setInterval(100);
  setTag(Timer_Herzschlag, 0);
  Timer_Herzschlag->stop();
}

// Flips the button on each tick, so it blinks with a period of two intervals. Stopping can leave
// it disabled; SetControlsEnabled(true) enables it again.
void TFrame_Drucker::Timer_HerzschlagTimer() { SpeedButton_Start->setEnabled(!SpeedButton_Start->isEnabled()); }

// Also answers false as long as there is no timer.
bool TFrame_Drucker::HeartbeatRunning() const { return Timer_Herzschlag && Timer_Herzschlag->isActive(); }

void TFrame_Drucker::EnableAfterAction() {
  SetControlsEnabled(true);
  // The second argument is true here whatever kind of lock was set, so the buttons that only a
  // search locks are released too.
  emit pageButtonsEnabled(true, true);
}

void TFrame_Drucker::SetBusyCursor(bool busy) {
  // Qt stacks override cursors, so each set needs exactly one restore. Ignoring a repeated value
  // keeps the two paired: a second "busy" would otherwise survive the single restore.
  if (busy == busyCursor_) return;
  busyCursor_ = busy;
  if (busy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

// -------------------------------------------------------------------- marks

void TFrame_Drucker::dispatchMark(int slot, QObject* sender) {
  // Both the box and the label of a row end up here; the handler that SetMode assigned decides
  // between several marks, one mark and none.
  if (!IsPrinterSlot(slot)) return;
  switch (Rows[slot].MarkHandler) {
    case RowMarkHandler::Multi: MarkMultiClick(sender); break;
    case RowMarkHandler::Single: MarkSingleClick(sender); break;
    default: break;
  }
}

// The kind selects the group of controls: 0 the mark, 1 the printer state, 2 the target group. The
// result is the slot, or -1 for null and for a control of another group.
int TFrame_Drucker::slotOf(const QObject* sender, int kind) const {
  if (!sender) return -1;
  for (int i = 0; i < kPrinterSlots; ++i) {
    const Row& r = RowControls[i];
    if (kind == 0 && (sender == r.MarkBox || sender == r.MarkLabel)) return i;
    if (kind == 1 && (sender == r.State || sender == r.StateButton || sender == r.StateArrow)) return i;
    if (kind == 2 && (sender == r.GroupTarget || sender == r.GroupTargetButton || sender == r.GroupTargetArrow))
      return i;
  }
  return -1;
}

void TFrame_Drucker::MarkMultiClick(QObject* sender) {
  const int i = slotOf(sender, 0);
  // A sender that belongs to no row marks nothing and disables the start button.
  if (i < 0) {
    SpeedButton_Start->setEnabled(false);
    return;
  }
  QCheckBox* box = RowControls[i].MarkBox;
  // A click on the box has already changed it, a click on the label has not, so only the label
  // toggles it here. The blocker keeps this change from sending signals of its own.
  if (sender == RowControls[i].MarkLabel) {
    const QSignalBlocker block(box);
    box->setChecked(!box->isChecked());
  }
  {
    // Marked and Checked must always change together: the first is what StartSettings searches,
    // the second is what RowChanged writes back into the box.
    PrinterLockGuard lock(*this);
    Printers[i].Marked = box->isChecked() ? 1 : 0;
    Rows[i].Checked = box->isChecked();
  }
  SelectPrinter(i);
  if (Mode == 1) SpeedButton_Start->setEnabled(true);
}

void TFrame_Drucker::MarkSingleClick(QObject* sender) {
  const int i = slotOf(sender, 0);
  if (i < 0) {
    SpeedButton_Start->setEnabled(false);
    return;
  }
  // All marks are removed before the one is set, so no older mark can remain. Clicking the marked
  // row again leaves it marked.
  for (int s = 0; s < kPrinterSlots; ++s) {
    {
      const QSignalBlocker block(RowControls[s].MarkBox);
      RowControls[s].MarkBox->setChecked(false);
    }
    // Taken anew for each slot, and the new mark follows later under its own lock, so another
    // thread may for a moment see no marked printer.
    PrinterLockGuard lock(*this);
    Printers[s].Marked = 0;
    Rows[s].Checked = false;
  }
  {
    const QSignalBlocker block(RowControls[i].MarkBox);
    RowControls[i].MarkBox->setChecked(true);
  }
  {
    PrinterLockGuard lock(*this);
    Printers[i].Marked = 1;
    Rows[i].Checked = true;
  }
  SelectPrinter(i);
  if (Mode == 2 || Mode == 4) SpeedButton_Start->setEnabled(true);
}

void TFrame_Drucker::ToggleCurrentPrinterMark() {
  ++ToggleCurrentCount;
  const int i = CurrentPrinter.load();
  // A box of width 0 belongs to a mode without mark boxes; there is nothing to toggle then.
  if (!IsPrinterSlot(i) || RowControls[i].MarkBox->width() <= 0) return;
  QCheckBox* box = RowControls[i].MarkBox;
  // setChecked sends no clicked signal, so the handler is called by hand. With single marks the
  // row ends up marked either way, because MarkSingleClick ticks it again.
  box->setChecked(!box->isChecked());
  dispatchMark(i, box);
}

void TFrame_Drucker::ToggleAllPrinterMarks() {
  ++ToggleAllCount;
  // Each dispatched mark selects its own row, so the current printer is remembered and selected
  // again at the end.
  const int remembered = CurrentPrinter.load();
  bool tick = false;
  {
    // Held across dispatchMark, whose handlers take the same lock again, so this relies on a lock
    // that its holder may take repeatedly.
    PrinterLockGuard lock(*this);
    // One unmarked printer is enough to tick them all. With two of three marked, the first call
    // marks the third and the next call unmarks all three. Printers that are absent or cannot be
    // marked are left out.
    for (int i = 0; i < kPrinterSlots; ++i)
      if (Printers[i].Present && !Printers[i].Marked && Rows[i].CheckEnabled) tick = true;
    for (int i = 0; i < kPrinterSlots; ++i) {
      if (!Printers[i].Present || !Rows[i].CheckEnabled) continue;
      QCheckBox* box = RowControls[i].MarkBox;
      // Rows already in the wanted state are skipped, so their handler does not run needlessly.
      if (box->isChecked() == tick) continue;
      box->setChecked(tick);
      dispatchMark(i, box);
    }
  }
  SelectPrinter(remembered);
}

// --------------------------------------------------------------------- rows

void TFrame_Drucker::RefreshPrinterRow(int slot) {
  if (!IsPrinterSlot(slot)) return;
  TFrame_DruckerCore::RefreshPrinterRow(slot);
}

void TFrame_Drucker::RowChanged(int slot) {
  // The controls may not exist yet when the first refresh comes, so the box stands for the whole
  // row.
  if (!IsPrinterSlot(slot) || !RowControls[slot].MarkBox) return;
  const Row& r = RowControls[slot];
  const PrinterRow& v = Rows[slot];
  // Only what changed is set: the poll refreshes a row on every visit.
  for (int id = 3; id <= 11; ++id) {
    // Labels starts with the first text column: id 3 is entry 0 and id 11 entry 8.
    QLabel* l = r.LabelOf(id);
    if (l->text() != v.Labels[id - 3]) l->setText(v.Labels[id - 3]);
  }
  if (r.GroupTarget->toolTip() != v.GroupTargetHint) r.GroupTarget->setToolTip(v.GroupTargetHint);
  {
    // The box follows the stored state here; without the blocker the change would look like input
    // to anything connected to it.
    const QSignalBlocker block(r.MarkBox);
    r.MarkBox->setChecked(v.Checked);
  }
  r.MarkBox->setEnabled(v.CheckEnabled);
  // isEnabledTo asks for the button's own state and ignores a locked page. isEnabled would be
  // false under a lock and would make every refresh set the button again.
  for (QWidget* b : std::initializer_list<QWidget*>{r.StateButton, r.StateArrow, r.GroupTargetButton, r.GroupTargetArrow})
    if (b->isEnabledTo(b->parentWidget()) != v.ButtonsEnabled) b->setEnabled(v.ButtonsEnabled);
  for (QLabel* l : {r.MarkLabel, r.Location, r.Name, r.State, r.SaveState, r.OpenState, r.GroupActual, r.GroupTarget,
                    r.Interface, r.Address})
    pagewidgets::setLabelColour(l, v.Colour);
}

void TFrame_Drucker::RowsShownChanged() {
  if (!ScrollBox_Drucker) return;
  ScrollBox_Drucker->setVisible(ScrollBoxVisible);
  // A header of width 0 belongs to a column that the mode does not have.
  for (int h = 0; h < 10; ++h) HeaderLabels[h]->setVisible(HeadersVisible && HeaderLabels[h]->width() > 0);
  for (int s = 0; s < kPrinterSlots; ++s) ShowPrinterRow(s, Rows[s].Visible);
  // Comes last because it measures only the controls that are now shown.
  fitScrollContent();
}

int TFrame_Drucker::CounterOfPrinter(int slot) {
  if (!IsPrinterSlot(slot)) return 0;
  // The hook takes precedence over the stored table. 0 means that no counter uses the printer,
  // which is also the answer for an invalid slot.
  return Counters.CounterOfPrinter ? Counters.CounterOfPrinter(unsigned(slot)) : Counters.PrinterCounter[slot].load();
}

// --------------------------------------------------------- table and layout

void TFrame_Drucker::SetColumn(int position, int id, int width) {
  // Id and width are checked separately: a negative value leaves the old one in place, so either
  // can be changed alone. Positions run from 0 to 9.
  if (position < 0 || position > 9) return;
  if (id >= 0 && id < 128) ColumnIds[position] = std::uint8_t(id);
  if (width >= 0) ColumnWidths[position] = width;
}

void TFrame_Drucker::BuildView() {
  // Every row is placed before the view is shown, because showing decides by the widths that
  // placing sets.
  const bool layout = ViewTag() == 1;
  for (int s = 0; s < kPrinterSlots; ++s) layout ? PlaceLayoutRow(s) : PlaceTableRow(s);
  layout ? ShowLayoutView() : ShowTableView();
}

// The scroll area moves its content itself: coordinates here are those of
// the scrolled area.
void TFrame_Drucker::PlaceTableRow(int slot) {
  if (!IsPrinterSlot(slot)) return;
  const Row& r = RowControls[slot];
  // The headers are placed again with each slot. The result is the same each time, since it
  // depends on the columns alone.
  for (QLabel* h : HeaderLabels) setGeometryX(h, 0, 0);
  const QList<QWidget*> all = {r.MarkBox,    r.MarkLabel,   r.Location,          r.Name,
                               r.State,      r.StateButton, r.StateArrow,        r.SaveState,
                               r.OpenState,  r.GroupActual, r.GroupTarget,       r.GroupTargetButton,
                               r.GroupTargetArrow, r.Interface, r.Address};
  // Everything starts at width 0, so a control whose column is missing in this mode stays hidden.
  for (QWidget* w : all) setGeometryX(w, 0, 0);
  r.MarkLabel->setAlignment(Qt::AlignCenter);
  // Traced for mode 0: the mark starts at 10, the location at 10 + 21 + 2 = 33, the interface at
  // 155 and the state at 437. The state is 190 wide, so its arrow begins at 437 + 190 - 21 = 606.
  int x = 10;
  for (int p = 0; p < 10; ++p) {
    const int id = ColumnIds[p];
    const int w = ColumnWidths[p];
    if (id == PrinterColumnId::Mark || id == PrinterColumnId::MarkBox) {
      setGeometryX(HeaderLabels[0], x, w);
      setGeometryX(r.MarkLabel, x, w);
      // The box is 13 wide with 4 free on either side, which fills the 21 of the mark column.
      // Without a box column its width is 0, and only the label with the counter number remains.
      setGeometryX(r.MarkBox, x + 4, id == PrinterColumnId::MarkBox && w > 0 ? 13 : 0);
    } else if (id >= 3 && id <= 11) {
      QLabel* l = r.LabelOf(id);
      setGeometryX(HeaderLabels[headerOf(id)], x, w);
      setGeometryX(l, x, w);
      l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      // Only the columns for state (5) and target group (9) have a button and an arrow over their
      // label.
      QToolButton* button = id == 5 ? r.StateButton : id == 9 ? r.GroupTargetButton : nullptr;
      QToolButton* arrow = id == 5 ? r.StateArrow : id == 9 ? r.GroupTargetArrow : nullptr;
      if (button) {
        setGeometryX(button, w > 0 ? x : 0, w > 0 ? w - kArrowWidth : 0);
        setGeometryX(arrow, w > 0 ? x + w - kArrowWidth : 0, w > 0 ? kArrowWidth : 0);
      }
    }
    // Unused positions add neither width nor the gap of 2.
    if (w > 0 && id != 0) x += w + 2;
  }
}

void TFrame_Drucker::ShowTableView() {
  HideAllPrinterRows();
  Image_Ansicht->hide();
  SetHeaderTop(10);
  // Raised only for printers that are present, so the table has no gaps: slots 0 and 3 present lie
  // at 33 and 62.
  int y = 4;
  for (int s = 0; s < kPrinterSlots; ++s) {
    bool present;
    {
      // Only the flag is read under the lock; the drawing below runs without it.
      PrinterLockGuard lock(*this);
      present = Printers[s].Present != 0;
    }
    if (present) {
      y += kTableLine;
      SetRowTop(s, y);
      RefreshPrinterRow(s);
      ShowPrinterRow(s, true);
    } else {
      ShowPrinterRow(s, false);
    }
  }
  ShowPrinterRows();
}

void TFrame_Drucker::SetHeaderTop(int y) {
  for (QLabel* h : HeaderLabels) setTop(h, y);
}

void TFrame_Drucker::SetRowTop(int slot, int y) {
  if (!IsPrinterSlot(slot)) return;
  const Row& r = RowControls[slot];
  // The box is lower than the labels and is set 4 down; PlaceLayoutRow uses the same offset.
  setTop(r.MarkBox, y + 4);
  for (QWidget* w : std::initializer_list<QWidget*>{r.MarkLabel, r.Location, r.Name, r.State, r.StateButton,
                                                    r.StateArrow, r.SaveState, r.OpenState, r.GroupActual,
                                                    r.GroupTarget, r.GroupTargetButton, r.GroupTargetArrow,
                                                    r.Interface, r.Address})
    setTop(w, y);
}

void TFrame_Drucker::ShowPrinterRow(int slot, bool show) {
  if (!IsPrinterSlot(slot)) return;
  const Row& r = RowControls[slot];
  // Remembered so that RowsShownChanged can show the same rows again later.
  Rows[slot].Visible = show;
  // A button is shown only if its label is shown and it has a width itself: in the overview the
  // mark label is 21 wide but the box 0, so the box stays hidden.
  auto follow = [show](QWidget* w, const QLabel* leader) { w->setVisible(show && leader->width() > 0 && w->width() > 0); };
  for (QLabel* l : {r.MarkLabel, r.Location, r.Name, r.State, r.SaveState, r.OpenState, r.GroupActual, r.GroupTarget,
                    r.Interface, r.Address})
    l->setVisible(show && l->width() > 0);
  follow(r.MarkBox, r.MarkLabel);
  follow(r.StateButton, r.State);
  follow(r.StateArrow, r.State);
  follow(r.GroupTargetButton, r.GroupTarget);
  follow(r.GroupTargetArrow, r.GroupTarget);
  if (show) {
    // The transparent buttons lie over their labels.
    for (QWidget* b : std::initializer_list<QWidget*>{r.StateButton, r.StateArrow, r.GroupTargetButton,
                                                      r.GroupTargetArrow, r.MarkBox})
      b->raise();
  }
}

void TFrame_Drucker::PlaceLayoutRow(int slot) {
  if (!IsPrinterSlot(slot)) return;
  const TForm_AnsichtEinstellen* a = Form_AnsichtEinstellen;
  // Entry 0 of the layout arrays belongs to the background picture, so the printers start at 1.
  // Without the form all values are 0, and the row is not shown because its width is 0.
  const int L = a ? a->LayoutLeft[slot + 1] : 0;
  const int T = a ? a->LayoutTop[slot + 1] : 0;
  const int W = a ? a->LayoutWidth[slot + 1] : 0;
  const Row& r = RowControls[slot];
  // Only the width is reset. The columns below bring back the controls that this mode uses.
  for (QWidget* w : std::initializer_list<QWidget*>{r.MarkBox, r.MarkLabel, r.Location, r.Name, r.State,
                                                    r.StateButton, r.StateArrow, r.SaveState, r.OpenState,
                                                    r.GroupActual, r.GroupTarget, r.GroupTargetButton,
                                                    r.GroupTargetArrow, r.Interface, r.Address})
    setGeometryX(w, w->x(), 0);
  for (QLabel* l : {r.MarkLabel, r.Location, r.Name, r.State, r.SaveState, r.OpenState, r.GroupActual, r.GroupTarget,
                    r.Interface, r.Address})
    l->setAlignment(Qt::AlignCenter);
  // The columns are stacked here instead of set side by side, all of them W wide; a column width
  // above 0 only says that the line is used. The four columns of mode 0 lie at T, T + 23, T + 46
  // and T + 69.
  int y = T;
  for (int p = 0; p < 10; ++p) {
    const int id = ColumnIds[p];
    const int w = ColumnWidths[p];
    if (id == PrinterColumnId::Mark || id == PrinterColumnId::MarkBox) {
      const bool box = id == PrinterColumnId::MarkBox && w > 0;
      setGeometryX(r.MarkBox, box ? L + 4 : L, box ? 13 : 0);
      setGeometryX(r.MarkLabel, L, W);
      setTop(r.MarkLabel, y);
      setTop(r.MarkBox, y + 4);
    } else if (id >= 3 && id <= 11) {
      QLabel* l = r.LabelOf(id);
      setGeometryX(l, L, W);
      setTop(l, y);
      QToolButton* button = id == 5 ? r.StateButton : id == 9 ? r.GroupTargetButton : nullptr;
      QToolButton* arrow = id == 5 ? r.StateArrow : id == 9 ? r.GroupTargetArrow : nullptr;
      if (button) {
        // For a block narrower than the arrow the width of the button stops at 0. With W = 200 it
        // is 179 wide and the arrow starts at L + 179.
        setGeometryX(button, w > 0 ? L : 0, w > 0 ? std::max(0, W - kArrowWidth) : 0);
        setGeometryX(arrow, w > 0 ? L + W - kArrowWidth : 0, w > 0 && W > 0 ? kArrowWidth : 0);
        setTop(button, y);
        setTop(arrow, y);
      }
    }
    if (w > 0 && id != 0) y += kLayoutLine;
  }
  QWidget* m = LayoutMarkers[slot];
  // The frame ends 2 above the line that would come next: four lines bring y to T + 92 and give a
  // height of 90.
  m->setGeometry(L, T, std::max(0, W), std::max(0, y - T - 2));
  if (m->isVisible()) m->raise();
  // While the layout is being arranged, the selection frame moves to the row placed last and is
  // raised above its marker.
  if (Shape_AnsichtEinstellen->isVisible()) {
    Shape_AnsichtEinstellen->setGeometry(m->geometry());
    Shape_AnsichtEinstellen->raise();
  }
}

void TFrame_Drucker::ShowLayoutView() {
  HideAllPrinterRows();
  for (int s = 0; s < kPrinterSlots; ++s) {
    bool present;
    {
      PrinterLockGuard lock(*this);
      present = Printers[s].Present != 0;
    }
    if (present) {
      RefreshPrinterRow(s);
      ShowPrinterRow(s, true);
    } else {
      ShowPrinterRow(s, false);
    }
  }
  const TForm_AnsichtEinstellen* a = Form_AnsichtEinstellen;
  // Entry 0 of the layout arrays is the picture; without the form it shrinks to nothing.
  Image_Ansicht->setGeometry(a ? a->LayoutLeft[0] : 0, a ? a->LayoutTop[0] : 0, a ? a->LayoutWidth[0] : 0,
                             a ? a->LayoutHeight[0] : 0);
  Image_Ansicht->show();
  // The picture shares its parent with the row controls and would cover them if it were not put
  // behind.
  Image_Ansicht->lower();
  ShowPrinterRows();
}

void TFrame_Drucker::fitScrollContent() {
  int w = 0;
  int h = 0;
  for (QObject* o : ScrollContent->children()) {
    auto* c = qobject_cast<QWidget*>(o);
    // isHidden asks whether the control itself was hidden. isVisible would also be false while the
    // page is not on the screen, and the content would then be measured as empty.
    if (!c || c->isHidden()) continue;
    w = std::max(w, c->x() + c->width());
    h = std::max(h, c->y() + c->height());
  }
  // Leaves a margin of 5 beyond the control that reaches furthest right and the one that reaches
  // furthest down.
  ScrollContent->resize(w + 5, h + 5);
}

void TFrame_Drucker::ShowCounterNumbers() {
  const bool layout = ViewTag() == 1;
  const QString word = Counters.CounterWord ? Counters.CounterWord() : QStringLiteral("Zähler");
  for (int s = 0; s < kPrinterSlots; ++s) {
    // 0 means no counter and empties the label. Counter 3 reads "3" in the narrow table column but
    // "Zähler 3" in the layout, where the label has the whole block width.
    const int c = Counters.PrinterCounter[s].load();
    QLabel* l = RowControls[s].MarkLabel;
    if (c == 0) l->clear();
    else if (layout) l->setText(word + QLatin1Char(' ') + QString::number(c));
    else l->setText(QString::number(c));
  }
}

void TFrame_Drucker::ShowLayoutMarkers(bool show) {
  Shape_AnsichtEinstellen->setVisible(show);
  // Raised before the markers, which therefore come to lie above it until a row or the picture is
  // placed again.
  if (show) Shape_AnsichtEinstellen->raise();
  for (QWidget* m : LayoutMarkers) {
    m->setVisible(show);
    if (show) m->raise();
  }
}

void TFrame_Drucker::PlaceLayoutItem(int item) {
  // -1 stands for the background picture, 0 and up for a printer slot; other values change
  // nothing.
  if (item == -1) {
    const TForm_AnsichtEinstellen* a = Form_AnsichtEinstellen;
    const QRect g(a ? a->LayoutLeft[0] : 0, a ? a->LayoutTop[0] : 0, a ? a->LayoutWidth[0] : 0,
                  a ? a->LayoutHeight[0] : 0);
    Image_Ansicht->setGeometry(g);
    Shape_AnsichtEinstellen->setGeometry(g);
    if (Shape_AnsichtEinstellen->isVisible()) Shape_AnsichtEinstellen->raise();
  } else if (IsPrinterSlot(item)) {
    PlaceLayoutRow(item);
  }
}

// ---------------------------------------------------------------- view menu

int TFrame_Drucker::ViewTag() const { return PopupMenu_DruckerAnsicht ? tagOf(PopupMenu_DruckerAnsicht) : 0; }

void TFrame_Drucker::setViewTicks(int view) {
  // Exactly the entry of the current view gets the tick; any value other than 0 or 1 would leave
  // both without.
  MenuItem_DruckerAnsichtTabelle->setIcon(view == 0 ? Image_Markiert->pixmap() : Image_Unmarkiert->pixmap());
  MenuItem_DruckerAnsichtLayout->setIcon(view == 1 ? Image_Markiert->pixmap() : Image_Unmarkiert->pixmap());
}

void TFrame_Drucker::SpeedButton_AnsichtClick(QObject*) {
  SpeedButton_Ansicht->repaint();
  // The layout can only be arranged while it is shown.
  MenuItem_DruckerAnsichtLayoutEinstellen->setEnabled(ViewTag() == 1);
  const QRect g = SpeedButton_Ansicht->geometry();
  // Opens at the lower left corner of the button: for its place at 320, 20 with height 30 that is
  // the point 319, 49 of the panel, converted to screen coordinates.
  PopupAt(PopupMenu_DruckerAnsicht,
          SpeedButton_Ansicht->parentWidget()->mapToGlobal(QPoint(g.left() - 1, g.top() + g.height() - 1)));
}

void TFrame_Drucker::chooseView(int view) {
  // The tag has to be set first, because the rebuild below reads the view from it.
  setTag(PopupMenu_DruckerAnsicht, view);
  setViewTicks(view);
  RefreshView();
  emit viewChosen(view);
}

void TFrame_Drucker::MenuItem_DruckerAnsichtTabelleClick(QObject*) { chooseView(0); }
void TFrame_Drucker::MenuItem_DruckerAnsichtLayoutClick(QObject*) { chooseView(1); }

void TFrame_Drucker::MenuItem_DruckerAnsichtLayoutEinstellenClick(QObject*) {
  // Opened without waiting, so the page stays usable and the layout can be seen changing behind
  // the form.
  if (Form_AnsichtEinstellen) Form_AnsichtEinstellen->show();
}

// ------------------------------------------------------------- mouse events

bool TFrame_Drucker::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    const auto* me = static_cast<QMouseEvent*>(event);
    const int mark = slotOf(watched, 0);
    // Only the left button marks a row. The label is tested explicitly because slotOf also accepts
    // the box for this kind, and the box reports by its clicked signal.
    if (mark >= 0 && watched == RowControls[mark].MarkLabel && me->button() == Qt::LeftButton) {
      dispatchMark(mark, watched);
      // false lets the event go on to the control itself; the filter only listens.
      return false;
    }
    const int state = slotOf(watched, 1);
    // The pressed button is passed on without a choice here, so left and right clicks both reach
    // the menu handler.
    if (state >= 0 && Rows[state].RemoteMenuHandler) {
      SpeedButton_FernsteuerungMouseUp(watched, me->button());
      return false;
    }
    const int target = slotOf(watched, 2);
    if (target >= 0 && Rows[target].GroupTargetMenuHandler) SpeedButton_GruppeSollMouseUp(watched, me->button());
  }
  return QWidget::eventFilter(watched, event);
}

// ------------------------------------------------------ main-window hooks

void TFrame_Drucker::CloseGroupForReadBack() {
  if (host_) host_->CloseGroup();
}

// The restored group has no file of its own: it must be saved under a new
// name, so it counts as unsaved.
int TFrame_Drucker::OpenReadBackGroup(const QString& path) {
  // Without a host there is no page that could open the group, which counts as a failure. Any
  // other code than 0 from the host goes back unchanged, and the pages stay as they are.
  if (!host_) return -1;
  const int result = host_->OpenRestoredGroup(path);
  if (result != 0) return result;
  // Showing the page and hiding it at once rebuilds the rows and takes the wait cursor away, so
  // the page is up to date and hidden when the group page is asked for.
  ShowFrame();
  HideFrame();
  emit groupPageWanted();
  return 0;
}

void TFrame_Drucker::FatalStartFailure() {
  // The box is shown through Synchronized, so this may also be called from a worker thread. The
  // process then ends without destructors and so without waiting for other threads.
  Synchronized([] { ShowOutOfMemoryMessage(); });
  std::_Exit(-1);
}

// The printer state names come from the main window's text table, which the
// language file fills at start (before any printer thread runs). The empty
// text is no state name.
QString TFrame_Drucker::UiText(const QString& german) const {
  MainServices* m = mainServices();
  // Without the main window's services the German text itself is shown, as is the empty text.
  if (german.isEmpty() || !m) return german;
  return m->UiTextOf(german);
}

TFrame_DruckerCore::BoxLanguage TFrame_Drucker::SessionLanguage() const { return SessionBoxLanguage(); }

printers::BoxLanguage SessionBoxLanguage() {
  using printers::BoxLanguage;
  try {
    // The conversion names each language; a value not listed leaves the switch and ends in German
    // below.
    switch (CurrentMessageLanguage()) {
      case MessageLanguage::German: return BoxLanguage::German;
      case MessageLanguage::French: return BoxLanguage::French;
      case MessageLanguage::English: return BoxLanguage::English;
    }
  } catch (const platform::GuiThreadGone&) {
    // The window is gone: no box will be seen, in any language.
  }
  return BoxLanguage::German;
}

QString TFrame_Drucker::StatusWords(const QString& german) const {
  // A status word is looked up by its place in the default list, with the German word standing in
  // if the translated list is too short. Any other text goes through the general text table.
  const int i = int(DefaultStatusWords().indexOf(german));
  if (i >= 0) return StatusWordTexts.value(i, german);
  return UiText(german);
}

QString TFrame_Drucker::ConfigFolder() const {
  MainServices* m = mainServices();
  // The core's own folder is used as long as the main window's services are not available;
  // TmpFolder follows the same rule.
  return m ? m->Path(platform::PathIndex::PathConfig) : TFrame_DruckerCore::ConfigFolder();
}

QString TFrame_Drucker::TmpFolder() const {
  MainServices* m = mainServices();
  return m ? m->Path(platform::PathIndex::PathTmp) : TFrame_DruckerCore::TmpFolder();
}

// The search thread waits in its synchronised step until the wizard closes.
void TFrame_Drucker::ShowSearchWizard() {
  if (RunSearchWizard) RunSearchWizard();
}
