#include "printers/WayBackConnection.h"

#include "platform/Settings.h"
#include "platform/SteadyClock.h"
#include "platform/WorkerThread.h"
#include "printers/PrinterLink.h"
#include "printers/UnitServiceEthernet.h"

#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <climits>
#include <optional>
#include <thread>

namespace printers {

namespace {

bool linkUp() {
  const std::int32_t kind = LinkKind.load();
  return kind == 0 || kind == 1;
}

std::int64_t nowMs() { return platform::steadyNowMs(); }

// The pause between two tries of a connection: a refusal comes at once, and
// a printer busy with another closes a new one at once.
constexpr int kConnectPauseMs = 100;

// Sleeps before the next try, no later than untilMs.
void pauseBeforeNextTry(std::int64_t untilMs) {
  const std::int64_t left = untilMs - nowMs();
  if (left > 0) std::this_thread::sleep_for(std::chrono::milliseconds(std::min<std::int64_t>(left, kConnectPauseMs)));
}

// The state a plain "STATUS 0" answer tells, with the service word; -1
// when it is no such answer.
int stateIn(const QByteArray& reply) {
  static const QRegularExpression re(QStringLiteral("^\\s*([+-]?\\d+)\\s+(\\S{1,99})"));
  const QRegularExpressionMatch m = re.match(QString::fromLatin1(reply));
  if (!m.hasMatch() || m.captured(2) != platform::Settings::instance().serviceWord()) return -1;
  return m.captured(1).toInt();
}

// The plain query that tells whether a closing line was taken; empty for a
// line that has none.
QByteArray queryFor(const QByteArray& line) {
  if (line == "RESET 0" || line.startsWith("STATUS 0 60 ")) return QByteArrayLiteral("STATUS 0");
  if (line.startsWith("ENABLE ")) return QByteArrayLiteral("ENABLE");
  return {};
}

}  // namespace

WayBackConnection::WayBackConnection(std::function<bool()> reconnect, int patienceMs)
    : reconnect_(std::move(reconnect)), patienceMs_(std::max(patienceMs, 0)) {}

bool WayBackConnection::stopped() const { return LinkTransferCancelled(); }

bool WayBackConnection::CanReach() const { return linkUp() || static_cast<bool>(reconnect_); }

void WayBackConnection::settle() {
  // A serial line takes what it owes off the line itself, before the next
  // command: it has no connection to make anew.
  if (LinkKind.load() == 0) return;
  TFormServiceEthernet& link = FormServiceEthernet();
  const std::int64_t owed = link.ReplyOwedUntilMs();
  const std::int64_t now = nowMs();
  if (LinkKind.load() != 1) {
    // The connection is closed: the printer may still be busy with what it
    // owed on it (a fetch a stop cut, a reply left to come).
    busyUntilMs_ = std::max(busyUntilMs_, owed);
    maybeBusy_ = maybeBusy_ || owed > now;
    return;
  }
  if (owed < 0) return;
  // A reply not come in time (not one a stop or the read limit cut, which
  // the link settles its own way): a printer busy storing sends it on the
  // connection it serves, and takes the command after it there. At a stop
  // the ends keep their bounds: the command goes on at once.
  if (!stopped() && LinkOwedReplyUntilMs() < 0 && owed > now) {
    QByteArray reply;
    if (link.ReadReplyFrame(reply, static_cast<int>(std::min<std::int64_t>(owed - now, INT_MAX))) == 0) {
      link.OwedReplyTaken();
      fresh_ = false;
      maybeBusy_ = false;
      busyUntilMs_ = -1;
      return;
    }
    // Waited for to its bound: the printer that did not answer by then is
    // not taken as busy with it (a reply lost is no busy printer).
    if (LinkKind.load() != 1) return;
  } else {
    maybeBusy_ = maybeBusy_ || owed > now;
  }
  // The link takes a new connection for the command; the printer may still
  // be busy with this one until the reply's bound, and past it it takes no
  // other until it is done.
  busyUntilMs_ = std::max(busyUntilMs_, owed);
  fresh_ = true;
}

WayBackConnection::Outcome WayBackConnection::exchange(const QByteArray& line, int timeoutMs, bool answerOptional,
                                                       QByteArray& reply, bool lateWait) {
  reply.clear();
  const std::int32_t handle = LinkHandle.load();
  const bool serial = LinkKind.load() == 0;
  const std::int32_t r = LinkSendCommand(handle, line, reply, timeoutMs);
  if (r == 0) {
    fresh_ = false;
    maybeBusy_ = false;
    busyUntilMs_ = -1;
    return Outcome::Answered;
  }
  if (serial) {
    // Only the answer failed to come (-2): the line went out, unless the
    // link refused it (a stop that found the printer gone, a question at a
    // stop). A stop that comes while the answer is awaited leaves it
    // written. A restart needs no answer on a line, which stays the
    // printer's.
    if (r != -2 || !LinkLastLineWentOut()) return Outcome::NotWritten;
    if (answerOptional) return Outcome::Silent;
    // A printer busy with it (still storing) answers after its time-out:
    // that answer, within twice the time-out more, is its own and counts.
    const std::int32_t late = lateWait ? ComReadReply(handle, reply, 2 * std::max(timeoutMs, 0)) : -2;
    // What follows the reply belongs to no one, as after every exchange.
    ComPortPurge(handle);
    if (late == 0) {
      LinkPrinterAnswered();
      return Outcome::Answered;
    }
    reply.clear();
    // Later still: the next command takes it off the line first.
    LinkOweReplyUntil(nowMs() + std::max(timeoutMs, 0));
    return Outcome::Silent;
  }
  // Only the answer failed to come (-30): the line went out, unless the
  // link refused it.
  if (r != -30 || !LinkLastLineWentOut()) return Outcome::NotWritten;
  if (LinkKind.load() != 1) return Outcome::Ended;
  // Its connection is kept until it is answered, within twice its time-out
  // more: a printer busy storing answers late, and the answer counts.
  TFormServiceEthernet& link = FormServiceEthernet();
  if (lateWait && link.ReadReplyFrame(reply, 2 * std::max(timeoutMs, 0)) == 0) {
    link.OwedReplyTaken();
    fresh_ = false;
    maybeBusy_ = false;
    busyUntilMs_ = -1;
    return Outcome::Answered;
  }
  reply.clear();
  return LinkKind.load() == 1 ? Outcome::Silent : Outcome::Ended;
}

bool WayBackConnection::connect(std::int64_t untilMs, bool another) {
  if (!reconnect_) return false;
  // One new connection carries the rest of the way back; another only while
  // the printer may still be busy, or while it is asked what it took.
  if (madeAnew_ && !another) return false;
  // A try is not begun that would end past untilMs, as far as the tries so
  // far tell how long one takes (a call left unanswered takes the
  // connect's whole bound): the ends keep their bounds.
  std::int64_t longestTryMs = 0;
  for (;;) {
    // A question's connect ends at a stop (the link ends the one under way).
    if (LinkPrinterGoneAtStop() || LinkStoppedUnwanted()) return false;
    bool made = false;
    const std::int64_t tried = nowMs();
    try {
      made = reconnect_();
    } catch (...) {
    }
    longestTryMs = std::max(longestTryMs, nowMs() - tried);
    if (made && linkUp()) {
      madeAnew_ = true;
      fresh_ = true;
      return true;
    }
    if (nowMs() + longestTryMs >= untilMs) return false;
    pauseBeforeNextTry(untilMs);
  }
}

WayBackConnection::Effect WayBackConnection::effectOf(const QByteArray& line, const QByteArray& reply) {
  if (line.startsWith("ENABLE ")) return reply.trimmed() == line.mid(7).trimmed() ? Effect::Taken : Effect::NotTaken;
  const int s = stateIn(reply);
  if (s < 0) return Effect::Unknown;
  // A restart brings the printer back out of its PC state.
  if (line == "RESET 0") return s == 50 ? Effect::NotTaken : Effect::Taken;
  return s == 60 ? Effect::Taken : Effect::NotTaken;
}

WayBackConnection::Effect WayBackConnection::askEffect(const QByteArray& line, int timeoutMs,
                                                       const std::function<std::int64_t()>& until, bool endsAtStop) {
  const QByteArray query = queryFor(line);
  if (query.isEmpty()) return Effect::Unknown;
  // The job's patience is a question: at a stop nothing more of it goes
  // out, and a connect or an answer it waits for ends at once. A printer
  // still busy with a connection closed before is waited for at a stop as
  // well, as its closing commands are.
  std::optional<LinkUnwantedAtStop> asking;
  if (endsAtStop) asking.emplace();
  const auto over = [] { return LinkPrinterGoneAtStop() || LinkStoppedUnwanted(); };
  for (;;) {
    // A query at most every time-out: a printer that closes each connection
    // at once is not called again and again meanwhile.
    const std::int64_t tried = nowMs();
    if (over() || nowMs() >= until()) return Effect::Unknown;
    // One query at a time: one left unanswered leaves its connection, and
    // the next goes on a new one (the link takes it).
    settle();
    if (!linkUp() && !connect(until(), true)) return Effect::Unknown;
    QByteArray reply;
    const Outcome o = exchange(query, timeoutMs, false, reply);
    if (o != Outcome::NotWritten) queried_ = true;
    if (o != Outcome::Answered) {
      const std::int64_t next = std::min(until(), tried + std::max(timeoutMs, kConnectPauseMs));
      while (nowMs() < next && !over()) pauseBeforeNextTry(next);
      continue;
    }
    return effectOf(line, reply);
  }
}

WayBackConnection::Effect WayBackConnection::askOnce(const QByteArray& line, int timeoutMs, std::int64_t writtenMs,
                                                     std::int64_t until) {
  const QByteArray query = queryFor(line);
  const bool restart = line == "RESET 0";
  for (;;) {
    const std::int64_t tried = nowMs();
    if (stopped() || LinkPrinterGoneAtStop() || tried >= until) return Effect::Unknown;
    settle();
    // A connection from before (kept, or replaced by the link as the query
    // goes out) may have ended before the printer read the query: one that
    // closes after its answer, or has not yet seen the connection the link
    // replaces end and closes the new one at once.
    const bool fromBefore = linkUp();
    if (!linkUp() && !connect(until, true)) return Effect::Unknown;
    QByteArray reply;
    // No late answer is waited for: the command's own was, to its bound.
    const Outcome o = exchange(query, timeoutMs, false, reply, false);
    if (o == Outcome::Answered) return effectOf(line, reply);
    // Asked once: no answer is the printer's answer. A restarting printer
    // may take a connection and end it or answer nothing until it is up: it
    // is asked again, on a new connection, one query at a time, until its
    // silence has passed. A query not written asked nothing, nor did one
    // whose connection from before the printer ended unanswered; on a
    // connection made for it, that end is the printer's answer.
    const bool askedNothing = o == Outcome::NotWritten || (o == Outcome::Ended && fromBefore);
    if (!askedNothing && !(restart && tried < writtenMs + kRestartSilenceMs)) return Effect::Unknown;
    if (o == Outcome::NotWritten && LinkKind.load() == 1) FormServiceEthernet().Disconnect();
    const std::int64_t next = std::min(until, tried + std::max(timeoutMs, kConnectPauseMs));
    while (nowMs() < next && !stopped() && !LinkPrinterGoneAtStop()) pauseBeforeNextTry(next);
  }
}

Closing WayBackConnection::askBeforeLeftOut(const QByteArray& line, int timeoutMs, std::int64_t writtenMs) {
  // Only a way back that may connect asks: a job's own last command left
  // unanswered is asked by the job's way back (Confirm), and a poll's
  // switch tells nobody. At a stop the ends keep their bounds, and a
  // printer a stop found gone gets nothing.
  if (queryFor(line).isEmpty() || !reconnect_ || stopped() || LinkPrinterGoneAtStop()) return Closing::Unanswered;
  // At a stop nothing more is asked: a query, or a connect made for one,
  // under way then ends at once.
  const LinkUnwantedAtStop asking;
  const std::int64_t own = std::max(timeoutMs, 0);
  // The query's own time-out and one connect; a restarting printer is
  // waited for through its silence first.
  const auto bound = [&] {
    const std::int64_t from = line == "RESET 0" ? std::max(nowMs(), writtenMs + kRestartSilenceMs) : nowMs();
    return from + own + TFormServiceEthernet::kConnectTimeoutMs;
  };
  switch (askOnce(line, timeoutMs, writtenMs, bound())) {
    case Effect::Taken: return Closing::Done;
    case Effect::Unknown: return Closing::Unanswered;
    case Effect::NotTaken: break;
  }
  return oneMore(line, timeoutMs, bound);
}

Closing WayBackConnection::oneMore(const QByteArray& line, int timeoutMs,
                                   const std::function<std::int64_t()>& bound) {
  // A restart is not written again on the strength of a question: a
  // printer may answer its state before a restart it has read begins.
  if (line == "RESET 0" || stopped() || LinkPrinterGoneAtStop()) return Closing::Unanswered;
  // A switch or the closing state the printer shows not taken goes once
  // more, on the connection that answered, and the printer is asked once
  // more: taken then, it was given back.
  const std::int64_t until = bound();
  settle();
  if (!linkUp() && !connect(until, true)) return Closing::Unanswered;
  QByteArray reply;
  const std::int64_t written = nowMs();
  if (exchange(line, timeoutMs, false, reply, false) == Outcome::NotWritten) return Closing::Unanswered;
  return askOnce(line, timeoutMs, written, bound()) == Effect::Taken ? Closing::Done : Closing::Unanswered;
}

Closing WayBackConnection::Confirm(const QByteArray& line, int timeoutMs) {
  if (LinkPrinterGoneAtStop() || LinkRefusedAtStop()) return Closing::Unanswered;
  LinkLockGuard lock;
  if (!linkUp() && !reconnect_) return Closing::Unanswered;
  const std::int64_t now = nowMs();
  if (silentSinceMs_ < 0) silentSinceMs_ = now;
  queried_ = false;
  settle();
  // A job that runs on its own waits for a printer gone silent as long as
  // its patience lasts; at a stop the ends keep their bounds.
  const auto patience = [&] { return patienceMs_ > 0 && !stopped() ? silentSinceMs_ + patienceMs_ : -1; };
  if (patience() > nowMs()) {
    switch (askEffect(line, timeoutMs, patience, true)) {
      case Effect::Taken: return Closing::Done;
      case Effect::NotTaken: {
        const LinkUnwantedAtStop asking;
        return oneMore(line, timeoutMs, [own = std::max(timeoutMs, 0)] {
          return nowMs() + own + TFormServiceEthernet::kConnectTimeoutMs;
        });
      }
      case Effect::Unknown: break;
    }
    if (queried_) return Closing::Unanswered;
  }
  return askBeforeLeftOut(line, timeoutMs, now);
}

Closing WayBackConnection::Send(const QByteArray& line, int timeoutMs, bool answerOptional) {
  // A job's own last command at a stop is refused by the link (its way back
  // sends it, inside its closing commands); a printer a stop found gone
  // gets nothing.
  if (LinkPrinterGoneAtStop() || LinkRefusedAtStop()) return Closing::NotOut;
  LinkLockGuard lock;
  if (!linkUp() && !reconnect_) return Closing::NotOut;
  const std::int64_t begun = nowMs();
  settle();
  // A new connection is tried for the command's own time-out, and while
  // the printer may still be busy with the one before, and as long again as
  // the command's own bound after that: a printer busy with a reply past
  // its bound takes no other connection until it is done. A refused or
  // unanswered call costs the printer nothing.
  const std::int64_t own = std::max(timeoutMs, 0);
  const auto busyBound = [&] { return busyUntilMs_ < 0 ? -1 : busyUntilMs_ + 3 * own; };
  const auto connectBound = [&] { return std::max(busyBound(), begun + own); };
  // The printer was asked whether the line was taken: a printer that closes
  // a connection once it has answered may have closed this one unread.
  bool asked = false;
  for (;;) {
    if (!linkUp() && !connect(connectBound(), busyUntilMs_ >= 0)) return Closing::NotOut;
    const bool busyWhenMade = fresh_ && maybeBusy_;
    QByteArray reply;
    const std::int64_t written = nowMs();
    const Outcome o = exchange(line, timeoutMs, answerOptional, reply);
    if (o == Outcome::Answered) return reply.isEmpty() ? Closing::Done : Closing::Refused;
    if (o == Outcome::NotWritten) {
      // The connection was gone before the line went out (a printer that
      // has not yet seen the one before end refuses a new one, and one busy
      // with another closes it at once). It goes on the next.
      if (LinkPrinterGoneAtStop() || !reconnect_) return Closing::NotOut;
      if (fresh_) busyUntilMs_ = std::max(busyUntilMs_, nowMs() + own);
      if (nowMs() >= connectBound()) return Closing::NotOut;
      if (LinkKind.load() == 1) FormServiceEthernet().Disconnect();
      // A serial port that failed a write is opened anew.
      else if (LinkKind.load() == 0 && !connect(connectBound(), busyUntilMs_ >= 0)) return Closing::NotOut;
      pauseBeforeNextTry(connectBound());
      continue;
    }
    // Written, and not answered. A restart needs no answer: written on a
    // connection that stays up, or on one whose printer ended it after it
    // had answered there (a restart ends it), it went. One ended on a
    // connection the printer has answered nothing on may have been closed
    // unread: once the reply before was waited for to its bound, that is
    // not known and the printer may be left out; on one made while the
    // printer may still be busy it is asked.
    if (answerOptional && (o == Outcome::Silent || (!fresh_ && !asked))) return Closing::Done;
    const bool restart = answerOptional && line == "RESET 0";
    if (silentSinceMs_ < 0) silentSinceMs_ = nowMs();
    // Whether it was taken is asked when its connection ended without an
    // answer before the printer had answered there (a printer busy with
    // another closes a new one at once, and so does a relay whose printer
    // does), and while the job waits for a printer that went silent. A
    // connection that stays up is the printer's: one busy with another
    // takes the line once it is done, and is not called meanwhile.
    // The job's patience ends at a stop: the ends keep their bounds.
    const std::int64_t busyAsk = o == Outcome::Ended && fresh_ && busyUntilMs_ >= 0 && (!answerOptional || busyWhenMade)
                                     ? std::max(busyBound(), begun + 3 * own)
                                     : -1;
    const bool patienceAsks = o == Outcome::Ended || !busyWhenMade;
    const auto bound = [&] {
      const bool patient = patienceMs_ > 0 && patienceAsks && !stopped();
      return patient ? std::max(busyAsk, silentSinceMs_ + patienceMs_) : busyAsk;
    };
    if (bound() <= nowMs()) return askBeforeLeftOut(line, timeoutMs, written);
    queried_ = false;
    // Asked for the patience alone, the question ends at a stop. A line a
    // printer still busy may have closed unread is waited for at a stop
    // too, as the closing commands are: the printer takes it once it is
    // done.
    switch (askEffect(line, timeoutMs, bound, busyAsk < 0)) {
      case Effect::Taken: return Closing::Done;
      case Effect::Unknown:
        // A restarting printer is silent for a while: queries that fell
        // into its silence told nothing, and it is asked once that allows.
        return queried_ && !restart ? Closing::Unanswered : askBeforeLeftOut(line, timeoutMs, written);
      case Effect::NotTaken: break;  // it goes again, once the printer has said so
    }
    asked = true;
  }
}

}  // namespace printers
