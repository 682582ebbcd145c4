#pragma once
// The status poller: pass after pass it connects each present printer in
// turn, reads its state, command-interface level, limits, the group it holds
// and its counter object, drives the counter object for the counters page,
// carries out the queued remote-control request and disconnects again.
#include "platform/WorkerThread.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>

class TFrame_DruckerCore;

class Thread_StatusDrucker : public platform::WorkerThread {
  Q_OBJECT
 public:
  explicit Thread_StatusDrucker(TFrame_DruckerCore& frame);

  int Slot = 0;
  // 0..3, advanced before every pass; the first pass has phase 0.
  int Phase = 3;
  // Per-byte time-out of every exchange.
  int CommandTimeoutMs = 1000;
  // A switch the user asked waits for its printer over every silence the
  // user still waits through (a printer busy or restarting, a cable
  // replugged). One whose printer the poll has found silent for this long
  // since the pick is dropped, and the user told: a printer found back
  // hours later is not switched from whatever state it is in by then. Only
  // the time between visits that found it silent counts: not a rest of the
  // poll (a download, a read-back, the service page, a search, a restore),
  // after which the printer may answer at once, nor a time it answered.
  static constexpr std::int64_t kRemoteRequestBoundMs = 5 * 60 * 1000;
  std::int64_t RemoteRequestBoundMs = kRemoteRequestBoundMs;

  // Per-printer steps on Slot (public so that tests can run one step).
  void PollState();
  void ShowErrorState(int s);
  void ReadCliLevel();
  void ReadLimits();
  void ReadGroupName();
  void ReadCounterObject();
  void ControlCounterObject();
  void StartCounterObject();
  void SetCounterObjectTarget(std::int32_t target);
  void StopCounterObject();
  void StopCounterObjectIfActive();
  void ReleaseCounterObject();
  void ResetPrinterCount();
  void StorePrinterCount(std::int32_t count);
  void ExecuteRemoteRequest();
  void SetStateText(const QString& text, int code);
  void SetGroupActual(const QString& text);
  QString StateName(int code) const;

  // One pass over the 30 slots; the number of printers connected.
  int RunPass();

 protected:
  void Execute() override;

 private:
  // One exchange under LinkLock; true when a reply arrived.
  // The lines, as work; or, owed (a switch that goes with one the printer
  // has just taken), as the step's way back, which a stop still sends.
  void sendOrOwe(bool owed, const QList<QByteArray>& lines);
  bool send(const QByteArray& command, QByteArray& reply);
  void send(const QByteArray& command);
  void connectedSequence();
  // Within a visit's sequence: set once the printer is found silent, so
  // that the visit's later steps meet a failed exchange at once instead of
  // waiting for it each (a group file's fetch waits the network's whole
  // read limit): the next visit finds it back. One reply lost on a busy
  // printer or a noisy line is no silence: the printer that answered its
  // last visit is silent only when the exchange after the lost one goes
  // unanswered too; one silent in its last visit is silent at its first
  // unanswered exchange.
  bool inVisit_ = false;
  bool visitSilent_ = false;
  bool replyLost_ = false;
  // The visit's state query was answered: the printer is there, whatever
  // its later exchanges come to (a new connection a printer that takes one
  // at a time refuses while it still ends the one before, a lost reply).
  bool stateAnswered_ = false;
  // Per slot: the printer's last visit found it silent (or it has not
  // answered yet).
  std::array<bool, 30> silentLastVisit_;
  // Per slot: the last "STATUS 0" went unanswered and the row kept the
  // state it showed; the next unanswered one shows the printer off.
  std::array<bool, 30> stateReplyLost_{};
  // The visit's exchanges are no longer sent.
  bool skipping() const { return inVisit_ && visitSilent_; }
  void unreachableSequence();
  // After a visit: the time since the slot's last visit that found its
  // printer silent too, in this run of the poll and after the pick, counts
  // towards its switch's bound; a switch past it is dropped and the user
  // told in a box. A visit that reached the printer ends the silence: the
  // next one found counts from itself.
  void dropOutlivedRequest(bool foundSilent);
  // Per slot: when a visit last found the printer silent while its switch
  // waited (on ZaehlerWords::Clock), or -1.
  std::array<std::int64_t, 30> silentVisitMs_;
  void counterSteps();
  // The counters page's rows, when they would show anything new.
  void refreshCounterRows();
  void pause(int ms);
  int cliLevel();
  int stateCode();
  TFrame_DruckerCore& frame_;
};
