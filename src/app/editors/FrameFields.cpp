#include "app/editors/FrameFields.h"

#include "model/DrucktextUnit.h"
#include "platform/Fonts.h"

#include <QKeyEvent>
#include <QPalette>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace framefields {

QColor SkyBlue() { return QColor(0xA6, 0xCA, 0xF0); }
QColor Red() { return QColor(0xFF, 0x00, 0x00); }

void Paint(QWidget* field, bool valid) {
  if (!field) return;
  QPalette p = field->palette();
  p.setColor(QPalette::Base, valid ? SkyBlue() : Red());
  field->setPalette(p);
}

bool IsRed(const QWidget* field) { return field && field->palette().color(QPalette::Base) == Red(); }

QLineEdit* MakeEdit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setContextMenuPolicy(Qt::NoContextMenu);
  Paint(e, true);
  return e;
}

bool ParseDecimal(const QString& text, int& value) {
  if (text.isEmpty()) return false;
  int i = 0;
  if (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-')) i = 1;
  if (i >= text.size()) return false;
  for (int k = i; k < text.size(); ++k)
    if (text[k] < QLatin1Char('0') || text[k] > QLatin1Char('9')) return false;
  bool ok = false;
  const int v = text.toInt(&ok, 10);
  if (!ok) return false;
  value = v;
  return true;
}

QStringList DefaultFontTexts() {
  return {QStringLiteral("Schrift"), QStringLiteral("Standard"),      QStringLiteral("Fett"),
          QStringLiteral("Kursiv"),  QStringLiteral("Unterstrichen"), QStringLiteral("Durchgestrichen")};
}

QString FontSummary(const TElementFont& f, const QStringList& texts) {
  const auto t = [&texts](int i) { return texts.value(i); };
  QString s = t(0) + QStringLiteral(" (") + f.Name + QLatin1Char(',');
  if ((f.Style & 0x0F) == 0) s += QLatin1Char(' ') + t(1);
  if (f.Style & platform::fonts::StyleBold) s += QLatin1Char(' ') + t(2);
  if (f.Style & platform::fonts::StyleItalic) s += QLatin1Char(' ') + t(3);
  if (f.Style & platform::fonts::StyleUnderline) s += QLatin1Char(' ') + t(4);
  if (f.Style & platform::fonts::StyleStrikeOut) s += QLatin1Char(' ') + t(5);
  return s + QLatin1Char(')');
}

bool TakeFieldNumber(QLineEdit* edit, TUpDown* upDown, std::uint8_t& active, int& value) {
  if (!active) {
    Paint(edit, true);
    return false;
  }
  const QString trimmed = edit->text().trimmed();
  if (trimmed.isEmpty()) {
    Paint(edit, false);
    return false;
  }
  Paint(edit, true);
  int v = upDown->Position();
  if (!ParseDecimal(trimmed, v)) v = upDown->Position();
  v = std::clamp(v, upDown->Min, upDown->Max);
  upDown->TakePosition(v);
  if (QString::number(v) != trimmed) {
    active = 0;
    upDown->SetPositionRefresh(v);
    active = 1;
  }
  value = v;
  return true;
}

}  // namespace framefields
