#pragma once
// A file-size limit for the current process, the way a full disk stops a
// write without needing root: a write past `limit` bytes of a file fails with
// EFBIG (SIGXFSZ is ignored meanwhile). The former limit and the signal's
// handling come back when the object goes. It holds for every thread of the
// process, so keep other writes (and the test's own checks) out of its scope.
#include <signal.h>
#include <sys/resource.h>

namespace testsupport {

class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t limit) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, &oldAction_);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit lower = old_;
    lower.rlim_cur = limit;
    active_ = ::setrlimit(RLIMIT_FSIZE, &lower) == 0;
  }
  ~ScopedFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::sigaction(SIGXFSZ, &oldAction_, nullptr);
  }
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;
  bool active() const { return active_; }

 private:
  rlimit old_ {};
  struct sigaction oldAction_ {};
  bool active_ = false;
};

}  // namespace testsupport
