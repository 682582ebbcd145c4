#include "printers/PrinterLink.h"

#include "platform/PortMap.h"
#include "platform/SerialPort.h"
#include "platform/SteadyClock.h"
#include "platform/WorkerThread.h"
#include "platform/TextList.h"
#include "printers/UnitServiceEthernet.h"

#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <chrono>
#include <thread>

std::atomic<std::int32_t> LinkKind{-1};
std::atomic<std::int32_t> LinkHandle{0};

namespace {

// Noise before a reply is skipped, but a line that chatters without ever
// sending STX must not keep a thread reading forever.
constexpr int kMaxSkippedBytes = 10000;

std::once_flag lockOnce;
std::recursive_mutex* linkLock = nullptr;

std::mutex hooksMutex;
LinkHooks hooks;

// Open ports by handle. Handles are small positive numbers of our own, so
// that 0 ("no port") and -1 ("open failed") never reach a real descriptor.
std::mutex portsMutex;
std::map<std::int32_t, std::shared_ptr<platform::SerialPort>> ports;
std::int32_t nextHandle = 1;
// The port and device each open handle was opened on.
std::map<std::int32_t, QString> portDevices;
// A reply owed on a port when it was closed: the printer sends it all the
// same, and it arrives once the port is open again.
struct ParkedOwe {
  std::int64_t untilMs;
  int frames;
  int quietMs;
};
std::map<QString, ParkedOwe> parkedOwes;

// The nearest deadline of the exchange bounds on this thread (-1: none).
thread_local std::int64_t exchangeDeadlineMs = -1;

std::shared_ptr<platform::SerialPort> portOf(std::int32_t handle) {
  std::lock_guard<std::mutex> l(portsMutex);
  const auto it = ports.find(handle);
  return it == ports.end() ? nullptr : it->second;
}

}  // namespace

bool ReplyReadsAsUnsigned(const QByteArray& reply, unsigned& value) {
  const QByteArray text = reply.trimmed();
  if (text.isEmpty() || text.size() > 10) return false;
  unsigned long long v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  if (v > UINT_MAX) return false;
  value = static_cast<unsigned>(v);
  return true;
}

LinkExchangeBound::LinkExchangeBound(std::int64_t ms) : saved_(exchangeDeadlineMs) {
  const std::int64_t d = platform::steadyNowMs() + std::max<std::int64_t>(ms, 0);
  exchangeDeadlineMs = saved_ < 0 ? d : std::min(saved_, d);
}

LinkExchangeBound::~LinkExchangeBound() { exchangeDeadlineMs = saved_; }

std::int64_t LinkDeadlineMs() { return exchangeDeadlineMs; }

int LinkCappedWait(int waitMs) {
  if (exchangeDeadlineMs < 0) return waitMs;
  const std::int64_t left = exchangeDeadlineMs - platform::steadyNowMs();
  return static_cast<int>(std::clamp<std::int64_t>(left, 0, std::max(waitMs, 0)));
}

std::int64_t LinkLineTimeMs(std::int64_t bytes) {
  double byteMicros = LinkTiming().networkByteMicros;
  if (LinkKind.load() == 0)
    if (const auto port = portOf(LinkHandle.load())) byteMicros = port->byteMicros();
  return static_cast<std::int64_t>(std::ceil(double(std::max<std::int64_t>(bytes, 0)) * byteMicros * 2 / 1000)) + 1;
}

bool LinkTransferCancelled() {
  const auto* t = qobject_cast<const platform::WorkerThread*>(QThread::currentThread());
  return t && t->Terminated();
}

namespace {
// Whether a wait of this thread has ended without what it waited for after
// its stop: its work sends nothing more (its closing commands still go).
thread_local bool printerGoneAtStop = false;
// The latest stop when such a wait last ran out, while the printer has not
// answered since (0: none). A closing scope that ends so finds the printer
// gone for every stop up to it.
thread_local std::uint64_t silentUpToStop = 0;
thread_local int closingDepth = 0;
thread_local int unwantedDepth = 0;
// The closing depth the innermost unwanted scope was opened at (-1: none):
// one opened inside closing commands (a question the way back asks) holds
// there, one opened outside them does not reach into them.
thread_local int unwantedAtClosingDepth = -1;
// The last command exchange of this thread wrote its whole line.
thread_local bool lineWentOut = false;
thread_local int underWayDepth = 0;
// The latest stop (by its sequence number) issued when a stop last found
// the printer gone (0: not, or since cleared); it holds for every thread
// whose stop is numbered no higher. A number, not a moment: a job stopped
// in the same millisecond just after the mark is a later job.
std::atomic<std::uint64_t> goneUpToStop{0};
// Until when a reply is owed on the link (-1: none). Set and settled under
// LinkLock, read by any thread.
std::atomic<std::int64_t> owedReplyUntilMs{-1};
// How many frames the owed reply still holds, and the pause after which
// nothing more of it comes (0: no owe has said; -1: one has none).
std::atomic<int> owedFrames{1};
std::atomic<int> owedQuietMs{0};
// The owed reply was left by a wait that a stop cut (a job ended by the
// user or by the program's end), not by a read limit.
std::atomic<bool> owedSinceStop{false};
thread_local bool inFetchWaits = false;

const platform::WorkerThread* currentWorker() {
  return qobject_cast<const platform::WorkerThread*>(QThread::currentThread());
}

bool goneFor(const platform::WorkerThread* t) {
  if (!t || !t->Terminated()) return false;
  // A late printer is not a gone one: each closing command gets its own
  // time-out whatever the waits before it came to.
  if (printerGoneAtStop && closingDepth == 0) return true;
  const std::uint64_t stopped = t->StopSequence();
  return stopped > 0 && stopped <= goneUpToStop.load();
}

void markGoneUpTo(std::uint64_t stop) {
  std::uint64_t seen = goneUpToStop.load();
  while (seen < stop && !goneUpToStop.compare_exchange_weak(seen, stop)) {
  }
}

// A wait of a stopped thread ran out: its work is over, and the printer is
// gone once its closing commands get no answer either.
void markSilent() {
  printerGoneAtStop = true;
  // Every stop issued so far came no later than this moment.
  silentUpToStop = platform::WorkerThread::LatestStopSequence();
}
}  // namespace

LinkFetchWaits::LinkFetchWaits() : saved_(inFetchWaits) { inFetchWaits = true; }

LinkFetchWaits::~LinkFetchWaits() { inFetchWaits = saved_; }

bool LinkInFetchWaits() { return inFetchWaits; }

LinkClosingCommands::LinkClosingCommands() { ++closingDepth; }

LinkClosingCommands::~LinkClosingCommands() {
  // Not one answer since a wait ran out, the closing commands' own waits
  // included: the printer is gone for every thread stopped by then.
  if (--closingDepth == 0 && silentUpToStop > 0 && LinkTransferCancelled()) markGoneUpTo(silentUpToStop);
}

bool LinkInClosingCommands() { return closingDepth > 0; }

namespace {
bool unwantedHere() { return unwantedDepth > 0 && closingDepth <= unwantedAtClosingDepth; }
}  // namespace

LinkUnwantedAtStop::LinkUnwantedAtStop() : saved_(unwantedAtClosingDepth) {
  ++unwantedDepth;
  unwantedAtClosingDepth = closingDepth;
}

LinkUnwantedAtStop::~LinkUnwantedAtStop() {
  --unwantedDepth;
  unwantedAtClosingDepth = saved_;
}

bool LinkStoppedUnwanted() {
  const auto* t = currentWorker();
  return unwantedHere() && t && t->Terminated();
}

void LinkLineWentOut() { lineWentOut = true; }

bool LinkLastLineWentOut() { return lineWentOut; }

LinkUnderWay::LinkUnderWay() { ++underWayDepth; }

LinkUnderWay::~LinkUnderWay() { --underWayDepth; }

bool LinkRefusedAtStop() {
  const auto* t = currentWorker();
  if (!t || !t->Terminated()) return false;
  return goneFor(t) || (closingDepth == 0 && underWayDepth == 0);
}

std::function<bool()> LinkStopTest(int ownMs, bool owesReply) {
  const auto* t = currentWorker();
  if (!t) return {};
  const std::int64_t begun = platform::steadyNowMs();
  const bool closing = closingDepth > 0;
  const bool unwanted = unwantedHere();
  // Runs on this thread only: the wait that polls it is this thread's.
  return [t, begun, ownMs, owesReply, closing, unwanted] {
    if (!t->Terminated()) return false;
    if (goneFor(t)) return true;
    const std::int64_t now = platform::steadyNowMs();
    const std::int64_t ownEnd = begun + std::max(ownMs, 0);
    if (unwanted) {
      // Nothing of it is wanted: the wait ends now, and says nothing about
      // the printer.
      if (owesReply && now < ownEnd) {
        owedReplyUntilMs = std::max(owedReplyUntilMs.load(), ownEnd);
        owedSinceStop = true;
      }
      return true;
    }
    bool keepWaiting = now < ownEnd;
    if (!closing) {
      // The work's waits end at the stop's bound, counted from the stop
      // itself: a thread that waited for the link meanwhile gets no more.
      std::int64_t stopped = t->TerminatedAtMs();
      if (stopped < 0) stopped = now;
      keepWaiting = keepWaiting && now - stopped < LinkTiming().stopBoundMs;
    }
    if (keepWaiting) return false;
    markSilent();
    // Cut before its own time-out: the printer may still answer.
    if (owesReply && now < ownEnd) {
      owedReplyUntilMs = std::max(owedReplyUntilMs.load(), ownEnd);
      owedSinceStop = true;
    }
    return true;
  };
}

void LinkWaitRanOut() {
  if (LinkTransferCancelled() && unwantedDepth == 0) markSilent();
}

bool LinkPrinterGoneAtStop() { return goneFor(currentWorker()); }

void LinkPrinterAnswered() {
  printerGoneAtStop = false;
  silentUpToStop = 0;
  goneUpToStop = 0;
}

std::int64_t LinkOwedReplyUntilMs() { return owedReplyUntilMs.load(); }

bool LinkOwedSinceStop() { return owedSinceStop.load() && owedReplyUntilMs.load() >= 0; }

int LinkOwedDrainPauseMs(int ownMs) { return closingDepth > 0 ? std::max(ownMs, 0) : INT_MAX; }

void LinkOwedReplySettled() {
  owedReplyUntilMs = -1;
  owedFrames = 1;
  owedQuietMs = 0;
  owedSinceStop = false;
}

void LinkOweReplyUntil(std::int64_t untilMs, int frames, int quietMs) {
  owedReplyUntilMs = std::max(owedReplyUntilMs.load(), untilMs);
  owedFrames = std::max(owedFrames.load(), frames);
  // A pause ends the owed reply only when every owe allows it.
  const int quiet = owedQuietMs.load();
  owedQuietMs = quietMs <= 0 || quiet < 0 ? -1 : std::max(quiet, quietMs);
}

void LinkLockCreate() {
  std::call_once(lockOnce, [] {
    linkLock = new (std::nothrow) std::recursive_mutex;
    if (!linkLock) {
      std::function<void()> oom;
      {
        std::lock_guard<std::mutex> l(hooksMutex);
        oom = hooks.outOfMemory;
      }
      if (oom) oom();
      std::exit(-1);
    }
  });
}

void LinkLockEnter() {
  LinkLockCreate();
  linkLock->lock();
}

void LinkLockLeave() { linkLock->unlock(); }

void LinkSetHooks(const LinkHooks& h) {
  std::lock_guard<std::mutex> l(hooksMutex);
  hooks = h;
}

void LinkReportAmount(std::int64_t bytes) {
  std::function<void(std::int64_t)> f;
  {
    std::lock_guard<std::mutex> l(hooksMutex);
    f = hooks.amount;
  }
  if (f) f(bytes);
}

void LinkReportBlockSize(int chars) {
  std::function<void(int)> f;
  {
    std::lock_guard<std::mutex> l(hooksMutex);
    f = hooks.blockSize;
  }
  if (f) f(chars);
}

std::int32_t ComPortOpen(unsigned n) {
  const QString path = platform::serialDevicePath(n);
  if (path.isEmpty()) return -1;
  auto port = std::make_shared<platform::SerialPort>();
  if (!port->open(path)) return -1;
  std::lock_guard<std::mutex> l(portsMutex);
  const std::int32_t h = nextHandle++;
  if (nextHandle <= 0) nextHandle = 1;
  ports[h] = std::move(port);
  // The port as the map names it and the device it leads to: a reply is owed
  // only on the same line, and a device freed and given out again under
  // another port's name (a pseudo-terminal, an adapter plugged elsewhere)
  // is not that line.
  const QString device = path + QChar(0) + QFileInfo(path).canonicalFilePath();
  portDevices[h] = device;
  // What another port owed is nothing to this one; what this port owed at
  // its close is still owed: a reopening does not take it off the line.
  LinkOwedReplySettled();
  LinkPrinterAnswered();
  if (const auto it = parkedOwes.find(device); it != parkedOwes.end()) {
    const ParkedOwe owe = it->second;
    parkedOwes.erase(it);
    if (owe.untilMs > platform::steadyNowMs()) LinkOweReplyUntil(owe.untilMs, owe.frames, owe.quietMs);
  }
  return h;
}

std::int32_t ComPortConfigure(std::int32_t handle, int baud) {
  const auto port = portOf(handle);
  if (!port) return -3;
  return port->configure(baud);
}

std::int32_t ComPortClose(std::int32_t handle) {
  if (handle == -1) return 0;
  std::shared_ptr<platform::SerialPort> port;
  {
    std::lock_guard<std::mutex> l(portsMutex);
    const auto it = ports.find(handle);
    if (it == ports.end()) return -1;
    port = it->second;
    ports.erase(it);
    const auto device = portDevices.find(handle);
    if (device != portDevices.end()) {
      const std::int64_t until = owedReplyUntilMs.load();
      if (until > platform::steadyNowMs() && handle == LinkHandle.load() && !device->second.isEmpty())
        parkedOwes[device->second] = {until, owedFrames.load(), std::max(owedQuietMs.load(), 0)};
      portDevices.erase(device);
    }
  }
  return port->close() ? 0 : -1;
}

void ComExpectBytes(std::int32_t handle, std::size_t count) {
  if (const auto port = portOf(handle)) port->expectBytes(count);
}

void ComPortPurge(std::int32_t handle) {
  if (const auto port = portOf(handle)) port->purge();
}

namespace {
// One byte within the caller's wait, the exchange's bound and the stop.
std::int32_t readByteOf(platform::SerialPort& port, std::uint8_t& byte, int timeoutMs, bool owesReply) {
  if (exchangeDeadlineMs >= 0 && platform::steadyNowMs() >= exchangeDeadlineMs) return -4;
  const int wait = LinkCappedWait(timeoutMs);
  if (inFetchWaits) return port.readByte(byte, wait, LinkTransferCancelled);
  return port.readByte(byte, wait, LinkStopTest(wait, owesReply));
}

// What a reply is read with: set by ComReadReply and ComAwaitStx for the
// bytes they read, so that a cut leaves the reply owed.
thread_local bool readingReply = false;

struct ReadingReply {
  bool saved = readingReply;
  ReadingReply() { readingReply = true; }
  ~ReadingReply() { readingReply = saved; }
};

// Takes a reply owed since a cut read off the serial line: up to the ETX
// of its last frame (or of a refusal), or until its time-out has passed.
// Bytes that come after it belong to no one either; the purge that follows
// takes them.
void settleOwedReply(platform::SerialPort& port, int ownMs) {
  const std::int64_t until = owedReplyUntilMs.load();
  if (until < 0) return;
  const int pause = LinkOwedDrainPauseMs(ownMs);
  int frames = owedFrames.load();
  const int quiet = owedQuietMs.load();
  QByteArray frame;
  for (;;) {
    const std::int64_t left = until - platform::steadyNowMs();
    if (left <= 0) break;
    std::uint8_t b = 0;
    const int wait = static_cast<int>(std::min<std::int64_t>({left, quiet > 0 ? quiet : INT_MAX, pause}));
    // Only the stop's bound cuts the drain: a reply that does not come in
    // time is no sign of a printer gone.
    if (port.readByte(b, wait, LinkStopTest(INT_MAX)) != 1) break;
    if (b == kLinkStx) {
      frame.clear();
    } else if (b == kLinkEtx) {
      // A late reply is an answer all the same: the printer is there.
      LinkPrinterAnswered();
      if (--frames <= 0 || frame.startsWith("Fehler")) break;
      frame.clear();
    } else if (frame.size() < 8) {
      frame.append(static_cast<char>(b));
    }
  }
  // A drain cut by this thread's own stop leaves the reply owed to the next.
  // One that the way back's pause ended gives it up: the closing command
  // goes out, and the purge before it takes what has come of the reply.
  if (!LinkPrinterGoneAtStop() && !LinkStoppedUnwanted()) LinkOwedReplySettled();
}
}  // namespace

std::int32_t ComReadByte(std::int32_t handle, std::uint8_t& byte, int timeoutMs) {
  const auto port = portOf(handle);
  if (!port) return -3;
  const std::int32_t r = readByteOf(*port, byte, timeoutMs, readingReply);
  if (r == -4 && !inFetchWaits) LinkWaitRanOut();
  return r;
}

std::int32_t ComWriteByte(std::int32_t handle, std::uint8_t byte, int timeoutMs) {
  const auto port = portOf(handle);
  if (!port) return -3;
  const std::int32_t r = port->writeByte(byte, timeoutMs, LinkStopTest(timeoutMs));
  if (r == -4) LinkWaitRanOut();
  return r;
}

std::int32_t ComWriteBlock(std::int32_t handle, const void* bytes, std::size_t count, int timeoutMs) {
  if (count == 0) return 0;
  const auto port = portOf(handle);
  if (!port) return -3;
  const auto r = static_cast<std::int32_t>(
      port->writeBlock(static_cast<const std::uint8_t*>(bytes), count, timeoutMs, LinkStopTest(timeoutMs)));
  if (r == -4) LinkWaitRanOut();
  return r;
}

std::int32_t ComAwaitStx(std::int32_t handle, int timeoutMs) {
  const ReadingReply reading;
  const LinkExchangeBound bound(timeoutMs + LinkLineTimeMs(kMaxSkippedBytes));
  for (int skipped = 0; skipped <= kMaxSkippedBytes; ++skipped) {
    std::uint8_t b = 0;
    if (ComReadByte(handle, b, timeoutMs) != 1) return -1;
    if (b == kLinkStx) return 0;
  }
  return -1;
}

std::int32_t ComReadReplyText(std::int32_t handle, QByteArray& reply, int timeoutMs) {
  const ReadingReply reading;
  const LinkExchangeBound bound(timeoutMs + LinkLineTimeMs(kLinkMaxReplyChars + 1));
  reply.clear();
  for (;;) {
    std::uint8_t b = 0;
    if (ComReadByte(handle, b, timeoutMs) != 1) return -2;
    if (b == kLinkEtx) return 0;
    if (reply.size() >= kLinkMaxReplyChars) {
      reply.clear();
      return -2;
    }
    reply.append(static_cast<char>(b));
  }
}

std::int32_t ComReadReply(std::int32_t handle, QByteArray& reply, int timeoutMs) {
  const LinkExchangeBound bound(timeoutMs + LinkLineTimeMs(kMaxSkippedBytes + kLinkMaxReplyChars + 1));
  if (ComAwaitStx(handle, timeoutMs) != 0) return -1;
  return ComReadReplyText(handle, reply, timeoutMs);
}

std::int32_t LinkSendCommand(std::int32_t handle, const QByteArray& command, QByteArray& reply, int timeoutMs) {
  const std::int32_t kind = LinkKind.load();
  lineWentOut = false;
  if (kind == 1) return FormServiceEthernet().SendCommand(command, reply, timeoutMs);
  if (kind != 0) return kLinkNoTransport;

  // A stopped job sends nothing more of its work, and a printer its stop
  // found gone gets no more commands: their replies, should it answer after
  // all, would be owed to the next exchange.
  if (LinkRefusedAtStop()) return -2;
  const LinkUnderWay underWay;
  if (const auto port = portOf(handle)) settleOwedReply(*port, timeoutMs);
  if (LinkPrinterGoneAtStop() || LinkStoppedUnwanted()) return -2;
  ComPortPurge(handle);
  std::int32_t result = 0;
  if (command.size() > kLinkMaxCommandChars) {
    result = -1;
  } else {
    const QByteArray line = command + '\r';
    const LinkExchangeBound bound(2 * timeoutMs + LinkLineTimeMs(line.size() + kMaxSkippedBytes + kLinkMaxReplyChars));
    if (ComWriteBlock(handle, line.constData(), static_cast<std::size_t>(line.size()), timeoutMs) != line.size()) {
      result = -1;
    } else {
      lineWentOut = true;
      QByteArray text;
      result = ComReadReply(handle, text, timeoutMs) == 0 ? 0 : -2;
      reply = text;
      if (result == 0) LinkPrinterAnswered();
    }
  }
  ComPortPurge(handle);
  return result;
}

std::int32_t LinkSendCommand(std::int32_t handle, const QString& command, QString& reply, int timeoutMs) {
  QByteArray r = platform::encodeWindows1252(reply);
  const std::int32_t result = LinkSendCommand(handle, platform::encodeWindows1252(command), r, timeoutMs);
  if (result != kLinkNoTransport) reply = platform::decodeWindows1252(r);
  return result;
}

bool ReplyIs(const QByteArray& reply, const char* code) {
  const QByteArray c(code);
  if (!reply.startsWith(c)) return false;
  if (reply.size() == c.size()) return true;
  const char next = reply.at(c.size());
  return !(next >= '0' && next <= '9');
}

LinkTimings& LinkTiming() {
  static LinkTimings timings;
  return timings;
}

void LinkFailurePause(int timeoutMs) {
  if (LinkPrinterGoneAtStop()) return;
  const int ms = LinkTiming().failurePauseMs >= 0 ? LinkTiming().failurePauseMs : timeoutMs + 1000;
  if (ms <= 0) return;
  const auto* t = qobject_cast<const platform::WorkerThread*>(QThread::currentThread());
  const std::int64_t end = platform::steadyNowMs() + ms;
  std::int64_t stopEnd = -1;
  for (;;) {
    const std::int64_t now = platform::steadyNowMs();
    if (t && t->Terminated() && stopEnd < 0) stopEnd = now + kLinkStopPauseMs;
    const std::int64_t until = stopEnd < 0 ? end : std::min(end, stopEnd);
    if (now >= until) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<std::int64_t>(until - now, platform::kCancelSliceMs)));
  }
}

void LinkRetryPause() {
  if (LinkTiming().retryPauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(LinkTiming().retryPauseMs));
}
