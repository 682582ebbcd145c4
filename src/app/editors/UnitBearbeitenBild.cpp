#include "app/editors/UnitBearbeitenBild.h"

TFrame_BearbeitenBild::TFrame_BearbeitenBild(QWidget* owner) : TElementFrame(owner) {
  setObjectName(QStringLiteral("Frame_BearbeitenBild"));
}

void TFrame_BearbeitenBild::ShowElement() { show(); }
