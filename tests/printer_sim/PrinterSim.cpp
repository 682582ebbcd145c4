/*
 * Plays a printer that takes command lines over a pseudo terminal or loopback TCP and misbehaves
 * on request. A worker thread accepts connections and reads lines through a Session; dispatch logs
 * each line, applies what was planned for it, and runs a fixed reply, a handler or a syntax error.
 * Handlers answer through reply and send, which pick a planned fault by the name of the point
 * reached, and writeRaw then puts the bytes on the line. The mutex guards the plans, files and
 * log, while the flags read inside waiting loops are atomics. Waits also watch the stop pipe,
 * whose byte is left unread so that each waiting thread sees it.
 */
#include "PrinterSim.h"

#include <vector>

#include <QDir>
#include <QFile>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace printersim {

namespace {

// About 86.8 microseconds a byte, so a paced piece of 64 received bytes takes about 5.6 ms and one
// of 32 sent bytes about 2.8 ms.
constexpr double kByteSeconds = 10.0 / 115200.0;  // start + 8 data + stop bits

double nowSec() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

QByteArray upper(const QByteArray& s) { return s.toUpper(); }

// More than eight digits could not fit 32 bits and are refused along with empty text; in both
// cases v keeps its old value.
bool parseHex(const QByteArray& s, std::uint32_t& v) {
  bool ok = false;
  const QByteArray t = s.trimmed();
  if (t.isEmpty() || t.size() > 8) return false;
  v = t.toUInt(&ok, 16);
  return ok;
}

bool isPairChar(char c) { return static_cast<unsigned char>(c) >= 0x30 && static_cast<unsigned char>(c) <= 0x3F; }

// Each byte becomes two characters, high half first, each half added to 0x30: 0xA7 gives 0x3A and
// 0x37. The output stays within 0x30 to 0x3F, so file data can never look like EOT or another
// control character.
QByteArray pairsOf(const QByteArray& bytes) {
  QByteArray out;
  out.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    out.append(static_cast<char>(0x30 + (b >> 4)));
    out.append(static_cast<char>(0x30 | (b & 0x0F)));
  }
  return out;
}

// Reverses pairsOf: 0x3A and 0x37 give 10 * 16 + 7 = 167, which is 0xA7. Characters outside the
// range are not refused but still yield some byte, so a caller has to filter them first or compare
// a CRC afterwards.
char unpair(char c1, char c2) {
  return static_cast<char>(((static_cast<unsigned char>(c1) - 0x30) * 16 + (static_cast<unsigned char>(c2) - 0x30)) & 0xFF);
}

}  // namespace

// The register starts at start - 1, so a start of 0 wraps to 0xFFFFFFFF. Empty input returns that
// register unchanged. There is no final inversion.
std::uint32_t printerCrc(const QByteArray& bytes, std::uint32_t start) {
  std::uint32_t reg = start - 1u;
  for (char ch : bytes) {
    // Shift the index byte through the polynomial bit by bit.
    std::uint32_t t = (((reg >> 8) ^ static_cast<unsigned char>(ch)) & 0xFFu) << 24;
    for (int i = 0; i < 8; ++i) t = (t & 0x80000000u) ? (t << 1) ^ 0x04C11DB7u : (t << 1);
    reg = t ^ (reg << 8);
  }
  return reg;
}

// The CRC of the word becomes the start value for the arguments. As printerCrc subtracts one from
// its start, the result differs from the CRC of word and arguments joined together, and a sender
// has to chain the two in the same way.
std::uint32_t headerCheck(const QByteArray& word, const QByteArray& args) {
  return printerCrc(args, printerCrc(word, 0));
}

QByteArray hex8(std::uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "%08X", v);
  return QByteArray(b);
}

// ---------------------------------------------------------------- Session

Session::Session(PrinterSim& sim, int fd, bool tcp) : sim_(sim), fd_(fd), tcp_(tcp) {
  // Only network sessions are registered, since a restart ends connections and a terminal has
  // none. The epoch noted here later shows whether the printer has left the network since this
  // connection began.
  if (!tcp_) return;
  std::lock_guard<std::mutex> l(sim_.mutex_);
  epoch_ = sim_.epoch_.load();
  sim_.sessions_.push_back(this);
}

Session::~Session() {
  if (!tcp_) return;
  // restart walks the list under the same mutex, so it cannot reach a session that is being
  // destroyed. The caller closes the descriptor only after this, which keeps a restart from
  // shutting down a reused descriptor number.
  std::lock_guard<std::mutex> l(sim_.mutex_);
  std::erase(sim_.sessions_, this);
}

// Runs on the thread that calls restart, with the simulator's mutex held. The shutdown wakes a
// session waiting in poll; closing the descriptor stays with the thread that serves it.
void Session::endByRestart() {
  ended_ = true;
  ::shutdown(fd_, SHUT_RDWR);
}

// Asks without waiting. POLLRDHUP reports that the client has closed its sending side even while
// unread bytes are still queued, which a read would not show yet.
bool Session::peerClosed() const {
  if (!tcp_) return false;
  pollfd p{fd_, POLLRDHUP, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

// True once the printer has been away and is back: the epoch moved on, and the connection belongs
// to the time before. While it is still away the answer is false, and callers test for that case
// themselves.
bool Session::forgotten() {
  if (!tcp_ || epoch_ == sim_.epoch_.load() || sim_.away()) return false;
  abort();
  return true;
}

// Only prepares the reset and ends the session; the reset itself goes out when serve closes the
// descriptor.
void Session::abort() {
  // A close with nothing lingering sends a reset.
  const linger now{1, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &now, sizeof now);
  alive_ = false;
}

// Returns 1 with a byte, 0 when the timeout passes, and -1 when the line is gone or the simulator
// stops. The timeout covers the wait for this one byte. Bytes are received in blocks and handed
// out singly from pending_, but a forgotten or absent printer is checked first, so buffered bytes
// of an old connection are not delivered.
int Session::readByte(char& c, int timeoutMs) {
  if (!alive()) return -1;
  if (forgotten()) return -1;
  if (tcp_ && sim_.away()) {
    // Off the network: nothing more is read; the connection waits for the
    // printer to come back, and is reset then.
    parked_ = true;
    alive_ = false;
    return -1;
  }
  if (pendingPos_ < pending_.size()) {
    c = pending_[pendingPos_++];
    return 1;
  }
  const double end = nowSec() + timeoutMs / 1000.0;
  // Bytes that were already waiting kept the line busy; bytes we had to wait
  // for arrived on an idle line.
  bool waited = false;
  for (;;) {
    pollfd p[2] = {{fd_, POLLIN, 0}, {sim_.stopFd(), POLLIN, 0}};
    // The first poll does not wait, which tells bytes that were already there from bytes that
    // arrive on an idle line.
    int r = ::poll(p, 2, 0);
    if (r == 0) {
      waited = true;
      const double left = end - nowSec();
      // The extra millisecond rounds up. Without it a remainder of 0.4 ms would become a timeout
      // of zero and report the end too early.
      r = ::poll(p, 2, left > 0 ? static_cast<int>(left * 1000) + 1 : 0);
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 || (p[1].revents & POLLIN)) return -1;
    if (r == 0) return 0;
    // Checked again because the printer may have gone away during the wait; the bytes must then
    // stay unread in the connection.
    if (tcp_ && sim_.away()) {
      parked_ = true;
      alive_ = false;
      return -1;
    }
    char buf[4096];
    // A paced line delivers bytes one after another: take small pieces so
    // that the sender feels the line's speed.
    const size_t want = sim_.paced() ? 64 : sizeof buf;
    const ssize_t n = tcp_ ? ::recv(fd_, buf, want, 0) : ::read(fd_, buf, want);
    if (n == 0 && tcp_) {
      alive_ = false;
      return -1;
    }
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      if (!tcp_ && errno == EIO) {  // no one has the terminal open right now
        if (!sleepMs(5)) return -1;
        // A terminal in this state can make poll return at once, so the deadline is tested here;
        // the short sleep above keeps the loop from spinning.
        if (nowSec() >= end) return 0;
        continue;
      }
      alive_ = false;
      return -1;
    }
    if (n == 0) continue;
    if (waited) noteArrival(nowSec());
    if (sim_.paced()) {
      // After a wait the clock restarts from the present, while queued bytes continue from where
      // the last piece ended. Time the simulator spent working between two reads is therefore not
      // added to the line time again.
      rxClock_ = (waited ? std::max(rxClock_, nowSec()) : rxClock_) + n * kByteSeconds;
      if (!sleepMs((rxClock_ - nowSec()) * 1000)) return -1;
    }
    lineFreeAt_ = std::max(nowSec(), rxClock_);
    pending_ = QByteArray(buf, static_cast<int>(n));
    pendingPos_ = 1;
    c = pending_[0];
    return 1;
  }
}

// Charges the gap since the line fell free to one of two totals: to the printer if it was marked
// busy, otherwise to the client. A line free at 10.00 s and a byte at 10.05 s add 50000
// microseconds. The mark covers one gap only, and nothing is counted before the first traffic.
void Session::noteArrival(double at) {
  if (lineFreeAt_ > 0 && at > lineFreeAt_) {
    const auto micros = static_cast<long long>((at - lineFreeAt_) * 1e6);
    (printerBusy_ ? sim_.printerWaitMicros_ : sim_.pcIdleMicros_) += micros;
  }
  printerBusy_ = false;
}

// Sleeps on the stop pipe, so a stop cuts it short; false means the simulator is ending and the
// caller should give up. An interrupted wait goes round again with the time still left. Zero or
// negative times return true without looking at the pipe.
bool Session::sleepMs(double ms) {
  if (ms <= 0) return true;
  pollfd p{sim_.stopFd(), POLLIN, 0};
  const double end = nowSec() + ms / 1000.0;
  for (;;) {
    const double left = end - nowSec();
    if (left <= 0) return true;
    // Sub-millisecond waits: pacing at 87 us per byte cannot round to ms.
    timespec ts{static_cast<time_t>(left), static_cast<long>((left - static_cast<time_t>(left)) * 1e9)};
    const int r = ::ppoll(&p, 1, &ts, nullptr);
    if (r > 0) return false;
  }
}

// Looks for the release about every 10 ms. Running out of time also gives true, so a held answer
// goes out after ms at the latest; false comes only from a stop.
bool Session::waitReleased(int ms) {
  const double end = nowSec() + ms / 1000.0;
  while (!sim_.takeRelease() && nowSec() < end)
    if (!sleepMs(10)) return false;
  return true;
}

// Sends the whole text, or byte by byte with a pause before each when gapMs is positive. False
// tells the handler to give up its command, and part of the text may already have been sent by
// then.
bool Session::writeRaw(const QByteArray& bytes, int gapMs) {
  // A muted session reports success without writing, so the handler carries out its command to the
  // end; serve then resets the connection without an answer.
  if (muted_) return alive_;
  if (forgotten() || (tcp_ && sim_.away())) return false;
  if (sim_.firmware() == Firmware::OneCommandAtATime && peerClosed()) {
    // Nothing written, and nothing more taken from this connection.
    droppedClosed_ = true;
    alive_ = false;
    return false;
  }
  int pos = 0;
  // Starting no earlier than now keeps an idle period from building up credit that would let the
  // next answer leave faster than the line allows.
  txClock_ = std::max(txClock_, nowSec());
  while (pos < bytes.size() && alive_) {
    // Tested before each piece, so a silence that begins during a long answer cuts it off in the
    // middle.
    if (sim_.silent()) return false;
    int chunk = bytes.size() - pos;
    if (gapMs > 0) {
      chunk = 1;
      if (!sleepMs(gapMs)) return false;
    }
    if (sim_.paced()) {
      chunk = std::min(chunk, 32);
      txClock_ += chunk * kByteSeconds;
      if (!sleepMs((txClock_ - nowSec()) * 1000)) return false;
    }
    // Without MSG_NOSIGNAL, writing to a connection the client has closed would raise SIGPIPE and
    // end the whole test process.
    const ssize_t n = tcp_ ? ::send(fd_, bytes.constData() + pos, chunk, MSG_NOSIGNAL)
                           : ::write(fd_, bytes.constData() + pos, chunk);
    if (n > 0) {
      pos += static_cast<int>(n);
      sim_.bytesOut_ += n;
      continue;
    }
    if (n < 0 && (errno == EINTR)) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd p[2] = {{fd_, POLLOUT, 0}, {sim_.stopFd(), POLLIN, 0}};
      // A client that makes no room for a full second loses the rest of the answer, though the
      // session itself stays alive.
      if (::poll(p, 2, 1000) <= 0 || (p[1].revents & POLLIN)) return false;
      continue;
    }
    alive_ = false;
    return false;
  }
  // A paced byte is still on the line until its clock has run.
  lineFreeAt_ = std::max(nowSec(), sim_.paced() ? txClock_ : 0.0);
  return alive_;
}

void Session::cut() {
  if (tcp_) {
    ::shutdown(fd_, SHUT_RDWR);
    alive_ = false;
  }
}

bool Session::send(const QByteArray& point, const QByteArray& bytes) { return send(point, bytes, sim_.nextFault(point)); }

// Takes a fault the caller has already drawn. Each nextFault call counts as one visit to the
// point, so a handler that draws the fault itself must use this form, or the point would be
// counted twice.
bool Session::send(const QByteArray& point, const QByteArray& bytes, const std::optional<Fault>& f) {
  // Set by dispatch for a line whose reply is to be lost. It swallows the next send, whatever its
  // point, and the false result stops the handler from sending anything after it.
  if (loseNext_) {
    loseNext_ = false;
    return false;
  }
  // A file's data and the character pairs' ready mark are not answers.
  if (!point.endsWith(".DATA") && point != "UPLOAD" && point != "DOWNLOAD")
    if (const int delay = sim_.nextReplyDelayMs(); delay > 0 && !sleepMs(delay)) return false;
  if (!f) return writeRaw(bytes, 0);
  switch (f->action) {
    case FaultAction::Silence: return false;
    case FaultAction::Garbage: return writeRaw(f->text + bytes, 0);
    case FaultAction::Cut:
      // The connection is cut after the first cutAfter bytes, so the client is left with the
      // beginning of an answer.
      writeRaw(bytes.left(f->cutAfter), 0);
      cut();
      return false;
    case FaultAction::SlowBytes: return writeRaw(bytes, f->gapMs);
    case FaultAction::Late: return sleepMs(f->gapMs) && writeRaw(bytes, 0);
    case FaultAction::Held: return waitReleased(f->gapMs) && writeRaw(bytes, 0);
    // Holds back the last byte, normally the ETX, and then repeats the filler, so the client never
    // sees an end. STX 1 ETX becomes STX 1 0 0 0 and so on, until a write fails or the simulator
    // stops.
    case FaultAction::Endless: {
      const QByteArray more = f->text.isEmpty() ? QByteArray("0") : f->text;
      if (!writeRaw(bytes.chopped(bytes.isEmpty() ? 0 : 1), 0)) return false;
      while (sleepMs(f->gapMs) && writeRaw(more, 0)) {
      }
      return false;
    }
    case FaultAction::Announce:
    case FaultAction::Reply:
    case FaultAction::WrongCrc: return writeRaw(bytes, 0);  // handled by the caller
  }
  return false;
}

// Frames the text in STX and ETX. True means the handler may go on to its data. A Reply fault
// sends its own text and returns false, ending the command, while Announce also replaces the text
// but lets the data follow, for example after a wrong length.
bool Session::reply(const QByteArray& point, const QByteArray& text) {
  const std::optional<Fault> f = sim_.nextFault(point);
  // Comes after the fault was drawn, so a lost reply still counts as a visit to its point.
  if (sim_.losesReply(point)) return false;
  if (f && f->action == FaultAction::Reply) {
    send(point, STX + f->text + ETX, f);
    return false;  // refused in place of the normal reply: nothing follows
  }
  if (f && f->action == FaultAction::Announce) return send(point, STX + f->text + ETX, f);
  return send(point, STX + text + ETX, f);
}

// ---------------------------------------------------------------- PrinterSim

PrinterSim::PrinterSim() {
  if (::pipe2(stopPipe_, O_CLOEXEC) != 0) stopPipe_[0] = stopPipe_[1] = -1;
  registerBuiltins();
}

PrinterSim::~PrinterSim() {
  // The serving thread polls the pipe, so it has to be joined before the pipe is closed.
  stop();
  if (stopPipe_[0] >= 0) ::close(stopPipe_[0]);
  if (stopPipe_[1] >= 0) ::close(stopPipe_[1]);
  if (logFd_ >= 0) ::close(logFd_);
}

// Raw mode keeps the terminal from echoing bytes or translating carriage returns. The simulator
// holds its own slave end open until stop, so the terminal outlives each client that opens and
// closes it. The master does not block, so a read after poll cannot hang the thread.
bool PrinterSim::startPty() {
  termios t{};
  ::cfmakeraw(&t);
  char name[256] = {};
  if (::openpty(&master_, &slave_, name, &t, nullptr) != 0) return false;
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  ptyPath_ = QString::fromLocal8Bit(name);
  thread_ = std::thread([this] { servePty(); });
  return true;
}

// Replaces an older link of the same name, so a port number can be reused between tests. The
// terminal path is known only after startPty; with n = 40 the link is COM40 in the folder.
bool PrinterSim::linkAsComPort(const QString& folder, unsigned n) const {
  QDir().mkpath(folder);
  const QString link = folder + QStringLiteral("/COM%1").arg(n);
  QFile::remove(link);
  return QFile::link(ptyPath_, link);
}

bool PrinterSim::startTcp() { return startTcp("127.0.0.1", 0); }

bool PrinterSim::startTcp(const QByteArray& loopbackAddress, int port) {
  in_addr address{};
  // Never anywhere but loopback.
  if (::inet_pton(AF_INET, loopbackAddress.constData(), &address) != 1 || (ntohl(address.s_addr) >> 24) != 127 ||
      port < 0 || port > 65535)
    return false;
  // Address and port are kept because the accepting loop opens its listener again later, and
  // restartTcp starts from them as well.
  address_ = loopbackAddress;
  port_ = port;
  if (!listenTcp()) return false;
  thread_ = std::thread([this] { serveTcp(); });
  return true;
}

// Used for the first start and each time the accepting loop listens again. On failure listen_ is
// -1, so no descriptor is left half set up. A backlogWanted of zero or more overrides the backlog
// that belongs to the connection kind.
bool PrinterSim::listenTcp(int backlogWanted) {
  in_addr address{};
  if (::inet_pton(AF_INET, address_.constData(), &address) != 1) return false;
  listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_ < 0) return false;
  const int one = 1;
  ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr = address;
  a.sin_port = htons(static_cast<std::uint16_t>(port_));
  // A backlog of 0 still holds one connection: the printer's own, while it
  // serves one, so that further calls find it full and go unanswered.
  const int backlog = backlogWanted >= 0                               ? backlogWanted
                      : kind_ == ConnectionKind::LeavesSecondUnanswered ? 0
                                                                        : queue_;
  if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, backlog) != 0) {
    ::close(listen_);
    listen_ = -1;
    return false;
  }
  socklen_t len = sizeof a;
  ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
  // Port 0 lets the system choose. Storing the chosen port means that later listeners, after a
  // refusal or a restart, come back where the client expects them.
  port_ = ntohs(a.sin_port);
  return true;
}

// The simulator calls its own listener to occupy the single place in the queue. The connect does
// not block and gets 200 ms; SO_ERROR then tells whether it succeeded. The caller owns the
// returned descriptor and hands it to dropFiller, which accepts -1 too.
int PrinterSim::fillAcceptQueue() {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) != 0) return -1;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  // On loopback the call is answered at once, unless a client's call took
  // the one place first: that client then waits its turn, as on a printer
  // that queues.
  pollfd p{fd, POLLOUT, 0};
  int err = 0;
  socklen_t errLen = sizeof err;
  if ((::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) ||
      ::poll(&p, 1, 200) != 1 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &errLen) != 0 || err != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Works only after a stop and an earlier startTcp. The pipe is drained and the flag cleared before
// the new thread starts, because either one would end its loop at once. Draining loops since each
// stop call leaves a byte of its own.
bool PrinterSim::restartTcp() {
  if (thread_.joinable() || address_.isEmpty()) return false;
  // The stop left its wake-up byte in the pipe.
  pollfd p{stopPipe_[0], POLLIN, 0};
  char c;
  while (::poll(&p, 1, 0) > 0 && ::read(stopPipe_[0], &c, 1) > 0) {
  }
  stopping_ = false;
  return startTcp(address_, port_);
}

// The flag is set before the byte is written, so a woken thread already finds it. Descriptors are
// closed only after the join, when the serving thread no longer uses them, and are set to -1 so
// that a second stop does not close them again.
void PrinterSim::stop() {
  stopping_ = true;
  if (stopPipe_[1] >= 0) {
    const char c = 'x';
    [[maybe_unused]] ssize_t w = ::write(stopPipe_[1], &c, 1);
  }
  if (thread_.joinable()) thread_.join();
  {
    std::lock_guard<std::mutex> l(mutex_);
    for (int fd : parked_) ::close(fd);
    parked_.clear();
  }
  for (int* fd : {&master_, &slave_, &listen_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

namespace {
long long nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

// An upper bound below the lower one is raised to it, and two zeros turn the delay off. The fixed
// seed makes the sequence of delays the same in each run.
void PrinterSim::setReplyDelay(int loMs, int hiMs) {
  std::lock_guard<std::mutex> l(mutex_);
  replyDelayLo_ = std::max(0, loMs);
  replyDelayHi_ = std::max(replyDelayLo_, hiMs);
  replyDelaySeed_ = 1;
}

// Steps a linear congruential generator and uses its upper bits, with both bounds included. With
// bounds 10 and 14, the first step from seed 1 gives 16838 after the shift; 16838 % 5 is 3, so the
// delay is 13 ms.
int PrinterSim::nextReplyDelayMs() {
  std::lock_guard<std::mutex> l(mutex_);
  if (replyDelayHi_ <= 0) return 0;
  replyDelaySeed_ = replyDelaySeed_ * 1103515245u + 12345u;
  return replyDelayLo_ + static_cast<int>((replyDelaySeed_ >> 16) % std::uint32_t(replyDelayHi_ - replyDelayLo_ + 1));
}

void PrinterSim::restart() {
  // Off the network first: no call after the end of a connection finds it on.
  if (const int ms = restartSilenceMs_.load(); ms > 0) goAway(restartAway_, ms);
  // When restarts do not end connections, sessions are left alone here; if the printer went away,
  // they are parked or reset at their next read.
  if (!restartEnds_) return;
  std::lock_guard<std::mutex> l(mutex_);
  for (Session* s : sessions_) s->endByRestart();
}

// A negative ms lasts until comeBack. The end time and epoch are stored before awayHow_, because
// away() looks at awayHow_ first and must not pair a new absence with an old end time.
void PrinterSim::goAway(Away how, int ms) {
  awayUntilMs_ = ms < 0 ? -1 : nowMs() + ms;
  const int epoch = ++epoch_;
  awayHow_ = static_cast<int>(how);
  // A printer whose accepting loop is free closes (or fills) its listener
  // before this returns, so no call made after it is answered. One that
  // serves in that loop has no listener open, or queues the call (it does
  // so once the connection in use has ended).
  if (!thread_.joinable()) return;
  // A restart in a connection served by the accepting loop itself.
  if (std::this_thread::get_id() == thread_.get_id()) return goDark();
  if (kind_ != ConnectionKind::AtOnce && kind_ != ConnectionKind::ClosesSecond) return;
  // Waits up to about a second for the loop to report this epoch, and gives up early when the
  // simulator stops.
  for (int i = 0; i < 1000 && darkEpoch_.load() != epoch && !stopping_; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Runs on the accepting thread, which owns the listener. With the listener closed, calls are
// refused; for LeavesUnanswered a new one opens with a queue that the simulator fills itself.
void PrinterSim::goDark() {
  if (listen_ >= 0) ::close(listen_);
  listen_ = -1;
  // Calls to a full queue are dropped by the system: left unanswered.
  if (filler_ < 0 && awayHow_.load() == static_cast<int>(Away::LeavesUnanswered) && listenTcp(0))
    filler_ = fillAcceptQueue();
  // Written last, since goAway takes it as the sign that the listener is already closed or filled.
  darkEpoch_ = epoch_.load();
}

// Only clears the mark; the loop in stayAway notices within about 10 ms and opens the listener
// again.
void PrinterSim::comeBack() { awayHow_ = -1; }

// Works once: dispatch compares the whole line, forgets the plan on a match, and goes away after
// the command has been handled.
void PrinterSim::awayAfter(const QByteArray& line, Away how, int ms) {
  std::lock_guard<std::mutex> l(mutex_);
  awayLine_ = line;
  awayLineHow_ = how;
  awayLineMs_ = ms;
}

// A timed absence ends here by the clock alone, even before stayAway has cleared awayHow_.
bool PrinterSim::away() const {
  if (awayHow_.load() < 0) return false;
  const long long until = awayUntilMs_.load();
  return until < 0 || nowMs() < until;
}

// Holds the accepting loop for as long as the printer is away. Goes dark first if goAway was
// called from another thread, then waits in steps of 10 ms so that comeBack, the end time and a
// stop are all noticed.
void PrinterSim::stayAway() {
  if (darkEpoch_.load() != epoch_.load()) goDark();
  // Moved out of the member so that the next absence, which fills the queue only when filler_ is
  // negative, can set up a new one.
  const int filler = filler_;
  filler_ = -1;
  pollfd p{stopPipe_[0], POLLIN, 0};
  while (!stopping_ && away())
    if (::poll(&p, 1, 10) > 0) break;
  awayHow_ = -1;
  {
    // The connections it had are forgotten: each is reset.
    std::lock_guard<std::mutex> l(mutex_);
    const linger now{1, 0};
    for (int fd : parked_) {
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
      ::close(fd);
    }
    parked_.clear();
  }
  dropFiller(filler);
  if (listen_ >= 0) ::close(listen_);
  listen_ = -1;
  // Without a listener no client could be served again, so a failure here ends the accepting loop.
  if (!stopping_ && !listenTcp()) stopping_ = true;
}

// Closing only the calling end would leave its finished connection in the queue, still taking up
// the place. The accepted end is therefore taken out and closed as well. A negative filler means
// there is nothing to remove.
void PrinterSim::dropFiller(int filler) {
  if (filler < 0) return;
  pollfd q{listen_, POLLIN, 0};
  if (::poll(&q, 1, 1000) == 1) {
    const int own = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (own >= 0) ::close(own);
  }
  ::close(filler);
}

// Drops a text set by setCliReply, so whichever of the two setters was called last decides the
// answer.
void PrinterSim::setCliLevel(int level) {
  std::lock_guard<std::mutex> l(mutex_);
  cliLevel_ = level;
  cliReply_.reset();
}

void PrinterSim::setCliReply(const QByteArray& text) {
  std::lock_guard<std::mutex> l(mutex_);
  cliReply_ = text;
}

QByteArray PrinterSim::cliReplyText() const {
  std::lock_guard<std::mutex> l(mutex_);
  return cliReply_ ? *cliReply_ : QByteArray::number(cliLevel_);
}

void PrinterSim::setClosing(Closing closing, const QList<QByteArray>& lines) {
  std::lock_guard<std::mutex> l(mutex_);
  closing_ = closing;
  closingLines_ = lines;
}

// With no lines chosen, the closing applies to each command. Otherwise it applies to lines that
// begin with a chosen text, so CLI also matches a longer word that starts with it, and other lines
// leave the connection open.
Closing PrinterSim::closingAfter(const QByteArray& line) const {
  std::lock_guard<std::mutex> l(mutex_);
  if (closingLines_.isEmpty()) return closing_;
  for (const QByteArray& chosen : closingLines_)
    if (line.startsWith(chosen)) return closing_;
  return Closing::Stays;
}

void PrinterSim::addFault(const Fault& f) {
  std::lock_guard<std::mutex> l(mutex_);
  faults_.push_back(f);
}

void PrinterSim::clearFaults() {
  std::lock_guard<std::mutex> l(mutex_);
  faults_.clear();
  pointCounts_.clear();
}

void PrinterSim::dropNextReply(const QByteArray& point) {
  std::lock_guard<std::mutex> l(mutex_);
  Fault f;
  f.point = point;
  f.action = FaultAction::Silence;
  // Counts on from the visits so far: after three visits to the point, the fault starts at the
  // fourth.
  f.first = pointCounts_[point] + 1;
  faults_.push_back(f);
}

// Occurrences count from this call, 1 being the next such line. dispatch counts down to exactly
// zero, so a value of 0 would never match; the minimum of 1 rules that out.
void PrinterSim::loseReplyTo(const QByteArray& line, int occurrence) {
  std::lock_guard<std::mutex> l(mutex_);
  lostLines_.emplace_back(line, std::max(1, occurrence));
}

// Unlike a lost reply, the command is not carried out at all; the line still appears in the log.
void PrinterSim::missLine(const QByteArray& line, int occurrence) {
  std::lock_guard<std::mutex> l(mutex_);
  missedLines_.emplace_back(line, std::max(1, occurrence));
}

void PrinterSim::loseEveryOtherReply(const QByteArray& point) {
  std::lock_guard<std::mutex> l(mutex_);
  lossyPoint_ = point;
  lostLast_ = false;
}

// Flips at each reply of the chosen point, so the first is lost, the second sent, the third lost,
// and so on.
bool PrinterSim::losesReply(const QByteArray& point) {
  std::lock_guard<std::mutex> l(mutex_);
  if (lossyPoint_.isEmpty() || lossyPoint_ != point) return false;
  lostLast_ = !lostLast_;
  return lostLast_;
}

// Each call counts one visit, whether or not a fault applies. A fault with first = 2 and count = 3
// covers visits 2, 3 and 4, and a negative count has no end. When several faults match, the one
// added first wins.
std::optional<Fault> PrinterSim::nextFault(const QByteArray& point) {
  std::lock_guard<std::mutex> l(mutex_);
  const int n = ++pointCounts_[point];
  for (const Fault& f : faults_) {
    if (f.point != point) continue;
    if (n >= f.first && (f.count < 0 || n < f.first + f.count)) return f;
  }
  return std::nullopt;
}

// Only looks, without counting a visit, so tests and handlers can ask without shifting when a
// fault strikes.
bool PrinterSim::hasFault(const QByteArray& point) const {
  std::lock_guard<std::mutex> l(mutex_);
  for (const Fault& f : faults_)
    if (f.point == point) return true;
  return false;
}

// Names are stored in upper case here, and in file and removeFile, so a client may use any case.
// An existing file is replaced.
void PrinterSim::setFile(const QByteArray& name, const QByteArray& data) {
  std::lock_guard<std::mutex> l(mutex_);
  files_[upper(name)] = data;
}

// Returns a copy, so a long upload runs without the lock and is not affected if the file is
// replaced meanwhile.
std::optional<QByteArray> PrinterSim::file(const QByteArray& name) const {
  std::lock_guard<std::mutex> l(mutex_);
  const auto it = files_.find(upper(name));
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

void PrinterSim::removeFile(const QByteArray& name) {
  std::lock_guard<std::mutex> l(mutex_);
  files_.erase(upper(name));
}

QList<QByteArray> PrinterSim::commandLog() const {
  std::lock_guard<std::mutex> l(mutex_);
  return log_;
}

void PrinterSim::clearLog() {
  std::lock_guard<std::mutex> l(mutex_);
  log_.clear();
}

// Opened before anything is changed, so on failure the previous log file stays in use. Existing
// content is kept and new lines are appended.
bool PrinterSim::setLogFile(const QString& path) {
  const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::lock_guard<std::mutex> l(mutex_);
  if (logFd_ >= 0) ::close(logFd_);
  logFd_ = fd;
  return true;
}

void PrinterSim::addCommand(const QByteArray& word, Handler handler) {
  std::lock_guard<std::mutex> l(mutex_);
  commands_[word] = std::move(handler);
}

// Matches the whole line including its arguments, and takes precedence over a handler for the same
// word.
void PrinterSim::setReply(const QByteArray& line, const QByteArray& reply) {
  std::lock_guard<std::mutex> l(mutex_);
  fixedReplies_[line] = reply;
}

bool PrinterSim::silent() const { return silent_.load() || nowMs() < silentUntilMs_.load(); }

// The silence starts when a line with this beginning arrives. dispatch sets it before the answer
// is written, so that line's own answer is already missing. The -1 also ends an earlier timed
// silence.
void PrinterSim::silentFrom(const QByteArray& line, int ms) {
  std::lock_guard<std::mutex> l(mutex_);
  silentLine_ = line;
  silentLineMs_ = ms;
  silentUntilMs_ = -1;
}

// Decides under the lock what is to happen to the line, and acts on it after releasing the lock.
// Empty parts are dropped, so repeated spaces do not shift the arguments, while fixed replies and
// planned lines compare the line exactly as received.
void PrinterSim::dispatch(Session& s, const QByteArray& line) {
  const QList<QByteArray> parts = line.split(' ');
  QList<QByteArray> args;
  for (const QByteArray& p : parts)
    if (!p.isEmpty()) args << p;
  Handler h;
  std::optional<QByteArray> fixed;
  bool away = false;
  Away awayHow = Away::LeavesUnanswered;
  int awayMs = -1;
  {
    std::lock_guard<std::mutex> l(mutex_);
    log_ << line;
    if (!awayLine_.isEmpty() && line == awayLine_) {
      away = true;
      awayHow = awayLineHow_;
      awayMs = awayLineMs_;
      awayLine_.clear();
    }
    if (!silentLine_.isEmpty() && line.startsWith(silentLine_)) {
      silentUntilMs_ = nowMs() + silentLineMs_;
      silentLine_.clear();
    }
    // Under the lock, so lines of two connections never interleave; a
    // reader of the file sees the line once write() has returned.
    if (logFd_ >= 0) {
      const QByteArray entry = line + '\n';
      // A write may take only part of the entry, so the rest is sent in further rounds; an error
      // gives up the log line without disturbing the command.
      for (qsizetype done = 0; done < entry.size();) {
        const ssize_t n = ::write(logFd_, entry.constData() + done, size_t(entry.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
      }
    }
    // The count goes down only for a matching line. When it reaches zero the printer has not heard
    // the line: it is logged, but neither run nor answered.
    for (auto it = missedLines_.begin(); it != missedLines_.end(); ++it)
      if (it->first == line && --it->second == 0) {
        missedLines_.erase(it);
        return;
      }
    for (auto it = lostLines_.begin(); it != lostLines_.end(); ++it)
      if (it->first == line && --it->second == 0) {
        s.loseNextReply();
        lostLines_.erase(it);
        break;
      }
    const auto fr = fixedReplies_.find(line);
    if (fr != fixedReplies_.end()) fixed = fr->second;
    if (!args.isEmpty()) {
      const auto it = commands_.find(args.first());
      if (it != commands_.end()) h = it->second;
    }
  }
  // The lock is released by now, because reply and the handlers take the same mutex themselves and
  // would otherwise block on it.
  if (fixed) {
    s.reply(args.isEmpty() ? QByteArray() : args.first(), *fixed);
  } else if (h) {
    h(s, args, line);
  } else {
    s.reply(args.isEmpty() ? QByteArray() : args.first(), "Fehler Syntax");
  }
  if (away) goAway(awayHow, awayMs);
}

namespace {

// Reads one command line; false when the line is gone or the printer stops.
bool readLine(Session& s, QByteArray& line) {
  line.clear();
  for (;;) {
    char c;
    const int r = s.readByte(c, 200);
    if (r < 0) return false;
    if (r == 0) continue;
    if (c == '\r') return true;
    // Line feeds, flow-control characters and a sender's abort (EOT) carry
    // no command text.
    if (c == '\n' || c == 0x11 || c == 0x13 || c == EOT || c == 0) continue;
    line.append(c);
    // The excess is answered once and forgotten. Whatever follows up to the carriage return is
    // then read as a new line.
    if (line.size() > 4000) {  // no command is that long: drop it
      line.clear();
      s.reply(QByteArray(), "Fehler Syntax");
    }
  }
}

}  // namespace

// One session lasts for the whole life of the terminal, since clients that open and close it are
// not told apart.
void PrinterSim::servePty() {
  Session s(*this, master_, false);
  QByteArray line;
  while (!stopping_ && readLine(s, line)) {
    dispatch(s, line);
  }
}

void PrinterSim::serveTcp() {
  // A connection closed first whose system still acknowledges what comes:
  // read and dropped beside the printer, which is free for the next one.
  std::mutex dropsMutex;
  // Sessions running side by side may add to this list at the same time, which is what dropsMutex
  // is for.
  std::vector<std::thread> drops;
  const auto drop = [this](int fd) {
    char buf[4096];
    for (;;) {
      pollfd p[2] = {{fd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
      const int r = ::poll(p, 2, -1);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0 || (p[1].revents & POLLIN)) break;
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      droppedBytes_ += n;
    }
    ::close(fd);
  };
  // Serves one connection from its first line to its close, either on the accepting thread or on
  // one of its own. The Session lives in an inner block, so it is off the simulator's list before
  // the descriptor is closed or handed on.
  const auto serve = [&, this](int fd) {
    Closing end = Closing::Stays;
    bool parked = false;
    ++serving_;
    {
      Session s(*this, fd, true);
      QByteArray line;
      while (end == Closing::Stays && !stopping_ && s.alive() && readLine(s, line)) {
        // Connections take turns by whole commands: the lock covers the line's handling, including
        // file data it transfers, and is released before the next line is read.
        std::unique_lock<std::mutex> one(commandMutex_, std::defer_lock);
        if (firmware_ == Firmware::OneCommandAtATime) one.lock();
        // A restart while the line waited its turn: the printer that comes
        // back never saw it.
        if (!s.alive()) break;
        // Decided before the command runs, because a connection that is to be reset without an
        // answer has to be muted before the handler writes anything.
        end = closingAfter(line);
        if (end == Closing::ResetsWithoutAnswer) s.mute();
        dispatch(s, line);
      }
      parked = s.parked();
    }
    if (parked) {
      // The descriptor passes to the simulator, which resets it in stayAway when the printer
      // returns or closes it in stop; this is why it is not closed below.
      std::lock_guard<std::mutex> l(mutex_);
      parked_.push_back(fd);
    } else if (end == Closing::ResetsWithoutAnswer) {
      // A close with nothing lingering sends a reset.
      const linger now{1, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    } else if (end == Closing::ClosesThenDrops) {
      ::shutdown(fd, SHUT_WR);
      std::lock_guard<std::mutex> l(dropsMutex);
      drops.emplace_back(drop, fd);
      // For RefusesSecond the accepting loop lowers the count itself, after it is listening again.
      if (kind_ != ConnectionKind::RefusesSecond) --serving_;
      return;
    }
    if (!parked) ::close(fd);
    // A printer that listens again once this one has ended does so after
    // this returns: a test that waits for none served also waits for that.
    if (kind_ != ConnectionKind::RefusesSecond) --serving_;
  };
  std::vector<std::thread> atOnce;
  // ClosesSecond: the connection served beside the accepting loop.
  std::thread served;
  std::atomic<bool> busy{false};
  // ClosesSecond on its line: the second connections to close once their
  // client has sent something, with the time each was taken.
  std::vector<std::pair<int, long long>> toClose;
  // Closes waiting second connections once the client has sent something or hung up, or after 1000
  // ms without either. With all set it closes the remaining ones as the loop ends.
  const auto closeWritten = [&](bool all) {
    for (auto it = toClose.begin(); it != toClose.end();) {
      pollfd q{it->first, POLLIN | POLLRDHUP, 0};
      if (all || nowMs() - it->second >= 1000 || (::poll(&q, 1, 0) == 1 && q.revents != 0)) {
        ::close(it->first);
        it = toClose.erase(it);
      } else {
        ++it;
      }
    }
  };
  while (!stopping_) {
    closeWritten(false);
    if (away()) {
      stayAway();
      continue;
    }
    pollfd p[2] = {{listen_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    // Now and then, to see the printer go off the network; at once while a
    // connection waits for its close.
    const int r = ::poll(p, 2, toClose.empty() ? 20 : 1);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (p[1].revents & POLLIN) break;
    if (r == 0 || !(p[0].revents & POLLIN)) continue;
    const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // The second caller gets through and is then dropped, instead of being refused. It is counted
    // in closedAtOnce_ and not in connections_.
    if (kind_ == ConnectionKind::ClosesSecond && busy) {
      ++closedAtOnce_;
      if (closesOnLine_) toClose.emplace_back(fd, nowMs());
      else ::close(fd);
      continue;
    }
    // Short answers leave at once instead of waiting to be merged with later ones, which would
    // distort the measured times.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ++connections_;
    switch (kind_) {
      case ConnectionKind::AtOnce: atOnce.emplace_back(serve, fd); break;
      // Serving inside the loop means nothing else is accepted, so further clients wait in the
      // listener's queue.
      case ConnectionKind::QueuesSecond: serve(fd); break;
      case ConnectionKind::RefusesSecond:
        // No one listens while the connection is served: a second one is
        // refused (one already waiting is reset).
        ::close(listen_);
        listen_ = -1;
        serve(fd);
        if (const int ms = listenAgainMs_.load(); ms > 0 && !stopping_) {
          // The stop's byte stays in its pipe for the loop to see.
          pollfd stop{stopPipe_[0], POLLIN, 0};
          ::poll(&stop, 1, ms);
        }
        // Off the network, it listens again once it is back.
        if (!stopping_ && !away() && !listenTcp()) stopping_ = true;
        --serving_;
        break;
      case ConnectionKind::ClosesSecond:
        // Assigning to a std::thread that is still joinable ends the program, so the previous one
        // is joined first. It is short to wait for, as busy is already false.
        if (served.joinable()) served.join();
        // Set before the thread starts, so that a caller accepted right afterwards already finds
        // the printer occupied.
        busy = true;
        served = std::thread([&serve, &busy, fd] {
          serve(fd);
          busy = false;
        });
        break;
      case ConnectionKind::LeavesSecondUnanswered: {
        const int filler = fillAcceptQueue();
        serve(fd);
        // Makes room for the next call: the queue holds the filler alone.
        dropFiller(filler);
        break;
      }
    }
  }
  closeWritten(true);
  // The sessions served beside this loop end with the printer.
  if (!atOnce.empty() || served.joinable()) stopping_ = true;
  for (std::thread& t : atOnce) t.join();
  if (served.joinable()) served.join();
  // The dropping connections end on the stop (the stop's byte stays in
  // its pipe until a restart reads it).
  for (std::thread& t : drops) t.join();
}

// ---------------------------------------------------------------- built-in commands

void PrinterSim::registerBuiltins() {
  // Commands share one pattern: a false result from reply or send means that the answer was lost,
  // refused or cut, and the handler returns at once without touching the data stage.
  commands_["CLI"] = [](Session& s, const QList<QByteArray>&, const QByteArray&) {
    s.reply("CLI", s.sim().cliReplyText());
  };

  commands_["CRC"] = [](Session& s, const QList<QByteArray>& a, const QByteArray&) {
    const auto f = a.size() == 2 ? s.sim().file(a[1]) : std::nullopt;
    // A wrong number of arguments and an unknown file give the same error text.
    s.reply("CRC", f ? hex8(printerCrc(*f)) : QByteArray("Fehler 1"));
  };

  // Character pairs into the printer: STX says "ready", EOT ends the data,
  // the CRC of what arrived closes (text and ETX, no second STX).
  commands_["DOWNLOAD"] = [](Session& s, const QList<QByteArray>& a, const QByteArray&) {
    if (a.size() < 2 || a.size() > 3) return void(s.reply("DOWNLOAD", "Fehler Syntax"));
    // The optional third argument is the wait for each character in milliseconds, at least 100.
    // Text that is not a number counts as 0 and so becomes 100.
    const int t = a.size() == 3 ? std::max(100, a[2].toInt()) : 5000;
    if (!s.send("DOWNLOAD", QByteArray(1, STX))) return;
    QByteArray data;
    char c1 = 0;
    bool haveFirst = false;
    for (;;) {
      char c;
      const int r = s.readByte(c, t);
      if (r <= 0) return;  // the sender vanished: forget the file
      if (c == EOT) break;
      // Characters that cannot belong to a pair are skipped, so line breaks between pairs do no
      // harm. A single character left over at EOT is dropped.
      if (!isPairChar(c)) continue;
      if (!haveFirst) {
        c1 = c;
        haveFirst = true;
      } else {
        data.append(unpair(c1, c));
        haveFirst = false;
      }
    }
    const auto f = s.sim().nextFault("DOWNLOAD.END");
    std::uint32_t crc = printerCrc(data);
    // Flipping one bit spoils only the reported CRC; the file is still stored as it arrived.
    if (f && f->action == FaultAction::WrongCrc) crc ^= 0x1u;
    if (f && f->action == FaultAction::Reply) return void(s.send("DOWNLOAD.END", f->text + ETX, f));
    s.sim().setFile(a[1], data);
    s.sim().notePayloadIn(data.size());
    s.send("DOWNLOAD.END", hex8(crc) + ETX, f);
  };

  commands_["UPLOAD"] = [](Session& s, const QList<QByteArray>& a, const QByteArray&) {
    if (a.size() < 2 || a.size() > 3) return void(s.reply("UPLOAD", "Fehler Syntax"));
    const auto f = s.sim().file(a[1]);
    // The EOT closes an empty data part, so a client that reads pairs up to EOT still reaches the
    // error text where it expects the CRC.
    if (!f) return void(s.send("UPLOAD", QByteArray(1, STX) + EOT + "Fehler 1" + ETX));
    if (!s.send("UPLOAD", STX + pairsOf(*f) + EOT)) return;
    const auto fault = s.sim().nextFault("UPLOAD.END");
    std::uint32_t crc = printerCrc(*f);
    if (fault && fault->action == FaultAction::WrongCrc) crc ^= 0x1u;
    const QByteArray text = fault && fault->action == FaultAction::Reply ? fault->text : hex8(crc);
    s.send("UPLOAD.END", text + ETX, fault);
  };

  // Blocks into the printer. The printer keeps what it has accepted so far,
  // so a file exists once its first block is in.
  auto receiving = std::make_shared<std::pair<QByteArray, QByteArray>>();  // name, data
  // The partly received file is shared between calls of this handler, not tied to a session, so a
  // transfer may continue over a new connection. Each command carries one block: header check,
  // empty reply, character pairs, then a verdict.
  commands_["DOWNLOADS"] = [receiving](Session& s, const QList<QByteArray>& a, const QByteArray& line) {
    if (a.size() != 7) return void(s.reply("DOWNLOADS", "Fehler Syntax"));
    const int lastSpace = line.lastIndexOf(' ');
    // Skips the nine letters of the word and its space, and stops before the last space, so the
    // header check covers the arguments without the check value itself.
    const QByteArray argText = line.mid(10, lastSpace - 10);
    std::uint32_t check = 0, blockCrc = 0;
    if (!parseHex(a[6], check) || check != headerCheck("DOWNLOADS", argText)) return void(s.reply("DOWNLOADS", "Fehler 2"));
    bool ok1 = false, ok2 = false, ok3 = false;
    const int offset = a[2].toInt(&ok1);
    const int count = a[3].toInt(&ok2);
    const int t = a[5].toInt(&ok3);
    if (!ok1 || !ok2 || !ok3 || !parseHex(a[4], blockCrc) || offset < 0 || count < 0 || count > 65536)
      return void(s.reply("DOWNLOADS", "Fehler Syntax"));
    const QByteArray name = a[1].toUpper();
    // Offset 0 begins the file again, whatever was received before.
    if (offset == 0) *receiving = {name, QByteArray()};
    // Blocks must follow one another without gap or overlap: after 512 bytes have been accepted,
    // only offset 512 fits.
    if (receiving->first != name || receiving->second.size() != offset) return void(s.reply("DOWNLOADS", "Fehler 7"));
    if (!s.reply("DOWNLOADS", QByteArray())) return;
    QByteArray chars;
    while (chars.size() < count * 2) {
      char c;
      const int r = s.readByte(c, std::max(100, t));
      if (r < 0) return;
      if (r == 0) return void(s.reply("DOWNLOADS.DATA", "Fehler 5"));
      if (c == EOT) return;  // the sender gave up
      chars.append(c);
    }
    QByteArray data;
    for (int i = 0; i + 1 < chars.size(); i += 2) data.append(unpair(chars[i], chars[i + 1]));
    const auto f = s.sim().nextFault("DOWNLOADS.DATA");
    QByteArray verdict;
    // A damaged block is not appended, so the expected offset stays the same and the sender can
    // repeat the block.
    if (printerCrc(data) != blockCrc) verdict = "Fehler 4";
    if (f && f->action == FaultAction::Reply) verdict = f->text;
    // Only an accepted block reaches the file. If a planned fault answers Fehler 7, the collected
    // data is forgotten, and the sender has to start again from offset 0.
    if (verdict.isEmpty()) {
      receiving->second.append(data);
      s.sim().setFile(name, receiving->second);
      s.sim().notePayloadIn(data.size());
    } else if (verdict == "Fehler 7") {
      *receiving = {name, QByteArray()};
    }
    s.send("DOWNLOADS.DATA", STX + verdict + ETX, f);
  };

  commands_["UPLOADS"] = [](Session& s, const QList<QByteArray>& a, const QByteArray& line) {
    if (a.size() != 6) return void(s.reply("UPLOADS", "Fehler Syntax"));
    const int lastSpace = line.lastIndexOf(' ');
    // Eight characters are the word and its space; as in DOWNLOADS, the check value at the end is
    // left out of its own calculation.
    const QByteArray argText = line.mid(8, lastSpace - 8);
    std::uint32_t check = 0;
    if (!parseHex(a[5], check) || check != headerCheck("UPLOADS", argText)) return void(s.reply("UPLOADS", "Fehler 2"));
    bool ok1 = false, ok2 = false;
    const int offset = a[2].toInt(&ok1);
    const int want = a[3].toInt(&ok2);
    if (!ok1 || !ok2 || offset < 0 || want < 0) return void(s.reply("UPLOADS", "Fehler Syntax"));
    const auto f = s.sim().file(a[1]);
    // An offset equal to the size is allowed and gives an empty part with length 0, which is how a
    // client can find the end.
    if (!f || offset > f->size()) return void(s.reply("UPLOADS", "Fehler 1"));
    // mid shortens the part at the end of the file: 512 bytes wanted from offset 900 of 1000 give
    // 100, and the reply announces that real length.
    const QByteArray part = f->mid(offset, want);
    if (!s.reply("UPLOADS", QByteArray::number(part.size()))) return;
    if (!s.send("UPLOADS.DATA", pairsOf(part))) return;
    const auto fault = s.sim().nextFault("UPLOADS.END");
    std::uint32_t crc = printerCrc(part);
    if (fault && fault->action == FaultAction::WrongCrc) crc ^= 0x1u;
    const QByteArray text = fault && fault->action == FaultAction::Reply ? fault->text : hex8(crc);
    s.send("UPLOADS.END", STX + QByteArray(" ") + text + ETX, fault);
  };

  // Raw bytes over the network.
  commands_["DOWNLOADB"] = [](Session& s, const QList<QByteArray>& a, const QByteArray&) {
    bool ok1 = false, ok2 = false;
    // A wrong number of arguments leaves ok1 false, so the check below also catches it. The size
    // may be at most 268435456 bytes, as it is reserved in memory beforehand.
    const qint64 size = a.size() == 4 ? a[2].toLongLong(&ok1) : -1;
    const int t = a.size() == 4 ? a[3].toInt(&ok2) : 0;
    if (!ok1 || !ok2 || size < 0 || size > (1 << 28)) return void(s.reply("DOWNLOADB", "Fehler Syntax"));
    if (!s.pause(s.sim().fileStartDelayMs())) return;
    // Drawn by hand instead of through reply, because a refusal must end the command while other
    // faults are passed on to the empty ready answer.
    const auto hf = s.sim().nextFault("DOWNLOADB");
    if (hf && hf->action == FaultAction::Reply) return void(s.send("DOWNLOADB", STX + hf->text + ETX, hf));
    if (!s.send("DOWNLOADB", QByteArray() + STX + ETX, hf)) return;
    QByteArray data;
    data.reserve(static_cast<int>(size));
    // The announced size alone ends the data, since raw bytes may have any value, including EOT. A
    // timeout or a lost line drops what arrived, and an older file of that name stays.
    while (data.size() < size) {
      char c;
      if (s.readByte(c, std::max(100, t)) <= 0) return;
      data.append(c);
    }
    const auto f = s.sim().nextFault("DOWNLOADB.END");
    if (!(f && f->action == FaultAction::Reply)) s.sim().setFile(a[1], data);
    s.send("DOWNLOADB.END", STX + (f && f->action == FaultAction::Reply ? f->text : QByteArray()) + ETX, f);
  };

  commands_["UPLOADB"] = [](Session& s, const QList<QByteArray>& a, const QByteArray&) {
    if (a.size() != 3) return void(s.reply("UPLOADB", "Fehler Syntax"));
    const auto f = s.sim().file(a[1]);
    if (!f) return void(s.reply("UPLOADB", "Fehler 1"));
    if (!s.pause(s.sim().fileStartDelayMs())) return;
    // Raw data has no end mark, so the client relies on this length to know where the data stops
    // and the closing answer begins.
    if (!s.reply("UPLOADB", QByteArray::number(f->size()))) return;
    if (!s.send("UPLOADB.DATA", *f)) return;
    s.reply("UPLOADB.END", QByteArray());
  };
}

}  // namespace printersim
