// Whole-file writes: files the user keeps are synced before they replace the
// old file; throw-away files below TMP are not, and both replace the target
// whole or leave it as it was.
#include "common/FileSizeLimit.h"
#include "common/LiveProcess.h"
#include "common/TempDir.h"
#include "platform/FileSync.h"
#include "platform/TextList.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <csignal>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::readFile;

namespace {

class WholeFile : public ::testing::Test {
 protected:
  void SetUp() override {
    QDir().mkpath(root.path() + "/TMP/WORK");
    QDir().mkpath(root.path() + "/GROUPS/Rivezu50");
    platform::setFileWriteObserver([this](const QString& p, bool sync) {
      if (sync) synced << p;
    });
  }
  void TearDown() override { platform::setFileWriteObserver({}); }
  QStringList leftovers(const QString& folder) const {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  }
  testsupport::ScopedDataRoot root;
  QStringList synced;
};

TEST_F(WholeFile, OnlyFilesOutsideTmpAreSynced) {
  struct Case {
    const char* path;  // below the data root
    bool synced;
  };
  const Case cases[] = {
      {"/TMP/DT001.CRC", false},
      {"/TMP/WORK/LINE1_1.w56", false},
      {"/TMP/../GROUPS/Rivezu50/LINE1.gw5", true},  // leaves TMP again
      {"/GROUPS/Rivezu50/LINE1_1.w56", true},
      {"/TMPX.ini", true},  // only the folder itself counts
  };
  for (const Case& c : cases) {
    synced.clear();
    const QString path = root.path() + c.path;
    ASSERT_TRUE(platform::writeWholeFile(path, "one")) << c.path;
    ASSERT_TRUE(platform::writeWholeFile(path, "two")) << c.path;
    EXPECT_EQ(readFile(path), QByteArray("two")) << c.path;
    EXPECT_EQ(!synced.isEmpty(), c.synced) << c.path;
  }
  // No temporary file stays behind either way.
  EXPECT_EQ(leftovers(root.path() + "/TMP"), QStringList({"DT001.CRC"}));
  EXPECT_EQ(leftovers(root.path() + "/GROUPS/Rivezu50"), QStringList({"LINE1.gw5", "LINE1_1.w56"}));
}

TEST_F(WholeFile, ScratchFilesGetTheUsualPermissions) {
  // Working copies are copied beside the group with their permissions: a
  // file only its owner may read would lock other users out of the group.
  const QString kept = root.path() + "/GROUPS/kept.w56", scratch = root.path() + "/TMP/WORK/scratch.w56";
  ASSERT_TRUE(platform::writeWholeFile(kept, "x"));
  ASSERT_TRUE(platform::writeWholeFile(scratch, "x"));
  EXPECT_EQ(QFileInfo(scratch).permissions(), QFileInfo(kept).permissions());
}

TEST_F(WholeFile, AFailedWriteLeavesTheOldFile) {
  for (const QString folder : {root.path() + "/TMP", root.path() + "/GROUPS"}) {
    // A folder in the way of the rename: the write fails and the folder stays.
    const QString blocked = folder + "/blocked";
    ASSERT_TRUE(QDir().mkpath(blocked + "/inside"));
    EXPECT_FALSE(platform::writeWholeFile(blocked, "x")) << folder.toStdString();
    EXPECT_TRUE(QFileInfo(blocked + "/inside").isDir());
    // A missing folder.
    EXPECT_FALSE(platform::writeWholeFile(folder + "/missing/file", "x"));
    EXPECT_FALSE(QFileInfo::exists(folder + "/missing"));
  }
  EXPECT_EQ(leftovers(root.path() + "/TMP"), QStringList());
}

TEST_F(WholeFile, TextListsFollowTheSameRule) {
  ASSERT_TRUE(platform::saveTextList(root.path() + "/TMP/WORK/index.txt", {"a"}));
  EXPECT_TRUE(synced.isEmpty());
  ASSERT_TRUE(platform::saveTextList(root.path() + "/GROUPS/Rivezu50/LINE1.gw5", {"V06.00"}));
  EXPECT_EQ(synced, QStringList({root.path() + "/GROUPS/Rivezu50/LINE1.gw5"}));
  EXPECT_EQ(readFile(root.path() + "/GROUPS/Rivezu50/LINE1.gw5"), QByteArray("V06.00\r\n"));
}

// A write that runs out of room (here: a file-size limit, which fails the
// write like a full disk) reports failure and keeps the old file, however
// small the new content: no byte may wait in a buffer and be lost after the
// old file is gone.
TEST_F(WholeFile, AWriteThatDoesNotFitKeepsTheOldFileAndFails) {
  struct Case {
    int size;
    rlim_t limit;
    bool fits;
  };
  const Case cases[] = {
      {66, 0, false},     {66, 65, false},      {5000, 0, false},     {5000, 4096, false},
      {5000, 4999, false}, {20000, 4096, false}, {100000, 0, false},   {66, 4096, true},
      {5000, 5000, true},
  };
  const QByteArray old = "V06.00\r\nold\r\n";
  for (const QString folder : {root.path() + "/GROUPS/Rivezu50", root.path() + "/TMP/WORK"}) {
    for (const Case& c : cases) {
      for (const bool asTextList : {false, true}) {
        SCOPED_TRACE(testing::Message() << folder.toStdString() << " size " << c.size << " limit " << c.limit
                                        << (asTextList ? " text list" : " bytes"));
        const QString path = folder + "/LINE1.gw5";
        ASSERT_TRUE(platform::writeWholeFile(path, old));
        // One line of the size, line break included.
        const QByteArray bytes = QByteArray(c.size - 2, 'x') + "\r\n";
        bool written = false;
        {
          testsupport::ScopedFileSizeLimit limit(c.limit);
          ASSERT_TRUE(limit.active());
          written = asTextList ? platform::saveTextList(path, {QString(c.size - 2, 'x')})
                               : platform::writeWholeFile(path, bytes);
        }
        EXPECT_EQ(written, c.fits);
        EXPECT_EQ(readFile(path), c.fits ? bytes : old);
        EXPECT_EQ(leftovers(folder), QStringList({"LINE1.gw5"}));
      }
    }
  }
}

TEST_F(WholeFile, PermissionsOfANewOrReplacedFile) {
  const QString path = root.path() + "/GROUPS/Rivezu50/LINE1.gw5";
  const auto modeOf = [](const QString& p) {
    struct stat st {};
    return ::stat(QFile::encodeName(p).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
  };
  // A replaced file keeps what its owner gave it.
  ASSERT_TRUE(platform::writeWholeFile(path, "one"));
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
  ASSERT_TRUE(platform::writeWholeFile(path, "two"));
  EXPECT_EQ(modeOf(path), 0640);
  // Owner-only files are never readable by others, not even for a moment
  // before their rename: the temporary file is created that way.
  for (const QString p : {path, root.path() + "/GROUPS/new.ini", root.path() + "/TMP/WORK/new.ini"}) {
    ASSERT_TRUE(platform::writeWholeFile(p, "secret", platform::FileAccess::OwnerOnly)) << p.toStdString();
    EXPECT_EQ(modeOf(p), 0600) << p.toStdString();
  }
}

TEST_F(WholeFile, ALinkAtThePathIsReplacedNotWrittenThrough) {
  const QString outside = root.path() + "/outside.txt";
  ASSERT_TRUE(testsupport::writeFile(outside, "fremd"));
  for (const QString folder : {root.path() + "/GROUPS/Rivezu50", root.path() + "/TMP/WORK"}) {
    const QString link = folder + "/~FETCHED.UPD";
    QFile::remove(link);
    ASSERT_TRUE(QFile::link(outside, link));
    ASSERT_TRUE(platform::saveTextList(link, {"setup.bin"})) << folder.toStdString();
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readFile(link), QByteArray("setup.bin\r\n"));
    EXPECT_EQ(readFile(outside), QByteArray("fremd"));
  }
}

// A process killed while it writes a file it keeps leaves the old or the new
// file, whole, and at most the named working file of a kill between its link
// and its rename, which the start's clean-up of that file's folder removes.
TEST_F(WholeFile, AKilledWriterLeavesAWholeFileAndNothingPastTheStartsCleanUp) {
  const QString folder = root.path() + "/GROUPS/Rivezu50";
  const QString path = folder + "/G.gw5";
  const QByteArray before(1000, 'A');
  const QByteArray after(8 << 20, 'B');
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(platform::writeWholeFile(path, before));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (;;) platform::writeWholeFile(path, after);
    }
    ::usleep(useconds_t(30000 + 20000 * round));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    const QByteArray now = readFile(path);
    EXPECT_TRUE(now == before || now == after) << "round " << round << ": " << now.size() << " bytes";
    for (const QString& name : leftovers(folder)) {
      if (name == "G.gw5") continue;
      EXPECT_EQ(platform::cutOffWriteProcess(name), qint64(child)) << "round " << round << ": " << name.toStdString();
      EXPECT_EQ(platform::cutOffWriteTarget(name), "G.gw5") << "round " << round;
    }
    platform::removeCutOffWrites(folder, {"G.gw5"});
    EXPECT_EQ(leftovers(folder), QStringList({"G.gw5"})) << "round " << round;
  }
}

// A working file named with a process number under which a process runs
// now stays while that process may be its writer (it started before the
// file was written); one whose number was given again to a process that
// started after the file was last written (after a restart, on a busy
// machine) goes, by the start's sweep of cut-off writes and by the sweep of
// any working file that names its process.
TEST_F(WholeFile, AWorkingFileWhoseProcessNumberIsGivenAgainGoes) {
  const QString folder = root.path() + "/GROUPS/Rivezu50/";
  const testsupport::LiveProcess writer;
  ASSERT_TRUE(writer.running());
  const QString running = QStringLiteral("Startup.ini.~%1-1").arg(writer.pid());
  const QString sameWriter = QStringLiteral("Rivezu50.ini.~%1-2").arg(writer.pid());
  const testsupport::LiveProcess later;
  ASSERT_TRUE(later.running());
  const QString givenAgain = QStringLiteral("Rivezu50.ini.~%1-3").arg(later.pid());
  const auto lay = [&] {
    for (const QString& n : {running, sameWriter, givenAgain}) ASSERT_TRUE(testsupport::writeFile(folder + n, "cut off"));
    // Left before the process under its number started.
    ASSERT_TRUE(testsupport::writtenEarlier(folder + givenAgain, 3600));
  };
  // By their number alone, as the sweep of TMP's job files and notes asks.
  const auto numbered = [](const QString& name) { return platform::cutOffWriteProcess(name); };

  lay();
  QStringList found = platform::filesOfEndedProcesses(folder, numbered);
  EXPECT_EQ(found, QStringList{givenAgain});
  EXPECT_EQ(platform::removeFilesOfEndedProcesses(folder, numbered), QStringList{givenAgain});
  EXPECT_EQ(leftovers(folder), (QStringList{sameWriter, running}));

  lay();
  EXPECT_EQ(platform::removeCutOffWrites(folder, {"Startup.ini", "Rivezu50.ini"}), QStringList{givenAgain});
  EXPECT_EQ(leftovers(folder), (QStringList{sameWriter, running}));
}

// The recovery of a cut-off save finds the write's leftover by its name.
TEST(CutOffWrite, TheTemporaryNameGivesItsTarget) {
  const std::pair<QString, QString> cases[] = {
      {".~journal~G.gw5.~19245-1718", ".~journal~G.gw5"},
      {"G_3.w56.~1-2", "G_3.w56"},
      {"G.gw5", ""},
      {"G.gw5.~12-", ""},
      {"G.gw5.~-3", ""},
      {"G.gw5.~1a-2", ""},
      {".~G.gw5", ""},
      {"G.gw5.~12-3\n", ""},
  };
  for (const auto& [name, target] : cases) EXPECT_EQ(platform::cutOffWriteTarget(name), target) << name.toStdString();
}

}  // namespace

namespace {

// A reader of outside files must come back at once from whatever stands at
// the path, and never take more than its bound, whatever the size says.
TEST_F(WholeFile, ABoundedReadTakesOnlyRegularFilesUpToItsBound) {
  const QString folder = root.path() + "/CONFIG";
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString fifo = folder + "/fifo.ini", zero = folder + "/zero.ini", small = folder + "/small.ini",
                big = folder + "/big.ini";
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  ASSERT_TRUE(QFile::link("/dev/zero", zero));
  ASSERT_TRUE(testsupport::writeFile(small, "a=1\r\n"));
  ASSERT_TRUE(testsupport::writeFile(big, QByteArray(101, 'x')));
  struct Case {
    QString path;
    platform::ReadResult expected;
    QByteArray bytes;
  };
  const Case cases[] = {
      {fifo, platform::ReadResult::NotRegular, {}},
      {zero, platform::ReadResult::NotRegular, {}},
      {folder, platform::ReadResult::NotRegular, {}},
      {folder + "/missing.ini", platform::ReadResult::Missing, {}},
      {small, platform::ReadResult::Ok, "a=1\r\n"},
      {big, platform::ReadResult::TooLarge, {}},
  };
  for (const Case& c : cases) {
    QByteArray bytes = "stale";
    EXPECT_EQ(platform::readWholeFile(c.path, 100, bytes), c.expected) << c.path.toStdString();
    EXPECT_EQ(bytes, c.bytes) << c.path.toStdString();
  }
  // The text-list reader shares the rule: a FIFO gives no lines and no wait.
  QStringList lines{"stale"};
  EXPECT_FALSE(platform::loadTextList(fifo, lines));
  EXPECT_FALSE(platform::loadTextList(zero, lines));
  EXPECT_TRUE(lines.isEmpty());
}

// A file that grows after its size was taken is still cut at the bound.
TEST_F(WholeFile, ABoundedReadCountsTheBytesItReads) {
  const QString path = root.path() + "/growing.bin";
  ASSERT_TRUE(testsupport::writeFile(path, QByteArray(10, 'a')));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    QFile f(path);
    if (!f.open(QIODevice::Append)) ::_exit(1);
    const QByteArray chunk(4096, 'b');
    for (int i = 0; i < 20000; ++i) f.write(chunk), f.flush();
    ::_exit(0);
  }
  qint64 largest = 0;
  for (int i = 0; i < 200; ++i) {
    QByteArray bytes;
    if (platform::readWholeFile(path, 1 << 20, bytes) == platform::ReadResult::Ok) largest = std::max(largest, qint64(bytes.size()));
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_LE(largest, 1 << 20);
}

}  // namespace

namespace {

TEST_F(WholeFile, ADurableReplacementLeavesTheTargetWholeOrUntouched) {
  const QString target = root.path() + "/site.bak50", written = root.path() + "/site.bak50.neu-1";
  ASSERT_TRUE(testsupport::writeFile(target, "old"));
  EXPECT_FALSE(platform::replaceFileDurably(root.path() + "/missing", target));
  EXPECT_EQ(readFile(target), QByteArray("old"));
  ASSERT_TRUE(testsupport::writeFile(written, "new"));
  EXPECT_TRUE(platform::replaceFileDurably(written, target));
  EXPECT_EQ(readFile(target), QByteArray("new"));
  EXPECT_FALSE(QFileInfo::exists(written));
}

}  // namespace
