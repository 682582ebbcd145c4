#pragma once
// What the editor page and its element property frames (text, date, bitmap,
// barcode) share: the print text being edited and the two calls back into
// the page. A frame writes each accepted change straight into the print
// text, then lets the page redraw.
#include <QWidget>

#include <functional>

class TFrame_Drucktext;

class TElementFrame : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
  // The print text whose selected element the frame shows and changes.
  TFrame_Drucktext* Text = nullptr;
  // Fills the frame from the selected element of Text.
  virtual void ShowElement() {}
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
