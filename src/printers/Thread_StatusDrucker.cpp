#include "printers/Thread_StatusDrucker.h"


#include "model/GroupFile.h"
#include "platform/MessageService.h"
#include "platform/Settings.h"
#include "printers/PrinterFileTransfer.h"
#include "printers/PrinterLink.h"
#include "printers/PrinterWayBack.h"
#include "printers/Unitdrucker.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>

#include <cstdio>
#include <tuple>
#include <utility>

namespace {

bool refused(const QByteArray& reply) { return reply.startsWith("Fehler"); }

// Reads a reply with a scanf format; the number of fields read (0 for none).
template <typename... T>
int scan(const QByteArray& reply, const char* format, T*... fields) {
  const int n = std::sscanf(reply.constData(), format, fields...);
  return n < 0 ? 0 : n;
}

}  // namespace

Thread_StatusDrucker::Thread_StatusDrucker(TFrame_DruckerCore& frame)
    : WorkerThread(QStringLiteral("StatusDrucker")), frame_(frame) {
  static_assert(std::tuple_size_v<decltype(silentLastVisit_)> == kPrinterSlots);
  silentLastVisit_.fill(true);
  silentVisitMs_.fill(-1);
}

bool Thread_StatusDrucker::send(const QByteArray& command, QByteArray& reply) {
  reply.clear();
  if (skipping()) return false;
  LinkLockGuard lock;
  const bool answered = LinkSendCommand(LinkHandle.load(), command, reply, CommandTimeoutMs) == 0;
  if (inVisit_) {
    if (!answered && (replyLost_ || silentLastVisit_[Slot])) visitSilent_ = true;
    replyLost_ = !answered;
  }
  return answered;
}

void Thread_StatusDrucker::send(const QByteArray& command) {
  QByteArray ignored;
  send(command, ignored);
}

void Thread_StatusDrucker::pause(int ms) { Pause(ms); }

int Thread_StatusDrucker::cliLevel() {
  PrinterLockGuard lock(frame_);
  return frame_.Printers[Slot].CliLevel;
}

int Thread_StatusDrucker::stateCode() {
  PrinterLockGuard lock(frame_);
  return frame_.Printers[Slot].StateCode;
}

QString Thread_StatusDrucker::StateName(int code) const {
  const char* name = "?";
  switch (code) {
    case 5: name = "Standby"; break;
    case 10: name = "Aufstarten"; break;
    case 20: name = "Datum Update"; break;
    case 30: name = "Benutzer Eingabe"; break;
    case 40: name = "Druckkopf Update"; break;
    case 45: name = "Daten Laden"; break;
    case 50: name = "PC"; break;
    case 60: name = "Stop"; break;
    case 70: name = "Drucken"; break;
    case 80: name = "Fehler"; break;
    case 90: name = "Schlafen"; break;
    case 100: name = "FirmwareLoader AP"; break;
    case 110: name = "FirmwareLoader FL"; break;
    default: break;
  }
  QString text = frame_.UiText(QString::fromUtf8(name));
  if (code == 60 || code == 70) {
    ZaehlerWords& c = frame_.Counters;
    if (c.ObjectCount[Slot].load() == 1) {
      const QString word = c.CounterWord ? c.CounterWord() : QStringLiteral("Zähler");
      if (c.ObjectOwner[Slot].load() == frame_.PcIdentity)
        text = QStringLiteral("%1 (%2 %3)").arg(text, word).arg(c.PrinterCounter[Slot].load());
      else
        text = QStringLiteral("%1 (%2 ext PC)").arg(text, word);
    }
  }
  return text;
}

void Thread_StatusDrucker::SetStateText(const QString& text, int code) {
  static const char* const dots[4] = {"", ".", "..", "..."};
  const QString shown = text + QLatin1String(dots[Phase & 3]);
  bool changed = false;
  {
    PrinterLockGuard lock(frame_);
    struct_Verbindung& p = frame_.Printers[Slot];
    p.StateCode = code;
    if (p.StateText != shown) {
      p.StateText = shown;
      changed = true;
    }
  }
  // Only this printer's row shows what changed. The poll goes on meanwhile:
  // rows that change close together are shown in one repaint.
  if (changed) frame_.RefreshPrinterRowSoon(Slot);
}

void Thread_StatusDrucker::SetGroupActual(const QString& text) {
  bool changed = false;
  {
    PrinterLockGuard lock(frame_);
    if (frame_.Printers[Slot].GroupActual != text) {
      frame_.Printers[Slot].GroupActual = text;
      changed = true;
    }
  }
  if (changed) frame_.RefreshPrinterRowSoon(Slot);
}

void Thread_StatusDrucker::PollState() {
  QByteArray reply;
  const bool answered = send("STATUS 0", reply);
  const bool lostBefore = std::exchange(stateReplyLost_[Slot], !answered && !skipping());
  if (!answered) {
    // One lost reply says nothing of the state: the row keeps what it shows
    // until the printer answers, or is found silent, or loses the next
    // state reply too. A printer that answered its state in this visit is
    // not shown switched off by it: the next visit tells.
    if (inVisit_ && ((!visitSilent_ && !lostBefore) || stateAnswered_)) return;
    stateReplyLost_[Slot] = false;
    return SetStateText(frame_.UiText(QStringLiteral("Ausgeschaltet")), 0);
  }
  if (inVisit_) stateAnswered_ = true;
  if (refused(reply)) return SetStateText(frame_.UiText(QStringLiteral("?")), 0);
  unsigned s = 0, x = 0, y = 0;
  char word[64] = {0};
  const int fields = scan(reply, "%u %63s %u %u", &s, word, &x, &y);
  const QString serviceWord = platform::Settings::instance().serviceWord();
  if ((fields != 2 && fields != 3) || QString::fromLatin1(word) != serviceWord)
    return SetStateText(QStringLiteral("NICHT KOMPATIBEL"), 0);

  const int state = static_cast<int>(s);
  unsigned e = 0, sb = 0;
  if (!send("ENABLE", reply) || scan(reply, "%u", &e) != 1) return SetStateText(StateName(state), state);
  if (cliLevel() >= 4) {
    if (!send("STANDBY", reply) || scan(reply, "%u", &sb) != 1) return SetStateText(StateName(state), state);
  }
  int d = state;
  if (e == 0 && sb == 0) {
    if (state == 5 || state == 70) d = 60;
    else if (state == 80) return ShowErrorState(state);
  } else if (e == 0 && sb == 1) {
    if (state == 60 || state == 70 || state == 80) d = 5;
  } else if (e == 1 && sb == 0) {
    if (state == 5 || state == 60) d = 70;
    else if (state == 80) d = 60;
  } else {
    return SetStateText(frame_.UiText(QStringLiteral("?")), 0);
  }
  SetStateText(StateName(d), d);
}

void Thread_StatusDrucker::ShowErrorState(int s) {
  QByteArray reply;
  int a = 0, b = 0;
  const QString name = StateName(s);
  if (!send("ERROR 0", reply) || refused(reply) || scan(reply, "%d %d", &a, &b) != 2) return SetStateText(name, s);
  if (a > 0) return SetStateText(QString::asprintf("%s - E%02X", name.toUtf8().constData(), a), s);
  if (b > 0) return SetStateText(QString::asprintf("%s - E%02X", name.toUtf8().constData(), b), s);
  SetStateText(name, s);
}

void Thread_StatusDrucker::ReadCliLevel() {
  QByteArray reply;
  if (!send("CLI", reply)) return;
  int level = 0;
  if (!refused(reply)) {
    if (scan(reply, "%d", &level) != 1) return;
    // Every level a printer reports is kept (a negative one as 0): the
    // features of level 4 and above depend on it.
    if (level < 0) level = 0;
  }
  PrinterLockGuard lock(frame_);
  frame_.Printers[Slot].CliLevel = level;
  frame_.Printers[Slot].DateChangeTypes = level >= 4 ? 1 : 0;
}

void Thread_StatusDrucker::ReadLimits() {
  QByteArray reply;
  if (!send("MAXDF", reply)) return;
  int type = 0, fields = 4, textSlots = 96, length = 490;
  if (refused(reply)) {
    fields = 2;
    textSlots = 32;
  } else {
    int n1 = 0, n2 = 0, n3 = 0;
    const int n = scan(reply, "%d %d %d", &n1, &n2, &n3);
    if (n == 0) return;
    if (n >= 2) type = n2;
    if (n == 3) length = n3;
  }
  PrinterLockGuard lock(frame_);
  struct_Verbindung& p = frame_.Printers[Slot];
  p.MaxDateType = type;
  p.MaxDateFields = fields;
  p.TextSlots = textSlots;
  p.MaxTextLength = length;
}

void Thread_StatusDrucker::ReadGroupName() {
  int textSlots;
  {
    PrinterLockGuard lock(frame_);
    textSlots = frame_.Printers[Slot].TextSlots;
  }
  // A printer silent in this visit sends no file either: the fetch fails.
  if (skipping()) return SetGroupActual(QStringLiteral("?"));
  // Nor is the file asked for right after a lost reply: were the printer
  // silent from there on, the fetch would wait out the network's whole read
  // limit. The group shown stays until the next visit reads it.
  if (inVisit_ && replyLost_) return;
  const QByteArray printerFile = textSlots == 32 ? QByteArray("GROUP.ZIP") : QByteArray("BACKUP0\\GROUP.ZIP");
  // Fetched on every visit and read at once: it is kept in memory, not
  // written to the temporary folder and read back. Only its head is used,
  // but the printer sends a file whole; one larger than any group file is
  // cut off as it arrives and shows as unknown.
  QByteArray bytes;
  std::int32_t r;
  bool network;
  {
    LinkLockGuard lock;
    network = LinkKind.load() == 1;
    // Over the network the size may be waited for up to the read limit (30 s),
    // which a download or a backup needs. A printer's file store may take
    // seconds to start a file, on every visit, while its commands are
    // answered at once: the size is waited for as long as any transfer's
    // reply, and no longer, so that a reply really lost holds up neither
    // this printer's Stop nor the other rows beyond that.
    r = LinkFetchBytes(bytes, printerFile, frame_.TmpFolder() + QStringLiteral("GROUP.GW5"), groupfile::kMaxBytes,
                       LinkTiming().transferTimeoutMs);
  }
  // A size that did not come is a reply lost, as for a command; the printer
  // has answered this visit up to the fetch, so the loss alone says it is
  // not silent: only an exchange after it that goes unanswered too does.
  const bool lost = network && r == -3;
  if (inVisit_) replyLost_ = lost;
  // The network transfer closes the connection on a refused file or a size
  // that is none (-5), since the rest of the file is still coming: the visit
  // goes on over a new one. After a size that did not come in time the link
  // takes the new one itself, as after any reply not come in time.
  if ((r == kLinkFileTooLarge || r == -5) && network) frame_.ConnectPrinter(Slot);
  QStringList lines;
  if (r != 0 || groupfile::SplitLines(bytes, lines) != groupfile::Status::Ok)
    return SetGroupActual(QStringLiteral("?"));
  const groupfile::Layout* layout = groupfile::LayoutOf(lines.value(0));
  const int line = layout ? layout->nameLine : -1;
  if (line < 0 || line >= lines.size()) return SetGroupActual(QStringLiteral("?"));
  SetGroupActual(lines[line] + QStringLiteral(".gw5"));
}

// ---------------------------------------------------------------- counters

void Thread_StatusDrucker::StorePrinterCount(std::int32_t count) {
  ZaehlerWords& c = frame_.Counters;
  bool changed;
  {
    std::lock_guard<std::mutex> lock(c.CountLock);
    const std::uint32_t owner = c.ObjectOwner[Slot].load();
    const int counter = c.PrinterCounter[Slot].load();
    if ((owner != 0 && owner != frame_.PcIdentity) || counter < 1 || counter > kCounterCount) return;
    changed = c.PrinterCount[counter - 1][Slot].exchange(count) != count;
  }
  if (changed) refreshCounterRows();
}

void Thread_StatusDrucker::refreshCounterRows() {
  ZaehlerWords& c = frame_.Counters;
  if (c.RefreshRows && (!c.RowsChanged || c.RowsChanged())) Synchronize(c.RefreshRows);
}

void Thread_StatusDrucker::ReadCounterObject() {
  ZaehlerWords& c = frame_.Counters;
  const int counter = c.PrinterCounter[Slot].load();
  if (counter < 0 || counter > kCounterCount) return;
  if (cliLevel() < 3) {
    c.ObjectOwner[Slot] = 0;
    c.ObjectCount[Slot] = 0;
    return StorePrinterCount(0);
  }
  QByteArray reply;
  if (!send("COUNTER.OBJEKT", reply) || refused(reply)) return;
  unsigned owner = 0, count = 0, f4 = 0;
  int f3 = 0, printed = 0;
  if (scan(reply, "%u%u%d%u%d", &owner, &count, &f3, &f4, &printed) != 5) return;
  c.ObjectOwner[Slot] = owner;
  c.ObjectCount[Slot] = count;
  StorePrinterCount(printed);
}

void Thread_StatusDrucker::ControlCounterObject() {
  ZaehlerWords& c = frame_.Counters;
  const std::uint32_t owner = c.ObjectOwner[Slot].load();
  if (cliLevel() < 3 || (owner != 0 && owner != frame_.PcIdentity)) return;
  const int counter = c.PrinterCounter[Slot].load();
  if (counter < 1 || counter > kCounterCount) return StopCounterObjectIfActive();
  switch (c.CounterState[counter - 1].load()) {
    case 1: return StartCounterObject();
    case 2:
    case 3:
      if (owner == frame_.PcIdentity) return SetCounterObjectTarget(c.ObjectTarget[Slot].load());
      return StartCounterObject();
    case 4: return StopCounterObject();
    default: return StopCounterObjectIfActive();
  }
}

void Thread_StatusDrucker::StartCounterObject() {
  // A counter started goes with its enable switch, a stop coming between
  // them included.
  QByteArray reply;
  const bool started = send("COUNTER.OBJEKT 0 1 0 1 0 " + QByteArray::number(frame_.PcIdentity), reply);
  const int state = stateCode();
  if (state == 5) sendOrOwe(started, {"STANDBY 0", "ENABLE 1"});
  else if (state != 80) sendOrOwe(started, {"ENABLE 1"});
}

void Thread_StatusDrucker::sendOrOwe(bool owed, const QList<QByteArray>& lines) {
  if (!owed) {
    for (const QByteArray& line : lines) send(line);
    return;
  }
  std::vector<printers::PrinterWayBack::Step> steps;
  for (const QByteArray& line : lines)
    steps.push_back([this, line] { return printers::PrinterWayBack::Command(line, CommandTimeoutMs); });
  printers::PrinterWayBack wayBack;
  wayBack.Owe(std::move(steps));
  wayBack.Run();
}

void Thread_StatusDrucker::SetCounterObjectTarget(std::int32_t target) {
  send("COUNTER.OBJEKT " + QByteArray::number(frame_.PcIdentity) + " 1 " + QByteArray::number(std::max(0, target)));
}

void Thread_StatusDrucker::StopCounterObject() {
  const int state = stateCode();
  if (state != 5 && state != 80) send("ENABLE 0");
  send("COUNTER.OBJEKT " + QByteArray::number(frame_.PcIdentity) + " 0 0 1 0 0");
}

void Thread_StatusDrucker::StopCounterObjectIfActive() {
  if (frame_.Counters.ObjectCount[Slot].load() != 0) StopCounterObject();
}

void Thread_StatusDrucker::ReleaseCounterObject() {
  ZaehlerWords& c = frame_.Counters;
  const int counter = c.PrinterCounter[Slot].load();
  if (counter < 1 || counter > kCounterCount) return;
  const int state = c.CounterState[counter - 1].load();
  if (cliLevel() < 3 || state == 0 || state == 1 || state == 4) {
    c.ObjectOwner[Slot] = 0;
    c.ObjectCount[Slot] = 0;
    StorePrinterCount(0);
  }
}

void Thread_StatusDrucker::ResetPrinterCount() {
  ZaehlerWords& c = frame_.Counters;
  const std::uint32_t owner = c.ObjectOwner[Slot].load();
  const int counter = c.PrinterCounter[Slot].load();
  if (cliLevel() < 3 || (owner != 0 && owner != frame_.PcIdentity) || counter < 1 || counter > kCounterCount) return;
  const int state = c.CounterState[counter - 1].load();
  if (state != 2 && state != 3) StorePrinterCount(0);
}

// ----------------------------------------------------------- remote control

void Thread_StatusDrucker::ExecuteRemoteRequest() {
  int state, level;
  {
    PrinterLockGuard lock(frame_);
    state = frame_.Printers[Slot].StateCode;
    level = frame_.Printers[Slot].CliLevel;
  }
  std::atomic<std::int32_t>& request = frame_.Counters.RemoteRequest[Slot];
  // A request whose commands this visit no longer sends (the printer found
  // silent) stays for the next visit that reaches the printer, and is
  // carried out from the state found then, unless it has outlived its bound
  // by then (dropOutlivedRequest).
  if (skipping()) return;
  switch (request.load()) {
    case 1:
      send(level < 4 ? "ENABLE 0" : "STANDBY 1");
      break;
    case 2:
      send(state == 5 ? "STANDBY 0" : state == 80 ? "ENABLE 1" : "ENABLE 0");
      break;
    case 3: {
      // The standby switch taken off goes with the enable switch.
      QByteArray reply;
      const bool standbyOff = state == 5 && send("STANDBY 0", reply);
      if (state == 5 && !standbyOff && skipping()) return;
      sendOrOwe(standbyOff, {"ENABLE 1"});
      break;
    }
    default:
      return;
  }
  request = 0;
}

void Thread_StatusDrucker::dropOutlivedRequest(bool foundSilent) {
  ZaehlerWords& c = frame_.Counters;
  std::int32_t request = c.RemoteRequest[Slot].load();
  std::int64_t& since = silentVisitMs_[Slot];
  if (request == 0 || !foundSilent) {
    since = -1;
    return;
  }
  const std::int64_t now = c.Clock();
  // Counted from the first visit after the pick that found the printer
  // silent; a visit of an earlier run of the poll is no such visit (the
  // rest between them is not the printer's silence).
  if (since >= 0 && since >= c.RemoteRequestAskedMs[Slot].load())
    c.RemoteRequestSilentMs[Slot].fetch_add(std::max<std::int64_t>(now - since, 0));
  since = now;
  if (c.RemoteRequestSilentMs[Slot].load() <= RemoteRequestBoundMs) return;
  // One asked anew meanwhile is the user's latest wish, and stays.
  if (!c.RemoteRequest[Slot].compare_exchange_strong(request, 0)) return;
  since = -1;
  const QString word = frame_.UiText(QString::fromLatin1(request == 1 ? "Standby" : request == 3 ? "Drucken" : "Stop"));
  const QString printer = frame_.PrinterTitle(Slot);
  QString text;
  switch (frame_.SessionLanguage()) {
    case TFrame_DruckerCore::BoxLanguage::German:
      text = QStringLiteral("\"%1\" wurde nicht an den Drucker %2 gesendet: er hat %3 Minuten lang nicht "
                            "geantwortet.");
      break;
    case TFrame_DruckerCore::BoxLanguage::French:
      text = QStringLiteral("\"%1\" n'a pas été envoyé à l'imprimante %2 : elle n'a pas répondu pendant %3 "
                            "minutes.");
      break;
    case TFrame_DruckerCore::BoxLanguage::English:
      text = QStringLiteral("\"%1\" was not sent to the printer %2: it did not answer for %3 minutes.");
      break;
  }
  text = text.arg(word, printer).arg(RemoteRequestBoundMs / 60000);
  // Shown from the event loop: the poll of the other printers does not wait
  // for the user to close the box.
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(
        app, [text] { platform::ShowMessage(platform::MessageKind::Warning, text); }, Qt::QueuedConnection);
}

// ---------------------------------------------------------------- the body

void Thread_StatusDrucker::counterSteps() {
  ZaehlerWords& c = frame_.Counters;
  if (c.UpdateTotals && (!c.TotalsChanged || c.TotalsChanged())) Synchronize(c.UpdateTotals);
  if (Terminated()) return;
  if (c.RefreshCounters) c.RefreshCounters();
  if (Terminated()) return;
  refreshCounterRows();
}

void Thread_StatusDrucker::connectedSequence() {
  const std::function<void()> steps[] = {
      [this] { PollState(); },          [this] { ReadCliLevel(); },         [this] { ReadLimits(); },
      [this] { ReadGroupName(); },      [this] { ReadCounterObject(); },    [this] { counterSteps(); },
      [this] { ControlCounterObject(); }, [this] { ReadCounterObject(); }, [this] { ExecuteRemoteRequest(); },
      [this] { PollState(); },          [this] { frame_.DisconnectPrinter(); }, [this] { pause(10); },
  };
  inVisit_ = true;
  visitSilent_ = false;
  replyLost_ = false;
  stateAnswered_ = false;
  struct VisitEnd {
    Thread_StatusDrucker* t;
    ~VisitEnd() {
      t->inVisit_ = false;
      t->silentLastVisit_[t->Slot] = t->visitSilent_;
    }
  } end{this};
  for (const auto& step : steps) {
    if (Terminated()) return;
    step();
  }
}

void Thread_StatusDrucker::unreachableSequence() {
  // The user's switch stays: it waits for a printer whose call goes
  // unanswered (switched off, its cable pulled) as for a silent one, within
  // the same bound and with the same box when dropped (RunPass).
  const std::function<void()> steps[] = {
      [this] { SetStateText(frame_.UiText(QStringLiteral("Ausgeschaltet")), 0); },
      [this] { SetGroupActual(QString()); },
      [this] { ReleaseCounterObject(); },
      [this] { counterSteps(); },
      [this] { ResetPrinterCount(); },
      [this] { silentLastVisit_[Slot] = true; },
  };
  for (const auto& step : steps) {
    if (Terminated()) return;
    step();
  }
}

int Thread_StatusDrucker::RunPass() {
  Phase = (Phase + 1) % 4;
  int connected = 0;
  for (Slot = 0; Slot < kPrinterSlots && !Terminated(); ++Slot) {
    bool present;
    QString address;
    {
      PrinterLockGuard lock(frame_);
      present = frame_.Printers[Slot].Present != 0;
      address = frame_.Printers[Slot].Address.trimmed();
    }
    if (!present || address == QLatin1String("0.0.0.0")) {
      frame_.Counters.RemoteRequest[Slot] = 0;
      continue;
    }
    if (address.isEmpty()) {
      unreachableSequence();
      if (!Terminated()) dropOutlivedRequest(true);
      pause(10);
      continue;
    }
    const int r = frame_.ConnectPrinter(Slot);
    bool silent = true;
    if (r == 1) {
      ++connected;
      connectedSequence();
      silent = silentLastVisit_[Slot];
    } else if (r == -30) {
      SetStateText(QStringLiteral("Besetzt"), 0);
    } else {
      unreachableSequence();
    }
    if (!Terminated()) dropOutlivedRequest(silent);
  }
  Slot = std::min(Slot, kPrinterSlots - 1);
  return connected;
}

void Thread_StatusDrucker::Execute() {
  try {
    if (!Terminated() && !frame_.StopActivityThreads()) Terminate();
    while (!Terminated()) {
      if (RunPass() == 0) pause(100);
    }
  } catch (...) {
  }
  if (frame_.DisconnectPrinter() < 0) platform::Beep(platform::BeepKind::Error);
}
