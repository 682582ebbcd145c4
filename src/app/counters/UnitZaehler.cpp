/*
 * Shows the counters: an overview of all printers as page 0 and one page per counter, where
 * printers are ticked in or out, a target is set and counting is switched on and locked.
 * SelectPage is the hub: it stores the ticks of the old page, loads the new one, arranges the
 * rows, shows them and colours them, in that order. The counting state sits in the base class and
 * in the atomic Words table shared with the printer poller, while printer data is read under
 * PrinterLockGuard. Widget tags hold small states such as the view, the lock and the slot a menu
 * was opened for.
 */
#include "app/counters/UnitZaehler.h"
#include "app/widgets/WindowColours.h"

#include "app/service/AccessLevel.h"
#include "app/widgets/ClickLabel.h"
#include "printers/Unitdrucker.h"
#include "app/main/UnitMessage.h"
#include "app/counters/UnitZaehlerSoll.h"
#include "app/printers/UnitAnsichtEinstellen.h"
#include "app/widgets/PageWidgets.h"
#include "platform/MessageService.h"
#include "platform/WindowHelpers.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Uses the same number format as the wincolour constants: setLabelColour takes it raw, while a
// QColor has to be made with wincolour::bgr.
constexpr quint32 kOwnRowColour = 0x00CCFF;

using platform::setTag;
using platform::tagOf;

void setFontColour(QWidget* w, const QColor& c) {
  // The blink timer sets the colours three times a second; one already
  // shown costs no new palette.
  const QVariant shown = w->property("FontColour");
  // The stored property alone is not enough, since the palette may have been changed by something
  // else. Both must agree before the work is skipped.
  const QPalette& now = w->palette();
  if (shown.isValid() && shown.toUInt() == c.rgb() && now.color(QPalette::Active, QPalette::WindowText) == c &&
      now.color(QPalette::Active, QPalette::ButtonText) == c && now.color(QPalette::Inactive, QPalette::WindowText) == c &&
      now.color(QPalette::Inactive, QPalette::ButtonText) == c)
    return;
  QPalette p = w->palette();
  // A disabled button keeps the style's grey, so it looks disabled.
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(g, QPalette::WindowText, c);
    p.setColor(g, QPalette::ButtonText, c);
  }
  w->setPalette(p);
  // Remembered for fontColour, which BlinkCounterButtons uses to tell which of its two colours is
  // showing.
  w->setProperty("FontColour", c.rgb());
}

// Before the first setFontColour there is no stored colour, so the palette's button text colour is
// returned.
QColor fontColour(const QWidget* w) {
  const QVariant v = w->property("FontColour");
  return v.isValid() ? QColor::fromRgb(v.toUInt()) : w->palette().color(QPalette::ButtonText);
}

// Draws the lock as a body and a half circle; Qt counts angles in sixteenths of a degree, so 180 *
// 16 is half a turn. The open lock has its bow moved 4 pixels to the right.
QPixmap lockPixmap(bool locked) {
  return pagewidgets::drawnPixmap([locked](QPainter& p) {
    p.setPen(Qt::black);
    p.setBrush(QColor(200, 160, 40));
    p.drawRect(3, 7, 10, 8);
    p.setBrush(Qt::NoBrush);
    if (locked) p.drawArc(5, 1, 6, 12, 0, 180 * 16);
    else p.drawArc(9, 1, 6, 12, 0, 180 * 16);
  });
}

}  // namespace

// ------------------------------------------------------------- construction

TFrame_Zaehler::TFrame_Zaehler(QWidget* owner, TFrame_DruckerCore& printers)
    : QWidget(owner), TFrame_ZaehlerCore(printers) {
  setObjectName(QStringLiteral("Frame_Zaehler"));
  // A half-built page is of no use to the code that follows, so any exception while building ends
  // the process after a message.
  try {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Has to run before buildRows, which takes the arrow icon from SpeedButton_Dummy. The scroll
    // content must exist by then too, as it is the parent of the rows.
    buildTop();
    ScrollBox_Zaehler = new QScrollArea(this);
    ScrollBox_Zaehler->setObjectName(QStringLiteral("ScrollBox_Zaehler"));
    ScrollBox_Zaehler->setFrameShape(QFrame::NoFrame);
    ScrollContent = new QWidget();
    ScrollContent->setObjectName(QStringLiteral("ScrollContent_Zaehler"));
    ScrollContent->setAutoFillBackground(true);
    platform::setBackgroundColour(ScrollContent, wincolour::bgr(wincolour::kCounterPage));
    platform::setBackgroundColour(ScrollBox_Zaehler, wincolour::bgr(wincolour::kCounterPage));
    ScrollBox_Zaehler->setWidget(ScrollContent);
    // ArrangeRows sets the size of the content itself from what it placed; a resizable scroll area
    // would override that.
    ScrollBox_Zaehler->setWidgetResizable(false);
    Image_Ansicht = pagewidgets::newLabel(ScrollContent, QStringLiteral("Image_Ansicht"));
    // The picture is stretched to the rectangle that the layout view gives it.
    Image_Ansicht->setScaledContents(true);
    Image_Ansicht->hide();
    buildAction();
    buildRows();
    buildMenus();
    layout->addWidget(Panel_Top);
    layout->addWidget(ScrollBox_Zaehler, 1);
    layout->addWidget(Panel_Aktion);
  } catch (...) {
    ShowOutOfMemoryMessage();
    std::_Exit(-1);
  }

  // Ten column positions exist and five are filled at the start. The others get kind 0 and width 0
  // and so take no room.
  const std::uint8_t kinds[5] = {CounterColumn::Number, CounterColumn::Location, CounterColumn::Group,
                                 CounterColumn::Count, CounterColumn::State};
  const int widths[5] = {21, 120, 280, 115, 190};
  for (int pos = 0; pos < 10; ++pos) SetColumn(pos, pos < 5 ? kinds[pos] : 0, pos < 5 ? widths[pos] : 0);

  // Menus and the target dialog open through these two function objects, so replacing one changes
  // every place on this page that opens them.
  PopupAt = [](QMenu* menu, const QPoint& at) { menu->popup(at); };
  ShowTargetDialog = [](TFormZaehlerSoll& d) { return d.exec(); };

  // The poller and the search call the page's steps through these.
  Words.UpdateTotals = [this] { UpdateTotals(); };
  // These functions capture this page, so nothing may call through Words after the page has been
  // destroyed.
  Words.RefreshCounters = [this] { RefreshCounters(); };
  Words.RefreshRows = [this] { RefreshRows(); };
  Words.TotalsChanged = [this] { return TotalsChanged(); };
  Words.RowsChanged = [this] { return RowsChanged(); };
  // Arranging comes first because ShowPresentRows decides by the PlacedWidth values that
  // ArrangeRows leaves on the controls.
  Words.ArrangeRows = [this] {
    ArrangeRows();
    ShowPresentRows();
  };
  Words.CounterWord = [this] { return TextZaehler; };
  Words.CountRunningCounters = [this] { return CountRunningCounters(); };
  Words.CounterOfPrinter = [this](unsigned slot) { return CounterOfPrinter(slot); };

  hide();
  // Sets the flag outright instead of relying on a hide event for a page that has never been
  // shown.
  SetRowsVisible(false);
  // Comes last, since it touches the rows, the menus and the action strip.
  SelectPage(0);
}

// The printer table (and its words) is gone by now: the main window deletes
// the printer page first, after its threads have ended.
TFrame_Zaehler::~TFrame_Zaehler() { delete ownDialog_; }

void TFrame_Zaehler::buildTop() {
  Panel_Top = new QWidget(this);
  Panel_Top->setObjectName(QStringLiteral("Panel_Top"));
  Panel_Top->setAutoFillBackground(true);
  platform::setBackgroundColour(Panel_Top, wincolour::bgr(wincolour::kCounterPage));
  auto* top = new QHBoxLayout(Panel_Top);
  top->setContentsMargins(6, 4, 6, 4);
  SpeedButton_Ansicht = new QToolButton(Panel_Top);
  SpeedButton_Ansicht->setObjectName(QStringLiteral("SpeedButton_Ansicht"));
  SpeedButton_Ansicht->setText(QStringLiteral("Ansicht"));
  SpeedButton_Ansicht->setMinimumSize(70, 28);
  top->addWidget(SpeedButton_Ansicht);
  top->addSpacing(12);
  // The button sits inside a coloured shape that is handed back through the last argument. The
  // layout gets the shape, and SelectPage colours it like a tab.
  SpeedButton_Uebersicht =
      pagewidgets::shapedButton(Panel_Top, "ShapeUebersicht", "SpeedButton_Uebersicht", QStringLiteral("Übersicht"), ShapeUebersicht);
  SpeedButton_Uebersicht->setMinimumWidth(80);
  top->addWidget(ShapeUebersicht);
  // Counters are numbered from 1 and the arrays from 0, hence c - 1 throughout. The click handler
  // copies c, so each button keeps its own number.
  for (int c = 1; c <= kCounters; ++c) {
    const QByteArray shape = "ShapeZaehler" + QByteArray::number(c);
    const QByteArray name = "SpeedButton_Zaehler" + QByteArray::number(c);
    SpeedButton_Zaehler[c - 1] =
        pagewidgets::shapedButton(Panel_Top, shape.constData(), name.constData(), QString::number(c), ShapeZaehler[c - 1]);
    // Black on a light button face and white on a dark one, split at the middle of the 0 to 255
    // lightness scale.
    setFontColour(SpeedButton_Zaehler[c - 1], platform::buttonFaceColour().lightness() > 128 ? Qt::black : Qt::white);
    top->addWidget(ShapeZaehler[c - 1]);
    connect(SpeedButton_Zaehler[c - 1], &QToolButton::clicked, this, [this, c] { SpeedButton_ZaehlerClick(c); });
  }
  top->addStretch();
  // Never shown: this button only keeps the arrow icon that buildRows gives to all rows.
  SpeedButton_Dummy = new QToolButton(Panel_Top);
  SpeedButton_Dummy->setObjectName(QStringLiteral("SpeedButton_Dummy"));
  SpeedButton_Dummy->setIcon(pagewidgets::arrowPixmap());
  SpeedButton_Dummy->hide();
  // The two hidden labels store the tick images that Fernsteuerung1_ModusClick puts on the menu
  // entries.
  Image_Markiert = pagewidgets::newLabel(Panel_Top, QStringLiteral("Image_Markiert"));
  Image_Markiert->setPixmap(pagewidgets::tickPixmap(true));
  Image_Markiert->hide();
  Image_Unmarkiert = pagewidgets::newLabel(Panel_Top, QStringLiteral("Image_Unmarkiert"));
  Image_Unmarkiert->setPixmap(pagewidgets::tickPixmap(false));
  Image_Unmarkiert->hide();
  connect(SpeedButton_Ansicht, &QToolButton::clicked, this, [this] { SpeedButton_AnsichtClick(SpeedButton_Ansicht); });
  connect(SpeedButton_Uebersicht, &QToolButton::clicked, this,
          [this] { SpeedButton_UebersichtClick(SpeedButton_Uebersicht); });
}

void TFrame_Zaehler::buildAction() {
  Panel_Aktion = new QWidget(this);
  Panel_Aktion->setObjectName(QStringLiteral("Panel_Aktion"));
  Panel_Aktion->setAutoFillBackground(true);
  platform::setBackgroundColour(Panel_Aktion, wincolour::bgr(wincolour::kCounterPage));
  // The controls of this strip have fixed positions instead of a layout, so the height is fixed as
  // well.
  Panel_Aktion->setFixedHeight(70);

  SpeedButton_ZaehlerEin =
      pagewidgets::shapedButton(Panel_Aktion, "ShapeZaehlerEin", "SpeedButton_ZaehlerEin", QStringLiteral("Ein"), ShapeZaehlerEin);
  ShapeZaehlerEin->setGeometry(10, 14, 80, 40);
  Label_AnzahlTotalSollTitel =
      pagewidgets::newLabel(Panel_Aktion, QStringLiteral("Label_AnzahlTotalSollTitel"), QStringLiteral("Total Anzahl (Soll):"));
  Label_AnzahlTotalSollTitel->setGeometry(110, 8, 150, 21);
  Label_AnzahlTotalSoll = pagewidgets::newLabel(Panel_Aktion, QStringLiteral("Label_AnzahlTotalSoll"), QStringLiteral("0"));
  Label_AnzahlTotalSoll->setGeometry(265, 8, 100, 21);
  Label_AnzahlTotalSoll->setAutoFillBackground(true);
  SpeedButton_AnzahlTotalSoll = new QToolButton(Panel_Aktion);
  SpeedButton_AnzahlTotalSoll->setObjectName(QStringLiteral("SpeedButton_AnzahlTotalSoll"));
  SpeedButton_AnzahlTotalSoll->setText(QStringLiteral("..."));
  SpeedButton_AnzahlTotalSoll->setGeometry(370, 8, 24, 21);
  // Stays off until applyProtection finds a counter page that is not locked.
  SpeedButton_AnzahlTotalSoll->setEnabled(false);
  Label_AnzahlTotalSollModus =
      pagewidgets::newLabel(Panel_Aktion, QStringLiteral("Label_AnzahlTotalSollModus"), QStringLiteral("Schnell"));
  Label_AnzahlTotalSollModus->setGeometry(400, 8, 90, 21);
  Label_AnzahlTotalIstTitel =
      pagewidgets::newLabel(Panel_Aktion, QStringLiteral("Label_AnzahlTotalIstTitel"), QStringLiteral("Total Anzahl (Ist):"));
  Label_AnzahlTotalIstTitel->setGeometry(110, 38, 150, 21);
  Label_AnzahlTotalIst = pagewidgets::newLabel(Panel_Aktion, QStringLiteral("Label_AnzahlTotalIst"), QStringLiteral("0"));
  Label_AnzahlTotalIst->setGeometry(265, 38, 100, 21);
  Label_AnzahlTotalIst->setAutoFillBackground(true);
  Label_AnzahlTotalIst2 = pagewidgets::newLabel(Panel_Aktion, QStringLiteral("Label_AnzahlTotalIst2"), QStringLiteral("0 + 0"));
  Label_AnzahlTotalIst2->setGeometry(370, 38, 160, 21);
  SpeedButton_ZaehlerSchutz = pagewidgets::shapedButton(Panel_Aktion, "ShapeZaehlerSchutz", "SpeedButton_ZaehlerSchutz",
                                           QStringLiteral("Schutz"), ShapeZaehlerSchutz);
  ShapeZaehlerSchutz->setGeometry(550, 14, 100, 40);
  SpeedButton_ZaehlerSchutz->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  SpeedButton_ZaehlerSchutz->setIcon(lockPixmap(false));
  // Together with Image_Unlocked this stores the icons between which applyProtection switches.
  Image_Locked = pagewidgets::newLabel(Panel_Aktion, QStringLiteral("Image_Locked"));
  Image_Locked->setPixmap(lockPixmap(true));
  Image_Locked->hide();
  Image_Unlocked = pagewidgets::newLabel(Panel_Aktion, QStringLiteral("Image_Unlocked"));
  Image_Unlocked->setPixmap(lockPixmap(false));
  Image_Unlocked->hide();
  // Covers the action strip on the overview.
  Panel_AktionLeer = new QWidget(Panel_Aktion);
  Panel_AktionLeer->setObjectName(QStringLiteral("Panel_AktionLeer"));
  Panel_AktionLeer->setAutoFillBackground(true);
  platform::setBackgroundColour(Panel_AktionLeer, wincolour::bgr(wincolour::kCounterPage));
  // Far wider than the strip, so it still covers everything when the window grows and needs no
  // resize handling.
  Panel_AktionLeer->setGeometry(0, 0, 8000, Panel_Aktion->height());

  connect(SpeedButton_ZaehlerEin, &QToolButton::clicked, this,
          [this] { SpeedButton_ZaehlerEinClick(SpeedButton_ZaehlerEin); });
  connect(SpeedButton_ZaehlerSchutz, &QToolButton::clicked, this,
          [this] { SpeedButton_ZaehlerSchutzClick(SpeedButton_ZaehlerSchutz); });
  connect(SpeedButton_AnzahlTotalSoll, &QToolButton::clicked, this,
          [this] { SpeedButton_AnzahlTotalSollClick(SpeedButton_AnzahlTotalSoll); });
}

void TFrame_Zaehler::buildRows() {
  // The order is fixed by headerOf in ArrangeRows, which picks a header by column kind and not by
  // column position.
  const QString headers[5] = {QString(), QStringLiteral("Standort:"), QStringLiteral("Zustand Printer:"),
                              QStringLiteral("Daten (Ist):"), QStringLiteral("Anzahl (Ist):")};
  for (int h = 0; h < 5; ++h) {
    QLabel* l = pagewidgets::newLabel(ScrollContent, QStringLiteral("Label_Header%1").arg(h), headers[h]);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    setFontColour(l, wincolour::bgr(wincolour::kSilver));
    l->setFixedHeight(pagewidgets::kRowHeight);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    l->hide();
    HeaderLabels[h] = l;
  }
  const QIcon glyph = SpeedButton_Dummy->icon();
  // Controls for all slots are made once. Later the rows are only moved, shown or hidden as
  // printers come and go, so pointers to them stay valid.
  for (int i = 0; i < kSlots; ++i) {
    Row& r = RowControls[i];
    r.CheckBox = new QCheckBox(ScrollContent);
    r.CheckBox->setObjectName(QStringLiteral("CheckBox_Zaehler%1").arg(i));
    r.CheckBox->setFocusPolicy(Qt::NoFocus);
    r.CheckBox->setFixedHeight(13);
    // The clicked signal comes from the user and not from setChecked, so LoadCounterPage can set
    // the boxes without changing any membership. ClickBound is off while the counter is locked.
    connect(r.CheckBox, &QCheckBox::clicked, this, [this, i] {
      if (RowControls[i].ClickBound) RowClick(RowControls[i].CheckBox);
    });
    auto label = [&](const char* what) {
      QLabel* l = pagewidgets::newLabel(ScrollContent, QStringLiteral("Label_%1%2").arg(QLatin1String(what)).arg(i));
      l->setAutoFillBackground(true);
      pagewidgets::setLabelColour(l, wincolour::kWhite);
      l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      // Labels have no click signal; eventFilter picks up their mouse releases instead.
      l->installEventFilter(this);
      return l;
    };
    r.Number = label("Nummer");
    r.Location = label("Standort");
    r.State = label("Zustand");
    r.Group = label("Daten");
    r.Count = label("Anzahl");
    r.StateButton = new QToolButton(ScrollContent);
    r.StateButton->setObjectName(QStringLiteral("SpeedButton_Zustand%1").arg(i));
    r.StateButton->setAutoRaise(true);
    r.StateButton->setStyle(pagewidgets::flatButtonStyle());
    r.StateGlyph = new QToolButton(ScrollContent);
    r.StateGlyph->setObjectName(QStringLiteral("SpeedButton_ZustandPfeil%1").arg(i));
    r.StateGlyph->setAutoRaise(true);
    r.StateGlyph->setIcon(glyph);
    for (QWidget* w : std::initializer_list<QWidget*>{r.StateButton, r.StateGlyph}) {
      w->setFocusPolicy(Qt::NoFocus);
      w->installEventFilter(this);
    }
    // Everything starts hidden, and ShowPresentRows later shows what belongs to a present printer
    // and has a width.
    for (QWidget* w : std::initializer_list<QWidget*>{r.CheckBox, r.Number, r.Location, r.State, r.StateButton,
                                                      r.StateGlyph, r.Group, r.Count})
      w->hide();
  }
}

void TFrame_Zaehler::buildMenus() {
  PopupMenu_DruckerAnsicht = new QMenu(this);
  PopupMenu_DruckerAnsicht->setObjectName(QStringLiteral("PopupMenu_DruckerAnsicht"));
  // This tag is the view of the page, 0 for the table and 1 for the layout, and ViewTag reads it.
  setTag(PopupMenu_DruckerAnsicht, 0);
  auto item = [](QMenu* m, const char* name, const QString& caption) {
    QAction* a = m->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    setTag(a, 0);
    return a;
  };
  MenuItem_DruckerAnsichtTabelle = item(PopupMenu_DruckerAnsicht, "MenuItem_DruckerAnsichtTabelle", "Tabelle");
  MenuItem_DruckerAnsichtLayout = item(PopupMenu_DruckerAnsicht, "MenuItem_DruckerAnsichtLayout", "Layout");
  PopupMenu_DruckerAnsicht->addSeparator();
  MenuItem_DruckerAnsichtLayoutEinstellen =
      item(PopupMenu_DruckerAnsicht, "MenuItem_DruckerAnsichtLayoutEinstellen", QStringLiteral("Layout einstellen..."));
  ShowViewTicks(PopupMenu_DruckerAnsicht, 0);
  connect(MenuItem_DruckerAnsichtTabelle, &QAction::triggered, this,
          [this] { MenuItem_DruckerAnsichtTabelleClick(MenuItem_DruckerAnsichtTabelle); });
  connect(MenuItem_DruckerAnsichtLayout, &QAction::triggered, this,
          [this] { MenuItem_DruckerAnsichtLayoutClick(MenuItem_DruckerAnsichtLayout); });
  connect(MenuItem_DruckerAnsichtLayoutEinstellen, &QAction::triggered, this,
          [this] { MenuItem_DruckerAnsichtLayoutEinstellenClick(MenuItem_DruckerAnsichtLayoutEinstellen); });

  PopupMenu_Fernsteuerung1 = new QMenu(this);
  PopupMenu_Fernsteuerung1->setObjectName(QStringLiteral("PopupMenu_Fernsteuerung1"));
  // The tag of this menu is the printer slot it was opened for; SpeedButton_FernsteuerungMouseUp
  // sets it each time.
  setTag(PopupMenu_Fernsteuerung1, 0);
  Fernsteuerung1_Modus0 = item(PopupMenu_Fernsteuerung1, "Fernsteuerung1_Modus0", QStringLiteral("für diesen"));
  Fernsteuerung1_Modus1 = item(PopupMenu_Fernsteuerung1, "Fernsteuerung1_Modus1", QStringLiteral("für alle"));
  Fernsteuerung1_Modus2 =
      item(PopupMenu_Fernsteuerung1, "Fernsteuerung1_Modus2", QStringLiteral("für alle (Zähler ?)"));
  Fernsteuerung1_Separator = PopupMenu_Fernsteuerung1->addSeparator();
  Fernsteuerung1_Drucken = item(PopupMenu_Fernsteuerung1, "Fernsteuerung1_Drucken", QStringLiteral("Drucken"));
  Fernsteuerung1_Stop = item(PopupMenu_Fernsteuerung1, "Fernsteuerung1_Stop", QStringLiteral("Stop"));
  Fernsteuerung1_Standby = item(PopupMenu_Fernsteuerung1, "Fernsteuerung1_Standby", QStringLiteral("Standby"));
  const std::pair<QAction*, int> ranges[] = {
      {Fernsteuerung1_Modus0, 0}, {Fernsteuerung1_Modus1, 1}, {Fernsteuerung1_Modus2, 2}};
  // The variable is copied under its own name because C++17 does not let a lambda capture a
  // structured binding directly.
  for (const auto& [a, range] : ranges)
    connect(a, &QAction::triggered, this, [this, range = range] { Fernsteuerung1_ModusClick(range); });
  // The numbers are handed unchanged to RequestRemote as its command.
  const std::pair<QAction*, int> commands[] = {
      {Fernsteuerung1_Drucken, 3}, {Fernsteuerung1_Stop, 2}, {Fernsteuerung1_Standby, 1}};
  for (const auto& [a, command] : commands)
    connect(a, &QAction::triggered, this, [this, command = command] { Fernsteuerung1_CommandClick(command); });
}

// ------------------------------------------------------------ show and hide

void TFrame_Zaehler::ShowFrame() {
  emit statusTextGreyed();
  emit pageCaptionShown(TextZaehler);
  // Loaded before show(), so the page does not appear with old values first.
  ShowCurrentCounter();
  show();
}

void TFrame_Zaehler::HideFrame() {
  emit groupCaptionShown();
  // Takes one override cursor off Qt's stack and does nothing when the stack is empty.
  QApplication::restoreOverrideCursor();
  hide();
}

// Selecting the current page again reloads and rearranges it, which is how a changed view takes
// effect.
void TFrame_Zaehler::ShowCurrentCounter() { SelectPage(CurrentPage); }

int TFrame_Zaehler::ViewTag() const { return tagOf(PopupMenu_DruckerAnsicht); }

// ----------------------------------------------------------------- columns

void TFrame_Zaehler::SetColumn(int position, int kind, int width) {
  // A position outside 0 to 9 is ignored. A negative kind or width leaves that part as it is:
  // SetColumn(0, CounterColumn::NumberCheck, -1) changes the kind of the first column and keeps
  // its width of 21. A kind above 127 is ignored too.
  if (position < 0 || position > 9) return;
  if (kind >= 0 && kind < 128) ColumnKind[position] = static_cast<std::uint8_t>(kind);
  if (width >= 0) ColumnWidth[position] = width;
}

// ------------------------------------------------------------------- pages

void TFrame_Zaehler::unbindRows(bool clicks, bool menus) {
  // Only takes bindings away. applyProtection, applyColouring and SelectPage set them again.
  for (Row& r : RowControls) {
    if (clicks) r.ClickBound = false;
    if (menus) r.MenuBound = false;
  }
}

// Switches to a counter page, or to the overview for any number that is no counter. The steps
// depend on each other: storing the old ticks needs the old CurrentPage and the old visibility,
// and the later steps need the new page number.
void TFrame_Zaehler::SelectPage(int page) {
  if (IsCounter(CurrentPage)) {
    for (int i = 0; i < kSlots; ++i) {
      const Row& r = RowControls[i];
      // Runs before the rows are hidden, because hidden boxes must not count. The box of a printer
      // in counter 3 is ticked but hidden on page 2; without this test, leaving page 2 would move
      // that printer to counter 2. isHidden looks at the box's own flag, so this also works while
      // the whole page is hidden.
      if (!r.CheckBox->isHidden() && r.CheckBox->isChecked()) Words.PrinterCounter[i] = CurrentPage;
    }
  }
  for (QLabel* h : HeaderLabels) h->hide();
  for (Row& r : RowControls)
    for (QWidget* w : std::initializer_list<QWidget*>{r.CheckBox, r.Number, r.Location, r.State, r.StateButton,
                                                      r.StateGlyph, r.Group, r.Count})
      w->hide();
  ScrollBox_Zaehler->hide();

  if (IsCounter(page)) {
    // Set before LoadCounterPage, which reads it to choose what to load.
    CurrentPage = page;
    unbindRows(true, true);
    LoadCounterPage();
    // The two page types differ in the first column only: with a check box here, the bare number
    // on the overview. It must be set before ArrangeRows reads the column kinds.
    SetColumn(0, CounterColumn::NumberCheck, -1);
    ArrangeRows();
    ShowPresentRows();
    // LoadCounterPage has already coloured the rows with the previous mode, so the mode of this
    // page is applied afterwards.
    applyColouring(1);
    Panel_AktionLeer->hide();
  } else {
    CurrentPage = 0;
    // The overview has no ticks to click, but the remote control menu works on all its rows.
    unbindRows(true, false);
    for (Row& r : RowControls) r.MenuBound = true;
    LoadCounterPage();
    SetColumn(0, CounterColumn::Number, -1);
    ArrangeRows();
    ShowPresentRows();
    applyColouring(0);
    Panel_AktionLeer->show();
    Panel_AktionLeer->raise();
  }
  Panel_Aktion->show();
  // The shape of the open page takes the page colour and the others the button colour, so the open
  // one looks joined to the page.
  platform::setBackgroundColour(ShapeUebersicht,
                                CurrentPage == 0 ? wincolour::bgr(wincolour::kCounterPage) : platform::buttonFaceColour());
  for (int c = 1; c <= kCounters; ++c)
    platform::setBackgroundColour(ShapeZaehler[c - 1],
                                  CurrentPage == c ? wincolour::bgr(wincolour::kCounterPage) : platform::buttonFaceColour());
}

void TFrame_Zaehler::SpeedButton_UebersichtClick(QObject*) { SelectPage(0); }

void TFrame_Zaehler::SpeedButton_ZaehlerClick(int counter) {
  if (IsCounter(counter)) SelectPage(counter);
}

void TFrame_Zaehler::LoadCounterPage() {
  const bool layout = ViewTag() == 1;
  // The number label shows the counter a printer belongs to, or nothing for 0. For counter 3 the
  // table shows 3, and the layout view puts TextZaehler in front of it.
  for (int i = 0; i < kSlots; ++i) {
    const int c = Words.PrinterCounter[i].load();
    QLabel* n = RowControls[i].Number;
    if (c == 0) n->clear();
    else n->setText(layout ? TextZaehler + QLatin1Char(' ') + QString::number(c) : QString::number(c));
  }
  const int p = CurrentPage;
  // The overview needs the numbers only; everything below belongs to a single counter.
  if (!IsCounter(p)) return;
  for (int i = 0; i < kSlots; ++i) {
    QCheckBox* box = RowControls[i].CheckBox;
    const int c = Words.PrinterCounter[i].load();
    box->setEnabled(false);
    // Ticked for membership in any counter, not just this one. ShowPresentRows hides the boxes of
    // printers that belong to another counter.
    box->setChecked(c != 0);
    box->setProperty("Wanted", c == 0 || c == p);
    box->setEnabled(true);
  }
  Label_AnzahlTotalSoll->setText(QString::number(CounterTarget[p - 1].load()));
  // Mode 1 picks the second entry and any other value the first. The words come from the dialog's
  // own list, so the dialog may be created here.
  Label_AnzahlTotalSollModus->setText(
      targetDialog().ComboBox_AnzahlSollModus->itemText(CounterMode[p - 1].load() == 1 ? 1 : 0));
  // A placeholder until UpdateTotals below puts in the sum and the normal colour.
  Label_AnzahlTotalIst->setText(QStringLiteral("?"));
  pagewidgets::setLabelColour(Label_AnzahlTotalIst, wincolour::kYellow);
  Label_AnzahlTotalIst2->clear();
  UpdateTotals();
  RefreshRows();
  // Any value other than 0 counts as on, so the state 2 that BlinkCounterButtons knows is
  // included.
  const bool on = CounterOn[p - 1].load() != 0;
  setTag(SpeedButton_ZaehlerEin, on ? 1 : 0);
  platform::setBackgroundColour(ShapeZaehlerEin, on ? wincolour::bgr(wincolour::kCounterPage) : platform::buttonFaceColour());
  SpeedButton_ZaehlerSchutz->setEnabled(on);
  // The lock follows the on state whenever a page is loaded: a running counter that was unlocked
  // by hand is locked again after a page change.
  setTag(SpeedButton_ZaehlerSchutz, on ? 1 : 0);
  applyProtection();
}

// ------------------------------------------------------------- arrangement

void TFrame_Zaehler::ArrangeRows() {
  // Gives every control its place for the current view and records the width in PlacedWidth, but
  // leaves showing the rows to ShowPresentRows, which has to run afterwards.
  const bool layout = ViewTag() == 1;
  for (QLabel* h : HeaderLabels) h->hide();
  std::array<bool, kSlots> present{};
  {
    // The presence flags are copied under the lock, which is then released. The placing runs
    // without it, and RefreshRow takes the lock itself.
    PrinterLockGuard lock(PrinterTable);
    for (int i = 0; i < kSlots; ++i) present[i] = PrinterTable.Printers[i].Present != 0;
  }
  QRect extent;
  auto place = [&](QWidget* w, int x, int y, int width, int height) {
    w->setGeometry(x, y, std::max(0, width), height);
    // Keeps the width that was asked for, because the real width of a widget is also bounded by
    // its minimum size. ShowPresentRows hides whatever has less than 1 here.
    w->setProperty("PlacedWidth", width);
    // Collects the rectangle around all placed controls, from which the size of the scroll content
    // is worked out at the end.
    if (width > 0) extent |= w->geometry();
  };
  auto headerOf = [this](int kind) -> QLabel* {
    switch (kind) {
      case CounterColumn::Number:
      case CounterColumn::NumberCheck: return HeaderLabels[0];
      case CounterColumn::Location: return HeaderLabels[1];
      case CounterColumn::State: return HeaderLabels[2];
      case CounterColumn::Group: return HeaderLabels[3];
      case CounterColumn::Count: return HeaderLabels[4];
      default: return nullptr;
    }
  };
  // One row's control of a column kind at a place (x, y, width).
  auto placeKind = [&](Row& r, int kind, int x, int y, int w) {
    switch (kind) {
      case CounterColumn::Number:
      case CounterColumn::NumberCheck:
        place(r.Number, x, y, w, pagewidgets::kRowHeight);
        r.Number->setAlignment(Qt::AlignCenter);
        // The box lies on top of the number label, 4 pixels in from its corner. On the overview
        // its width is 0, which keeps it hidden.
        place(r.CheckBox, x + 4, y + 4, kind == CounterColumn::NumberCheck ? 13 : 0, 13);
        break;
      case CounterColumn::Location: place(r.Location, x, y, w, pagewidgets::kRowHeight); break;
      case CounterColumn::Group: place(r.Group, x, y, w, pagewidgets::kRowHeight); break;
      case CounterColumn::Count: place(r.Count, x, y, w, pagewidgets::kRowHeight); break;
      case CounterColumn::State:
        place(r.State, x, y, w, pagewidgets::kRowHeight);
        // The button leaves 21 pixels at the right for the arrow: a column of 190 gives 169 for
        // the button and 21 for the arrow. In columns narrower than 21, place turns the negative
        // width into 0.
        place(r.StateButton, x, y, w > 0 ? w - 21 : 0, pagewidgets::kRowHeight);
        place(r.StateGlyph, x + std::max(0, w - 21), y, w > 0 ? 21 : 0, pagewidgets::kRowHeight);
        break;
      default: break;
    }
  };
  // Controls of kinds no column uses take no place.
  auto clearUnused = [&](Row& r) {
    bool used[7] = {};
    // SetColumn accepts kinds up to 127, so larger ones are folded into the last entry to stay
    // inside the array.
    for (int pos = 0; pos < 10; ++pos) used[std::min<int>(ColumnKind[pos], 6)] = true;
    if (!used[CounterColumn::Number] && !used[CounterColumn::NumberCheck]) {
      place(r.Number, 0, 0, 0, pagewidgets::kRowHeight);
      place(r.CheckBox, 0, 0, 0, 13);
    }
    if (!used[CounterColumn::Location]) place(r.Location, 0, 0, 0, pagewidgets::kRowHeight);
    if (!used[CounterColumn::Group]) place(r.Group, 0, 0, 0, pagewidgets::kRowHeight);
    if (!used[CounterColumn::Count]) place(r.Count, 0, 0, 0, pagewidgets::kRowHeight);
    if (!used[CounterColumn::State]) {
      place(r.State, 0, 0, 0, pagewidgets::kRowHeight);
      place(r.StateButton, 0, 0, 0, pagewidgets::kRowHeight);
      place(r.StateGlyph, 0, 0, 0, pagewidgets::kRowHeight);
    }
  };

  if (!layout) {
    Image_Ansicht->hide();
    // Columns start at 10 with a gap of 2, and those without width take no gap. The starting
    // widths 21, 120, 280, 115 and 190 put the columns at 10, 33, 155, 437 and 554.
    int x = 10;
    for (int pos = 0; pos < 10; ++pos) {
      if (QLabel* h = headerOf(ColumnKind[pos])) place(h, x, 10, ColumnWidth[pos], pagewidgets::kRowHeight);
      if (ColumnWidth[pos] > 0) x += ColumnWidth[pos] + 2;
    }
    int y = 4;
    for (int i = 0; i < kSlots; ++i) {
      Row& r = RowControls[i];
      if (!present[i]) continue;
      // Counted for present printers only, so absent ones leave no gap: the first row is at 33,
      // the second at 62.
      y += 29;
      clearUnused(r);
      // The same steps as for the headers above; both must change together or the headings no
      // longer stand over their columns.
      int rx = 10;
      for (int pos = 0; pos < 10; ++pos) {
        placeKind(r, ColumnKind[pos], rx, y, ColumnWidth[pos]);
        if (ColumnWidth[pos] > 0) rx += ColumnWidth[pos] + 2;
      }
      RefreshRow(i);
    }
    // The layout view centres these labels, so the table view has to set them back.
    for (int i = 0; i < kSlots; ++i) {
      Row& r = RowControls[i];
      r.Location->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      r.State->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      r.Group->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      r.Count->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
  } else {
    const TForm_AnsichtEinstellen* a = Form_AnsichtEinstellen;
    // Entry 0 describes the picture and entry i + 1 the printer in slot i. Without the dialog all
    // values are 0, so nothing gets a width and no row is shown.
    auto left = [a](int k) { return a ? a->LayoutLeft[k] : 0; };
    auto top = [a](int k) { return a ? a->LayoutTop[k] : 0; };
    auto width = [a](int k) { return a ? a->LayoutWidth[k] : 0; };
    auto height = [a](int k) { return a ? a->LayoutHeight[k] : 0; };
    place(Image_Ansicht, left(0), top(0), width(0), height(0));
    Image_Ansicht->show();
    // Keeps the picture behind the rows that lie on it.
    Image_Ansicht->lower();
    for (int i = 0; i < kSlots; ++i) {
      if (!present[i]) continue;
      Row& r = RowControls[i];
      clearUnused(r);
      const int x = left(i + 1), w = width(i + 1);
      int y = top(i + 1);
      for (int pos = 0; pos < 10; ++pos) {
        // In this view a column's width only says whether it gets a line at all; the line itself
        // is as wide as the printer's box.
        if (ColumnWidth[pos] <= 0) {
          placeKind(r, ColumnKind[pos], x, y, 0);
          continue;
        }
        placeKind(r, ColumnKind[pos], x, y, w);
        // The visible columns are stacked, so three of them stand at the top of the box, 23 and 46
        // pixels below it.
        y += 23;
      }
      for (QLabel* l : {r.Number, r.Location, r.State, r.Group, r.Count}) l->setAlignment(Qt::AlignCenter);
      RefreshRow(i);
    }
  }
  // Leaves a margin of 10 at the right and bottom. With nothing placed the empty rectangle ends at
  // -1, which would give 9, so 10 is the least.
  ScrollContent->resize(std::max(extent.right() + 10, 10), std::max(extent.bottom() + 10, 10));
}

void TFrame_Zaehler::ShowPresentRows() {
  const bool table = ViewTag() != 1;
  // Headings belong to the table view; the layout view has no common columns for them to stand
  // over.
  for (QLabel* h : HeaderLabels) h->setVisible(table && h->property("PlacedWidth").toInt() >= 1);
  auto showIf = [](QWidget* w, bool on) { w->setVisible(on && w->property("PlacedWidth").toInt() >= 1); };
  for (int i = 0; i < kSlots; ++i) {
    bool present;
    {
      // Held just long enough to read one flag, and released before any widget is touched.
      PrinterLockGuard lock(PrinterTable);
      present = PrinterTable.Printers[i].Present != 0;
    }
    Row& r = RowControls[i];
    for (QWidget* w : std::initializer_list<QWidget*>{r.Number, r.Location, r.State, r.StateButton, r.StateGlyph,
                                                      r.Group, r.Count})
      showIf(w, present);
    const int c = Words.PrinterCounter[i].load();
    // A counter page offers boxes for free printers and for its own members. Printers of other
    // counters get none, so they cannot be taken over from here.
    showIf(r.CheckBox, present && (CurrentPage == 0 || c == 0 || c == CurrentPage));
    // isVisibleTo ignores whether the page itself is showing, so the box also gets above its
    // number label while the page is still hidden.
    if (r.CheckBox->isVisibleTo(ScrollContent)) r.CheckBox->raise();
  }
  ScrollBox_Zaehler->show();
}

// -------------------------------------------------------------------- rows

void TFrame_Zaehler::RefreshRow(int i) {
  if (i < 0 || i >= kSlots) return;
  Row& r = RowControls[i];
  // Held to the end because the texts are read straight from the printer's entry. Callers must not
  // hold it already unless the guard may be nested.
  PrinterLockGuard lock(PrinterTable);
  const struct_Verbindung& p = PrinterTable.Printers[i];
  // Only a text that changed is set: the poll refreshes every row on every
  // printer visit.
  const auto show = [](QLabel* l, const QString& text) {
    if (l->text() != text) l->setText(text);
  };
  show(r.Location, QLatin1Char(' ') + p.Location);
  show(r.State, QLatin1Char(' ') + p.StateText);
  show(r.Group, QLatin1Char(' ') + p.GroupActual);
  const int c = Words.PrinterCounter[i].load();
  const QString count = IsCounter(c) ? QString::number(Words.PrinterCount[c - 1][i].load()) : QStringLiteral("0");
  // Counts from a printer whose object was not sent by this PC are not shown as ours; the row
  // gives 0 instead.
  if (Words.ObjectOwner[i].load() != PrinterTable.PcIdentity)
    show(r.Count, QStringLiteral(" 0"));
  else if (accesslevel::Current >= 20)
    show(r.Count, QLatin1Char(' ') + count + QStringLiteral(" / ") + QString::number(Words.ObjectTarget[i].load()));
  else
    show(r.Count, QLatin1Char(' ') + count);
}

void TFrame_Zaehler::RefreshRows() {
  // Taken first: a value that changes meanwhile differs from it, and the
  // next poll shows it.
  const RowsInputs inputs = CurrentRowInputs();
  // Noted so that BlinkCounterButtons can see when the count column was drawn for another level.
  shownAccessLevel_ = accesslevel::Current;
  for (int i = 0; i < kSlots; ++i) RefreshRow(i);
  applyColouring(CounterColouring);
  // Records the values taken at the start as shown, which is what RowsChanged can be measured
  // against.
  RowsShown(inputs);
}

void TFrame_Zaehler::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Tied to the events and not to ShowFrame, so it is also right when the page appears or vanishes
  // together with its parent.
  SetRowsVisible(true);
}

void TFrame_Zaehler::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  SetRowsVisible(false);
}

// Mode 1 is for counter pages and 0 for the overview. On page 2, members of counter 2 get the row
// colour, free printers stay white, and printers of counter 3 stay white with their state controls
// disabled. The mode is stored so that RefreshRows can apply it again.
void TFrame_Zaehler::applyColouring(int colouring) {
  CounterColouring = static_cast<std::uint8_t>(colouring);
  for (int i = 0; i < kSlots; ++i) {
    Row& r = RowControls[i];
    const int c = Words.PrinterCounter[i].load();
    const bool own = colouring == 1 && c == CurrentPage;
    const bool other = colouring == 1 && c != 0 && c != CurrentPage;
    for (QLabel* l : {r.Number, r.Location, r.State, r.Group, r.Count}) pagewidgets::setLabelColour(l, own ? kOwnRowColour : wincolour::kWhite);
    platform::setBackgroundColour(r.CheckBox, own ? wincolour::bgr(kOwnRowColour) : wincolour::bgr(wincolour::kCounterPage));
    r.MenuBound = !other;
    // isEnabledTo looks at the control itself and not at disabled parents. If it equals other, the
    // state is wrong and is switched; otherwise nothing is touched, which spares the frequent
    // refreshes needless updates.
    for (QWidget* w : std::initializer_list<QWidget*>{r.StateButton, r.StateGlyph})
      if (w->isEnabledTo(w->parentWidget()) == other) w->setEnabled(!other);
  }
}

void TFrame_Zaehler::UpdateTotals() {
  // The base class works out the sums first; the code below only displays them.
  TFrame_ZaehlerCore::UpdateTotals();
  const int p = CurrentPage;
  if (IsCounter(p)) {
    const std::int32_t total = CounterTotal[p - 1].load();
    const std::int32_t carried = CarriedSum[p - 1].load();
    Label_AnzahlTotalIst->setText(QString::number(total));
    pagewidgets::setLabelColour(Label_AnzahlTotalIst, wincolour::kCounterPage);
    if (carried > 0) {
      // Splits the total into the present part and the carried part: a total of 120 with 20
      // carried reads 100 + 20. The subtraction runs in 64 bits so it cannot overflow.
      Label_AnzahlTotalIst2->setText(QStringLiteral("%1 + %2").arg(qint64(total) - carried).arg(carried));
      Label_AnzahlTotalIst2->show();
    } else {
      Label_AnzahlTotalIst2->clear();
      Label_AnzahlTotalIst2->hide();
    }
  } else {
    Label_AnzahlTotalIst2->clear();
    Label_AnzahlTotalIst2->hide();
  }
}

// Finds the slot of a control, or -1 for anything else. The flag picks the group: the three state
// controls, or the check box and number label that change membership.
int TFrame_Zaehler::rowOf(QObject* sender, bool stateControls) const {
  for (int i = 0; i < kSlots; ++i) {
    const Row& r = RowControls[i];
    if (stateControls ? (sender == r.State || sender == r.StateButton || sender == r.StateGlyph)
                      : (sender == r.CheckBox || sender == r.Number))
      return i;
  }
  return -1;
}

void TFrame_Zaehler::RowClick(QObject* sender) {
  if (!IsCounter(CurrentPage)) return;
  const int i = rowOf(sender, false);
  if (i < 0) return;
  Row& r = RowControls[i];
  // A click on the number counts as a click on the box it belongs to, so the tick is turned by
  // hand before it is evaluated below.
  if (sender == r.Number && !r.CheckBox->isHidden()) {
    // Toggled here without its own click running.
    const QSignalBlocker quiet(r.CheckBox);
    r.CheckBox->setChecked(!r.CheckBox->isChecked());
  }
  // With a hidden box the printer is not open to this counter, so the membership stays and only
  // the display is refreshed.
  if (!r.CheckBox->isHidden()) {
    // The box already has its new state here, whether Qt or the lines above changed it.
    if (r.CheckBox->isChecked()) {
      AddPrinterToCounter(i, CurrentPage);
      r.Number->setText(ViewTag() == 1 ? TextZaehler + QLatin1Char(' ') + QString::number(CurrentPage)
                                       : QString::number(CurrentPage));
    } else {
      TakePrinterOutOfCounter(i, CurrentPage);
      r.Number->clear();
    }
  }
  applyColouring(1);
  UpdateTotals();
  RefreshRows();
}

bool TFrame_Zaehler::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    const auto* me = static_cast<QMouseEvent*>(event);
    const int number = rowOf(watched, false);
    // Only the number label arrives here. The check boxes have no event filter and report through
    // their clicked signal, so a click is not handled twice.
    if (number >= 0 && RowControls[number].ClickBound && me->button() == Qt::LeftButton) {
      RowClick(watched);
      // Returning false lets the label process the release as usual.
      return false;
    }
    const int state = rowOf(watched, true);
    if (state >= 0 && RowControls[state].MenuBound) SpeedButton_FernsteuerungMouseUp(watched, me->button());
  }
  return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------- on and protect

void TFrame_Zaehler::SpeedButton_ZaehlerEinClick(QObject* sender) {
  const int n = CurrentPage;
  if (!IsCounter(n)) return;
  // Asks only when the button switches off a counter in state 1. A counter in state 2 goes off
  // without a question, as does a call from another sender.
  if (sender == SpeedButton_ZaehlerEin && tagOf(SpeedButton_ZaehlerEin) == 1 && CounterOn[n - 1].load() == 1) {
    const QString text = TextNotReached + QStringLiteral(" \n") + QStringLiteral("\n") + TextSwitchOffReset +
                         QStringLiteral(" \n") + QStringLiteral("\n");
    const QString caption = TextZaehler + QLatin1Char(' ') + QString::number(n);
    // Any answer but yes leaves the counter, the tags and the lock as they were.
    if (platform::ShowMessage(platform::MessageKind::Question, text, caption) != platform::MessageAnswer::Yes) return;
  }
  // The new state is taken from the button's tag, which LoadCounterPage keeps at 1 for any running
  // counter, so both state 1 and state 2 lead to 0.
  const int tag = tagOf(SpeedButton_ZaehlerEin) == 1 ? 0 : 1;
  setTag(SpeedButton_ZaehlerEin, tag);
  CounterOn[n - 1] = tag;
  platform::setBackgroundColour(ShapeZaehlerEin, tag ? wincolour::bgr(wincolour::kCounterPage) : platform::buttonFaceColour());
  // Switching on locks the counter at once, and switching off unlocks it and disables the lock
  // button.
  SpeedButton_ZaehlerSchutz->setEnabled(tag == 1);
  setTag(SpeedButton_ZaehlerSchutz, tag);
  applyProtection();
}

void TFrame_Zaehler::SpeedButton_ZaehlerSchutzClick(QObject* sender) {
  if (!IsCounter(CurrentPage)) return;
  // Only a click on the lock button turns the lock. Other callers just have the present state
  // applied again.
  if (sender == SpeedButton_ZaehlerSchutz) setTag(SpeedButton_ZaehlerSchutz, tagOf(SpeedButton_ZaehlerSchutz) ? 0 : 1);
  applyProtection();
}

// Carries the tag of the lock button over to the icon, the target button and the rows. While
// locked, neither the members nor the target can be changed.
void TFrame_Zaehler::applyProtection() {
  if (!IsCounter(CurrentPage)) return;
  const bool locked = tagOf(SpeedButton_ZaehlerSchutz) == 1;
  SpeedButton_ZaehlerSchutz->setIcon(locked ? Image_Locked->pixmap() : Image_Unlocked->pixmap());
  platform::setBackgroundColour(ShapeZaehlerSchutz, locked ? wincolour::bgr(wincolour::kCounterPage) : platform::buttonFaceColour());
  SpeedButton_AnzahlTotalSoll->setEnabled(!locked);
  for (Row& r : RowControls) {
    r.CheckBox->setEnabled(!locked);
    r.ClickBound = !locked;
    // Set for all rows here; applyColouring takes it away again from printers of other counters
    // when it next runs on a counter page.
    r.MenuBound = true;
  }
}

// ------------------------------------------------------------ target dialog

TFormZaehlerSoll& TFrame_Zaehler::targetDialog() {
  // The shared dialog is preferred. Without it the page creates one of its own at first use, keeps
  // it and deletes it in the destructor, so the reference is always valid.
  if (FormZaehlerSoll) return *FormZaehlerSoll;
  if (!ownDialog_) ownDialog_ = new TFormZaehlerSoll();
  return *ownDialog_;
}

void TFrame_Zaehler::SpeedButton_AnzahlTotalSollClick(QObject*) {
  const int n = CurrentPage;
  if (!IsCounter(n)) return;
  TFormZaehlerSoll& d = targetDialog();
  d.setWindowTitle(TextZaehler + QLatin1Char(' ') + QString::number(n));
  d.Value = CounterTarget[n - 1].load();
  d.ComboBox_AnzahlSollModus->setCurrentIndex(CounterMode[n - 1].load() == 1 ? 1 : 0);
  // While the counter is on, the target can still be changed after unlocking, but the mode is
  // fixed and greyed.
  const bool on = tagOf(SpeedButton_ZaehlerEin) == 1;
  d.ComboBox_AnzahlSollModus->setEnabled(!on);
  platform::setBackgroundColour(d.ComboBox_AnzahlSollModus, on ? wincolour::bgr(wincolour::kSilver) : wincolour::bgr(wincolour::kCounterPage));
  QPalette pal = d.ComboBox_AnzahlSollModus->palette();
  pal.setColor(QPalette::Button, on ? wincolour::bgr(wincolour::kSilver) : wincolour::bgr(wincolour::kCounterPage));
  d.ComboBox_AnzahlSollModus->setPalette(pal);
  // Nothing has been stored up to this point, so cancelling leaves the target and mode untouched.
  if (ShowTargetDialog(d) != QDialog::Accepted) return;
  // Keeps the target between 0 and kMaxTarget, so -5 becomes 0. The label below shows the stored
  // value, not the one typed in.
  CounterTarget[n - 1] = std::clamp(d.Value, 0, kMaxTarget);
  Label_AnzahlTotalSoll->setText(QString::number(CounterTarget[n - 1].load()));
  const int mode = d.ComboBox_AnzahlSollModus->currentIndex() == 1 ? 1 : 0;
  CounterMode[n - 1] = mode;
  Label_AnzahlTotalSollModus->setText(d.ComboBox_AnzahlSollModus->itemText(mode));
  // A new target or mode may change the counter's state, so the sums and rows are brought up to
  // date at once.
  UpdateTotals();
  RefreshRows();
}

// ------------------------------------------------------------- view menu

void TFrame_Zaehler::ShowViewTicks(QMenu* menu, int view) {
  // Entries are found by object name, so this works on any menu that uses the same names. A null
  // menu is ignored and the other entries keep their icons.
  if (!menu) return;
  for (QAction* a : menu->actions()) {
    if (a->objectName() == QLatin1String("MenuItem_DruckerAnsichtTabelle"))
      a->setIcon(pagewidgets::tickPixmap(view == 0));
    else if (a->objectName() == QLatin1String("MenuItem_DruckerAnsichtLayout"))
      a->setIcon(pagewidgets::tickPixmap(view == 1));
  }
}

void TFrame_Zaehler::SpeedButton_AnsichtClick(QObject*) {
  ShowViewTicks(PopupMenu_DruckerAnsicht, ViewTag());
  MenuItem_DruckerAnsichtLayoutEinstellen->setEnabled(ViewTag() == 1);
  const QRect g = SpeedButton_Ansicht->geometry();
  // The geometry is in the coordinates of the button's parent, so the parent does the mapping. The
  // menu opens at the button's lower edge, one pixel to the left.
  PopupAt(PopupMenu_DruckerAnsicht, SpeedButton_Ansicht->parentWidget()->mapToGlobal(
                                        QPoint(g.left() - 1, g.bottom() + 1 - 1)));
}

// The tag must be set first: reselecting the page arranges the rows by ViewTag, and would
// otherwise build the old view again.
static void chooseView(TFrame_Zaehler* page, int view) {
  setTag(page->PopupMenu_DruckerAnsicht, view);
  page->ShowCurrentCounter();
  page->PrinterTable.RefreshView();
}

void TFrame_Zaehler::MenuItem_DruckerAnsichtTabelleClick(QObject*) {
  ShowViewTicks(PopupMenu_DruckerAnsicht, 0);
  emit printerViewChosen(0);
  chooseView(this, 0);
}

void TFrame_Zaehler::MenuItem_DruckerAnsichtLayoutClick(QObject*) {
  ShowViewTicks(PopupMenu_DruckerAnsicht, 1);
  emit printerViewChosen(1);
  chooseView(this, 1);
}

void TFrame_Zaehler::MenuItem_DruckerAnsichtLayoutEinstellenClick(QObject*) {
  emit printerPageWanted();
  // Opened without waiting; the call returns while the window is still open.
  if (Form_AnsichtEinstellen) Form_AnsichtEinstellen->show();
}

// ---------------------------------------------------------- remote control

void TFrame_Zaehler::SpeedButton_FernsteuerungMouseUp(QObject* sender, Qt::MouseButton button) {
  if (button != Qt::LeftButton) return;
  // Finds the printer by any of its three state controls and returns for anything else.
  const int i = rowOf(sender, true);
  if (i < 0) return;
  const Row& r = RowControls[i];
  Fernsteuerung1_ModusClick(-1);  // back to "this printer", without popping up
  setTag(PopupMenu_Fernsteuerung1, i);
  // The arrow opens the full menu with the choice of range. The state text and its button show
  // just the commands, which then apply to this one printer because the range was reset above.
  const bool ranges = sender == r.StateGlyph;
  for (QAction* a : {Fernsteuerung1_Modus0, Fernsteuerung1_Modus1, Fernsteuerung1_Modus2, Fernsteuerung1_Separator})
    a->setVisible(ranges);
  if (ranges) {
    // Addressing all printers is offered on the overview only, not from the page of a single
    // counter.
    Fernsteuerung1_Modus1->setEnabled(CurrentPage == 0);
    const int c = Words.PrinterCounter[i].load();
    if (IsCounter(c)) {
      // Number and closing bracket are added here, so TextForAllOfCounter has to bring the opening
      // one.
      Fernsteuerung1_Modus2->setText(QStringLiteral("%1 %2)").arg(TextForAllOfCounter).arg(unsigned(c)));
      Fernsteuerung1_Modus2->setEnabled(true);
    } else {
      Fernsteuerung1_Modus2->setText(QStringLiteral("%1 ?)").arg(TextForAllOfCounter));
      Fernsteuerung1_Modus2->setEnabled(false);
    }
  }
  // Follows the state column: a width of 190 gives at least 172 for the menu. The lower bound
  // keeps a very narrow column from producing a negative width.
  PopupMenu_Fernsteuerung1->setMinimumWidth(std::max(0, r.State->width() - 18));
  // Stored because Fernsteuerung1_ModusClick opens the menu again at the same point.
  RemoteMenuPoint = r.State->mapToGlobal(QPoint(0, r.State->height() - 1));
  PopupAt(PopupMenu_Fernsteuerung1, RemoteMenuPoint);
}

void TFrame_Zaehler::Fernsteuerung1_ModusClick(int range) {
  // -1 resets the choice to the single printer and does not open the menu.
  const int chosen = range < 0 ? 0 : range;
  const QAction* items[3] = {Fernsteuerung1_Modus0, Fernsteuerung1_Modus1, Fernsteuerung1_Modus2};
  for (int k = 0; k < 3; ++k) {
    const_cast<QAction*>(items[k])->setIcon(k == chosen ? Image_Markiert->pixmap() : Image_Unmarkiert->pixmap());
    // All three entries carry the chosen range, so Fernsteuerung1_CommandClick can read it from
    // the first one.
    setTag(const_cast<QAction*>(items[k]), chosen);
  }
  // Choosing an entry closes a Qt menu, so it is opened again for the user to pick the command.
  if (range >= 0) PopupAt(PopupMenu_Fernsteuerung1, RemoteMenuPoint);
}

void TFrame_Zaehler::Fernsteuerung1_CommandClick(int command) {
  // Puts together what the menu has gathered. Opened at slot 4 with the range for all, the print
  // entry calls RequestRemote(4, 3, 1).
  RequestRemote(tagOf(PopupMenu_Fernsteuerung1), command, tagOf(Fernsteuerung1_Modus0));
}

// ---------------------------------------------------------------- blinking

void TFrame_Zaehler::BlinkCounterButtons() {
  // The count column depends on the access level, which the poller cannot
  // see: a changed level has the next poll refresh the rows.
  if (shownAccessLevel_ != accesslevel::Current) ForgetRowsShown();
  // The step, 0 to 2, is read once so that all buttons in this call show the same one.
  const int phase = BlinkPhase;
  const QColor buttonText = QApplication::palette().color(QPalette::ButtonText);
  auto alternate = [&](QWidget* w, quint32 colour) {
    // Changes between the given colour and the normal text colour at each call. The colour repeats
    // after two calls and the captions after three, so the whole pattern repeats after six.
    setFontColour(w, fontColour(w) != wincolour::bgr(colour) ? wincolour::bgr(colour) : buttonText);
  };
  // The highest state of all counters decides what the button in the main window shows.
  int highest = 0;
  for (int c = 1; c <= kCounters; ++c) {
    QToolButton* b = SpeedButton_Zaehler[c - 1];
    const QString n = QString::number(c);
    const int on = CounterOn[c - 1].load();
    highest = std::max(highest, on);
    if (on == 2) {
      // For counter 4 the captions run through 4, (4) and ( 4 ). In state 1 the caption stays at
      // (4) and only the colour blinks.
      const QString captions[3] = {n, QStringLiteral("(%1)").arg(n), QStringLiteral("( %1 )").arg(n)};
      b->setText(captions[phase]);
      alternate(b, wincolour::kRed);
    } else if (on == 1) {
      b->setText(QStringLiteral("(%1)").arg(n));
      alternate(b, wincolour::kGreen);
    } else {
      b->setText(n);
      setFontColour(b, buttonText);
    }
  }
  // The button may not have been set yet, in which case only the buttons on this page blink.
  if (QToolButton* m = frameButton_) {
    // While this page is visible its own buttons show the state, so the one in the main window
    // stays plain.
    if (isVisible() || highest == 0) {
      m->setText(MainButtonCaptions[0]);
      setFontColour(m, buttonText);
    } else if (highest == 2) {
      m->setText(MainButtonCaptions[phase]);
      alternate(m, wincolour::kRed);
    } else {
      m->setText(MainButtonCaptions[1]);
      alternate(m, wincolour::kGreen);
    }
  }
  // Wraps around after 2, which keeps the step a valid index into the three captions.
  BlinkPhase = (phase + 1) % 3;
}
