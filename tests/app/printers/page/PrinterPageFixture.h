#pragma once
// The printer page in the running program, with its worker threads stopped
// so that the rows hold exactly the printers a test puts into the table.
#include "app/AppFixture.h"
#include "common/MainWindowAccess.h"
#include "app/main/PageFrames.h"
#include "app/printers/UnitFrameDrucker.h"
#include "app/counters/UnitZaehler.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include <vector>

namespace printerpagetest {

struct Popup {
  QMenu* menu;
  QPoint at;
};

class PrinterPageFixture : public apptest::AppFixture {
 protected:
  void startPage() {
    start();
    d = mainWindow().FrameDrucker();
    ASSERT_NE(d, nullptr);
    // The start-up search ends by itself; then the page is ours alone.
    ASSERT_TRUE(apptest::pumpUntil([&] { return !d->HeartbeatRunning() && d->Panel_Aktion->isEnabled(); }, 20000));
    for (int k = 0; k < WorkerThreadKind::Count; ++k) d->ControlThread(k, 0);
    {
      PrinterLockGuard lock(*d);
      for (auto& p : d->Printers) p = struct_Verbindung();
    }
    for (auto& w : d->Counters.PrinterCounter) w = 0;
    for (auto& w : d->Counters.RemoteRequest) w = 0;
    d->PopupAt = [this](QMenu* m, const QPoint& at) { popups.push_back({m, at}); };
    mainWindow().SpeedButton_DruckerClick(Form_Main);
    recorder.clear();
  }
  void present(int slot, const QString& location, const QString& state = QStringLiteral("Stop")) {
    PrinterLockGuard lock(*d);
    struct_Verbindung& p = d->Printers[slot];
    p.Present = 1;
    p.Location = location;
    p.Name = QStringLiteral("Drucker %1").arg(slot);
    p.StateText = state;
    p.Interface = QStringLiteral("LAN1");
    p.Address = QStringLiteral("127.0.0.1");
  }
  bool marked(int slot) {
    PrinterLockGuard lock(*d);
    return d->Printers[slot].Marked != 0;
  }
  QString target(int slot) {
    PrinterLockGuard lock(*d);
    return d->Printers[slot].GroupTarget;
  }
  void setTarget(int slot, const QString& path) {
    PrinterLockGuard lock(*d);
    d->Printers[slot].GroupTarget = path;
  }
  // An (empty) group file under the groups folder.
  QString groupFile(const QString& name) {
    const QString folder = root.path() + QStringLiteral("/GROUPS/Eier");
    QDir().mkpath(folder);
    QFile f(folder + QLatin1Char('/') + name);
    f.open(QIODevice::WriteOnly);
    f.write("V06.00\r\n");
    return f.fileName();
  }

  TFrame_Drucker* d = nullptr;
  std::vector<Popup> popups;
};

}  // namespace printerpagetest
