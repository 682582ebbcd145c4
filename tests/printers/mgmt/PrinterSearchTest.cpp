/*
 * Runs a real search over the printer table and checks what it leaves in the slots and which page
 * hooks it calls, in which order. A TestTable subclass supplies the connection settings, puts idle
 * workers in place of the address and status threads, and logs each hook call as a string. A test
 * fills the settings, and for serial ports also links simulated printers to port names. It then
 * calls search(), which pumps the event loop until the search thread has finished, and only after
 * that reads the slots and the log.
 */
#include "common/MgmtFixture.h"
#include "PrinterSim.h"
#include "SimPrinterState.h"
#include "platform/PortMap.h"
#include "platform/WorkerThread.h"
#include "printers/PrinterLink.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Does nothing but sleep in 2 ms steps until it is told to terminate, so the search can start its
// follow-up threads without their talking to a printer, and they end soon after TearDown stops
// them.
class Idle : public platform::WorkerThread {
 public:
  Idle() : WorkerThread("Idle") {}

 protected:
  void Execute() override {
    while (!Terminated()) QThread::msleep(2);
  }
};

// A page that records what the search asks of it.
class SearchPage : public TestTable {
 public:
  SearchPage() {
    // k is captured by value because the factory runs long after this loop has ended. It also goes
    // into the logged text, which is where "start 0" and "start 4" in the expected events come
    // from.
    for (int k : {WorkerThreadKind::Address, WorkerThreadKind::Status})
      SetThreadFactory(k, [this, k] {
        events << QString("start %1").arg(k);
        return new Idle();
      });
    // Reads the member when the search asks, not now, so a test can still change the settings
    // after the page is built.
    ReadConnectionSettings = [this] { return settings; };
  }
  bool PageVisible() const override { return visible; }
  void StartHeartbeat() override { events << "heartbeat on"; }
  void StopHeartbeat() override { events << "heartbeat off"; }
  void RefreshView() override { events << "refresh"; }
  void SwitchToOverview() override { events << "overview"; }
  void EnableAfterAction() override { events << "enable"; }
  void ShowSearchWizard() override { events << "wizard"; }
  void BuildView() override {
    // The hook runs before the base class builds the view, which lets a test step in at exactly
    // this point of a running search.
    if (onBuildView) onBuildView();
    TestTable::BuildView();
  }
  std::function<void()> onBuildView;

  // Runs one search to its end.
  void search() {
    // A failed ASSERT leaves only this helper, not the test that called it; the test goes on to
    // its own checks.
    ASSERT_EQ(ControlThread(WorkerThreadKind::Search, 1), 1);
    QElapsedTimer clock;
    clock.start();
    // Waiting without handling events would block whatever the search thread queues for this
    // thread. The 20 s limit turns a search that hangs into a failure.
    while (!ThreadOf(WorkerThreadKind::Search)->isFinished() && clock.elapsed() < 20000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(ThreadOf(WorkerThreadKind::Search)->isFinished());
    // One more round picks up events that were posted just before the thread finished.
    QCoreApplication::processEvents();
  }

  ConnectionSettings settings;
  bool visible = true;
  QStringList events;
};

class PrinterSearchTest : public ::testing::Test {
 protected:
  void SetUp() override { LinkLockCreate(); }
  void TearDown() override {
    // Stops every kind of worker while the page still exists, as the threads work on it and it is
    // destroyed only after TearDown.
    for (int k = 0; k < WorkerThreadKind::Count; ++k) page.ControlThread(k, 0);
  }
  // Declared before the page, so the data root is in place when the page is built and goes only
  // after it.
  testsupport::ScopedDataRoot root;
  SearchPage page;
};

TEST_F(PrinterSearchTest, NetworkPrintersTakeTheSlotsOfTheirListPositions) {
  page.settings.Lan1.Active = 1;
  page.settings.Lan1.Names[2] = " ei2 ";
  page.settings.Lan1.Locations[2] = "Halle";
  // A name of blanks only counts as no printer: slot 5 stays empty, while " ei2 " is entered with
  // its blanks kept.
  page.settings.Lan1.Names[5] = "   ";
  page.settings.Lan1.Names[7] = "ei7";
  // Not a number, so the slots get port 54321 instead.
  page.settings.Lan1.Port = "abc";
  page.settings.Lan2.Active = 0;
  page.settings.Lan2.Names[0] = "aus";
  // What an earlier run left: only the target groups survive.
  page.Printers[2].GroupTarget = "/g/A.gw5";
  page.Printers[2].Marked = 1;
  page.Printers[2].StateText = "Stop";
  page.Printers[2].MaxTextLength = 800;
  // A leftover in a slot that the new settings don't name; the search has to empty it, address
  // included.
  page.Printers[14].Present = 1;
  page.Printers[14].Address = "10.1.1.1";

  page.search();
  for (int i = 0; i < kPrinterSlots; ++i) EXPECT_EQ(page.Printers[i].Present, (i == 2 || i == 7) ? 1 : 0) << i;
  const struct_Verbindung& p = page.Printers[2];
  EXPECT_EQ(p.Name, " ei2 ");
  EXPECT_EQ(p.Location, "Halle");
  EXPECT_EQ(p.Interface, "LAN1");
  EXPECT_EQ(p.Address, "0.0.0.0");
  EXPECT_EQ(p.Port, 54321);
  EXPECT_EQ(p.GroupTarget, "/g/A.gw5");
  EXPECT_EQ(p.Marked, 0);
  EXPECT_EQ(p.StateText, "");
  EXPECT_EQ(p.MaxTextLength, -1);
  EXPECT_EQ(p.CliLevel, -1);
  EXPECT_EQ(page.Printers[14].Address, "");
  EXPECT_EQ(page.events, QStringList({"heartbeat on", "start 0", "start 4", "heartbeat off", "refresh", "enable"}));
  EXPECT_NE(page.ThreadOf(WorkerThreadKind::Status), nullptr);
}

TEST_F(PrinterSearchTest, NothingFoundGivesThePlaceholderAndTheWizardBeforeTheIdleThreads) {
  page.visible = false;
  page.search();
  for (int i = 0; i < kPrinterSlots - 1; ++i) EXPECT_EQ(page.Printers[i].Present, 0);
  // The last slot, which the loop above leaves out, takes the placeholder.
  const struct_Verbindung& d = page.Printers[29];
  EXPECT_EQ(d.Present, 1);
  EXPECT_EQ(d.Location, "DUMMY");
  EXPECT_EQ(d.Name, "DUMMY");
  EXPECT_EQ(d.Interface, "");
  EXPECT_EQ(d.Port, -1);
  // The wizard comes before both thread starts. As the page is not visible, "overview" stands
  // where the visible page logged "refresh".
  EXPECT_EQ(page.events, QStringList({"heartbeat on", "wizard", "start 0", "start 4", "heartbeat off", "overview",
                                      "enable"}));
}

// The program's end (or a new search) tells the search to stop; it still
// ends as a search ends, but opens no wizard: after the main window has gone
// nobody would close it, and the end would wait for it for ever.
TEST_F(PrinterSearchTest, ASearchToldToStopOpensNoWizard) {
  page.visible = false;
  // Looks the thread up when the hook fires, so it stops the search that is running in that round.
  auto stopSearch = [this] { page.ThreadOf(WorkerThreadKind::Search)->Terminate(); };
  struct Case {
    const char* when;
    std::function<void()>* hook;
  };
  // Pointers to the two hooks let each round arm just one. The page is shared by the rounds, so
  // both hooks and the event log are cleared first.
  const Case cases[] = {{"as it empties the table", &page.Counters.ArrangeRows},
                        {"as it shows the placeholder", &page.onBuildView}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    page.events.clear();
    page.Counters.ArrangeRows = nullptr;
    page.onBuildView = nullptr;
    *c.hook = stopSearch;
    page.search();
    EXPECT_FALSE(page.events.contains("wizard")) << page.events.join(", ").toStdString();
    EXPECT_TRUE(page.events.contains("heartbeat off")) << page.events.join(", ").toStdString();
  }
}

TEST_F(PrinterSearchTest, SerialPortsThatAnswerAreEnteredFromSlotTwenty) {
  // Every port number points nowhere, except three simulated printers.
  const QString ports = platform::portLinkFolder();
  QDir().mkpath(ports);
  // Dead links for COM1 to COM256 keep the search away from real ports of the machine running the
  // test.
  for (int n = 1; n <= 256; ++n) QFile::link(root.path() + "/nowhere", ports + QString("/COM%1").arg(n));
  printersim::PrinterSim named, old, mute;
  printersim::SimPrinterState namedState(named), oldState(old);
  oldState.edit([](printersim::SimPrinterState::Values& v) { v.hostName.clear(); });
  mute.setReply("ZEVU.HOSTNAME", "");
  for (auto [sim, n] : {std::pair{&named, 3}, {&old, 5}, {&mute, 9}}) {
    ASSERT_TRUE(sim->startPty());
    // The dead link has to go first, since its name is needed for the link to the simulated
    // printer.
    QFile::remove(ports + QString("/COM%1").arg(n));
    ASSERT_TRUE(sim->linkAsComPort(ports, n));
  }
  page.settings.ComEnabled = 1;
  page.search();
  EXPECT_EQ(page.Printers[20].Name, "EIER1");
  EXPECT_EQ(page.Printers[20].Location, "COM3");
  EXPECT_EQ(page.Printers[20].Address, "COM3");
  EXPECT_EQ(page.Printers[20].Interface, "COM");
  // For a serial printer Port holds the COM number, not a network port.
  EXPECT_EQ(page.Printers[20].Port, 3);
  // Without a host name the port's name is entered as the printer's name.
  EXPECT_EQ(page.Printers[21].Name, "COM5");
  EXPECT_EQ(page.Printers[21].Port, 5);
  // Slots are filled without gaps in port order: COM3 takes 20 and COM5 takes 21. COM9 gave an
  // empty reply and takes none, so 22 stays free.
  EXPECT_EQ(page.Printers[22].Present, 0);
  EXPECT_EQ(page.Printers[29].Present, 0);
  // The printer with the empty reply is asked once and gets no further command.
  EXPECT_EQ(mute.commandLog(), QList<QByteArray>({"ZEVU.HOSTNAME"}));
  EXPECT_EQ(LinkKind.load(), -1);
  for (auto* s : {&named, &old, &mute}) s->stop();
}

}  // namespace
