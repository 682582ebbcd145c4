// The PC backup file and its restore: what goes in, what comes back, and
// that a failure leaves the live data and older backups as they were.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <map>

#include "app/service/PcBackup.h"
#include "common/TempDir.h"
#include "model/UnitZipUnzip.h"

namespace {

using Tree = std::map<QString, QByteArray>;

// Every file below `folder`, by its path relative to it.
Tree snapshot(const QString& folder) {
  Tree t;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    t[QDir(folder).relativeFilePath(path)] = testsupport::readFile(path);
  }
  return t;
}

Tree only(const Tree& t, const QString& prefix) {
  Tree out;
  for (const auto& [k, v] : t)
    if (k.startsWith(prefix)) out[k] = v;
  return out;
}

class PcBackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Form_ZipUnzip = &zip;
    const QByteArray binary("\x00\x01\xff\xfe\r\n\x1a", 7);
    put("GROUPS/Rivezu50/Eier.gw5", "V06.00\r\n" + binary);
    put("GROUPS/Rivezu50/Schale/Text.w56", "Tür");
    put("BMP/Logo.bmp", binary.repeated(40));
    for (const QString& name : pcbackup::SettingsFiles()) put("CONFIG/" + name, name.toLatin1() + " alt");
    put("CONFIG/Rivezu50_20.ini", "V03.00\r\n01.01.2026\r\n08:00\r\n");
    put("CONFIG/Rivezu50_21.ini", "liste\r\n");
    put("SERVICE/KONFIG.zsys5", binary);
    put("LAYOUT/Halle.ly5", "layout");
    original = snapshot(root());
  }
  void TearDown() override { Form_ZipUnzip = nullptr; }

  QString root() const { return data.path(); }
  QString tmp() const { return data.path() + "/TMP/"; }
  void put(const QString& rel, const QByteArray& bytes) {
    ASSERT_TRUE(testsupport::writeFile(root() + "/" + rel, bytes));
  }
  // Changes every item of the live data.
  void changeEverything() {
    put("GROUPS/Rivezu50/Eier.gw5", "neu");
    put("GROUPS/Neu.gw5", "dazu");
    QFile::remove(root() + "/BMP/Logo.bmp");
    for (const QString& name : pcbackup::SettingsFiles()) put("CONFIG/" + name, "neu");
    put("CONFIG/Rivezu50_20.ini", "V03.00\r\n02.02.2026\r\n09:00\r\n");
    put("CONFIG/Eigenes.ini", "bleibt");
    put("SERVICE/KONFIG.zsys5", "neu");
    put("LAYOUT/Halle.ly5", "neu");
  }
  Tree withoutWork(const Tree& t) const {
    Tree out;
    for (const auto& [k, v] : t)
      if (!k.startsWith("TMP/")) out[k] = v;
    return out;
  }

  TForm_ZipUnzip zip;
  QTemporaryDir data;
  QTemporaryDir elsewhere;
  Tree original;
};

TEST_F(PcBackupTest, BackupThenRestoreBringsBackTheDataByteForByte) {
  const QString target = elsewhere.path() + "/" + pcbackup::DefaultFileName(QDateTime::currentDateTime()) + ".bak50";
  ASSERT_EQ(pcbackup::CreateBackup(root(), tmp(), target), 0);
  EXPECT_TRUE(testsupport::readFile(target).startsWith("LOCK_V0100 "));
  EXPECT_FALSE(QFile::exists(target + ".tmp"));

  changeEverything();
  const Tree changed = snapshot(root());
  pcbackup::Items all;
  all.groups = all.graphics = all.layout = all.settings = true;
  ASSERT_EQ(pcbackup::RestoreBackup(target, root(), tmp(), all), 0);
  const Tree now = withoutWork(snapshot(root()));
  for (const char* folder : {"GROUPS/", "BMP/", "LAYOUT/", "SERVICE/"})
    EXPECT_EQ(only(now, folder), only(original, folder)) << folder;
  for (const QString& name : pcbackup::SettingsFiles())
    EXPECT_EQ(now.at("CONFIG/" + name), original.at("CONFIG/" + name)) << name.toStdString();
  // The backup's own bookkeeping and other settings files stay as they are now.
  EXPECT_EQ(now.at("CONFIG/Rivezu50_20.ini"), changed.at("CONFIG/Rivezu50_20.ini"));
  EXPECT_EQ(now.at("CONFIG/Rivezu50_21.ini"), changed.at("CONFIG/Rivezu50_21.ini"));
  EXPECT_EQ(now.at("CONFIG/Eigenes.ini"), "bleibt");
  // No staging copies are left beside the live data.
  for (const auto& [k, v] : now) EXPECT_FALSE(k.contains(".new") || k.contains(".old")) << k.toStdString();
}

TEST_F(PcBackupTest, OnlyTheMarkedItemsAreReplaced) {
  const QString target = elsewhere.path() + "/b.bak50";
  ASSERT_EQ(pcbackup::CreateBackup(root(), tmp(), target), 0);
  changeEverything();
  const Tree changed = withoutWork(snapshot(root()));
  pcbackup::Items layoutOnly;
  layoutOnly.layout = true;
  ASSERT_EQ(pcbackup::RestoreBackup(target, root(), tmp(), layoutOnly), 0);
  Tree want = changed;
  want["LAYOUT/Halle.ly5"] = "layout";
  EXPECT_EQ(withoutWork(snapshot(root())), want);
}

TEST_F(PcBackupTest, ADamagedOrForeignSourceChangesNothing) {
  const QString target = elsewhere.path() + "/b.bak50";
  ASSERT_EQ(pcbackup::CreateBackup(root(), tmp(), target), 0);
  changeEverything();
  const Tree changed = withoutWork(snapshot(root()));
  QByteArray bytes = testsupport::readFile(target);
  struct Case {
    const char* name;
    QByteArray content;
    int code;
  };
  QByteArray flipped = bytes;
  flipped[bytes.size() / 2] = char(flipped[bytes.size() / 2] ^ 0x01);
  const Case cases[] = {{"one flipped byte", flipped, -3},
                        {"cut short", bytes.left(bytes.size() - 10), -3},
                        {"not a backup", "Hallo", -3},
                        {"locked file that is no archive", QByteArray()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QByteArray content = c.content;
    int code = c.code;
    if (content.isEmpty()) {
      // A correctly locked file whose content is not a zip archive.
      const QString plain = elsewhere.path() + "/plain.txt";
      ASSERT_TRUE(testsupport::writeFile(plain, "kein Archiv"));
      ASSERT_EQ(zip.LockFile(plain, elsewhere.path() + "/locked.bak50"), 0);
      content = testsupport::readFile(elsewhere.path() + "/locked.bak50");
      code = -4;
    }
    const QString source = elsewhere.path() + "/source.bak50";
    ASSERT_TRUE(testsupport::writeFile(source, content));
    pcbackup::Items all;
    all.groups = all.graphics = all.layout = all.settings = true;
    EXPECT_EQ(pcbackup::RestoreBackup(source, root(), tmp(), all), code);
    EXPECT_EQ(withoutWork(snapshot(root())), changed);
  }
  EXPECT_EQ(pcbackup::RestoreBackup(elsewhere.path() + "/fehlt.bak50", root(), tmp(), {}), -2);
}

TEST_F(PcBackupTest, ASwapThatFailsHalfWayPutsEverythingBack) {
  const QString target = elsewhere.path() + "/b.bak50";
  ASSERT_EQ(pcbackup::CreateBackup(root(), tmp(), target), 0);
  changeEverything();
  const Tree changed = withoutWork(snapshot(root()));
  // Groups, graphics and two settings files are already swapped when the
  // third settings file cannot be put in place.
  pcbackup::SetRenameFunction([](const QString& from, const QString& to) {
    if (from.endsWith("Rivezu50_1.ini.new")) return false;
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
  });
  pcbackup::Items all;
  all.groups = all.graphics = all.layout = all.settings = true;
  EXPECT_EQ(pcbackup::RestoreBackup(target, root(), tmp(), all), -6);
  pcbackup::SetRenameFunction(nullptr);
  EXPECT_EQ(withoutWork(snapshot(root())), changed);
  for (const auto& [k, v] : withoutWork(snapshot(root())))
    EXPECT_FALSE(k.contains(".new") || k.contains(".old")) << k.toStdString();
  EXPECT_FALSE(QFileInfo::exists(root() + "/GROUPS.old"));
}

TEST_F(PcBackupTest, AFailedBackupKeepsTheOlderFileAtTheTarget) {
  const QString target = elsewhere.path() + "/alt.bak50";
  ASSERT_TRUE(testsupport::writeFile(target, "ältere Sicherung"));
  QTemporaryDir empty;
  EXPECT_EQ(pcbackup::CreateBackup(empty.path(), empty.path() + "/TMP/", target), -2);
  EXPECT_EQ(testsupport::readFile(target), "ältere Sicherung");
  // A target whose folder does not exist.
  EXPECT_EQ(pcbackup::CreateBackup(root(), tmp(), elsewhere.path() + "/fehlt/x.bak50"), -4);
}

TEST_F(PcBackupTest, EachRunWorksInAFreshFolderOfItsOwn) {
  // Work files of an earlier run (or someone else's) under fixed names are
  // neither used nor followed.
  put("TMP/SICHERN/BACKUP.ZIP", "fremd");
  put("TMP/HERSTELLEN/RESTORE.BAK50", "fremd");
  const QString target = elsewhere.path() + "/b.bak50";
  ASSERT_EQ(pcbackup::CreateBackup(root(), tmp(), target), 0);
  pcbackup::Items layoutOnly;
  layoutOnly.layout = true;
  EXPECT_EQ(pcbackup::RestoreBackup(target, root(), tmp(), layoutOnly), 0);
  EXPECT_EQ(testsupport::readFile(root() + "/TMP/SICHERN/BACKUP.ZIP"), "fremd");
  EXPECT_EQ(testsupport::readFile(root() + "/TMP/HERSTELLEN/RESTORE.BAK50"), "fremd");
}

TEST(PcBackupName, DefaultNameCarriesDateAndTime) {
  EXPECT_EQ(pcbackup::DefaultFileName(QDateTime(QDate(2026, 3, 7), QTime(9, 5))), "D20260307_T0905");
}

}  // namespace
