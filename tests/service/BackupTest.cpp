// Backup and restore of the printer's configuration files through the pair
// of encrypted archives.
#include "common/ServiceFixture.h"
#include "common/PrinterConnectionKinds.h"

#include "app/main/SavesAtStart.h"
#include "common/TempDir.h"
#include "model/FileSetSave.h"
#include "platform/MessageService.h"
#include "service/XcomBackupFiles.h"

#include "common/FileMode.h"
#include "common/LiveProcess.h"
#include "common/SyncTrace.h"
#include "printers/PrinterFileTransfer.h"
#include "model/UnitZipUnzip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct ZevuFetchCase {
  const char* what;
  int cliLevel;  // serial only: 0 character pairs, 3 blocks
  bool absent;   // the printer has no ZEVU.SYS: the backup succeeds without it
  std::vector<printersim::Fault> faults;
};

class BackupTest : public SteppedEngineFixture {
 protected:
  void SetUp() override {
    startPrinter(line);
    connect();
    e = stepper(*engineUi);
    QDir().mkpath(t.TmpFolder());
    target = root.path() + "/SERVICE/KONFIG_1.zsys5";
    QDir().mkpath(root.path() + "/SERVICE");
    ui.SetInputText("Label_Backup.Hint", target);
    ui.SetInputText("Label_Restore.Hint", target);
  }
  // The one entry of an archive, unpacked.
  QByteArray entry(const QString& archive, const QString& name) {
    TForm_ZipUnzip zip;
    const QString dir = root.path() + "/check";
    QDir(dir).removeRecursively();
    EXPECT_EQ(zip.Unzip(archive, dir, TForm_ZipUnzip::ArchivePassword()), 0);
    QString single;
    EXPECT_EQ(zip.GetSingleEntryName(archive, TForm_ZipUnzip::ArchivePassword(), single), 1);
    EXPECT_EQ(single, name);
    return testsupport::readFile(dir + "/" + name);
  }
  // Packs `content` as the one entry `name` of `archive`, as a backup does.
  void pack(const QString& archive, const QString& name, const QByteArray& content,
            const QString& password = TForm_ZipUnzip::ArchivePassword()) {
    const QString file = t.TmpFolder() + "pack/" + name;
    ASSERT_TRUE(testsupport::writeFile(file, content));
    QFile::remove(archive);
    TForm_ZipUnzip zip;
    ASSERT_EQ(zip.Zip(file, archive, QString(), password, 0), 0);
    QFile::remove(file);
  }
  // A backup of a printer with the case's ZEVU.SYS and faults: without the
  // file it succeeds and leaves no second archive; a broken transfer fails
  // and keeps both older archives as they were.
  void checkZevuFetch(const ZevuFetchCase& c) {
    SCOPED_TRACE(c.what);
    const QString ecom = service::EcomPathOf(target);
    ASSERT_TRUE(testsupport::writeFile(target, "older backup"));
    ASSERT_TRUE(testsupport::writeFile(ecom, "older ecom"));
    for (const QString& f : {"KONFIG.SYS", "ZEVU.SYS"}) QFile::remove(t.TmpFolder() + f);
    sim.setFile("SYSTEM\\KONFIG.SYS", konfig);
    if (c.absent) sim.removeFile("SYSTEM\\ZEVU.SYS");
    else sim.setFile("SYSTEM\\ZEVU.SYS", zevu);
    sim.clearFaults();
    sim.setCliLevel(c.cliLevel);
    for (const auto& f : c.faults) sim.addFault(f);
    run(93);
    if (c.absent) {
      EXPECT_EQ(boxTexts(), QStringList{"Die Sicherung der Druckereinstellungen wurde erfolgreich durchgeführt."});
      EXPECT_EQ(entry(target, "KONFIG.SYS"), konfig);
      EXPECT_FALSE(QFile::exists(ecom));
    } else {
      EXPECT_EQ(boxTexts(), QStringList{"Die Sicherung der Druckereinstellungen konnte nicht durchgeführt werden."});
      EXPECT_EQ(testsupport::readFile(target), "older backup");
      EXPECT_EQ(testsupport::readFile(ecom), "older ecom");
    }
  }
  Line line = Line::Tcp;
  QString target;
  const QByteArray konfig = "[KONFIG]\r\nKOPF=2\r\nText \xFC\r\n";
  const QByteArray zevu = "HOST=EIER1\r\n";
};

TEST(PrinterSettingsBackup, TheSecondArchiveIsNamedAfterTheFirst) {
  EXPECT_EQ(service::EcomPathOf("/a/b/KONFIG_1.zsys5"), QStringLiteral("/a/b/KONFIG_1.zecomsys5"));
  EXPECT_EQ(service::EcomPathOf("/a/b.c/KONFIG"), QStringLiteral("/a/b.c/KONFIG.zecomsys5"));
}

TEST_F(BackupTest, BackupAndRestoreCarryBothFilesByteForByte) {
  sim.setFile("SYSTEM\\KONFIG.SYS", konfig);
  sim.setFile("SYSTEM\\ZEVU.SYS", zevu);
  run(93);
  EXPECT_EQ(boxTexts(), QStringList{"Die Sicherung der Druckereinstellungen wurde erfolgreich durchgeführt."});
  EXPECT_EQ(messages.boxes()[0].kind, platform::MessageKind::Information);
  EXPECT_EQ(entry(target, "KONFIG.SYS"), konfig);
  EXPECT_EQ(entry(service::EcomPathOf(target), "ZEVU.SYS"), zevu);
  EXPECT_EQ(log().mid(0, 5), (QList<QByteArray>{"ENABLE 0", "STATUS 0 50 " + word, "STATUS 0", "STATUS 0", "MAXDF"}));
  EXPECT_EQ(log().last(), "STATUS 0 60 " + word);
  EXPECT_EQ(ui.busySteps(), 11);
  EXPECT_FALSE(ui.busy());

  // Into another printer, which keeps its files in its root.
  sim.removeFile("SYSTEM\\KONFIG.SYS");
  sim.removeFile("SYSTEM\\ZEVU.SYS");
  state.edit([](auto& v) { v.maxdf.clear(); });
  run(94);
  EXPECT_EQ(boxTexts(), QStringList{"Die Druckereinstellungen wurde erfolgreich hergestellt."});
  EXPECT_EQ(sim.file("KONFIG.SYS").value_or(QByteArray()), konfig);
  EXPECT_EQ(sim.file("ZEVU.SYS").value_or(QByteArray()), zevu);
  EXPECT_EQ(log().last(), "RESET 0");
  EXPECT_FALSE(log().contains("STATUS 0 60 " + word));
}

// Each archive replaces the older backup only once it is on the disk, and
// the rename is on the disk after: a power loss keeps the one or the other.
TEST_F(BackupTest, EachArchiveIsOnTheDiskBeforeItReplacesTheOlderBackup) {
  testsupport::writeFile(target, "older backup");
  testsupport::writeFile(service::EcomPathOf(target), "older ecom");
  sim.setFile("SYSTEM\\KONFIG.SYS", konfig);
  sim.setFile("SYSTEM\\ZEVU.SYS", zevu);
  if (testsupport::inTracedRun()) return run(93);
  const std::vector<testsupport::FileStep> steps = testsupport::traceFileSteps();
  EXPECT_EQ(testsupport::missingSyncs(steps, QStringLiteral("KONFIG_1.zsys5")), "");
  EXPECT_EQ(testsupport::missingSyncs(steps, QStringLiteral("KONFIG_1.zecomsys5")), "");
}

TEST_F(BackupTest, APrinterWithoutZevuGivesOnlyTheFirstArchiveAndNoStaleSecondOne) {
  testsupport::writeFile(service::EcomPathOf(target), "alt");
  sim.setFile("SYSTEM\\KONFIG.SYS", konfig);
  run(93);
  EXPECT_EQ(entry(target, "KONFIG.SYS"), konfig);
  EXPECT_FALSE(QFile::exists(service::EcomPathOf(target)));

  // Restoring that backup sends KONFIG.SYS alone.
  sim.removeFile("SYSTEM\\KONFIG.SYS");
  run(94);
  EXPECT_EQ(sim.file("SYSTEM\\KONFIG.SYS").value_or(QByteArray()), konfig);
  EXPECT_FALSE(sim.file("SYSTEM\\ZEVU.SYS").has_value());
  EXPECT_EQ(boxTexts(), QStringList{"Die Druckereinstellungen wurde erfolgreich hergestellt."});
}

TEST_F(BackupTest, AFailedBackupKeepsTheOlderBackup) {
  testsupport::writeFile(target, "older backup");
  testsupport::writeFile(service::EcomPathOf(target), "older ecom");
  // The printer does not deliver its configuration.
  run(93);
  EXPECT_EQ(boxTexts(), QStringList{"Die Sicherung der Druckereinstellungen konnte nicht durchgeführt werden."});
  EXPECT_EQ(messages.boxes()[0].kind, platform::MessageKind::Error);
  EXPECT_EQ(testsupport::readFile(target), "older backup");
  EXPECT_EQ(testsupport::readFile(service::EcomPathOf(target)), "older ecom");
  EXPECT_EQ(log().last(), "STATUS 0 60 " + word);
  EXPECT_EQ(QDir(root.path() + "/SERVICE").entryList(QDir::Files).size(), 2);
}

TEST_F(BackupTest, AConfigurationLargerThanAnyIsNotTakenFromThePrinter) {
  sim.setFile("SYSTEM\\KONFIG.SYS", QByteArray(kMaxPrinterSettingsFileBytes + 1, 'k'));
  sim.setFile("SYSTEM\\ZEVU.SYS", zevu);
  run(93);
  EXPECT_EQ(boxTexts(), QStringList{"Die Sicherung der Druckereinstellungen konnte nicht durchgeführt werden."});
  EXPECT_FALSE(QFileInfo::exists(target));
  EXPECT_FALSE(QFileInfo::exists(t.TmpFolder() + "KONFIG.SYS"));
}

TEST_F(BackupTest, ARestoreFromABadArchiveSendsNothing) {
  struct Case {
    const char* name;
    std::function<void()> make;
  };
  TForm_ZipUnzip zip;
  const Case cases[] = {
      {"no archive", [&] { QFile::remove(target); }},
      {"not a zip", [&] { testsupport::writeFile(target, "kein Archiv"); }},
      {"another password",
       [&] {
         testsupport::writeFile(t.TmpFolder() + "x/KONFIG.SYS", konfig);
         QFile::remove(target);
         zip.Zip(t.TmpFolder() + "x/KONFIG.SYS", target, QString(), "anderes", 0);
       }},
      {"no KONFIG.SYS inside",
       [&] {
         testsupport::writeFile(t.TmpFolder() + "x/ANDERS.SYS", konfig);
         QFile::remove(target);
         zip.Zip(t.TmpFolder() + "x/ANDERS.SYS", target, QString(), TForm_ZipUnzip::ArchivePassword(), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A stale copy from an earlier transfer must never be sent in its place.
    testsupport::writeFile(t.TmpFolder() + "KONFIG.SYS", "stale");
    c.make();
    run(94);
    EXPECT_FALSE(sim.file("SYSTEM\\KONFIG.SYS").has_value());
    EXPECT_EQ(boxTexts(), QStringList{"Die Druckereinstellungen konnten nicht hergestellt werden."});
    // The archive is opened before the printer is asked for anything, so a
    // printing printer is not stopped for it.
    EXPECT_TRUE(log().isEmpty()) << log().join(' ').toStdString();
    EXPECT_FALSE(QFile::exists(t.TmpFolder() + "KONFIG.SYS"));
    EXPECT_FALSE(ui.busy());
  }
}

TEST_F(BackupTest, WithoutATargetOrASourceNothingIsSent) {
  for (int code : {93, 94}) {
    SCOPED_TRACE(code);
    ui.SetInputText(code == 93 ? "Label_Backup.Hint" : "Label_Restore.Hint", "");
    run(code);
    EXPECT_TRUE(log().isEmpty()) << log().join(' ').toStdString();
    ASSERT_EQ(messages.boxes().size(), 1u);
    EXPECT_EQ(messages.boxes()[0].kind, platform::MessageKind::Error);
    EXPECT_FALSE(ui.busy());
  }
}

// The archives hold the printer's settings: only their owner may read them,
// like a PC backup; and a new pair replaces the older one in one rename each,
// so that no moment leaves no backup.
TEST_F(BackupTest, BackupsAreTheOwnersAndReplaceTheOlderOnesInOneStep) {
  const QString ecom = service::EcomPathOf(target);
  for (const QString& f : {target, ecom}) {
    ASSERT_TRUE(testsupport::writeFile(f, "older"));
    ASSERT_TRUE(testsupport::setFileMode(f, 0644));
  }
  sim.setFile("SYSTEM\\KONFIG.SYS", konfig);
  sim.setFile("SYSTEM\\ZEVU.SYS", zevu);
  testsupport::FolderDeletions deletions(root.path() + "/SERVICE");
  ASSERT_TRUE(deletions.ok());
  run(93);
  EXPECT_EQ(entry(target, "KONFIG.SYS"), konfig);
  EXPECT_EQ(entry(ecom, "ZEVU.SYS"), zevu);
  const QStringList deleted = deletions.names();
  EXPECT_FALSE(deleted.contains(QFileInfo(target).fileName())) << deleted.join(' ').toStdString();
  EXPECT_FALSE(deleted.contains(QFileInfo(ecom).fileName())) << deleted.join(' ').toStdString();
  EXPECT_EQ(testsupport::fileMode(target), 0600);
  EXPECT_EQ(testsupport::fileMode(ecom), 0600);
}

// Only the printer's answer that it has no ZEVU.SYS makes a backup without
// the second archive. A transfer of it that breaks off fails the backup and
// keeps both older archives as they were.
class SerialBackupTest : public BackupTest {
 protected:
  SerialBackupTest() { line = Line::Serial; }
};

TEST_F(BackupTest, OnlyThePrintersNoSuchFileAnswerMeansABackupWithoutZevu) {
  // The first closing frame is KONFIG.SYS's, the second ZEVU.SYS's.
  const ZevuFetchCase cases[] = {
      {"no ZEVU.SYS", 3, true, {}},
      {"closing frame Fehler 5", 3, false, {{"UPLOADB.END", printersim::FaultAction::Reply, 2, 1, "Fehler 5"}}},
      // The cut takes the link with it: last.
      {"cut in the data", 3, false, {{"UPLOADB.DATA", printersim::FaultAction::Cut, 2, 1, {}, 4}}},
  };
  for (const ZevuFetchCase& c : cases) checkZevuFetch(c);
}

TEST_F(SerialBackupTest, OnlyThePrintersNoSuchFileAnswerMeansABackupWithoutZevu) {
  const ZevuFetchCase cases[] = {
      {"pairs, no ZEVU.SYS", 0, true, {}},
      {"blocks, no ZEVU.SYS", 3, true, {}},
      // The pairs end in the same refusal as a missing file, on every attempt.
      {"pairs, closing text Fehler 5", 0, false, {{"UPLOAD.END", printersim::FaultAction::Reply, 2, -1, "Fehler 5"}}},
      {"blocks, closing frame Fehler 5", 3, false,
       {{"UPLOADS.END", printersim::FaultAction::Reply, 2, -1, "Fehler 5"}}},
  };
  for (const ZevuFetchCase& c : cases) checkZevuFetch(c);
}

// A second archive that is there but does not unpack fails the restore
// before the printer is asked for anything; only its absence restores
// KONFIG.SYS alone.
TEST_F(BackupTest, ARestoreWithASecondArchiveThatDoesNotUnpackSendsNothing) {
  const QString ecom = service::EcomPathOf(target);
  struct Case {
    const char* name;
    std::function<void()> make;
  };
  const Case cases[] = {
      {"not a zip", [&] { testsupport::writeFile(ecom, "kein Archiv"); }},
      {"another password", [&] { pack(ecom, "ZEVU.SYS", zevu, "anderes"); }},
      {"no ZEVU.SYS inside", [&] { pack(ecom, "ANDERS.SYS", zevu); }},
      {"a folder in its place", [&] { QDir().mkpath(ecom + "/ZEVU.SYS"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pack(target, "KONFIG.SYS", konfig);
    QFile::remove(ecom);
    QDir(ecom).removeRecursively();
    c.make();
    run(94);
    EXPECT_EQ(boxTexts(), QStringList{"Die Druckereinstellungen konnten nicht hergestellt werden."});
    EXPECT_TRUE(log().isEmpty()) << log().join(' ').toStdString();
    EXPECT_FALSE(sim.file("SYSTEM\\KONFIG.SYS").has_value());
    EXPECT_FALSE(QFile::exists(t.TmpFolder() + "ZEVU.SYS"));
  }
}

// A backup whose archives find no room on the disk, at each file it
// writes: the box says why, with the room the backup needs, as every save
// does; the older pair stays.
TEST_F(BackupTest, ABackupThatFindsNoRoomSaysWhy) {
  struct Case {
    const char* what;
    fileset::Step step;
    int member;
  };
  const Case cases[] = {
      {"the first archive", fileset::Step::Write, 0},
      {"the second archive", fileset::Step::Write, 1},
      {"the record", fileset::Step::WriteRecord, 0},
  };
  const QString ecom = service::EcomPathOf(target);
  sim.setFile("SYSTEM\\KONFIG.SYS", konfig);
  sim.setFile("SYSTEM\\ZEVU.SYS", zevu);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(testsupport::writeFile(target, "older backup"));
    ASSERT_TRUE(testsupport::writeFile(ecom, "older ecom"));
    service::SetSettingsBackupFault(
        [&](fileset::Step step, int member) { return step == c.step && member == c.member ? ENOSPC : 0; });
    run(93);
    service::SetSettingsBackupFault(nullptr);
    const QStringList boxes = boxTexts();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("Die Sicherung der Druckereinstellungen konnte nicht durchgeführt werden.\n\n"))
        << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains("Speicherplatz")) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(QDir::toNativeSeparators(root.path() + "/SERVICE"))) << boxes[0].toStdString();
    EXPECT_EQ(testsupport::readFile(target), "older backup");
    EXPECT_EQ(testsupport::readFile(ecom), "older ecom");
  }
}

// What the helper does: a backup of the printer's two files into the target
// its environment names, keeping the register of saves it names, as the
// program does from its start.
TEST_F(BackupTest, DISABLED_BackUpForAKill) {
  target = qEnvironmentVariable("RIVEZU50_BACKUP_TARGET");
  ASSERT_FALSE(target.isEmpty());
  fileset::SetRegister(qEnvironmentVariable("RIVEZU50_SAVE_REGISTER"));
  ui.SetInputText("Label_Backup.Hint", target);
  sim.setFile("SYSTEM\\KONFIG.SYS", konfig);
  sim.setFile("SYSTEM\\ZEVU.SYS", zevu);
  run(93);
  fileset::SetRegister(QString());
  ASSERT_EQ(boxTexts(), QStringList{"Die Sicherung der Druckereinstellungen wurde erfolgreich durchgeführt."});
}

// Killed at every rename, removal and link of a backup over an older one,
// then started twice: each time both archives are new or both old, and
// nothing else is left in SERVICE nor in the register.
TEST(PrinterSettingsBackupKilled, AKillAtEveryFileStepLeavesBothArchivesNewOrBothOldAfterEachOfTwoStarts) {
  if (!testsupport::straceUsable()) GTEST_SKIP() << "strace is missing or may not trace";
  platform::ScopedMessageRecorder messages;  // a start's message would be a fault here
  QTemporaryDir root;
  const QString service = root.path() + "/SERVICE", config = root.path() + "/CONFIG";
  const QString zsys = service + "/KONFIG_1.zsys5", ecom = service::EcomPathOf(zsys);
  ASSERT_TRUE(QDir().mkpath(config));
  const std::vector<std::pair<QString, QString>> vars{
      {"RIVEZU50_BACKUP_TARGET", zsys}, {"RIVEZU50_SAVE_REGISTER", config + "/" + mainwindow::SaveRegisterName()}};
  int broken = 0;
  for (const QString calls : {"rename,renameat,renameat2", "unlink,unlinkat", "link,linkat"}) {
    for (int k = 1;; ++k) {
      SCOPED_TRACE(calls.toStdString() + " killed at its call " + std::to_string(k));
      QDir(service).removeRecursively();
      ASSERT_TRUE(QDir().mkpath(service));
      ASSERT_TRUE(testsupport::writeFile(zsys, "older backup"));
      ASSERT_TRUE(testsupport::writeFile(ecom, "older ecom"));
      const testsupport::InjectedRun r = testsupport::runHelperUnderStrace(
          "BackupTest.DISABLED_BackUpForAKill", QString("%1:signal=KILL:when=%2").arg(calls).arg(k), vars);
      const bool newZsys = testsupport::readFile(zsys) != "older backup";
      if (newZsys != (testsupport::readFile(ecom) != "older ecom")) ++broken;
      for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        EXPECT_TRUE(mainwindow::SettleSavesAtStart(root.path() + "/LAYOUT", config, service).isEmpty());
        fileset::SetRegister(QString());
        const QByteArray first = testsupport::readFile(zsys), second = testsupport::readFile(ecom);
        EXPECT_EQ(first == "older backup", second == "older ecom") << "one archive new, the other old";
        EXPECT_FALSE(first.isEmpty());
        EXPECT_FALSE(second.isEmpty());
        QStringList left = QDir(service).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        left.sort();
        EXPECT_EQ(left, (QStringList{"KONFIG_1.zecomsys5", "KONFIG_1.zsys5"}));
        EXPECT_EQ(QDir(config).entryList(QDir::Files | QDir::Hidden), QStringList{});
      }
      if (!r.killed) {
        ASSERT_EQ(r.code, 0) << r.errors.toStdString();
        EXPECT_NE(testsupport::readFile(zsys), "older backup");
        break;
      }
      if (::testing::Test::HasFailure()) return;
      ASSERT_LT(k, 80) << "the helper never ran through";
    }
  }
  // Some kills fell between the two archives' renames.
  EXPECT_GT(broken, 0);
  EXPECT_TRUE(messages.boxes().empty());
}

// Records of backups in SERVICE that the register does not name (a register
// lost, or a record copied in): the start settles the one the program wrote
// for its files, and names the others without touching them.
TEST(PrinterSettingsBackupRecords, TheStartNamesRecordsInServiceThatTheRegisterDoesNotName) {
  QTemporaryDir root;
  const QString service = root.path() + "/SERVICE", config = root.path() + "/CONFIG";
  ASSERT_TRUE(QDir().mkpath(service));
  ASSERT_TRUE(QDir().mkpath(config));
  // A backup over an older one whose second archive could not take its
  // name, nor the first go back: its record stays.
  const QString own = service + "/KONFIG_1.zsys5";
  ASSERT_TRUE(testsupport::writeFile(own, "older backup"));
  ASSERT_TRUE(testsupport::writeFile(service::EcomPathOf(own), "older ecom"));
  const QByteArray zsys = "new backup", ecom = "new ecom";
  ASSERT_FALSE(service::WriteSettingsBackup(own, zsys, &ecom, nullptr, [](fileset::Step step, int member) {
    return (step == fileset::Step::Place && member == 1) || step == fileset::Step::PutBack ? EROFS : 0;
  }));
  ASSERT_TRUE(QFile::exists(service + "/.~journal~KONFIG_1.zsys5"));
  // Two records the program did not write.
  const QString foreign = service + "/.~journal~KONFIG_2.zsys5", odd = service + "/.~journal~notes.txt";
  ASSERT_TRUE(testsupport::writeFile(service + "/KONFIG_2.zsys5", "the user's backup"));
  ASSERT_TRUE(testsupport::writeFile(foreign, "RIVEZU50 FILE SET SAVE 1\nSETTINGS\n"));
  ASSERT_TRUE(testsupport::writeFile(odd, "notes"));

  platform::ScopedMessageRecorder messages;
  const QStringList left = mainwindow::SettleSavesAtStart(root.path() + "/LAYOUT", config, service);
  fileset::SetRegister(QString());
  EXPECT_EQ(left, (QStringList{foreign, odd}));
  EXPECT_EQ(testsupport::readFile(own), "older backup");
  EXPECT_EQ(testsupport::readFile(service::EcomPathOf(own)), "older ecom");
  EXPECT_FALSE(QFile::exists(service + "/.~journal~KONFIG_1.zsys5"));
  EXPECT_EQ(testsupport::readFile(foreign), "RIVEZU50 FILE SET SAVE 1\nSETTINGS\n");
  EXPECT_EQ(testsupport::readFile(service + "/KONFIG_2.zsys5"), "the user's backup");
  ASSERT_EQ(messages.boxes().size(), 1u);
  EXPECT_TRUE(messages.boxes().front().text.contains(foreign)) << messages.boxes().front().text.toStdString();
}

// A backup cut off with its record (here by a way back that failed) whose
// process number a process that started later has taken since (after a
// restart, or on a busy machine): the start settles it, and so does the
// next backup into that file. A backup whose writer still runs (started
// before it wrote the record) is left alone by both.
TEST(PrinterSettingsBackupRecords, ACutBackupWhoseProcessNumberIsGivenAgainIsSettled) {
  struct Case {
    const char* what;
    bool writerRuns, atStart;
  };
  const Case cases[] = {
      {"number given again, the start", false, true},
      {"number given again, the next backup", false, false},
      {"writer still running, the start", true, true},
      {"writer still running, the next backup", true, false},
  };
  const QByteArray own = QByteArray::number(qint64(::getpid())) + "-";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir root;
    const QString service = root.path() + "/SERVICE", config = root.path() + "/CONFIG";
    ASSERT_TRUE(QDir().mkpath(service));
    ASSERT_TRUE(QDir().mkpath(config));
    const QString zsys = service + "/KONFIG_1.zsys5", ecom = service::EcomPathOf(zsys);
    const QString record = service + "/.~journal~KONFIG_1.zsys5";
    ASSERT_TRUE(testsupport::writeFile(zsys, "older backup"));
    ASSERT_TRUE(testsupport::writeFile(ecom, "older ecom"));
    std::optional<testsupport::LiveProcess> writer;
    if (c.writerRuns) writer.emplace();
    const QByteArray newZsys = "new backup", newEcom = "new ecom";
    ASSERT_FALSE(service::WriteSettingsBackup(zsys, newZsys, &newEcom, nullptr, [](fileset::Step step, int member) {
      return (step == fileset::Step::Place && member == 1) || step == fileset::Step::PutBack ? EROFS : 0;
    }));
    ASSERT_TRUE(QFile::exists(record));
    std::optional<testsupport::LiveProcess> later;
    if (!c.writerRuns) later.emplace();
    const testsupport::LiveProcess& holder = c.writerRuns ? *writer : *later;
    ASSERT_TRUE(holder.running());
    const QByteArray taken = QByteArray::number(holder.pid()) + "-";
    // The record and its working names name that process as the writer.
    for (const QString& n : QDir(service).entryList(QDir::Files | QDir::Hidden)) {
      if (n.startsWith(".~journal~")) {
        QByteArray bytes = testsupport::readFile(service + "/" + n);
        ASSERT_TRUE(testsupport::writeFile(service + "/" + n, bytes.replace(own, taken)));
      }
      if (n.toUtf8().contains(own))
        ASSERT_TRUE(QFile::rename(service + "/" + n, service + "/" + QString::fromUtf8(n.toUtf8().replace(own, taken))));
    }
    if (!c.writerRuns)
      for (const QString& n : QDir(service).entryList(QDir::Files | QDir::Hidden))
        ASSERT_TRUE(testsupport::writtenEarlier(service + "/" + n, 3600));
    QStringList before = QDir(service).entryList(QDir::Files | QDir::Hidden);
    const QByteArray zsysBefore = testsupport::readFile(zsys), ecomBefore = testsupport::readFile(ecom);
    platform::ScopedMessageRecorder messages;

    bool done = false;
    if (c.atStart) {
      const QStringList left = mainwindow::SettleSavesAtStart(root.path() + "/LAYOUT", config, service);
      fileset::SetRegister(QString());
      EXPECT_EQ(left, c.writerRuns ? QStringList{record} : QStringList{});
    } else {
      done = service::WriteSettingsBackup(zsys, newZsys, &newEcom);
      EXPECT_EQ(done, !c.writerRuns);
    }
    if (c.writerRuns) {
      EXPECT_EQ(QDir(service).entryList(QDir::Files | QDir::Hidden), before);
      EXPECT_EQ(testsupport::readFile(zsys), zsysBefore);
      EXPECT_EQ(testsupport::readFile(ecom), ecomBefore);
      continue;
    }
    EXPECT_EQ(testsupport::readFile(zsys), done ? newZsys : QByteArray("older backup"));
    EXPECT_EQ(testsupport::readFile(ecom), done ? newEcom : QByteArray("older ecom"));
    QStringList left = QDir(service).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    left.sort();
    EXPECT_EQ(left, (QStringList{"KONFIG_1.zecomsys5", "KONFIG_1.zsys5"}));
    EXPECT_TRUE(messages.boxes().empty());
  }
}

// The restart is the restore's way back: a printer that refuses it gets its
// state back with "STATUS 0 60", and the restore has failed.
TEST_F(BackupTest, ARestoreWhoseRestartIsRefusedFailsAndGivesThePrinterBack) {
  pack(target, "KONFIG.SYS", konfig);
  QFile::remove(service::EcomPathOf(target));
  pages.edit([](auto& v) { v.resetCutsLine = false; });
  sim.addFault({"RESET", printersim::FaultAction::Reply, 1, 1, "Fehler 9"});
  run(94);
  EXPECT_EQ(boxTexts(), QStringList{"Die Druckereinstellungen konnten nicht hergestellt werden."});
  EXPECT_EQ(log().mid(log().size() - 2), (QList<QByteArray>{"RESET 0", "STATUS 0 60 " + word}));
  EXPECT_EQ(state.get().state, 60);
}

// The display goes away once the files are in (a progress step after them
// throws): the restore still ends with the printer's restart.
TEST_F(BackupTest, ARestoreWhoseDisplayGoesAfterTheFilesStillRestartsThePrinter) {
  struct Case {
    const char* what;
    bool withEcom;
    int lostFrom;
  };
  const Case cases[] = {
      {"KONFIG.SYS alone, lost at once", false, 9},
      {"both files, lost at the last step", true, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pack(target, "KONFIG.SYS", konfig);
    QFile::remove(service::EcomPathOf(target));
    if (c.withEcom) pack(service::EcomPathOf(target), "ZEVU.SYS", zevu);
    ui.lostFrom = c.lostFrom;
    run(94);
    ui.lostFrom = INT_MAX;
    EXPECT_EQ(sim.file("SYSTEM\\KONFIG.SYS").value_or(sim.file("KONFIG.SYS").value_or(QByteArray())), konfig);
    EXPECT_EQ(log().last(), "RESET 0") << log().join(" | ").toStdString();
    EXPECT_FALSE(log().contains("STATUS 0 60 " + word));
    EXPECT_FALSE(ui.busy());
    connect();
  }
}

// A fetch that breaks off closes the network connection: one new
// connection carries the way back, after a failure and at a stop alike.
TEST_F(BackupTest, ABackupWhoseFetchIsCutGivesThePrinterBackOverANewConnection) {
  sim.setFile("SYSTEM\\KONFIG.SYS", konfig);
  sim.setFile("SYSTEM\\ZEVU.SYS", zevu);
  sim.addFault({"UPLOADB.DATA", printersim::FaultAction::Cut, 1, 1, {}, 4});
  run(93);
  EXPECT_EQ(boxTexts(), QStringList{"Die Sicherung der Druckereinstellungen konnte nicht durchgeführt werden."});
  EXPECT_EQ(log().last(), "STATUS 0 60 " + word);
  EXPECT_EQ(state.get().state, 60);
  EXPECT_EQ(sim.connectionCount(), 2);
}

TEST_F(BackupTest, ABackupStoppedInItsFetchGivesThePrinterBackOverANewConnection) {
  sim.setFile("SYSTEM\\KONFIG.SYS", konfig);
  // Late, but within the link's read limit.
  sim.addFault({"UPLOADB.DATA", printersim::FaultAction::Late, 1, 1, {}, 0, kTimeoutMs * 2 / 3});
  e.reset();
  auto* engine = startEngine();
  engine->JobCode = 93;
  ASSERT_TRUE(pumpUntil([&] { return count("UPLOADB SYSTEM\\KONFIG.SYS 8000") == 1; }));
  EXPECT_EQ(t.ControlThread(WorkerThreadKind::Xcom, 0), 1);
  EXPECT_EQ(log().last(), "STATUS 0 60 " + word);
  EXPECT_EQ(state.get().state, 60);
  EXPECT_GE(sim.connectionCount(), 2);
}

// ---- printers that take connections their own way --------------------------------

namespace {

// The backup against every kind of network printer.
class ConnectionsBackup : public BackupTest, public ::testing::WithParamInterface<printersim::ConnectionKind> {
 protected:
  void SetUp() override {
    testsupport::takeConnectionsAs(sim, GetParam());
    BackupTest::SetUp();
  }
  int slackMs() const { return testsupport::connectionKindSlackMs(GetParam()); }
};

}  // namespace

// A stop while the printer is late with the file's data: the printer still
// gets its state back, on a new connection, which one that takes no second
// connection while it sends the rest takes once it is done.
TEST_P(ConnectionsBackup, AStopInTheFetchStillGivesThePrinterBack) {
  sim.setFile("SYSTEM\\KONFIG.SYS", konfig);
  // Late, but within the link's read limit.
  sim.addFault({"UPLOADB.DATA", printersim::FaultAction::Late, 1, 1, {}, 0, kTimeoutMs * 2 / 3});
  e.reset();
  auto* engine = startEngine();
  // Once the engine has its connection: the printer refuses it while the
  // one it replaces is still open on its side.
  ASSERT_TRUE(passes(1));
  engine->JobCode = 93;
  ASSERT_TRUE(pumpUntil([&] { return count("UPLOADB SYSTEM\\KONFIG.SYS 8000") == 1; }))
      << log().join(" | ").toStdString() << " connections " << sim.connectionCount();
  // Counted once the printer has read the fetch: a pass may end before the
  // printer has accepted the engine's connection, which then counts later.
  const int connections = sim.connectionCount();
  EXPECT_EQ(t.ControlThread(WorkerThreadKind::Xcom, 0), 1);
  QElapsedTimer waited;
  waited.start();
  while (log().last() != "STATUS 0 60 " + word && waited.elapsed() < 5000 + slackMs()) QThread::msleep(5);
  EXPECT_EQ(log().last(), "STATUS 0 60 " + word) << log().join(" | ").toStdString();
  EXPECT_EQ(state.get().state, 60);
  // One new connection served, and no more.
  EXPECT_EQ(sim.connectionCount(), connections + 1) << log().join(" | ").toStdString();
  // The printer was taken out once and given back once.
  EXPECT_EQ(testsupport::sentMoreThanOnce(log()), "") << log().join(" | ").toStdString();
}

// The program's end while the printer is late with the file's data past
// the link's read limit (its 30 s against 40 s), and still busy sending it
// once the connection is closed: the end keeps its bound, and the printer
// gets its state back where it takes a line while it is busy. One that
// takes none until it is done (after the end's bound) cannot be reached.
TEST_P(ConnectionsBackup, AnEndInAFetchLatePastTheReadLimitKeepsItsBoundAndGivesThePrinterBack) {
  constexpr int kReadLimitMs = 20000, kLateMs = kReadLimitMs * 4 / 3, kEndBoundMs = 15000;
  sim.setFile("SYSTEM\\KONFIG.SYS", konfig);
  FormServiceEthernet().setDataReadTimeoutMs(kReadLimitMs);
  sim.addFault({"UPLOADB.DATA", printersim::FaultAction::Late, 1, 1, {}, 0, kLateMs});
  e.reset();
  auto* engine = startEngine();
  ASSERT_TRUE(passes(1));
  engine->JobCode = 93;
  ASSERT_TRUE(pumpUntil([&] { return count("UPLOADB SYSTEM\\KONFIG.SYS 8000") == 1; }))
      << log().join(" | ").toStdString();
  QElapsedTimer ending;
  ending.start();
  EXPECT_EQ(t.ControlThread(WorkerThreadKind::Xcom, 0), 1);
  EXPECT_LT(ending.elapsed(), kEndBoundMs);
  EXPECT_EQ(testsupport::sentMoreThanOnce(log()), "") << log().join(" | ").toStdString();
  if (!testsupport::takesALineWhileBusy(GetParam())) return;
  while (log().last() != "STATUS 0 60 " + word && ending.elapsed() < kLateMs + 5000 + slackMs()) QThread::msleep(5);
  EXPECT_EQ(log().last().toStdString(), ("STATUS 0 60 " + word).toStdString()) << log().join(" | ").toStdString();
  // The printer logs a line before it acts on it.
  QElapsedTimer acted;
  acted.start();
  while (state.get().state != 60 && acted.elapsed() < 5000) QThread::msleep(5);
  EXPECT_EQ(state.get().state, 60);
}

INSTANTIATE_TEST_SUITE_P(Backup, ConnectionsBackup, testsupport::AllConnectionKinds(),
                         testsupport::ConnectionKindTestName());
