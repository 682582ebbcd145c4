#include "app/editors/UnitBearbeitenDatum.h"

#include "app/main/UnitMain.h"
#include "platform/DataRoot.h"

TFrame_BearbeitenDatum::TFrame_BearbeitenDatum(QWidget* owner) : TElementFrame(owner) {
  setObjectName(QStringLiteral("Frame_BearbeitenDatum"));
}

void TFrame_BearbeitenDatum::ShowElement() { show(); }

int TFrame_BearbeitenDatum::LoadDateFormats() {
  const QString folder = Form_Main ? Form_Main->PathTable.value(platform::PathIndex::PathConfig) : QString();
  if (folder.isEmpty()) return editors::DateFormatsCannotOpen;
  return DateFormats.LoadFile(folder + QLatin1String(editors::DateFormatTable::kFileName));
}
