#include "printers/PrinterWayBack.h"

#include "platform/Settings.h"
#include "platform/SteadyClock.h"
#include "printers/PrinterLink.h"

#include <QRegularExpression>

#include <algorithm>
#include <utility>

namespace printers {

namespace {

bool linkUp() {
  const std::int32_t kind = LinkKind.load();
  return kind == 0 || kind == 1;
}

}  // namespace

PrinterWayBack::PrinterWayBack(std::function<bool()> reconnect) : reconnect_(std::move(reconnect)) {}

PrinterWayBack::~PrinterWayBack() {
  try {
    Run();
  } catch (...) {
  }
}

bool PrinterWayBack::Begin(std::vector<Step> steps) {
  leftOut_ = false;
  if (LinkRefusedAtStop()) return false;
  steps_ = std::move(steps);
  return true;
}

void PrinterWayBack::Owe(std::vector<Step> steps) { steps_ = std::move(steps); }

bool PrinterWayBack::Run() {
  if (steps_.empty()) return true;
  const std::vector<Step> steps = std::move(steps_);
  steps_.clear();
  const LinkClosingCommands closing;
  bool reconnected = false;
  bool all = true;
  for (std::size_t i = 0; i < steps.size();) {
    Closing c = Closing::NotOut;
    try {
      c = linkUp() ? steps[i]() : Closing::NotOut;
    } catch (...) {
      c = Closing::NotOut;
    }
    if (c != Closing::NotOut) {
      // A refusal or a late answer ends no way back: the printer still gets
      // the rest, each with its own time-out.
      all = all && c == Closing::Done;
      ++i;
      continue;
    }
    // Not written: sent again over the one new connection; without one it is
    // left out, and the rest still go where a link is.
    bool connected = false;
    if (!reconnected && reconnect_ && !LinkPrinterGoneAtStop()) {
      reconnected = true;
      try {
        connected = reconnect_();
      } catch (...) {
      }
    }
    if (!connected) {
      all = false;
      ++i;
    }
  }
  leftOut_ = !all;
  return all;
}

QString PrinterWayBack::LeftOutText() {
  return QStringLiteral("The printer waits in its PC state.\nDer Drucker wartet im PC-Zustand.");
}

QString PrinterWayBack::LeftOutWord() { return QStringLiteral("FEHLER PC-ZUSTAND"); }

Closing PrinterWayBack::Command(const QByteArray& line, int timeoutMs, bool answerOptional) {
  // A job's own last command at a stop is refused by the link (its way back
  // sends it, inside its closing commands).
  if (!linkUp() || LinkPrinterGoneAtStop() || LinkRefusedAtStop()) return Closing::NotOut;
  const bool serial = LinkKind.load() == 0;
  QByteArray reply;
  std::int32_t r = 0;
  LinkLockGuard lock;
  r = LinkSendCommand(LinkHandle.load(), line, reply, timeoutMs);
  if (r == 0) return reply.isEmpty() ? Closing::Done : Closing::Refused;
  // Only the answer failed to come (serial -2, network -30): the line went
  // out, unless a stop found the printer gone before it was written.
  const bool written = (serial ? r == -2 : r == -30) && !LinkPrinterGoneAtStop();
  if (!written) return Closing::NotOut;
  if (answerOptional) return Closing::Done;
  // A printer busy with it (still storing) answers after its time-out: that
  // answer, taken off the link within twice the time-out more, is its own
  // and counts as any other.
  if (LinkAwaitLateReply(reply, LinkLateAnswerMs(timeoutMs)) == 0)
    return reply.isEmpty() ? Closing::Done : Closing::Refused;
  // Later still: the next closing command takes it off the link within its
  // own time-out (on the network it takes a new connection when the answer
  // has not come by then).
  LinkOweReplyUntil(platform::steadyNowMs() + static_cast<std::int64_t>(timeoutMs));
  return Closing::Unanswered;
}

PrinterWayBack::Step PrinterWayBack::StatusSixty(int timeoutMs) {
  return [timeoutMs] {
    return Command("STATUS 0 60 " + platform::Settings::instance().serviceWord().toLatin1(), timeoutMs);
  };
}

PrinterWayBack::Step PrinterWayBack::Restart(int timeoutMs) {
  return [timeoutMs] { return Command("RESET 0", timeoutMs, true); };
}

PcEntry EnterPcState(PrinterWayBack& wayBack, const PcStateEntry& how) {
  const QByteArray word = platform::Settings::instance().serviceWord().toLatin1();
  auto exchange = [&how](const QByteArray& line, QByteArray& reply) {
    reply.clear();
    LinkLockGuard lock;
    return LinkSendCommand(LinkHandle.load(), line, reply, how.timeoutMs);
  };
  auto before = [&how](int phase) {
    if (how.before) how.before(phase);
  };
  QByteArray reply;
  before(0);
  std::vector<PrinterWayBack::Step> owed{PrinterWayBack::StatusSixty(how.timeoutMs)};
  owed.insert(owed.end(), how.alsoOwed.begin(), how.alsoOwed.end());
  if (!wayBack.Begin(std::move(owed))) return PcEntry::NotBegun;
  if (const std::int32_t r = exchange("ENABLE 0", reply); r != 0) {
    // Not written (no link, or not the whole line): the printer was never
    // taken out, and is owed nothing.
    const bool notWritten = r == kLinkNoTransport || (LinkKind.load() == 0 ? r == -1 : r == -10 || r == -20);
    if (notWritten) wayBack.Settled();
    return PcEntry::EnableFailed;
  }
  if (!reply.isEmpty()) return PcEntry::EnableRefused;
  before(1);
  if (exchange("STATUS 0 50 " + word, reply) != 0) return PcEntry::RequestFailed;
  if (!reply.isEmpty()) return PcEntry::RequestRefused;
  before(2);
  // A state and the service word; a longer word than the printer's field
  // holds can only be a foreign reply.
  static const QRegularExpression re(QStringLiteral("^\\s*([+-]?\\d+)\\s+(\\S{1,99})"));
  for (int query = 1;; ++query) {
    // A stopped job goes straight to its way back.
    if (LinkRefusedAtStop()) return PcEntry::QueryFailed;
    if (exchange("STATUS 0", reply) != 0) return PcEntry::QueryFailed;
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(reply));
    if (!m.hasMatch()) return PcEntry::Unreadable;
    if (m.captured(2).toLatin1() != word) return PcEntry::ForeignWord;
    const int state = m.captured(1).toInt();
    const bool taken = how.states.empty() ? state == 50
                                          : std::find(how.states.begin(), how.states.end(), state) != how.states.end();
    if (taken) return PcEntry::Entered;
    if (query >= how.queries) return PcEntry::NeverReached;
    if (how.pause) how.pause();
  }
}

int TransferEntryCode(PcEntry entry) {
  switch (entry) {
    case PcEntry::Entered: return 0;
    case PcEntry::NotBegun: case PcEntry::EnableFailed: return -1;
    case PcEntry::EnableRefused: return -2;
    case PcEntry::RequestFailed: return -3;
    case PcEntry::RequestRefused: return -4;
    // A stopped job goes straight to its way back.
    case PcEntry::QueryFailed: return -5;
    case PcEntry::Unreadable: return -6;
    case PcEntry::ForeignWord: return -7;
    case PcEntry::NeverReached: return -8;
  }
  return -8;
}

}  // namespace printers
