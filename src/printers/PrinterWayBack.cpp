#include "printers/PrinterWayBack.h"

#include "platform/MessageService.h"
#include "platform/Settings.h"
#include "platform/SteadyClock.h"
#include "printers/PrinterLink.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <mutex>
#include <utility>

namespace printers {

namespace {

// The way back that runs on this thread: its closing commands go through it.
thread_local WayBackConnection* running = nullptr;

}  // namespace

PrinterWayBack::PrinterWayBack(std::function<bool()> reconnect, int patienceMs)
    : reconnect_(std::move(reconnect)), patienceMs_(patienceMs) {}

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
  WayBackConnection connection(reconnect_, patienceMs_);
  WayBackConnection* const outer = std::exchange(running, &connection);
  bool all = true;
  for (const Step& step : steps) {
    Closing c = Closing::NotOut;
    try {
      // Without a link, and no way to make one, nothing goes out.
      c = connection.CanReach() ? step() : Closing::NotOut;
    } catch (...) {
      c = Closing::NotOut;
    }
    // A refusal or a command left unanswered ends no way back: the printer
    // still gets the rest, each with its own time-out.
    all = all && c == Closing::Done;
  }
  running = outer;
  leftOut_ = !all;
  return all;
}

namespace {
std::mutex languageMutex;
std::function<PrinterWayBack::BoxLanguage()> sessionLanguage;
}  // namespace

void PrinterWayBack::SetSessionLanguage(std::function<BoxLanguage()> source) {
  const std::lock_guard<std::mutex> lock(languageMutex);
  sessionLanguage = std::move(source);
}

QString PrinterWayBack::LeftOutText() {
  std::function<BoxLanguage()> source;
  {
    const std::lock_guard<std::mutex> lock(languageMutex);
    source = sessionLanguage;
  }
  return LeftOutText(source ? source() : BoxLanguage::German);
}

QString PrinterWayBack::LeftOutText(BoxLanguage language) {
  switch (language) {
    case BoxLanguage::French: return QStringLiteral("L'imprimante attend dans son état PC.");
    case BoxLanguage::English: return QStringLiteral("The printer waits in its PC state.");
    case BoxLanguage::German: break;
  }
  return QStringLiteral("Der Drucker wartet im PC-Zustand.");
}

QString PrinterWayBack::LeftOutWord() { return QStringLiteral("FEHLER PC-ZUSTAND"); }

void PrinterWayBack::TellLeftOut(const QString& printer) {
  // The text is made on the window thread, where the session's language is.
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(
        app,
        [printer] {
          const QString text = printer.isEmpty() ? LeftOutText() : printer + QStringLiteral(":\n\n") + LeftOutText();
          platform::ShowMessage(platform::MessageKind::Warning, text);
        },
        Qt::QueuedConnection);
}

Closing PrinterWayBack::Command(const QByteArray& line, int timeoutMs, bool answerOptional) {
  if (running) return running->Send(line, timeoutMs, answerOptional);
  // A job's own last command: on the link in use, with no connection of the
  // way back's own.
  WayBackConnection onLink({}, 0);
  return onLink.Send(line, timeoutMs, answerOptional);
}

PrinterWayBack::Step PrinterWayBack::Confirm(QByteArray line, int timeoutMs) {
  return [line = std::move(line), timeoutMs] {
    return running ? running->Confirm(line, timeoutMs) : Closing::Unanswered;
  };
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
