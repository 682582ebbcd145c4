/*
 * Runs the panel in which one print text is edited: a canvas, a row of mode buttons and a tab page
 * for each mode. A mode button picks the page, and PageControl_BearbeitenChange turns it into the
 * mode number of Frame_DrucktextBearbeiten; presses on the canvas return through ElementMouseDown
 * and CoverMouseDown, which show the matching controls. Changes go straight into that print text.
 * BeginEdit opens an edit; OK compares checksums, writes through writeBack if needed, and ends,
 * like Abbrechen, in SpeedButton_AbbrechenClick. Code that fills controls must first disable the
 * parameter page or set Active to 0, or the change handlers would store the values.
 */
#include "app/editors/Unitbearbeiten.h"
#include "app/widgets/WindowColours.h"

#include "app/widgets/ClickLabel.h"
#include "app/main/MainServices.h"
#include "editors/BarcodeDefaults.h"
#include "editors/Unitbarcode.h"
#include "platform/MessageService.h"
#include "platform/SaveFailure.h"
#include "platform/WindowHelpers.h"

#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

// The fill of the active mode's shape and of the page panel (0x00BBGGRR).
constexpr quint32 kActiveColour = 9269874;

// A length in tenths of a millimetre as the pages show it: millimetres with
// one decimal and "." as the separator.
QString lengthText(int tenths) { return QString::number(tenths / 10.0, 'f', 1); }

// The name is plain Latin-1, while the text arrives as a QString because callers decode umlauts
// and arrow signs from UTF-8 themselves.
QToolButton* toolButton(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setText(text);
  b->setAutoRaise(true);
  return b;
}

// Extra mouse buttons also count as the middle one, so the handlers that test for mbLeft ignore
// them.
drucktext::TMouseButton toButton(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return drucktext::mbLeft;
    case Qt::RightButton: return drucktext::mbRight;
    default: return drucktext::mbMiddle;
  }
}

}  // namespace

// One millimetre field of the parameter page.
struct TFrame_Bearbeiten::MmRow {
  // The name without a prefix: the controls are found as Edit_ and UpDown_ plus this name, and
  // TabSheet_ParameterShow picks the rows to fill by it.
  QString name;
  QLineEdit* edit = nullptr;
  // Holds the value in tenths of a millimetre together with the row's limits; position 125 stands
  // beside the text 12.5.
  TUpDown* upDown = nullptr;
  // Writes this one parameter into the print text; made by the x and y helpers in
  // buildParameterPage.
  std::function<void(TFrame_Drucktext&, int)> store;
  // Reads the same parameter back when the page is filled. It must belong to the same field as
  // store, or the row would show one value and change another.
  std::function<int(const TFrame_Drucktext&)> value;
  int total = 0;  // 0 the X set, 1 the second X set, 2 the Y set
};

// One count field of the parameter page.
struct TFrame_Bearbeiten::CountRow {
  QString name;
  QLineEdit* edit = nullptr;
  TUpDown* upDown = nullptr;
  std::function<void(TFrame_Drucktext&, int)> store;
  // Besides filling the page, this gives countChange the stored count to put back when the typed
  // text is no whole number.
  std::function<int(const TFrame_Drucktext&)> value;
  // Which box title is recomputed after a change, numbered as in MmRow.
  int total = 0;
};

// --------------------------------------------------------------- the canvas

void TDesignerView::mousePressEvent(QMouseEvent* event) {
  // What lies under the mouse before the print text's handler changes it.
  const Hit hit = HitAt(event->position().toPoint());
  // The print text handles the press before the callbacks run, because ElementMouseDown looks at
  // its mode and SelectedImage and has to see them as this press leaves them.
  DrucktextView::mousePressEvent(event);
  const drucktext::TMouseButton button = toButton(event->button());
  // An element goes before the cover, and a press that hits neither calls nothing, so the controls
  // on the page stay as they are.
  if (hit.Element) {
    if (ElementPressed) ElementPressed(button);
  } else if (Frame() && hit.Component == Frame()->Image_Abdeckung.Name) {
    if (CoverPressed) CoverPressed(button);
  }
}

// ------------------------------------------------------------- construction

TFrame_Bearbeiten::TFrame_Bearbeiten(QWidget* owner) : QWidget(owner) {
  // Builds every control in code and leaves the panel hidden until BeginEdit. The print text comes
  // first because the canvas and the property frames are given a pointer to it; the closing lines
  // need controls that buildPages has made.
  setObjectName(QStringLiteral("Frame_Bearbeiten"));
  DesignerLink.InitBarcodeDefaults = editors::InitBarcodeDefaults;
  Frame_DrucktextBearbeiten = new TDrucktextBearbeiten;
  Frame_DrucktextBearbeiten->EditorLink = &DesignerLink;
  // Allocated for every edit, though a single text does not use them: writeBack takes the first
  // two for group types 30 and 50 and the first four for type 40.
  for (auto& f : PartnerFrames) f = new TFrame_Drucktext;

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  ScrollBox_Bearbeiten = new QScrollArea(this);
  ScrollBox_Bearbeiten->setObjectName(QStringLiteral("ScrollBox_Bearbeiten"));
  ScrollBox_Bearbeiten->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ScrollBox_Bearbeiten->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  ScrollBox_Bearbeiten->setFrameShape(QFrame::NoFrame);
  DesignerView = new TDesignerView(Frame_DrucktextBearbeiten);
  DesignerView->setObjectName(QStringLiteral("Frame_DrucktextBearbeiten"));
  ScrollBox_Bearbeiten->setWidget(DesignerView);
  DesignerView->ElementPressed = [this](drucktext::TMouseButton b) { ElementMouseDown(b); };
  DesignerView->CoverPressed = [this](drucktext::TMouseButton b) { CoverMouseDown(b); };
  Frame_DrucktextBearbeiten->AfterUpdate = [this] { Redraw(); };
  layout->addWidget(ScrollBox_Bearbeiten);

  // The six mode buttons, each over the shape that marks the active one.
  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  auto* modes = new QHBoxLayout(Panel1);
  modes->setContentsMargins(4, 4, 4, 4);
  struct Mode {
    const char* button;
    const char* shape;
    const char* caption;
    // b and s hold the addresses of the members that receive the new button and its shape, so that
    // one loop can fill them from the table.
    QToolButton** b;
    QFrame** s;
    // The tab index, which follows the order of the tabs in buildPages and not the order of the
    // buttons: Entfernen is the second button but page 3.
    int page;
  };
  const Mode modeList[] = {
      {"SpeedButton_Einfuegen", "ShapeEinfuegen", "Einfügen", &SpeedButton_Einfuegen, &ShapeEinfuegen, 0},
      {"SpeedButton_Entfernen", "ShapeEntfernen", "Entfernen", &SpeedButton_Entfernen, &ShapeEntfernen, 3},
      {"SpeedButton_Verschieben", "ShapeVerschieben", "Verschieben", &SpeedButton_Verschieben, &ShapeVerschieben, 1},
      {"SpeedButton_Bearbeiten", "ShapeBearbeiten", "Bearbeiten", &SpeedButton_Bearbeiten, &ShapeBearbeiten, 2},
      {"SpeedButton_Parameter", "ShapeParameter", "Parameter", &SpeedButton_Parameter, &ShapeParameter, 4},
      {"SpeedButton_Einstellungen", "ShapeEinstellungen", "Einstellungen", &SpeedButton_Einstellungen,
       &ShapeEinstellungen, 5},
  };
  for (const Mode& m : modeList) {
    auto* shape = new QFrame(Panel1);
    shape->setObjectName(QString::fromLatin1(m.shape));
    shape->setFrameShape(QFrame::Box);
    auto* inner = new QHBoxLayout(shape);
    inner->setContentsMargins(3, 3, 3, 3);
    auto* b = toolButton(shape, m.button, QString::fromUtf8(m.caption));
    b->setMinimumWidth(96);
    inner->addWidget(b);
    modes->addWidget(shape);
    *m.b = b;
    *m.s = shape;
    // Copied so that the lambda keeps the number itself; the table and its loop variable are gone
    // by the time the button is clicked.
    const int page = m.page;
    connect(b, &QToolButton::clicked, this, [this, page] { modeButton(page); });
  }
  modes->addStretch();
  layout->addWidget(Panel1);

  Panel_Bearbeiten = new QWidget(this);
  Panel_Bearbeiten->setObjectName(QStringLiteral("Panel_Bearbeiten"));
  platform::setBackgroundColour(Panel_Bearbeiten, wincolour::bgr(kActiveColour));
  auto* pageLayout = new QVBoxLayout(Panel_Bearbeiten);
  pageLayout->setContentsMargins(4, 4, 4, 4);
  PageControl_Bearbeiten = new QTabWidget(Panel_Bearbeiten);
  PageControl_Bearbeiten->setObjectName(QStringLiteral("PageControl_Bearbeiten"));
  // The mode buttons choose the page; the tab row stays out of sight.
  PageControl_Bearbeiten->tabBar()->hide();
  // The parameter page is the tallest: its third box starts at 202 and is 95 high, so it ends at
  // 297.
  PageControl_Bearbeiten->setFixedHeight(312);
  pageLayout->addWidget(PageControl_Bearbeiten);
  layout->addWidget(Panel_Bearbeiten);
  buildPages();

  BottomPanel = new QWidget(this);
  BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
  auto* bottom = new QHBoxLayout(BottomPanel);
  auto* buttonPanel = new QWidget(BottomPanel);
  buttonPanel->setObjectName(QStringLiteral("ButtonPanel"));
  auto* buttons = new QHBoxLayout(buttonPanel);
  SpeedButton_OK = toolButton(buttonPanel, "SpeedButton_OK", QStringLiteral("OK"));
  SpeedButton_Abbrechen = toolButton(buttonPanel, "SpeedButton_Abbrechen", QStringLiteral("Abbrechen"));
  for (QToolButton* b : {SpeedButton_OK, SpeedButton_Abbrechen}) {
    b->setMinimumSize(100, 30);
    // toolButton makes flat buttons; these two get their raised frame back.
    b->setAutoRaise(false);
    buttons->addWidget(b);
  }
  bottom->addStretch();
  bottom->addWidget(buttonPanel);
  layout->addStretch();
  layout->addWidget(BottomPanel);
  connect(SpeedButton_OK, &QToolButton::clicked, this, [this] { SpeedButton_OKClick(this); });
  connect(SpeedButton_Abbrechen, &QToolButton::clicked, this, [this] { SpeedButton_AbbrechenClick(this); });

  TabSheet_Parameter->setEnabled(false);
  // While Active is 0 the handlers of the settings page return at once; TabSheet_EinstellungenShow
  // sets it to 1 when the fields are filled.
  Active = 0;
  // The edit that takes the arrow keys lies hidden under the step-size panel.
  Edit_StepSize->setGeometry(Panel_StepSize->geometry());
  Edit_StepSize->lower();
  // Item 2 is the step of 6 pixels that Panel_StepSize was created with; the call brings StepSize,
  // the tool tip and the menu's check mark into line with that text.
  SteppSizeClick(2);
  Redraw();
  hide();
}

TFrame_Bearbeiten::~TFrame_Bearbeiten() {
  // The canvas borrows the print text: it goes first.
  delete ScrollBox_Bearbeiten;
  ScrollBox_Bearbeiten = nullptr;
  // Redraw returns when this is null, so a late call during the rest of the destruction touches
  // neither the canvas nor the scroll area.
  DesignerView = nullptr;
  delete Frame_DrucktextBearbeiten;
  for (auto& f : PartnerFrames) delete f;
  // The rows are plain structs outside Qt's parent and child ownership, so they have to be freed
  // here.
  for (MmRow* r : mmRows_) delete r;
  for (CountRow* r : countRows_) delete r;
}

// Adds the tabs in a fixed order that other code relies on: modeButton,
// PageControl_BearbeitenChange and the currentChanged handler below all address the pages by index
// 0 to 5. A tab put in between would shift them all.
void TFrame_Bearbeiten::buildPages() {
  auto page = [this](const char* name, const char* caption) {
    auto* w = new QWidget;
    w->setObjectName(QString::fromLatin1(name));
    PageControl_Bearbeiten->addTab(w, QString::fromUtf8(caption));
    return w;
  };
  TabSheet_Einfuegen = page("TabSheet_Einfuegen", "Einfügen");
  TabSheet_Verschieben = page("TabSheet_Verschieben", "Verschieben");
  TabSheet_Bearbeiten = page("TabSheet_Bearbeiten", "Bearbeiten");
  TabSheet_Entfernen = page("TabSheet_Entfernen", "Entfernen");
  TabSheet_Parameter = page("TabSheet_Parameter", "Parameter");
  TabSheet_Einstellungen = page("TabSheet_Einstellungen", "Einstellungen");

  // Insert page.
  RadioGroup_Einfuegen = new QGroupBox(TabSheet_Einfuegen);
  RadioGroup_Einfuegen->setObjectName(QStringLiteral("RadioGroup_Einfuegen"));
  RadioGroup_Einfuegen->setGeometry(0, 0, 240, 130);
  RadioGroup_EinfuegenItems = new QButtonGroup(this);
  const char* const kinds[] = {"Text Objekt", "Datum Objekt", "Grafik Objekt", "Strichcode Objekt"};
  for (int i = 0; i < 4; ++i) {
    auto* r = new QRadioButton(QString::fromUtf8(kinds[i]), RadioGroup_Einfuegen);
    r->setObjectName(QStringLiteral("RadioGroup_Einfuegen%1").arg(i));
    r->setGeometry(12, 14 + i * 26, 220, 24);
    // The id is the index RadioGroup_EinfuegenClick looks up: id 2, "Grafik Objekt", becomes
    // insert kind 30.
    RadioGroup_EinfuegenItems->addButton(r, i);
  }
  connect(RadioGroup_EinfuegenItems, &QButtonGroup::idClicked, this, [this] { RadioGroup_EinfuegenClick(); });

  buildMovePage();

  // The four property frames, one over the other.
  Frame_BearbeitenText = new TFrame_BearbeitenText(TabSheet_Bearbeiten);
  Frame_BearbeitenDatum = new TFrame_BearbeitenDatum(TabSheet_Bearbeiten);
  Frame_BearbeitenBild = new TFrame_BearbeitenBild(TabSheet_Bearbeiten);
  Frame_BearbeitenBarcode = new TFrame_BearbeitenBarcode(TabSheet_Bearbeiten);
  for (TElementFrame* f : std::initializer_list<TElementFrame*>{Frame_BearbeitenText, Frame_BearbeitenDatum,
                                                                 Frame_BearbeitenBild, Frame_BearbeitenBarcode}) {
    // All four frames share one rectangle, which works because hideFrames runs before one of them
    // is shown.
    f->setGeometry(0, 0, 645, 196);
    f->Text = Frame_DrucktextBearbeiten;
    f->OnChanged = [this] { Redraw(); };
    // A frame calls this for a change that OK has to write even if the ident words come out equal.
    f->OnForceSave = [this] { ForceSave = 1; };
    f->hide();
  }
  Frame_BearbeitenBarcode->ShowModal = [](TForm_Barcode* w) {
    return mainwindow::showModal(w);
  };

  buildParameterPage();
  buildSettingsPage();
  // Fills pages 4 and 5 from the print text whenever one of them comes to the front. The signal is
  // sent only when the index really changes, so pressing the button of the open page does not
  // refill it.
  connect(PageControl_Bearbeiten, &QTabWidget::currentChanged, this, [this](int index) {
    if (index == 4) TabSheet_ParameterShow();
    else if (index == 5) TabSheet_EinstellungenShow();
  });
}

// Lays out the move page. "Maus" leads to mode 40, where the button groups stay hidden;
// "Ausrichten" leads to mode 30, where the arrow and align buttons act on the selected element.
void TFrame_Bearbeiten::buildMovePage() {
  GroupBox_Verschieben = new QGroupBox(QStringLiteral("Modus"), TabSheet_Verschieben);
  GroupBox_Verschieben->setObjectName(QStringLiteral("GroupBox_Verschieben"));
  GroupBox_Verschieben->setGeometry(0, 0, 417, 120);
  RadioButton_VerschiebenModus0 = new QRadioButton(QStringLiteral("Maus"), GroupBox_Verschieben);
  RadioButton_VerschiebenModus0->setObjectName(QStringLiteral("RadioButton_VerschiebenModus0"));
  RadioButton_VerschiebenModus0->setGeometry(10, 28, 100, 22);
  RadioButton_VerschiebenModus0->setChecked(true);
  RadioButton_VerschiebenModus1 = new QRadioButton(QStringLiteral("Ausrichten"), GroupBox_Verschieben);
  RadioButton_VerschiebenModus1->setObjectName(QStringLiteral("RadioButton_VerschiebenModus1"));
  RadioButton_VerschiebenModus1->setGeometry(10, 56, 100, 22);
  for (QRadioButton* r : {RadioButton_VerschiebenModus0, RadioButton_VerschiebenModus1}) {
    connect(r, &QRadioButton::clicked, this, [this] { PageControl_BearbeitenChange(this); });
    // clicked alone would miss a checked button that merely gets the focus again; the filter lets
    // eventFilter set the mode in that case too.
    r->installEventFilter(this);
  }

  GroupBox_Tasten = new QGroupBox(QStringLiteral("Tasten"), GroupBox_Verschieben);
  GroupBox_Tasten->setObjectName(QStringLiteral("GroupBox_Tasten"));
  GroupBox_Tasten->setGeometry(115, 12, 90, 100);
  struct Move {
    const char* name;
    const char* text;
    // row and column place the button in a grid of three by three whose middle cell stays free for
    // Panel_StepSize. dx and dy give the direction, with y growing downward.
    int row, column, dx, dy;
    QToolButton** b;
  };
  const Move moves[] = {
      {"SpeedButton_MoveLeftUp", "\u2196", 0, 0, -1, -1, &SpeedButton_MoveLeftUp},
      {"SpeedButton_MoveUp", "\u2191", 0, 1, 0, -1, &SpeedButton_MoveUp},
      {"SpeedButton_MoveRightUp", "\u2197", 0, 2, 1, -1, &SpeedButton_MoveRightUp},
      {"SpeedButton_MoveLeft", "\u2190", 1, 0, -1, 0, &SpeedButton_MoveLeft},
      {"SpeedButton_MoveRight", "\u2192", 1, 2, 1, 0, &SpeedButton_MoveRight},
      {"SpeedButton_MoveLeftDown", "\u2199", 2, 0, -1, 1, &SpeedButton_MoveLeftDown},
      {"SpeedButton_MoveDown", "\u2193", 2, 1, 0, 1, &SpeedButton_MoveDown},
      {"SpeedButton_MoveRightDown", "\u2198", 2, 2, 1, 1, &SpeedButton_MoveRightDown},
  };
  for (const Move& m : moves) {
    auto* b = toolButton(GroupBox_Tasten, m.name, QString::fromUtf8(m.text));
    b->setGeometry(10 + m.column * 23, 24 + m.row * 23, 21, 21);
    *m.b = b;
    const int dx = m.dx, dy = m.dy;
    // StepSize is read at the click and not here, so a step chosen later from the menu counts at
    // once. Up-right with a step of 6 moves by (6, -6).
    connect(b, &QToolButton::clicked, this, [this, dx, dy] { MoveSelected(dx * StepSize, dy * StepSize); });
  }
  Edit_StepSize = new QLineEdit(GroupBox_Tasten);
  Edit_StepSize->setObjectName(QStringLiteral("Edit_StepSize"));
  // The edit serves only to hold the keyboard focus, so that eventFilter can pass its keys to
  // Edit_StepSizeKeyDown; being read-only, it takes no typed characters.
  Edit_StepSize->setReadOnly(true);
  Edit_StepSize->installEventFilter(this);
  Panel_StepSize = new QLabel(QStringLiteral("6"), GroupBox_Tasten);
  Panel_StepSize->setObjectName(QStringLiteral("Panel_StepSize"));
  // The free middle cell of the arrow grid: row 1 and column 1 at a pitch of 23 pixels give 33,
  // 47.
  Panel_StepSize->setGeometry(10 + 23, 24 + 23, 21, 21);
  Panel_StepSize->setAlignment(Qt::AlignCenter);
  Panel_StepSize->setFrameShape(QFrame::Box);
  platform::setBackgroundColour(Panel_StepSize, wincolour::bgr(0xF0CAA6));
  Panel_StepSize->installEventFilter(this);

  PopupMenu_SteppSize = new QMenu(this);
  PopupMenu_SteppSize->setObjectName(QStringLiteral("PopupMenu_SteppSize"));
  auto* steps = new QActionGroup(PopupMenu_SteppSize);
  // In the order of the sizes in SteppSizeClick, which receives the index. The scale is 12 pixels
  // to the millimetre, so 3 pixels are 0.25 mm.
  const char* const stepTexts[] = {"1 pix", "3 pix   (0.25 mm)", "6 pix   (0.5 mm)", "12 pix   (1 mm)"};
  for (int i = 0; i < 4; ++i) {
    QAction* a = PopupMenu_SteppSize->addAction(QString::fromLatin1(stepTexts[i]));
    a->setObjectName(QStringLiteral("SteppSize%1").arg(i));
    a->setCheckable(true);
    steps->addAction(a);
    SteppSize[std::size_t(i)] = a;
    connect(a, &QAction::triggered, this, [this, i] { SteppSizeClick(i); });
  }

  struct Align {
    QGroupBox** box;
    const char* boxName;
    const char* caption;
    int left;
  };
  const Align boxes[] = {{&GroupBox_Horizontal, "GroupBox_Horizontal", "Horizontal", 215},
                         {&GroupBox_Vertikal, "GroupBox_Vertikal", "Vertikal", 315}};
  for (const Align& a : boxes) {
    *a.box = new QGroupBox(QString::fromLatin1(a.caption), GroupBox_Verschieben);
    (*a.box)->setObjectName(QString::fromLatin1(a.boxName));
    (*a.box)->setGeometry(a.left, 12, 95, 60);
  }
  struct AlignButton {
    const char* name;
    const char* text;
    const char* hint;
    QGroupBox* box;
    int index, horizontal, vertical;
    QToolButton** b;
  };
  // This table may be built only after the loop above, since it copies the pointers of the two
  // boxes. Left, centre and right pass 20, 30 and 40 as the horizontal value and 10 as the
  // vertical one; the vertical buttons do the reverse.
  const AlignButton aligns[] = {
      {"SpeedButton_AusrichtenLinks", "\u21E4", "Links", GroupBox_Horizontal, 0, 20, 10, &SpeedButton_AusrichtenLinks},
      {"SpeedButton_AusrichtenMitteH", "\u2194", "Zentriert", GroupBox_Horizontal, 1, 30, 10,
       &SpeedButton_AusrichtenMitteH},
      {"SpeedButton_AusrichtenRechts", "\u21E5", "Rechts", GroupBox_Horizontal, 2, 40, 10,
       &SpeedButton_AusrichtenRechts},
      {"SpeedButton_AusrichtenOben", "\u2912", "Oben", GroupBox_Vertikal, 0, 10, 20, &SpeedButton_AusrichtenOben},
      {"SpeedButton_AusrichtenMitteV", "\u2195", "Zentriert", GroupBox_Vertikal, 1, 10, 30,
       &SpeedButton_AusrichtenMitteV},
      {"SpeedButton_AusrichtenUnten", "\u2913", "Unten", GroupBox_Vertikal, 2, 10, 40, &SpeedButton_AusrichtenUnten},
  };
  for (const AlignButton& a : aligns) {
    auto* b = toolButton(a.box, a.name, QString::fromUtf8(a.text));
    b->setToolTip(QString::fromLatin1(a.hint));
    b->setGeometry(8 + a.index * 27, 26, 25, 25);
    *a.b = b;
    const int h = a.horizontal, v = a.vertical;
    connect(b, &QToolButton::clicked, this, [this, h, v] { AlignSelected(h, v); });
  }
  // Has to come last: it goes through all the arrow and align buttons, the boxes and the step
  // controls, which must exist by then.
  HideMoveControls();
}

// Describes each parameter once, by its limits and a pair of functions that store and read it, so
// that mmChange and countChange serve all rows without knowing which parameter they hold. Only the
// direction, "Lage", has a handler of its own.
void TFrame_Bearbeiten::buildParameterPage() {
  auto box = [this](const char* name, const QString& caption, int top) {
    auto* b = new QGroupBox(caption, TabSheet_Parameter);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(0, top, 645, 95);
    return b;
  };
  GroupBox_Parameter = box("GroupBox_Parameter", QStringLiteral("Parameter X (Gesamtlänge ? mm)"), 0);
  GroupBox_Parameter2 = box("GroupBox_Parameter2", QStringLiteral("Parameter X (Gesamtlänge ? mm)"), 101);
  GroupBox_ParameterZ = box("GroupBox_ParameterZ", QStringLiteral("Parameter Y (Gesamtlänge ? mm)"), 202);

  // One row: label, edit, up-down and unit; column c of line l of its box.
  // A bound up-down writes its position into the edit after an arrow.
  struct Made {
    QLineEdit* edit;
    TUpDown* upDown;
  };
  auto row = [this](QGroupBox* parent, const QString& name, const QString& caption, const QString& unit, int column,
                    int line, int min, int max, int increment, bool wrap, bool bound) {
    const int left = 9 + column * 100;
    const int top = line == 0 ? 30 : 72;
    elementui::PlacedLabel(parent, QStringLiteral("Label_") + name, caption, left, top);
    auto* e = new QLineEdit(parent);
    e->setObjectName(QStringLiteral("Edit_") + name);
    e->setGeometry(left, top + 16, 40, 21);
    e->setContextMenuPolicy(Qt::NoContextMenu);
    wincolour::setFieldColour(e, elementui::kFieldColour);
    auto* u = new TUpDown(parent, elementui::ArrowOptions(min, max, increment, wrap), bound ? e : nullptr);
    u->setObjectName(QStringLiteral("UpDown_") + name);
    u->setGeometry(left + 40, top + 16, 17, 21);
    elementui::PlacedLabel(parent, QStringLiteral("Label_") + name + QStringLiteral("Einheit"), unit, left + 58, top + 20);
    return Made{e, u};
  };
  const QString mm = QStringLiteral("mm"), pieces = QStringLiteral("Stk."), degrees = QStringLiteral("Grad");
  auto mmRow = [&](QGroupBox* parent, const char* name, const char* caption, int column, int line, int min, int max,
                   int total, std::function<void(TFrame_Drucktext&, int)> store,
                   std::function<int(const TFrame_Drucktext&)> value) {
    // Not bound to the edit, because the position counts tenths while the edit shows millimetres;
    // the stepped handler below writes the converted text. An increment of 10 makes one arrow
    // click 1 mm.
    const Made m = row(parent, QString::fromLatin1(name), QString::fromUtf8(caption), mm, column, line, min, max, 10,
                       false, false);
    // The lambdas below keep this pointer, so each row is allocated on its own and stays at its
    // address while mmRows_ grows.
    auto* r = new MmRow{QString::fromLatin1(name), m.edit, m.upDown, std::move(store), std::move(value), total};
    mmRows_.push_back(r);
    connect(m.edit, &QLineEdit::textChanged, this, [this, r] { mmChange(*r); });
    connect(m.upDown, &TUpDown::stepped, this, [this, r] {
      // Text from the arrows: the change handler stores the position.
      fromArrows_ = true;
      r->edit->setText(lengthText(r->upDown->Position()));
      fromArrows_ = false;
    });
    // Lets eventFilter take the Up and Down keys of this edit for mmStep.
    m.edit->installEventFilter(this);
  };
  auto countRow = [&](QGroupBox* parent, const char* name, int column, int total,
                      std::function<void(TFrame_Drucktext&, int)> store,
                      std::function<int(const TFrame_Drucktext&)> value) {
    // Bound, since the count is shown as it is: a step writes the new number into the edit, and
    // its textChanged runs countChange. The limits 1 and 50 stand in countChange as well and have
    // to be changed in both places.
    const Made m = row(parent, QString::fromLatin1(name), QStringLiteral("Anzahl:"), pieces, column, 0, 1, 50, 1,
                       false, true);
    auto* r = new CountRow{QString::fromLatin1(name), m.edit, m.upDown, std::move(store), std::move(value), total};
    countRows_.push_back(r);
    connect(m.edit, &QLineEdit::textChanged, this, [this, r] { countChange(*r); });
  };
  using F = TFrame_Drucktext;
  // Makes a store function for one field: that field gets the value and the others -1. The
  // direction, in sixth place, gets 255 instead of -1, so a[5] is never used. For example, x(3)
  // with 125 passes a lead-out of 12.5 mm and no other parameter.
  auto x = [](int field) {
    return [field](F& f, int v) {
      int a[13];
      std::fill(std::begin(a), std::end(a), -1);
      a[field] = v;
      f.SetPrintParameters(a[0], a[1], a[2], a[3], a[4], 255, a[6], a[7], a[8], a[9], a[10], a[11], a[12]);
    };
  };
  // The same for SetParametersY, whose order is lead-in, spacing, lead-out, count.
  auto y = [](int field) {
    return [field](F& f, int v) {
      int a[4] = {-1, -1, -1, -1};
      a[field] = v;
      f.SetParametersY(a[0], a[1], a[2], a[3]);
    };
  };
  // Fields of SetPrintParameters: 0 lead-in, 1 length, 2 spacing, 3 lead-out,
  // 4 count, 6 wait left, 7 wait right, 8..12 the second X set likewise.
  mmRow(GroupBox_Parameter, "Vorlauf", "Vorlauf:", 0, 0, 0, 5000, 0, x(0), [](const F& f) { return f.LeadIn; });
  mmRow(GroupBox_Parameter, "DrucktextLaenge", "Drucklänge:", 1, 0, 10, 1500, 0, x(1),
        [](const F& f) { return f.PrintLength; });
  mmRow(GroupBox_Parameter, "Abstand", "Abstand:", 2, 0, 0, 5000, 0, x(2), [](const F& f) { return f.Spacing; });
  countRow(GroupBox_Parameter, "Anzahl", 3, 0, x(4), [](const F& f) { return f.PrintCount; });
  mmRow(GroupBox_Parameter, "Nachlauf", "Nachlauf:", 4, 0, 0, 5000, 0, x(3), [](const F& f) { return f.LeadOut; });
  {
    // With limits 0 and 180, an increment of 180 and wrapping, the arrows only switch between the
    // two directions. No row struct is made, as Edit_LageChange does the storing.
    const Made m = row(GroupBox_Parameter, QStringLiteral("Lage"), QStringLiteral("Lage:"), degrees, 5, 0, 0, 180,
                       180, true, true);
    connect(m.edit, &QLineEdit::textChanged, this, [this] { Edit_LageChange(); });
  }
  mmRow(GroupBox_Parameter, "WartepositionLinks", "Warten Links:", 0, 1, 0, 2000, 0, x(6),
        [](const F& f) { return f.WaitLeft; });
  mmRow(GroupBox_Parameter, "WartepositionRechts", "Warten Rechts:", 1, 1, 0, 2000, 0, x(7),
        [](const F& f) { return f.WaitRight; });

  mmRow(GroupBox_Parameter2, "Vorlauf2", "Vorlauf:", 0, 0, 0, 5000, 1, x(8), [](const F& f) { return f.LeadIn2; });
  mmRow(GroupBox_Parameter2, "DrucktextLaenge2", "Drucklänge:", 1, 0, 10, 1500, 1, x(9),
        [](const F& f) { return f.PrintLength2; });
  mmRow(GroupBox_Parameter2, "Abstand2", "Abstand:", 2, 0, 0, 5000, 1, x(10), [](const F& f) { return f.Spacing2; });
  countRow(GroupBox_Parameter2, "Anzahl2", 3, 1, x(12), [](const F& f) { return f.PrintCount2; });
  mmRow(GroupBox_Parameter2, "Nachlauf2", "Nachlauf:", 4, 0, 0, 5000, 1, x(11),
        [](const F& f) { return f.LeadOut2; });
  {
    // The second set has no direction of its own: this field only repeats "Lage", is written by
    // Edit_LageChange and TabSheet_ParameterShow, and has no change handler.
    const Made m = row(GroupBox_Parameter2, QStringLiteral("Lage2"), QStringLiteral("Lage:"), degrees, 5, 0, 0, 180,
                       180, true, false);
    m.edit->setReadOnly(true);
    wincolour::setFieldColour(m.edit, wincolour::kSilver);
    m.upDown->setEnabled(false);
  }

  mmRow(GroupBox_ParameterZ, "VorlaufZ", "Vorlauf:", 0, 0, 0, 5000, 2, y(0), [](const F& f) { return f.LeadInY; });
  mmRow(GroupBox_ParameterZ, "AbstandZ", "Abstand:", 1, 0, 0, 5000, 2, y(1), [](const F& f) { return f.SpacingY; });
  countRow(GroupBox_ParameterZ, "AnzahlZ", 2, 2, y(3), [](const F& f) { return f.PrintCountY; });
  mmRow(GroupBox_ParameterZ, "NachlaufZ", "Nachlauf:", 3, 0, 0, 5000, 2, y(2), [](const F& f) { return f.LeadOutY; });
}

// The upper box reads as a sum: today plus an offset in days gives the base date. The offset field
// and the date picker show the same value in two ways, and the handler of each rewrites the other.
void TFrame_Bearbeiten::buildSettingsPage() {
  GroupBox_Basisdatum = new QGroupBox(QStringLiteral("Basisdatum"), TabSheet_Einstellungen);
  GroupBox_Basisdatum->setObjectName(QStringLiteral("GroupBox_Basisdatum"));
  GroupBox_Basisdatum->setGeometry(0, 0, 645, 95);
  QGroupBox* g = GroupBox_Basisdatum;
  Label_Heute = elementui::PlacedLabel(g, QStringLiteral("Label_Heute"), QStringLiteral("Heute:"), 10, 30);
  Edit_Heute = new QLineEdit(g);
  Edit_Heute->setObjectName(QStringLiteral("Edit_Heute"));
  Edit_Heute->setGeometry(10, 46, 80, 21);
  Edit_Heute->setReadOnly(true);
  wincolour::setFieldColour(Edit_Heute, wincolour::kSilver);
  elementui::PlacedLabel(g, QStringLiteral("Label_BasisdatumPlus"), QStringLiteral("+"), 98, 48);
  Label_Offset = elementui::PlacedLabel(g, QStringLiteral("Label_Offset"), QStringLiteral("Offset:"), 115, 30);
  Edit_Basisdatum = new QLineEdit(g);
  Edit_Basisdatum->setObjectName(QStringLiteral("Edit_Basisdatum"));
  Edit_Basisdatum->setGeometry(115, 46, 60, 21);
  Edit_Basisdatum->setContextMenuPolicy(Qt::NoContextMenu);
  wincolour::setFieldColour(Edit_Basisdatum, elementui::kFieldColour);
  // The same limits are written out in Edit_BasisdatumChange, which clamps typed text to them.
  UpDown_Basisdatum = new TUpDown(g, elementui::ArrowOptions(-32000, 32000, 1, false), Edit_Basisdatum);
  UpDown_Basisdatum->setObjectName(QStringLiteral("UpDown_Basisdatum"));
  UpDown_Basisdatum->setGeometry(175, 46, 17, 21);
  elementui::PlacedLabel(g, QStringLiteral("Label_BasisdatumGleich"), QStringLiteral("="), 200, 48);
  Label_Basisdatum = elementui::PlacedLabel(g, QStringLiteral("Label_Basisdatum"), QStringLiteral("Basisdatum:"), 215, 30);
  DateTimePicker_Basisdatum = new QDateEdit(g);
  DateTimePicker_Basisdatum->setObjectName(QStringLiteral("DateTimePicker_Basisdatum"));
  DateTimePicker_Basisdatum->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  DateTimePicker_Basisdatum->setCalendarPopup(true);
  DateTimePicker_Basisdatum->setGeometry(215, 46, 110, 21);
  Label_FastEdit = elementui::PlacedLabel(g, QStringLiteral("Label_FastEdit"), QStringLiteral("Formularfeld:"), 350, 30);
  CheckBox_FastEdit = new QCheckBox(g);
  CheckBox_FastEdit->setObjectName(QStringLiteral("CheckBox_FastEdit"));
  CheckBox_FastEdit->move(350, 48);
  connect(Edit_Basisdatum, &QLineEdit::textChanged, this, [this] { Edit_BasisdatumChange(); });
  connect(DateTimePicker_Basisdatum, &QDateEdit::dateChanged, this, [this] { DateTimePicker_BasisdatumChange(); });
  // toggled is sent for setChecked from code too, which is why the handler has to look at Active.
  connect(CheckBox_FastEdit, &QCheckBox::toggled, this, [this] { CheckBox_FastEditClick(); });

  // Set only when an edit begins, from the print text's colour mode.
  RadioGroup_Druckkopf = new QGroupBox(QStringLiteral("Druckkopf"), TabSheet_Einstellungen);
  RadioGroup_Druckkopf->setObjectName(QStringLiteral("RadioGroup_Druckkopf"));
  RadioGroup_Druckkopf->setGeometry(0, 101, 200, 80);
  RadioGroup_DruckkopfItems = new QButtonGroup(this);
  const char* const heads[] = {"1 Farbe", "3 Farben"};
  for (int i = 0; i < 2; ++i) {
    auto* r = new QRadioButton(QString::fromLatin1(heads[i]), RadioGroup_Druckkopf);
    r->setObjectName(QStringLiteral("RadioGroup_Druckkopf%1").arg(i));
    r->setGeometry(12, 22 + i * 26, 180, 24);
    // Id 1 stands for three colours; BeginEdit and RadioGroup_DruckkopfClick both rely on that.
    RadioGroup_DruckkopfItems->addButton(r, i);
  }
  RadioGroup_Druckkopf->hide();
  RadioGroup_Druckkopf->setEnabled(false);
}

// Looks the edit up by object name, so "Lage2" finds Edit_Lage2. An unknown name gives null, and
// the callers use the result unchecked, so they must pass a name that buildParameterPage has used.
QLineEdit* TFrame_Bearbeiten::ParameterEdit(const QString& row) const {
  return TabSheet_Parameter->findChild<QLineEdit*>(QStringLiteral("Edit_") + row);
}

TUpDown* TFrame_Bearbeiten::ParameterUpDown(const QString& row) const {
  return TabSheet_Parameter->findChild<TUpDown*>(QStringLiteral("UpDown_") + row);
}

// --------------------------------------------------------------- run of an edit

QDate TFrame_Bearbeiten::today() const {
  // The settings page takes its day from here in every place, so that offset and date are reckoned
  // from the same source: the Today callback if it is set, else the clock of the main services,
  // else the system's.
  if (Today) return Today();
  if (mainServices()) return mainServices()->Now().date();
  return QDate::currentDate();
}

void TFrame_Bearbeiten::Redraw() {
  if (!DesignerView) return;
  DesignerView->Refresh();
  // Room for the horizontal bar is added whether or not it is showing. Without it the bar would
  // cover the lower edge of the canvas, which could not be reached because the vertical bar is
  // switched off.
  const int bar = ScrollBox_Bearbeiten->horizontalScrollBar()->sizeHint().height();
  ScrollBox_Bearbeiten->setFixedHeight(DesignerView->height() + bar);
}

// Opens an edit of the text that already lies in Frame_DrucktextBearbeiten: its ColourMode and
// Orientation are read here, so it has to be loaded before the call.
void TFrame_Bearbeiten::BeginEdit() {
  TabSheet_Parameter->setEnabled(false);
  // SpeedButton_AbbrechenClick has to take back what is announced here: it sends frameEnabled and
  // editToolsShown with the opposite value and shows the group's page again.
  emit frameEnabled(false);
  emit pageCaptionShown(TitleText);
  emit exportEnabled(false);
  emit editToolsShown(true);
  Active = 0;
  // Checking a radio button from code sends no idClicked, so the handler is called by hand after
  // it.
  RadioGroup_EinfuegenItems->button(0)->setChecked(true);
  RadioGroup_EinfuegenClick();
  RadioGroup_DruckkopfItems->button(Frame_DrucktextBearbeiten->ColourMode == 3 ? 1 : 0)->setChecked(true);
  RadioGroup_DruckkopfClick();
  // writeBack compares against this to see whether the direction was turned during the edit and
  // the partners must exchange their contents.
  OrientationAtStart = Frame_DrucktextBearbeiten->Orientation;
  ForceSave = 0;
  // Each edit starts on the insert page. This also runs PageControl_BearbeitenChange, which clears
  // frames and move controls left from the edit before.
  SpeedButton_EinfuegenClick();
  if (group_) group_->HidePage();
  open_ = true;
  Redraw();
  show();
}

void TFrame_Bearbeiten::hideFrames() {
  for (TElementFrame* f : std::initializer_list<TElementFrame*>{Frame_BearbeitenText, Frame_BearbeitenDatum,
                                                                 Frame_BearbeitenBild, Frame_BearbeitenBarcode})
    f->HideFrame();
}

// Puts the print text into the mode that belongs to the open page. Property frames, move controls
// and the export are all tied to a pressed element, so they are taken away first; the next press
// on an element brings them back. The tab widget does not call this itself: modeButton, the two
// move buttons and eventFilter do.
void TFrame_Bearbeiten::PageControl_BearbeitenChange(QObject*) {
  hideFrames();
  HideMoveControls();
  emit exportEnabled(false);
  // Stays 10 only for an index outside 0 to 5, such as -1 when no page is current.
  int mode = 10;
  switch (PageControl_Bearbeiten->currentIndex()) {
    case 0: mode = 20; break;
    case 1:
      if (RadioButton_VerschiebenModus0->isChecked()) {
        mode = 40;
      } else {
        // The buttons show but stay disabled until ElementMouseDown meets an element in mode 30.
        ShowMoveControlsDisabled();
        mode = 30;
      }
      break;
    case 2: mode = 50; break;
    case 3: mode = 60; break;
    case 4:
    case 5: mode = 70; break;
    default: break;
  }
  const TColor frame = mainServices() ? platform::bgrFromColour(mainServices()->FormColour()) : drucktext::clBtnFace;
  Frame_DrucktextBearbeiten->SetColors(frame, drucktext::clWhite);
  Frame_DrucktextBearbeiten->SetMode(mode);
  // BeginEdit passes through here before it calls show(), and the focus is not touched then.
  if (isVisible()) PageControl_Bearbeiten->setFocus();
  Redraw();
}

void TFrame_Bearbeiten::modeButton(int page) {
  // In tab order, because the loop compares the position in this list with the page index.
  QFrame* shapes[] = {ShapeEinfuegen, ShapeVerschieben, ShapeBearbeiten, ShapeEntfernen, ShapeParameter,
                      ShapeEinstellungen};
  for (int i = 0; i < 6; ++i) {
    if (i == page) platform::setBackgroundColour(shapes[i], wincolour::bgr(kActiveColour));
    else platform::setBackgroundColour(shapes[i], platform::buttonFaceColour());
    shapes[i]->setProperty("Active", i == page);
  }
  // Comes first because PageControl_BearbeitenChange reads the current index. That call is made
  // even if the page was already open, so pressing the same button again still resets the frames,
  // the move controls and the mode.
  PageControl_Bearbeiten->setCurrentIndex(page);
  PageControl_BearbeitenChange(this);
}

void TFrame_Bearbeiten::SpeedButton_EinfuegenClick() { modeButton(0); }
void TFrame_Bearbeiten::SpeedButton_VerschiebenClick() { modeButton(1); }
void TFrame_Bearbeiten::SpeedButton_BearbeitenClick() { modeButton(2); }
void TFrame_Bearbeiten::SpeedButton_EntfernenClick() { modeButton(3); }
void TFrame_Bearbeiten::SpeedButton_ParameterClick() { modeButton(4); }
void TFrame_Bearbeiten::SpeedButton_EinstellungenClick() { modeButton(5); }

void TFrame_Bearbeiten::RadioGroup_EinfuegenClick() {
  const int item = RadioGroup_EinfuegenItems->checkedId();
  // checkedId gives -1 when no button is checked, which must not reach the table below.
  if (item < 0 || item > 3) return;
  const std::uint8_t kinds[] = {10, 20, 30, 40};
  Frame_DrucktextBearbeiten->SetInsertKind(kinds[item]);
}

// One-colour texts end in .w56 and three-colour texts in .w57. Only the last character is
// replaced, so the case is kept: "A.W56" with three colours becomes "A.W57". A path that already
// fits, or has some other ending, comes back unchanged.
QString TFrame_Bearbeiten::HeadTypePath(const QString& path, bool threeColours) {
  // Only the extension at the very end of the path: a folder called
  // "x.W56" stays as it is.
  const QString from = threeColours ? QStringLiteral(".w56") : QStringLiteral(".w57");
  if (!path.endsWith(from, Qt::CaseInsensitive)) return path;
  QString result = path;
  result[result.size() - 1] = threeColours ? QLatin1Char('7') : QLatin1Char('6');
  return result;
}

void TFrame_Bearbeiten::RadioGroup_DruckkopfClick() {
  TFrame_Drucktext* d = Frame_DrucktextBearbeiten;
  const bool three = RadioGroup_DruckkopfItems->checkedId() == 1;
  d->SetPrintHeight(1800, three ? 100 : 104, three ? 3 : 1);
  // For a single text writeBack saves to the path held by the print text, so the file ending
  // follows the head type from here on.
  d->SetFilePath(HeadTypePath(d->GetFilePath(), three));
  Redraw();
}

// --------------------------------------------------------------- picking

bool TFrame_Bearbeiten::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == Edit_StepSize) return Edit_StepSizeKeyDown(key->key(), key->modifiers());
    for (MmRow* r : mmRows_) {
      if (watched != r->edit) continue;
      // False lets every other key go on to the edit as normal typing.
      if (key->key() != Qt::Key_Up && key->key() != Qt::Key_Down) return false;
      // Up or Down alone steps by 10 tenths, with Shift, Ctrl or Alt by one: 12.5 goes up to 13.5
      // or to 12.6.
      const bool fine = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
      const int step = fine ? 1 : 10;
      mmStep(*r, key->key() == Qt::Key_Up ? step : -step);
      return true;
    }
  } else if (event->type() == QEvent::MouseButtonPress && watched == Panel_StepSize) {
    // Panel_StepSize is a QLabel and has no clicked signal, so its press is caught here.
    Panel_StepSizeClick();
    return true;
  } else if ((event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonRelease) &&
             (watched == RadioButton_VerschiebenModus0 || watched == RadioButton_VerschiebenModus1)) {
    // The filter runs before the button handles the release, so a first click on the other button
    // finds it still unchecked and does nothing here; its clicked signal changes the mode a moment
    // later. The event is passed on either way.
    if (static_cast<QRadioButton*>(watched)->isChecked()) PageControl_BearbeitenChange(this);
  }
  return QWidget::eventFilter(watched, event);
}

// Loads the selected barcode into the frame and its window and draws it. On false the caller
// leaves the frame hidden and the export off, so every check stands before the first change to the
// window or the frame.
bool TFrame_Bearbeiten::prepareBarcode() {
  TFrame_Drucktext* d = Frame_DrucktextBearbeiten;
  TFrame_BearbeitenBarcode* f = Frame_BearbeitenBarcode;
  TForm_Barcode* w = f->Window ? f->Window() : nullptr;
  if (!w || !d->SelectedImage) return false;
  struct_BARCODE_PARAMETER p;
  d->GetBarcodeParameter(p);
  // A height or module that is no whole number (a damaged file) gives no
  // frame rather than a conversion failure.
  bool heightOk = false, moduleOk = false;
  const int height = p.Fields[struct_BARCODE_PARAMETER::BarHeight].trimmed().toInt(&heightOk);
  const int module = p.Fields[struct_BARCODE_PARAMETER::Module].trimmed().toInt(&moduleOk);
  if (!heightOk || !moduleOk) {
    platform::Beep(platform::BeepKind::Error);
    return false;
  }
  editors::TBarcodeRenderer& r = w->Renderer;
  for (TImage* im : {&r.Image_Bearbeiten, &r.Image_Bearbeiten1}) {
    // The old picture is emptied and both images take the element's size before anything is drawn
    // for it.
    im->SetPictureSize(0, 0);
    im->TransparentColor = drucktext::clWhite;
    im->Width = d->SelectedImage->Width;
    im->Height = d->SelectedImage->Height;
  }
  int escapement = 0;
  // Escapement counts tenths of a degree, so 900 becomes 90; if it cannot be read, the angle is
  // taken as 0.
  const int angle = d->GetElementEscapement(escapement) == 0 ? escapement / 10 : 0;
  f->Active = 0;
  // For angle, width and height the text is taken from Position() after TakePosition, so each edit
  // shows what its up-down really holds.
  f->UpDown_Winkel->TakePosition(angle);
  f->Edit_Winkel->setText(QString::number(f->UpDown_Winkel->Position()));
  f->UpDown_Breite->TakePosition(module);
  f->Edit_Breite->setText(QString::number(f->UpDown_Breite->Position()));
  f->UpDown_Hoehe->TakePosition(height);
  f->Edit_Hoehe->setText(QString::number(f->UpDown_Hoehe->Position()));
  f->Edit_Eingabe->setText(p.Fields[struct_BARCODE_PARAMETER::Digits]);
  const QString type = p.Fields[struct_BARCODE_PARAMETER::Type];
  if (!type.isEmpty()) {
    // The digits are drawn upright; the element's turn is applied to the
    // whole picture afterwards.
    TElementFont font = d->SelectedImage->Font;
    font.Escapement = 0;
    font.Orientation = 0;
    r.DigitsFont = font;
  }
  f->LinkWindow(w);
  // The order matters: type, settings and input limits are in place before RenderBarcode draws,
  // and RotateImage turns the picture that was just drawn.
  w->SelectType(type);
  w->UpdateTypeCaption(type);
  w->ApplySettings(type);
  w->ApplyInputLimits(type);
  w->RenderBarcode(type);
  w->RotateImage(type);
  return true;
}

// Decides by the mode what a left press on an element brings up: live move controls in mode 30,
// the property frame of its kind in mode 50, and nothing in other modes, where the old controls
// are only cleared away.
void TFrame_Bearbeiten::ElementMouseDown(drucktext::TMouseButton button) {
  if (button != drucktext::mbLeft) return;
  TFrame_Drucktext* d = Frame_DrucktextBearbeiten;
  auto exportEnabled = [this](bool on) { emit this->exportEnabled(on); };
  const int mode = d->GetMode();
  if (mode == 30) {
    hideFrames();
    EnableMoveControls();
  } else if (mode == 40) {
    hideFrames();
    HideMoveControls();
  } else if (mode == 50 && d->SelectedImage && d->SelectedParameter) {
    hideFrames();
    HideMoveControls();
    // Only the last two digits of Tag tell the kind; a Tag of 1230 would be looked up as 30.
    switch (d->SelectedImage->Tag % 100) {
      case TFrame_Drucktext::KindText:
      case TFrame_Drucktext::KindNumberedText:
        Frame_BearbeitenText->ShowElement();
        exportEnabled(true);
        break;
      case TFrame_Drucktext::KindDate:
      case TFrame_Drucktext::KindNumberedDate:
        Frame_BearbeitenDatum->ShowElement();
        exportEnabled(true);
        break;
      case TFrame_Drucktext::KindBitmap:
        Frame_BearbeitenBild->ShowElement();
        exportEnabled(true);
        break;
      case TFrame_Drucktext::KindBarcode:
        // May refuse, for example for a height that is no number; the frames were hidden above and
        // then stay hidden.
        if (prepareBarcode()) {
          Frame_BearbeitenBarcode->ShowElement();
          exportEnabled(true);
        } else {
          exportEnabled(false);
        }
        break;
      default: exportEnabled(false); break;
    }
  } else {
    hideFrames();
    HideMoveControls();
  }
  Redraw();
}

// A left press on the cover, with no element under it, takes away what belonged to the last
// element. In mode 30 the move buttons stay in view but disabled.
void TFrame_Bearbeiten::CoverMouseDown(drucktext::TMouseButton button) {
  if (button != drucktext::mbLeft) return;
  hideFrames();
  HideMoveControls();
  if (Frame_DrucktextBearbeiten->GetMode() == 30) ShowMoveControlsDisabled();
  emit exportEnabled(false);
  Redraw();
}

// --------------------------------------------------------------- move page

void TFrame_Bearbeiten::HideMoveControls() {
  // The base state of the move page, on which ShowMoveControlsDisabled builds, and
  // EnableMoveControls on that in turn. The buttons are disabled as well as hidden, so that
  // showing their boxes again does not bring them back live.
  GroupBox_Verschieben->resize(417, GroupBox_Verschieben->height());
  for (QWidget* w : std::initializer_list<QWidget*>{GroupBox_Tasten, GroupBox_Horizontal, GroupBox_Vertikal})
    w->hide();
  for (QToolButton* b : {SpeedButton_MoveLeftUp, SpeedButton_MoveUp, SpeedButton_MoveRightUp, SpeedButton_MoveLeft,
                         SpeedButton_MoveRight, SpeedButton_MoveLeftDown, SpeedButton_MoveDown,
                         SpeedButton_MoveRightDown, SpeedButton_AusrichtenLinks, SpeedButton_AusrichtenMitteH,
                         SpeedButton_AusrichtenRechts, SpeedButton_AusrichtenOben, SpeedButton_AusrichtenMitteV,
                         SpeedButton_AusrichtenUnten})
    b->setEnabled(false);
  // Hidden separately from its box, because ShowMoveControlsDisabled shows the box again without
  // the step size.
  Panel_StepSize->hide();
  Edit_StepSize->hide();
}

void TFrame_Bearbeiten::ShowMoveControlsDisabled() {
  HideMoveControls();
  for (QWidget* w : std::initializer_list<QWidget*>{GroupBox_Tasten, GroupBox_Horizontal, GroupBox_Vertikal})
    w->show();
}

void TFrame_Bearbeiten::EnableMoveControls() {
  ShowMoveControlsDisabled();
  for (QToolButton* b : {SpeedButton_MoveLeftUp, SpeedButton_MoveUp, SpeedButton_MoveRightUp, SpeedButton_MoveLeft,
                         SpeedButton_MoveRight, SpeedButton_MoveLeftDown, SpeedButton_MoveDown,
                         SpeedButton_MoveRightDown, SpeedButton_AusrichtenLinks, SpeedButton_AusrichtenMitteH,
                         SpeedButton_AusrichtenRechts, SpeedButton_AusrichtenOben, SpeedButton_AusrichtenMitteV,
                         SpeedButton_AusrichtenUnten})
    b->setEnabled(true);
  Edit_StepSize->show();
  Panel_StepSize->show();
  // Panel and edit share one rectangle, so the panel has to lie on top for its number to be seen
  // and clicked. The edit beneath then takes the focus, and the arrow keys work right after an
  // element is pressed.
  Panel_StepSize->raise();
  Edit_StepSize->setFocus();
}

// Shared by the arrow buttons and the arrow keys. The distances are in pixels of the print text,
// positive to the right and downward.
void TFrame_Bearbeiten::MoveSelected(int dx, int dy) {
  Frame_DrucktextBearbeiten->MoveElementBy(dx, dy);
  Redraw();
}

void TFrame_Bearbeiten::AlignSelected(int horizontal, int vertical) {
  Frame_DrucktextBearbeiten->AlignElement(horizontal, vertical);
  Redraw();
}

void TFrame_Bearbeiten::Panel_StepSizeClick() {
  const QPoint at = Panel_StepSize->mapToGlobal(QPoint(-3, Panel_StepSize->height() - 3));
  // PopupAt, when set, receives the menu and the place in its stead.
  if (PopupAt) PopupAt(PopupMenu_SteppSize, at);
  else PopupMenu_SteppSize->popup(at);
}

void TFrame_Bearbeiten::SteppSizeClick(int item) {
  if (item < 0 || item > 3) return;
  const int sizes[] = {1, 3, 6, 12};
  StepSize = sizes[item];
  Panel_StepSize->setText(QString::number(StepSize));
  Panel_StepSize->setToolTip(SteppSize[std::size_t(item)]->text());
  // setChecked sends no triggered signal, so this does not call the handler again.
  for (int i = 0; i < 4; ++i) SteppSize[std::size_t(i)]->setChecked(i == item);
}

// Arrows move by StepSize, or by 1 pixel with Ctrl alone: at a step of 6, Left gives (-6, 0) and
// Ctrl+Left gives (-1, 0). False, for other keys or modifiers, hands the event on to the edit.
bool TFrame_Bearbeiten::Edit_StepSizeKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  int step = 0;
  if (platform::modifiersAre(modifiers, Qt::NoModifier)) step = StepSize;
  else if (platform::modifiersAre(modifiers, Qt::ControlModifier)) step = 1;
  else return false;
  switch (key) {
    case Qt::Key_Left: MoveSelected(-step, 0); return true;
    case Qt::Key_Up: MoveSelected(0, -step); return true;
    case Qt::Key_Right: MoveSelected(step, 0); return true;
    case Qt::Key_Down: MoveSelected(0, step); return true;
    default: return false;
  }
}

// --------------------------------------------------------------- parameter page

void TFrame_Bearbeiten::UpdateTotalX() {
  const TFrame_Drucktext& d = *Frame_DrucktextBearbeiten;
  // In tenths of a millimetre, with one gap fewer than there are prints. Three prints of 50.0 with
  // gaps of 10.0 and 5.0 before and after make 3 * 500 + 50 + 2 * 100 + 50 = 1800, shown as 180.0
  // mm. The products are formed as qint64 so that large values do not overflow an int.
  const qint64 total = qint64(d.PrintCount) * d.PrintLength + d.LeadIn + qint64(d.PrintCount - 1) * d.Spacing +
                       d.LeadOut;
  GroupBox_Parameter->setTitle(QStringLiteral("%1 X (%2 %3 mm)")
                                   .arg(PageControl_Bearbeiten->tabText(4), TotalLengthText,
                                        QString::number(double(total) / 10.0, 'f', 1)));
}

void TFrame_Bearbeiten::UpdateTotalX2() {
  const TFrame_Drucktext& d = *Frame_DrucktextBearbeiten;
  const qint64 total = qint64(d.PrintCount2) * d.PrintLength2 + d.LeadIn2 +
                       qint64(d.PrintCount2 - 1) * d.Spacing2 + d.LeadOut2;
  GroupBox_Parameter2->setTitle(QStringLiteral("%1 X (%2 %3 mm)")
                                    .arg(PageControl_Bearbeiten->tabText(4), TotalLengthText,
                                         QString::number(double(total) / 10.0, 'f', 1)));
}

void TFrame_Bearbeiten::UpdateTotalY() {
  const TFrame_Drucktext& d = *Frame_DrucktextBearbeiten;
  // Unlike the X sums, this has no print length in it: four prints with a spacing of 20.0 and 5.0
  // before and after give 3 * 200 + 50 + 50 = 700, shown as 70.0 mm. With a count of 1 the spacing
  // drops out.
  const qint64 total = qint64(d.PrintCountY - 1) * d.SpacingY + d.LeadInY + d.LeadOutY;
  GroupBox_ParameterZ->setTitle(QStringLiteral("%1 Y (%2 %3 mm)")
                                    .arg(PageControl_Bearbeiten->tabText(4), TotalLengthText,
                                         QString::number(double(total) / 10.0, 'f', 1)));
}

namespace {
void rebuildTotal(TFrame_Bearbeiten& e, int total) {
  if (total == 0) e.UpdateTotalX();
  else if (total == 1) e.UpdateTotalX2();
  else e.UpdateTotalY();
}
}  // namespace

// Unless the text is the same as before, this runs mmChange before it returns; callers set
// fromArrows_ or disable the page beforehand according to what should happen there.
void TFrame_Bearbeiten::setLengthText(MmRow& row, int value) { row.edit->setText(lengthText(value)); }

// Runs on each change of the row's text, from whatever source. During filling it only resets the
// colour, after an arrow or key step it stores the up-down's position, and for typed text it
// parses, limits and then stores. Text that cannot be read leaves both the position and the stored
// value as they were.
void TFrame_Bearbeiten::mmChange(MmRow& row) {
  // While the page is being filled: colour only.
  if (!TabSheet_Parameter->isEnabledTo(this)) {
    wincolour::setFieldColour(row.edit, elementui::kFieldColour);
    return;
  }
  if (fromArrows_) {
    // Taken from the position and not read back from the text, which was made from that position
    // just before.
    row.store(*Frame_DrucktextBearbeiten, row.upDown->Position());
    rebuildTotal(*this, row.total);
    wincolour::setFieldColour(row.edit, elementui::kFieldColour);
    return;
  }
  const QString text = row.edit->text().trimmed();
  bool ok = false;
  const double number = text.toDouble(&ok);
  if (text.isEmpty() || !ok || !std::isfinite(number)) {
    wincolour::setFieldColour(row.edit, elementui::kInvalidColour);
    return;
  }
  // Tenths, cut toward zero; the small margin keeps 2.3 from becoming 22
  // through its binary form.
  double tenths = number * 10.0;
  tenths = tenths >= 0 ? std::floor(tenths + 1e-7) : std::ceil(tenths - 1e-7);
  // Keeps the conversion to int defined for huge input; the row's own limits are applied after it.
  tenths = std::clamp(tenths, -1e9, 1e9);
  const int value = int(tenths);
  if (value < row.upDown->Min || value > row.upDown->Max) {
    // The rewritten text comes back here inside the limits and is stored then.
    const int limit = value < row.upDown->Min ? row.upDown->Min : row.upDown->Max;
    // For "Vorlauf", 600 is 6000 tenths and lies above 5000, so the text becomes 500.0. It always
    // differs from the one typed, so textChanged is sent and the inner call does the storing.
    row.upDown->TakePosition(limit);
    setLengthText(row, limit);
    return;
  }
  // The text itself is left as typed: 12.57 stays in the field while 125 tenths are stored.
  row.upDown->TakePosition(value);
  row.store(*Frame_DrucktextBearbeiten, value);
  rebuildTotal(*this, row.total);
  wincolour::setFieldColour(row.edit, elementui::kFieldColour);
}

void TFrame_Bearbeiten::mmStep(MmRow& row, int delta) {
  // Steps from the position and not from the text, so a field with unreadable text returns to its
  // last good value plus the step. At a limit the text may stay the same; then no signal comes and
  // nothing is stored.
  row.upDown->TakePosition(row.upDown->Position() + delta);
  fromArrows_ = true;
  setLengthText(row, row.upDown->Position());
  fromArrows_ = false;
  row.edit->setFocus();
}

void TFrame_Bearbeiten::countChange(CountRow& row) {
  // isEnabledTo looks no higher than this panel, so a disabled window around it is not mistaken
  // for the page being filled.
  if (!TabSheet_Parameter->isEnabledTo(this)) {
    wincolour::setFieldColour(row.edit, elementui::kFieldColour);
    return;
  }
  const QString text = row.edit->text().trimmed();
  // An emptied field is a step on the way to a new number: it is marked, and the stored count
  // stays.
  if (text.isEmpty()) {
    wincolour::setFieldColour(row.edit, elementui::kInvalidColour);
    return;
  }
  wincolour::setFieldColour(row.edit, elementui::kFieldColour);
  bool ok = false;
  int value = text.toInt(&ok);
  if (!ok) value = row.value(*Frame_DrucktextBearbeiten);
  value = std::clamp(value, 1, 50);
  row.upDown->TakePosition(value);
  // A number that was limited or written in another way is put into the edit first, and the call
  // this triggers does the storing: 99 becomes 50 and 07 becomes 7. The second time the texts
  // agree, so it does not go round again.
  if (QString::number(value) != text) {
    row.edit->setText(QString::number(value));
    return;
  }
  row.store(*Frame_DrucktextBearbeiten, row.upDown->Position());
  rebuildTotal(*this, row.total);
}

void TFrame_Bearbeiten::Edit_LageChange() {
  QLineEdit* e = ParameterEdit(QStringLiteral("Lage"));
  TUpDown* u = ParameterUpDown(QStringLiteral("Lage"));
  if (!TabSheet_Parameter->isEnabledTo(this)) {
    wincolour::setFieldColour(e, elementui::kFieldColour);
    return;
  }
  const QString text = e->text().trimmed();
  if (text.isEmpty()) {
    wincolour::setFieldColour(e, elementui::kInvalidColour);
    return;
  }
  wincolour::setFieldColour(e, elementui::kFieldColour);
  bool ok = false;
  int value = text.toInt(&ok);
  // Text that is no whole number falls back to the direction now stored.
  if (!ok) value = Frame_DrucktextBearbeiten->Orientation != 0 ? 180 : 0;
  value = std::clamp(value, 0, 180);
  // Only 0 and 180 are directions. On the way to 180 the field holds 1 and 18, which are marked
  // but not rewritten, so typing can go on. A number above 180 has already been cut to 180 by the
  // clamp.
  if (value != 0 && value != 180) {
    wincolour::setFieldColour(e, elementui::kInvalidColour);
    return;
  }
  u->TakePosition(value);
  if (QString::number(value) != text) {
    e->setText(QString::number(value));
    return;
  }
  // The second set shows the same direction; its field has no handler, so this stores nothing.
  ParameterEdit(QStringLiteral("Lage2"))->setText(e->text());
  ParameterUpDown(QStringLiteral("Lage2"))->TakePosition(value);
  // 180 is stored as 10 and 0 as 0, while reading takes any value other than 0 as 180. The -1 in
  // the other places is what the x helper passes for fields it does not set.
  Frame_DrucktextBearbeiten->SetPrintParameters(-1, -1, -1, -1, -1, value == 180 ? 10 : 0, -1, -1, -1, -1, -1, -1,
                                                -1);
  UpdateTotalX();
}

void TFrame_Bearbeiten::TabSheet_ParameterShow() {
  // While the page is disabled the change handlers store nothing, so filling cannot alter the
  // text, even where an up-down holds a loaded value to its limits. It is enabled again only after
  // the last field and title are set.
  TabSheet_Parameter->setEnabled(false);
  const TFrame_Drucktext& d = *Frame_DrucktextBearbeiten;
  auto fill = [this, &d](const char* name) {
    for (MmRow* r : mmRows_)
      if (r->name == QLatin1String(name)) {
        r->upDown->TakePosition(r->value(d));
        setLengthText(*r, r->upDown->Position());
      }
    for (CountRow* r : countRows_)
      if (r->name == QLatin1String(name)) {
        r->upDown->TakePosition(r->value(d));
        r->edit->setText(QString::number(r->upDown->Position()));
      }
  };
  for (const char* n : {"Vorlauf", "DrucktextLaenge", "Abstand", "Anzahl", "Nachlauf"}) fill(n);
  const int lage = d.Orientation != 0 ? 180 : 0;
  for (const char* n : {"Lage", "Lage2"}) {
    ParameterUpDown(QString::fromLatin1(n))->TakePosition(lage);
    ParameterEdit(QString::fromLatin1(n))->setText(QString::number(lage));
  }
  for (const char* n : {"WartepositionLinks", "WartepositionRechts"}) fill(n);
  UpdateTotalX();
  for (const char* n : {"Vorlauf2", "DrucktextLaenge2", "Abstand2", "Anzahl2", "Nachlauf2"}) fill(n);
  UpdateTotalX2();
  for (const char* n : {"VorlaufZ", "AbstandZ", "AnzahlZ", "NachlaufZ"}) fill(n);
  UpdateTotalY();
  TabSheet_Parameter->setEnabled(true);
}

// --------------------------------------------------------------- settings page

void TFrame_Bearbeiten::TabSheet_EinstellungenShow() {
  const QDate now = today();
  Edit_Heute->setText(now.toString(QStringLiteral("dd.MM.yyyy")));
  TFrame_Drucktext* d = Frame_DrucktextBearbeiten;
  const int offset = d->GetDateOffset();
  // Setting the edit, the date and the check box below sends their change signals; with Active at
  // 0 none of them stores anything or raises ForceSave.
  Active = 0;
  UpDown_Basisdatum->TakePosition(offset);
  Edit_Basisdatum->setText(QString::number(UpDown_Basisdatum->Position()));
  wincolour::setFieldColour(Edit_Basisdatum, elementui::kFieldColour);
  // Reckoned from the full offset and not from the up-down's position, so a stored offset of 40000
  // days still shows its true date while the field stops at 32000.
  DateTimePicker_Basisdatum->setDate(now.addDays(offset));
  CheckBox_FastEdit->setChecked(d->GetDateOffsetFlag() != 0);
  Active = 1;
}

void TFrame_Bearbeiten::Edit_BasisdatumChange() {
  if (Active != 1) return;
  const QString text = Edit_Basisdatum->text().trimmed();
  // A lone minus sign is the start of a negative offset: it is marked but left in place so that
  // typing can go on.
  if (text.isEmpty() || text == QLatin1String("-")) {
    wincolour::setFieldColour(Edit_Basisdatum, elementui::kInvalidColour);
    return;
  }
  wincolour::setFieldColour(Edit_Basisdatum, elementui::kFieldColour);
  bool ok = false;
  int value = text.toInt(&ok);
  // Other unreadable text brings back the last good offset, which the up-down still holds.
  if (!ok) value = UpDown_Basisdatum->Position();
  value = std::clamp(value, -32000, 32000);
  // Rewriting the text and setting the date would call this handler and the date picker's again;
  // the lock holds until both show the same offset.
  Active = 0;
  UpDown_Basisdatum->TakePosition(value);
  if (QString::number(value) != text) Edit_Basisdatum->setText(QString::number(value));
  DateTimePicker_Basisdatum->setDate(today().addDays(value));
  Active = 1;
  Frame_DrucktextBearbeiten->SetDateOffset(value);
  Redraw();
}

void TFrame_Bearbeiten::DateTimePicker_BasisdatumChange() {
  if (Active != 1) return;
  // Negative for a day before today. The day count is 64 bits wide, so it is clamped before it is
  // narrowed to int.
  const qint64 days = today().daysTo(DateTimePicker_Basisdatum->date());
  const int offset = int(std::clamp<qint64>(days, INT_MIN, INT_MAX));
  Active = 0;
  // A date further away than the field's limits is stored as picked; the
  // field shows the nearest limit.
  UpDown_Basisdatum->TakePosition(offset);
  Edit_Basisdatum->setText(QString::number(UpDown_Basisdatum->Position()));
  wincolour::setFieldColour(Edit_Basisdatum, elementui::kFieldColour);
  Active = 1;
  Frame_DrucktextBearbeiten->SetDateOffset(offset);
  Redraw();
}

void TFrame_Bearbeiten::CheckBox_FastEditClick() {
  // Without this test, opening the settings page could raise ForceSave and make OK write an
  // unchanged text.
  if (Active != 1) return;
  Frame_DrucktextBearbeiten->SetDateOffsetFlag(CheckBox_FastEdit->isChecked() ? 1 : 0);
  // The flag changes no ident word: OK must write all the same.
  ForceSave = 1;
}

// --------------------------------------------------------------- OK and Abbrechen

bool TFrame_Bearbeiten::writePartnersTogether(const std::vector<std::unique_ptr<TFrame_Drucktext>>& texts,
                                              const QStringList& paths, QString& failedPath,
                                              int& failedError) {
  // Replaces several files so that either all of them are new or all stay as they were. First
  // every text is written under a temporary name, then each old file is moved aside and its new
  // one put in place, and last the backups go. texts and paths run in parallel; on failure
  // failedPath names the target and failedError holds the first error number seen.
  failedError = 0;
  // Names of our own beside each target, made by this run and removed by it.
  const auto reserveBeside = [&failedError](const QString& target, const char* role) {
    const QFileInfo info(target);
    // In the target's own folder, so that the later rename stays within one file system. For A.w56
    // the name is .A.w56.neu. plus six characters that QTemporaryFile chooses to make it unique.
    QTemporaryFile reserve(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') +
                           QLatin1String(role) + QStringLiteral(".XXXXXX"));
    // Only the name is returned, so the empty file has to outlive this object; it keeps the name
    // taken until it is written over or removed.
    reserve.setAutoRemove(false);
    errno = 0;
    if (reserve.open()) return reserve.fileName();
    failedError = errno;
    return QString();
  };
  const auto move = [&failedError](const QString& from, const QString& to) {
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) return true;
    // The first failure is the one told; an undo's own comes after it.
    if (failedError == 0) failedError = errno;
    return false;
  };
  const int n = int(texts.size());
  QStringList temps, backups;
  // Backups are not removed here: after a failure they are back under their
  // own names, or, should that have failed too, the only copy left.
  const auto cleanUp = [&] {
    for (const QString& t : temps)
      if (!t.isEmpty()) QFile::remove(t);
  };
  for (int i = 0; i < n; ++i) {
    const QString temp = reserveBeside(paths.at(i), "neu");
    // Listed before it is checked, so that cleanUp also removes the file whose own write fails.
    temps << temp;
    // PartnerWriteFault, if set, can declare the write of one index failed; the text is then not
    // written at all.
    const bool fault = PartnerWriteFault && PartnerWriteFault(i);
    if (temp.isEmpty() || fault || texts[std::size_t(i)]->WritePrintTextFile(temp, &failedError) != 0) {
      failedPath = paths.at(i);
      cleanUp();
      return false;
    }
  }
  // Each former file steps aside under a name of its own before the new one
  // takes its place, so that a failed rename can put every former file back.
  QList<bool> placed, setAside;
  // Walks back over the targets recorded so far. A former file is moved back over whatever stands
  // in its place; where there was none, the new file is removed, so the path is free as before.
  const auto undo = [&] {
    for (int i = int(placed.size()) - 1; i >= 0; --i) {
      if (setAside.at(i)) move(backups.at(i), paths.at(i));
      else if (placed.at(i)) QFile::remove(paths.at(i));
    }
  };
  for (int i = 0; i < n; ++i) {
    const QString& target = paths.at(i);
    // exists() follows a link and is false if its target is gone; the link itself still occupies
    // the name and has to be set aside too.
    const bool exists = QFileInfo::exists(target) || QFileInfo(target).isSymLink();
    QString backup;
    if (exists) {
      backup = reserveBeside(target, "alt");
      if (backup.isEmpty() || !move(target, backup)) {
        // The target itself did not move, so only the reserved empty name is removed; undo then
        // deals with the targets before this one.
        if (!backup.isEmpty()) QFile::remove(backup);
        failedPath = target;
        undo();
        cleanUp();
        return false;
      }
    }
    // Recorded before the rename, with placed still false: if the rename fails, undo finds this
    // entry and puts the former file back.
    backups << backup;
    setAside << exists;
    placed << false;
    if ((PartnerRenameFault && PartnerRenameFault(i)) || !move(temps.at(i), target)) {
      failedPath = target;
      undo();
      cleanUp();
      return false;
    }
    placed[i] = true;
    // The temporary file has become the target, so cleanUp must not look for it after a later
    // failure.
    temps[i].clear();
  }
  // Reached only when every new file is in place. A backup that cannot be removed does not turn
  // the save into a failure.
  for (const QString& b : backups)
    if (!b.isEmpty()) QFile::remove(b);
  return true;
}

// Writes the edited text to disk and has the group load it again. 0 means written; on -1 nothing
// was reloaded or marked, and the edit stays open for another try. Types 0, 10 and 20 write one
// file, types 30, 40 and 50 the whole pair or set.
int TFrame_Bearbeiten::writeBack() {
  EditedGroup* g = group_;
  if (!g) return -1;
  TFrame_Drucktext* d = Frame_DrucktextBearbeiten;
  const int k = g->CurrentIndex();
  const int type = g->GroupType();
  // In the group save's words: the file and why, for a full disk the room
  // the texts written together need in its folder.
  auto failed = [](const QString& path, int error, const QList<qint64>& sizes) {
    platform::ShowSaveFailure(platform::SaveFailureCode(error), path,
                              platform::WriteFailureCause(error, path, sizes));
  };
  bool written = false;
  // Selects the text k again, since reloading partners moves the selection, and marks the group
  // itself as unsaved.
  auto finish = [&] {
    g->ShowSlots();
    g->SelectPrintText(k);
    if (written) g->MarkUnsaved();
  };
  switch (type) {
    case 0:
    case 10:
    case 20: {
      const QString path = d->GetFilePath();
      int error = 0;
      if (d->SaveToFile(path, &error) != 0) {
        failed(path, error, {d->PrintTextBytes().size()});
        return -1;
      }
      written = true;
      g->ReloadCurrent(path);
      finish();
      return 0;
    }
    case 30:
    case 40:
    case 50: {
      // Type 40 keeps its texts in sets of four, types 30 and 50 in pairs.
      const int unit = type == 40 ? 4 : 2;
      // No text is selected; the remainder below would give a negative index into the copies.
      if (k < 0) return -1;
      // The start of the pair or set that holds k: for k = 6 in fours this is 4, and the edited
      // text is number 2 of its set. PartnerFrames has to hold the texts in that same order.
      const int first = k - k % unit;
      // The partners are worked on in copies: a failed save leaves them as
      // they were loaded, so that a second OK starts from the same texts.
      std::vector<std::unique_ptr<TFrame_Drucktext>> work;
      for (int i = 0; i < unit; ++i) {
        work.push_back(std::make_unique<TFrame_Drucktext>());
        PartnerFrames[std::size_t(i)]->CopyTo(work.back().get());
      }
      auto swap = std::make_unique<TFrame_Drucktext>();
      // Date offset and parameters are common to the pair or set, so every partner takes them from
      // the edited text and keeps its own elements.
      for (auto& w : work) d->CopyDateOffsetTo(w.get());
      for (auto& w : work) d->CopyParametersTo(w.get());
      QStringList paths;
      // Read before the edited text is copied in, so each file keeps the path its partner was
      // loaded with, whatever else CopyTo carries over.
      for (auto& w : work) paths << w->GetFilePath();
      d->CopyTo(work[std::size_t(k % unit)].get());
      if (d->Orientation != OrientationAtStart) {
        // The print direction turned: the partners' contents change places.
        auto exchange = [&](int a, int b) {
          work[std::size_t(a)]->CopyElementsTo(swap.get());
          work[std::size_t(b)]->CopyElementsTo(work[std::size_t(a)].get());
          swap->CopyElementsTo(work[std::size_t(b)].get());
        };
        // Reverses the order of the contents: a pair exchanges 0 and 1, a set of four exchanges 0
        // with 3 and 1 with 2. Only elements move; the paths stay, so each file receives the
        // contents of its opposite.
        exchange(0, unit - 1);
        if (unit == 4) exchange(1, 2);
      }
      // All partners are written under temporary names first and take
      // their own names only when every one of them is written; a failure
      // at any step leaves every file of the pair or set as it was, and
      // nothing is reloaded or marked.
      QString failedPath;
      int error = 0;
      if (!writePartnersTogether(work, paths, failedPath, error)) {
        QList<qint64> sizes;
        for (int i = 0; i < unit; ++i)
          if (QFileInfo(paths.at(i)).absolutePath() == QFileInfo(failedPath).absolutePath())
            sizes << work[std::size_t(i)]->PrintTextBytes().size();
        failed(failedPath, error, sizes);
        return -1;
      }
      for (int i = 0; i < unit; ++i) {
        // ReloadCurrent works on the selected text, so each partner is selected first; finish goes
        // back to the edited one.
        g->SelectPrintText(first + i);
        g->ReloadCurrent(paths.at(i));
      }
      written = true;
      finish();
      return 0;
    }
    // A group type not listed above cannot be saved from here: OK beeps and the edit stays open.
    default: platform::Beep(platform::BeepKind::Error); return -1;
  }
}

void TFrame_Bearbeiten::SpeedButton_OKClick(QObject*) {
  TFrame_Drucktext* d = Frame_DrucktextBearbeiten;
  // The ident words as they were before the checksums are renewed. They serve twice: to find out
  // whether anything changed, and to be put back if writing fails.
  std::uint32_t before[10];
  std::copy(std::begin(d->IdentWords), std::end(d->IdentWords), before);
  if (d->UpdatePixelChecksum() != 0) {
    platform::Beep(platform::BeepKind::Error);
    return;
  }
  d->UpdateParameterChecksum();
  d->UpdateChecksums();
  // Equal words mean an unchanged text, and the panel closes without writing. ForceSave at 1 or
  // PartnersEqual at 0 makes it write regardless; writeBack then gives all partners the same
  // parameters.
  if (ForceSave != 1 && PartnersEqual != 0 && std::equal(std::begin(before), std::end(before), d->IdentWords)) {
    SpeedButton_AbbrechenClick(this);
    return;
  }
  if (writeBack() != 0) {
    // Nothing counts as written: a second OK compares with the words the
    // text had when it was opened and writes again.
    std::copy(std::begin(before), std::end(before), d->IdentWords);
    Redraw();
    return;
  }
  // Closing works the same after a save as after Abbrechen: the files are written by now, so
  // clearing the print text loses nothing.
  SpeedButton_AbbrechenClick(this);
}

// The common end of every edit. Abbrechen needs no undo, because changes live only in
// Frame_DrucktextBearbeiten until writeBack runs, and clearing that text drops them. The rest
// takes back what BeginEdit switched, ending with the group's page in view again.
void TFrame_Bearbeiten::SpeedButton_AbbrechenClick(QObject*) {
  hideFrames();
  Frame_DrucktextBearbeiten->ClearPrintText();
  open_ = false;
  emit frameEnabled(true);
  emit editToolsShown(false);
  emit groupCaptionShown();
  hide();
  if (group_) group_->ShowPage();
}
