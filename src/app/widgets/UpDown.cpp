/*
 * Steps a number within limits and keeps an optional line edit in step with it. Button clicks and
 * the field's arrow keys both end in Click, which picks the starting number, applies the increment
 * and the limits, and stores the result through SetPosition. The held position changes before the
 * field's text does, so a change handler on the field already reads the new value.
 */
#include "app/widgets/UpDown.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

TUpDown::TUpDown(QWidget* parent, const UpDownOptions& options, QLineEdit* field)
    : QWidget(parent),
      Min(options.Min),
      Max(options.Max),
      Increment(options.Increment),
      Wrap(options.Wrap),
      associate_(field),
      stepFrom_(options.StepFrom) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  UpButton = new QToolButton(this);
  UpButton->setArrowType(Qt::UpArrow);
  DownButton = new QToolButton(this);
  DownButton->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {UpButton, DownButton}) {
    // A click on an arrow leaves the keyboard focus where it was, for example in the field.
    b->setFocusPolicy(Qt::NoFocus);
    if (options.Look == UpDownOptions::Buttons::Small) b->setFixedSize(17, 11);
    else b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // A held button sends clicked again and again, and each one is a full step.
    b->setAutoRepeat(true);
    l->addWidget(b);
  }
  connect(UpButton, &QToolButton::clicked, this, [this] { Click(true); });
  connect(DownButton, &QToolButton::clicked, this, [this] { Click(false); });
  if (associate_ && options.ArrowKeys) associate_->installEventFilter(this);
}

TUpDown::TUpDown(QWidget* parent, QLineEdit* associate, const char* name, int min, int max, int position,
                 bool wrap)
    : TUpDown(parent, UpDownOptions{.Min = min, .Max = max, .Wrap = wrap}, associate) {
  setObjectName(QString::fromLatin1(name));
  position_ = position;
  if (associate_) associate_->setText(QString::number(position_));
}

void TUpDown::SetPosition(int value) {
  TakePosition(value);
  if (associate_) associate_->setText(QString::number(position_));
}

void TUpDown::SetPositionRefresh(int value) {
  const QString before = associate_ ? associate_->text() : QString();
  SetPosition(value);
  // QLineEdit reports no change when it is given the text it already shows, so the signal is sent
  // by hand in that case.
  if (associate_ && associate_->text() == before) emit associate_->textChanged(before);
}

// Min and Max are public and may be set crossed; std::clamp needs ordered bounds, so the upper one
// is raised to Min here.
void TUpDown::TakePosition(int value) { position_ = std::clamp(value, Min, std::max(Min, Max)); }

// The field keeps its text and no signal is sent, even when the position is pulled in.
void TUpDown::SetLimits(int min, int max) {
  Min = min;
  Max = std::max(min, max);
  position_ = std::clamp(position_, Min, Max);
}

void TUpDown::Click(bool up) {
  if (!isEnabled()) return;
  int from = position_;
  if (stepFrom_ == UpDownOptions::From::Field && associate_) {
    bool ok = false;
    const int shown = associate_->text().trimmed().toInt(&ok);
    // Empty, non-numeric or out-of-range text leaves the held position as the start.
    if (ok && shown >= Min && shown <= Max) from = shown;
  }
  int next = from + (up ? Increment : -Increment);
  // Wrapping lands on the end itself and drops the excess: with 0..359 and an increment of 5, 358
  // goes up to 363 and becomes 0, not 4. Without Wrap it becomes 359.
  if (next > Max) next = Wrap ? Min : Max;
  if (next < Min) next = Wrap ? Max : Min;
  SetPosition(next);
  // Reads the member again, so a position changed by the field's handler is the one reported.
  emit stepped(position_);
}

bool TUpDown::eventFilter(QObject* watched, QEvent* event) {
  if (watched == associate_ && event->type() == QEvent::KeyPress && isEnabled()) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      Click(key == Qt::Key_Up);
      // The key is used up here and does not reach the field; while the up-down is disabled it
      // passes through.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
