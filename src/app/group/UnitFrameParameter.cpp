#include "app/group/UnitFrameParameter.h"

#include "platform/WindowHelpers.h"

#include <QLabel>
#include <QMouseEvent>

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

QWidget* subPanel(QWidget* parent, const char* name, const QString& title) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(QString::fromLatin1(name));
  panel->setAutoFillBackground(true);
  platform::setBackgroundColour(panel, platform::colourFromBgr(0x8D7272));
  panel->setEnabled(false);
  panel->setAttribute(Qt::WA_TransparentForMouseEvents);
  panel->setGeometry(0, 0, 648, 0);
  auto* strip = new QLabel(title, panel);
  strip->setObjectName(QString::fromLatin1(name) + QStringLiteral("Titel"));
  strip->setFont(verdana(true));
  strip->setAutoFillBackground(true);
  platform::setBackgroundColour(strip, QColor(192, 192, 192));
  blackText(strip);
  strip->setGeometry(0, 5, 648, 17);
  panel->hide();
  return panel;
}

QLabel* caption(QWidget* panel, const QString& name, const QString& text, int left, int top) {
  auto* l = new QLabel(text, panel);
  l->setObjectName(name);
  l->setFont(verdana(false));
  l->setAutoFillBackground(true);
  platform::setBackgroundColour(l, QColor(192, 192, 192));
  blackText(l);
  l->setGeometry(left, top, 98, 13);
  return l;
}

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

struct Column {
  const char* name;  // caption label; the value label adds "Wert"
  const char* text;
  int left;
};

void row(QWidget* panel, const Column* columns, int count, const QString& suffix, int top) {
  for (int i = 0; i < count; ++i) {
    const QString name = QString::fromLatin1(columns[i].name) + suffix;
    caption(panel, name, QString::fromUtf8(columns[i].text), columns[i].left, top);
    value(panel, name + QStringLiteral("Wert"), columns[i].left, top + 14);
  }
}

}  // namespace

TFrameParameter::TFrameParameter(QWidget* owner) : QFrame(owner) {
  setObjectName(QStringLiteral("FrameParameter"));
  setAutoFillBackground(true);
  platform::setBackgroundColour(this, QColor(192, 192, 192));
  resize(648, 791);
  hide();
  setEnabled(false);
}

// The group panel creates 96 of these at start, most never shown: the four
// parts and the hundred labels of each are made when the panel is first laid
// out or asked for a label.
void TFrameParameter::ensureLabels() {
  if (labelsBuilt_) return;
  labelsBuilt_ = true;
  Panel_ShowParameterX = subPanel(this, "Panel_ShowParameterX", QStringLiteral("Parameter X"));
  Panel_ShowParameterX2 = subPanel(this, "Panel_ShowParameterX2", QStringLiteral("Parameter X"));
  Panel_ShowParameterY = subPanel(this, "Panel_ShowParameterY", QStringLiteral("Parameter Y"));
  Panel_Datum = subPanel(this, "Panel_Datum", QStringLiteral("Datum Objekte"));
  const Column x[] = {{"Label_Vorlauf", "Vorlauf:", 0},   {"Label_DrucktextLaenge", "Drucklänge:", 100},
                      {"Label_Abstand", "Abstand:", 200}, {"Label_Anzahl", "Anzahl:", 300},
                      {"Label_Nachlauf", "Nachlauf:", 400}, {"Label_Lage", "Lage:", 500}};
  const Column wait[] = {{"Label_WartepositionLinks", "Warten Links:", 0},
                         {"Label_WartepositionRechts", "Warten Rechts:", 100}};
  const Column y[] = {{"Label_Vorlauf", "Vorlauf:", 0}, {"Label_Abstand", "Abstand:", 100},
                      {"Label_Anzahl", "Anzahl:", 200}, {"Label_Nachlauf", "Nachlauf:", 300}};

  row(Panel_ShowParameterX, x, 6, QString(), 23);
  row(Panel_ShowParameterX, wait, 2, QString(), 55);
  row(Panel_ShowParameterX2, x, 5, QStringLiteral("2"), 23);
  row(Panel_ShowParameterY, y, 4, QStringLiteral("Z"), 23);

  caption(Panel_Datum, QStringLiteral("Label_Format"), QStringLiteral("Format:"), 0, 23);
  caption(Panel_Datum, QStringLiteral("Label_Wechsel"), QStringLiteral("Wechsel:"), 200, 23);
  caption(Panel_Datum, QStringLiteral("Label_Datierung"), QStringLiteral("Ausgangsdatum + Offset:"), 400, 23)
      ->resize(198, 13);
  for (int r = 0; r < 16; ++r) {
    const int top = 37 + (r / 4) * 63 + (r % 4) * 15;
    const QString n = QString::number(r + 1);
    value(Panel_Datum, QStringLiteral("Label_FormatWert") + n, 0, top, 198);
    value(Panel_Datum, QStringLiteral("Label_WechselWert") + n, 200, top, 198);
    value(Panel_Datum, QStringLiteral("Label_DatierungWert") + n, 400, top, 198);
  }

}

QLabel* TFrameParameter::Value(const QString& name) {
  ensureLabels();
  return findChild<QLabel*>(name);
}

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
      place(Panel_ShowParameterX, 0, 62);
      place(Panel_ShowParameterX2, bottom(Panel_ShowParameterX), 62);
      place(Panel_ShowParameterY, bottom(Panel_ShowParameterX2), 62);
      height = bottom(Panel_ShowParameterY);
      break;
    case 3:
    case 4:
    case 5:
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
  if (p == 2 || (p >= 3 && p <= 5)) {
    setShown({"Label_AbstandZ", "Label_AnzahlZ", "Label_NachlaufZ", "Label_AbstandZWert", "Label_AnzahlZWert",
              "Label_NachlaufZWert"},
             p == 2);
  }

  const auto dateRow = [&](int r, bool shown) {
    const QString n = QString::number(r);
    for (const char* base : {"Label_FormatWert", "Label_WechselWert", "Label_DatierungWert"})
      findChild<QLabel*>(QString::fromLatin1(base) + n)->setVisible(shown);
  };
  switch (d) {
    case 0: drop(Panel_Datum); break;
    case 1:
    case 2:
    case 3:
      place(Panel_Datum, height, 107);
      dateRow(5, false);
      height = bottom(Panel_Datum);
      break;
    case 4:
      place(Panel_Datum, height, 170);
      dateRow(5, true);
      dateRow(9, false);
      height = bottom(Panel_Datum);
      break;
    case 5:
      place(Panel_Datum, height, 296);
      dateRow(5, true);
      dateRow(9, true);
      height = bottom(Panel_Datum);
      break;
    default: break;
  }
  resize(width(), height + 1);
}

void TFrameParameter::FrameMouseDown(Qt::MouseButton button) {
  if (OnSlotMouseDown) OnSlotMouseDown(Index, button);
}

void TFrameParameter::mousePressEvent(QMouseEvent* event) { FrameMouseDown(event->button()); }
