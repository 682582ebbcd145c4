#include "common/MgmtFixture.h"
#include "common/PrinterConnectionKinds.h"
#include "common/OrdinaryPrinterJobs.h"
#include "PrintingPrinter.h"
#include "PrinterSim.h"
#include "model/GroupFile.h"
#include "SimPrinterState.h"
#include "platform/GuiDispatch.h"
#include "platform/MessageService.h"
#include "platform/PortMap.h"
#include "platform/Settings.h"
#include "printers/PrinterLink.h"
#include "printers/Thread_StatusDrucker.h"
#include "printers/UnitServiceEthernet.h"
#include "common/FullListener.h"
#include "common/WaitUntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using printersim::SimPrinterState;

// One network printer in slot 2, served by the simulator on loopback; the
// poller's steps run on the test thread.
class PollerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LinkLockCreate();
    LinkKind = -1;
    FormServiceEthernet().setDataReadTimeoutMs(400);
    ASSERT_TRUE(sim.startTcp());
    auto v = state.get();
    v.word = platform::Settings::instance().serviceWord().toLatin1();
    state.set(v);
    t.present(2, "LAN1", "127.0.0.1", sim.tcpPort());
    t.Printers[2].Address = "127.0.0.1";
    poller.Slot = 2;
    poller.Phase = 0;  // steps run alone show no dots
  }
  void TearDown() override {
    t.DisconnectPrinter();
    sim.stop();
    FormServiceEthernet().setDataReadTimeoutMs(30000);
  }
  void connect() { ASSERT_EQ(t.ConnectPrinter(2), 1); }
  QList<QByteArray> commandsSince(int from) const { return sim.commandLog().mid(from); }

  testsupport::ScopedDataRoot root;
  TestTable t;
  printersim::PrinterSim sim;
  SimPrinterState state{sim};
  Thread_StatusDrucker poller{t};
};

TEST_F(PollerTest, ShownStateFromStatusEnableAndStandby) {
  struct Case {
    const char* what;
    int s, enable, standby, level, errA, errB;
    QByteArray word, extra;
    QString text;
    int code;
  };
  const QByteArray w = platform::Settings::instance().serviceWord().toLatin1();
  const std::vector<Case> cases = {
      {"printing but disabled shows Stop", 70, 0, 0, 3, 0, 0, w, "", "Stop", 60},
      {"printing and enabled", 70, 1, 0, 3, 0, 0, w, "", "Drucken", 70},
      {"standby enabled shows Drucken", 5, 1, 0, 3, 0, 0, w, "", "Drucken", 70},
      {"level 3 never asks STANDBY", 60, 0, 1, 3, 0, 0, w, "", "Stop", 60},
      {"level 4 standby flag", 60, 0, 1, 4, 0, 0, w, "", "Standby", 5},
      {"level 4, both flags set", 60, 1, 1, 4, 0, 0, w, "", "?", 0},
      {"error with first number", 80, 0, 0, 3, 0x1A, 0, w, "", "Fehler - E1A", 80},
      {"error with second number", 80, 0, 0, 3, 0, 0x2B, w, "", "Fehler - E2B", 80},
      {"error without numbers", 80, 0, 0, 3, 0, 0, w, "", "Fehler", 80},
      {"error while enabled shows Stop", 80, 1, 0, 3, 5, 0, w, "", "Stop", 60},
      {"third field allowed", 45, 0, 0, 3, 0, 0, w, "7", "Daten Laden", 45},
      {"fourth field is not compatible", 45, 0, 0, 3, 0, 0, w, "7 8", "NICHT KOMPATIBEL", 0},
      {"another word", 5, 0, 0, 3, 0, 0, "ZZZZZZ", "", "NICHT KOMPATIBEL", 0},
      {"unknown state code", 33, 0, 0, 3, 0, 0, w, "", "?", 33},
  };
  connect();
  for (const Case& c : cases) {
    state.edit([&](SimPrinterState::Values& v) {
      v.state = c.s;
      v.enable = c.enable;
      v.standby = c.standby;
      v.errorA = c.errA;
      v.errorB = c.errB;
      v.word = c.word;
      v.statusExtra = c.extra;
    });
    t.Printers[2].CliLevel = c.level;
    const int from = sim.commandLog().size();
    poller.PollState();
    EXPECT_EQ(t.Printers[2].StateText, c.text) << c.what;
    EXPECT_EQ(t.Printers[2].StateCode, c.code) << c.what;
    if (c.level < 4) EXPECT_FALSE(commandsSince(from).contains("STANDBY")) << c.what;
  }

  sim.setReply("STATUS 0", "Fehler 3");
  poller.PollState();
  EXPECT_EQ(t.Printers[2].StateText, "?");
}

// The state of one printer changes on every pass (its dots turn): the page
// refreshes that printer's row, not all thirty.
TEST_F(PollerTest, AChangedStateRefreshesOnlyItsOwnRow) {
  class CountingTable : public TestTable {
   public:
    void RowChanged(int slot) override { ++changes[slot]; }
    std::array<int, kPrinterSlots> changes{};
  } counting;
  counting.present(2, "LAN1", "127.0.0.1", sim.tcpPort());
  counting.Printers[2].Address = "127.0.0.1";
  Thread_StatusDrucker p(counting);
  p.Slot = 2;
  p.Phase = 1;
  p.SetStateText("Drucken", 70);
  p.SetGroupActual("Eier.gw5");
  for (int s = 0; s < kPrinterSlots; ++s) EXPECT_EQ(counting.changes[s], s == 2 ? 2 : 0) << "row " << s;
  EXPECT_EQ(counting.Rows[2].Labels[PrinterFieldId::StateText - 3], " Drucken.");
  // The same text again changes nothing.
  p.SetStateText("Drucken", 70);
  EXPECT_EQ(counting.changes[2], 2);
}

// The poller asks for its printer's row and goes on: it never waits for the
// GUI, and rows asked for close together are refreshed together, each once,
// with the texts they hold by then.
TEST(RowRefreshTest, AWorkerDoesNotWaitForTheGuiAndRowsComeTogether) {
  struct CountingTable : TestTable {
    std::vector<int> refreshed;
    void RowChanged(int slot) override { refreshed.push_back(slot); }
  };
  testsupport::ScopedDataRoot root;
  CountingTable t;
  for (int s : {1, 4, 7}) {
    t.present(s, "LAN1", "P");
    PrinterLockGuard lock(t);
    t.Printers[s].StateText = QStringLiteral("Drucken%1").arg(s);
  }
  auto worker = std::async(std::launch::async, [&t] {
    for (int s : {7, 1, 4, 7}) t.RefreshPrinterRowSoon(s);
  });
  ASSERT_EQ(worker.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "the worker waited for the GUI";
  EXPECT_TRUE(t.refreshed.empty());
  {
    PrinterLockGuard lock(t);
    t.Printers[4].StateText = QStringLiteral("Stop");
  }
  QElapsedTimer clock;
  clock.start();
  while (t.refreshed.size() < 3 && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(t.refreshed, (std::vector<int>{1, 4, 7}));
  EXPECT_EQ(t.Rows[4].Labels[PrinterFieldId::StateText - 3], " Stop") << "the text the row holds when shown";
  EXPECT_EQ(t.Rows[7].Labels[PrinterFieldId::StateText - 3], " Drucken7");

  // Asked for on the GUI thread, the row is refreshed at once.
  t.refreshed.clear();
  t.RefreshPrinterRowSoon(1);
  EXPECT_EQ(t.refreshed, std::vector<int>{1});
}

TEST_F(PollerTest, StateTextsOfSuccessivePassesCarryTheTurningDots) {
  state.edit([](SimPrinterState::Values& v) { v.state = 90; });
  poller.Phase = 3;  // as constructed: the first pass has no dots
  const QStringList expected = {"Schlafen", "Schlafen.", "Schlafen..", "Schlafen...", "Schlafen"};
  for (const QString& e : expected) {
    EXPECT_EQ(poller.RunPass(), 1);
    EXPECT_EQ(t.Printers[2].StateText, e);
    EXPECT_EQ(t.Rows[2].Labels[PrinterFieldId::StateText - 3], " " + e);
  }
  EXPECT_EQ(t.GetConnectedPrinter(), -1);  // every poll disconnects again
}

TEST_F(PollerTest, LimitsAndLevelFromTheReplies) {
  struct Case {
    QByteArray maxdf;  // empty: refused
    int type, fields, textSlots, length;
  };
  connect();
  for (const Case& c : std::vector<Case>{{"4 1 800", 1, 4, 96, 800},
                                         {"", 0, 2, 32, 490},
                                         {"7", 0, 4, 96, 490},
                                         {"7 3", 3, 4, 96, 490}}) {
    state.edit([&](SimPrinterState::Values& v) { v.maxdf = c.maxdf; });
    poller.ReadLimits();
    EXPECT_EQ(t.Printers[2].MaxDateType, c.type) << c.maxdf.constData();
    EXPECT_EQ(t.Printers[2].MaxDateFields, c.fields) << c.maxdf.constData();
    EXPECT_EQ(t.Printers[2].TextSlots, c.textSlots) << c.maxdf.constData();
    EXPECT_EQ(t.Printers[2].MaxTextLength, c.length) << c.maxdf.constData();
  }
  state.edit([](SimPrinterState::Values& v) { v.maxdf = "keine"; });
  poller.ReadLimits();
  EXPECT_EQ(t.Printers[2].MaxTextLength, 490);  // no number: nothing stored

  struct Level {
    QByteArray reply;
    int level, dateChange;
  };
  for (const Level& l : std::vector<Level>{{"5", 5, 1}, {"4", 4, 1}, {"3", 3, 0}, {"-2", 0, 0}, {"Fehler Syntax", 0, 0}}) {
    sim.setCliReply(l.reply);
    poller.ReadCliLevel();
    EXPECT_EQ(t.Printers[2].CliLevel, l.level) << l.reply.constData();
    EXPECT_EQ(t.Printers[2].DateChangeTypes, l.dateChange) << l.reply.constData();
  }
  sim.setCliReply("abc");
  poller.ReadCliLevel();
  EXPECT_EQ(t.Printers[2].CliLevel, 0);
}

TEST_F(PollerTest, ActualGroupFromTheGroupFileTheLimitsPoint) {
  struct Case {
    int textSlots;
    QByteArray name;  // the printer file; empty: none
    QByteArray content;
    QString shown;
  };
  const std::vector<Case> cases = {
      {96, "BACKUP0\\GROUP.ZIP", "V05.00\r\n1\r\n2\r\nEier Montag\r\n", "Eier Montag.gw5"},
      {32, "GROUP.ZIP", "V03.00\r\nx\r\nAlt\r\n", "Alt.gw5"},
      {32, "GROUP.ZIP", "V07.00\r\nx\r\nNeu\r\nNeu\r\n", "?"},
      {32, "GROUP.ZIP", "V06.00\r\nx\r\nzu kurz\r\n", "?"},
      {96, "GROUP.ZIP", "V05.00\r\n1\r\n2\r\nfalscher Ort\r\n", "?"},
      {32, "", "", "?"},
  };
  connect();
  for (const Case& c : cases) {
    sim.removeFile("GROUP.ZIP");
    sim.removeFile("BACKUP0\\GROUP.ZIP");
    if (!c.name.isEmpty()) sim.setFile(c.name, c.content);
    t.Printers[2].TextSlots = c.textSlots;
    poller.ReadGroupName();
    EXPECT_EQ(t.Printers[2].GroupActual, c.shown) << c.content.constData();
    EXPECT_FALSE(QFileInfo::exists(t.TmpFolder() + "GROUP.GW5"));
  }
}

// A group file with a valid head, grown to the given size.
QByteArray paddedGroupFile(const QByteArray& name, qint64 size) {
  QByteArray head = "V06.00\r\n-\r\n0\r\n" + name + "\r\n0\r\n0\r\n0\r\n0\r\n";
  return head + QByteArray(size - head.size(), 'p');
}

// The poller needs only the head of the group file, but the printer sends it
// whole: one larger than any group file is refused at its announced size and
// the visit goes on.
TEST_F(PollerTest, AGroupFileLargerThanAnyGroupIsRefusedAtItsSize) {
  struct Case {
    qint64 size;
    QString shown;
  };
  const std::vector<Case> cases = {
      {groupfile::kMaxBytes, "Gross.gw5"},
      {groupfile::kMaxBytes + 1, "?"},
      {16 << 20, "?"},
      {-5, "?"},  // announced as "-5", followed by a file of its own size
  };
  connect();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    sim.clearFaults();
    if (c.size < 0) sim.addFault({"UPLOADB", printersim::FaultAction::Announce, 1, 1, QByteArray::number(c.size)});
    sim.setFile("BACKUP0\\GROUP.ZIP", paddedGroupFile("Gross", c.size < 0 ? 4096 : c.size));
    t.Printers[2].TextSlots = 96;
    t.Printers[2].GroupActual.clear();
    poller.ReadGroupName();
    EXPECT_EQ(t.Printers[2].GroupActual, c.shown);
    // Still connected: the state that follows is read, not "Ausgeschaltet".
    poller.PollState();
    EXPECT_FALSE(t.Printers[2].StateText.startsWith("Ausgeschaltet"));
  }
}

// The steps run one after another whatever they return: a limits reply that
// comes after its time-out is on the line when the group file is asked for.
TEST_F(PollerTest, ALateLimitsReplyIsNotTakenForTheGroupFilesSize) {
  poller.CommandTimeoutMs = 100;
  state.edit([](SimPrinterState::Values& v) { v.maxdf = "4 1 800"; });
  sim.setFile("BACKUP0\\GROUP.ZIP", paddedGroupFile("Spaet", 3000));
  sim.addFault({"MAXDF", printersim::FaultAction::Late, 1, 1, {}, 0, 400});
  connect();
  t.Printers[2].TextSlots = 96;
  const long long before = sim.bytesOut();
  poller.ReadLimits();
  QElapsedTimer clock;
  clock.start();
  while (sim.bytesOut() < before + 9 && clock.elapsed() < 5000) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_GE(sim.bytesOut(), before + 9) << "the late reply has arrived";
  poller.ReadGroupName();
  EXPECT_EQ(t.Printers[2].GroupActual, QStringLiteral("Spaet.gw5"));
}

TEST_F(PollerTest, RemoteRequestsSendTheirCommandsAndAreClearedAfterwards) {
  struct Case {
    int request, state, level;
    QList<QByteArray> sent;
  };
  const std::vector<Case> cases = {
      {1, 70, 3, {"ENABLE 0"}},  {1, 70, 4, {"STANDBY 1"}},       {2, 5, 4, {"STANDBY 0"}},
      {2, 80, 4, {"ENABLE 1"}},  {2, 70, 4, {"ENABLE 0"}},        {3, 5, 4, {"STANDBY 0", "ENABLE 1"}},
      {3, 60, 3, {"ENABLE 1"}},  {0, 60, 3, {}},
  };
  connect();
  for (const Case& c : cases) {
    t.Printers[2].StateCode = c.state;
    t.Printers[2].CliLevel = c.level;
    t.Counters.RemoteRequest[2] = c.request;
    const int from = sim.commandLog().size();
    poller.ExecuteRemoteRequest();
    EXPECT_EQ(commandsSince(from), c.sent) << c.request << " " << c.state;
    EXPECT_EQ(t.Counters.RemoteRequest[2].load(), 0);
  }
}

TEST_F(PollerTest, BusyUnreachableAndUnresolvedPrinters) {
  t.present(3, "LAN1", "127.0.0.1", refusedPort());
  t.Printers[3].Address = "127.0.0.1";
  t.present(4, "LAN1", "drucker4", 54321);
  t.Printers[4].Address = "";
  t.Printers[4].GroupActual = "Alt.gw5";
  t.present(5, "LAN2", "drucker5", 54321);
  t.Printers[5].Address = " 0.0.0.0 ";
  for (const int slot : {3, 4, 5}) t.Counters.AskRemote(slot, 2);
  t.Counters.AskRemote(9, 3);  // no printer there

  poller.Phase = 0;  // the pass has phase 1
  EXPECT_EQ(poller.RunPass(), 1);
  EXPECT_EQ(t.Printers[3].StateText, "Besetzt.");
  EXPECT_EQ(t.Counters.RemoteRequest[3].load(), 2);  // stays queued
  EXPECT_EQ(t.Printers[4].StateText, "Ausgeschaltet.");
  EXPECT_EQ(t.Printers[4].GroupActual, "");
  // A printer not found waits for the user's switch like a silent one.
  EXPECT_EQ(t.Counters.RemoteRequest[4].load(), 2);
  EXPECT_EQ(t.Printers[5].StateText, "");
  EXPECT_EQ(t.Counters.RemoteRequest[5].load(), 0);
  EXPECT_EQ(t.Counters.RemoteRequest[9].load(), 0);

  // The busy printer becomes free: its request is carried out then.
  t.Printers[3].Port = sim.tcpPort();
  t.Printers[3].StateCode = 70;
  t.Printers[3].CliLevel = 3;
  poller.RunPass();
  EXPECT_EQ(t.Counters.RemoteRequest[3].load(), 0);
  EXPECT_TRUE(sim.commandLog().contains("ENABLE 0"));
}

TEST_F(PollerTest, CounterObjectIsTakenForThisPcAndShownInTheState) {
  state.edit([](SimPrinterState::Values& v) {
    v.state = 5;
    v.objectPrinted = 0;
  });
  poller.Phase = 3;
  sim.setCliLevel(3);
  t.Counters.PrinterCounter[2] = 2;
  t.Counters.CounterState[1] = 1;  // counter 2 starts
  int refreshes = 0;
  t.Counters.RefreshRows = [&] { ++refreshes; };

  const int from = sim.commandLog().size();
  EXPECT_EQ(poller.RunPass(), 1);
  const QList<QByteArray> sent = commandsSince(from);
  const QByteArray start = "COUNTER.OBJEKT 0 1 0 1 0 " + QByteArray::number(t.PcIdentity);
  ASSERT_TRUE(sent.contains(start));
  const int i = sent.indexOf(start);
  ASSERT_LT(i + 1, sent.size());
  // A disabled printer in standby shows Stop (60): the start only enables it.
  EXPECT_EQ(sent[i + 1], "ENABLE 1");
  EXPECT_EQ(t.Counters.ObjectOwner[2].load(), t.PcIdentity);
  EXPECT_EQ(t.Counters.ObjectCount[2].load(), 1u);
  EXPECT_EQ(t.Printers[2].StateText, "Drucken (Zähler 2)");

  // From a shown Standby (level 4, standby on) the start leaves standby first.
  t.Counters.ObjectCount[2] = 0;
  state.edit([](SimPrinterState::Values& v) {
    v.objectOwner = 0;
    v.enable = 0;
    v.standby = 1;
  });
  t.Printers[2].CliLevel = 4;
  t.Printers[2].StateCode = 5;
  connect();
  poller.Slot = 2;
  const int from1 = sim.commandLog().size();
  poller.StartCounterObject();
  EXPECT_EQ(commandsSince(from1), QList<QByteArray>({start, "STANDBY 0", "ENABLE 1"}));

  // Running: the target goes to the printer; its count comes back.
  t.Counters.CounterState[1] = 2;
  t.Counters.ObjectTarget[2] = -5;
  state.edit([](SimPrinterState::Values& v) { v.objectPrinted = 17; });
  poller.RunPass();
  EXPECT_TRUE(sim.commandLog().contains("COUNTER.OBJEKT " + QByteArray::number(t.PcIdentity) + " 1 0"));
  EXPECT_EQ(t.Counters.PrinterCount[1][2].load(), 17);
  EXPECT_GT(refreshes, 0);

  // Another PC's object is left alone and shown as such.
  t.Counters.CounterState[1] = 4;
  state.edit([](SimPrinterState::Values& v) { v.objectOwner = 4711; });
  const int from2 = sim.commandLog().size();
  poller.RunPass();
  for (const QByteArray& c : commandsSince(from2)) EXPECT_FALSE(c.startsWith("COUNTER.OBJEKT ")) << c.constData();
  EXPECT_TRUE(t.Printers[2].StateText.startsWith("Drucken (Zähler ext PC)"));
}

// A network printer in slot 0 whose poller runs as a thread of its own.
class PollerThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LinkLockCreate();
    // A silent network printer holds a read this long.
    FormServiceEthernet().setDataReadTimeoutMs(400);
    auto v = state.get();
    v.word = platform::Settings::instance().serviceWord().toLatin1();
    v.state = 60;
    state.set(v);
    ASSERT_TRUE(sim.startTcp());
    t.present(0, "LAN1", "127.0.0.1", sim.tcpPort());
    t.Printers[0].Address = "127.0.0.1";
  }
  testsupport::ScopedDataRoot root;
  TestTable t;
  printersim::PrinterSim sim;
  SimPrinterState state{sim};
};

TEST_F(PollerThreadTest, RunsUnderControlThreadAndStopsPromptlyWhileAPrinterIsSilent) {
  ASSERT_EQ(t.ControlThread(WorkerThreadKind::Status, 1), 1);
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 5000) {
    platform::serveGuiJobs();
    QCoreApplication::processEvents();
    // Rows change on this thread only, through the poller's steps on it.
    if (t.Rows[0].Labels[PrinterFieldId::StateText - 3].startsWith(" Stop")) break;
  }
  EXPECT_TRUE(t.Rows[0].Labels[PrinterFieldId::StateText - 3].startsWith(" Stop"));

  // A printer that stops answering must not hold up the stop for long.
  sim.addFault({"STATUS", printersim::FaultAction::Silence, 1, -1});
  QThread::msleep(50);
  clock.restart();
  EXPECT_EQ(t.ControlThread(WorkerThreadKind::Status, 0), 1);
  EXPECT_LT(clock.elapsed(), 3000);
  EXPECT_EQ(t.GetConnectedPrinter(), -1);
  sim.stop();
  FormServiceEthernet().setDataReadTimeoutMs(30000);
}

TEST_F(PollerThreadTest, APrinterThatTricklesWithoutEndHoldsTheStopOnlyWithinTheExchangesBounds) {
  // Every byte within the time-out, and no reply ever complete.
  sim.addFault({"STATUS", printersim::FaultAction::Endless, 1, -1, "0", 0, 200});
  const long long before = sim.bytesOut();
  ASSERT_EQ(t.ControlThread(WorkerThreadKind::Status, 1), 1);
  QElapsedTimer clock;
  clock.start();
  while (sim.bytesOut() < before + 3 && clock.elapsed() < 5000) {
    platform::serveGuiJobs();
    QCoreApplication::processEvents();
  }
  ASSERT_GE(sim.bytesOut(), before + 3) << "the poller is reading the endless reply";
  clock.restart();
  EXPECT_EQ(t.ControlThread(WorkerThreadKind::Status, 0), 1);
  EXPECT_LT(clock.elapsed(), 15000);
  sim.stop();
  FormServiceEthernet().setDataReadTimeoutMs(30000);
}

}  // namespace

namespace {

TEST(PollerSerialTest, OnePassOverASerialPrinterReadsStateLimitsAndGroup) {
  testsupport::ScopedDataRoot root;
  LinkLockCreate();
  LinkTimings saved = LinkTiming();
  LinkTiming().failurePauseMs = 0;
  TestTable t;
  printersim::PrinterSim sim;
  SimPrinterState state(sim);
  state.edit([](SimPrinterState::Values& v) {
    v.word = platform::Settings::instance().serviceWord().toLatin1();
    v.state = 70;
    v.enable = 1;
    v.maxdf = "4 2 600";
  });
  sim.setCliLevel(4);
  sim.setFile("BACKUP0\\GROUP.ZIP", "V06.00\r\na\r\nb\r\nSonntag\r\n");
  ASSERT_TRUE(sim.startPty());
  ASSERT_TRUE(sim.linkAsComPort(platform::portLinkFolder(), 12));
  t.present(20, "COM", "EIER1", 12);
  t.Printers[20].Address = "COM12";

  Thread_StatusDrucker poller(t);
  poller.Phase = 3;
  EXPECT_EQ(poller.RunPass(), 1);
  EXPECT_EQ(poller.RunPass(), 1);
  const struct_Verbindung& p = t.Printers[20];
  EXPECT_EQ(p.StateText, "Drucken.");
  EXPECT_EQ(p.StateCode, 70);
  EXPECT_EQ(p.CliLevel, 4);
  EXPECT_EQ(p.DateChangeTypes, 1);
  EXPECT_EQ(p.MaxDateType, 2);
  EXPECT_EQ(p.TextSlots, 96);
  EXPECT_EQ(p.MaxTextLength, 600);
  EXPECT_EQ(p.GroupActual, "Sonntag.gw5");
  EXPECT_TRUE(sim.commandLog().contains("STANDBY"));
  EXPECT_EQ(t.GetConnectedPrinter(), -1);
  EXPECT_EQ(LinkKind.load(), -1);
  sim.stop();
  LinkTiming() = saved;
}

// Over a serial line the file comes in blocks the PC asks for: it stops
// asking at the bound.
TEST(PollerSerialTest, AHugeGroupFileIsFetchedOnlyUpToTheBound) {
  testsupport::ScopedDataRoot root;
  LinkLockCreate();
  LinkTimings saved = LinkTiming();
  LinkTiming().failurePauseMs = 0;
  TestTable t;
  printersim::PrinterSim sim;
  sim.setCliLevel(4);
  sim.setFile("BACKUP0\\GROUP.ZIP", paddedGroupFile("Gross", 4 << 20));
  ASSERT_TRUE(sim.startPty());
  ASSERT_TRUE(sim.linkAsComPort(platform::portLinkFolder(), 12));
  t.present(20, "COM", "EIER1", 12);
  t.Printers[20].Address = "COM12";
  t.Printers[20].TextSlots = 96;
  ASSERT_EQ(t.ConnectPrinter(20), 1);

  Thread_StatusDrucker poller(t);
  poller.Slot = 20;
  poller.ReadGroupName();
  EXPECT_EQ(t.Printers[20].GroupActual, "?");
  qint64 furthest = 0;
  for (const QByteArray& line : sim.commandLog()) {
    const QList<QByteArray> words = line.split(' ');
    if (words.value(0) == "UPLOADS")
      furthest = std::max(furthest, words.value(2).toLongLong() + words.value(3).toLongLong());
  }
  EXPECT_GT(furthest, 0);
  EXPECT_LE(furthest, groupfile::kMaxBytes + 4096);
  t.DisconnectPrinter();
  sim.stop();
  LinkTiming() = saved;
}

}  // namespace

namespace {

using testsupport::FullListener;

// One printer at state 70 in slot 20, on a serial line or the network, with
// the link's own time-outs; the poller's passes run on the test thread.
// kind: how a network printer takes connections.
class VisitedPrinter {
  RealLinkTimeouts timeouts_{8000};

 public:
  explicit VisitedPrinter(bool serial, printersim::ConnectionKind kind = printersim::ConnectionKind::QueuesSecond)
      : serial_(serial) {
    testsupport::takeConnectionsAs(sim, kind);
    LinkLockCreate();
    makePrintingPrinter(sim, state);
    t.Counters.Clock = [this] { return nowMs; };
  }
  ~VisitedPrinter() {
    t.DisconnectPrinter();
    sim.stop();
  }
  bool start() {
    if (serial_) {
      if (!sim.startPty() || !sim.linkAsComPort(platform::portLinkFolder(), 12)) return false;
      t.present(kSlot, "COM", "EIER1", 12);
      t.Printers[kSlot].Address = "COM12";
    } else {
      if (!sim.startTcp()) return false;
      t.present(kSlot, "LAN1", "127.0.0.1", sim.tcpPort());
      t.Printers[kSlot].Address = "127.0.0.1";
    }
    poller.Phase = 3;  // the next pass shows no dots
    return poller.RunPass() == 1;
  }
  // One pass; the commands it sent and how long it took.
  QList<QByteArray> pass(qint64* ms = nullptr) {
    const int from = sim.commandLog().size();
    QElapsedTimer clock;
    clock.start();
    poller.Phase = 3;  // no dots
    poller.RunPass();
    if (ms) *ms = clock.elapsed();
    return sim.commandLog().mid(from);
  }
  const struct_Verbindung& row() const { return t.Printers[kSlot]; }

  // Every state text the printer's row has been shown with; the session
  // speaks `language`.
  class WatchedTable : public TestTable {
   public:
    void RowChanged(int slot) override {
      if (slot == kSlot) shown.push_back(Printers[slot].StateText);
    }
    BoxLanguage SessionLanguage() const override { return language; }
    std::vector<QString> shown;
    BoxLanguage language = BoxLanguage::German;
  };

  // The printer's calls go unanswered (its power or cable cut), and are
  // answered again.
  void cutCable() {
    cut_ = std::make_unique<FullListener>();
    PrinterLockGuard lock(t);
    t.Printers[kSlot].Port = cut_->port;
  }
  void mendCable() {
    {
      PrinterLockGuard lock(t);
      t.Printers[kSlot].Port = sim.tcpPort();
    }
    cut_.reset();
  }

  // The user's switch, asked now.
  void ask(std::int32_t request) { t.Counters.AskRemote(kSlot, request); }
  std::int32_t asked() const { return t.Counters.RemoteRequest[kSlot].load(); }

  static constexpr int kSlot = 20;
  // The clock the switches' ages are measured on; the test moves it on.
  std::int64_t nowMs = 0;
  testsupport::ScopedDataRoot root;
  WatchedTable t;
  printersim::PrinterSim sim;
  SimPrinterState state{sim};
  Thread_StatusDrucker poller{t};

 private:
  bool serial_;
  std::unique_ptr<FullListener> cut_;
};

// On each line a printer is polled on: the serial line and every kind of
// network printer.
class PollerLostReplyTest : public ::testing::TestWithParam<testsupport::PrinterLine> {};

// The user switches a printing printer off while one reply of the visit
// that carries the switch is lost (a busy printer, a noisy line), and the
// printer answers again after it: the switch still goes out in that visit,
// and the row never shows the printer switched off. A printer that takes no
// second connection while it still works on the first (it refuses it, or
// closes it) may fail the command after the lost reply in the link's own
// words; its switch then goes out in the next visit. No command ever takes
// another's reply: the row shows what the printer said of itself.
TEST_P(PollerLostReplyTest, OneLostReplyNeitherDropsTheUsersSwitchNorShowsThePrinterOff) {
  const testsupport::PrinterLine line = GetParam();
  const bool anewAtOnce = line.serial || testsupport::takesALineWhileBusy(line.kind);
  std::vector<const char*> points = {"STATUS", "CLI", "MAXDF"};
  // The size that opens the group file's fetch over the network; its loss
  // costs the visit no more than a command's does.
  if (!line.serial) points.push_back("UPLOADB");
  for (const char* lost : points) {
    SCOPED_TRACE(std::string(lost) + " lost");
    VisitedPrinter p(line.serial, line.kind);
    ASSERT_TRUE(p.start());
    ASSERT_EQ(p.row().StateText, "Drucken");

    p.ask(2);
    p.sim.dropNextReply(lost);
    p.t.shown.clear();
    qint64 ms = 0;
    QList<QByteArray> sent = p.pass(&ms);
    EXPECT_LT(ms, 3 * p.poller.CommandTimeoutMs + LinkTiming().transferTimeoutMs +
                      testsupport::connectionKindSlackMs(line.kind) + 1000);
    bool next = false;
    if (!anewAtOnce && !sent.contains("ENABLE 0")) {
      EXPECT_EQ(p.asked(), 2) << "the switch waits for the next visit";
      sent = p.pass(&ms);
      next = true;
    }
    EXPECT_EQ(sent.count("ENABLE 0"), 1) << sent.join(' ').toStdString();
    EXPECT_EQ(p.asked(), 0);
    EXPECT_EQ(p.row().StateCode, 60) << p.row().StateText.toStdString();
    EXPECT_EQ(p.row().StateText, "Stop");
    // The group file whose fetch lost its size is read by the next visit.
    if (next || std::string(lost) != "UPLOADB") EXPECT_EQ(p.row().GroupActual, "Sonntag.gw5");
    if (anewAtOnce)
      for (const QString& text : p.t.shown) EXPECT_FALSE(text.startsWith("Ausgeschaltet"));
  }
}

// The ordinary road beside it: a switch with every reply answered goes out
// in the visit and the row shows its effect.
TEST_P(PollerLostReplyTest, ASwitchWithEveryReplyAnsweredGoesOutInTheVisit) {
  const testsupport::PrinterLine line = GetParam();
  VisitedPrinter p(line.serial, line.kind);
  ASSERT_TRUE(p.start());
  p.ask(2);
  const QList<QByteArray> sent = p.pass();
  EXPECT_EQ(sent.count("ENABLE 0"), 1) << sent.join(' ').toStdString();
  EXPECT_EQ(sent.count("STATUS 0"), 2);
  EXPECT_EQ(p.t.Counters.RemoteRequest[VisitedPrinter::kSlot].load(), 0);
  EXPECT_EQ(p.row().StateText, "Stop");
  EXPECT_EQ(p.row().GroupActual, "Sonntag.gw5");
}

INSTANTIATE_TEST_SUITE_P(Lines, PollerLostReplyTest, testsupport::AllPrinterLines(), testsupport::PrinterLineTestName());

// The poll's visit on the ordinary printer (common/OrdinaryPrinterJobs.h):
// the visit after the first, its commands and the connections it takes.
class OrdinaryPollVisit : public ::testing::TestWithParam<testsupport::OrdinaryJob> {};

TEST_P(OrdinaryPollVisit, TheVisitSendsItsCommandsOverItsConnections) {
  const testsupport::OrdinaryJob& row = GetParam();
  VisitedPrinter p(false, row.kind);
  ASSERT_TRUE(p.start());
  const bool stop = std::string(row.job).find("Stop") != std::string::npos;
  if (stop) p.ask(2);
  const QByteArray word = platform::Settings::instance().serviceWord().toLatin1();
  testsupport::makeSitePrinter(p.sim, row.printer, word, p.poller.CommandTimeoutMs, 3000);
  testsupport::ownReadLimit(row.printer);
  const int before = p.sim.acceptedCount();
  const QList<QByteArray> sent = p.pass();
  QElapsedTimer waited;
  waited.start();
  while (p.sim.acceptedCount() - before < row.connections && waited.elapsed() < 2000) QThread::msleep(2);
  const int connections = p.sim.acceptedCount() - before;
  // The row as the visit leaves it: the printer's state and its group.
  const QString outcome = p.row().StateText + " / " + p.row().GroupActual;
  const std::string asRow = testsupport::asTableRow(sent, word, connections, outcome);
  const QList<QByteArray> want = testsupport::withWord(row.commands, word);
  // The poll connects once: where the race went against the printer (it
  // refused the new connection after the lost reply, not having seen the
  // one before end), the visit ends at that lost reply and shows the
  // printer as before, and the next visit carries on.
  const QByteArray lost = QByteArray(row.printer.lostReply).replace("%W", word);
  if (row.race && sent != want && !lost.isEmpty() && sent.contains(lost)) {
    const QList<QByteArray> upToLost = want.mid(0, want.indexOf(lost) + 1);
    EXPECT_EQ(sent, upToLost) << asRow;
    EXPECT_EQ(connections, 1) << asRow;
    EXPECT_EQ(p.row().StateText, "Drucken") << asRow;
    // A switch the printer took (its answer the one lost) does not go again.
    const QList<QByteArray> next = p.pass();
    EXPECT_EQ(next.count("ENABLE 0"), stop && !upToLost.contains("ENABLE 0") ? 1 : 0) << next.join(" | ").toStdString();
    EXPECT_EQ(p.row().StateText + " / " + p.row().GroupActual,
              QString::fromUtf8(stop ? "Stop / Sonntag.gw5" : "Drucken / Sonntag.gw5"));
    return;
  }
  EXPECT_EQ(sent, want) << asRow;
  EXPECT_EQ(connections, row.connections) << asRow;
  EXPECT_EQ(outcome, QString::fromUtf8(row.outcome ? row.outcome : stop ? "Stop / Sonntag.gw5" : "Drucken / Sonntag.gw5"))
      << asRow;
}

INSTANTIATE_TEST_SUITE_P(Ordinary, OrdinaryPollVisit, ::testing::ValuesIn(testsupport::ordinaryRows("poll")),
                         testsupport::OrdinaryJobTestName());

// A printer that goes silent and answers again: a visit that finds it
// silent asks it for its state once, fetches no group file (the group
// shows unknown at once), shows it off, and keeps what the user asked of
// it; a printer that stays silent costs each later visit one exchange. The
// visit after it answers again shows it back.
TEST(PollerSilentPrinterTest, AVisitThatFindsThePrinterSilentSendsNoMoreAndTheNextShowsItBack) {
  for (const bool serial : {true, false}) {
    SCOPED_TRACE(serial ? "serial" : "network");
    VisitedPrinter p(serial);
    ASSERT_TRUE(p.start());
    ASSERT_EQ(p.row().GroupActual, "Sonntag.gw5");

    p.sim.setSilent(true);
    qint64 ms = 0;
    QList<QByteArray> sent = p.pass(&ms);
    EXPECT_LT(ms, 2 * p.poller.CommandTimeoutMs + 1000);
    EXPECT_EQ(sent.value(0), "STATUS 0");
    EXPECT_EQ(sent.count("STATUS 0"), 1) << sent.join(' ').toStdString();
    for (const QByteArray& line : sent) EXPECT_FALSE(line.startsWith("UPLOAD")) << line.toStdString();
    EXPECT_TRUE(p.row().StateText.startsWith("Ausgeschaltet")) << p.row().StateText.toStdString();
    EXPECT_EQ(p.row().GroupActual, "?");

    sent = p.pass(&ms);
    EXPECT_LT(ms, p.poller.CommandTimeoutMs + 1000);
    EXPECT_EQ(sent, QList<QByteArray>{"STATUS 0"});
    EXPECT_TRUE(p.row().StateText.startsWith("Ausgeschaltet")) << p.row().StateText.toStdString();
    EXPECT_EQ(p.row().GroupActual, "?");

    p.sim.setSilent(false);
    p.pass();
    EXPECT_EQ(p.row().StateCode, 70) << p.row().StateText.toStdString();
    EXPECT_EQ(p.row().GroupActual, "Sonntag.gw5");
  }
}

// A printer switched off in the middle of a visit, right after it took
// "MAXDF": the visit does not ask it for its group file (whose fetch would
// wait out the network's read limit) and ends at its next unanswered
// exchange. The row does not show it switched off for a visit in which it
// answered its state: the next visit, which finds it silent, does.
TEST(PollerSilentPrinterTest, APrinterThatFallsSilentMidVisitIsNotAskedForItsGroupFile) {
  for (const bool serial : {true, false}) {
    SCOPED_TRACE(serial ? "serial" : "network");
    VisitedPrinter p(serial);
    ASSERT_TRUE(p.start());
    p.sim.addCommand("MAXDF", [&p](printersim::Session&, const QList<QByteArray>&, const QByteArray&) {
      p.sim.setSilent(true);
    });
    qint64 ms = 0;
    const QList<QByteArray> sent = p.pass(&ms);
    EXPECT_LT(ms, 2 * p.poller.CommandTimeoutMs + 1000);
    for (const QByteArray& line : sent) EXPECT_FALSE(line.startsWith("UPLOAD")) << line.toStdString();
    EXPECT_FALSE(p.row().StateText.startsWith("Ausgeschaltet")) << p.row().StateText.toStdString();
    p.pass();
    EXPECT_TRUE(p.row().StateText.startsWith("Ausgeschaltet")) << p.row().StateText.toStdString();
  }
}

// A switch asked of a printer while it is silent goes out once it answers
// again, from the state it then has.
TEST(PollerSilentPrinterTest, ASwitchAskedOfASilentPrinterGoesOutOnceItAnswers) {
  for (const bool serial : {true, false}) {
    SCOPED_TRACE(serial ? "serial" : "network");
    VisitedPrinter p(serial);
    ASSERT_TRUE(p.start());
    p.sim.setSilent(true);
    p.pass();
    p.ask(2);
    EXPECT_EQ(p.pass(), QList<QByteArray>{"STATUS 0"});
    EXPECT_EQ(p.asked(), 2);
    p.sim.setSilent(false);
    EXPECT_TRUE(p.pass().contains("ENABLE 0"));
    EXPECT_EQ(p.asked(), 0);
    EXPECT_EQ(p.row().StateText, "Stop");
  }
}

// How a network printer is away for a while, as its visits meet it.
enum class Away { Silent, LosesStateReplies, RefusesConnections, CallUnanswered };

// Two passes with the printer away, the switches' clock at 0 and at half
// the outage's length; then the printer is back, the clock at its end.
struct Outage {
  const char* name;
  Away how;
  std::int64_t ms;
  // State replies lost in a row (LosesStateReplies), from the last one of
  // the outage's first pass on: two and three reach into its second.
  int lost = 0;

  void begin(VisitedPrinter& p) const {
    if (how == Away::Silent) p.sim.setSilent(true);
    if (how == Away::RefusesConnections) p.sim.stop();
    if (how == Away::CallUnanswered) p.cutCable();
    if (how != Away::LosesStateReplies) return;
    printersim::Fault f;
    f.point = "STATUS";
    // A visit asks for the state twice.
    f.first = p.sim.commandLog().count("STATUS 0") + 2;
    f.count = lost;
    p.sim.addFault(f);
  }
  bool end(VisitedPrinter& p) const {
    p.sim.setSilent(false);
    if (how == Away::CallUnanswered) p.mendCable();
    return how != Away::RefusesConnections || p.sim.restartTcp();
  }
};

// The user switches a printing printer off ("Stop") while it is away, at
// the outage's start, in its middle or just before it ends: the switch
// waits for it over every outage the user still waits through (the longest
// here well inside the bound), goes out once, and the row shows the
// printer stopped. A silent printer and one that refuses connections alike.
TEST(PollerOutageTest, ASwitchAskedWhileThePrinterIsAwayGoesOutOnceItAnswers) {
  const Outage outages[] = {
      {"silent 0.5 s", Away::Silent, 500},
      {"silent 5 s", Away::Silent, 5000},
      {"silent 20 s", Away::Silent, 20000},
      {"silent 2 min", Away::Silent, 120000},
      {"one state reply lost", Away::LosesStateReplies, 2000, 1},
      {"two state replies lost", Away::LosesStateReplies, 2000, 2},
      {"three state replies lost", Away::LosesStateReplies, 2000, 3},
      {"refusing connections 20 s", Away::RefusesConnections, 20000},
  };
  enum When { AtTheStart, InTheMiddle, JustBeforeTheEnd };
  const char* const whenNames[] = {"at the start", "in the middle", "just before the end"};
  for (const Outage& o : outages) {
    for (const When when : {AtTheStart, InTheMiddle, JustBeforeTheEnd}) {
      SCOPED_TRACE(std::string(o.name) + ", Stop asked " + whenNames[when]);
      VisitedPrinter p(false);
      ASSERT_TRUE(p.start());
      const int from = p.sim.commandLog().size();
      o.begin(p);
      for (const When pass : {AtTheStart, InTheMiddle}) {
        p.nowMs = pass == AtTheStart ? 0 : o.ms / 2;
        if (when == pass) p.ask(2);
        p.pass();
      }
      p.nowMs = o.ms - 1;
      if (when == JustBeforeTheEnd) p.ask(2);
      ASSERT_TRUE(o.end(p));
      p.nowMs = o.ms;
      p.pass();

      const QList<QByteArray> sent = p.sim.commandLog().mid(from);
      EXPECT_EQ(sent.count("ENABLE 0"), 1) << sent.join(' ').toStdString();
      EXPECT_EQ(p.state.get().enable, 0);
      EXPECT_EQ(p.asked(), 0);
      EXPECT_EQ(p.row().StateText, "Stop");
    }
  }
}

// A switch still not sent when its printer has been found silent for its
// bound, whether the printer is silent, refuses connections or leaves its
// calls unanswered, is dropped then, and the user is told in a box, in the
// session's language and in no other: the printer that answers after it
// goes on printing and its row shows it so.
TEST(PollerOutageTest, ASwitchPastItsBoundIsDroppedAndTheUserToldSo) {
  using Language = TFrame_DruckerCore::BoxLanguage;
  struct Row {
    const char* name;
    Away how;
    Language language;
    const char* told;
  };
  const char* const languages[] = {"\"Stop\" wurde nicht an den Drucker 127.0.0.1 gesendet: er hat 5 Minuten",
                                   "\"Stop\" n'a pas été envoyé à l'imprimante 127.0.0.1 : elle n'a pas répondu "
                                   "pendant 5 minutes",
                                   "\"Stop\" was not sent to the printer 127.0.0.1: it did not answer for 5 minutes"};
  const Row rows[] = {
      {"silent, a German session", Away::Silent, Language::German, languages[0]},
      {"refusing connections, an English session", Away::RefusesConnections, Language::English, languages[2]},
      {"its calls unanswered, a French session", Away::CallUnanswered, Language::French, languages[1]},
  };
  for (const Row& row : rows) {
    const Outage o{row.name, row.how, 0};
    SCOPED_TRACE(o.name);
    VisitedPrinter p(false);
    p.t.language = row.language;
    platform::ScopedMessageRecorder boxes;
    ASSERT_TRUE(p.start());
    const int from = p.sim.commandLog().size();
    o.begin(p);
    p.ask(2);
    p.pass();
    p.nowMs = p.poller.RemoteRequestBoundMs;
    p.pass();
    QCoreApplication::processEvents();
    EXPECT_EQ(p.asked(), 2) << "dropped within its bound";
    EXPECT_TRUE(boxes.boxes().empty());

    p.nowMs = p.poller.RemoteRequestBoundMs + 1;
    p.pass();
    QCoreApplication::processEvents();
    EXPECT_EQ(p.asked(), 0);
    const std::vector<platform::MessageRecorder::Box> told = boxes.boxes();
    ASSERT_EQ(told.size(), 1u);
    for (const char* words : languages) {
      EXPECT_EQ(told[0].text.contains(QString::fromUtf8(words)), words == row.told)
          << told[0].text.toStdString();
    }

    ASSERT_TRUE(o.end(p));
    p.nowMs += 1000;
    p.pass();
    p.pass();
    QCoreApplication::processEvents();
    const QList<QByteArray> sent = p.sim.commandLog().mid(from);
    EXPECT_FALSE(sent.contains("ENABLE 0")) << sent.join(' ').toStdString();
    EXPECT_EQ(p.state.get().enable, 1);
    EXPECT_EQ(p.row().StateText, "Drucken");
    EXPECT_EQ(boxes.boxes().size(), 1u);
  }
}

// The same on the real clock, with a bound of 2 s: a rest of the poll
// longer than the bound keeps the switch, which goes out when the printer
// answers after it; a printer silent through the poll's visits for longer
// than the bound has its switch dropped, with the box, and not before.
TEST(PollerOutageTest, OnTheRealClockARestKeepsTheSwitchAndASilenceDropsItPastTheBound) {
  constexpr std::int64_t kBoundMs = 2000;
  {
    SCOPED_TRACE("a rest");
    VisitedPrinter p(false);
    platform::ScopedMessageRecorder boxes;
    p.t.Counters.Clock = platform::steadyNowMs;
    ASSERT_TRUE(p.start());
    p.ask(2);
    // The poll rests (its thread ends), and a new one polls after it.
    std::this_thread::sleep_for(std::chrono::milliseconds(kBoundMs + 500));
    Thread_StatusDrucker after(p.t);
    after.RemoteRequestBoundMs = kBoundMs;
    const int from = p.sim.commandLog().size();
    after.RunPass();
    QCoreApplication::processEvents();
    EXPECT_EQ(p.sim.commandLog().mid(from).count("ENABLE 0"), 1);
    EXPECT_EQ(p.asked(), 0);
    EXPECT_TRUE(boxes.boxes().empty());
  }
  {
    SCOPED_TRACE("a silence");
    VisitedPrinter p(false);
    platform::ScopedMessageRecorder boxes;
    p.t.Counters.Clock = platform::steadyNowMs;
    p.poller.RemoteRequestBoundMs = kBoundMs;
    ASSERT_TRUE(p.start());
    p.sim.setSilent(true);
    p.ask(2);
    QElapsedTimer clock;
    clock.start();
    while (p.asked() != 0 && clock.elapsed() < 30000) p.pass();
    QCoreApplication::processEvents();
    EXPECT_EQ(p.asked(), 0);
    EXPECT_GT(clock.elapsed(), kBoundMs);
    EXPECT_EQ(boxes.boxes().size(), 1u);
    p.sim.setSilent(false);
    p.pass();
    EXPECT_EQ(p.state.get().enable, 1);
  }
}

// A Stop asked of a printer whose call goes unanswered (its power or cable
// cut) waits for it like a silent printer's: the row shows it off, no box,
// and the Stop goes out once the printer is back.
TEST(PollerOutageTest, AStopAskedWhileThePrintersCallGoesUnansweredWaitsForIt) {
  VisitedPrinter p(false);
  platform::ScopedMessageRecorder boxes;
  ASSERT_TRUE(p.start());
  const int from = p.sim.commandLog().size();
  p.cutCable();
  p.ask(2);
  p.pass();
  QCoreApplication::processEvents();
  EXPECT_EQ(p.asked(), 2);
  EXPECT_TRUE(p.row().StateText.startsWith("Ausgeschaltet")) << p.row().StateText.toStdString();
  EXPECT_TRUE(boxes.boxes().empty());

  p.mendCable();
  p.nowMs = 60000;
  p.pass();
  QCoreApplication::processEvents();
  const QList<QByteArray> sent = p.sim.commandLog().mid(from);
  EXPECT_EQ(sent.count("ENABLE 0"), 1) << sent.join(' ').toStdString();
  EXPECT_EQ(p.asked(), 0);
  EXPECT_EQ(p.row().StateText, "Stop");
  EXPECT_TRUE(boxes.boxes().empty());
}

// The bound counts only the time between visits that found the printer
// silent. A rest of the poll (a download, a read-back, the service page, a
// search, a restore: its thread ends, and a new one polls after it) counts
// for nothing, however long; nor does a time the printer answered. A switch
// pending through a long job goes out when the printer answers after it.
TEST(PollerOutageTest, TheBoundCountsOnlyVisitsThatFoundThePrinterSilent) {
  constexpr std::int64_t kMin = 60 * 1000;
  enum What { Visit, Rest };
  struct Step {
    What what;
    std::int64_t atMs;
    bool answers;
    std::int32_t askedAfter;  // the switch still pending (2) or not (0)
    bool toldAfter;
  };
  struct Row {
    const char* name;
    std::vector<Step> steps;
    int stops;  // "ENABLE 0" at the printer in the end
  };
  const Row rows[] = {
      {"a rest of 6 minutes, then the printer answers", {{Rest, 6 * kMin}, {Visit, 6 * kMin, true, 0, false}}, 1},
      {"a rest of 2 hours, then the printer answers", {{Rest, 120 * kMin}, {Visit, 120 * kMin, true, 0, false}}, 1},
      {"silent at the pick, a rest of 6 minutes, then it answers",
       {{Visit, 0, false, 2, false},
        {Visit, 1 * kMin, false, 2, false},
        {Rest, 7 * kMin},
        {Visit, 7 * kMin, true, 0, false}},
       1},
      {"silent 3 minutes, a rest of 10, silent 1.5 more: pending; 1 more: dropped",
       {{Visit, 0, false, 2, false},
        {Visit, 3 * kMin, false, 2, false},
        {Rest, 13 * kMin},
        {Visit, 13 * kMin, false, 2, false},
        {Visit, 14 * kMin + 30000, false, 2, false},
        {Visit, 15 * kMin + 30000, false, 0, true},
        {Visit, 16 * kMin, true, 0, true}},
       0},
      {"silent 4 minutes long before the pick, then 4 after it: pending",
       {{Visit, -8 * kMin, false, 0, false},
        {Visit, -4 * kMin, false, 0, false},
        {Visit, 0, false, 2, false},
        {Visit, 4 * kMin, false, 2, false},
        {Visit, 4 * kMin + 1000, true, 0, false}},
       1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    VisitedPrinter p(false);
    platform::ScopedMessageRecorder boxes;
    ASSERT_TRUE(p.start());
    const int from = p.sim.commandLog().size();
    std::unique_ptr<Thread_StatusDrucker> poll = std::make_unique<Thread_StatusDrucker>(p.t);
    bool asked = false;
    for (const Step& step : row.steps) {
      SCOPED_TRACE(step.atMs / 1000);
      p.nowMs = step.atMs;
      if (!asked && step.atMs >= 0) {
        p.nowMs = 0;
        p.ask(2);
        asked = true;
        p.nowMs = step.atMs;
      }
      if (step.what == Rest) {
        poll = std::make_unique<Thread_StatusDrucker>(p.t);
        continue;
      }
      p.sim.setSilent(!step.answers);
      poll->Phase = 3;
      poll->RunPass();
      QCoreApplication::processEvents();
      EXPECT_EQ(p.asked(), step.askedAfter);
      EXPECT_EQ(boxes.boxes().size(), step.toldAfter ? 1u : 0u);
    }
    const QList<QByteArray> sent = p.sim.commandLog().mid(from);
    EXPECT_EQ(sent.count("ENABLE 0"), row.stops) << sent.join(' ').toStdString();
  }
}

}  // namespace

namespace {

// Three network printers, printing, polled pass after pass by the poll on a
// thread of its own, with the link's own time-outs (the network's read
// limit well above a transfer's).
class ThreePrinters {
  RealLinkTimeouts timeouts_{15000};

 public:
  struct Printer {
    printersim::PrinterSim sim;
    SimPrinterState state{sim};
  };
  static constexpr int kSlots[3] = {3, 4, 5};

  ThreePrinters() {
    LinkLockCreate();
    for (Printer& p : printers) makePrintingPrinter(p.sim, p.state);
  }
  ~ThreePrinters() {
    stop_ = true;
    if (polling_.joinable()) polling_.join();
    t.DisconnectPrinter();
    for (Printer& p : printers) p.sim.stop();
  }
  bool start() {
    for (int i = 0; i < 3; ++i) {
      if (!printers[i].sim.startTcp()) return false;
      t.present(kSlots[i], "LAN1", "127.0.0.1", printers[i].sim.tcpPort());
      PrinterLockGuard lock(t);
      t.Printers[kSlots[i]].Address = "127.0.0.1";
    }
    polling_ = std::thread([this] {
      while (!stop_) poller.RunPass();
    });
    return true;
  }
  int count(int i, const QByteArray& line) const { return printers[i].sim.commandLog().count(line); }
  bool asked(int i, const QByteArray& word) const {
    for (const QByteArray& line : printers[i].sim.commandLog())
      if (line.startsWith(word)) return true;
    return false;
  }

  testsupport::ScopedDataRoot root;
  TestTable t;
  Printer printers[3];
  Thread_StatusDrucker poller{t};

 private:
  std::atomic<bool> stop_{false};
  std::thread polling_;
};

// The user picks Stop for the middle printer 1.3 s after the poll asked it
// for its group file. Whatever became of that fetch's reply, the Stop
// reaches the printer within a few seconds, and the other printers are
// asked for their state meanwhile: a lost reply costs the poll no more than
// its own time-outs, not the network's read limit.
TEST(PollerLostFetchTest, AStopPickedAfterTheGroupFetchReachesItsPrinterWithinSecondsAndTheOthersArePolled) {
  struct Row {
    const char* name;
    std::function<void(printersim::PrinterSim&)> fault;
  };
  const Row rows[] = {
      {"every reply answered", [](printersim::PrinterSim&) {}},
      {"the fetch's reply lost", [](printersim::PrinterSim& sim) { sim.dropNextReply("UPLOADB"); }},
      {"the printer silent for 1.2 s as the fetch is asked",
       [](printersim::PrinterSim& sim) {
         sim.addFault({"UPLOADB", printersim::FaultAction::Late, 1, 1, {}, 0, 1200});
       }},
  };
  // A few seconds after the size's own wait (a transfer's time-out), well
  // below the read limit.
  const qint64 kFewMs = LinkTiming().transferTimeoutMs + 3000;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ThreePrinters three;
    row.fault(three.printers[1].sim);
    ASSERT_TRUE(three.start());
    ASSERT_TRUE(testsupport::waitUntil([&] { return three.asked(1, "UPLOADB"); }, 10000));
    QElapsedTimer sinceFetch;
    sinceFetch.start();
    const int before[3] = {three.count(0, "STATUS 0"), 0, three.count(2, "STATUS 0")};
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    three.t.Counters.AskRemote(ThreePrinters::kSlots[1], 2);
    QElapsedTimer sinceStop;
    sinceStop.start();
    // Each of the others is asked for its state again and again meanwhile.
    for (const int i : {0, 2}) {
      EXPECT_TRUE(testsupport::waitUntil([&] { return three.count(i, "STATUS 0") >= before[i] + 4; },
                                         kFewMs - sinceStop.elapsed()))
          << "printer " << i << " polled " << three.count(i, "STATUS 0") - before[i] << " times";
    }
    EXPECT_TRUE(testsupport::waitUntil([&] { return three.count(1, "ENABLE 0") >= 1; }, 20000));
    EXPECT_LE(sinceStop.elapsed(), kFewMs) << "the Stop reached the printer";
    EXPECT_EQ(three.printers[1].state.get().enable, 0);
    // Its row shows it stopped: nothing of the fetch was read as another
    // reply.
    EXPECT_TRUE(testsupport::waitUntil(
        [&] {
          PrinterLockGuard lock(three.t);
          return three.t.Printers[ThreePrinters::kSlots[1]].StateText.startsWith("Stop");
        },
        kFewMs));
    EXPECT_EQ(three.count(1, "ENABLE 0"), 1);
    // Every printer is still polled after it, the one that lost the reply
    // included.
    const int after = three.count(1, "STATUS 0");
    EXPECT_TRUE(testsupport::waitUntil([&] { return three.count(1, "STATUS 0") >= after + 2; }, kFewMs));
  }
}


// The middle of three printers is switched off on the network while it owes
// the poll a reply (its calls refused from then on): the poll gives that
// printer the reply's time-out and one refused connect, and asks the others
// for their state again after no longer than that.
TEST(PollerAwayTest, APrinterSwitchedOffWhileItOwesAReplyHoldsTheOthersNoLongerThanItsTimeOut) {
  ThreePrinters three;
  ASSERT_TRUE(three.start());
  // Polled a few times over first, as a printer is when it is switched off.
  ASSERT_TRUE(testsupport::waitUntil(
      [&] { return three.count(1, "STATUS 0") >= 2 && three.count(2, "STATUS 0") >= 2; }, 20000));
  const int asked = three.count(1, "CLI");
  three.printers[1].sim.dropNextReply("CLI");
  ASSERT_TRUE(testsupport::waitUntil([&] { return three.count(1, "CLI") > asked; }, 10000));
  three.printers[1].sim.goAway(printersim::Away::Refuses);
  // The longest time printer 0 goes without a state query, over a few passes.
  QElapsedTimer clock;
  clock.start();
  qint64 last = 0, longest = 0;
  int seen = three.count(0, "STATUS 0");
  while (clock.elapsed() < 8000) {
    const int now = three.count(0, "STATUS 0");
    if (now != seen) {
      longest = std::max(longest, clock.elapsed() - last);
      last = clock.elapsed();
      seen = now;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  longest = std::max(longest, clock.elapsed() - last);
  // The owed reply's second, a refused connect and the others' visits.
  EXPECT_LT(longest, 2000) << "printer 0 waited " << longest << " ms for its next visit";
  three.printers[1].sim.comeBack();
}

// The poll ends (the program's end) while it waits for the group file's
// size, which the printer sends 2.5 s after the fetch (its file store is
// slow to start a file), on a printer whose calls go unanswered while it
// still serves the connection before: the poll makes no new connection for
// the rest, sends nothing more and ends at once.
class PollerEndWhileASizeIsOwed : public ::testing::TestWithParam<int> {};

TEST_P(PollerEndWhileASizeIsOwed, EndsThePollAtOnce) {
  VisitedPrinter p(false, printersim::ConnectionKind::LeavesSecondUnanswered);
  ASSERT_TRUE(p.start());
  p.sim.setFileStartDelay(2500);
  const int fetches = static_cast<int>(p.sim.commandLog().count("UPLOADB BACKUP0\\GROUP.ZIP 8000"));
  p.poller.Resume();
  ASSERT_TRUE(testsupport::waitUntil(
      [&] { return p.sim.commandLog().count("UPLOADB BACKUP0\\GROUP.ZIP 8000") > fetches; }, 10000));
  // Well before the size comes.
  std::this_thread::sleep_for(std::chrono::milliseconds(GetParam()));
  QElapsedTimer ending;
  ending.start();
  p.poller.Terminate();
  ASSERT_TRUE(p.poller.WaitFor(10000));
  EXPECT_LT(ending.elapsed(), 1000);
}

INSTANTIATE_TEST_SUITE_P(PollerAwayTest, PollerEndWhileASizeIsOwed, ::testing::Values(1100, 1400),
                         [](const auto& info) { return std::to_string(info.param) + "msAfterTheFetch"; });

}  // namespace
