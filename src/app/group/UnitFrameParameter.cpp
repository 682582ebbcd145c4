/*
 * Builds the labels of one slot's parameter panel on demand and stacks its four parts from top to
 * bottom. SetLayout, Value, Text and SetText first call ensureLabels, which makes the parts and
 * their basic labels once; ensureLatePart adds the remaining labels when a layout or Value needs
 * them. Until then SetText keeps their texts in lateTexts_ and dateRow keeps row visibility in
 * lateRowShown_, and both pass into the labels as they are made. Labels are found by object name,
 * so the names put together here must match those the callers use.
 */
#include "app/group/UnitFrameParameter.h"

#include "platform/WindowHelpers.h"

#include <QLabel>
#include <QMouseEvent>

#include <array>
#include <vector>

namespace {

QFont verdana(bool bold) {
  QFont f(QStringLiteral("Verdana"));
  f.setPointSize(8);
  f.setBold(bold);
  return f;
}

// The panels are disabled only so that clicks reach the frame; their texts
// keep the window text colour rather than the grey of disabled controls,
// which cannot be read on silver.
void blackText(QWidget* w) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::WindowText, Qt::black);
  w->setPalette(pal);
}

// A part starts hidden with height 0 until SetLayout places it. Its title strip covers y 5 to 21,
// so captions can begin at 23.
QWidget* subPanel(QWidget* parent, const char* name, const char* stripName, const QString& title) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(QString::fromLatin1(name));
  panel->setAutoFillBackground(true);
  platform::setBackgroundColour(panel, platform::colourFromBgr(0x8D7272));
  panel->setEnabled(false);
  // This attribute covers the labels inside the part as well, so a press on any of them lands on
  // the frame and its mousePressEvent.
  panel->setAttribute(Qt::WA_TransparentForMouseEvents);
  panel->setGeometry(0, 0, 648, 0);
  auto* strip = new QLabel(title, panel);
  strip->setObjectName(QString::fromLatin1(stripName));
  strip->setFont(verdana(true));
  strip->setAutoFillBackground(true);
  platform::setBackgroundColour(strip, QColor(192, 192, 192));
  blackText(strip);
  strip->setGeometry(0, 5, 648, 17);
  panel->hide();
  return panel;
}

QLabel* captionLabel(QWidget* panel, const QString& name, const QString& text, int left, int top) {
  auto* l = new QLabel(text, panel);
  l->setObjectName(name);
  l->setFont(verdana(false));
  l->setAutoFillBackground(true);
  platform::setBackgroundColour(l, QColor(192, 192, 192));
  blackText(l);
  l->setGeometry(left, top, 98, 13);
  return l;
}

// The "?" stands until a text is written. latePartOf gives the same "?" for value labels not made
// yet, so Text answers alike in both states.
QLabel* value(QWidget* panel, const QString& name, int left, int top, int width = 98) {
  auto* l = new QLabel(QStringLiteral("?"), panel);
  l->setObjectName(name);
  QFont f(QStringLiteral("Courier New"));
  f.setPointSize(8);
  l->setFont(f);
  l->setAutoFillBackground(true);
  QPalette pal = l->palette();
  pal.setColor(QPalette::Window, Qt::white);
  pal.setColor(QPalette::WindowText, Qt::black);
  l->setPalette(pal);
  l->setGeometry(left, top, width, 13);
  return l;
}

constexpr int kDateRows = 16;
// Rows 1 to 4 come with ensureLabels, rows 5 to 16 with ensureLatePart(1). latePartOf and dateRow
// rely on the same border.
constexpr int kEagerDateRows = 4;
constexpr const char* kDateBases[] = {"Label_FormatWert", "Label_WechselWert", "Label_DatierungWert"};

// Rows stand in blocks of four, 15 pixels apart within a block and 63 from block to block. Row 4
// is at 37 + 45 = 82, row 5 at 37 + 63 = 100, row 9 at 163 and row 16 at 37 + 189 + 45 = 271.
// SetLayout's date heights are cut to these positions.
std::array<QLabel*, 3> dateRowLabels(QWidget* panel, int row) {
  const int r = row - 1;
  const int top = 37 + (r / 4) * 63 + (r % 4) * 15;
  const QString n = QString::number(row);
  return {value(panel, QString::fromLatin1(kDateBases[0]) + n, 0, top, 198),
          value(panel, QString::fromLatin1(kDateBases[1]) + n, 200, top, 198),
          value(panel, QString::fromLatin1(kDateBases[2]) + n, 400, top, 198)};
}

struct Column {
  const char* name;  // caption label; the value label adds "Wert"
  const char* text;
  int left;
};

// The second X part takes the first kX2Columns entries, so Lage has to stay last.
const Column kX[] = {{"Label_Vorlauf", "Vorlauf:", 0},   {"Label_DrucktextLaenge", "Drucklänge:", 100},
                     {"Label_Abstand", "Abstand:", 200}, {"Label_Anzahl", "Anzahl:", 300},
                     {"Label_Nachlauf", "Nachlauf:", 400}, {"Label_Lage", "Lage:", 500}};
constexpr int kX2Columns = 5;
const Column kWait[] = {{"Label_WartepositionLinks", "Warten Links:", 0},
                        {"Label_WartepositionRechts", "Warten Rechts:", 100}};
// Three of these names also occur in kX and all four parts share one name search; the suffix "Z"
// given in ensureLabels keeps them apart.
const Column kY[] = {{"Label_Vorlauf", "Vorlauf:", 0}, {"Label_Abstand", "Abstand:", 100},
                     {"Label_Anzahl", "Anzahl:", 200}, {"Label_Nachlauf", "Nachlauf:", 300}};

// Makes a caption and, 14 pixels lower, its value label for each column. The panel owns the
// labels; the returned list only lets ensureLatePart go through the new ones.
std::vector<QLabel*> row(QWidget* panel, const Column* columns, int count, const QString& suffix, int top) {
  std::vector<QLabel*> made;
  for (int i = 0; i < count; ++i) {
    const QString name = QString::fromLatin1(columns[i].name) + suffix;
    made.push_back(captionLabel(panel, name, QString::fromUtf8(columns[i].text), columns[i].left, top));
    made.push_back(value(panel, name + QStringLiteral("Wert"), columns[i].left, top + 14));
  }
  return made;
}

// The labels of the second X part, or of date rows 5 to 16: the part a label
// belongs to (-1 for the others), and the caption it starts with.
int latePartOf(const QString& name, QString* startText = nullptr) {
  for (int i = 0; i < kX2Columns; ++i) {
    // "Label_Vorlauf2" and "Label_Vorlauf2Wert" give part 0. "Label_Lage2" matches nothing,
    // because the loop ends before Lage.
    const QString caption = QString::fromLatin1(kX[i].name) + QLatin1Char('2');
    if (name == caption || name == caption + QStringLiteral("Wert")) {
      if (startText) *startText = name == caption ? QString::fromUtf8(kX[i].text) : QStringLiteral("?");
      return 0;
    }
  }
  for (const char* base : kDateBases) {
    const QLatin1StringView b(base);
    if (!name.startsWith(b)) continue;
    bool ok = false;
    const int row = QStringView(name).mid(b.size()).toInt(&ok);
    // "Label_FormatWert7" belongs to part 1. "Label_FormatWert3" is made by ensureLabels and
    // "Label_FormatWert17" does not exist, so both give -1.
    if (!ok || row <= kEagerDateRows || row > kDateRows) return -1;
    if (startText) *startText = QStringLiteral("?");
    return 1;
  }
  return -1;
}

}  // namespace

// A disabled widget gets no mouse presses, so OnSlotMouseDown stays silent until the frame is
// enabled.
TFrameParameter::TFrameParameter(QWidget* owner) : QFrame(owner) {
  setObjectName(QStringLiteral("FrameParameter"));
  setAutoFillBackground(true);
  platform::setBackgroundColour(this, QColor(192, 192, 192));
  resize(648, 791);
  hide();
  setEnabled(false);
}

// The group panel creates 96 of these at start, most never shown: the four
// parts and the labels of each are made when the panel is first laid out or
// asked for a label.
void TFrameParameter::ensureLabels() {
  if (labelsBuilt_) return;
  labelsBuilt_ = true;
  Panel_ShowParameterX =
      subPanel(this, "Panel_ShowParameterX", "Panel_ShowParameterXTitel", QStringLiteral("Parameter X"));
  Panel_ShowParameterX2 =
      subPanel(this, "Panel_ShowParameterX2", "Panel_ShowParameterX2Titel", QStringLiteral("Parameter X"));
  Panel_ShowParameterY =
      subPanel(this, "Panel_ShowParameterY", "Panel_ShowParameterYTitel", QStringLiteral("Parameter Y"));
  Panel_Datum = subPanel(this, "Panel_Datum", "Panel_ShowDatumTitel", QStringLiteral("Datum Objekte"));
  row(Panel_ShowParameterX, kX, 6, QString(), 23);
  // These captions start at y 55 and their values at 69, so a part 62 high would show the top of
  // the captions; SetLayout hides them there.
  row(Panel_ShowParameterX, kWait, 2, QString(), 55);
  row(Panel_ShowParameterY, kY, 4, QStringLiteral("Z"), 23);

  captionLabel(Panel_Datum, QStringLiteral("Label_Format"), QStringLiteral("Format:"), 0, 23);
  captionLabel(Panel_Datum, QStringLiteral("Label_Wechsel"), QStringLiteral("Wechsel:"), 200, 23);
  captionLabel(Panel_Datum, QStringLiteral("Label_Datierung"), QStringLiteral("Ausgangsdatum + Offset:"), 400, 23)
      ->resize(198, 13);
  for (int r = 1; r <= kEagerDateRows; ++r) dateRowLabels(Panel_Datum, r);
}

// The second X part shows only in groups of two heads, date rows 5 to 16
// only where a unit holds several texts: a panel of any other group never
// needs their 46 labels, which over 96 panels would be about 15 MB while a
// report draws every panel. Texts written before go into them when made.
void TFrameParameter::ensureLatePart(int part) {
  // The late labels need their parent panel, which ensureLabels creates.
  ensureLabels();
  if (lateBuilt_[part]) return;
  lateBuilt_[part] = true;
  QWidget* panel = part == 0 ? Panel_ShowParameterX2 : Panel_Datum;
  // A label made inside a panel already on screen is not shown with it.
  const bool showNow = panel->isVisible();
  // A text stored by SetText replaces the starting text. A visibility stored by dateRow wins over
  // showing the label along with its panel.
  const auto settle = [&](QLabel* l, std::optional<bool> shown) {
    const auto text = lateTexts_.constFind(l->objectName());
    if (text != lateTexts_.cend()) l->setText(*text);
    if (shown) l->setVisible(*shown);
    else if (showNow) l->show();
  };
  if (part == 0) {
    for (QLabel* l : row(Panel_ShowParameterX2, kX, kX2Columns, QStringLiteral("2"), 23)) settle(l, std::nullopt);
  } else {
    for (int r = kEagerDateRows + 1; r <= kDateRows; ++r) {
      // Only rows 5 and 9 can have a stored visibility; for the others nullopt lets the row follow
      // its panel.
      const std::optional<bool> shown = r == 5 ? lateRowShown_[0] : r == 9 ? lateRowShown_[1] : std::nullopt;
      for (QLabel* l : dateRowLabels(Panel_Datum, r)) settle(l, shown);
    }
  }
  // The stored texts now live in the labels, so this part's entries go; those of the other part
  // stay until it is made.
  for (auto it = lateTexts_.begin(); it != lateTexts_.end();)
    it = latePartOf(it.key()) == part ? lateTexts_.erase(it) : std::next(it);
}

// Called with row 5 or 9 only. While the late rows are missing the wish is just stored, so hiding
// row 5 does not create 36 labels.
void TFrameParameter::dateRow(int row, bool shown) {
  if (row > kEagerDateRows && !lateBuilt_[1]) {
    lateRowShown_[row == 5 ? 0 : 1] = shown;
    return;
  }
  const QString n = QString::number(row);
  for (const char* base : kDateBases) findChild<QLabel*>(QString::fromLatin1(base) + n)->setVisible(shown);
}

// Creates the whole late part if the name belongs to one, because the caller gets the label
// itself. Unknown names give null.
QLabel* TFrameParameter::Value(const QString& name) {
  ensureLabels();
  QLabel* l = findChild<QLabel*>(name);
  if (!l) {
    const int part = latePartOf(name);
    if (part >= 0 && !lateBuilt_[part]) {
      ensureLatePart(part);
      l = findChild<QLabel*>(name);
    }
  }
  return l;
}

// Reads without making late labels: the stored text if there is one, else the text the label would
// start with. Unknown names give an empty string.
QString TFrameParameter::Text(const QString& name) {
  ensureLabels();
  if (const QLabel* l = findChild<QLabel*>(name)) return l->text();
  QString start;
  const int part = latePartOf(name, &start);
  if (part < 0 || lateBuilt_[part]) return QString();
  return lateTexts_.value(name, start);
}

// A text for a late label waits in lateTexts_, a later one replacing it. Names that belong to no
// label are ignored.
void TFrameParameter::SetText(const QString& name, const QString& text) {
  ensureLabels();
  if (QLabel* l = findChild<QLabel*>(name)) {
    l->setText(text);
    return;
  }
  const int part = latePartOf(name);
  if (part >= 0 && !lateBuilt_[part]) lateTexts_.insert(name, text);
}

// Each part is placed at the bottom edge of the one above, so the calls must run from top to
// bottom. Parameter view 2 with date view 4 gives 3 * 62 = 186, then 186 + 170 = 356, and a frame
// 357 high.
void TFrameParameter::SetLayout(int p, int d) {
  ensureLabels();
  auto place = [](QWidget* panel, int top, int height) {
    panel->setGeometry(0, top, 648, height);
    panel->show();
  };
  auto drop = [](QWidget* panel) {
    panel->hide();
    panel->resize(648, 0);
  };
  auto setShown = [this](std::initializer_list<const char*> names, bool shown) {
    for (const char* n : names)
      if (QLabel* l = findChild<QLabel*>(QString::fromLatin1(n))) l->setVisible(shown);
  };
  const auto bottom = [](QWidget* panel) { return panel->y() + panel->height(); };
  // Carries the lower edge of the X and Y parts on to the date part, which starts there.
  int height = this->height();
  switch (p) {
    case 0:
      drop(Panel_ShowParameterX);
      drop(Panel_ShowParameterX2);
      drop(Panel_ShowParameterY);
      height = 0;
      break;
    case 1:
      place(Panel_ShowParameterX, 0, 62);
      drop(Panel_ShowParameterX2);
      drop(Panel_ShowParameterY);
      height = bottom(Panel_ShowParameterX);
      break;
    case 2:
      ensureLatePart(0);
      place(Panel_ShowParameterX, 0, 62);
      place(Panel_ShowParameterX2, bottom(Panel_ShowParameterX), 62);
      place(Panel_ShowParameterY, bottom(Panel_ShowParameterX2), 62);
      height = bottom(Panel_ShowParameterY);
      break;
    case 3:
    case 4:
    case 5:
      // The 32 extra pixels make room for the wait row, whose values end at y 82.
      place(Panel_ShowParameterX, 0, 94);
      drop(Panel_ShowParameterX2);
      place(Panel_ShowParameterY, bottom(Panel_ShowParameterX), 62);
      height = bottom(Panel_ShowParameterY);
      break;
    default: break;
  }
  if (p == 1 || p == 2 || (p >= 3 && p <= 5)) {
    const bool wait = p >= 3;
    setShown({"Label_WartepositionLinks", "Label_WartepositionRechts", "Label_WartepositionLinksWert",
              "Label_WartepositionRechtsWert"},
             wait);
  }
  // Views 3 to 5 leave only the Vorlauf column in the Y part; view 2 shows all four.
  if (p == 2 || (p >= 3 && p <= 5)) {
    setShown({"Label_AbstandZ", "Label_AnzahlZ", "Label_NachlaufZ", "Label_AbstandZWert", "Label_AnzahlZWert",
              "Label_NachlaufZWert"},
             p == 2);
  }

  switch (d) {
    case 0: drop(Panel_Datum); break;
    case 1:
    case 2:
    case 3:
      place(Panel_Datum, height, 107);
      // Row 4 ends at y 95, but row 5 starts at 100 and would show its top 7 pixels in a part 107
      // high.
      dateRow(5, false);
      height = bottom(Panel_Datum);
      break;
    case 4:
      ensureLatePart(1);
      place(Panel_Datum, height, 170);
      dateRow(5, true);
      // Row 8 ends at y 158, and row 9 at 163 would reach into the 170 pixels in the same way.
      dateRow(9, false);
      height = bottom(Panel_Datum);
      break;
    case 5:
      ensureLatePart(1);
      place(Panel_Datum, height, 296);
      dateRow(5, true);
      dateRow(9, true);
      height = bottom(Panel_Datum);
      break;
    default: break;
  }
  // One pixel stays below the last part, so with both views at 0 the frame is 1 high.
  resize(width(), height + 1);
}

// Hands on Index so that one handler can serve many slots; it is -1 until SetIndex is called.
void TFrameParameter::FrameMouseDown(Qt::MouseButton button) {
  if (OnSlotMouseDown) OnSlotMouseDown(Index, button);
}

void TFrameParameter::mousePressEvent(QMouseEvent* event) { FrameMouseDown(event->button()); }
