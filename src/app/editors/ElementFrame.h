#pragma once
// What the editor page and its element property frames (text, date, bitmap,
// barcode) share: the print text being edited, the two calls back into the
// page and the arrows beside their number fields. A frame writes each
// accepted change straight into the print text, then lets the page redraw.
#include "app/widgets/UpDown.h"

#include <QHBoxLayout>
#include <QLabel>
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
// A label at a fixed place, as large as its text.
inline QLabel* PlacedLabel(QWidget* parent, const QString& name, const QString& text, int x, int y) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->move(x, y);
  l->adjustSize();
  return l;
}
// Edit colours of the element frames (0x00BBGGRR): sky blue for a valid
// value, red for text that is not one.
inline constexpr quint32 kFieldColour = 15780518;
inline constexpr quint32 kInvalidColour = 255;
// The field colour, as wincolour::setFieldColour left it.
inline quint32 FieldColour(const QLineEdit* edit) { return edit ? edit->property("Colour").toUInt() : 0; }
// The arrows of the editor page and the barcode frame: the page holds their
// position in step with what it accepts from the field and handles the
// field's arrow keys itself, and the arrows fill the place it gives them.
inline UpDownOptions ArrowOptions(int min, int max, int increment, bool wrap) {
  return UpDownOptions{.Min = min,
                       .Max = max,
                       .Increment = increment,
                       .Wrap = wrap,
                       .StepFrom = UpDownOptions::From::Position,
                       .ArrowKeys = false,
                       .Look = UpDownOptions::Buttons::Fill};
}
}  // namespace elementui
