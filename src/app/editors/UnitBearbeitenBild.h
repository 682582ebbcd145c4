#pragma once
// Property frame of a bitmap element on the editor page.
#include "app/editors/ElementFrame.h"

class TFrame_BearbeitenBild : public TElementFrame {
  Q_OBJECT
 public:
  explicit TFrame_BearbeitenBild(QWidget* owner);
  void ShowElement() override;
};
