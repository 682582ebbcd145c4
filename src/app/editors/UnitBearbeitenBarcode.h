#pragma once
// Property frame of a barcode element on the editor page.
#include "app/editors/ElementFrame.h"

class TFrame_BearbeitenBarcode : public TElementFrame {
  Q_OBJECT
 public:
  explicit TFrame_BearbeitenBarcode(QWidget* owner);
  void ShowElement() override;
};
