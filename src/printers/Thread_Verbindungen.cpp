/*
 * Runs the printer search as a worker thread, with the other printer threads told to stop before
 * the table is touched. Execute empties the table, enters the configured network printers, then
 * probes the serial ports, so network entries occupy fixed slots and serial ones follow from slot
 * 20. The table is shared with the frame and is changed only under PrinterLockGuard, while view
 * updates go through Synchronize. The closing steps follow the catch block, so a stopped or failed
 * search still reaches them.
 */
#include "printers/Thread_Verbindungen.h"

#include "platform/MessageService.h"
#include "printers/PrinterLink.h"
#include "printers/Unitdrucker.h"

#include <QApplication>
#include <QCursor>

#include <cstdio>

Thread_Verbindungen::Thread_Verbindungen(TFrame_DruckerCore& frame)
    : WorkerThread(QStringLiteral("Verbindungen")), frame_(frame) {}

void Thread_Verbindungen::SearchStarted() {
  const bool visible = frame_.PageVisible();
  if (visible) QApplication::setOverrideCursor(Qt::WaitCursor);
  frame_.StartHeartbeat();
  PageWasVisible = visible ? 1 : 0;
}

// PageWasVisible still holds the state from SearchStarted: the view is refreshed if the page was
// visible at either end of the search, and only otherwise does the frame switch to the overview.
void Thread_Verbindungen::SearchEnded() {
  const bool visible = frame_.PageVisible();
  if (visible) platform::Beep(platform::BeepKind::Information);
  frame_.StopHeartbeat();
  if (PageWasVisible || visible)
    frame_.RefreshView();
  else
    frame_.SwitchToOverview();
  frame_.EnableAfterAction();
  if (visible && QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

void Thread_Verbindungen::ShowSearchWizard() { frame_.ShowSearchWizard(); }

void Thread_Verbindungen::emptyTable() {
  for (int i = 0; i < kPrinterSlots; ++i) {
    PrinterLockGuard lock(frame_);
    struct_Verbindung& p = frame_.Printers[i];
    // The group target survives the reset by slot, not by printer: whatever is entered in this
    // slot next inherits it.
    const QString target = p.GroupTarget;
    p = struct_Verbindung();
    p.GroupTarget = target;
    p.Port = -1;
    p.StateCode = 0;
    p.CliLevel = -1;
  }
  if (frame_.Counters.ArrangeRows) Synchronize(frame_.Counters.ArrangeRows);
}

void Thread_Verbindungen::enterNetwork() {
  const ConnectionSettings settings = frame_.ReadConnectionSettings ? frame_.ReadConnectionSettings() : ConnectionSettings{};
  const struct_LAN* lans[2] = {&settings.Lan1, &settings.Lan2};
  for (int c = 0; c < 2; ++c) {
    const struct_LAN& lan = *lans[c];
    const int port = LanPortNumber(lan.Port);
    for (int e = 0; e < 10 && !Terminated(); ++e) {
      if (!lan.Active || lan.Names[e].trimmed().isEmpty()) continue;
      PrinterLockGuard lock(frame_);
      // The slot follows from the position in the settings, so an empty name leaves a gap and
      // moves no other printer. The third name of the second network (c = 1, e = 2) goes to slot
      // 12.
      struct_Verbindung& p = frame_.Printers[c * 10 + e];
      p.Present = 1;
      p.Location = lan.Locations[e];
      p.Name = lan.Names[e];
      p.Interface = c == 0 ? QStringLiteral("LAN1") : QStringLiteral("LAN2");
      p.Address = QStringLiteral("0.0.0.0");
      p.Port = port;
    }
    // The guard above ends with each entry, so this thread doesn't hold the table lock while it
    // waits for the GUI step.
    if (frame_.Counters.ArrangeRows) Synchronize(frame_.Counters.ArrangeRows);
  }
}

void Thread_Verbindungen::probeSerialPorts() {
  const ConnectionSettings settings = frame_.ReadConnectionSettings ? frame_.ReadConnectionSettings() : ConnectionSettings{};
  if (settings.ComEnabled != 1 || Terminated()) return;
  LinkKind = 0;
  int next = 20;
  // Ten serial slots (20..29); once they are full the remaining ports are
  // not probed, so nothing is ever written beyond the table.
  for (unsigned n = 1; n <= 256 && next < kPrinterSlots && !Terminated(); ++n) {
    const std::int32_t h = ComPortOpen(n);
    if (h == -1) continue;
    LinkHandle = h;
    QByteArray reply;
    bool answered = false;
    if (ComPortConfigure(h, 115200) == 0)
      answered = LinkSendCommand(h, QByteArray("ZEVU.HOSTNAME"), reply, CommandTimeoutMs) == 0;
    const QString com = QStringLiteral("COM%1").arg(n);
    // The next slot is used up only when a printer is entered: if just COM3 and COM7 answer, they
    // get slots 20 and 21.
    auto enter = [&](const QString& name) {
      PrinterLockGuard lock(frame_);
      struct_Verbindung& p = frame_.Printers[next++];
      p.Present = 1;
      p.Location = com;
      p.Name = name;
      p.Interface = QStringLiteral("COM");
      p.Address = com;
      p.Port = static_cast<int>(n);
    };
    // A reply beginning with "Fehler" still proves that something answers on the port, so it is
    // entered below under its port name. A silent port, or one that could not be configured, is
    // left out.
    if (answered && !reply.startsWith("Fehler")) {
      char line[10000] = {0};
      // Only the first line becomes the name, and the width leaves room for the terminating zero.
      // An empty reply, or one starting with a line break, matches nothing and enters no printer.
      if (std::sscanf(reply.constData(), "%9999[^\r\n]", line) == 1 && line[0]) {
        enter(QString::fromLatin1(line));
        Synchronize([this] { frame_.BuildView(); });
      }
    } else if (answered) {
      enter(com);
      if (frame_.Counters.ArrangeRows) Synchronize(frame_.Counters.ArrangeRows);
    }
    ComPortClose(h);
    LinkHandle = 0;
    QThread::msleep(10);
  }
  LinkKind = -1;
}

void Thread_Verbindungen::Execute() {
  try {
    Synchronize([this] { SearchStarted(); });
    for (int kind : {WorkerThreadKind::Address, WorkerThreadKind::Download, WorkerThreadKind::Restore,
                     WorkerThreadKind::Status, WorkerThreadKind::Xcom}) {
      // One failure ends the search, but the loop still goes through the remaining threads.
      if (frame_.ControlThread(kind, 0) < 0) {
        Terminate();
        platform::Beep(platform::BeepKind::Error);
      }
    }
    emptyTable();
    if (!Terminated()) enterNetwork();
    probeSerialPorts();

    bool any = false;
    {
      PrinterLockGuard lock(frame_);
      for (const auto& p : frame_.Printers) any = any || p.Present;
    }
    if (!any) {
      {
        PrinterLockGuard lock(frame_);
        struct_Verbindung& p = frame_.Printers[kPrinterSlots - 1];
        p.Location = QStringLiteral("DUMMY");
        p.Name = QStringLiteral("DUMMY");
        p.Interface.clear();
        p.Address.clear();
        p.Port = -1;
        p.Present = 1;
      }
      Synchronize([this] { frame_.BuildView(); });
      // A search told to stop (a new search, the program's end) leaves the
      // placeholder but opens no window: nobody may be there to close it.
      // Asked on the GUI thread, as the step runs: the program's end may ask
      // for the stop while the step waits to be run.
      Synchronize([this] {
        if (!Terminated()) ShowSearchWizard();
      });
    }
  } catch (...) {
  }
  if (frame_.DisconnectPrinter() < 0) platform::Beep(platform::BeepKind::Error);
  for (int kind : {WorkerThreadKind::Address, WorkerThreadKind::Status})
    if (frame_.ControlThread(kind, 1) < 0) frame_.FatalStartFailure();
  Synchronize([this] { SearchEnded(); });
}
