/*
 * Drives a raw 8N1 serial line through a non-blocking descriptor, with all waiting for the line's
 * readiness done in waitForMs(). open() comes first, then configure(), which also sets the byte
 * time that read batching relies on. readByte() hands out bytes from rx_ and refills it with one
 * larger read when it is empty; expectBytes() tells it how much is coming, so that it can wait for
 * several bytes at once. In reads and writes -3 means a closed or failed port and -4 a time-out or
 * a cancel.
 */
#include "platform/SerialPort.h"
#include "platform/SteadyClock.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

namespace {

// 0 marks a rate that is not listed; configure() must catch it, because B0 has the same value and
// means hang up.
speed_t speedFor(int baud) {
  switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: return 0;
  }
}

// Waits for the descriptor to become ready; 1 ready, 0 time-out (or
// cancelled), -1 error.
int waitForMs(int fd, short events, int timeoutMs, const std::function<bool()>& cancelled) {
  const std::int64_t end = steadyNowMs() + (timeoutMs < 0 ? 0 : timeoutMs);
  // POLLHUP without data: nobody at the other end; treat as silence until
  // the time-out, as a real line with no device would behave.
  bool hungUp = false;
  for (;;) {
    if (cancelled && cancelled()) return 0;
    std::int64_t left = end - steadyNowMs();
    // With a cancel test the wait is cut into slices so that the test is asked again between them;
    // without one, a single poll covers all the time left.
    const bool sliced = cancelled && left > kCancelSliceMs;
    if (sliced) left = kCancelSliceMs;
    const int ms = left > 0 ? static_cast<int>(left) : 0;
    // A hung-up descriptor makes poll return at once, so from here on the time is slept away
    // without it.
    if (hungUp) {
      ::poll(nullptr, 0, ms);
      if (!sliced) return 0;
      continue;
    }
    pollfd p{fd, events, 0};
    const int r = ::poll(&p, 1, ms);
    if (r > 0) {
      if (p.revents & (POLLERR | POLLNVAL)) return -1;
      // Tested before POLLHUP, so that data still queued on a hung-up line is read first.
      if (p.revents & events) return 1;
      if (p.revents & POLLHUP) {
        hungUp = true;
        continue;
      }
      return 1;
    }
    if (r == 0) {
      if (!sliced) return 0;
      continue;
    }
    if (errno != EINTR) return -1;
  }
}

}  // namespace

SerialPort::~SerialPort() { close(); }

bool SerialPort::open(const QString& devicePath) {
  if (fd_ >= 0) return false;
  const QByteArray path = devicePath.toLocal8Bit();
  // O_NONBLOCK keeps open() from waiting for a carrier, and O_NOCTTY keeps the line from becoming
  // the controlling terminal.
  const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  if (!::isatty(fd)) {
    ::close(fd);
    return false;
  }
  // No sharing: a second opener (this or another program) is refused.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  ::ioctl(fd, TIOCEXCL);
  fd_ = fd;
  rx_.clear();
  rxPos_ = 0;
  purge();
  return true;
}

int SerialPort::configure(int baud) {
  if (fd_ < 0) return -3;
  termios t{};
  if (::tcgetattr(fd_, &t) != 0) return -3;
  const speed_t sp = speedFor(baud);
  if (sp == 0) return -4;
  ::cfmakeraw(&t);
  ::cfsetispeed(&t, sp);
  ::cfsetospeed(&t, sp);
  // HUPCL is cleared so that closing the port does not drop the modem lines; CLOCAL below makes
  // the driver ignore carrier.
  t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
  t.c_cflag |= CS8 | CREAD | CLOCAL;
  t.c_iflag &= ~(IXANY | INPCK | ISTRIP | IGNBRK | BRKINT | PARMRK);
  // Software flow control: a received 0x13 pauses output and 0x11 resumes it, and the driver keeps
  // both bytes out of the data read.
  t.c_iflag |= IXON | IXOFF;
  t.c_cc[VSTART] = 0x11;
  t.c_cc[VSTOP] = 0x13;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (::tcsetattr(fd_, TCSANOW, &t) != 0) return -4;
  // A byte takes ten bits on the line (start, eight data, stop): about 1042 microseconds at 9600
  // baud.
  byteMicros_ = 10e6 / baud;
  // DTR and RTS off. Lines without modem signals (pseudo-terminals) refuse
  // this, which is harmless.
  int bits = TIOCM_DTR | TIOCM_RTS;
  ::ioctl(fd_, TIOCMBIC, &bits);
  if (!purge()) return -5;
  return 0;
}

// Also forgets the announced byte count, so expectBytes() has to come after open(), configure() or
// purge(), not before.
bool SerialPort::purge() {
  rx_.clear();
  rxPos_ = 0;
  expected_ = 0;
  streamed_ = 0;
  if (fd_ < 0) return false;
  return ::tcflush(fd_, TCIOFLUSH) == 0;
}

bool SerialPort::close() {
  if (fd_ < 0) return true;
  purge();
  ::ioctl(fd_, TIOCNXCL);
  const int r = ::close(fd_);
  // Given up even when close() reports an error: Linux has released the number by then, and a
  // second close could hit another file.
  fd_ = -1;
  return r == 0;
}

// A count of 0 or 1 turns batching off; kStream stands for an unknown length.
void SerialPort::expectBytes(std::size_t count) {
  expected_ = count;
  streamed_ = 0;
}

int SerialPort::batchWaitMicros(std::size_t available) const {
  if (expected_ <= 1) return 0;
  // A stream of unknown length grows its batch with what has arrived, so
  // that the one wait that finds its end costs little against the stream.
  constexpr std::size_t kMaxBatch = 512;
  // A stream has a batch of 1 until 64 bytes have been read, 100 after 3200 bytes, and stays at
  // 512 from 16384 on.
  const std::size_t batch = expected_ == kStream ? std::clamp<std::size_t>(streamed_ / 32, 1, kMaxBatch)
                                                 : std::min(expected_, kMaxBatch);
  if (available >= batch) return 0;
  // With 100 bytes expected and 20 there, 80 are awaited: about 83 ms at 9600 baud.
  return static_cast<int>((batch - available) * byteMicros_);
}

int SerialPort::readByte(std::uint8_t& byte, int timeoutMs, const std::function<bool()>& cancelled) {
  if (fd_ < 0) return -3;
  // Buffered bytes are handed out without looking at the time-out or the cancel test. The line is
  // read only when the buffer is empty, so expected_ then counts just what is still to come.
  if (rxPos_ < rx_.size()) {
    byte = rx_[rxPos_++];
    if (expected_ != kStream && expected_ > 0) --expected_;
    ++streamed_;
    return 1;
  }
  const std::int64_t end = steadyNowMs() + (timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    const std::int64_t left = end - steadyNowMs();
    const int w = waitForMs(fd_, POLLIN, left > 0 ? static_cast<int>(left) : 0, cancelled);
    if (w < 0) return -3;
    if (w == 0) return -4;
    // A byte is there. In a stream, let the line bring the rest of the
    // batch first: one wake for many bytes.
    int available = 0;
    if (expected_ > 1 && ::ioctl(fd_, FIONREAD, &available) == 0) {
      const int nap = batchWaitMicros(static_cast<std::size_t>(std::max(available, 0)));
      if (nap > 0) {
        timespec ts{nap / 1000000, (nap % 1000000) * 1000L};
        // nanosleep() puts the remainder back into ts, so a signal does not shorten the wait.
        while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
        }
      }
    }
    std::uint8_t buf[4096];
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n > 0) {
      rx_.assign(buf, buf + n);
      rxPos_ = 1;
      byte = buf[0];
      if (expected_ != kStream && expected_ > 0) --expected_;
      ++streamed_;
      return 1;
    }
    // EIO is what a pseudo-terminal gives when its other end is closed; it counts as silence until
    // the time-out.
    if (n < 0 && errno != EAGAIN && errno != EINTR && errno != EIO) return -3;
    if (steadyNowMs() >= end) return -4;
    if (n == 0 || errno == EIO) ::poll(nullptr, 0, 1);  // hung-up line: do not spin
  }
}

int SerialPort::writeByte(std::uint8_t byte, int timeoutMs, const std::function<bool()>& cancelled) {
  const long r = writeBlock(&byte, 1, timeoutMs, cancelled);
  return r == 1 ? 1 : static_cast<int>(r);
}

// Success means that the driver has taken all bytes, not that they have left the line. After -3 or
// -4 some may already have been taken, and the result does not say how many.
long SerialPort::writeBlock(const std::uint8_t* bytes, std::size_t count, int timeoutMs,
                            const std::function<bool()>& cancelled) {
  if (count == 0) return 0;
  if (fd_ < 0) return -3;
  std::size_t done = 0;
  std::int64_t lastProgress = steadyNowMs();
  while (done < count) {
    const ssize_t n = ::write(fd_, bytes + done, count - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      // The time-out runs from the last progress, not from the start: with 1000 ms, a line that
      // takes some bytes every 900 ms does not time out.
      lastProgress = steadyNowMs();
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return -3;
    const std::int64_t left = lastProgress + timeoutMs - steadyNowMs();
    if (left <= 0) return -4;
    const int w = waitForMs(fd_, POLLOUT, static_cast<int>(left), cancelled);
    if (w < 0) return -3;
    if (w == 0) return -4;
  }
  return static_cast<long>(done);
}

}  // namespace platform
