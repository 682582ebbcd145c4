// The engine thread: choice of the printer, the request word, the order of
// the poll cycle, cutting a cycle short, the head-unit poll, stopping while
// the printer is silent and serving the link again after a restart.
#include "common/ServiceFixture.h"
#include "common/PrinterConnectionKinds.h"

using service::JobKind;
using service::LookupServiceJob;

namespace {

QList<QByteArray> expectedCycle(bool mainUnitWindow, bool communicationDialog, int counterPage) {
  QList<QByteArray> c = {"STARTUP", "ZUORDNUNG", "SPEED", "EINLAUF", "AUX.CMD"};
  for (int i = 0; i < 16; ++i) c << "AUX.PROG " + QByteArray::number(i);
  c << "TIME" << "DPIX" << "DPI" << "MMI" << "MMIUNIT.MENU" << "DPI.CMD";
  for (int i = 0; i < 9; ++i) c << "PROG " + QByteArray::number(i);
  c << "INFO 0";
  if (mainUnitWindow) c << "IO 0 H" << "FLASHCARD 0" << "AD 0 V";
  if (!communicationDialog)
    c << "XCOM" << "ZEVU" << "ZEVU.HOSTNAME" << "ZEVU.PORT" << "ZEVU.DHCP" << "ZEVU.ADR" << "ZEVU.MAC";
  c << "TIME" << "DATE" << "COUNTER 0";
  if (counterPage == 0) c << "COUNTER";
  if (counterPage == 1) c << "COUNTER.DROP";
  for (int u = 1; u <= 8; ++u) c << "INFO " + QByteArray::number(u);
  c << "TIME";
  for (int h = 1; h <= 8; ++h) {
    const QByteArray n = QByteArray::number(h);
    c << "HEAD " + n << "EIERSENSOR " + n << "RICHTUNG " + n << "HEADPOS " + n;
    if (h == 4 || h == 8) c << "TIME";
  }
  return c;
}

// The commands of one whole pass: from a "MASCHINE" to the next one.
QList<QByteArray> onePass(const QList<QByteArray>& log) {
  const qsizetype a = log.indexOf("MASCHINE");
  const qsizetype b = log.indexOf("MASCHINE", a + 1);
  return a < 0 || b < 0 ? QList<QByteArray>() : log.mid(a + 1, b - a - 1);
}

}  // namespace

TEST(ServiceJobTable, CodesMapToTheirKindGuardAndFollowUp) {
  struct Case {
    int code;
    JobKind kind;
    bool guarded;
    int followUp;
  };
  const Case cases[] = {
      {0, JobKind::Nothing, false, 0},     {1, JobKind::Idle, false, 0},
      {10, JobKind::Poll, true, 0},        {35, JobKind::Poll, true, 0},
      {21, JobKind::OneShot, true, 20},    {40, JobKind::OneShot, false, 20},
      {51, JobKind::OneShot, false, 20},   {60, JobKind::OneShot, false, 10},
      {90, JobKind::OneShot, false, 10},   {94, JobKind::OneShot, false, 10},
      {305, JobKind::HeadUnitPoll, true, 0}, {300, JobKind::Nothing, false, 0},
      {309, JobKind::Nothing, false, 0},   {508, JobKind::OneShot, false, 35},
      {601, JobKind::OneShot, false, 35},  {709, JobKind::Nothing, false, 0},
      {3001, JobKind::OneShot, true, 35},  {3010, JobKind::Nothing, false, 0},
      {3018, JobKind::OneShot, true, 35},  {300004, JobKind::OneShot, true, 35},
      {3000008, JobKind::OneShot, true, 35}, {60001, JobKind::OneShot, false, 10},
      {70003, JobKind::OneShot, false, 10}, {-10, JobKind::Nothing, false, 0},
  };
  for (const Case& c : cases) {
    const auto info = LookupServiceJob(c.code);
    EXPECT_EQ(info.kind, c.kind) << c.code;
    if (c.kind == JobKind::OneShot) {
      EXPECT_EQ(info.guarded, c.guarded) << c.code;
      EXPECT_EQ(info.followUp, c.followUp) << c.code;
    }
  }
}

class EngineTest : public ServiceFixture {};

TEST_F(EngineTest, WithoutAMarkedPrinterTheEngineBeepsAndEndsWithoutConnecting) {
  startPrinter(Line::Tcp);
  t.Printers[slot].Marked = 0;
  auto* e = startEngine();
  ASSERT_TRUE(pumpUntil([&] { return e->isFinished(); }));
  EXPECT_EQ(sim.connectionCount(), 0);
  EXPECT_TRUE(log().isEmpty());
  ASSERT_FALSE(messages.beeps().empty());
  EXPECT_EQ(messages.beeps().front(), platform::BeepKind::Error);
  EXPECT_EQ(LinkKind.load(), -1);
}

TEST_F(EngineTest, BeforeTheFirstRequestOnlyTheMachineIsRead) {
  startPrinter(Line::Tcp);
  auto* e = startEngine();
  ASSERT_TRUE(passes(3));
  for (const QByteArray& c : log()) EXPECT_EQ(c, "MASCHINE");
  e->JobCode = 1;
  ASSERT_TRUE(passes(3));
  for (const QByteArray& c : log()) EXPECT_EQ(c, "MASCHINE");
  // The machine display follows the printer.
  EXPECT_EQ(ui.control("Edit_GeraetTyp").text, QStringLiteral("Rivezu50 QRTx-50"));
}

class EngineLineTest : public ServiceFixture, public ::testing::WithParamInterface<Line> {};

TEST_P(EngineLineTest, ThePollCycleAsksInItsOrderAndFollowsTheWindows) {
  startPrinter(GetParam());
  auto* e = startEngine();
  e->JobCode = 10;
  ASSERT_TRUE(passes(1, 30000));
  sim.clearLog();
  ASSERT_TRUE(passes(3, 30000));
  EXPECT_EQ(onePass(log()), expectedCycle(false, false, -1));

  ui.MainUnitWindowVisible = true;
  ui.CommunicationDialogVisible = true;
  ui.CounterWindowVisible = true;
  ui.CounterWindowPage = 1;
  ASSERT_TRUE(passes(2, 30000));
  sim.clearLog();
  ASSERT_TRUE(passes(3, 30000));
  EXPECT_EQ(onePass(log()), expectedCycle(true, true, 1));
  // The values reached the page.
  EXPECT_EQ(ui.control("Edit_Zeit").text, QStringLiteral("12:34:56"));
  EXPECT_EQ(ui.control("FormServiceCounter.Edit_ZaehlerstandTropfenTotal").text, QStringLiteral("9'000'000'000"));
}

TEST_P(EngineLineTest, StoppingWhileThePrinterIsSilentEndsPromptly) {
  startPrinter(GetParam());
  auto* e = startEngine();
  e->JobCode = 10;
  ASSERT_TRUE(passes(1, 30000));
  sim.addFault({"TIME", printersim::FaultAction::Silence, 1, -1});
  sim.addFault({"STARTUP", printersim::FaultAction::Silence, 1, -1});
  ASSERT_TRUE(pumpUntil([&] { return log().count("STARTUP") >= 2; }));
  QElapsedTimer timer;
  timer.start();
  EXPECT_EQ(t.ControlThread(WorkerThreadKind::Xcom, 0), 1);
  // At most the exchange in progress and the link's close.
  EXPECT_LT(timer.elapsed(), 3 * kTimeoutMs + 1000);
  EXPECT_EQ(LinkKind.load(), -1);
}

INSTANTIATE_TEST_SUITE_P(Lines, EngineLineTest, ::testing::Values(Line::Serial, Line::Tcp),
                         [](const auto& i) { return std::string(i.param == Line::Serial ? "Serial" : "Tcp"); });

TEST_F(EngineTest, AWritePostedMidCycleCutsTheCycleShortAndThePollResumes) {
  startPrinter(Line::Tcp);
  ui.SetItemIndex("FormServiceEinlauf.ComboBox_Modus", 4);
  // A slow printer keeps the cycle running while the write is posted.
  sim.addFault({"AUX.PROG", printersim::FaultAction::SlowBytes, 1, -1, {}, 0, 5});
  auto* e = startEngine();
  e->JobCode = 10;
  ASSERT_TRUE(pumpUntil([&] { return log().contains("AUX.PROG 2"); }));
  e->JobCode = 60;
  ASSERT_TRUE(pumpUntil([&] { return e->JobCode.load() == 10 && log().contains("KONFIG/M 0"); }));
  const auto l = log();
  const qsizetype enable = l.indexOf("ENABLE 0");
  ASSERT_GT(enable, 1);
  // At most the step in progress finished; then one machine read.
  EXPECT_EQ(l[enable - 1], "MASCHINE");
  EXPECT_FALSE(l.mid(0, enable).contains("TIME"));
  EXPECT_TRUE(l.contains("EINLAUF 6"));
  EXPECT_EQ(pages.get().stored.value("EINLAUF"), "6");
  // The follow-up code restarts the page's cycle.
  ASSERT_TRUE(pumpUntil([&] { return log().mid(enable).contains("STARTUP"); }));
}

TEST_F(EngineTest, ConfirmationsDuringAWriteWaitTheirTurnWithTheValuesConfirmedAtOk) {
  startPrinter(Line::Tcp);
  // A slow printer keeps the cycle and the first write running while the
  // user confirms two dialogs.
  sim.addFault({"AUX.PROG", printersim::FaultAction::SlowBytes, 1, -1, {}, 0, 5});
  sim.addFault({"EINLAUF 6", printersim::FaultAction::SlowBytes, 1, -1, {}, 0, 5});
  auto* e = startEngine();
  e->JobCode = 10;
  ASSERT_TRUE(pumpUntil([&] { return log().contains("AUX.PROG 2"); }));

  // OK in the infeed dialog: mode 4 ("EINLAUF 6").
  ui.SetItemIndex("FormServiceEinlauf.ComboBox_Modus", 4);
  ASSERT_TRUE(e->PostJob(60, ui.Snapshot("FormServiceEinlauf")));
  // The dialog is opened again and preset to another mode before the
  // engine reaches the job; that must not change what is written.
  ui.SetItemIndex("FormServiceEinlauf.ComboBox_Modus", 1);
  ASSERT_TRUE(pumpUntil([&] { return log().contains("ENABLE 0"); }));
  // OK in the start-up dialog while the first write runs.
  ui.SetItemIndex("FormServiceAufstarten.ComboBox_Modus", 1);
  ASSERT_TRUE(e->PostJob(91, ui.Snapshot("FormServiceAufstarten")));
  ui.SetItemIndex("FormServiceAufstarten.ComboBox_Modus", 0);

  ASSERT_TRUE(pumpUntil([&] { return log().contains("STARTUP 1") && e->JobCode.load() == 10; }));
  const auto l = log();
  const qsizetype enable = l.indexOf("ENABLE 0");
  // The poll stopped at the step in progress; then one machine read.
  EXPECT_EQ(l[enable - 1], "MASCHINE");
  EXPECT_FALSE(l.mid(0, enable).contains("TIME"));
  // Both writes, in the order confirmed, with the values confirmed.
  EXPECT_LT(l.indexOf("EINLAUF 6"), l.indexOf("STARTUP 1"));
  EXPECT_FALSE(l.contains("EINLAUF 1"));
  EXPECT_FALSE(l.contains("STARTUP 0"));
  EXPECT_EQ(pages.get().stored.value("EINLAUF"), "6");
  EXPECT_EQ(pages.get().stored.value("STARTUP"), "1");
  EXPECT_TRUE(messages.boxes().empty());
  EXPECT_EQ(e->QueuedJobs(), 0);
}

TEST(ServiceValuesSnapshot, TakesOnlyTheWindowsOwnControlsAndTheJobViewFallsBackToThePage) {
  service::ServiceUiStore page;
  page.SetItemIndex("FormServiceGeraet.ComboBox_Typ", 3);
  page.SetInputText("FormServiceGeraet.Edit_Name", "EIER1");
  page.SetChecked("FormServiceGeraet.CheckBox_Alle", true);
  page.SetNumber("FormServiceGeraet.Tag", 4);
  page.SetItemIndex("FormServiceGeraetTyp.ComboBox_Typ", 7);  // another window, same beginning
  page.SetItemIndex("FormServiceEinlauf.ComboBox_Modus", 2);
  const service::ServiceValues v = page.Snapshot("FormServiceGeraet");
  EXPECT_EQ(v.ItemIndex("FormServiceGeraet.ComboBox_Typ"), 3);
  EXPECT_EQ(v.Text("FormServiceGeraet.Edit_Name"), QStringLiteral("EIER1"));
  EXPECT_TRUE(v.Checked("FormServiceGeraet.CheckBox_Alle"));
  EXPECT_EQ(v.Number("FormServiceGeraet.Tag"), 4);
  EXPECT_FALSE(v.HasItemIndex("FormServiceGeraetTyp.ComboBox_Typ"));
  EXPECT_FALSE(v.HasItemIndex("FormServiceEinlauf.ComboBox_Modus"));

  // Later changes of the page do not reach the snapshot; the job's view
  // answers from it and asks the page for what it lacks.
  page.SetItemIndex("FormServiceGeraet.ComboBox_Typ", 0);
  service::JobValuesUi view(page);
  view.Use(&v);
  EXPECT_EQ(view.ItemIndex("FormServiceGeraet.ComboBox_Typ"), 3);
  EXPECT_EQ(view.Number("FormServiceGeraet.Tag"), 4);
  EXPECT_EQ(view.ItemIndex("FormServiceEinlauf.ComboBox_Modus"), 2);
  view.Use(nullptr);
  EXPECT_EQ(view.ItemIndex("FormServiceGeraet.ComboBox_Typ"), 0);
}

TEST_F(EngineTest, AFullQueueRefusesTheConfirmationWithAMessage) {
  startPrinter(Line::Tcp);
  connect();
  auto e = stepper();
  e->PollPeriod = 0;
  // Only one-shot jobs are queued; a poll page is no job.
  EXPECT_FALSE(e->PostJob(10));
  EXPECT_TRUE(messages.boxes().empty());

  QList<QByteArray> expected;
  for (int i = 0; i < service::Thread_XCOM::kJobQueueLimit; ++i) {
    service::ServiceValues v;
    v.SetItemIndex("FormServiceAufstarten.ComboBox_Modus", i % 2);
    ASSERT_TRUE(e->PostJob(91, v));
    expected << "STARTUP " + QByteArray::number(i % 2);
  }
  service::ServiceValues extra;
  extra.SetItemIndex("FormServiceAufstarten.ComboBox_Modus", 1);
  EXPECT_FALSE(e->PostJob(91, extra));
  EXPECT_EQ(boxTexts(), QStringList{service::JobQueueFullText()});

  // The queued jobs run one per pass, in order, each with its own values.
  sim.clearLog();
  while (e->QueuedJobs() > 0) e->RunPass();
  QList<QByteArray> written;
  for (const QByteArray& c : log())
    if (c.startsWith("STARTUP ")) written << c;
  EXPECT_EQ(written, expected);
  EXPECT_EQ(e->JobCode.load(), 10);
}

TEST_F(EngineTest, TheHeadUnitPollRepeatsUntilAnotherCodeIsPosted) {
  startPrinter(Line::Tcp);
  ui.HeadUnitWindowVisible = true;
  auto* e = startEngine();
  e->JobCode = 305;
  ASSERT_TRUE(passes(3));
  sim.clearLog();
  ASSERT_TRUE(passes(3));
  QList<QByteArray> expected;
  for (int u = 1; u <= 8; ++u) expected << "INFO " + QByteArray::number(u);
  // The card of head unit 5 is read; its state word is asked only when the
  // card shows a fault.
  expected << "IO 5 H" << "FLASHCARD 5" << "AD 5 V";
  EXPECT_EQ(onePass(log()), expected);
  EXPECT_EQ(ui.control("FormServiceRedeRada50.Edit_RedeRada50_X4").text, QStringLiteral(" 1"));
  EXPECT_EQ(e->JobCode.load(), 305);
}

namespace {
// A page whose machine display posts another request, as a click during
// the machine read of a pass would.
class PostingPage : public service::ServiceUiStore {
 public:
  std::function<void()> onMachine;
  void SetText(const QString& control, const QString& text) override {
    ServiceUiStore::SetText(control, text);
    if (control == QLatin1String("Edit_GeraetTyp") && onMachine) onMachine();
  }
};
}  // namespace

TEST_F(EngineTest, AJobNeverReplacesARequestPostedWhileItRan) {
  startPrinter(Line::Tcp);
  connect();
  PostingPage page;
  service::Thread_XCOM e(t, page);
  e.Timings = timings;
  e.PollPeriod = 0;
  page.onMachine = [&] { e.JobCode = 1; };
  e.JobCode = 3011;
  sim.clearLog();
  e.RunPass();
  // A guarded job replaced before it starts is skipped, and the newer
  // request stays.
  EXPECT_EQ(log(), QList<QByteArray>{"MASCHINE"});
  EXPECT_EQ(e.JobCode.load(), 1);

  // An unguarded write runs all the same; its follow-up does not replace the
  // newer request.
  page.SetItemIndex("FormServiceAufstarten.ComboBox_Modus", 1);
  e.JobCode = 91;
  sim.clearLog();
  e.RunPass();
  EXPECT_TRUE(log().contains("STARTUP 1"));
  EXPECT_EQ(e.JobCode.load(), 1);

  // Left alone, the job's code gives way to its follow-up.
  page.onMachine = nullptr;
  e.JobCode = 91;
  e.RunPass();
  EXPECT_EQ(e.JobCode.load(), 10);
}

TEST_F(EngineTest, AStopDuringTheWaitForTheConfigurationStateLeavesThePrinterInStop) {
  startPrinter(Line::Tcp);
  pages.edit([](printersim::SimServiceCommands::Values& v) { v.queriesToState = 100000; });
  timings.statusPauseMs = 50;
  timings.statusQueries = 100000;
  auto* e = startEngine();
  ui.SetItemIndex("FormServiceEinlauf.ComboBox_Modus", 1);
  e->JobCode = 60;
  ASSERT_TRUE(pumpUntil([&] { return count("STATUS 0") >= 2; }));
  EXPECT_EQ(t.ControlThread(WorkerThreadKind::Xcom, 0), 1);
  EXPECT_EQ(log().last(), "STATUS 0 60 " + word);
  EXPECT_EQ(state.get().state, 60);
  // Nobody waits for a message once the page is left; the overlay is gone.
  EXPECT_TRUE(messages.boxes().empty());
  EXPECT_FALSE(ui.busy());
}

TEST_F(EngineTest, AfterARestartDropsTheNetworkLinkTheEngineConnectsAgain) {
  startPrinter(Line::Tcp);
  ui.SetItemIndex("FormServiceBedienteil.ComboBox_Typ", 3);
  auto* e = startEngine();
  e->JobCode = 70;
  ASSERT_TRUE(pumpUntil([&] { return pages.get().resets == 1; }));
  ASSERT_TRUE(pumpUntil([&] { return sim.connectionCount() >= 2 && log().mid(log().indexOf("RESET 0")).contains("STARTUP"); }));
  EXPECT_EQ(pages.live("MMI"), "3");
  EXPECT_TRUE(pumpUntil([&] { return ui.control("Edit_BedienteilIst").text == QStringLiteral("MMIUnit+Buzzer"); }));
}

TEST_F(EngineTest, TheConnectStepRetriesWithAPauseUntilStopped) {
  LinkLockCreate();
  LinkKind = -1;
  t.present(slot, "LAN1", "127.0.0.1", refusedPort());
  t.Printers[slot].Marked = 1;
  startEngine();
  QThread::msleep(300);
  QElapsedTimer timer;
  timer.start();
  EXPECT_EQ(t.ControlThread(WorkerThreadKind::Xcom, 0), 1);
  EXPECT_LT(timer.elapsed(), 1000);
}

// A stop while the printer stores a write that ends in a restart: the store
// finishes within its own time-out, and the restart, the write's way back,
// still goes out, on either line.
class EngineStopAtStore : public EngineTest, public ::testing::WithParamInterface<Line> {};

TEST_P(EngineStopAtStore, TheRestartThatEndsTheWriteStillGoesOut) {
  startPrinter(GetParam());
  timings.storeMs = 3000;
  // Late, but within the link's read limit.
  sim.addFault({"KONFIG/M", printersim::FaultAction::Late, 1, 1, {}, 0, kTimeoutMs * 2 / 3});
  ui.SetItemIndex("FormServiceBedienteil.ComboBox_Typ", 3);
  auto* e = startEngine();
  e->JobCode = 70;
  ASSERT_TRUE(pumpUntil([&] { return count("KONFIG/M 0") == 1; }));
  EXPECT_EQ(t.ControlThread(WorkerThreadKind::Xcom, 0), 1);
  EXPECT_EQ(from("KONFIG/M 0"), (QList<QByteArray>{"KONFIG/M 0", "RESET 0"}));
  EXPECT_EQ(state.get().state, 60);
  EXPECT_EQ(pages.get().resets, 1);
  EXPECT_FALSE(ui.busy());
}

INSTANTIATE_TEST_SUITE_P(Lines, EngineStopAtStore, ::testing::Values(Line::Tcp, Line::Serial),
                         [](const auto& info) { return info.param == Line::Tcp ? "Tcp" : "Serial"; });

// A read of the service page answered long after its time-out ("EINLAUF"
// 7 s late where the page waits 1 s), on every kind of network printer: no
// later read takes the late answer as its own. "DPIX", read after it,
// shows its own value or none.
class EngineLateRead : public EngineTest, public ::testing::WithParamInterface<printersim::ConnectionKind> {};

TEST_P(EngineLateRead, NoLaterReadTakesTheLateAnswerAsItsOwn) {
  testsupport::takeConnectionsAs(sim, GetParam());
  startPrinter(Line::Tcp);
  // The program's read limit, far above a read's time-out.
  FormServiceEthernet().setDataReadTimeoutMs(30000);
  auto* e = startEngine();
  e->JobCode = 10;
  const QString dpi = QStringLiteral("Edit_DruckqualitaetHorizontal");
  // The pass under way when the job was asked may still be one that reads
  // the machine alone: wait for what a service page's pass shows.
  ASSERT_TRUE(pumpUntil([&] { return ui.control(dpi).text == QStringLiteral("600 DPI"); }, 30000))
      << ui.control(dpi).text.toStdString();
  // The next "EINLAUF" after those asked so far.
  const qsizetype before = log().size();
  sim.addFault({"EINLAUF", printersim::FaultAction::Late, count("EINLAUF") + 1, 1, {}, 0, 7 * timings.exchangeMs});
  const int slackMs = testsupport::connectionKindSlackMs(GetParam());
  // Once "DPI" is asked after the late read, the pass has shown what it
  // took for "DPIX".
  const auto dpiAskedAfterTheLateRead = [&] {
    const QList<QByteArray> l = log();
    const qsizetype late = l.indexOf("EINLAUF", before);
    return late >= 0 && l.indexOf("DPI", late) > late;
  };
  ASSERT_TRUE(pumpUntil(dpiAskedAfterTheLateRead, 30000 + slackMs)) << log().join(" | ").toStdString();
  const QString shown = ui.control(dpi).text;
  EXPECT_TRUE(shown == QStringLiteral("600 DPI") || shown == QStringLiteral("?"))
      << shown.toStdString() << ": " << log().join(" | ").toStdString();
  // And the passes after it read their own answers.
  ASSERT_TRUE(passes(2, 30000 + slackMs));
  EXPECT_EQ(ui.control(dpi).text, QStringLiteral("600 DPI"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, EngineLateRead, testsupport::AllConnectionKinds(),
                         testsupport::ConnectionKindTestName());

// A job stopped before it has taken the printer out of its state sends
// nothing at its end: a printing printer goes on printing.
TEST_F(EngineTest, ANozzleTestStoppedWhileItReadsTheHeadSendsNothingMore) {
  startPrinter(Line::Tcp);
  sim.addFault({"HEAD", printersim::FaultAction::Late, 1, -1, {}, 0, 250});
  auto* e = startEngine();
  e->JobCode = service::job::NozzleTest + 1;
  ASSERT_TRUE(pumpUntil([&] { return count("HEAD 1") >= 1; }));
  EXPECT_EQ(t.ControlThread(WorkerThreadKind::Xcom, 0), 1);
  const QList<QByteArray> tail = from("HEAD 1");
  EXPECT_EQ(tail, QList<QByteArray>{"HEAD 1"});
  EXPECT_FALSE(log().contains("STATUS 0 60 " + word));
}
