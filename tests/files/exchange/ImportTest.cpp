/*
 * Runs Thread_ImportGruppe on archives that are good, broken, without a group file or very large
 * once unpacked, and watches what it reports. An import unpacks into the IMPORT folder below tmp
 * and hands the group file found there to OpenGroup. A load result of 0 leads to MarkImported and
 * an information beep, the failing results used here to CloseGroup and an error beep. The
 * callbacks are recorders, except that the huge file goes through the load of a real
 * TFrame_Auswahl. The thread gives the exchange slot of groupexchange back at its end.
 */
#include "ExchangeFixture.h"

#include "files/Thread_ExportGruppe.h"
#include "files/Thread_ImportGruppe.h"
#include "app/group/UnitAuswahl.h"
#include "platform/ThreadShutdown.h"

#include <QElapsedTimer>

#include <sys/resource.h>

using exchangetest::ExchangeFixture;

namespace {

class ImportTest : public ExchangeFixture {
 protected:
  void SetUp() override {
    ExchangeFixture::SetUp();
    archive = root.path() + QStringLiteral("/G.zgw5");
  }
  // Exports a group of three print texts into the archive.
  void exportGroup() {
    const QString file = writeGroup(QStringLiteral("V06.00"), QStringLiteral("G"), 3);
    QStringList lines;
    platform::loadTextList(file, lines);
    // Calling WriteArchive directly, with no export thread, keeps the export's beep out of the
    // recorder, where the tests expect the import's beep alone.
    ASSERT_EQ(Thread_ExportGruppe::WriteArchive(groups, lines, archive, tmp + QStringLiteral("ExportZipUnzip")), 1);
  }
  // Runs an import; the group loader answers with loadResult.
  void runImport(int loadResult = 0) {
    // The counters are wired in place of real group handling, and loadResult plays the loader's
    // answer: 0 for loaded, a negative number for a failure. A failed ASSERT in here ends only
    // this helper, not the test that called it. No box is expected even when the import fails,
    // unlike the export.
    GroupExchangeUi u = ui(QStringLiteral("Importieren Daten"));
    u.OpenGroup = [this, loadResult](const QString& path) {
      opened << path;
      return loadResult;
    };
    u.MarkImported = [this] { ++marked; };
    u.CloseGroup = [this] { ++closed; };
    Thread_ImportGruppe t(true, u);
    t.Resume();
    ASSERT_TRUE(t.WaitFor(10000));
    EXPECT_TRUE(panel.isHidden());
    EXPECT_TRUE(recorder.boxes().empty());
  }
  QString importFolder() const { return tmp + QStringLiteral("IMPORT/"); }
  std::vector<platform::BeepKind> beeps(platform::BeepKind k) const { return {k}; }

  QStringList opened;
  int marked = 0;
  int closed = 0;
};

TEST_F(ImportTest, ExportedArchiveOpensItsGroupFromTheImportFolder) {
  exportGroup();
  runImport();
  ASSERT_EQ(opened, QStringList{importFolder() + QStringLiteral("G.gw5")});
  EXPECT_EQ(marked, 1);
  EXPECT_EQ(closed, 0);
  for (int k = 1; k <= 3; ++k)
    EXPECT_EQ(testsupport::readFile(importFolder() + QStringLiteral("G_%1.w56").arg(k)),
              testsupport::readFile(groups + QStringLiteral("G_%1.w56").arg(k)));
  EXPECT_EQ(label.text(), QStringLiteral("Importieren Daten..."));
  EXPECT_EQ(recorder.beeps(), beeps(platform::BeepKind::Information));
}

// A group that does not load must not end as a successful, unsaved import.
TEST_F(ImportTest, FailedLoadClosesTheGroupWithTheErrorBeep) {
  exportGroup();
  runImport(-31);
  EXPECT_EQ(opened.size(), 1);
  EXPECT_EQ(marked, 0);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(recorder.beeps(), beeps(platform::BeepKind::Error));
}

TEST_F(ImportTest, ArchiveWithoutGroupFileFailsAndLeavesItsFiles) {
  // A group file left from an earlier import must not be taken for this one.
  testsupport::writeFile(importFolder() + QStringLiteral("Old.gw5"), "V06.00\r\n");
  testsupport::writeFile(importFolder() + QStringLiteral("sub/Old2.gw5"), "V06.00\r\n");
  testsupport::writeFile(root.path() + QStringLiteral("/only.w56"), "text");
  ASSERT_EQ(Form_ZipUnzip->Zip(root.path() + QStringLiteral("/only.w56"), archive, QString(),
                               TForm_ZipUnzip::ArchivePassword(), 0),
            0);
  runImport();
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_EQ(marked, 0);
  // The import folder is emptied down into its subfolders before unpacking, so neither old group
  // file can be picked up; what this archive itself held stays there after the failure.
  EXPECT_EQ(QDir(importFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("only.w56")});
  EXPECT_EQ(recorder.beeps(), beeps(platform::BeepKind::Error));
}

TEST_F(ImportTest, UnreadableArchivesOpenNothing) {
  struct Case {
    const char* what;
    std::function<void()> make;
  };
  const Case cases[] = {
      {"another password",
       [&] {
         const QString f = writeGroup(QStringLiteral("V06.00"), QStringLiteral("G"), 1);
         ASSERT_EQ(Form_ZipUnzip->Zip(f, archive, QString(), QStringLiteral("anders"), 0), 0);
       }},
      {"not a zip archive", [&] { testsupport::writeFile(archive, "garbage, not an archive"); }},
      {"no archive", [&] { QFile::remove(archive); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(archive);
    recorder.clear();
    opened.clear();
    c.make();
    runImport();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(marked, 0);
    EXPECT_EQ(recorder.beeps(), beeps(platform::BeepKind::Error));
  }
}

// The shutdown of the program stops a running exchange between its steps
// (before the windows it reports to go away) and it opens nothing.
TEST_F(ImportTest, ShutdownStopsARunningExchangeWithinItsPause) {
  exportGroup();
  // With a pause of a minute between steps the thread is still waiting when the stop comes; an
  // import that slept through it would break the 10 second limit below.
  groupexchange::PauseMs = 60000;
  GroupExchangeUi u = ui(QStringLiteral("Importieren Daten"));
  bool openedAny = false;
  u.OpenGroup = [&](const QString&) {
    openedAny = true;
    return 0;
  };
  Thread_ImportGruppe t(true, u);
  t.Resume();
  QElapsedTimer clock;
  clock.start();
  // The thread's progress reaches the bar only while this thread serves the GUI jobs, so the loop
  // pumps them until the first step shows, for at most 5 seconds.
  while (progress.value() < 1 && clock.elapsed() < 5000) {
    QCoreApplication::processEvents();
    platform::serveGuiJobs();
  }
  ASSERT_EQ(progress.value(), 1);
  EXPECT_EQ(platform::StopRegisteredThreads(5000), 0);
  EXPECT_LT(clock.elapsed(), 10000);
  EXPECT_TRUE(t.isFinished());
  EXPECT_FALSE(openedAny);
  EXPECT_TRUE(panel.isHidden());
  EXPECT_EQ(recorder.beeps(), beeps(platform::BeepKind::Error));
}

// A small archive can hold a huge group file (line breaks pack to almost
// nothing): the real group load refuses it from its size, at once and
// without taking its memory.
TEST_F(ImportTest, AHugeGroupFileInASmallArchiveIsRefusedWithoutReadingIt) {
  const QString big = root.path() + QStringLiteral("/pack/G.gw5");
  QByteArray bytes("V06.00\r\n-\r\n0\r\nG\r\n0\r\n0\r\n0\r\n0\r\n\r\n-\r\n-\r\n");
  bytes += QByteArray(16 << 20, '\n');
  ASSERT_TRUE(testsupport::writeFile(big, bytes));
  bytes.clear();
  bytes.squeeze();
  ASSERT_EQ(Form_ZipUnzip->Zip(big, archive, QString(), TForm_ZipUnzip::ArchivePassword(), 0), 0);
  QFile::remove(big);
  EXPECT_LT(QFileInfo(archive).size(), 1 << 20);

  TFrame_Auswahl group;
  ASSERT_EQ(group.Init(), 0);
  ASSERT_EQ(group.SetWorkFolder(tmp + QStringLiteral("WORK/")), 0);
  GroupExchangeUi u = ui(QStringLiteral("Importieren Daten"));
  // Starts at a value that is neither success nor the expected -1, so a loader that was never
  // called shows up.
  int loaded = 1;
  u.OpenGroup = [&](const QString& path) { return loaded = group.LoadGroup(path, 0, 0); };
  u.CloseGroup = [&] { ++closed; };
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  Thread_ImportGruppe t(true, u);
  t.Resume();
  ASSERT_TRUE(t.WaitFor(10000));
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  EXPECT_EQ(loaded, -1);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(group.CountUsedSlots(), 0);
  ASSERT_FALSE(recorder.beeps().empty());
  EXPECT_EQ(recorder.beeps().back(), platform::BeepKind::Error);
  // ru_maxrss is the highest resident size so far, in KiB on Linux; the difference is what was
  // added to that peak, and 16 * 1024 KiB is 16 MiB, the size of the line breaks alone.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 16 * 1024) << "KiB more at the peak";
}

TEST_F(ImportTest, OnlyOneExchangeRunsAtATime) {
  // The test takes the slot itself, and the import below still runs with it held.
  ASSERT_TRUE(groupexchange::TryBegin());
  EXPECT_TRUE(groupexchange::Running());
  EXPECT_FALSE(groupexchange::TryBegin());
  // The thread gives the slot back when it ends.
  exportGroup();
  runImport();
  EXPECT_FALSE(groupexchange::Running());
  EXPECT_TRUE(groupexchange::TryBegin());
  // The slot outlives the test, so it must be free again for the ones that follow.
  groupexchange::End();
}

}  // namespace
