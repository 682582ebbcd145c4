// The PC backup file and its restore: what goes in, what comes back, and
// that a failure leaves the live data and older backups as they were.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <thread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "app/service/PcBackup.h"
#include "common/TempDir.h"
#include "model/UnitZipUnzip.h"
#include "platform/MessageService.h"
#include "platform/Settings.h"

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
  void TearDown() override {
    Form_ZipUnzip = nullptr;
    platform::Settings::instance().reset();
  }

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
  // Working names of a run ("<name>.neu-XXXXXX", "<name>.alt-XXXXXX") left
  // anywhere below the data root but TMP, files and folders alike.
  QStringList workingNamesBeside() const {
    QStringList out;
    QDirIterator it(root(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString rel = QDir(root()).relativeFilePath(it.next());
      if (!rel.startsWith("TMP/") && (rel.contains(".neu-") || rel.contains(".alt-"))) out << rel;
    }
    return out;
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
  EXPECT_EQ(workingNamesBeside(), QStringList());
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
    if (QFileInfo(from).fileName().startsWith("Rivezu50_1.ini.neu-")) return false;
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
  });
  pcbackup::Items all;
  all.groups = all.graphics = all.layout = all.settings = true;
  EXPECT_EQ(pcbackup::RestoreBackup(target, root(), tmp(), all), -6);
  pcbackup::SetRenameFunction(nullptr);
  EXPECT_EQ(withoutWork(snapshot(root())), changed);
  EXPECT_EQ(workingNamesBeside(), QStringList());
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

TEST_F(PcBackupTest, ABackupTheRestoreWouldRefuseIsRefusedFirstAndSaysWhichBound) {
  // What the data as set up makes: its entries, its bytes, its largest file
  // (BMP/Logo.bmp, 280 bytes).
  UnzipTally all;
  ASSERT_EQ(pcbackup::CreateBackup(root(), tmp(), elsewhere.path() + "/probe.bak50"), 0);
  ASSERT_EQ(zip.UnlockFile(elsewhere.path() + "/probe.bak50", elsewhere.path() + "/probe.zip"), 0);
  ASSERT_EQ(zip.Measure(elsewhere.path() + "/probe.zip", all), 0);
  struct Case {
    const QString* key;
    qint64 bound;
    const char* says;
    const char* backupNames;
  };
  ASSERT_EQ(all.largestFile, 280);
  const Case cases[] = {
      {&platform::SettingKey::UnzipMaxEntries, all.entries - 1, "Zu viele Dateien und Ordner: ", ""},
      {&platform::SettingKey::UnpackMaxFileBytes, all.largestFile - 1, "Datei zu groß", "(BMP/Logo.bmp): 280 Bytes"},
      {&platform::SettingKey::UnzipMaxTotalBytes, all.totalBytes - 1, "Zu viele Daten: ", ""},
  };
  const QString target = elsewhere.path() + "/b.bak50";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    platform::Settings::instance().reset();
    platform::Settings::instance().setValue(*c.key, QString::number(c.bound));
    QDir(tmp()).removeRecursively();
    QString reason;
    EXPECT_EQ(pcbackup::CreateBackup(root(), tmp(), target, &reason), -6);
    EXPECT_TRUE(reason.startsWith(c.says)) << reason.toStdString();
    EXPECT_TRUE(reason.contains(c.backupNames)) << reason.toStdString();
    EXPECT_TRUE(reason.contains("(höchstens " + QString::number(c.bound))) << reason.toStdString();
    // Nothing written: no target, not even a work folder.
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_FALSE(QFileInfo::exists(tmp()));
    // Exactly at the bound the backup is made, and the restore takes it.
    platform::Settings::instance().setValue(*c.key, QString::number(c.bound + 1));
    ASSERT_EQ(pcbackup::CreateBackup(root(), tmp(), target, &reason), 0) << reason.toStdString();
    pcbackup::Items groups;
    groups.groups = true;
    EXPECT_EQ(pcbackup::RestoreBackup(target, root(), tmp(), groups, &reason), 0) << reason.toStdString();
    // A restore under a lower bound than the backup's names the bound.
    platform::Settings::instance().setValue(*c.key, QString::number(c.bound));
    EXPECT_EQ(pcbackup::RestoreBackup(target, root(), tmp(), groups, &reason), -7);
    EXPECT_TRUE(reason.startsWith(c.says)) << reason.toStdString();
    QFile::remove(target);
  }
}

TEST_F(PcBackupTest, OnlyWorkingNamesOfTheRunAreEverDeleted) {
  // The user's own files under names that a fixed working name would take.
  const QString target = elsewhere.path() + "/b.bak50";
  const std::map<QString, QByteArray> own = {
      {root() + "/GROUPS.old/a.gw5", "eigen 1"},         {root() + "/GROUPS.new/b.gw5", "eigen 2"},
      {root() + "/CONFIG/Rivezu50.ini.old", "eigen 3"},  {root() + "/CONFIG/Rivezu50.ini.new", "eigen 4"},
      {root() + "/SERVICE.old", "eigen 5"},              {root() + "/BMP.new", "eigen 6"},
      {target + ".tmp", "eigen 7"},                      {target + ".neu", "eigen 8"},
  };
  for (const auto& [path, bytes] : own) ASSERT_TRUE(testsupport::writeFile(path, bytes));
  ASSERT_EQ(pcbackup::CreateBackup(root(), tmp(), target), 0);
  changeEverything();
  pcbackup::Items all;
  all.groups = all.graphics = all.layout = all.settings = true;
  ASSERT_EQ(pcbackup::RestoreBackup(target, root(), tmp(), all), 0);
  // And a restore whose swap fails half-way, which undoes what it did.
  pcbackup::SetRenameFunction([](const QString& from, const QString& to) {
    if (QFileInfo(from).fileName().startsWith("SERVICE.neu-")) return false;
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
  });
  EXPECT_EQ(pcbackup::RestoreBackup(target, root(), tmp(), all), -6);
  pcbackup::SetRenameFunction(nullptr);
  for (const auto& [path, bytes] : own) EXPECT_EQ(testsupport::readFile(path), bytes) << path.toStdString();
  EXPECT_EQ(workingNamesBeside(), QStringList());
  QStringList besideTarget = QDir(elsewhere.path()).entryList({"b.bak50.*"}, QDir::Files);
  besideTarget.sort();
  EXPECT_EQ(besideTarget, (QStringList{"b.bak50.neu", "b.bak50.tmp"}));
}

TEST_F(PcBackupTest, TheSiteSettingsStayOutOfTheBackupAndItsFilesAreTheOwnersOnly) {
  put("CONFIG/Settings.ini", "FtpPassword=geheim\r\nArchivePassword=auch\r\n");
  const QString target = elsewhere.path() + "/b.bak50";
  ASSERT_EQ(pcbackup::CreateBackup(root(), tmp(), target), 0);
  // Owner, group and others (Qt's "user" bits only repeat the caller's).
  const QFileDevice::Permissions mask(0x7077);
  EXPECT_EQ(QFile::permissions(target) & mask, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  EXPECT_EQ(QFile::permissions(tmp()) & mask, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  // The archive carries every other file of CONFIG, not the settings file.
  QTemporaryDir out;
  ASSERT_EQ(zip.UnlockFile(target, out.path() + "/b.zip"), 0);
  ASSERT_EQ(zip.Unzip(out.path() + "/b.zip", out.path() + "/x", TForm_ZipUnzip::ArchivePassword()), 0);
  const Tree packed = snapshot(out.path() + "/x");
  EXPECT_EQ(packed.count("CONFIG/Settings.ini"), 0u);
  EXPECT_EQ(packed.at("CONFIG/Rivezu50_21.ini"), "liste\r\n");
  for (const auto& [k, v] : packed) EXPECT_FALSE(v.contains("geheim")) << k.toStdString();
  // A restore of the settings leaves the site's file as it is.
  put("CONFIG/Settings.ini", "FtpPassword=neu\r\n");
  pcbackup::Items settings;
  settings.settings = true;
  ASSERT_EQ(pcbackup::RestoreBackup(target, root(), tmp(), settings), 0);
  EXPECT_EQ(testsupport::readFile(root() + "/CONFIG/Settings.ini"), "FtpPassword=neu\r\n");
}

TEST_F(PcBackupTest, ASettingsFileMissingFromTheBackupIsDeletedAtRestore) {
  QFile::remove(root() + "/CONFIG/Rivezu50_3.ini");
  QFile::remove(root() + "/CONFIG/Rivezu50_5.ini");
  const QString target = elsewhere.path() + "/b.bak50";
  ASSERT_EQ(pcbackup::CreateBackup(root(), tmp(), target), 0);
  changeEverything();
  pcbackup::Items settings;
  settings.settings = true;
  ASSERT_EQ(pcbackup::RestoreBackup(target, root(), tmp(), settings), 0);
  EXPECT_FALSE(QFileInfo::exists(root() + "/CONFIG/Rivezu50_3.ini"));
  EXPECT_FALSE(QFileInfo::exists(root() + "/CONFIG/Rivezu50_5.ini"));
  EXPECT_EQ(testsupport::readFile(root() + "/CONFIG/Rivezu50_4.ini"), "Rivezu50_4.ini alt");
  EXPECT_EQ(testsupport::readFile(root() + "/CONFIG/Eigenes.ini"), "bleibt");

  // A backup without any CONFIG leaves the live settings files alone.
  QTemporaryDir bare;
  ASSERT_TRUE(testsupport::writeFile(bare.path() + "/GROUPS/a.gw5", "x"));
  ASSERT_EQ(pcbackup::CreateBackup(bare.path(), bare.path() + "/TMP/", target), 0);
  const Tree before = withoutWork(snapshot(root()));
  ASSERT_EQ(pcbackup::RestoreBackup(target, root(), tmp(), settings), 0);
  EXPECT_EQ(withoutWork(snapshot(root())), before);
}

// A restore stopped at any moment (its process killed) and the program's next
// start: every item is then all old or all new, the user is told which, and
// nothing of the stopped run is left.
class PcRestoreStopTest : public PcBackupTest {
 protected:
  void SetUp() override {
    PcBackupTest::SetUp();
    // Items of every kind: replaced, added (only the backup has
    // Rivezu50_2.ini), deleted (only the live data has Rivezu50_5.ini).
    QFile::remove(root() + "/CONFIG/Rivezu50_5.ini");
    ASSERT_EQ(pcbackup::CreateBackup(root(), tmp(), target()), 0);
    changeEverything();
    QFile::remove(root() + "/CONFIG/Rivezu50_2.ini");
    changed = withoutWork(snapshot(root()));
    // What a restore that runs to its end makes.
    ASSERT_EQ(restoreAll(), 0);
    restored = withoutWork(snapshot(root()));
    ASSERT_NE(restored, changed);
    resetTo(changed);
  }

  QString target() const { return elsewhere.path() + "/b.bak50"; }
  QString journal() const { return root() + "/~HERSTELLEN.JNL"; }
  int restoreAll() {
    pcbackup::Items all;
    all.groups = all.graphics = all.layout = all.settings = true;
    return pcbackup::RestoreBackup(target(), root(), tmp(), all);
  }
  void resetTo(const Tree& t) {
    for (const QFileInfo& e : QDir(root()).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                         QDir::NoDotAndDotDot)) {
      if (e.isDir() && !e.isSymLink()) ASSERT_TRUE(QDir(e.filePath()).removeRecursively());
      else ASSERT_TRUE(QFile::remove(e.filePath()));
    }
    for (const auto& [k, v] : t) put(k, v);
  }
  // The renames of one whole restore.
  int renamesOfARestore() {
    int n = 0;
    pcbackup::SetRenameFunction([&n](const QString& from, const QString& to) {
      ++n;
      return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    });
    EXPECT_EQ(restoreAll(), 0);
    pcbackup::SetRenameFunction(nullptr);
    resetTo(changed);
    return n;
  }
  // Runs `work` in a child process that is killed at its rename `stopAt`
  // (counted from 1): before it, or with `after` right after it. 0 lets it
  // run. True when the child was killed, false when it ended by itself.
  static bool inChild(const std::function<void()>& work, int stopAt = 0, bool after = false) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      int n = 0;
      if (stopAt > 0) {
        pcbackup::SetRenameFunction([&n, stopAt, after](const QString& from, const QString& to) {
          if (++n == stopAt && !after) ::raise(SIGKILL);
          const bool ok = std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
          if (n == stopAt) ::raise(SIGKILL);
          return ok;
        });
      }
      work();
      ::_exit(0);
    }
    return waitChild(pid);
  }
  static bool waitChild(pid_t pid) {
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), SIGKILL);
      return true;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return false;
  }
  // The next start settles what a stopped run left; returns what it did.
  pcbackup::Settled startAgainAndCheck() {
    const bool stopped = QFileInfo::exists(journal());
    boxes.clear();
    const pcbackup::Settled settled = pcbackup::SettleStoppedRestore(root());
    const Tree now = withoutWork(snapshot(root()));
    const bool isOld = now == changed;
    const bool isNew = now == restored;
    EXPECT_TRUE(isOld || isNew) << "the live data is neither the old nor the new";
    if (!stopped) {
      EXPECT_EQ(settled, pcbackup::Settled::Nothing);
      EXPECT_TRUE(boxes.boxes().empty());
    } else {
      EXPECT_EQ(settled, isNew ? pcbackup::Settled::Completed : pcbackup::Settled::RolledBack);
      const auto shown = boxes.boxes();
      EXPECT_EQ(shown.size(), 1u);
      if (shown.size() == 1) {
        EXPECT_EQ(shown[0].kind, isNew ? platform::MessageKind::Information : platform::MessageKind::Warning)
            << shown[0].text.toStdString();
        EXPECT_TRUE(shown[0].text.contains(isNew ? "zu Ende geführt" : "rückgängig gemacht"))
            << shown[0].text.toStdString();
      }
    }
    // Nothing of the stopped run is left.
    EXPECT_EQ(workingNamesBeside(), QStringList());
    EXPECT_EQ(QDir(tmp()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(QDir(root()).entryList({"~HERSTELLEN*"}, QDir::AllEntries | QDir::Hidden), QStringList());
    return settled;
  }

  platform::ScopedMessageRecorder boxes;  // the children's boxes too
  Tree changed;
  Tree restored;
};

TEST_F(PcRestoreStopTest, AKillAtEveryRenameIsSettledAtTheNextStart) {
  const int renames = renamesOfARestore();
  ASSERT_GT(renames, 10);
  std::map<pcbackup::Settled, int> seen;
  for (int k = 1; k <= renames; ++k) {
    for (const bool after : {false, true}) {
      SCOPED_TRACE(QString("rename %1 %2").arg(k).arg(after ? "done" : "not done").toStdString());
      resetTo(changed);
      EXPECT_TRUE(inChild([this] { restoreAll(); }, k, after));
      ++seen[startAgainAndCheck()];
    }
  }
  // Both directions were taken (the last swap's kill completes).
  EXPECT_GT(seen[pcbackup::Settled::RolledBack], 0);
  EXPECT_GT(seen[pcbackup::Settled::Completed], 0);
  // The data root takes a restore again afterwards.
  EXPECT_EQ(restoreAll(), 0);
  EXPECT_EQ(withoutWork(snapshot(root())), restored);
}

TEST_F(PcRestoreStopTest, KillsAtRandomMomentsAreSettledAtTheNextStart) {
  // How long a whole restore takes in a child here.
  QElapsedTimer clock;
  clock.start();
  ASSERT_FALSE(inChild([this] { restoreAll(); }));
  const qint64 whole = std::max<qint64>(clock.nsecsElapsed() / 1000, 1000);
  resetTo(changed);
  const unsigned seed = std::random_device()();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<qint64> moment(0, whole + whole / 10);
  for (int i = 0; i < 60; ++i) {
    SCOPED_TRACE("kill " + std::to_string(i));
    resetTo(changed);
    const pid_t pid = ::fork();
    if (pid == 0) {
      restoreAll();
      ::_exit(0);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    ::kill(pid, SIGKILL);
    waitChild(pid);
    startAgainAndCheck();
  }
}

TEST_F(PcRestoreStopTest, AKillWhileSettlingIsSettledTheSameWayAtTheStartAfter) {
  // Stopped in the middle of the swaps (the third swap rename after the
  // journal's three): rolled back. Then the settling is itself killed at
  // each of its renames.
  const int midSwap = 6;
  for (int j = 1;; ++j) {
    SCOPED_TRACE("settling stopped at rename " + std::to_string(j));
    resetTo(changed);
    ASSERT_TRUE(inChild([this] { restoreAll(); }, midSwap, true));
    ASSERT_TRUE(QFileInfo::exists(journal()));
    ASSERT_NE(withoutWork(snapshot(root())), changed);
    const bool killed = inChild([this] { pcbackup::SettleStoppedRestore(root()); }, j, j % 2 == 0);
    if (killed) {
      EXPECT_EQ(startAgainAndCheck(), pcbackup::Settled::RolledBack);
    } else {
      // It ran to its end: all its renames have been stopped at once.
      EXPECT_EQ(withoutWork(snapshot(root())), changed);
      EXPECT_GT(j, 2);
      break;
    }
  }
}

TEST_F(PcRestoreStopTest, ARestoreThatCannotPutBackLeavesItToTheNextStart) {
  // The last swap fails, and so does putting the groups back: the restore
  // says so and keeps its journal; the next start puts everything back.
  pcbackup::SetRenameFunction([](const QString& from, const QString& to) {
    const QString name = QFileInfo(from).fileName();
    if (name.startsWith("SERVICE.neu-") || (name == "GROUPS" && QFileInfo(to).fileName().startsWith("GROUPS.neu-")))
      return false;
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
  });
  QString reason;
  pcbackup::Items all;
  all.groups = all.graphics = all.layout = all.settings = true;
  EXPECT_EQ(pcbackup::RestoreBackup(target(), root(), tmp(), all, &reason), -6);
  pcbackup::SetRenameFunction(nullptr);
  EXPECT_TRUE(reason.contains("nächsten Start")) << reason.toStdString();
  EXPECT_TRUE(QFileInfo::exists(journal()));
  // No second restore over an unsettled one.
  EXPECT_EQ(pcbackup::RestoreBackup(target(), root(), tmp(), all, &reason), -8);
  EXPECT_EQ(startAgainAndCheck(), pcbackup::Settled::RolledBack);
}

TEST_F(PcRestoreStopTest, ADamagedJournalIsReportedAndNothingIsTouched) {
  ASSERT_TRUE(inChild([this] { restoreAll(); }, 6, true));
  const QByteArray good = testsupport::readFile(journal());
  const QString text = QString::fromUtf8(good);
  const QString token = text.section("TOKEN\t", 1).section('\n', 0, 0);
  ASSERT_FALSE(token.isEmpty());
  const QString groups = "ITEM\tREPLACE\tGROUPS\tGROUPS.neu-" + token + "\tGROUPS.alt-" + token;
  ASSERT_TRUE(text.contains(groups)) << text.toStdString();
  struct Case {
    const char* name;
    QString journal;
  };
  const Case cases[] = {
      {"cut short", QString(text).remove("END\n")},
      {"empty", QString()},
      {"an item outside the data",
       QString(text).replace(groups, "ITEM\tREPLACE\t../GROUPS\t../GROUPS.neu-" + token + "\t../GROUPS.alt-" + token)},
      {"a working name not of the run", QString(text).replace("GROUPS.alt-" + token, "LAYOUT")},
      {"a token that is a path", QString(text).replace(token, "../x")},
      {"a work folder outside TMP", QString(text).replace("/TMP/HERSTELLEN-", "/GROUPS/HERSTELLEN-")},
      {"an unknown phase", QString(text).replace("PHASE\tSWAPPING", "PHASE\tDONE")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(testsupport::writeFile(journal(), c.journal.toUtf8()));
    const Tree before = snapshot(root());
    const QStringList names = QDir(root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    boxes.clear();
    EXPECT_EQ(pcbackup::SettleStoppedRestore(root()), pcbackup::Settled::Failed);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].kind, platform::MessageKind::Error);
    EXPECT_TRUE(boxes.boxes()[0].text.contains("beschädigt")) << boxes.boxes()[0].text.toStdString();
    EXPECT_EQ(snapshot(root()), before);
    EXPECT_EQ(QDir(root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), names);
  }
  ASSERT_TRUE(testsupport::writeFile(journal(), good));
  EXPECT_EQ(startAgainAndCheck(), pcbackup::Settled::RolledBack);
}

TEST(PcBackupName, DefaultNameCarriesDateAndTime) {
  EXPECT_EQ(pcbackup::DefaultFileName(QDateTime(QDate(2026, 3, 7), QTime(9, 5))), "D20260307_T0905");
}

}  // namespace
