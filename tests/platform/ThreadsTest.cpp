#include "platform/GuiDispatch.h"
#include "platform/KeepResponsive.h"
#include "platform/TerminationSignals.h"
#include "platform/WorkerThread.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <pthread.h>
#include <csignal>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <QThread>

using namespace platform;

namespace {
class LoopThread : public WorkerThread {
 public:
  LoopThread() : WorkerThread(QStringLiteral("SyncLoopThreadLongName")) {}
  std::atomic<int> steps{0};
  std::atomic<bool> ranOnGui{true};
  char name[32] = {};

 protected:
  void Execute() override {
    pthread_getname_np(pthread_self(), name, sizeof name);
    while (!Terminated()) {
      Synchronize([this] {
        if (!isGuiThread()) ranOnGui = false;
        ++steps;
      });
    }
  }
};
}  // namespace

TEST(WorkerThread, StopWhileInSynchronizeDoesNotDeadlock) {
  for (int round = 0; round < 20; ++round) {
    LoopThread t;
    t.Resume();
    // Let it get going, then stop it from the GUI thread in the middle of its
    // synchronised steps. WaitFor must keep serving them.
    QElapsedTimer timer;
    timer.start();
    while (t.steps < 3 && timer.elapsed() < 5000) QCoreApplication::processEvents();
    t.Terminate();
    ASSERT_TRUE(t.WaitFor(5000)) << "round " << round;
    EXPECT_GE(t.steps.load(), 3);
    EXPECT_TRUE(t.ranOnGui);
    EXPECT_STREQ(t.name, "SyncLoopThreadL");  // 15 characters for the debugger
  }
}

// A thread pausing between its steps wakes for the stop at once, not after
// its pause, and a pause that nothing interrupts lasts its time.
TEST(WorkerThread, PauseEndsAtOnceOnStopAndOtherwiseLastsItsTime) {
  class Pauser : public WorkerThread {
   public:
    Pauser() : WorkerThread("Pauser") {}
    std::atomic<int> pauses{0};
    std::atomic<bool> running{false};
    std::atomic<bool> stoppedEarly{false};
   protected:
    void Execute() override {
      while (!Terminated()) {
        running = true;
        if (!Pause(60000)) stoppedEarly = true;
        ++pauses;
      }
    }
  } t;
  t.Resume();
  // A stop that came before the thread ran would test nothing; one between
  // the flag and the pause is the case below.
  QElapsedTimer started;
  started.start();
  while (!t.running && started.elapsed() < 5000) QThread::msleep(1);
  ASSERT_TRUE(t.running);
  QThread::msleep(20);
  QElapsedTimer clock;
  clock.start();
  t.Terminate();
  ASSERT_TRUE(t.WaitFor(5000));
  EXPECT_LT(clock.elapsed(), 1000);
  EXPECT_TRUE(t.stoppedEarly);
  EXPECT_EQ(t.pauses.load(), 1);
  // A stop asked before the pause begins is not lost either.
  EXPECT_FALSE(t.Pause(60000));

  class Once : public WorkerThread {
   public:
    Once() : WorkerThread("Once") {}
    std::atomic<bool> full{false};
    std::atomic<qint64> took{0};
   protected:
    void Execute() override {
      QElapsedTimer c;
      c.start();
      full = Pause(40);
      took = c.elapsed();
    }
  } once;
  once.Resume();
  ASSERT_TRUE(once.WaitFor(5000));
  EXPECT_TRUE(once.full);
  EXPECT_GE(once.took.load(), 40);
}

TEST(WorkerThread, WaitForIsBounded) {
  class Sleeper : public WorkerThread {
   public:
    Sleeper() : WorkerThread("Sleeper") {}
   protected:
    void Execute() override {
      while (!Terminated()) msleep(5);
    }
  } t;
  t.Resume();
  EXPECT_FALSE(t.WaitFor(50));
  t.Terminate();
  EXPECT_TRUE(t.WaitFor(5000));
}

TEST(WorkerThread, ExceptionEndsOnlyTheThread) {
  class Thrower : public WorkerThread {
   public:
    Thrower() : WorkerThread("Thrower") {}
   protected:
    void Execute() override { throw 42; }
  } t;
  t.Resume();
  EXPECT_TRUE(t.WaitFor(5000));
}

TEST(GuiDispatch, ExceptionReachesTheCaller) {
  class Caller : public WorkerThread {
   public:
    Caller() : WorkerThread("Caller") {}
    std::atomic<int> caught{0};
   protected:
    void Execute() override {
      try {
        Synchronize([] { throw -7; });
      } catch (int code) {
        caught = code;
      }
    }
  } t;
  t.Resume();
  ASSERT_TRUE(t.WaitFor(5000));
  EXPECT_EQ(t.caught.load(), -7);
}

TEST(KeepResponsive, ProcessesAtMostEvery500ms) {
  std::uint64_t now = 1000;
  int pumps = 0;
  ResponsiveThrottle throttle([&] { return now; }, [&] { ++pumps; });
  EXPECT_FALSE(throttle.tick());  // the first call never processes
  now += 499;
  EXPECT_FALSE(throttle.tick());
  now += 1;
  EXPECT_TRUE(throttle.tick());
  EXPECT_EQ(pumps, 1);
  for (int i = 0; i < 499; ++i) {
    ++now;
    throttle.tick();
  }
  EXPECT_EQ(pumps, 1);
  ++now;
  EXPECT_TRUE(throttle.tick());
  EXPECT_EQ(pumps, 2);
}

// The write end of the signal pipe, found beside its read end (the
// notifier's): what a stray writer on that descriptor would reach.
int signalPipeWriteEnd() {
  auto* notifier = qApp->findChild<QSocketNotifier*>(QStringLiteral("TerminationSignals"));
  struct stat readEnd {};
  if (!notifier || ::fstat(int(notifier->socket()), &readEnd) != 0) return -1;
  for (int fd = 0; fd < 1024; ++fd) {
    struct stat st {};
    if (fd == notifier->socket() || ::fstat(fd, &st) != 0) continue;
    if (S_ISFIFO(st.st_mode) && st.st_ino == readEnd.st_ino && st.st_dev == readEnd.st_dev &&
        (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_WRONLY)
      return fd;
  }
  return -1;
}

// SIGTERM and SIGHUP reach the GUI thread as calls, each once, in order; the
// process goes on living to run its close steps. Bytes in the pipe that no
// signal wrote (a line of text, its signal numbers among them) call nothing.
TEST(TerminationSignals, ArriveOnTheGuiThread) {
  std::vector<int> got;
  std::vector<bool> onGui;
  ASSERT_TRUE(platform::OnTerminationSignals([&](int sig) {
    got.push_back(sig);
    onGui.push_back(QThread::currentThread() == qApp->thread());
  }));
  const int writeEnd = signalPipeWriteEnd();
  ASSERT_GE(writeEnd, 0);
  const char stray[] = {'w', 'a', 'r', 'n', char(SIGTERM), char(SIGHUP), char(SIGINT), '\n'};
  ASSERT_EQ(::write(writeEnd, stray, sizeof stray), ssize_t(sizeof stray));
  {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  EXPECT_EQ(got, std::vector<int>{}) << "stray bytes served as signals";
  std::thread other([] { ::kill(::getpid(), SIGHUP); });
  other.join();
  ::raise(SIGTERM);
  QElapsedTimer t;
  t.start();
  while (got.size() < 2 && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(got, (std::vector<int>{SIGHUP, SIGTERM}));
  EXPECT_EQ(onGui, (std::vector<bool>{true, true}));
}

// What the process found ignored at its start (the terminal's hangup under
// nohup, Ctrl+C in the background of a shell without job control) stays
// ignored; the others of the three are caught. 0 when that holds.
int catchTerminationSignalsWith(int ignoredAtStart) {
  for (const int sig : {SIGHUP, SIGINT}) ::signal(sig, sig == ignoredAtStart ? SIG_IGN : SIG_DFL);
  if (!platform::CatchTerminationSignals()) return 2;
  for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
    struct sigaction now {};
    if (::sigaction(sig, nullptr, &now) != 0) return 3;
    const bool ignored = now.sa_handler == SIG_IGN;
    const bool caught = !ignored && now.sa_handler != SIG_DFL;
    if (sig == ignoredAtStart ? !ignored : !caught) return 1;
  }
  return 0;
}

// The handlers are installed once per process: each case runs in a child.
TEST(TerminationSignalsDeathTest, ASignalIgnoredAtTheStartStaysIgnored) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const int ignored : {0, SIGHUP, SIGINT})
    EXPECT_EXIT(std::exit(catchTerminationSignalsWith(ignored)), ::testing::ExitedWithCode(0), "")
        << "ignored at the start: " << ignored;
}

// A process started with standard output and error closed (a launcher or
// script that closed them): the signal pipe and whatever comes later never
// take their numbers, so a line written to standard error goes nowhere and
// is never read as a signal. 0 when that holds.
int startedWithOutputClosed(bool inputToo) {
  if (inputToo) ::close(0);
  ::close(1);
  ::close(2);
  if (!platform::CatchTerminationSignals()) return 2;
  struct stat null {};
  if (::stat("/dev/null", &null) != 0) return 3;
  for (int fd = 0; fd <= 2; ++fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return 10 + fd;
    if (fd > 0 || inputToo)
      if (!S_ISCHR(st.st_mode) || st.st_rdev != null.st_rdev) return 20 + fd;
  }
  // Standard error takes text and standard input gives nothing.
  if (::write(2, "warning\n", 8) != 8) return 30;
  if (inputToo) {
    char c;
    if (::read(0, &c, 1) != 0) return 31;
  }
  return 0;
}

TEST(TerminationSignalsDeathTest, ClosedStandardDescriptorsAreTakenBeforeThePipe) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const bool inputToo : {false, true})
    EXPECT_EXIT(std::_Exit(startedWithOutputClosed(inputToo)), ::testing::ExitedWithCode(0), "")
        << "standard input closed too: " << inputToo;
}

// A write into a pipe or socket whose reader has gone fails with EPIPE, on
// any thread, and the process goes on; a program started from it finds
// SIGPIPE as the process found it at its start (a handler does not outlive
// exec, an ignored signal would). 0 when that holds.
int brokenPipesWith(bool ignoredAtStart) {
  ::signal(SIGPIPE, ignoredAtStart ? SIG_IGN : SIG_DFL);
  platform::CatchTerminationSignals();
  auto failsWithEpipe = [](auto write) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return false;
    ::close(ends[1]);
    errno = 0;
    const bool epipe = write(ends[0]) == -1 && errno == EPIPE;
    ::close(ends[0]);
    return epipe;
  };
  auto intoPipe = [] {
    int ends[2];
    if (::pipe(ends) != 0) return false;
    ::close(ends[0]);
    errno = 0;
    const bool epipe = ::write(ends[1], "x", 1) == -1 && errno == EPIPE;
    ::close(ends[1]);
    return epipe;
  };
  auto writeTo = [](int fd) { return ::write(fd, "x", 1); };
  auto sendTo = [](int fd) { return ::send(fd, "x", 1, 0); };
  if (!intoPipe() || !failsWithEpipe(writeTo) || !failsWithEpipe(sendTo)) return 1;
  bool onOther = false;
  std::thread other([&] { onOther = intoPipe() && failsWithEpipe(writeTo); });
  other.join();
  if (!onOther) return 2;
  // The disposition of SIGPIPE in a program started from here by plain
  // fork and exec, as any library might (Qt's QProcess sets it to the
  // default in its children by itself).
  int out[2];
  if (::pipe(out) != 0) return 3;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::execl("/bin/cat", "cat", "/proc/self/status", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
  ::close(out[0]);
  int childStatus = 0;
  if (pid < 0 || ::waitpid(pid, &childStatus, 0) != pid || childStatus != 0) return 3;
  const QString status = QString::fromStdString(text);
  auto mask = [&](const char* field) {
    for (const QString& line : status.split(QLatin1Char('\n')))
      if (line.startsWith(QLatin1String(field))) return line.mid(int(std::strlen(field))).trimmed().toULongLong(nullptr, 16);
    return ~0ULL;
  };
  const unsigned long long pipeBit = 1ULL << (SIGPIPE - 1);
  const bool ignored = mask("SigIgn:") & pipeBit;
  const bool caught = mask("SigCgt:") & pipeBit;
  if (caught || ignored != ignoredAtStart) return 4;
  return 0;
}

// The disposition is the process's: each case runs in a child.
TEST(BrokenPipesDeathTest, AWriteToAGoneReaderFailsWithoutEndingTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const bool ignored : {false, true})
    EXPECT_EXIT(std::exit(brokenPipesWith(ignored)), ::testing::ExitedWithCode(0), "")
        << "SIGPIPE ignored at the start: " << ignored;
}
