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

}  // namespace framefields

TUpDown::TUpDown(QWidget* parent, QLineEdit* associate, const char* name, int min, int max, int position,
                 bool wrap)
    : QWidget(parent), Min(min), Max(max), Wrap(wrap), associate_(associate), position_(position) {
  setObjectName(QString::fromLatin1(name));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  UpButton = new QToolButton(this);
  UpButton->setArrowType(Qt::UpArrow);
  DownButton = new QToolButton(this);
  DownButton->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {UpButton, DownButton}) {
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(17, 11);
    b->setAutoRepeat(true);
    l->addWidget(b);
  }
  connect(UpButton, &QToolButton::clicked, this, [this] { Click(true); });
  connect(DownButton, &QToolButton::clicked, this, [this] { Click(false); });
  if (associate_) {
    associate_->installEventFilter(this);
    associate_->setText(QString::number(position_));
  }
}

void TUpDown::SetPosition(int value) {
  position_ = std::clamp(value, Min, std::max(Min, Max));
  if (associate_) associate_->setText(QString::number(position_));
}

void TUpDown::SetPositionRefresh(int value) {
  const QString before = associate_ ? associate_->text() : QString();
  SetPosition(value);
  if (associate_ && associate_->text() == before) emit associate_->textChanged(before);
}

void TUpDown::TakePosition(int value) { position_ = std::clamp(value, Min, std::max(Min, Max)); }

void TUpDown::SetLimits(int min, int max) {
  Min = min;
  Max = std::max(min, max);
  position_ = std::clamp(position_, Min, Max);
}

void TUpDown::Click(bool up) {
  if (!isEnabled()) return;
  int next = position_ + (up ? 1 : -1);
  if (next > Max) next = Wrap ? Min : Max;
  if (next < Min) next = Wrap ? Max : Min;
  SetPosition(next);
}

bool TUpDown::eventFilter(QObject* watched, QEvent* event) {
  if (watched == associate_ && event->type() == QEvent::KeyPress && isEnabled()) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      Click(key == Qt::Key_Up);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
