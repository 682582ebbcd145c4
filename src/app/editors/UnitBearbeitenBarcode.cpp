#include "app/editors/UnitBearbeitenBarcode.h"

TFrame_BearbeitenBarcode::TFrame_BearbeitenBarcode(QWidget* owner) : TElementFrame(owner) {
  setObjectName(QStringLiteral("Frame_BearbeitenBarcode"));
}

void TFrame_BearbeitenBarcode::ShowElement() { show(); }
