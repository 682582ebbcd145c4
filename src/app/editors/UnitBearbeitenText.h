#pragma once
// Property frame of a text element on the editor page.
#include "app/editors/ElementFrame.h"

class TFrame_BearbeitenText : public TElementFrame {
  Q_OBJECT
 public:
  explicit TFrame_BearbeitenText(QWidget* owner);
  void ShowElement() override;
};
