// The lists in CONFIG are written through a working name beside each list
// ("NAME.~PID-N"). No such file may outlive its process: the end's bound
// removes those of its own writes, and a start removes those a kill left,
// but only those of a process that no longer runs, and nothing else.
#include "common/SyncTrace.h"
#include "common/TempDir.h"
#include "platform/KeptList.h"
#include "platform/ThreadShutdown.h"
#include "platform/WholeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

using testsupport::readFile;
using testsupport::writeFile;

namespace {

const QStringList kLists = {"Rivezu50_0.ini", "Rivezu50_1.ini", "Rivezu50_2.ini",
                            "Rivezu50_3.ini", "Rivezu50_4.ini", "Rivezu50_5.ini"};

QByteArray listBytes(const char* word, const QString& list) { return QByteArray(word) + "\r\n" + list.toLatin1() + "\r\n"; }

// The number of a process that has ended (and been reaped): nothing runs
// under it until the system hands it out again.
pid_t endedProcess() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

// A process that runs until this object ends.
class Running {
 public:
  Running() : pid_(::fork()) {
    if (pid_ == 0) {
      for (;;) ::pause();
    }
  }
  ~Running() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_;
};

QString working(const QString& list, qint64 pid, int serial = 1) {
  return QString("%1.~%2-%3").arg(list).arg(pid).arg(serial);
}

QStringList namesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList workingNamesIn(const QString& folder) { return namesIn(folder).filter(".~"); }

// Names as one line in their order by name, for messages that can be read.
std::string joined(QStringList names) {
  names.sort();
  return names.join(' ').toStdString();
}

}  // namespace

TEST(CutOffLists, TheStartRemovesOnlyWhatAProcessThatNoLongerRunsLeft) {
  QTemporaryDir dir;
  const QString folder = dir.path();
  const Running running;
  const pid_t ended = endedProcess();
  for (const QString& list : kLists) ASSERT_TRUE(writeFile(folder + "/" + list, listBytes("alt", list)));
  // One of this process's own number is an earlier process's that had the
  // number: this one has written none yet.
  const QStringList removed = {working("Rivezu50_0.ini", ended), working("Rivezu50_2.ini", ::getpid(), 2),
                               working("Rivezu50_5.ini", ended, 4711)};
  const QStringList kept = {
      working("Rivezu50_1.ini", running.pid()),           // its process runs
      working("Rivezu50_9.ini", ended),                   // no list of ours
      working("Notiz.txt", ended),                        // nor that
      working(".~Rivezu50_0.ini", ended),                 // nor that
      "Rivezu50_0.ini.~" + QString::number(ended),        // no serial
      working("Rivezu50_0.ini", ended) + ".txt",          // more after it
      working("Rivezu50_0.ini", ended, 0),                // no serial a write gives
      "Rivezu50_0.ini.~0" + QString::number(ended) + "-1",  // a leading zero
      working("Rivezu50_0.ini", 0),                       // no process
      "Rivezu50_0.ini.~-1-1",
      working("Rivezu50_0.ini", 99999999999LL),           // no process can have it
      "rivezu50_0.ini.~" + QString::number(ended) + "-1",   // another name
      working("Rivezu50_0.ini", ended, 5) + "\n",          // a line feed after it
  };
  for (const QString& name : removed + kept) ASSERT_TRUE(writeFile(folder + "/" + name, "x"));
  // What stands at a working name but is no file the writer made.
  const QString link = working("Rivezu50_3.ini", ended), sub = working("Rivezu50_4.ini", ended);
  ASSERT_TRUE(QFile::link(folder + "/Rivezu50_3.ini", folder + "/" + link));
  ASSERT_TRUE(QDir(folder).mkdir(sub));
  const QStringList before = namesIn(folder);

  EXPECT_EQ(joined(platform::removeCutOffWrites(folder, kLists)), joined(removed));
  QStringList expected = before;
  for (const QString& name : removed) expected.removeAll(name);
  EXPECT_EQ(joined(namesIn(folder)), joined(expected));
  for (const QString& list : kLists) EXPECT_EQ(readFile(folder + "/" + list), listBytes("alt", list));
  EXPECT_EQ(readFile(folder + "/" + link), listBytes("alt", "Rivezu50_3.ini"));
  // A second start finds nothing more to remove.
  EXPECT_EQ(joined(platform::removeCutOffWrites(folder + "/", kLists)), "");
}

namespace {

// The test program run again as a helper that writes the six lists in the
// folder its environment names, as the end of a session does; under strace,
// which stops or holds it at one of its steps.
class ListWriter {
 public:
  ListWriter() : folder_(scratch_.path() + "/CONFIG") { QDir().mkpath(folder_); }
  QString folder() const { return folder_; }

  void putOldLists() {
    for (const QString& name : namesIn(folder_)) QFile::remove(folder_ + "/" + name);
    for (const QString& list : kLists) ASSERT_TRUE(writeFile(folder_ + "/" + list, listBytes("alt", list)));
  }

  // The helper's end: killed (true), or its exit status in `code`.
  bool run(const QString& injection, int& code, int boundMs = 0) {
    std::vector<std::pair<QString, QString>> vars{{"RIVEZU50_LISTS_FOLDER", folder_},
                                                  // the helper's own data root goes there
                                                  {"TMPDIR", scratch_.path()}};
    if (boundMs > 0) vars.push_back({"RIVEZU50_LISTS_BOUND_MS", QString::number(boundMs)});
    // Only calls it traces are stopped or held.
    const testsupport::InjectedRun r =
        testsupport::runHelperUnderStrace("ListWriterHelper.DISABLED_WriteTheLists", injection, vars);
    output_ = r.errors;
    code = r.code;
    return r.killed;
  }
  QByteArray output() const { return output_; }

 private:
  QTemporaryDir scratch_;
  QString folder_;
  QByteArray output_;
};

#define REQUIRE_TRACER()                                                             \
  do {                                                                               \
    if (!testsupport::straceUsable()) GTEST_SKIP() << "strace is missing or may not trace"; \
  } while (false)

// A start: what a cut-off write left goes, and every list reads whole, as it
// was or as it was written.
void start(const QString& folder) {
  platform::removeCutOffWrites(folder, kLists);
  EXPECT_EQ(joined(workingNamesIn(folder)), "");
  for (const QString& list : kLists) {
    platform::KeptList file;
    QStringList lines;
    EXPECT_TRUE(file.Read(folder + "/" + list, lines)) << list.toStdString();
    EXPECT_TRUE(lines == QStringList({"alt", list}) || lines == QStringList({"neu", list}))
        << list.toStdString() << ": " << lines.join('|').toStdString();
  }
}

}  // namespace

// What the helper does: read and write each list as the end of a session
// does, under the end's bound when one is asked for.
TEST(ListWriterHelper, DISABLED_WriteTheLists) {
  const QString folder = qEnvironmentVariable("RIVEZU50_LISTS_FOLDER");
  ASSERT_FALSE(folder.isEmpty());
  std::unique_ptr<platform::ExitBound> bound;
  if (const int ms = qEnvironmentVariableIntValue("RIVEZU50_LISTS_BOUND_MS"); ms > 0)
    bound = std::make_unique<platform::ExitBound>(ms, EXIT_FAILURE);
  for (const QString& list : kLists) {
    platform::KeptList file;
    QStringList lines;
    ASSERT_TRUE(file.Read(folder + "/" + list, lines));
    ASSERT_TRUE(file.Write({"neu", list}));
  }
}

// Killed at every link, rename and unlink of the lists' writing, then started
// twice: no working file, every list whole.
TEST(CutOffLists, AKillAtEveryStepOfTheListsWritingLeavesWholeListsAfterTheNextStarts) {
  REQUIRE_TRACER();
  ListWriter writer;
  int kills = 0, leftBehind = 0;
  for (const char* calls : {"link,linkat", "rename,renameat,renameat2", "unlink,unlinkat"}) {
    for (int k = 1;; ++k) {
      SCOPED_TRACE(std::string(calls) + " stopped at its call " + std::to_string(k));
      writer.putOldLists();
      int code = -1;
      const bool killed = writer.run(QString("%1:signal=KILL:when=%2").arg(calls).arg(k), code);
      if (!killed) {
        ASSERT_EQ(code, 0) << writer.output().toStdString();
        for (const QString& list : kLists)
          EXPECT_EQ(readFile(writer.folder() + "/" + list), listBytes("neu", list));
        break;
      }
      ++kills;
      leftBehind += int(workingNamesIn(writer.folder()).size());
      start(writer.folder());
      start(writer.folder());
      if (HasFailure()) return;
      ASSERT_LT(k, 100) << "the helper never ran through";
    }
  }
  // One kill at every list's link and one at every rename, at least; a kill
  // at a rename leaves its list's working file for the start.
  EXPECT_GE(kills, 12);
  EXPECT_GE(leftBehind, 6);
}

// The end's bound fires while the writer is held at a step of a list's
// write (a disk that stalls, a process frozen and let go): with the name
// made, or about to be renamed. The bound's exit leaves no working file.
TEST(CutOffLists, TheBoundsExitWhileAListIsWrittenLeavesNoWorkingFile) {
  REQUIRE_TRACER();
  ListWriter writer;
  for (const char* hold : {"link,linkat:delay_exit=3s", "rename,renameat,renameat2:delay_enter=3s"}) {
    for (const int k : {1, 4}) {
      SCOPED_TRACE(std::string(hold) + " at its call " + std::to_string(k));
      writer.putOldLists();
      int code = -1;
      EXPECT_FALSE(writer.run(QString("%1:when=%2").arg(hold).arg(k), code, 500));
      EXPECT_EQ(code, EXIT_FAILURE);
      EXPECT_TRUE(writer.output().contains("without clean-up")) << writer.output().toStdString();
      EXPECT_EQ(joined(workingNamesIn(writer.folder())), "");
      // The list held stays as it was; none is left half written.
      for (int i = 0; i < kLists.size(); ++i) {
        const QByteArray now = readFile(writer.folder() + "/" + kLists[i]);
        if (i >= k - 1) EXPECT_EQ(now, listBytes("alt", kLists[i]));
        else EXPECT_TRUE(now == listBytes("alt", kLists[i]) || now == listBytes("neu", kLists[i])) << now.toStdString();
      }
    }
  }
}
