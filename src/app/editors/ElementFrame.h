#pragma once
// What the editor page and its element property frames (text, date, bitmap,
// barcode) share: the print text being edited and the two calls back into
// the page. A frame writes each accepted change straight into the print
// text, then lets the page redraw.
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPalette>
#include <QVariant>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <functional>

class TFrame_Drucktext;

class TElementFrame : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
  // The print text whose selected element the frame shows and changes.
  TFrame_Drucktext* Text = nullptr;
  // 1 while the frame's changes are written into the selected element; 0
  // while the frame is hidden or being filled.
  std::uint8_t Active = 0;
  // Fills the frame from the selected element of Text.
  virtual void ShowElement() {}
  // Stops writing and hides the frame; harmless when it is hidden already.
  virtual void HideFrame() {
    Active = 0;
    hide();
  }
  // After every change written into Text (the page redraws the designer).
  std::function<void()> OnChanged;
  // A change that must be saved at OK even when the picture stays the same
  // (form-field numbers and flags).
  std::function<void()> OnForceSave;

 protected:
  void changed() {
    if (OnChanged) OnChanged();
  }
  void forceSave() {
    if (OnForceSave) OnForceSave();
  }
};

namespace elementui {
// Edit colours of the element frames (0x00BBGGRR): sky blue for a valid
// value, red for text that is not one.
inline constexpr quint32 kFieldColour = 15780518;
inline constexpr quint32 kInvalidColour = 255;
// Colours an edit's field; the colour stays readable as its "Colour" property.
inline void SetFieldColour(QLineEdit* edit, quint32 bgr) {
  if (!edit) return;
  QPalette p = edit->palette();
  p.setColor(QPalette::Base, QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)));
  edit->setPalette(p);
  edit->setProperty("Colour", bgr);
}
inline quint32 FieldColour(const QLineEdit* edit) { return edit ? edit->property("Colour").toUInt() : 0; }
}  // namespace elementui

// The arrow pair beside a numeric edit. It holds a position inside its
// limits; an arrow moves it by the increment (round to the other end when it
// wraps) and, when it is bound to an edit, writes the new position into that
// edit. The edit itself stays a plain line edit, so that its owner decides
// what typed text means (red for invalid text, clamping, rewriting).
class TElementUpDown : public QWidget {
 public:
  TElementUpDown(QWidget* parent, int min, int max, int increment = 1, bool wrap = false)
      : QWidget(parent), Min(min), Max(max), Increment(increment), Wrap(wrap) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < 2; ++i) {
      auto* b = new QToolButton(this);
      b->setArrowType(i == 0 ? Qt::UpArrow : Qt::DownArrow);
      b->setFocusPolicy(Qt::NoFocus);
      b->setAutoRepeat(true);
      b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
      layout->addWidget(b);
      QObject::connect(b, &QToolButton::clicked, this, [this, i] { Step(i == 0); });
      (i == 0 ? Up : Down) = b;
    }
  }
  int Min, Max, Increment;
  bool Wrap;
  // The edit this up-down writes its position into after an arrow.
  QLineEdit* Associate = nullptr;
  // After an arrow moved the position (and rewrote the bound edit).
  std::function<void()> OnClick;
  QToolButton* Up = nullptr;
  QToolButton* Down = nullptr;

  int Position() const { return position_; }
  // Sets the position, held inside the limits; the edit is not touched.
  void SetPosition(int p) { position_ = std::clamp(p, Min, Max); }
  // What an arrow does.
  void Step(bool up) {
    int p = position_ + (up ? Increment : -Increment);
    if (Wrap) {
      if (p > Max) p = Min;
      else if (p < Min) p = Max;
    }
    SetPosition(p);
    if (Associate) Associate->setText(QString::number(position_));
    if (OnClick) OnClick();
  }

 private:
  int position_ = 0;
};
