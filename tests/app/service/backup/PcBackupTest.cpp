// The PC backup file and its restore: what goes in, what comes back, and
// that a failure leaves the live data and older backups as they were.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <random>
#include <thread>

#include <QDataStream>
#include <QDeadlineTimer>
#include <QRegularExpression>

#include <csignal>
#include <cerrno>
#include <cstring>
#include <cstddef>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/ucontext.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/service/PcBackup.h"
#include "common/FifoRelease.h"
#include "common/Shards.h"
#include "common/SyncTrace.h"
#include "common/SmallDisk.h"
#include "platform/DiskRoom.h"
#include "common/TempDir.h"
#include "model/UnitZipUnzip.h"
#include "platform/AbruptEnd.h"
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

// Every file and folder below `folder`, by its path relative to it (a folder
// with a trailing "/"): names that a snapshot of the files alone misses.
QStringList names(const QString& folder) {
  QStringList out;
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QFileInfo info = it.fileInfo();
    out << QDir(folder).relativeFilePath(path) + (info.isDir() && !info.isSymLink() ? "/" : "");
  }
  out.sort();
  return out;
}

void removeAnyForTest(const QString& path) {
  const QFileInfo info(path);
  if (info.isDir() && !info.isSymLink()) QDir(path).removeRecursively();
  else QFile::remove(path);
}

// A rename that fails for names starting with `prefix`.
void failRenamesOf(const QString& prefix) {
  pcbackup::SetRenameFunction([prefix](const QString& from, const QString& to) {
    if (QFileInfo(from).fileName().startsWith(prefix)) return false;
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
  });
}

// A child process killed on entering its k-th file-system step: every
// rename, unlink and rmdir in any of their forms (and fsync, when asked). A
// seccomp filter hands each such call to a signal handler, which counts it
// and then either kills the process or makes the call itself, marked so
// that the filter lets it through.
#if defined(__x86_64__)
constexpr unsigned kStepMark = 0x5ecc0de1u;
int stepTarget = 0;
int stepCount = 0;

void onFileStep(int, siginfo_t* info, void* context) {
  const int saved = errno;
  greg_t* r = static_cast<ucontext_t*>(context)->uc_mcontext.gregs;
  // A target below 1 holds the process at every step for its parent instead.
  if (stepTarget < 1) ::syscall(SYS_kill, ::getpid(), SIGSTOP);
  if (++stepCount == stepTarget) ::syscall(SYS_kill, ::getpid(), SIGKILL);
  const long result =
      ::syscall(info->si_syscall, r[REG_RDI], r[REG_RSI], r[REG_RDX], r[REG_R10], r[REG_R8], long(kStepMark));
  r[REG_RAX] = result < 0 ? -errno : result;
  errno = saved;
}

bool stopAtFileStep(int k, bool fsyncToo) {
  stepTarget = k;
  stepCount = 0;
  struct sigaction sa {};
  sa.sa_sigaction = onFileStep;
  sa.sa_flags = SA_SIGINFO;
  if (::sigaction(SIGSYS, &sa, nullptr) != 0) return false;
  std::vector<unsigned> calls = {__NR_rename, __NR_renameat, __NR_renameat2, __NR_unlink, __NR_unlinkat, __NR_rmdir};
  if (fsyncToo) calls.insert(calls.end(), {__NR_fsync, __NR_fdatasync});
  std::vector<sock_filter> f = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
  };
  const auto n = calls.size();
  for (std::size_t i = 0; i < n; ++i)
    f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, calls[i], std::uint8_t(n - i), 0));
  f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  f.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[5])));
  f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kStepMark, 0, 1));
  f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP));
  const sock_fprog prog = {static_cast<unsigned short>(f.size()), f.data()};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) == 0;
}
constexpr bool kStepsCanBeStopped = true;
#else
int stepCount = 0;
bool stopAtFileStep(int, bool) { return false; }
constexpr bool kStepsCanBeStopped = false;
#endif

// Runs `work` in a child killed on entering its k-th file-system step
// (counted from 1). True when it was killed, false when it ran to its end.
bool killedAtFileStep(const std::function<void()>& work, int k, bool fsyncToo = false) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!stopAtFileStep(k, fsyncToo)) ::_exit(3);
    work();
    ::_exit(0);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  if (WIFSIGNALED(status)) {
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    return true;
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  return false;
}

// Runs `work` in a child that is held on entering each of its file steps (as
// killedAtFileStep counts them) while `atStep(k)` looks at the disk: what a
// kill at step k would leave. Returns the number of steps of a run through,
// or -1 when the child did not end by itself.
int eachFileStep(const std::function<void()>& work, const std::function<void(int)>& atStep,
                 bool fsyncToo = false) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!stopAtFileStep(0, fsyncToo)) ::_exit(3);
    work();
    ::_exit(0);
  }
  int steps = 0;
  for (;;) {
    int status = 0;
    if (::waitpid(pid, &status, WUNTRACED) != pid) {
      ADD_FAILURE() << "waitpid: " << std::strerror(errno);
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      return -1;
    }
    if (WIFSTOPPED(status)) {
      atStep(++steps);
      ::kill(pid, SIGCONT);
      continue;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? steps : -1;
  }
}

// The file steps of a run of `work` through, counted as the two above count
// them, in a child that is neither held nor killed; -1 when the child did not
// run through. A sweep's shards each count its steps in a paused run of their
// own and split them by that count: a run that counts otherwise means the
// operation's steps vary from run to run, and shards that counted
// differently would leave steps to none of them.
int fileStepsOfARun(const std::function<void()>& work, bool fsyncToo = false) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return -1;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeFds[0]);
    if (!stopAtFileStep(std::numeric_limits<int>::max(), fsyncToo)) ::_exit(3);
    work();
    const int counted = stepCount;
    ::_exit(::write(pipeFds[1], &counted, sizeof counted) == sizeof counted ? 0 : 4);
  }
  ::close(pipeFds[1]);
  int counted = -1;
  const bool gotCount = ::read(pipeFds[0], &counted, sizeof counted) == sizeof counted;
  ::close(pipeFds[0]);
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  return gotCount && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? counted : -1;
}

#define REQUIRE_STEP_STOPS()                                                                  \
  do {                                                                                        \
    if (!kStepsCanBeStopped) GTEST_SKIP() << "file steps are stopped on x86-64 Linux only"; \
  } while (false)

// The test program started again as a helper under strace, which logs the
// calls of one backup of the real code on the data root that the helper's
// environment names.
class Tracer {
 public:
  // The calls of one whole backup, as strace writes them (fd paths included).
  QStringList log(const QString& root, const QString& target, const QString& calls) {
    const QString out = scratch_.filePath("strace.log");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("RIVEZU50_HELPER_ROOT", root);
    env.insert("RIVEZU50_HELPER_TARGET", target);
    env.insert("TMPDIR", scratch_.path());  // the helper's own data root goes there
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start("strace", {"-f", "-qq", "-y", "-o", out, "-e", "trace=" + calls, "--",
                       QCoreApplication::applicationFilePath(), "--gtest_also_run_disabled_tests",
                       "--gtest_filter=PcBackupHelper.DISABLED_OneBackup"});
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_TRUE(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0);
    return QString::fromUtf8(testsupport::readFile(out)).split('\n');
  }

 private:
  QTemporaryDir scratch_;
};

#define REQUIRE_TRACER()                                                              \
  do {                                                                                \
    if (!testsupport::straceUsable()) GTEST_SKIP() << "strace is missing or may not trace"; \
  } while (false)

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

  QString root() const { return rootPath; }
  QString tmp() const { return rootPath + "/TMP/"; }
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

  // In memory where the system has a memory file system: the kill sweeps
  // run hundreds of restores, each syncing what it writes.
  static QString scratchTemplate() {
    const QFileInfo shm("/dev/shm");
    return shm.isDir() && shm.isWritable() ? QStringLiteral("/dev/shm/rivezu50-test-XXXXXX") : QString();
  }
  TForm_ZipUnzip zip;
  QTemporaryDir data{scratchTemplate().isEmpty() ? QDir::tempPath() + "/rivezu50-test-XXXXXX" : scratchTemplate()};
  QTemporaryDir elsewhere{scratchTemplate().isEmpty() ? QDir::tempPath() + "/rivezu50-test-XXXXXX" : scratchTemplate()};
  // The data root: the temporary folder, unless a fixture spells it otherwise.
  QString rootPath = data.path();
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
  ASSERT_EQ(pcbackup::RestoreBackup(target, root(), all), 0);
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
  ASSERT_EQ(pcbackup::RestoreBackup(target, root(), layoutOnly), 0);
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
    EXPECT_EQ(pcbackup::RestoreBackup(source, root(), all), code);
    EXPECT_EQ(withoutWork(snapshot(root())), changed);
  }
  EXPECT_EQ(pcbackup::RestoreBackup(elsewhere.path() + "/fehlt.bak50", root(), {}), -2);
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
  EXPECT_EQ(pcbackup::RestoreBackup(target, root(), all), -6);
  pcbackup::SetRenameFunction(nullptr);
  EXPECT_EQ(withoutWork(snapshot(root())), changed);
  EXPECT_EQ(workingNamesBeside(), QStringList());
}

TEST_F(PcBackupTest, AFailedBackupKeepsTheOlderFileAtTheTarget) {
  const QString target = elsewhere.path() + "/alt.bak50";
  ASSERT_TRUE(testsupport::writeFile(target, "ältere Sicherung"));
  QTemporaryDir empty;
  QString reason;
  EXPECT_EQ(pcbackup::CreateBackup(empty.path(), empty.path() + "/TMP/", target, &reason), -2);
  EXPECT_EQ(reason, "Es gibt keine Daten zu sichern.");
  EXPECT_EQ(testsupport::readFile(target), "ältere Sicherung");
  // A target whose folder does not exist: no want of room.
  EXPECT_EQ(pcbackup::CreateBackup(root(), tmp(), elsewhere.path() + "/fehlt/x.bak50", &reason), -4);
  EXPECT_EQ(reason, "Das Ziel kann nicht geschrieben werden.");
}

// A run asked to stop (the program ends) stops at whichever of its checks
// comes first, and leaves what was there before it, with no file of its own:
// the older backup at the target, the live data as it was.
TEST_F(PcBackupTest, ARunAskedToStopLeavesWhatWasThereAndNothingOfItsOwn) {
  const QString target = elsewhere.path() + "/alt.bak50";
  ASSERT_EQ(pcbackup::CreateBackup(root(), tmp(), target), 0);
  changeEverything();
  auto entries = [](const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  };
  pcbackup::Items all;
  all.groups = all.graphics = all.layout = all.settings = true;
  const struct {
    const char* name;
    int stoppedCode;
    std::function<int(const std::function<bool()>&)> run;
  } runs[] = {
      {"backup", -7, [&](const auto& stop) { return pcbackup::CreateBackup(root(), tmp(), target, nullptr, stop); }},
      {"restore", -9, [&](const auto& stop) { return pcbackup::RestoreBackup(target, root(), all, nullptr, stop); }},
  };
  for (const auto& r : runs) {
    // A run not stopped gets through, and counts the checks on its way.
    int checks = 0;
    ASSERT_EQ(r.run([&] { return ++checks < 0; }), 0) << r.name;
    ASSERT_GT(checks, 2) << r.name << ": the run has checks on its way";
    const QByteArray older = testsupport::readFile(target);
    const Tree live = snapshot(root());
    const QStringList tmpBefore = entries(tmp()), besideBefore = entries(elsewhere.path());
    // Stopped at its first check, at its last, and at checks spread between.
    const int points = std::min(checks, 40);
    for (int i = 0; i < points; ++i) {
      const int stopAt = 1 + int(qint64(i) * (checks - 1) / std::max(1, points - 1));
      SCOPED_TRACE(std::string(r.name) + " stopped at check " + std::to_string(stopAt) + " of " +
                   std::to_string(checks));
      int seen = 0;
      ASSERT_EQ(r.run([&] { return ++seen >= stopAt; }), r.stoppedCode);
      EXPECT_EQ(testsupport::readFile(target), older);
      EXPECT_EQ(snapshot(root()), live);
      EXPECT_EQ(entries(tmp()), tmpBefore);
      EXPECT_EQ(entries(elsewhere.path()), besideBefore);
    }
  }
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
  EXPECT_EQ(pcbackup::RestoreBackup(target, root(), layoutOnly), 0);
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
    EXPECT_EQ(pcbackup::RestoreBackup(target, root(), groups, &reason), 0) << reason.toStdString();
    // A restore under a lower bound than the backup's names the bound.
    platform::Settings::instance().setValue(*c.key, QString::number(c.bound));
    EXPECT_EQ(pcbackup::RestoreBackup(target, root(), groups, &reason), -7);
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
  ASSERT_EQ(pcbackup::RestoreBackup(target, root(), all), 0);
  // And a restore whose swap fails half-way, which undoes what it did.
  pcbackup::SetRenameFunction([](const QString& from, const QString& to) {
    if (QFileInfo(from).fileName().startsWith("SERVICE.neu-")) return false;
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
  });
  EXPECT_EQ(pcbackup::RestoreBackup(target, root(), all), -6);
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
  ASSERT_EQ(pcbackup::RestoreBackup(target, root(), settings), 0);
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
  ASSERT_EQ(pcbackup::RestoreBackup(target, root(), settings), 0);
  EXPECT_FALSE(QFileInfo::exists(root() + "/CONFIG/Rivezu50_3.ini"));
  EXPECT_FALSE(QFileInfo::exists(root() + "/CONFIG/Rivezu50_5.ini"));
  EXPECT_EQ(testsupport::readFile(root() + "/CONFIG/Rivezu50_4.ini"), "Rivezu50_4.ini alt");
  EXPECT_EQ(testsupport::readFile(root() + "/CONFIG/Eigenes.ini"), "bleibt");

  // A backup without any CONFIG leaves the live settings files alone.
  QTemporaryDir bare;
  ASSERT_TRUE(testsupport::writeFile(bare.path() + "/GROUPS/a.gw5", "x"));
  ASSERT_EQ(pcbackup::CreateBackup(bare.path(), bare.path() + "/TMP/", target), 0);
  const Tree before = withoutWork(snapshot(root()));
  ASSERT_EQ(pcbackup::RestoreBackup(target, root(), settings), 0);
  EXPECT_EQ(withoutWork(snapshot(root())), before);
}

TEST_F(PcBackupTest, SpecialFilesInTheDataFoldersAreLeftOutWithoutWaitingOnThem) {
  // A FIFO beside ordinary files in every folder a backup packs: opening one
  // to read it would wait for a writer.
  QStringList fifos;
  for (const char* folder : {"GROUPS/Rivezu50", "BMP", "LAYOUT", "SERVICE", "CONFIG"}) {
    fifos << root() + "/" + folder + "/Rohr.gw5";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifos.last()).constData(), 0600), 0) << folder;
  }
  const QString target = elsewhere.path() + "/b.bak50";
  int made = 0;
  {
    testsupport::FifoRelease release(fifos);
    made = pcbackup::CreateBackup(root(), tmp(), target);
    EXPECT_FALSE(release.stop()) << "the backup waited on a FIFO";
  }
  ASSERT_EQ(made, 0);
  // The backup holds the ordinary files alone: a restore of everything brings
  // them back and no FIFO, nor a file in its place (CONFIG is not replaced
  // as a whole: its FIFO stays as it was).
  pcbackup::Items all;
  all.groups = all.graphics = all.layout = all.settings = true;
  ASSERT_EQ(pcbackup::RestoreBackup(target, root(), all), 0);
  EXPECT_EQ(withoutWork(snapshot(root())), original);
  QStringList left;
  for (const QString& name : names(root()))
    if (name.contains("Rohr")) left << name;
  EXPECT_EQ(left, QStringList{"CONFIG/Rohr.gw5"});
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
    return pcbackup::RestoreBackup(target(), root(), all);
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
  pcbackup::Settled startAgainAndCheck(const QString& spelledAs = QString()) {
    const bool stopped = QFileInfo::exists(journal());
    boxes.clear();
    const pcbackup::Settled settled = pcbackup::SettleStoppedRestore(spelledAs.isEmpty() ? root() : spelledAs);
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
  // Two starts after a stop: the first settles it, the second finds nothing.
  pcbackup::Settled startTwice() {
    const pcbackup::Settled first = startAgainAndCheck();
    SCOPED_TRACE("second start");
    EXPECT_EQ(startAgainAndCheck(), pcbackup::Settled::Nothing);
    return first;
  }
  // A restore for a child to run: one that runs through, or one whose swap
  // fails at its last item and is put back and cleared up by the restore
  // itself.
  std::function<void()> restoreRun(bool failing) {
    return [this, failing] {
      if (failing) failRenamesOf("SERVICE.neu-");
      restoreAll();
    };
  }

  // Every name below the data root with the bytes of its files ("/" for a
  // folder), and the same put back.
  using Image = std::map<QString, QByteArray>;
  Image image() const {
    Image out;
    for (const QString& rel : names(root()))
      out[rel] = rel.endsWith('/') ? QByteArray("/") : testsupport::readFile(root() + "/" + rel);
    return out;
  }
  void restoreImage(const Image& image) {
    resetTo({});
    for (const auto& [rel, bytes] : image) {
      if (rel.endsWith('/')) ASSERT_TRUE(QDir().mkpath(root() + "/" + rel));
      else put(rel, bytes);
    }
  }
  // What a stop left for the settling, by the journal and the working names
  // on the disk; empty for stops that the kinds below already stand for.
  QString stopKind() const {
    const QString text = QString::fromUtf8(testsupport::readFile(journal()));
    const QString phase = text.section("PHASE\t", 1).section('\n', 0, 0);
    const QString token = text.section("TOKEN\t", 1).section('\n', 0, 0);
    if (phase.isEmpty() || token.isEmpty()) return QString();
    int items = 0, neu = 0, alt = 0, hasNew = 0, hasOld = 0;
    for (const QString& line : text.split('\n')) {
      const QStringList f = line.split('\t');
      if (f.size() != 6 || f[0] != "ITEM") continue;
      ++items;
      if (f[4] != "-") ++hasNew, neu += QFileInfo::exists(root() + "/" + f[4]) ? 1 : 0;
      // An item the backup lacks gets its set-aside name by the swap itself.
      if (f[5] != "-" && f[1] != "DELETE") ++hasOld, alt += QFileInfo::exists(root() + "/" + f[5]) ? 1 : 0;
    }
    const bool partlyCleared = neu + alt > 0 && (neu < hasNew || alt < hasOld);
    if (phase == "STAGING") return items > 0 && neu > 0 ? "staging" : QString();
    if (phase == "ROLLEDBACK") return partlyCleared ? "rolled back, partly cleared" : QString();
    if (phase == "COMPLETED") return alt > 0 && alt < hasOld ? "completed, partly cleared" : QString();
    if (phase != "SWAPPING") return QString();
    if (alt < hasOld) return "swapping, partly put back";
    if (neu == 0) return "swapping, all swapped";
    return text.contains("\tNEW\t") ? "swapping, to put back" : QString();
  }

  platform::ScopedMessageRecorder boxes;  // the children's boxes too
  Tree changed;
  Tree restored;
};

// The kills at every rename split into shards that run side by side: every
// kill is taken by exactly one shard.
class PcRestoreRenameKills : public PcRestoreStopTest, public testing::WithParamInterface<testsupport::Shard> {};
RIVEZU50_SHARDED_SUITE(PcRestoreRenameKills);

TEST_P(PcRestoreRenameKills, AKillAtEveryRenameIsSettledAtTheNextStart) {
  const testsupport::Shard shard = GetParam();
  const int renames = renamesOfARestore();
  ASSERT_GT(renames, 10);
  // The shards split the renames by the count each took on its own: a
  // restore with a rename past it would leave that rename to none of them.
  ASSERT_FALSE(inChild([this] { restoreAll(); }, renames + 1)) << "a rename past the " << renames << " counted";
  resetTo(changed);
  std::map<pcbackup::Settled, int> seen;
  int step = 0;  // the kills, counted for the shards
  for (int k = 1; k <= renames; ++k) {
    for (const bool after : {false, true}) {
      if (!shard.owns(step++)) continue;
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

// The random kills split into shards that run side by side.
class PcRestoreRandomKills : public PcRestoreStopTest, public testing::WithParamInterface<testsupport::Shard> {};
RIVEZU50_SHARDED_SUITE(PcRestoreRandomKills);

TEST_P(PcRestoreRandomKills, KillsAtRandomMomentsAreSettledAtTheNextStart) {
  const testsupport::Shard shard = GetParam();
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
    if (!shard.owns(i)) continue;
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
  // Stopped in the middle of the swaps (once the groups are swapped and the
  // journal marks the graphics next): rolled back. Then the settling is itself killed at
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
  EXPECT_EQ(pcbackup::RestoreBackup(target(), root(), all, &reason), -6);
  pcbackup::SetRenameFunction(nullptr);
  EXPECT_TRUE(reason.contains("nächsten Start")) << reason.toStdString();
  EXPECT_TRUE(QFileInfo::exists(journal()));
  // No second restore over an unsettled one.
  EXPECT_EQ(pcbackup::RestoreBackup(target(), root(), all, &reason), -8);
  EXPECT_EQ(startAgainAndCheck(), pcbackup::Settled::RolledBack);
}

TEST_F(PcRestoreStopTest, ADamagedJournalIsReportedAndNothingIsTouched) {
  ASSERT_TRUE(inChild([this] { restoreAll(); }, 6, true));
  const QByteArray good = testsupport::readFile(journal());
  const QString text = QString::fromUtf8(good);
  const QString token = text.section("TOKEN\t", 1).section('\n', 0, 0);
  ASSERT_FALSE(token.isEmpty());
  const QString groups = "ITEM\tREPLACE\tGROUPS\tNEW\tGROUPS.neu-" + token + "\tGROUPS.alt-" + token;
  ASSERT_TRUE(text.contains(groups)) << text.toStdString();
  const QString graphics = "ITEM\tADD\tBMP\tMOVING\t";
  ASSERT_TRUE(text.contains(graphics)) << text.toStdString();
  struct Case {
    const char* name;
    QString journal;
  };
  const Case cases[] = {
      {"cut short", QString(text).remove("END\n")},
      {"empty", QString()},
      {"an item outside the data",
       QString(text).replace(groups, "ITEM\tREPLACE\t../GROUPS\tNEW\t../GROUPS.neu-" + token + "\t../GROUPS.alt-" + token)},
      {"a working name not of the run", QString(text).replace("GROUPS.alt-" + token, "LAYOUT")},
      {"a token that is a path", QString(text).replace(token, "../x")},
      {"an unknown phase", QString(text).replace("PHASE\tSWAPPING", "PHASE\tDONE")},
      {"an unknown step", QString(text).replace(graphics, "ITEM\tADD\tBMP\tHALB\t")},
      {"an item swapped after one not yet begun", QString(text).replace("\tNEW\t", "\tOLD\t")},
      {"two items moving at once", QString(text).replace("\tNEW\t", "\tMOVING\t")},
      {"new items after the swap was put back",
       QString(text).replace("PHASE\tSWAPPING", "PHASE\tROLLEDBACK")},
      {"a line cut at a tab", QString(text).replace(graphics, "ITEM\tADD\tBMP\t")},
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

// The sweeps of stops at every file step, each split into shards that run
// side by side: every stop is taken by exactly one shard.
class PcRestoreFileSteps : public PcRestoreStopTest, public testing::WithParamInterface<testsupport::Shard> {};
RIVEZU50_SHARDED_SUITE(PcRestoreFileSteps);

TEST_P(PcRestoreFileSteps, AKillAtEveryFileStepOfARestoreOrItsSettlingIsSettledByTheNextStarts) {
  REQUIRE_STEP_STOPS();
  const testsupport::Shard shard = GetParam();
  // A restore that runs through, and one whose swap fails and is put back
  // and cleared up by the restore itself: each stopped once at every rename,
  // unlink and rmdir, then started twice. For the first stop of each kind
  // the settling meets (see stopKind), the settling is itself stopped at each
  // of its steps, then started twice.
  // Each restore held at every step first: the kind of stop there, and the
  // data as the first stop of each kind leaves it. Every shard runs them
  // through, and starts twice after that.
  std::map<bool, std::vector<QString>> kindAt;  // by step, from 1
  std::map<QString, Image> firstOfKind;
  std::vector<QString> kinds;  // in the order met
  std::map<pcbackup::Settled, int> seen;
  for (const bool failing : {false, true}) {
    SCOPED_TRACE(failing ? "failing restore run through" : "restore run through");
    resetTo(changed);
    std::vector<QString>& at = kindAt[failing];
    at.push_back(QString());
    const int steps = eachFileStep(restoreRun(failing), [&](int) {
      const QString kind = stopKind();
      at.push_back(kind);
      if (!kind.isEmpty() && !firstOfKind.count(kind)) {
        firstOfKind[kind] = image();
        kinds.push_back(kind);
      }
    });
    ASSERT_GT(steps, 0);
    ++seen[startTwice()];
    if (HasFailure()) return;
    resetTo(changed);
    ASSERT_EQ(fileStepsOfARun(restoreRun(failing)), steps) << "the shards split the steps by the paused run's count";
  }
  // Every shard starts after each first stop of a kind: these alone take
  // both ways of the settling.
  for (const QString& kind : kinds) {
    SCOPED_TRACE("the first stop that leaves " + kind.toStdString());
    restoreImage(firstOfKind[kind]);
    ++seen[startTwice()];
    if (HasFailure()) return;
  }

  int step = 0;  // the stops of all the sweeps below, counted for the shards
  for (const bool failing : {false, true}) {
    const std::vector<QString>& at = kindAt[failing];
    for (int k = 1; k < int(at.size()); ++k) {
      if (!shard.owns(step++)) continue;
      SCOPED_TRACE(QString("%1 stopped at step %2").arg(failing ? "failing restore" : "restore").arg(k).toStdString());
      resetTo(changed);
      EXPECT_TRUE(killedAtFileStep(restoreRun(failing), k));
      EXPECT_EQ(stopKind(), at[size_t(k)]) << "a kill leaves what the held run showed";
      ++seen[startTwice()];
      if (HasFailure()) return;
    }
  }
  for (const QString& kind : kinds) {
    SCOPED_TRACE(kind.toStdString());
    const Image& stopped = firstOfKind[kind];
    const auto settle = [this] { pcbackup::SettleStoppedRestore(root()); };
    restoreImage(stopped);
    const int steps = eachFileStep(settle, [](int) {});
    ASSERT_GT(steps, 0);
    startTwice();
    if (HasFailure()) return;
    restoreImage(stopped);
    ASSERT_EQ(fileStepsOfARun(settle), steps) << "the shards split the steps by the paused run's count";
    for (int k2 = 1; k2 <= steps; ++k2) {
      if (!shard.owns(step++)) continue;
      SCOPED_TRACE("settling stopped at step " + std::to_string(k2));
      restoreImage(stopped);
      EXPECT_TRUE(killedAtFileStep(settle, k2));
      startTwice();
      if (HasFailure()) return;  // one stop that goes wrong is enough to read
    }
  }
  EXPECT_GT(seen[pcbackup::Settled::RolledBack], 0);
  EXPECT_GT(seen[pcbackup::Settled::Completed], 0);
  EXPECT_EQ(std::set<QString>(kinds.begin(), kinds.end()),
            (std::set<QString>{"staging", "swapping, to put back", "swapping, all swapped",
                               "swapping, partly put back", "rolled back, partly cleared",
                               "completed, partly cleared"}));
}

TEST_F(PcRestoreStopTest, AStoppedRestoreIsSettledWhicheverWayTheRootIsSpelled) {
  // Reached through a link while it ran, through the real path at the start,
  // and the other way round.
  const QString link = elsewhere.path() + "/Verknüpfung";
  ASSERT_TRUE(QFile::link(root(), link));
  struct Case {
    const char* name;
    QString restoreAt;
    QString settleAt;
  };
  for (const Case& c : {Case{"link, then real path", link, root()}, Case{"real path, then link", root(), link}}) {
    SCOPED_TRACE(c.name);
    resetTo(changed);
    ASSERT_TRUE(inChild(
        [&] {
          pcbackup::Items all;
          all.groups = all.graphics = all.layout = all.settings = true;
          pcbackup::RestoreBackup(target(), c.restoreAt, all);
        },
        6, true));
    EXPECT_EQ(startAgainAndCheck(c.settleAt), pcbackup::Settled::RolledBack);
    EXPECT_EQ(restoreAll(), 0);
  }
}

// The journal's last record (every item new) cannot be written: the session
// runs on the restored data and writes into it, its own close putting back a
// settings file that the backup lacked. A later start finishes the restore
// and keeps all of that.
TEST_F(PcRestoreStopTest, ARestoreWhoseEndWasNotRecordedIsFinishedOverTheSessionsWork) {
  // A backup of the settings alone, without SERVICE and without the last
  // settings file: the item set aside then is the last one swapped.
  const QString settingsOnly = elsewhere.path() + "/einstellungen.bak50";
  {
    Tree t = changed;
    t["CONFIG/Rivezu50_2.ini"] = "eigene Sicherung";
    for (auto it = t.begin(); it != t.end();)
      it = it->first.startsWith("SERVICE/") || it->first == "CONFIG/Rivezu50_5.ini" ? t.erase(it) : std::next(it);
    resetTo(t);
    ASSERT_EQ(pcbackup::CreateBackup(root(), tmp(), settingsOnly), 0);
  }
  // Whether a rename puts the record of the restore's end in place.
  static const auto endsRun = [](const QString& from) {
    return QFileInfo(from).fileName().startsWith("~HERSTELLEN.JNL.neu-") &&
           testsupport::readFile(from).contains("PHASE\tCOMPLETED");
  };
  static const auto renameUnless = [](const QString& from, const QString& to, bool refuse) {
    if (refuse) return false;
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
  };
  struct Case {
    const char* name;
    bool settingsOnly;
    bool killed;  // else the write fails and the restore says so
  };
  const Case cases[] = {{"all items, the write fails", false, false},
                        {"all items, killed, a start that cannot write", false, true},
                        {"settings only, the write fails", true, false},
                        {"settings only, killed, a start that cannot write", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetTo(changed);
    pcbackup::Items items;
    items.settings = true;
    items.groups = items.graphics = items.layout = !c.settingsOnly;
    const QString source = c.settingsOnly ? settingsOnly : target();
    if (c.killed) {
      ASSERT_TRUE(inChild([&] {
        pcbackup::SetRenameFunction([](const QString& from, const QString& to) {
          if (endsRun(from)) ::raise(SIGKILL);
          return renameUnless(from, to, false);
        });
        pcbackup::RestoreBackup(source, root(), items);
      }));
      // The start finds every item new but cannot record it.
      pcbackup::SetRenameFunction([](const QString& from, const QString& to) {
        return renameUnless(from, to, QFileInfo(from).fileName().startsWith("~HERSTELLEN.JNL.neu-"));
      });
      boxes.clear();
      EXPECT_EQ(pcbackup::SettleStoppedRestore(root()), pcbackup::Settled::Failed);
      ASSERT_EQ(boxes.boxes().size(), 1u);
      EXPECT_TRUE(boxes.boxes()[0].text.contains("weder zu Ende geführt") &&
                  boxes.boxes()[0].text.contains("beim nächsten Start wird es zu Ende geführt"))
          << boxes.boxes()[0].text.toStdString();
    } else {
      pcbackup::SetRenameFunction([](const QString& from, const QString& to) {
        return renameUnless(from, to, endsRun(from));
      });
      QString reason;
      EXPECT_EQ(pcbackup::RestoreBackup(source, root(), items, &reason), -6);
      EXPECT_TRUE(reason.contains("beim nächsten Start wird es zu Ende geführt")) << reason.toStdString();
    }
    pcbackup::SetRenameFunction(nullptr);
    ASSERT_TRUE(QFileInfo::exists(journal()));
    ASSERT_FALSE(QFileInfo::exists(root() + "/CONFIG/Rivezu50_5.ini"));
    // The session: its close writes the settings file again, a group is saved.
    Tree session;
    for (const auto& [rel, bytes] : withoutWork(snapshot(root())))
      if (!rel.contains(".alt-") && !rel.startsWith("~HERSTELLEN")) session[rel] = bytes;
    if (!c.settingsOnly) EXPECT_EQ(session, restored) << "the session runs on the restored data";
    session["CONFIG/Rivezu50_5.ini"] = "von der Sitzung";
    session["CONFIG/Rivezu50.ini"] = "von der Sitzung geändert";
    session["GROUPS/Sitzung.gw5"] = "in der Sitzung gespeichert";
    for (const auto& [rel, bytes] : session) put(rel, bytes);
    // Each later start finishes it, or finds nothing to do.
    boxes.clear();
    EXPECT_EQ(pcbackup::SettleStoppedRestore(root()), pcbackup::Settled::Completed);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_TRUE(boxes.boxes()[0].text.contains("zu Ende geführt")) << boxes.boxes()[0].text.toStdString();
    EXPECT_EQ(pcbackup::SettleStoppedRestore(root()), pcbackup::Settled::Nothing);
    EXPECT_EQ(withoutWork(snapshot(root())), session);
    EXPECT_EQ(workingNamesBeside(), QStringList());
    EXPECT_EQ(QDir(tmp()).entryList({"HERSTELLEN*"}, QDir::AllEntries | QDir::Hidden), QStringList());
    EXPECT_FALSE(QFileInfo::exists(journal()));
    if (HasFailure()) return;
  }
}

// A data root whose path holds a tab, the journal's field separator.
class PcRestoreTabRootTest : public PcRestoreStopTest {
 protected:
  PcRestoreTabRootTest() { rootPath = data.path() + "/Daten\tWerk"; }
};

TEST_F(PcRestoreTabRootTest, AStoppedRestoreIsSettledInARootWithATab) {
  ASSERT_TRUE(inChild([this] { restoreAll(); }, 6, true));
  EXPECT_EQ(startAgainAndCheck(), pcbackup::Settled::RolledBack);
  ASSERT_FALSE(inChild([this] { restoreAll(); }));
  EXPECT_EQ(withoutWork(snapshot(root())), restored);
}

// A journal whose records do not fit the names on the disk: no start acts on
// it, the user is told its name, and a later restore is refused.
TEST_F(PcBackupTest, ARecordThatDoesNotFitTheDataTouchesNothing) {
  platform::ScopedMessageRecorder boxes;
  const QString t = "Stop4711xy";
  const QString journal = root() + "/~HERSTELLEN.JNL";
  auto item = [&t](const char* kind, const QString& rel, const char* step) {
    const bool hasNew = QLatin1String(kind) != QLatin1String("DELETE");
    const bool hasOld = QLatin1String(kind) != QLatin1String("ADD");
    return QString("ITEM\t%1\t%2\t%3\t%4\t%5")
        .arg(kind, rel, step, hasNew ? rel + ".neu-" + t : "-", hasOld ? rel + ".alt-" + t : "-");
  };
  auto v2 = [&t](const char* phase, const QStringList& items) {
    return QStringList{"RIVEZU50 HERSTELLEN 2", QString("PHASE\t") + phase, "TOKEN\t" + t} + items + QStringList{"END", ""};
  };
  struct Case {
    const char* name;
    QStringList journal;
    QStringList folders;  // made empty beside the data
    std::map<QString, QByteArray> files;
  };
  const Case cases[] = {
      {"the first form: an added GROUPS without working names, the graphics not swapped",
       {"RIVEZU50 HERSTELLEN 1", "PHASE\tSWAPPING", "TOKEN\t" + t, "WORK\t" + tmp() + "HERSTELLEN-" + t,
        "ITEM\tADD\tGROUPS\tGROUPS.neu-" + t + "\t-", "ITEM\tREPLACE\tBMP\tBMP.neu-" + t + "\tBMP.alt-" + t, "END", ""},
       {"BMP.alt-" + t},
       {{"BMP.neu-" + t + "/Logo.bmp", "neu"}}},
      {"an added GROUPS not yet begun, without working names",
       v2("SWAPPING", {item("REPLACE", "BMP", "MOVING"), item("ADD", "GROUPS", "OLD")}),
       {"BMP.alt-" + t},
       {{"BMP.neu-" + t + "/Logo.bmp", "neu"}}},
      {"an added GROUPS moving, both the live and the new copy there",
       v2("SWAPPING", {item("ADD", "GROUPS", "MOVING")}),
       {},
       {{"GROUPS.neu-" + t + "/a.gw5", "neu"}}},
      {"put back, but a set-aside copy holds data",
       v2("ROLLEDBACK", {item("REPLACE", "BMP", "OLD")}),
       {},
       {{"BMP.alt-" + t + "/Logo.bmp", "alt"}}},
      {"completed, but a new copy is still staged",
       v2("COMPLETED", {item("REPLACE", "LAYOUT", "NEW")}),
       {"LAYOUT.alt-" + t},
       {{"LAYOUT.neu-" + t + "/Halle.ly5", "neu"}}},
      {"staged, but an added item is live",
       v2("STAGING", {item("ADD", "GROUPS", "OLD")}),
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const QString& f : c.folders) ASSERT_TRUE(QDir().mkpath(root() + "/" + f));
    for (const auto& [rel, bytes] : c.files) put(rel, bytes);
    const QByteArray record = c.journal.join('\n').toUtf8();
    ASSERT_TRUE(testsupport::writeFile(journal, record));
    const Tree before = snapshot(root());
    const QStringList namesBefore = names(root());
    for (int start = 1; start <= 2; ++start) {
      SCOPED_TRACE("start " + std::to_string(start));
      boxes.clear();
      EXPECT_EQ(pcbackup::SettleStoppedRestore(root()), pcbackup::Settled::Failed);
      ASSERT_EQ(boxes.boxes().size(), 1u);
      EXPECT_EQ(boxes.boxes()[0].kind, platform::MessageKind::Error);
      EXPECT_EQ(boxes.boxes()[0].text.count(journal), 1) << boxes.boxes()[0].text.toStdString();
      EXPECT_TRUE(boxes.boxes()[0].text.contains("passt nicht")) << boxes.boxes()[0].text.toStdString();
      EXPECT_EQ(snapshot(root()), before);
      EXPECT_EQ(names(root()), namesBefore);
    }
    QString reason;
    EXPECT_EQ(pcbackup::RestoreBackup(elsewhere.path() + "/b.bak50", root(), pcbackup::Items{true, true, true, true},
                                      &reason),
              -8);
    EXPECT_TRUE(reason.contains(journal)) << reason.toStdString();
    ASSERT_TRUE(QFile::remove(journal));
    for (const QString& rel : names(root()))
      if (rel.contains(".neu-") || rel.contains(".alt-")) removeAnyForTest(root() + "/" + rel);
  }
  EXPECT_EQ(snapshot(root()), original);
}

TEST_F(PcBackupTest, AStagingRunOfTheFirstFormIsUndone) {
  // Written by the previous version, which named the work folder by the root
  // as it was spelled then: nothing live had changed, so the working names go.
  platform::ScopedMessageRecorder boxes;
  const QString t = "Stop4711xy";
  put("GROUPS.neu-" + t + "/Rivezu50/Eier.gw5", "neu");
  ASSERT_TRUE(QDir().mkpath(root() + "/GROUPS.alt-" + t));
  put("TMP/HERSTELLEN-" + t + "/RESTORE.ZIP", "PK");
  const QStringList lines = {"RIVEZU50 HERSTELLEN 1", "PHASE\tSTAGING", "TOKEN\t" + t,
                             "WORK\t/anders/geschrieben/TMP/HERSTELLEN-" + t,
                             "ITEM\tREPLACE\tGROUPS\tGROUPS.neu-" + t + "\tGROUPS.alt-" + t, "END", ""};
  put("~HERSTELLEN.JNL", lines.join('\n').toUtf8());
  EXPECT_EQ(pcbackup::SettleStoppedRestore(root()), pcbackup::Settled::RolledBack);
  EXPECT_EQ(withoutWork(snapshot(root())), original);
  EXPECT_EQ(workingNamesBeside(), QStringList());
  EXPECT_FALSE(QFileInfo::exists(tmp() + "HERSTELLEN-" + t));
}

TEST_F(PcBackupTest, AJournalThatIsNoRegularFileStopsNoStart) {
  // A FIFO would make a plain open wait for a writer; a link to an endless
  // device would be read without end; a huge file is no journal either.
  const QString journal = root() + "/~HERSTELLEN.JNL";
  struct Case {
    const char* name;
    std::function<bool()> make;
  };
  const Case cases[] = {
      {"a FIFO", [&] { return ::mkfifo(QFile::encodeName(journal).constData(), 0600) == 0; }},
      {"a link to /dev/zero", [&] { return QFile::link("/dev/zero", journal); }},
      {"a file past the bound", [&] { return testsupport::writeFile(journal, QByteArray(4 << 20, 'A')); }},
      {"a folder", [&] { return QDir().mkdir(journal); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.make());
    const QStringList before = names(root());
    const pid_t pid = ::fork();
    if (pid == 0) {
      platform::ScopedMessageRecorder boxes;
      const bool ok = pcbackup::SettleStoppedRestore(root()) == pcbackup::Settled::Failed &&
                      boxes.boxes().size() == 1 && boxes.boxes()[0].text.contains("beschädigt") &&
                      boxes.boxes()[0].text.contains(journal);
      ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    QElapsedTimer clock;
    clock.start();
    while (::waitpid(pid, &status, WNOHANG) == 0 && clock.elapsed() < 20000)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (clock.elapsed() >= 20000) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ADD_FAILURE() << "the start hangs";
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "not refused as damaged";
    }
    EXPECT_EQ(names(root()), before);
    removeAnyForTest(journal);
  }
}

TEST_F(PcBackupTest, TheNewBackupIsOnTheDiskBeforeItReplacesTheOlderOne) {
  REQUIRE_TRACER();
  const QString target = elsewhere.path() + "/b.bak50";
  ASSERT_TRUE(testsupport::writeFile(target, "ältere Sicherung"));
  Tracer tracer;
  const QStringList log = tracer.log(root(), target, "fsync,fdatasync,rename,renameat,renameat2");
  ASSERT_NE(testsupport::readFile(target), "ältere Sicherung");
  // rename("<target>.neu-...", "<target>"): the one that replaces the target.
  const QString into = QString(", \"%1\")").arg(target);
  const auto replace = std::find_if(log.begin(), log.end(), [&](const QString& l) {
    return l.contains("rename(\"" + target + ".neu-") && l.contains(into);
  });
  ASSERT_NE(replace, log.end()) << log.join('\n').toStdString();
  const bool fileSynced = std::any_of(log.begin(), replace, [&](const QString& l) {
    return (l.contains("fsync(") || l.contains("fdatasync(")) && l.contains("<" + target + ".neu-");
  });
  const bool folderSynced = std::any_of(replace, log.end(), [&](const QString& l) {
    return l.contains("fsync(") && l.contains("<" + elsewhere.path() + ">");
  });
  EXPECT_TRUE(fileSynced) << log.join('\n').toStdString();
  EXPECT_TRUE(folderSynced) << log.join('\n').toStdString();
}

// The sweep of stops at every file step of a backup, split into shards that
// run side by side: every stop is taken by exactly one shard.
class PcBackupFileSteps : public PcBackupTest, public testing::WithParamInterface<testsupport::Shard> {};
RIVEZU50_SHARDED_SUITE(PcBackupFileSteps);

TEST_P(PcBackupFileSteps, TheStartDeletesWhatAStoppedBackupLeftAndNothingElse) {
  REQUIRE_STEP_STOPS();
  const testsupport::Shard shard = GetParam();
  const QString target = elsewhere.path() + "/b.bak50";
  // The user's own files under names like the backup's.
  const std::map<QString, QByteArray> own = {
      {target + ".neu-abc123", "eigen 1"},
      {target + ".neu", "eigen 2"},
      {tmp() + "SICHERN/Ablage.txt", "eigen 3"},
      {tmp() + "SICHERN-abc/x", "eigen 4"},
      {elsewhere.path() + "/fremd/SICHERN-abc123/x", "eigen 5"},
  };
  for (const auto& [path, bytes] : own) ASSERT_TRUE(testsupport::writeFile(path, bytes));
  ASSERT_TRUE(QFile::link(elsewhere.path() + "/fremd/SICHERN-abc123", tmp() + "SICHERN-abc123"));
  // Stopped at every rename, unlink, rmdir and fsync (step 0: run through,
  // in every shard, which counts the steps).
  const auto backup = [&] { pcbackup::CreateBackup(root(), tmp(), target); };
  int stops = 0;
  for (int k = 0; k <= stops; ++k) {
    if (k > 0 && !shard.owns(k)) continue;
    SCOPED_TRACE("backup stopped at step " + std::to_string(k));
    ASSERT_TRUE(testsupport::writeFile(target, "ältere Sicherung"));
    if (k == 0) {
      stops = eachFileStep(backup, [](int) {}, true);
      ASSERT_TRUE(testsupport::writeFile(target, "ältere Sicherung"));
      ASSERT_EQ(fileStepsOfARun(backup, true), stops) << "the shards split the steps by the paused run's count";
    } else {
      EXPECT_TRUE(killedAtFileStep(backup, k, true));
    }
    pcbackup::DropStoppedBackups(root());
    QStringList work = QDir(tmp()).entryList({"SICHERN-*"}, QDir::AllEntries | QDir::Hidden);
    EXPECT_EQ(work, QStringList({"SICHERN-abc", "SICHERN-abc123"}));
    QStringList beside = QDir(elsewhere.path()).entryList({"b.bak50*"}, QDir::AllEntries | QDir::Hidden);
    EXPECT_EQ(beside, QStringList({"b.bak50", "b.bak50.neu", "b.bak50.neu-abc123"}));
    // The target is the older backup or the whole new one.
    if (testsupport::readFile(target) != "ältere Sicherung")
      EXPECT_EQ(zip.UnlockFile(target, elsewhere.path() + "/probe.zip"), 0);
    if (HasFailure()) return;
  }
  EXPECT_GT(stops, 3);
  for (const auto& [path, bytes] : own) EXPECT_EQ(testsupport::readFile(path), bytes) << path.toStdString();

  // A target whose folder is away at the start (a stick not plugged in): the
  // work folder keeps only its record, for a start that sees the target again.
  const QString away = elsewhere.path() + "/Stick/b.bak50";
  ASSERT_TRUE(testsupport::writeFile(tmp() + "SICHERN-Ab12Cd/ZIEL", away.toUtf8()));
  ASSERT_TRUE(testsupport::writeFile(tmp() + "SICHERN-Ab12Cd/BACKUP.ZIP", "PK"));
  pcbackup::DropStoppedBackups(root());
  EXPECT_EQ(names(tmp() + "SICHERN-Ab12Cd"), QStringList{"ZIEL"});
  ASSERT_TRUE(testsupport::writeFile(away + ".neu-Ab12Cd", "halb"));
  ASSERT_TRUE(testsupport::writeFile(away + ".neu-Ab12Ce", "eigen"));
  pcbackup::DropStoppedBackups(root());
  EXPECT_FALSE(QFileInfo::exists(tmp() + "SICHERN-Ab12Cd"));
  EXPECT_EQ(names(elsewhere.path() + "/Stick"), (QStringList{"b.bak50.neu-Ab12Ce"}));
}

// An end that runs no destructors (its bound ran out while the backup went
// on) removes the new file beside the target with the process's other
// working files; the older backup stays.
TEST_F(PcBackupTest, AnEndWithoutDestructorsLeavesNoNewFileBesideTheTarget) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const QString folder = elsewhere.path();
  const QString target = folder + "/b.bak50";
  ASSERT_TRUE(testsupport::writeFile(target, "ältere Sicherung"));
  EXPECT_EXIT(
      {
        auto beside = [&] { return QDir(folder).entryList({"b.bak50.*"}, QDir::AllEntries | QDir::Hidden); };
        pcbackup::CreateBackup(root(), tmp(), target, nullptr, [&] {
          if (beside().isEmpty()) return false;
          platform::RemoveFilesBeforeExit();
          const bool clean = beside().isEmpty() && testsupport::readFile(target) == "ältere Sicherung";
          if (!clean) std::fprintf(stderr, "left: %s\n", qPrintable(beside().join(' ')));
          std::_Exit(clean ? 0 : 1);
        });
        std::_Exit(2);
      },
      ::testing::ExitedWithCode(0), "");
}

// A folder named like a backup's work folder up to a line feed is the user's.
TEST_F(PcBackupTest, AWorkFolderNameWithALineFeedAfterItIsNotTheBackups) {
  const QString work = tmp() + "SICHERN-Ab12Cd\n";
  const QString target = elsewhere.path() + "/b.bak50";
  ASSERT_TRUE(testsupport::writeFile(work + "/ZIEL", target.toUtf8()));
  ASSERT_TRUE(testsupport::writeFile(work + "/BACKUP.ZIP", "PK"));
  pcbackup::DropStoppedBackups(root());
  EXPECT_TRUE(QFileInfo::exists(work + "/BACKUP.ZIP"));
  EXPECT_TRUE(QFileInfo::exists(work + "/ZIEL"));
}

// ------------------------------------------------- a restore on a small disk
//
// The data root on a small disk of its own (common/SmallDisk.h): a memory
// file system or an ext4 image, mounted by a child process that sends its
// findings back.

using Disk = testsupport::DiskKind;
using testsupport::diskName;
using testsupport::freeOn;
using testsupport::SmallDiskRun;

// Takes the disk's room with files of its own (named "filler-N") until
// `bytes` are free, up to a block more. A large file takes most of it at
// once, then single blocks the rest: a file system whose large files take
// blocks of their own for their lists of extents ends near enough.
bool leaveFreeOn(const QString& disk, qint64 bytes) {
  static int fillers = 0;
  const qint64 free = freeOn(disk);
  if (free < bytes) return false;
  if (free == bytes) return true;
  const QString name = disk + "/filler-" + QString::number(++fillers);
  const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // Block by block at the end, by the disk's own blocks.
  const qint64 kBlock = std::max<qint64>(platform::RoomAt(disk).block, 1);
  const qint64 bulk = free - bytes - 64 * 4096;
  bool ok = bulk <= 0 || ::posix_fallocate(fd, 0, bulk) == 0;
  for (qint64 at = std::max<qint64>(0, bulk); ok && freeOn(disk) - kBlock >= bytes; at += kBlock)
    ok = ::posix_fallocate(fd, at, kBlock) == 0;
  return ::close(fd) == 0 && ok && freeOn(disk) >= bytes;
}

// The same, with the room left in pieces of a block each: the disk is
// filled, then every other block of the filler is given back. A file
// written there lies in as many pieces as it has blocks.
bool leaveFreeInPiecesOn(const QString& disk, qint64 bytes) {
  if (!leaveFreeOn(disk, 0)) return false;
  const QStringList fillers = QDir(disk).entryList({"filler-*"}, QDir::Files, QDir::Time);
  if (fillers.isEmpty()) return false;
  const QString filler = disk + "/" + fillers.first();
  const int fd = ::open(QFile::encodeName(filler).constData(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  const qint64 block = std::max<qint64>(platform::RoomAt(disk).block, 1);
  const qint64 size = QFileInfo(filler).size();
  // A few blocks whole at its end first: splitting the filler's own list of
  // pieces takes blocks too.
  bool ok = ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, size - 16 * block, 16 * block) == 0;
  for (qint64 at = 0; ok && at < size - 16 * block && freeOn(disk) < bytes; at += 2 * block)
    ok = ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, at, block) == 0;
  return ::close(fd) == 0 && ok && freeOn(disk) >= bytes && freeOn(disk) < bytes + 16 * block;
}

// Gives back the room that leaveFreeOn took.
void dropFillers(const QString& disk) {
  for (const QString& name : QDir(disk).entryList({"filler-*"}, QDir::Files)) QFile::remove(disk + "/" + name);
}

// Runs `work` in a child on a small disk; a run of many files on a slow
// disk may take minutes.
SmallDiskRun runOnSmallDisk(const QString& mountPoint, qint64 size, const std::function<QByteArray()>& work,
                         Disk kind = Disk::Memory) {
  return testsupport::onSmallDisk(mountPoint, size, work, kind, 600);
}

// A restore of a backup of about a megabyte onto a data disk with little
// room: every refusal for want of room says so (never that the backup is bad
// or cannot be read), leaves the live data as it was and none of the run's
// files behind; the room it names is enough, or brings the next figure; and
// with the room there the same file restores.
class PcRestoreSmallDiskTest : public PcBackupTest {
 protected:
  enum class Fill { Never, WhileCopying, BeforeUnlocking, WhileUnpacking };
  struct Outcome {
    int code = 1;
    QString reason;
    bool liveKept = false;     // every file and name of the live data as before
    bool restored = false;     // the backup's graphics are live
    QStringList left;          // the run's names left: in TMP, beside the live data, its journal
    qint64 freeAtStart = -1;
    QString folder;            // the data root
  };

  void SetUp() override {
    PcBackupTest::SetUp();
    // Random bytes do not pack: the backup is about as large as the data.
    std::mt19937 random(50);
    photo.resize(1 << 20);
    for (char& c : photo) c = char(random());
    put("BMP/Foto.bmp", photo);
    addData();
    ASSERT_EQ(pcbackup::CreateBackup(root(), tmp(), good), 0);
    backedUp = snapshot(root());
    // The live data is small, and none of it is the backup's.
    QFile::remove(root() + "/BMP/Foto.bmp");
    QDir(root() + "/GROUPS/Viele").removeRecursively();
    changeEverything();
    live = withoutWork(snapshot(root()));
    QByteArray bytes = testsupport::readFile(good);
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x01);
    ASSERT_TRUE(testsupport::writeFile(damaged, bytes));
  }

  // More to back up besides the photo (a fixture with many small files).
  virtual void addData() {}

  qint64 backupBytes() const { return QFileInfo(good).size(); }

  // One restore of `source` with `freeAtStart` bytes free on the disk;
  // `fill` names the moment when another program leaves only `freeLater`.
  Outcome restore(const QString& source, qint64 freeAtStart, Fill fill = Fill::Never, qint64 freeLater = 0,
                  Disk kind = Disk::Memory) {
    QTemporaryDir mount(elsewhere.path() + "/disk-XXXXXX");
    const SmallDiskRun run = runOnSmallDisk(mount.path(), 24 * backupBytes() + (8 << 20), [&]() -> QByteArray {
      const QString disk = mount.path();
      const QString dataRoot = disk + "/root";
      for (const auto& [rel, bytes] : live)
        if (!testsupport::writeFile(dataRoot + "/" + rel, bytes)) return "E";
      // Besides the live data, the run may leave only the TMP folder it makes
      // (on a disk without a block for it, not even that).
      auto namesBut = [](const QString& folder) {
        QStringList n = names(folder);
        n.removeAll("TMP/");
        return n;
      };
      const QStringList namesAfter = namesBut(dataRoot);
      if (!(inPieces ? leaveFreeInPiecesOn(disk, freeAtStart) : leaveFreeOn(disk, freeAtStart))) return "E";
      if (takeFiles && !testsupport::takeAllFilesOn(disk)) return "E";
      Outcome o;
      o.freeAtStart = freeOn(disk);
      // The run's own files, seen from the stop check that it passes on its way.
      auto work = [&](const QString& name) {
        const QStringList runs = QDir(dataRoot + "/TMP").entryList({"HERSTELLEN-*"}, QDir::Dirs);
        return runs.isEmpty() ? QFileInfo() : QFileInfo(dataRoot + "/TMP/" + runs.first() + "/" + name);
      };
      bool filled = false;
      auto stopped = [&] {
        if (filled || fill == Fill::Never) return false;
        const QFileInfo copy = work("RESTORE.BAK50");
        const bool now = fill == Fill::WhileCopying      ? copy.exists() && copy.size() < QFileInfo(source).size()
                         : fill == Fill::BeforeUnlocking ? copy.size() == QFileInfo(source).size() &&
                                                               !work("RESTORE.ZIP").exists()
                                                         : work("EXTRACT").isDir();
        if (now) filled = leaveFreeOn(disk, freeLater);
        return false;
      };
      pcbackup::Items all;
      all.groups = all.graphics = all.layout = all.settings = true;
      o.code = pcbackup::RestoreBackup(source, dataRoot, all, &o.reason, stopped);
      if (fill != Fill::Never && !filled) return "F";
      o.liveKept = withoutWork(snapshot(dataRoot)) == live && namesBut(dataRoot) == namesAfter;
      const Tree now = snapshot(dataRoot);
      o.restored = only(now, "BMP/") == only(backedUp, "BMP/") && only(now, "GROUPS/") == only(backedUp, "GROUPS/");
      o.folder = dataRoot;
      for (const QString& name : namesBut(dataRoot))
        if (name.startsWith("TMP/") || name.contains(".neu-") || name.contains(".alt-") || name.contains("HERSTELLEN"))
          o.left << name;
      QByteArray out;
      QDataStream s(&out, QIODevice::WriteOnly);
      s << o.code << o.reason << o.liveKept << o.restored << o.left << o.freeAtStart << o.folder;
      return "O" + out;
    }, kind);
    if (!run.skipped.isEmpty()) skipped = run.skipped;
    EXPECT_TRUE(run.failed.isEmpty()) << run.failed.toStdString();
    Outcome o;
    if (!run.report.startsWith('O')) {
      EXPECT_NE(run.report, "E") << "the child could not put the live data on its disk or take the disk's room";
      EXPECT_NE(run.report, "F") << "the restore never came to the moment when the disk was to fill";
      EXPECT_TRUE(run.report.isEmpty() || run.report == "E" || run.report == "F") << run.report.toStdString();
      return o;
    }
    QDataStream s(run.report.mid(1));
    s >> o.code >> o.reason >> o.liveKept >> o.restored >> o.left >> o.freeAtStart >> o.folder;
    return o;
  }

  // The bytes a refusal for want of room names, or -1 when it is none; it
  // names the data root, where the run works.
  static qint64 namedRoom(const Outcome& o) {
    static const QRegularExpression line("^Nicht genug freier Speicherplatz in \"(.+)\": (\\d+) Bytes nötig\\.$");
    const auto m = line.match(o.reason);
    if (!m.hasMatch()) return -1;
    EXPECT_EQ(m.captured(1), o.folder);
    return m.captured(2).toLongLong();
  }

  // Restores of the good backup with room swept from none to `top` bytes
  // free: each one that fails names the room, and with that much free the
  // next restore goes through.
  void sweepRoom(Disk kind, qint64 top, int steps) {
    for (int step = 0; step <= steps; ++step) {
      const qint64 free = top * step / steps;
      SCOPED_TRACE(std::string(diskName(kind)) + ", " + std::to_string(free) + " bytes free");
      const Outcome o = restore(good, free, Fill::Never, 0, kind);
      if (!skipped.isEmpty()) return;
      if (o.code == 0) {
        EXPECT_TRUE(o.restored);
        continue;
      }
      EXPECT_EQ(o.code, -4) << o.reason.toStdString();
      const qint64 named = namedRoom(o);
      ASSERT_GT(named, o.freeAtStart) << o.reason.toStdString();
      EXPECT_TRUE(o.liveKept);
      EXPECT_EQ(o.left, QStringList());
      const Outcome then = restore(good, named, Fill::Never, 0, kind);
      EXPECT_EQ(then.code, 0) << "with the " << named << " bytes named free: " << then.reason.toStdString();
      EXPECT_TRUE(then.restored);
    }
  }

  QByteArray photo;
  Tree backedUp;
  Tree live;
  bool takeFiles = false;  // the disk can make no more files
  bool inPieces = false;   // its free room in pieces of a block
  const QString good = elsewhere.path() + "/gut.bak50";
  const QString damaged = elsewhere.path() + "/kaputt.bak50";
  QString skipped;
};

#define SKIP_WITHOUT_SMALL_DISK()                                                                       \
  do {                                                                                                  \
    if (!skipped.isEmpty()) GTEST_SKIP() << "no small disk of its own here: " << skipped.toStdString(); \
  } while (false)

TEST_F(PcRestoreSmallDiskTest, TooLittleRoomIsReportedAsSuchAndTheFiguresLeadToARestore) {
  // Free room in backup sizes: less than the copy of the source, about it,
  // just under the copy and its unlocked form, room for both but not for
  // the unpacked data, and enough.
  for (const double times : {0.7, 1.0, 1.9, 3.0, 6.0}) {
    SCOPED_TRACE("free: " + std::to_string(times) + " times the backup");
    qint64 free = qint64(times * double(backupBytes()));
    // A refusal names the room the restore needs; with that much free, the
    // next try gets further: it restores, or names more room than before.
    for (int attempt = 0;; ++attempt) {
      SCOPED_TRACE("attempt " + std::to_string(attempt) + " with " + std::to_string(free) + " bytes free");
      const Outcome o = restore(good, free);
      SKIP_WITHOUT_SMALL_DISK();
      if (o.code == 0) {
        EXPECT_TRUE(o.restored);
        EXPECT_EQ(o.left, QStringList());
        break;
      }
      EXPECT_EQ(o.code, -4) << o.reason.toStdString();
      const qint64 named = namedRoom(o);
      ASSERT_GT(named, o.freeAtStart) << o.reason.toStdString();
      EXPECT_TRUE(o.liveKept);
      EXPECT_EQ(o.left, QStringList());
      // The first refusal names the whole need.
      ASSERT_LT(attempt, 1) << "the room named is not enough";
      free = named;
    }
  }
}

TEST_F(PcRestoreSmallDiskTest, RoomTakenByAnotherProgramOnTheWayIsReportedAsSuch) {
  const qint64 b = backupBytes();
  const struct {
    const char* name;
    Fill fill;
    qint64 freeLater;
  } cases[] = {
      {"while the source is copied", Fill::WhileCopying, b / 4},
      {"before the copy is unlocked", Fill::BeforeUnlocking, b / 2},
      {"while the backup is unpacked", Fill::WhileUnpacking, b / 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = restore(good, 8 * b, c.fill, c.freeLater);
    SKIP_WITHOUT_SMALL_DISK();
    EXPECT_EQ(o.code, -4) << o.reason.toStdString();
    EXPECT_GT(namedRoom(o), c.freeLater) << o.reason.toStdString();
    EXPECT_TRUE(o.liveKept);
    EXPECT_EQ(o.left, QStringList());
  }
}

TEST_F(PcRestoreSmallDiskTest, OnExt4TooTheFirstFigureIsEnough) {
  sweepRoom(Disk::Ext4, 6 * backupBytes(), 4);
  SKIP_WITHOUT_SMALL_DISK();
}

// Blocks of 1 KiB: a file of a megabyte takes blocks for the lists of its
// blocks besides its own.
TEST_F(PcRestoreSmallDiskTest, OnExt4OfSmallBlocksTheFirstFigureIsEnough) {
  sweepRoom(Disk::Ext4SmallBlocks, 6 * backupBytes(), 2);
  SKIP_WITHOUT_SMALL_DISK();
  // Its free room in pieces of a block: every file the run writes lies in
  // as many pieces as it has blocks.
  inPieces = true;
  const Outcome o = restore(good, 2 * backupBytes(), Fill::Never, 0, Disk::Ext4SmallBlocks);
  EXPECT_EQ(o.code, -4) << o.reason.toStdString();
  const qint64 named = namedRoom(o);
  ASSERT_GT(named, o.freeAtStart) << o.reason.toStdString();
  const Outcome then = restore(good, named, Fill::Never, 0, Disk::Ext4SmallBlocks);
  EXPECT_EQ(then.code, 0) << "with the " << named << " bytes named free: " << then.reason.toStdString();
  EXPECT_TRUE(then.restored);
}

// A data disk with bytes to spare that can make no more files: the refusal
// says so, without a figure (freeing bytes would not help), before anything
// is written.
TEST_F(PcRestoreSmallDiskTest, ADiskWithoutFilesLeftIsToldAsSuch) {
  takeFiles = true;
  const Outcome o = restore(good, 8 * backupBytes(), Fill::Never, 0, Disk::Ext4);
  SKIP_WITHOUT_SMALL_DISK();
  EXPECT_EQ(o.code, -4) << o.reason.toStdString();
  EXPECT_EQ(o.reason, QStringLiteral("Auf \"%1\" können keine weiteren Dateien angelegt werden.").arg(o.folder));
  EXPECT_TRUE(o.liveKept);
  EXPECT_EQ(o.left, QStringList());
}

// The same with many small print texts besides the photo: their blocks and
// names take more room than their bytes.
class PcRestoreManySmallTest : public PcRestoreSmallDiskTest {
 protected:
  void addData() override {
    const QByteArray text = testsupport::readFile(QStringLiteral(RIVEZU50_TEST_DATA "/files/v13.w56"));
    ASSERT_FALSE(text.isEmpty());
    std::mt19937 random(52);
    for (int i = 0; i < 100; ++i) {
      QByteArray line(int(random() % 1500), 'x');
      for (char& c : line) c = char('A' + random() % 26);
      put(QStringLiteral("GROUPS/Viele/Gruppe%1/Text_%2.w56").arg(i / 20).arg(i), text + line);
    }
  }
};

// One disk kind per test: each sweep is a long run under the sanitizers.
class PcRestoreManySmallOnDiskTest : public PcRestoreManySmallTest, public ::testing::WithParamInterface<Disk> {};

TEST_P(PcRestoreManySmallOnDiskTest, TheFirstFigureIsEnough) {
  sweepRoom(GetParam(), 6 * backupBytes(), 2);
  SKIP_WITHOUT_SMALL_DISK();
}

INSTANTIATE_TEST_SUITE_P(Kinds, PcRestoreManySmallOnDiskTest, ::testing::Values(Disk::Memory, Disk::Ext4));

TEST_F(PcRestoreSmallDiskTest, ADamagedBackupIsStillCalledDamaged) {
  const Outcome o = restore(damaged, 8 * backupBytes());
  SKIP_WITHOUT_SMALL_DISK();
  EXPECT_EQ(o.code, -3);
  EXPECT_EQ(o.reason, "Die Quelle ist keine PC-Sicherung oder ist beschädigt.");
  EXPECT_TRUE(o.liveKept);
  EXPECT_EQ(o.left, QStringList());
}

// ------------------------------------------------- a backup onto a full disk
//
// A backup of about a megabyte whose target's disk, or whose data disk (where
// it works under TMP), has too little room: the refusal says so, names the
// folder whose disk is full and the room the run needs there, leaves the
// older backup at the target and none of the run's files behind; with that
// much room the same backup is written.
class PcBackupSmallDiskTest : public PcBackupTest {
 protected:
  struct Outcome {
    int code = 1;
    QString reason;
    bool kept = false;   // failed: the older backup (or the live data) as before; done: the new backup there
    QStringList beside;  // what the target's folder holds after the run
    QStringList work;    // what the TMP folder holds after the run
    qint64 freeAtStart = -1;
    QString folder;      // where the run's disk is mounted
  };

  void SetUp() override {
    PcBackupTest::SetUp();
    // Random bytes do not pack: the backup is about as large as the data.
    std::mt19937 random(50);
    photo.resize(1 << 20);
    for (char& c : photo) c = char(random());
  }

  static QByteArray report(const Outcome& o) {
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s << o.code << o.reason << o.kept << o.beside << o.work << o.freeAtStart << o.folder;
    return "O" + out;
  }

  Outcome outcome(const SmallDiskRun& run) {
    if (!run.skipped.isEmpty()) skipped = run.skipped;
    EXPECT_TRUE(run.failed.isEmpty()) << run.failed.toStdString();
    Outcome o;
    if (!run.report.startsWith('O')) {
      EXPECT_TRUE(run.report.isEmpty()) << "the child could not set up its disk: " << run.report.toStdString();
      return o;
    }
    QDataStream s(run.report.mid(1));
    s >> o.code >> o.reason >> o.kept >> o.beside >> o.work >> o.freeAtStart >> o.folder;
    return o;
  }

  // One backup of the data, the photo among it, onto a target whose
  // folder is a disk of its own, with an older backup and `free` bytes left.
  Outcome ontoSmallTarget(qint64 free, Disk kind = Disk::Memory, bool noFiles = false, bool inPieces = false) {
    put("BMP/Foto.bmp", photo);
    QTemporaryDir mount(elsewhere.path() + "/disk-XXXXXX");
    return outcome(runOnSmallDisk(mount.path(), 16 * photo.size(), [&]() -> QByteArray {
      const QString disk = mount.path();
      const QString target = disk + "/alt.bak50";
      if (!testsupport::writeFile(target, older)) return "E";
      if (!(inPieces ? leaveFreeInPiecesOn(disk, free) : leaveFreeOn(disk, free))) return "E";
      if (noFiles && !testsupport::takeAllFilesOn(disk)) return "E";
      const QStringList before = names(disk);
      Outcome o;
      o.folder = disk;
      o.freeAtStart = freeOn(disk);
      o.code = pcbackup::CreateBackup(root(), tmp(), target, &o.reason);
      o.kept = o.code == 0 ? testsupport::readFile(target).startsWith("LOCK_V0100 ")
                           : testsupport::readFile(target) == older && names(disk) == before;
      o.beside = names(disk);
      o.work = names(tmp());
      return report(o);
    }, kind));
  }

  // One backup of a data root that lies on a disk of its own, with `free`
  // bytes left besides the data, `big` holding the photo.
  Outcome fromSmallDataDisk(const QString& big, qint64 free, Disk kind = Disk::Memory, bool noFiles = false) {
    put(big, photo);
    const Tree tree = snapshot(root());
    const QString target = elsewhere.path() + "/b.bak50";
    QFile::remove(target);
    QTemporaryDir mount(elsewhere.path() + "/disk-XXXXXX");
    return outcome(runOnSmallDisk(mount.path(), 16 * photo.size(), [&]() -> QByteArray {
      const QString dataRoot = mount.path() + "/root";
      for (const auto& [rel, bytes] : tree)
        if (!testsupport::writeFile(dataRoot + "/" + rel, bytes)) return "E";
      if (!leaveFreeOn(mount.path(), free)) return "E";
      if (noFiles && !testsupport::takeAllFilesOn(mount.path())) return "E";
      Outcome o;
      o.folder = dataRoot + "/TMP";
      o.freeAtStart = freeOn(mount.path());
      o.code = pcbackup::CreateBackup(dataRoot, dataRoot + "/TMP/", target, &o.reason);
      o.kept = withoutWork(snapshot(dataRoot)) == tree;
      o.beside = QDir(elsewhere.path()).entryList({"b.bak50*"}, QDir::AllEntries | QDir::Hidden | QDir::System);
      o.work = names(dataRoot + "/TMP");
      return report(o);
    }, kind));
  }

  // The folder and the bytes a refusal for want of room names; false when
  // it is none.
  static bool namedRoom(const QString& reason, QString& folder, qint64& bytes) {
    static const QRegularExpression line("^Nicht genug freier Speicherplatz in \"(.+)\": (\\d+) Bytes nötig\\.$");
    const auto m = line.match(reason);
    if (!m.hasMatch()) return false;
    folder = m.captured(1);
    bytes = m.captured(2).toLongLong();
    return true;
  }

  QByteArray photo;
  const QByteArray older = "ältere Sicherung";
  QString skipped;
};

TEST_F(PcBackupSmallDiskTest, AFullTargetIsNamedWithTheRoomTheNewFileNeeds) {
  const qint64 mb = 1 << 20;
  // No room at all, half of it, and a little less than the new file.
  for (const qint64 free : {qint64(0), mb / 2, mb - 64 * 1024}) {
    SCOPED_TRACE(std::to_string(free) + " bytes free at the target");
    const Outcome o = ontoSmallTarget(free);
    SKIP_WITHOUT_SMALL_DISK();
    EXPECT_EQ(o.code, -4) << o.reason.toStdString();
    QString folder;
    qint64 named = -1;
    ASSERT_TRUE(namedRoom(o.reason, folder, named)) << o.reason.toStdString();
    EXPECT_EQ(folder, o.folder);
    EXPECT_GT(named, o.freeAtStart);
    EXPECT_TRUE(o.kept) << o.beside.join(' ').toStdString();
    EXPECT_EQ(o.work, QStringList());
    // With the room named the same backup is written.
    const Outcome then = ontoSmallTarget(named);
    EXPECT_EQ(then.code, 0) << then.reason.toStdString();
    EXPECT_TRUE(then.kept);
    EXPECT_EQ(then.work, QStringList());
  }
}

TEST_F(PcBackupSmallDiskTest, AFullDataDiskIsNamedWithTheRoomTheRunNeeds) {
  const qint64 mb = 1 << 20;
  // Each step of the run meeting the end of the disk's room: the copy of
  // CONFIG, the first folder packed, the archive taken over for the next
  // folder, the next folder written, the archive locked.
  const struct {
    const char* name;
    const char* big;
    qint64 free;
    int code;
  } cases[] = {
      {"while CONFIG is copied", "CONFIG/Bild.dat", mb / 2, -2},
      {"while the first folder is packed", "GROUPS/Foto.bmp", mb / 2, -2},
      {"while the archive is taken over", "GROUPS/Foto.bmp", 3 * mb / 2, -2},
      {"while the next folder is added", "GROUPS/Foto.bmp", 5 * mb / 2, -2},
      {"while the archive is locked", "LAYOUT/Foto.bmp", 3 * mb / 2, -3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = fromSmallDataDisk(c.big, c.free);
    SKIP_WITHOUT_SMALL_DISK();
    EXPECT_EQ(o.code, c.code) << o.reason.toStdString();
    QString folder;
    qint64 named = -1;
    ASSERT_TRUE(namedRoom(o.reason, folder, named)) << o.reason.toStdString();
    EXPECT_EQ(folder, o.folder);
    EXPECT_GT(named, o.freeAtStart);
    EXPECT_TRUE(o.kept);
    EXPECT_EQ(o.beside, QStringList());
    EXPECT_EQ(o.work, QStringList());
    // With the room named the same backup is written.
    const Outcome then = fromSmallDataDisk(c.big, named);
    EXPECT_EQ(then.code, 0) << then.reason.toStdString();
    EXPECT_EQ(then.beside, QStringList{"b.bak50"});
    EXPECT_EQ(then.work, QStringList());
    QFile::remove(root() + "/" + c.big);
  }
}

// Blocks of 1 KiB: a backup of a megabyte takes blocks for the lists of its
// blocks besides its own, at the target and under TMP, and many of them
// where the free room lies in pieces; the room named is enough there too.
TEST_F(PcBackupSmallDiskTest, OnExt4OfSmallBlocksTheRoomNamedIsEnough) {
  const qint64 mb = 1 << 20;
  enum class Where { Target, TargetInPieces, DataDisk };
  for (const Where where : {Where::Target, Where::TargetInPieces, Where::DataDisk}) {
    SCOPED_TRACE(where == Where::DataDisk ? "the data disk"
                 : where == Where::Target ? "the target's disk"
                                          : "the target's disk, its room in pieces");
    auto run = [&](qint64 free) {
      return where == Where::DataDisk ? fromSmallDataDisk("GROUPS/Foto.bmp", free, Disk::Ext4SmallBlocks)
                                      : ontoSmallTarget(free, Disk::Ext4SmallBlocks, false,
                                                        where == Where::TargetInPieces);
    };
    const Outcome o = run(where == Where::DataDisk ? mb / 2 : where == Where::Target ? 0 : mb / 2);
    SKIP_WITHOUT_SMALL_DISK();
    QString folder;
    qint64 named = -1;
    ASSERT_TRUE(namedRoom(o.reason, folder, named)) << o.reason.toStdString();
    EXPECT_EQ(folder, o.folder);
    const Outcome then = run(named);
    EXPECT_EQ(then.code, 0) << "with the " << named << " bytes named free: " << then.reason.toStdString();
    QFile::remove(root() + "/GROUPS/Foto.bmp");
  }
}

// A target's disk, or a data disk, with bytes to spare that can make no
// more files: the refusal says so, without a figure (freeing bytes would
// not help), and leaves the older backup and nothing of the run.
TEST_F(PcBackupSmallDiskTest, ADiskWithoutFilesLeftIsToldAsSuch) {
  const qint64 mb = 1 << 20;
  for (const bool atTarget : {true, false}) {
    SCOPED_TRACE(atTarget ? "the target's disk" : "the data disk");
    const Outcome o = atTarget ? ontoSmallTarget(4 * mb, Disk::Ext4, true)
                               : fromSmallDataDisk("GROUPS/Foto.bmp", 8 * mb, Disk::Ext4, true);
    SKIP_WITHOUT_SMALL_DISK();
    EXPECT_EQ(o.code, atTarget ? -4 : -1) << o.reason.toStdString();
    EXPECT_EQ(o.reason, QStringLiteral("Auf \"%1\" können keine weiteren Dateien angelegt werden.").arg(o.folder));
    EXPECT_TRUE(o.kept);
    EXPECT_EQ(o.work, QStringList());
    if (!atTarget) EXPECT_EQ(o.beside, QStringList());
    QFile::remove(root() + "/GROUPS/Foto.bmp");
  }
}

// Many small print texts and nothing large, on a data disk with its room
// swept from none to what the run named at none, on a memory file system
// and on ext4, with the target elsewhere and on the data disk itself. Every
// run that fails says that the disk is full, names the folder whose write
// failed and the room the run needs, and leaves the data and the target's
// folder as they were; with that much free, the same backup is written.
// One disk kind per test: each sweep is a long run under the sanitizers.
class PcBackupManySmallOnDiskTest : public PcBackupSmallDiskTest, public ::testing::WithParamInterface<Disk> {};

TEST_P(PcBackupManySmallOnDiskTest, ManySmallPrintTextsOnANearlyFullDataDiskNameRoomThatIsEnough) {
  const QByteArray text = testsupport::readFile(QStringLiteral(RIVEZU50_TEST_DATA "/files/v13.w56"));
  ASSERT_FALSE(text.isEmpty());
  std::mt19937 random(51);
  for (int i = 0; i < 100; ++i) {
    QByteArray line(int(random() % 1200), 'x');
    for (char& c : line) c = char('A' + random() % 26);
    put(QStringLiteral("GROUPS/Rivezu50/Gruppe%1/Text_%2.w56").arg(i / 20).arg(i), text + line);
  }
  const Tree tree = snapshot(root());
  struct Try {
    qint64 free = -1;
    int code = 1;
    QString reason;
    bool kept = false;
    QStringList work;
    QStringList beside;
    qint64 retryFree = -1;
    int retryCode = 1;
    QString retryReason;
  };
  // Steps of a few dozen kilobytes: the run meets the end of the room at
  // every kind of write it makes, the packer's flushes before its seeks too.
  constexpr int kSteps = 12;
  for (const Disk kind : {GetParam()}) {
    for (const bool targetOnDisk : {false, true}) {
      SCOPED_TRACE(std::string(diskName(kind)) + (targetOnDisk ? ", the target on the data disk" : ""));
      QTemporaryDir mount(elsewhere.path() + "/disk-XXXXXX");
      const QString dataRoot = mount.path() + "/root";
      const QString tmpFolder = dataRoot + "/TMP";
      const QString targetFolder = targetOnDisk ? mount.path() + "/Sicherungen" : elsewhere.path() + "/Sicherungen";
      const QString target = targetFolder + "/b.bak50";
      QByteArray reply;
      const SmallDiskRun run = runOnSmallDisk(mount.path(), 16 << 20, [&]() -> QByteArray {
        for (const auto& [rel, bytes] : tree)
          if (!testsupport::writeFile(dataRoot + "/" + rel, bytes)) return "E";
        if (!QDir().mkpath(targetFolder)) return "E";
        auto once = [&](qint64 free, qint64& freeAtStart, QString& reason) {
          QFile::remove(target);
          dropFillers(mount.path());
          if (!leaveFreeOn(mount.path(), free)) return 1;
          freeAtStart = freeOn(mount.path());
          return pcbackup::CreateBackup(dataRoot, tmpFolder + "/", target, &reason);
        };
        std::vector<Try> tries;
        // Up to what the run names with no room at all, or (when it names
        // none) about three times the data.
        qint64 top = -1;
        for (int step = 0; step <= kSteps; ++step) {
          Try t;
          if (step > 0 && top < 0) {
            qint64 bytes = 0;
            for (const auto& [rel, data] : tree) bytes += data.size() + 4096;
            top = 3 * bytes;
          }
          t.code = once(step == 0 ? 0 : top * step / kSteps, t.free, t.reason);
          t.kept = withoutWork(snapshot(dataRoot)) == tree;
          t.work = names(tmpFolder);
          t.beside = names(targetFolder);
          if (t.code != 0) {
            QString folder;
            qint64 named = -1;
            if (namedRoom(t.reason, folder, named)) {
              if (step == 0) top = named;
              // Each figure named is tried once: runs counted from before
              // they began name the same figure at every size.
              const auto same = std::find_if(tries.begin(), tries.end(), [&](const Try& u) {
                return u.retryFree >= 0 && u.reason == t.reason;
              });
              if (same != tries.end()) {
                t.retryFree = same->retryFree;
                t.retryCode = same->retryCode;
                t.retryReason = same->retryReason;
              } else {
                t.retryCode = once(named, t.retryFree, t.retryReason);
              }
            }
          }
          tries.push_back(t);
        }
        QByteArray out;
        QDataStream s(&out, QIODevice::WriteOnly);
        s << qint64(tries.size());
        for (const Try& t : tries)
          s << t.free << t.code << t.reason << t.kept << t.work << t.beside << t.retryFree << t.retryCode
            << t.retryReason;
        return "O" + out;
      }, kind);
      if (!run.skipped.isEmpty()) {
        if (kind == Disk::Memory) GTEST_SKIP() << "no small disk of its own here: " << run.skipped.toStdString();
        continue;
      }
      ASSERT_TRUE(run.failed.isEmpty()) << run.failed.toStdString();
      ASSERT_TRUE(run.report.startsWith('O')) << "the child could not set up its disk: " << run.report.toStdString();
      QDataStream s(run.report.mid(1));
      qint64 count = 0;
      s >> count;
      int wrong = 0;
      for (qint64 i = 0; i < count; ++i) {
        Try t;
        s >> t.free >> t.code >> t.reason >> t.kept >> t.work >> t.beside >> t.retryFree >> t.retryCode >>
            t.retryReason;
        SCOPED_TRACE(std::to_string(t.free) + " bytes free");
        if (i == 0) EXPECT_NE(t.code, 0) << "a backup onto a disk without room";
        if (t.code == 0) continue;
        QString folder;
        qint64 named = -1;
        if (!namedRoom(t.reason, folder, named)) {
          ADD_FAILURE() << t.code << ": " << t.reason.toStdString();
          ++wrong;
          continue;
        }
        // The folder whose write failed: the work folder's, or the target's
        // when the new file beside it did not fit.
        EXPECT_TRUE(folder == tmpFolder || (targetOnDisk && folder == targetFolder)) << folder.toStdString();
        EXPECT_GT(named, t.free);
        EXPECT_TRUE(t.kept);
        EXPECT_EQ(t.work, QStringList());
        EXPECT_EQ(t.beside, QStringList());
        EXPECT_GE(t.retryFree, named);
        EXPECT_EQ(t.retryCode, 0) << "with the " << named << " bytes named free: " << t.retryReason.toStdString();
        if (t.retryCode != 0) ++wrong;
      }
      EXPECT_EQ(wrong, 0) << "of " << count << " sizes";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, PcBackupManySmallOnDiskTest, ::testing::Values(Disk::Memory, Disk::Ext4));

// The test program as the tracer's helper (not run on its own).
TEST(PcBackupHelper, DISABLED_OneBackup) {
  const QString root = qEnvironmentVariable("RIVEZU50_HELPER_ROOT");
  if (root.isEmpty()) GTEST_SKIP();
  platform::ScopedMessageRecorder boxes;
  TForm_ZipUnzip zip;
  Form_ZipUnzip = &zip;
  pcbackup::CreateBackup(root, root + "/TMP/", qEnvironmentVariable("RIVEZU50_HELPER_TARGET"));
  ::_exit(0);
}

TEST(PcBackupName, DefaultNameCarriesDateAndTime) {
  EXPECT_EQ(pcbackup::DefaultFileName(QDateTime(QDate(2026, 3, 7), QTime(9, 5))), "D20260307_T0905");
}

}  // namespace
