// The start-up sequence fills the date frame's table from the configuration folder.
#include "app/AppFixture.h"
#include "common/MainWindowAccess.h"
#include "app/main/PageFrames.h"
#include "editors/DateFormatTable.h"

using DateFormatStartup = apptest::AppFixture;

TEST_F(DateFormatStartup, StartLoadsFormat50FromTheConfigurationFolder) {
  struct_DATUM_FORMAT f;
  f.Valid = 1;
  f.Format = QStringLiteral("TT.MM.JJ");
  f.Codes = QString(dates::CodeChar(0xA2)) + QLatin1Char('.') + dates::CodeChar(0xC2) + QLatin1Char('.') +
            dates::CodeChar(0xD2);
  for (int i = 0; i < 7; ++i) f.WeekdayNames[i] = QString::number(i + 1);
  for (int i = 0; i < 12; ++i) f.MonthNames[i] = QString::number(i + 1);
  // The file has to exist before start(), which reads it. The same entry is written twice, so the
  // count must be 2.
  ASSERT_EQ(editors::DateFormatTable::WriteFile(config(QStringLiteral("Format50.dat")), {f, f}),
            editors::DateFormatsWritten);
  start();
  const editors::DateFormatTable& t = mainWindow().FrameBearbeiten()->Frame_BearbeitenDatum->DateFormats;
  EXPECT_EQ(t.Count(), 2);
  EXPECT_EQ(t.Entry(1).Codes, f.Codes);
  EXPECT_TRUE(recorder.boxes().empty());  // nothing is reported

  // With the file gone, the same load called directly must report that it cannot open it. This
  // also shows that the frame reads this very path.
  QFile::remove(config(QStringLiteral("Format50.dat")));
  EXPECT_EQ(mainWindow().FrameBearbeiten()->Frame_BearbeitenDatum->LoadDateFormats(), editors::DateFormatsCannotOpen);
}
