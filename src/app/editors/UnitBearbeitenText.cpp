#include "app/editors/UnitBearbeitenText.h"

TFrame_BearbeitenText::TFrame_BearbeitenText(QWidget* owner) : TElementFrame(owner) {
  setObjectName(QStringLiteral("Frame_BearbeitenText"));
}

void TFrame_BearbeitenText::ShowElement() { show(); }
