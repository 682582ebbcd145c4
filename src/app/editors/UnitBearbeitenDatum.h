#pragma once
// Property frame of a date element on the editor page; it owns the
// date-format table read at start.
#include "app/editors/ElementFrame.h"
#include "editors/DateFormatTable.h"

class TFrame_BearbeitenDatum : public TElementFrame {
  Q_OBJECT
 public:
  explicit TFrame_BearbeitenDatum(QWidget* owner);
  void ShowElement() override;
  // Reads "Format50.dat" from the configuration folder into DateFormats;
  // the result code names the step at which reading ended.
  int LoadDateFormats();
  editors::DateFormatTable DateFormats;
};
