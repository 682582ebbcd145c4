#pragma once
// A simulated printer for tests and benchmarks. It is the printer's side of
// the protocol, written from what the program sends and expects: one command
// line ended by CR, replies framed by STX and ETX, the file transfers in
// character pairs, blocks and raw bytes, and the file store behind them.
// It listens only on a pseudo-terminal or on 127.0.0.1.
//
// Commands live in a table (word -> handler), so later features add their
// commands with addCommand(); a fixed reply to one exact line can be set with
// setReply(). Anything unknown is refused with "Fehler Syntax".
//
// Faults are attached to named points where the printer emits something:
// the command word for its framed reply ("CLI", "CRC", "DOWNLOADS", ...), and
// for the transfers "DOWNLOADS.DATA" (reply to a data block), "DOWNLOAD.END"
// and "UPLOAD.END" (the closing CRC text), "UPLOAD" (STX, pairs and EOT),
// "UPLOADS.DATA" (the pairs of a block), "UPLOADS.END" (the block's closing
// frame), "DOWNLOADB.END", "UPLOADB.DATA", "UPLOADB.END".
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace printersim {

// The printer's checksum: register starts at start - 1, one table-free step
// per byte (index from bits 8..15, MSB-first polynomial 0x04C11DB7), no final
// inversion.
std::uint32_t printerCrc(const QByteArray& bytes, std::uint32_t start = 0);
// Check value of a block header: the checksum of the command word, then that
// value as the start of the checksum over the argument text.
std::uint32_t headerCheck(const QByteArray& word, const QByteArray& args);
QByteArray hex8(std::uint32_t v);
// A number in a reply, in decimal.
inline QByteArray num(long long v) { return QByteArray::number(v); }

constexpr char STX = 0x02, ETX = 0x03, EOT = 0x04;

enum class FaultAction {
  Silence,   // emit nothing
  Garbage,   // emit `text` first (noise before the STX)
  Cut,       // emit `cutAfter` bytes, then cut the line (TCP: close)
  Reply,     // a framed reply: `text` in place of the normal one
  SlowBytes, // pause `gapMs` before every byte
  WrongCrc,  // a CRC that does not match the data
  Late,      // pause `gapMs`, then emit it all: a reply after the PC's time-out
  Held,      // hold it until released (see release()), at most `gapMs`, then
             // emit it all: a reply that comes once the test has made ready
  Endless,   // emit all but the last byte (the ETX or EOT that would end
             // it), then `text` (default "0") every `gapMs`, until the line
             // is gone or the printer stops
  Announce,  // a framed reply with `text` in place of the normal one, and
             // what the normal one would be followed by still follows
};

struct Fault {
  QByteArray point;
  FaultAction action = FaultAction::Silence;
  int first = 1;   // first occurrence of the point it hits (1-based)
  int count = 1;   // occurrences in a row; -1 every one from `first` on
  QByteArray text;
  int cutAfter = 0;
  int gapMs = 0;
};

// How a printer takes connections over the network. What a client sees of a
// second connection while one is served:
//  AtOnce: it is served at once, beside the first.
//  RefusesSecond: refused (a reset): no one listens until the first one's
//    handler has ended, a command still in progress on it included.
//  QueuesSecond: connected at once, but nothing it sends is read until the
//    first has ended; then it is served.
//  ClosesSecond: connected, then closed by the printer at once (the client
//    reads the end of the stream, or a reset if it had sent something).
//  LeavesSecondUnanswered: its call is not answered: connect() neither
//    succeeds nor fails. The client's system calls again on its own (Linux:
//    after 1 s, 3 s, 7 s, ...; from 6.5 on every second for the first four);
//    the first call after the first connection has ended is answered and
//    served. A connect with a bound thus runs out while the first is
//    served, or succeeds up to about 4 s after it has ended (a call just
//    as it ends, before the printer has seen it end, also waits for the
//    next one). The printer listens with room for one waiting connection
//    and fills it with one of its own while it serves: the system drops
//    calls to a full queue.
// "The first has ended" means its handler has returned: a command in
// progress (a late store) keeps the printer busy after the client has
// closed its side.
enum class ConnectionKind { AtOnce, RefusesSecond, QueuesSecond, ClosesSecond, LeavesSecondUnanswered };

// How a network printer ends a connection once it has taken a line (one of
// the lines chosen with setClosing). What its client sees:
//  Stays: nothing; the connection stays up for the next line.
//  AnswersThenCloses: the answer, then the end of the stream (an orderly
//    close); a line sent after it is met with a reset.
//  ResetsWithoutAnswer: no answer, and a reset. The printer has taken the
//    line and acts on it, as one that restarts on "RESET 0" and aborts its
//    connection doing so.
//  ClosesThenDrops: the answer and the end of the stream, and whatever the
//    client sends after it is acknowledged and dropped, never read as a
//    command: a stack that closes first and still acknowledges what comes.
enum class Closing { Stays, AnswersThenCloses, ResetsWithoutAnswer, ClosesThenDrops };

// The printer's firmware, as far as its connections see it.
//  Default: each connection is served by itself; "RESET 0" is as
//    SimServiceCommands says (by default the line is cut, no answer).
//  OneCommandAtATime: a firmware met in the field. It works on one command
//    at a time over all its connections: a command in progress (a late
//    store) holds the commands of every other connection until it is done,
//    so while it stores it answers nothing anywhere. It answers "RESET 0"
//    (an empty frame) before it restarts; the restart ends every connection
//    and it comes back at state 60 with what it stored. Before it writes an
//    answer it looks whether the PC has closed that connection (the PC's
//    end of stream is there to be read): if so it writes nothing, takes
//    nothing more from that connection and, for "RESET 0", does not
//    restart.
enum class Firmware { Default, OneCommandAtATime };

// How a printer that is off the network meets a call (a printer switched
// off behind a switch, or restarting): refused (a reset), or left
// unanswered (connect() neither succeeds nor fails; the client's system
// calls again after 1 s, 3 s, 7 s, ..., and the first call after the
// printer is back is answered).
enum class Away { Refuses, LeavesUnanswered };

class Session;

class PrinterSim {
 public:
  using Handler = std::function<void(Session&, const QList<QByteArray>& args, const QByteArray& line)>;

  PrinterSim();
  ~PrinterSim();
  PrinterSim(const PrinterSim&) = delete;
  PrinterSim& operator=(const PrinterSim&) = delete;

  // Serves a pseudo-terminal; the program opens ptyPath().
  bool startPty();
  QString ptyPath() const { return ptyPath_; }
  // Creates folder/COM<n> as a link to the pseudo-terminal.
  bool linkAsComPort(const QString& folder, unsigned n) const;
  // Serves loopback TCP on an ephemeral port, taking connections as
  // setConnectionKind says (by default one at a time, queueing a second).
  bool startTcp();
  // The same on a given loopback address (127.x.y.z) and port (0: an
  // ephemeral one): several printers that share one port number, as the
  // printers of one network do.
  bool startTcp(const QByteArray& loopbackAddress, int port);
  int tcpPort() const { return port_; }
  void stop();
  // After stop(): serves TCP again on the address and port it had, as a
  // printer that comes back after refusing connections for a while.
  bool restartTcp();

  // Command-interface level answered to "CLI"; a set reply text wins.
  void setCliLevel(int level);
  void setCliReply(const QByteArray& text);
  // Paces every byte like a 115200-baud 8N1 line (86.8 us each way).
  void setPaced(bool paced) { paced_ = paced; }
  bool paced() const { return paced_; }

  // How the printer takes connections; set before startTcp.
  void setConnectionKind(ConnectionKind kind) { kind_ = kind; }
  ConnectionKind connectionKind() const { return kind_; }
  // ClosesSecond: a second connection is closed once the client has sent
  // something on it (a stack that looks at a connection when it has
  // something to read), or after a second of nothing: the client's first
  // line always goes out before the close, which then resets it.
  void setClosesSecondOnItsLine(bool onLine) { closesOnLine_ = onLine; }
  // How many connections wait to be served while one is (the listen
  // backlog) on a printer that queues them; set before startTcp().
  void setConnectionQueue(int n) { queue_ = n; }
  // How the printer ends a connection after it has taken one of `lines`
  // (each matches a command line that starts with it; none: every line).
  void setClosing(Closing closing, const QList<QByteArray>& lines = {});
  // How it ends the connection after `line`: Stays for a line not chosen.
  Closing closingAfter(const QByteArray& line) const;

  // The firmware (see Firmware).
  void setFirmware(Firmware firmware) { firmware_ = firmware; }
  Firmware firmware() const { return firmware_.load(); }

  // Every answer comes late: each framed reply (a transfer's size, header
  // and closing frames included; not a file's data) after a delay from
  // loMs to hiMs, in a fixed order through the range (the same for every
  // run). 0, 0: at once.
  void setReplyDelay(int loMs, int hiMs);
  // The delay of the next answer.
  int nextReplyDelayMs();
  // A file store that takes its time to start a file: the size frame of
  // "UPLOADB" and the header answer of "DOWNLOADB" come ms late.
  void setFileStartDelay(int ms) { fileStartMs_ = ms; }
  int fileStartDelayMs() const { return fileStartMs_.load(); }
  // RefusesSecond: the printer listens again ms after the connection it
  // served has ended (a firmware that sees the end on its next round), and
  // refuses every call until then.
  void setListenAgainAfter(int ms) { listenAgainMs_ = ms; }
  // A restart ("RESET 0") after which the printer is off the network for
  // ms, meeting calls `how`, then serves as before. 0: it is back at once.
  // endsConnections: the restart ends every connection (the printer's
  // orderly close); else it ends none, as a printer that goes dark without
  // a word: a connection the PC keeps gets nothing read and nothing
  // answered meanwhile, and is reset once the printer is back.
  void setRestartSilence(int ms, Away how = Away::LeavesUnanswered, bool endsConnections = true) {
    restartSilenceMs_ = ms;
    restartAway_ = how;
    restartEnds_ = endsConnections;
  }
  int restartSilenceMs() const { return restartSilenceMs_.load(); }
  // The printer restarts (TCP): every connection ends (the printer's
  // orderly close; none where setRestartSilence keeps them), and it is off
  // the network for the restart's silence.
  void restart();
  // Switched off on the network, for ms (-1: until comeBack()): calls are
  // met `how`; a connection in use gets nothing read and nothing answered,
  // and once the printer is back it is reset (the printer forgot it).
  void goAway(Away how, int ms = -1);
  // Once it has taken the first line equal to `line` from now on (acted on
  // it, and answered unless that reply is lost), it goes away as goAway.
  void awayAfter(const QByteArray& line, Away how, int ms = -1);
  void comeBack();
  bool away() const;

  void addFault(const Fault& f);
  void clearFaults();
  // The next reply at `point` is lost (a busy printer, a noisy line): the
  // command is taken and nothing comes back; later replies come as usual.
  void dropNextReply(const QByteArray& point);
  // Every other reply at `point` is lost, on whichever connection it is
  // asked, as on a line that loses one reply now and then and carries the
  // next; empty: none.
  void loseEveryOtherReply(const QByteArray& point);
  // The reply to the `occurrence`-th command line equal to `line` from now
  // on is lost (the command is taken and acted on; nothing comes back, and
  // nothing that would follow the reply either: a fetched file's data).
  void loseReplyTo(const QByteArray& line, int occurrence = 1);
  // The `occurrence`-th command line equal to `line` from now on goes
  // astray (a line garbled on its way): the printer logs it as it came,
  // neither acts on it nor answers it, and takes the next as usual.
  void missLine(const QByteArray& line, int occurrence = 1);
  // A printer that stops answering mid-exchange (switched off behind a
  // switch, its cable pulled on the far side): while silent it still takes
  // and logs what the PC sends, the connection stays up, and nothing comes
  // back, the reply under way included.
  void setSilent(bool silent) { silent_ = silent; }
  bool silent() const;
  // Goes silent for ms as it takes the first line that begins with `line`
  // from now on, that line's answer included (a cable pulled as it came).
  void silentFrom(const QByteArray& line, int ms);
  // Lets one held reply (FaultAction::Held) go, the one held now or the
  // next one.
  void release() { releases_.fetch_add(1); }
  bool takeRelease() {
    for (int n = releases_.load(); n > 0;)
      if (releases_.compare_exchange_weak(n, n - 1)) return true;
    return false;
  }

  // The file store; names are matched without regard to case.
  void setFile(const QByteArray& name, const QByteArray& data);
  std::optional<QByteArray> file(const QByteArray& name) const;
  void removeFile(const QByteArray& name);

  // Every command line received, without its CR.
  QList<QByteArray> commandLog() const;
  void clearLog();
  // Appends every command line received from now on to a file as well, one
  // a line, written before the printer answers it: whoever got the reply,
  // or saw the PC end after it, finds the line in the file.
  bool setLogFile(const QString& path);
  // Connections served; those a printer closed at once count apart.
  int connectionCount() const { return connections_.load(); }
  int closedAtOnceCount() const { return closedAtOnce_.load(); }
  // Every connection the printer accepted: those served and those it closed
  // at once (a refused call or one left unanswered is not accepted).
  int acceptedCount() const { return connections_.load() + closedAtOnce_.load(); }
  // Connections being served now: a test waits for 0 before a job that
  // must find the printer free.
  int servingCount() const { return serving_.load(); }
  // Bytes a ClosesThenDrops printer acknowledged and dropped after its close.
  long long droppedBytes() const { return droppedBytes_.load(); }

  // Time the line stood idle waiting for the PC: from the end of what
  // either side last put on the line (the printer's reply, or the PC's last
  // byte) to the PC's next byte. A gap after a reply that asked the PC to
  // wait (Session::pcWaitsForPrinter) is the printer's and counts apart;
  // the gap before the first byte of a session counts nowhere.
  double pcIdleSeconds() const { return pcIdleMicros_.load() / 1e6; }
  double printerWaitSeconds() const { return printerWaitMicros_.load() / 1e6; }
  void clearIdle() {
    pcIdleMicros_ = 0;
    printerWaitMicros_ = 0;
  }
  // File bytes the printer has accepted from the PC (pairs and blocks).
  long long payloadBytesIn() const { return payloadIn_.load(); }
  void notePayloadIn(long long bytes) { payloadIn_ += bytes; }
  // Bytes the printer has put on the line, faults' bytes included: a test
  // waits on it for a late reply to have arrived.
  long long bytesOut() const { return bytesOut_.load(); }

  void addCommand(const QByteArray& word, Handler handler);
  void setReply(const QByteArray& line, const QByteArray& reply);

  // --- used by Session and handlers ---
  std::optional<Fault> nextFault(const QByteArray& point);
  bool losesReply(const QByteArray& point);
  // Whether a fault names the point (a handler that answers under a
  // narrower point than its command word only where a fault asks for it).
  bool hasFault(const QByteArray& point) const;
  QByteArray cliReplyText() const;
  int stopFd() const { return stopPipe_[0]; }
  bool stopping() const { return stopping_.load(); }

 private:
  friend class Session;
  void registerBuiltins();
  void servePty();
  void serveTcp();
  void dispatch(Session& s, const QByteArray& line);

  mutable std::mutex mutex_;
  std::map<QByteArray, QByteArray> files_;
  QList<QByteArray> log_;
  int logFd_ = -1;
  std::vector<Fault> faults_;
  std::map<QByteArray, int> pointCounts_;
  QByteArray lossyPoint_;
  bool lostLast_ = false;
  std::vector<std::pair<QByteArray, int>> lostLines_;  // line, occurrences to go
  std::vector<std::pair<QByteArray, int>> missedLines_;  // line, occurrences to go
  std::vector<Session*> sessions_;  // the TCP connections being served
  std::vector<int> parked_;         // connections kept while off the network
  std::map<QByteArray, Handler> commands_;
  std::map<QByteArray, QByteArray> fixedReplies_;
  int cliLevel_ = 3;
  std::optional<QByteArray> cliReply_;

  std::atomic<bool> paced_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<bool> silent_{false};
  // silentFrom: the line and the silence's length, and until when the
  // silence it began lasts (steady clock, ms; -1: none begun).
  QByteArray silentLine_;
  QByteArray awayLine_;
  Away awayLineHow_ = Away::LeavesUnanswered;
  int awayLineMs_ = -1;
  int silentLineMs_ = 0;
  std::atomic<long long> silentUntilMs_{-1};
  std::atomic<int> releases_{0};
  std::atomic<int> connections_{0};
  std::atomic<int> closedAtOnce_{0};
  std::atomic<int> serving_{0};
  std::atomic<long long> pcIdleMicros_{0};
  std::atomic<long long> printerWaitMicros_{0};
  std::atomic<long long> payloadIn_{0};
  std::atomic<long long> bytesOut_{0};
  std::atomic<long long> droppedBytes_{0};
  std::atomic<Firmware> firmware_{Firmware::Default};
  // One command at a time over all connections (OneCommandAtATime).
  std::mutex commandMutex_;
  int replyDelayLo_ = 0, replyDelayHi_ = 0;
  std::uint32_t replyDelaySeed_ = 1;
  std::atomic<int> fileStartMs_{0};
  std::atomic<int> listenAgainMs_{0};
  std::atomic<bool> closesOnLine_{false};
  std::atomic<int> restartSilenceMs_{0};
  Away restartAway_ = Away::LeavesUnanswered;
  std::atomic<bool> restartEnds_{true};
  // Off the network: how calls are met (-1: on it), and until when on the
  // steady clock in ms (-1: until comeBack()).
  std::atomic<int> awayHow_{-1};
  std::atomic<long long> awayUntilMs_{-1};
  // Counts the times the printer went off the network: a connection from
  // before is forgotten once it is back.
  std::atomic<int> epoch_{0};
  // The epoch whose going off the accepting loop has carried out.
  std::atomic<int> darkEpoch_{0};
  // Off the network until it is back: the listener closed, or full.
  void stayAway();
  // Closes the listener, or fills it (calls left unanswered); on the
  // accepting loop's thread.
  void goDark();
  int filler_ = -1;
  Closing closing_ = Closing::Stays;
  QList<QByteArray> closingLines_;
  int stopPipe_[2] = {-1, -1};
  int master_ = -1, slave_ = -1;
  QString ptyPath_;
  int listen_ = -1;
  QByteArray address_;
  int port_ = 0;
  std::thread thread_;
  ConnectionKind kind_ = ConnectionKind::QueuesSecond;
  // Opens listen_ on address_ and port_ (0: an ephemeral one, then port_).
  bool listenTcp(int backlog = -1);
  // Puts a connection of the printer's own into its full-sized accept queue
  // (LeavesSecondUnanswered); its client end, or -1.
  int fillAcceptQueue();
  // Takes that connection (its client end `filler`, -1: none) out of the
  // queue again, which then has room for the next call.
  void dropFiller(int filler);
  int queue_ = 4;
};

// One conversation on the line: byte input with time-outs, paced output, and
// the framed replies with their faults.
class Session {
 public:
  Session(PrinterSim& sim, int fd, bool tcp);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  PrinterSim& sim() { return sim_; }
  bool tcp() const { return tcp_; }
  bool alive() const { return alive_ && !ended_.load(); }
  // The PC has closed its side of the connection (its end of stream is
  // there to be read, after whatever it sent before).
  bool peerClosed() const;
  // Whether an answer was left unwritten because the PC had closed the
  // connection (Firmware::OneCommandAtATime).
  bool droppedForClosedPeer() const { return droppedClosed_; }
  // Sleeps ms; false when the printer stops meanwhile.
  bool pause(int ms) { return sleepMs(ms); }
  // The next answer is lost (PrinterSim::loseReplyTo).
  void loseNextReply() { loseNext_ = true; }
  // Ended by the printer's restart (any thread): the printer's close.
  void endByRestart();
  // Left by the printer going off the network: the connection is kept,
  // unread, and reset once the printer is back.
  bool parked() const { return parked_; }

  // 1 a byte, 0 time-out, -1 the line is gone or the printer stops.
  int readByte(char& c, int timeoutMs);
  // Emits bytes at a point, applying any fault due there. False when the
  // line was cut or went silent, so the handler should stop.
  bool send(const QByteArray& point, const QByteArray& bytes, const std::optional<Fault>& f);
  bool send(const QByteArray& point, const QByteArray& bytes);
  // STX text ETX, or a fault's replacement text. False when the line was
  // cut or silenced, or a fault replaced the reply (nothing should follow).
  bool reply(const QByteArray& point, const QByteArray& text);
  void cut();
  // The reply being sent tells the PC to wait (the printer is still busy):
  // the gap before the PC's next byte is the printer's time, not the PC's.
  void pcWaitsForPrinter() { printerBusy_ = true; }
  // From now on nothing is put on the line: the handler runs as usual and
  // its answer goes nowhere.
  void mute() { muted_ = true; }

 private:
  void noteArrival(double at);
  bool writeRaw(const QByteArray& bytes, int gapMs);
  bool sleepMs(double ms);
  // Until a release, at most `ms`; false when the printer stops meanwhile.
  bool waitReleased(int ms);
  PrinterSim& sim_;
  int fd_;
  bool tcp_;
  bool alive_ = true;
  QByteArray pending_;
  int pendingPos_ = 0;
  double txClock_ = 0, rxClock_ = 0;  // seconds on the steady clock
  double lineFreeAt_ = 0;  // when the last byte either way left the line; 0 before the first
  bool printerBusy_ = false;
  bool muted_ = false;
  bool loseNext_ = false;
  bool droppedClosed_ = false;
  bool parked_ = false;
  std::atomic<bool> ended_{false};
  int epoch_ = 0;
  // Off the network since the session began: reset once it is back.
  bool forgotten();
  void abort();
};

}  // namespace printersim
