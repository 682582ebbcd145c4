#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

int gPipe[2] = {-1, -1};
bool gCaught = false;
QSocketNotifier* gNotifier = nullptr;

// The signals received and not yet served, per signal number. The byte in
// the pipe only wakes the event loop: what it serves is what was counted
// here, so that a byte that reached the pipe some other way ends nothing.
constexpr int kMaxSignal = 64;
std::atomic<int> gPending[kMaxSignal + 1];
static_assert(std::atomic<int>::is_always_lock_free, "the handler counts without a lock");

extern "C" void onSignal(int sig) {
  const int saved = errno;
  if (sig > 0 && sig <= kMaxSignal) gPending[sig].fetch_add(1);
  const unsigned char byte = static_cast<unsigned char>(sig);
  // Nothing to do when the pipe is full: a request is pending already.
  [[maybe_unused]] const ssize_t n = ::write(gPipe[1], &byte, 1);
  errno = saved;
}

// Being there is all it does: the write that raised the signal returns
// EPIPE to its caller.
extern "C" void onBrokenPipe(int) {}

// Takes one pending signal of that number: true when the handler counted
// one that is not served yet.
bool takePending(int sig) {
  if (sig <= 0 || sig > kMaxSignal) return false;
  int n = gPending[sig].load();
  while (n > 0)
    if (gPending[sig].compare_exchange_weak(n, n - 1)) return true;
  return false;
}

}  // namespace

bool TakeStandardDescriptors() {
  bool ok = true;
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // Those below are open: the lowest free number is this one.
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened == fd) continue;
    if (opened < 0) {
      ok = false;
      continue;
    }
    ok = ::dup2(opened, fd) == fd && ok;
    ::close(opened);
  }
  return ok;
}

bool KeepBrokenPipesFromEnding() {
  struct sigaction before {};
  if (::sigaction(SIGPIPE, nullptr, &before) != 0) return false;
  if (!(before.sa_flags & SA_SIGINFO) && (before.sa_handler == SIG_IGN || before.sa_handler == onBrokenPipe))
    return true;
  struct sigaction sa {};
  sa.sa_handler = onBrokenPipe;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  return ::sigaction(SIGPIPE, &sa, nullptr) == 0;
}

bool CatchTerminationSignals() {
  KeepBrokenPipesFromEnding();
  if (gCaught) return true;
  // The pipe never takes the place of a closed standard descriptor.
  TakeStandardDescriptors();
  if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    gPipe[0] = gPipe[1] = -1;
    return false;
  }
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  gCaught = ::sigaction(SIGTERM, &sa, nullptr) == 0;
  // The terminal's hangup and Ctrl+C in the terminal the program was started
  // from. A program started under nohup finds the hangup ignored, and one
  // started in the background of a shell without job control Ctrl+C; each
  // keeps it so: that terminal's end or its Ctrl+C is not meant for it.
  for (const int sig : {SIGHUP, SIGINT}) {
    struct sigaction before {};
    if (::sigaction(sig, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
      gCaught = ::sigaction(sig, &sa, nullptr) == 0 && gCaught;
  }
  return gCaught;
}

bool OnTerminationSignals(std::function<void(int signal)> callback) {
  if (gNotifier || !QCoreApplication::instance()) return false;
  if (!CatchTerminationSignals()) return false;
  // The notifier reports bytes already waiting in the pipe at the first
  // pass of the event loop.
  gNotifier = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  gNotifier->setObjectName(QStringLiteral("TerminationSignals"));
  QObject::connect(gNotifier, &QObject::destroyed, [] { gNotifier = nullptr; });
  QObject::connect(gNotifier, &QSocketNotifier::activated, gNotifier, [callback = std::move(callback)] {
    unsigned char byte = 0;
    while (::read(gPipe[0], &byte, 1) == 1)
      if (takePending(byte) && callback) callback(byte);
    // A signal whose byte found the pipe full is served all the same.
    for (const int sig : {SIGHUP, SIGINT, SIGTERM})
      while (takePending(sig))
        if (callback) callback(sig);
  });
  return true;
}

}  // namespace platform
