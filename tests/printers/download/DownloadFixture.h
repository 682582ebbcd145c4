#pragma once
// One printer served by the simulator (loopback TCP or a pseudo-terminal),
// a temporary group folder with print texts, and a download thread run to
// its end as the program runs it.
#include "model/files/FileFixtures.h"
#include "common/MgmtFixture.h"
#include "PrinterSim.h"
#include "SimDownloadCommands.h"
#include "SimPrinterState.h"
#include "common/TempDir.h"
#include "platform/GuiDispatch.h"
#include "platform/MessageService.h"
#include "platform/PortMap.h"
#include "platform/Settings.h"
#include "printers/PrinterLink.h"
#include "printers/Thread_DownloadDT.h"
#include "printers/UnitServiceEthernet.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <QThread>

#include <functional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

// Stands in for the address resolver and the status poller, which would
// talk to the simulated printer on their own: runs until it is stopped.
// A thread told to hold on ignores the stop until it is let go.
class IdleThread : public platform::WorkerThread {
 public:
  explicit IdleThread(std::atomic<bool>* hold = nullptr) : WorkerThread(QStringLiteral("Idle")), hold_(hold) {}
  ~IdleThread() override {
    Terminate();
    WaitFor();
  }

 protected:
  void Execute() override {
    while (!Terminated() || (hold_ && hold_->load())) QThread::msleep(2);
  }

 private:
  std::atomic<bool>* hold_;
};

// The printer table with the page's hooks recorded: the state texts each row
// showed, the group hooks of the read-back and the page's lock and unlock.
class SequenceTable : public TestTable {
 public:
  SequenceTable() {
    SetThreadFactory(WorkerThreadKind::Address, [this] { return new IdleThread(&holdIdle); });
    SetThreadFactory(WorkerThreadKind::Status, [this] { return new IdleThread(&holdIdle); });
  }
  void RowChanged(int slot) override {
    for (int id : {int(PrinterFieldId::SaveStateText), int(PrinterFieldId::OpenStateText)}) {
      const QString text = Rows[slot].Labels[id - 3].mid(1);
      auto& seen = id == PrinterFieldId::SaveStateText ? saveStates : openStates;
      auto& last = id == PrinterFieldId::SaveStateText ? lastSave_[slot] : lastOpen_[slot];
      if (text != last) {
        last = text;
        seen.emplace_back(slot, text);
        if (onState) onState(slot, text);
      }
    }
  }
  void StartHeartbeat() override { heartbeat = true; }
  void StopHeartbeat() override { heartbeat = false; }
  void LockPageForAction() override { ++locks; }
  void EnableAfterAction() override { ++unlocks; }
  void SetBusyCursor(bool b) override { busy = b; }
  void FatalStartFailure() override { ++fatal; }
  void CloseGroupForReadBack() override { ++groupsClosed; }
  int OpenReadBackGroup(const QString& path) override {
    opened << path;
    return openResult;
  }
  // The texts a slot's state showed, in order.
  QStringList states(int slot, bool save) const {
    QStringList l;
    for (const auto& [s, text] : save ? saveStates : openStates)
      if (s == slot) l << text;
    return l;
  }

  std::vector<std::pair<int, QString>> saveStates, openStates;
  std::function<void(int, const QString&)> onState;
  std::atomic<bool> holdIdle{false};
  int locks = 0, unlocks = 0, fatal = 0, groupsClosed = 0, openResult = 0;
  bool busy = false;
  QStringList opened;

 private:
  std::array<QString, kPrinterSlots> lastSave_, lastOpen_;
};

class DownloadTest : public ::testing::Test {
 protected:
  void startPrinter(bool serial, int textSlots = 96) {
    LinkLockCreate();
    LinkKind = -1;
    saved_ = LinkTiming();
    LinkTiming().failurePauseMs = 0;
    word = platform::Settings::instance().serviceWord().toLatin1();
    state.edit([&](printersim::SimPrinterState::Values& v) {
      v.word = word;
      v.state = 60;
    });
    if (serial) {
      ASSERT_TRUE(sim.startPty());
      ASSERT_TRUE(sim.linkAsComPort(platform::portLinkFolder(), 12));
      t.present(slot, "COM", "EIER1", 12);
      t.Printers[slot].Address = "COM12";
    } else {
      FormServiceEthernet().setDataReadTimeoutMs(2000);
      ASSERT_TRUE(sim.startTcp());
      t.present(slot, "LAN1", "127.0.0.1", sim.tcpPort());
      t.Printers[slot].Address = "127.0.0.1";
    }
    auto& p = t.Printers[slot];
    p.TextSlots = textSlots;
    p.MaxTextLength = 490;
    p.MaxDateFields = 4;
    p.MaxDateType = 9;
    p.DateChangeTypes = 9;
    started_ = true;
  }
  void TearDown() override {
    // A box a download showed from the event loop is this test's.
    QCoreApplication::processEvents();
    if (!started_) return;
    t.DisconnectPrinter();
    sim.stop();
    FormServiceEthernet().setDataReadTimeoutMs(30000);
    LinkTiming() = saved_;
  }

  // Writes print texts "T<i>.w56" and a V06.00 group file naming them.
  QString writeGroup(int type, const std::vector<std::function<void(TFrame_Drucktext&)>>& fills,
                     const QString& nameOverride = QString()) {
    QStringList lines = {"V06.00", "-", QString::number(type), "Gruppe", QString::number(fills.size()), "490", "0",
                         "0", "", "-"};
    for (size_t i = 0; i < fills.size(); ++i) {
      TFrame_Drucktext f;
      fills[i](f);
      const QString name = QStringLiteral("T%1.w56").arg(i + 1);
      EXPECT_EQ(f.WritePrintTextFile(dir.filePath(name)), 0);
      lines << (nameOverride.isEmpty() ? name : nameOverride);
    }
    lines << "";
    const QString path = dir.filePath("Gruppe.gw5");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(lines.join("\r\n").toLatin1() + "\r\n");
    return path;
  }

  // Runs a download of the group into the printer; returns the outcome word.
  // `setup` may change the thread before it starts.
  QString download(const QString& group, const std::function<void(Thread_DownloadDT&)>& setup = {}) {
    const auto th = startDownload(group, setup);
    EXPECT_TRUE(th->WaitFor(60000));
    return t.GetProgressText();
  }
  // Starts a download of the group into the printer over the open link (it
  // connects first when the printer is not connected); the caller ends it.
  std::unique_ptr<Thread_DownloadDT> startDownload(const QString& group,
                                                   const std::function<void(Thread_DownloadDT&)>& setup = {}) {
    t.DownloadGroupPath = group;
    if (t.GetConnectedPrinter() != slot) EXPECT_EQ(t.ConnectPrinter(slot), 1);
    sim.clearLog();
    auto th = std::make_unique<Thread_DownloadDT>(t, slot);
    th->StatusPauseMs = 5;
    if (setup) setup(*th);
    th->Resume();
    return th;
  }
  // The printer as each case of a table finds it: printing, its switch on,
  // no fault, and no text's checksum, so that every text travels again.
  void freshPrinter() {
    sim.clearFaults();
    sim.removeFile("DATA0\\DT001.CRC");
    sim.removeFile("DATA0\\DT002.CRC");
    state.edit([](printersim::SimPrinterState::Values& v) {
      v.state = 60;
      v.enable = 1;
    });
  }

  QList<QByteArray> log() const { return sim.commandLog(); }
  // Position of the first logged command that starts with `prefix`, -1 if none.
  int at(const QByteArray& prefix) const {
    const auto l = log();
    for (int i = 0; i < l.size(); ++i)
      if (l[i].startsWith(prefix)) return i;
    return -1;
  }
  // Whether the printer got `n` lines that start with `prefix` within ms;
  // serves the download's synchronised steps meanwhile.
  bool waitUntilLogged(const QByteArray& prefix, int n, int ms) const {
    QElapsedTimer clock;
    clock.start();
    while (count(prefix) < n) {
      if (clock.elapsed() > ms) return false;
      platform::serveGuiJobs();
      QThread::msleep(2);
    }
    return true;
  }
  int count(const QByteArray& prefix) const {
    int c = 0;
    for (const auto& line : log()) c += line.startsWith(prefix) ? 1 : 0;
    return c;
  }

  // The boxes shown so far (one shown from the event loop included).
  QStringList boxTexts() const {
    QCoreApplication::processEvents();
    QStringList out;
    for (const auto& b : messages.boxes()) out << b.text;
    return out;
  }

  testsupport::ScopedDataRoot root;
  platform::ScopedMessageRecorder messages;
  QTemporaryDir dir;
  SequenceTable t;
  printersim::PrinterSim sim;
  printersim::SimPrinterState state{sim};
  printersim::SimDownloadCommands printer{sim, state};
  QByteArray word;
  int slot = 2;

 private:
  LinkTimings saved_;
  bool started_ = false;
};

inline void oneText(TFrame_Drucktext& f) {
  f.SetPrintParameters(20, 400, 10, 30, 1, 0, 40, 50, 20, 400, 10, 30, 1);
  filefixtures::putText(f, 1, QStringLiteral("Eier"), 2, 2, 22);
  f.UpdatePixelChecksum();
  f.UpdateParameterChecksum();
  f.UpdateChecksums();
}
inline void otherText(TFrame_Drucktext& f) {
  f.SetPrintParameters(20, 300, 10, 30, 1, 0, 40, 50, 20, 300, 10, 30, 1);
  filefixtures::putText(f, 2, QStringLiteral("Freiland"), 10, 20, 18);
  f.UpdatePixelChecksum();
  f.UpdateParameterChecksum();
  f.UpdateChecksums();
}
