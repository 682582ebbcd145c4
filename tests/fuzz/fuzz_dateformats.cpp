// libFuzzer target for the reader of the date-format table ("Format50.dat").
#include "FuzzSupport.h"
#include "editors/DateFormatTable.h"

#include <QCoreApplication>

// Writes a table of two equal records with the program's own writer and keeps its bytes as a seed,
// so that mutation starts from a well-formed file. Each input is then stored under the table's
// file name and loaded; the load result is ignored, so only a crash or a sanitizer report counts.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::EnsureApp<QCoreApplication>();
  // A small table as the program writes it.
  struct_DATUM_FORMAT f;
  f.Valid = 1;
  f.Format = QStringLiteral("TT.MM.JJ");
  f.Codes = QString(dates::CodeChar(1)) + dates::CodeChar(2);
  const char* const days[] = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
  for (int i = 0; i < 7; ++i) f.WeekdayNames[i] = QString::fromLatin1(days[i]);
  for (int i = 0; i < 12; ++i) f.MonthNames[i] = QStringLiteral("M%1").arg(i + 1);
  const QString path = fuzz::ScratchPath(QStringLiteral("seed.dat"));
  if (editors::DateFormatTable::WriteFile(path, {f, f}) == editors::DateFormatsWritten)
    fuzz::WriteSeed(QStringLiteral("Format50.dat"), fuzz::ReadAll(path));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Messages().clear();
  const QString path = fuzz::WriteInput(data, size, QStringLiteral("Format50.dat"));
  // A new table for each input keeps earlier loads from influencing this one.
  editors::DateFormatTable t;
  (void)t.LoadFile(path);
  return 0;
}
