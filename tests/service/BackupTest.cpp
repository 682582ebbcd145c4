// Backup and restore of the printer's configuration files through the pair
// of encrypted archives.
#include "common/ServiceFixture.h"

#include "common/FileMode.h"
#include "common/SyncTrace.h"
#include "printers/PrinterFileTransfer.h"
#include "model/UnitZipUnzip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

class BackupTest : public SteppedEngineFixture {
 protected:
  void SetUp() override {
    SteppedEngineFixture::SetUp();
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
