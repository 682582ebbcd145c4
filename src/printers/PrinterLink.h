#pragma once
// The printer link: the one channel through which the program talks to a
// printer. A command is one ASCII line ended by CR; the printer answers with
// one reply framed by STX and ETX. An empty reply means "accepted", a reply
// beginning with "Fehler" is a refusal, anything else is the value asked for.
//
// The link state is program-wide. Every exchange, every whole file transfer
// and every connect and disconnect runs under LinkLock (recursive for the
// thread that holds it); the exchange itself takes no lock.
#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

// Transport selector: -1 none, 0 serial port, 1 network.
extern std::atomic<std::int32_t> LinkKind;
// The open serial port (0: none; -1 after a failed open).
extern std::atomic<std::int32_t> LinkHandle;

// Result of an exchange or transfer while no transport is selected.
constexpr std::int32_t kLinkNoTransport = -111111111;
// A command line holds at most this many characters (plus CR).
constexpr int kLinkMaxCommandChars = 1998;
// A reply holds at most this many characters; a longer one is no reply.
constexpr int kLinkMaxReplyChars = 9899;
// The bytes that frame a reply (and a fetched block).
constexpr std::uint8_t kLinkStx = 0x02;
constexpr std::uint8_t kLinkEtx = 0x03;

// Creates LinkLock; once per program (later calls keep the existing lock).
void LinkLockCreate();
void LinkLockEnter();
void LinkLockLeave();

// Holds LinkLock for a scope.
class LinkLockGuard {
 public:
  LinkLockGuard() { LinkLockEnter(); }
  ~LinkLockGuard() { LinkLockLeave(); }
  LinkLockGuard(const LinkLockGuard&) = delete;
  LinkLockGuard& operator=(const LinkLockGuard&) = delete;
};

// What the link reports while it runs. The main window puts its own
// functions here (they must not block the calling thread, which may be a
// worker: post the update to the window). outOfMemory is shown when the lock
// cannot be created, before the process ends with -1.
struct LinkHooks {
  std::function<void(std::int64_t bytes)> amount;  // bytes transferred so far
  std::function<void(int chars)> blockSize;        // current block size
  std::function<void()> outOfMemory;
};
void LinkSetHooks(const LinkHooks& hooks);
void LinkReportAmount(std::int64_t bytes);
void LinkReportBlockSize(int chars);

// --- the serial port --------------------------------------------------------
// Opens "COM<n>" through the port map; the handle, or -1 when the port is
// missing, is not a terminal or is in use.
std::int32_t ComPortOpen(unsigned n);
// 0 ok; -3 the settings cannot be read, -4 not applied, -5 the queues cannot
// be cleared.
std::int32_t ComPortConfigure(std::int32_t handle, int baud);
// 0 closed (or the handle was -1); -1 the close failed.
std::int32_t ComPortClose(std::int32_t handle);
// Discards both directions.
void ComPortPurge(std::int32_t handle);
// 1 read; -3 the read failed; -4 nothing within timeoutMs.
std::int32_t ComReadByte(std::int32_t handle, std::uint8_t& byte, int timeoutMs);
// 1 written; -3 the write failed; -4 not out within timeoutMs.
std::int32_t ComWriteByte(std::int32_t handle, std::uint8_t byte, int timeoutMs);
// count (0 for 0); -3 a write failed; -4 no progress within timeoutMs.
std::int32_t ComWriteBlock(std::int32_t handle, const void* bytes, std::size_t count, int timeoutMs);
// 0 a complete reply is in `reply` (without STX and ETX); -1 no STX arrived;
// -2 the reply broke off before ETX or ran past kLinkMaxReplyChars (then
// `reply` holds what arrived, or nothing for an over-long one).
std::int32_t ComReadReply(std::int32_t handle, QByteArray& reply, int timeoutMs);
// Announces a stream of count bytes the next reads will take (a transfer's
// data); count SIZE_MAX for a stream that ends with a mark (EOT). The port
// then takes the bytes in batches rather than waking for every few; each
// byte keeps its own time-out. A purge ends the announcement.
void ComExpectBytes(std::int32_t handle, std::size_t count);
// Reads the reply text up to ETX when the STX has been taken already (or is
// not sent, as after the data of a character-pair transfer): 0, or -2.
std::int32_t ComReadReplyText(std::int32_t handle, QByteArray& reply, int timeoutMs);
// Skips bytes until an STX: 0, or -1.
std::int32_t ComAwaitStx(std::int32_t handle, int timeoutMs);
// Whether a reply is a decimal number and nothing else (white space around
// it allowed) that fits `value`: no sign, no trailing text, no overflow.
bool ReplyReadsAsUnsigned(const QByteArray& reply, unsigned& value);

// --- bounds of an exchange --------------------------------------------------
// A per-byte time-out alone lets a printer that sends a byte just within it
// hold the link (and its lock) for as long as it likes. Every exchange also
// has an overall bound that fits its size at the line's speed: while a
// LinkExchangeBound lives on a thread, every read of the link on that thread
// ends by its deadline (bounds nest: the nearest deadline holds).
class LinkExchangeBound {
 public:
  explicit LinkExchangeBound(std::int64_t ms);
  ~LinkExchangeBound();
  LinkExchangeBound(const LinkExchangeBound&) = delete;
  LinkExchangeBound& operator=(const LinkExchangeBound&) = delete;

 private:
  std::int64_t saved_;
};
// The deadline on platform::steadyNowMs() of the bounds that hold on this
// thread, or -1 when none holds.
std::int64_t LinkDeadlineMs();
// waitMs cut to what is left of the bound (0 once it has passed).
int LinkCappedWait(int waitMs);
// The time `bytes` take on the current link, with room for a printer that
// is half as fast as its line (serial: the port's rate; network: the
// slowest rate a network printer is taken to deliver).
std::int64_t LinkLineTimeMs(std::int64_t bytes);
// True on a worker thread that has been asked to stop: a file's data, and
// every other wait of a fetch (see LinkFetchWaits), is then no longer
// waited for, so the program's end is not held by a slow printer.
bool LinkTransferCancelled();
// --- a stop -------------------------------------------------------------------
// Once a worker thread has been asked to stop, its job sends nothing more of
// its work: the link refuses at once every new command and transfer of that
// thread (nothing is written; the call returns its usual failure code, so
// that the job falls into its own failure path). What the job sends to give
// the printer back its state is its way back (printers::PrinterWayBack, the
// one place that opens a LinkClosingCommands scope), which the link serves.
// A command or transfer already under way when the stop comes is finished
// within its own time-out.
//
// Each closing command keeps its own time-out, whatever the work before it
// spent. The work's waits are bounded together by LinkTiming().stopBoundMs
// from the moment the thread was asked to stop, so that threads stopped
// together (several on one link, queued on its lock) share one bound rather
// than adding up theirs.
//
// A wait that ends without what it waited for after the stop ends that
// thread's work, but says nothing yet about the printer: one that is only
// slow (a store that takes longer than its bound) answers late, and still
// gets every closing command, each with its own time-out. When the thread's
// closing commands end without one answer since that wait, the printer is
// gone: nothing more is sent to it by any thread that was asked to stop no
// later than that wait. A printer that answers nothing thus costs the end
// the in-flight command's time-out and one job's closing commands. A later
// job (stopped after that moment) does not inherit it; a complete reply
// (a late one taken off the link included) or a new connection clears it.
class LinkClosingCommands {
 public:
  LinkClosingCommands();
  ~LinkClosingCommands();
  LinkClosingCommands(const LinkClosingCommands&) = delete;
  LinkClosingCommands& operator=(const LinkClosingCommands&) = delete;
};
bool LinkInClosingCommands();
// The commands of a thread whose stop means that nothing of them is wanted
// any more (the user ended a console command, a question a way back asks
// before it tells the user): a stop ends their waits at once rather than at
// the stop's bound, refuses their next command and connect, and leaves the
// reply owed (see LinkOwedSinceStop). The printer is not taken as gone by
// it: it may be only slow, and other jobs' closing commands still go out.
// A scope opened outside closing commands does not reach into them (a
// console command's way back keeps its own time-outs); one opened inside
// them holds there.
class LinkUnwantedAtStop {
 public:
  LinkUnwantedAtStop();
  ~LinkUnwantedAtStop();
  LinkUnwantedAtStop(const LinkUnwantedAtStop&) = delete;
  LinkUnwantedAtStop& operator=(const LinkUnwantedAtStop&) = delete;

 private:
  int saved_;
};
// Whether this thread has been stopped inside a LinkUnwantedAtStop scope:
// it then sends nothing more, and leaves what is owed owed.
bool LinkStoppedUnwanted();
// A command or transfer that has passed the stop's refusal: the exchanges
// it is made of (a block transfer's headers, a probe before a file) belong
// to it and are not refused one by one.
class LinkUnderWay {
 public:
  LinkUnderWay();
  ~LinkUnderWay();
  LinkUnderWay(const LinkUnderWay&) = delete;
  LinkUnderWay& operator=(const LinkUnderWay&) = delete;
};
// Whether the link refuses a new command or transfer of this thread: it has
// been asked to stop and is neither in its closing commands nor inside a
// command under way.
bool LinkRefusedAtStop();
// The test every other wait of the link (connect, write, a command's read)
// polls, made when the wait begins; empty off worker threads, which nobody
// asks to stop. ownMs is the wait's own time-out, which a stop does not
// shorten; the stop's bound (see above) does, outside closing commands. A
// wait so ended reports a time-out, which every caller handles.
// owesReply: the wait is for a reply, which a cut leaves owed (see
// LinkOwedReplyUntilMs).
std::function<bool()> LinkStopTest(int ownMs, bool owesReply = false);
// Told by the link when a wait ended without what it waited for; on a
// stopped thread its work is over, and the printer gone unless its closing
// commands get an answer (see above).
void LinkWaitRanOut();
// Whether a stop has found the printer gone, for this thread.
bool LinkPrinterGoneAtStop();
// A complete reply came: the printer is there.
void LinkPrinterAnswered();
// A reply that a cut read still leaves owed: the printer may send it up to
// the end of the command's own time-out. The next command on the link,
// whichever thread sends it, first takes it off the link (or waits out that
// time-out), so that it is never read as that command's reply.
// The moment on platform::steadyNowMs() until which a reply is owed, or -1.
std::int64_t LinkOwedReplyUntilMs();
// Whether the reply owed was left by a wait that a stop cut: a command its
// job (or the user) ended. Nothing of it is wanted any more; a network link
// takes a new connection, which owes nothing, rather than wait for it.
bool LinkOwedSinceStop();
// The longest pause the next command, with its own time-out ownMs, waits
// for the next byte of the owed reply. Inside a job's closing commands (its
// way back) ownMs: the printer's state comes first, and a reply that does
// not come on within the command's own time-out is given up; a reply still
// arriving (the rest of a fetched file) is taken to its end. Else no limit
// but the owe's own end.
int LinkOwedDrainPauseMs(int ownMs);
// A reply (or the rest of a fetched file with its closing frame) is owed
// until untilMs. frames: how many framed replies (each ended by ETX) may
// still come; a refusal ("Fehler ...") among them is the last. quietMs: the
// longest pause the printer makes within what it owes (a transfer's
// per-byte time-out), after which nothing more comes; 0 for none.
void LinkOweReplyUntil(std::int64_t untilMs, int frames = 1, int quietMs = 0);
// The waits of a file fetch (its opening or size reply, the data and the
// closing frame) while one lives on the thread. They belong to the
// transfer: a stop ends them at once, like the file's data, and says
// nothing about the printer, which may be fine and still takes the
// stopping job's closing commands (it is never taken as gone by them). The
// fetch leaves owed what the printer may still send. Writes and commands
// keep their own time-outs.
class LinkFetchWaits {
 public:
  LinkFetchWaits();
  ~LinkFetchWaits();
  LinkFetchWaits(const LinkFetchWaits&) = delete;
  LinkFetchWaits& operator=(const LinkFetchWaits&) = delete;

 private:
  bool saved_;
};
bool LinkInFetchWaits();
// The owed reply has come, or can no longer (its time-out passed, the
// connection or port is new).
void LinkOwedReplySettled();

// --- the command exchange ---------------------------------------------------
// By LinkKind:
//   0: 0 reply received (possibly empty); -1 the line was not written in full
//      (or is longer than kLinkMaxCommandChars: nothing is written);
//      -2 no complete reply.
//   1: the network transport's SendCommand codes (0, -10, -20, -30, -40).
//   else: kLinkNoTransport; nothing is sent and `reply` is left as it was.
// timeoutMs bounds every wait for one byte; the whole exchange is bounded by
// the time-outs of the line's write and of the reply plus the line time of
// the command, the noise skipped before a reply and the longest reply.
// A thread whose stop has found the printer gone, or that the link refuses
// at a stop (see LinkRefusedAtStop), sends nothing and gets -2 (network:
// -30); otherwise a reply still owed is first taken off the link.
std::int32_t LinkSendCommand(std::int32_t handle, const QByteArray& command, QByteArray& reply, int timeoutMs);
// Whether the last LinkSendCommand of this thread wrote its whole line: a
// failure code alone does not tell a line refused before it went out from
// one written and never answered. The transports note it as it goes.
bool LinkLastLineWentOut();
void LinkLineWentOut();
// The same with texts in the printer's code page (Windows-1252).
std::int32_t LinkSendCommand(std::int32_t handle, const QString& command, QString& reply, int timeoutMs);

// True when the reply is the refusal `code` (for example "Fehler 4"): it
// begins with it and no further digit follows.
bool ReplyIs(const QByteArray& reply, const char* code);

// Timing of the file transfers. A failed transfer pauses T + 1000 ms before
// it returns, so that the printer can leave its receiving state; a stop ends
// the pause within kLinkStopPauseMs (at once when the stop has found the
// printer gone: nothing follows on the link then). A header refused for a
// retry waits 100 ms. Tests shorten the pauses.
struct LinkTimings {
  int transferTimeoutMs = 5000;  // T of every transfer (also sent to the printer)
  int failurePauseMs = -1;       // -1: T + 1000
  int retryPauseMs = 100;
  // The line time of one byte on a network link (that of a 115200-baud line).
  double networkByteMicros = 10e6 / 115200;
  // What the waits of a stopped thread's work (the command under way) may
  // take after the stop; its closing commands keep their own time-outs.
  int stopBoundMs = 10000;
};
// How long a failure pause goes on after a stop: the printer gets a moment
// to leave its receiving state before the stopping job's last commands.
constexpr int kLinkStopPauseMs = 500;
LinkTimings& LinkTiming();
// Sleeps for the failure pause of a transfer with time-out T.
void LinkFailurePause(int timeoutMs);
void LinkRetryPause();
