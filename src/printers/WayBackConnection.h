#pragma once
// How the way back to a printer's state (PrinterWayBack) reaches a printer
// that may still be busy, slow or silent, and when one of its closing
// commands counts as given.
//
// The link itself (PrinterLink, UnitServiceEthernet) is the same on every
// road: it connects once, writes a command once and reads its reply within
// its time-out, and a reply that has not come in time sends the next command
// on one new connection. It tells what it knows of a reply still owed
// (TFormServiceEthernet::ReplyOwedUntilMs) and acts on nothing of it. Every
// rule beyond that which the way back needs lives here, and its state
// belongs to one way back: nothing it learns changes what another road does.
//
// One closing command:
// - A reply the connection in use still owes (a job's command answered late,
//   a store that takes longer than its wait) is waited for on that
//   connection until its bound: a printer busy storing takes the closing
//   command after it, on the connection it serves. At a stop, or once the
//   bound has passed, the command goes on a new connection (the link makes
//   it, as after any reply not come in time).
// - A new connection this way back needs is tried again while the printer
//   may still be busy with the one closed before (a refusal, a call left
//   unanswered), and at least for the command's own time-out: a printer that
//   has just seen a connection end may refuse the next for a moment.
// - The command is written once. Its connection is kept until it is answered
//   or until its own bound ends (its time-out, then twice that more: a
//   printer busy storing answers late, and the answer counts).
// - A command the printer may have taken is never written again. When its
//   fate is not known (no answer within its bound, or a connection that
//   ended without one) and the printer may still be busy, or the job waits
//   for a printer that went silent (patience), the printer's state is asked
//   with a plain query, one at a time, on a connection that answers it; the
//   command is written again only when the answer shows it was not taken.
// - A printer that stays silent beyond the bound has its command counted as
//   unanswered: the way back says that the printer was left out. Before it
//   does, it asks the printer once, on a connection that answers, within the
//   command's own time-out and one connect (a restart once its silence
//   allows): after one lost reply the printer has usually carried the
//   command out, and then nothing is told. A switch or closing state it
//   shows not taken is written once more, and the printer asked once more;
//   a restart is never written again on the strength of an answer.
// - From the moment of a stop nothing more is asked: a question, its
//   connect and its wait end at once, and what the job wrote itself is not
//   written again; the closing commands not yet written still go, each
//   with its own bound.
#include <QByteArray>

#include <cstdint>
#include <functional>

namespace printers {

// What became of one closing command.
enum class Closing {
  Done,        // out and accepted
  NotOut,      // not written (no link, a write that failed): a new connection may carry it
  Refused,     // the printer answered with a refusal
  Unanswered,  // written, but no answer within its bound: the printer may be left out
};

class WayBackConnection {
 public:
  // reconnect: one new connection to the job's printer (its connect step),
  // true when it was made; empty for a job that may not connect again.
  // patienceMs: how long a printer that went silent during the way back is
  // waited for, from the first command it left unanswered (0: not at all).
  // At a stop the ends keep their bounds: no patience then.
  WayBackConnection(std::function<bool()> reconnect, int patienceMs);

  // One closing command with its own time-out. answerOptional: a command
  // after which the printer restarts (its answer, when it comes, is still
  // waited for within the bound; a refusal is still a refusal).
  Closing Send(const QByteArray& line, int timeoutMs, bool answerOptional);

  // Whether the printer took a closing command that the job wrote itself and
  // that went unanswered (see above: asked once, never written again): Done
  // when its answer shows it taken, Unanswered otherwise. A job that runs on
  // its own waits for a printer gone silent as long as its patience lasts.
  Closing Confirm(const QByteArray& line, int timeoutMs);

  // Whether the link may carry a command now, or this way back may connect.
  bool CanReach() const;

  // How long a printer may be silent as it restarts: the query whether a
  // restart was taken goes out once that silence allows, within this bound
  // from the restart's line (unless a stop ends it sooner).
  static constexpr int kRestartSilenceMs = 10000;

 private:
  enum class Outcome { Answered, NotWritten, Ended, Silent };
  // What the printer says of a command's effect.
  enum class Effect { Taken, NotTaken, Unknown };
  // Waits for the reply the connection in use owes, within its bound.
  void settle();
  // Writes the line once and reads its answer within its bound (on a serial
  // line, a restart's is not waited for).
  // lateWait: an answer is still taken within twice the time-out more.
  Outcome exchange(const QByteArray& line, int timeoutMs, bool answerOptional, QByteArray& reply,
                   bool lateWait = true);
  // A new connection through the job's connect step, tried again until
  // untilMs; another: one may be made besides the first of this way back.
  bool connect(std::int64_t untilMs, bool another);
  // The printer's answer to a plain query about the line's effect, asked
  // until until() (which a stop may bring nearer). endsAtStop: the question
  // ends at a stop, the wait under way included.
  Effect askEffect(const QByteArray& line, int timeoutMs, const std::function<std::int64_t()>& until,
                   bool endsAtStop);
  // The printer asked once, on a connection that answers, until untilMs (a
  // restarting printer again through its silence from writtenMs).
  Effect askOnce(const QByteArray& line, int timeoutMs, std::int64_t writtenMs, std::int64_t untilMs);
  // The last word before a line that went unanswered is counted so: the
  // printer asked once whether it took it (see above). writtenMs: when the
  // line went out.
  Closing askBeforeLeftOut(const QByteArray& line, int timeoutMs, std::int64_t writtenMs);
  // A switch or closing state the printer showed not taken: written once
  // more and asked once more, each within bound().
  Closing oneMore(const QByteArray& line, int timeoutMs, const std::function<std::int64_t()>& bound);
  bool stopped() const;
  // What the answer to the line's plain query says of it.
  static Effect effectOf(const QByteArray& line, const QByteArray& reply);

  std::function<bool()> reconnect_;
  int patienceMs_ = 0;
  // The printer may still be busy with a connection closed before (a reply
  // or the rest of a fetched file owed on it) until then.
  std::int64_t busyUntilMs_ = -1;
  // The connection in use was made since the printer last answered: it has
  // carried no answer yet.
  bool fresh_ = false;
  // A new connection may find the printer still busy with one before: what
  // it owed there was given up before its bound (at a stop, or by the
  // link), or a new connection was closed at once.
  bool maybeBusy_ = false;
  // When a command of this way back first went unanswered (-1: none yet).
  std::int64_t silentSinceMs_ = -1;
  // This way back has made a connection of its own.
  bool madeAnew_ = false;
  // A query of askEffect went out for the command in hand: the printer has
  // been asked, and its silence is its answer.
  bool queried_ = false;
};

}  // namespace printers
