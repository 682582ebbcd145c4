#pragma once
// A loopback TCP relay in front of a simulated printer's port, as a
// converter or a forwarder on the way to a real printer. It listens on
// 127.0.0.1 (an ephemeral port) and relays each connection it takes to the
// printer's port, in whichever of these ways it is set to:
//  PassThrough: every byte both ways. When the printer closes its side, the
//    relay closes the client's in order, and what the client still sends is
//    taken and dropped (acknowledged, never read by the printer).
//  ResetAfterLine: as PassThrough, until a line that starts with the given
//    text has been passed on; the printer's side is then ended, nothing
//    comes back, and the client's connection is reset (RST) the given time
//    after the printer has closed its side, as by a printer that restarts
//    on the command.
//  AckAndDrop: takes the call and every byte sent, answers nothing and
//    never reaches the printer, and closes in order once a whole line has
//    come (a converter whose printer side is gone).
//  Closes: takes the call and closes it at once (the printer behind it is
//    switched off).
//  Refuses: no one listens; a call is refused.
//  Unanswered: a call is neither taken nor refused (its listen queue is
//    kept full), so a connect runs into its own bound.
// The mode may change at any time; it holds for connections taken after.
// Everything is bounded: every relay ends with either side, at stop(), or
// when the relay's lifetime (two minutes) has passed.
#include <QByteArray>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace printersim {

class SimForwarder {
 public:
  enum class Mode { PassThrough, ResetAfterLine, AckAndDrop, Closes, Refuses, Unanswered };

  SimForwarder() = default;
  ~SimForwarder();
  SimForwarder(const SimForwarder&) = delete;
  SimForwarder& operator=(const SimForwarder&) = delete;

  // Starts relaying to 127.0.0.1:printerPort; false when it cannot listen.
  bool start(int printerPort);
  void stop();
  int port() const { return port_; }

  void passThrough() { setMode(Mode::PassThrough); }
  // ResetAfterLine for lines that start with `prefix`, reset `afterMs` later.
  void resetAfterLine(const QByteArray& prefix, int afterMs);
  void setMode(Mode mode);
  Mode mode() const { return mode_.load(); }

  // Calls taken (in every mode that takes them).
  int connectionsTaken() const { return taken_.load(); }

 private:
  void serve();
  void relay(int client, Mode mode, QByteArray prefix, int afterMs);
  bool listenOn(int backlog);
  void closeListener();

  std::atomic<Mode> mode_{Mode::PassThrough};
  std::mutex mutex_;
  QByteArray prefix_;
  int afterMs_ = 0;
  int printerPort_ = 0;
  int port_ = 0;
  int listen_ = -1;
  // The client end of the connection that fills the listen queue while
  // calls go unanswered.
  int filler_ = -1;
  int stopPipe_[2] = {-1, -1};
  std::atomic<bool> stopping_{false};
  std::atomic<int> taken_{0};
  std::thread thread_;
  std::vector<std::thread> relays_;
};

}  // namespace printersim
