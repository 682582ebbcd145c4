// Setting writes inside the configuration transaction: the exact commands of
// every member, the progress of the busy overlay, and the failure path from
// every step with its messages. Also the clock writes and the counter reset.
#include "common/ServiceFixture.h"
#include "common/PrinterConnectionKinds.h"
#include "SimForwarder.h"

#include <QDate>
#include <QTime>

namespace {

using UiSetup = std::function<void(service::ServiceUiStore&)>;

struct Member {
  const char* name;
  int code;
  UiSetup setup;
  QList<QByteArray> commands;  // after the wait for state 50
  int steps;
};

}  // namespace

class TransactionTest : public SteppedEngineFixture {
 protected:
  void TearDown() override {
    e.reset();
    platform::Settings::instance().reset();
    SteppedEngineFixture::TearDown();
  }
  QList<QByteArray> entry() const { return {"ENABLE 0", "STATUS 0 50 " + word, "STATUS 0", "STATUS 0"}; }
  QByteArray stop() const { return "STATUS 0 60 " + word; }
  QString failed() const { return service::DefaultTransferFailedText(); }
};

TEST_F(TransactionTest, EveryMemberSendsItsCommandsAndShowsItsProgress) {
  const Member members[] = {
      {"trigger item 7", 60, [](auto& u) { u.SetItemIndex("FormServiceEinlauf.ComboBox_Modus", 7); },
       {"EINLAUF 9", "KONFIG/M 0", "STATUS 0 60 "}, 7},
      {"trigger without a choice", 60, [](auto&) {}, {"EINLAUF 1", "KONFIG/M 0", "STATUS 0 60 "}, 7},
      {"machine", 90,
       [](auto& u) {
         u.SetItemIndex("FormServiceGeraet.ComboBox_Typ", 9);
         u.SetItemIndex("FormServiceGeraet.ComboBox_DruckkopfAnzahl", 2);
       },
       {"MASCHINE 1 3", "KONFIG/M 0", "RESET 0"}, 7},
      {"start-up", 91, [](auto& u) { u.SetItemIndex("FormServiceAufstarten.ComboBox_Modus", 1); },
       {"STARTUP 1", "KONFIG/M 0", "STATUS 0 60 "}, 7},
      {"assignment", 92, [](auto& u) { u.SetItemIndex("FormServiceZuordnung.ComboBox_Modus", 1); },
       {"ZUORDNUNG 1", "KONFIG/M 0", "RELOAD", "STATUS 0 60 "}, 8},
      {"control panel", 70, [](auto& u) { u.SetItemIndex("FormServiceBedienteil.ComboBox_Typ", 2); },
       {"MMI 2", "KONFIG/M 0", "RESET 0"}, 7},
      {"operator menu", 70001, [](auto& u) { u.SetNumber("FormServiceBedienung.ChosenMode", 8); },
       {"MMIUNIT.MENU 8", "KONFIG/M 0", "STATUS 0 60 "}, 7},
      {"nozzle selection simple", 70002, [](auto& u) { u.SetItemIndex("FormServiceDuesenwahl.ComboBox_Modus", 1); },
       {"DPI.CMD 1", "KONFIG/M 0", "DPI 17", "STATUS 0 60 "}, 8},
      {"nozzle selection test", 70002, [](auto& u) { u.SetItemIndex("FormServiceDuesenwahl.ComboBox_Modus", 2); },
       {"DPI.CMD 2", "KONFIG/M 0", "DPI 1", "STATUS 0 60 "}, 8},
      {"time as typed", 40,
       [](auto& u) {
         u.SetInputText("FormServiceZeit.Edit_Stunden", "8");
         u.SetInputText("FormServiceZeit.Edit_Minuten", "5");
         u.SetInputText("FormServiceZeit.Edit_Sekunden", "9");
       },
       {"TIME 8:5:9", "STATUS 0 60 "}, 6},
      {"date in the ninth year", 50,
       [](auto& u) {
         u.SetInputText("FormServiceDatum.Edit_Tag", "07");
         u.SetInputText("FormServiceDatum.Edit_Monat", "03");
         u.SetInputText("FormServiceDatum.Edit_Jahr", "2009");
         u.SetInputText("FormServiceDatum.Edit_WochenTag", "Sa");
       },
       {"DATE 07.03.9 Sa", "STATUS 0 60 "}, 6},
  };
  for (const Member& m : members) {
    SCOPED_TRACE(m.name);
    m.setup(ui);
    state.edit([](auto& v) { v.state = 60; });
    const int begins = ui.busyBegins();
    run(m.code);
    QList<QByteArray> expected = entry();
    for (QByteArray c : m.commands) expected << (c == "STATUS 0 60 " ? c + word : c);
    EXPECT_EQ(log(), expected);
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
    EXPECT_EQ(ui.busyBegins(), begins + 1);
    EXPECT_EQ(ui.busyEnds(), ui.busyBegins());
    EXPECT_EQ(ui.busySteps(), m.steps);
    QList<int> trail;
    for (int i = 1; i <= m.steps; ++i) trail << i;
    EXPECT_EQ(ui.progressTrail(), trail);
    // Printing stays switched off; nothing switches it on again.
    EXPECT_FALSE(log().contains("ENABLE 1"));
    // Reset what the member set up.
    ui.SetItemIndex("FormServiceEinlauf.ComboBox_Modus", -1);
    if (m.commands.contains("RESET 0")) connect();
  }
}

TEST_F(TransactionTest, TheInterfaceWriteSendsTheModeThenSixteenCodes) {
  ui.SetItemIndex("FormServiceInterface.ComboBox_Modus", 2);
  for (int i = 0; i < 16; ++i) ui.SetInputText(QStringLiteral("FormServiceInterface.Edit_Code%1").arg(i), QString::number(i * 50));
  run(60001);
  QList<QByteArray> expected = entry();
  expected << "AUX.CMD 2";
  for (int i = 0; i < 16; ++i) expected << "AUX.PROG " + QByteArray::number(i) + ' ' + QByteArray::number(i * 50);
  expected << "KONFIG/M 0" << stop();
  EXPECT_EQ(log(), expected);
  EXPECT_EQ(ui.progressTrail(), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(pages.get().stored.value("AUX.PROG 15"), "750");
}

TEST_F(TransactionTest, EveryFailingStepTakesTheFailurePath) {
  ui.SetItemIndex("FormServiceEinlauf.ComboBox_Modus", 7);
  const QString refusal = service::DefaultRefusalText("FormServiceEinlauf");
  struct Case {
    const char* name;
    std::function<void()> inject;
    QList<QByteArray> tail;  // after the entry commands given in `sent`
    int sent;                // how many entry commands were sent
    QStringList boxes;
    QList<QByteArray> asked = {};  // after the closing state
  };
  using printersim::FaultAction;
  const QString leftOut = printers::PrinterWayBack::LeftOutText();
  auto reply = [&](const char* point, int nth, const QByteArray& text) {
    return [this, point, nth, text] { sim.addFault({point, FaultAction::Reply, nth, 1, text}); };
  };
  // "STATUS" replies in order: the request for 50, two queries, the
  // closing request for 60.
  const Case cases[] = {
      {"ENABLE refused", reply("ENABLE", 1, "Fehler 1"), {}, 1, {failed()}},
      {"ENABLE unanswered", [&] { sim.addFault({"ENABLE", FaultAction::Silence}); }, {}, 1, {failed()}},
      {"state request refused", reply("STATUS", 1, "Fehler 2"), {}, 2, {failed()}},
      {"a foreign word", reply("STATUS", 2, "50 FREMDW"), {}, 3, {failed()}},
      {"a garbled state", reply("STATUS", 2, "fünfzig " + word), {}, 3, {failed()}},
      {"setting refused", reply("EINLAUF", 1, "Fehler 3 Wert"), {"EINLAUF 9"}, 4, {refusal, failed()}},
      {"setting unanswered", [&] { sim.addFault({"EINLAUF", FaultAction::Silence}); }, {"EINLAUF 9"}, 4, {failed()}},
      {"store refused", reply("KONFIG/M", 1, "Fehler"), {"EINLAUF 9", "KONFIG/M 0"}, 4, {failed()}},
      // The way back goes out once; one not completed says that the
      // printer waits in its PC state. One left unanswered is asked after
      // once: a printer that shows it taken gave the write its end.
      {"closing refused", reply("STATUS", 4, "Fehler"), {"EINLAUF 9", "KONFIG/M 0"}, 4, {failed(), leftOut}},
      {"closing unanswered, the printer at 60", [&] { sim.addFault({"STATUS", FaultAction::Silence, 4, 1}); },
       {"EINLAUF 9", "KONFIG/M 0"}, 4, {}, {"STATUS 0"}},
      {"closing unanswered, the question too", [&] { sim.addFault({"STATUS", FaultAction::Silence, 4, 2}); },
       {"EINLAUF 9", "KONFIG/M 0"}, 4, {failed(), leftOut}, {"STATUS 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (LinkKind.load() < 0) connect();
    sim.clearFaults();
    c.inject();
    state.edit([](auto& v) { v.state = 60; });
    run(60);
    QList<QByteArray> expected = entry().mid(0, c.sent);
    expected << c.tail << stop() << c.asked;
    EXPECT_EQ(log(), expected);
    EXPECT_EQ(boxTexts(), c.boxes);
    for (const auto& b : messages.boxes()) EXPECT_EQ(b.kind, platform::MessageKind::Error);
    EXPECT_FALSE(ui.busy());
    EXPECT_EQ(ui.busyEnds(), ui.busyBegins());
  }
}

TEST_F(TransactionTest, APrinterThatNeverReachesTheStateIsAskedTwentyTwoTimes) {
  pages.edit([](auto& v) { v.queriesToState = 1000; });
  ui.SetItemIndex("FormServiceAufstarten.ComboBox_Modus", 0);
  run(91);
  EXPECT_EQ(count("STATUS 0"), 22);
  EXPECT_EQ(log().last(), stop());
  EXPECT_FALSE(log().contains("STARTUP 0"));
  EXPECT_EQ(boxTexts(), QStringList{failed()});
}

TEST_F(TransactionTest, ARefusedProgramCodeStopsTheInterfaceWrite) {
  ui.SetItemIndex("FormServiceInterface.ComboBox_Modus", 1);
  for (int i = 0; i < 16; ++i) ui.SetInputText(QStringLiteral("FormServiceInterface.Edit_Code%1").arg(i), "1");
  sim.addFault({"AUX.PROG", printersim::FaultAction::Reply, 8, 1, "Fehler 3"});
  run(60001);
  const auto l = log();
  EXPECT_EQ(l.last(), stop());
  EXPECT_EQ(l[l.size() - 2], "AUX.PROG 7 1");
  EXPECT_FALSE(l.contains("KONFIG/M 0"));
  EXPECT_EQ(boxTexts(), (QStringList{service::DefaultRefusalText("FormServiceInterface"), failed()}));
}

TEST_F(TransactionTest, ValuesThatCannotGoIntoACommandAreNeverSent) {
  struct Case {
    const char* name;
    int code;
    UiSetup setup;
  };
  const Case cases[] = {
      {"no machine type", 90, [](auto& u) { u.SetItemIndex("FormServiceGeraet.ComboBox_DruckkopfAnzahl", 1); }},
      {"no start-up mode", 91, [](auto&) {}},
      {"a code with a second command", 60001,
       [](auto& u) {
         u.SetItemIndex("FormServiceInterface.ComboBox_Modus", 1);
         for (int i = 0; i < 16; ++i) u.SetInputText(QStringLiteral("FormServiceInterface.Edit_Code%1").arg(i), "1");
         u.SetInputText("FormServiceInterface.Edit_Code3", "1\rRESET 0");
       }},
      {"an operator menu beyond the printer's variants", 70001, [](auto& u) { u.SetNumber("FormServiceBedienung.ChosenMode", 11); }},
      {"a time with a blank", 40,
       [](auto& u) {
         u.SetInputText("FormServiceZeit.Edit_Stunden", "1 2");
         u.SetInputText("FormServiceZeit.Edit_Minuten", "0");
         u.SetInputText("FormServiceZeit.Edit_Sekunden", "0");
       }},
      {"a year outside the century", 50,
       [](auto& u) {
         u.SetInputText("FormServiceDatum.Edit_Tag", "1");
         u.SetInputText("FormServiceDatum.Edit_Monat", "1");
         u.SetInputText("FormServiceDatum.Edit_Jahr", "1999");
         u.SetInputText("FormServiceDatum.Edit_WochenTag", "Fr");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.setup(ui);
    // The printer is printing: a dialog without a valid choice must not
    // disable it or change its state.
    state.edit([](auto& v) { v.state = 60; });
    run(c.code);
    EXPECT_TRUE(log().isEmpty()) << log().join(' ').toStdString();
    EXPECT_EQ(boxTexts(), QStringList{failed()});
  }
}

TEST_F(TransactionTest, TheClockIsSetAlsoInTheLoaderStatesAndTakesThePcTimeAtSending) {
  pages.edit([](auto& v) { v.targetState = 110; });
  ui.SetChecked("FormServiceZeit.CheckBox_ZeitVonPC", true);
  ui.SetInputText("FormServiceZeit.Edit_Stunden", "01");
  run(40);
  const auto l = log();
  ASSERT_EQ(l.size(), 6);
  const QTime sent = QTime::fromString(QString::fromLatin1(l[4].mid(5)), "hh:mm:ss");
  ASSERT_TRUE(sent.isValid()) << l[4].toStdString();
  EXPECT_LE(std::abs(sent.secsTo(QTime::currentTime())), 2);
  EXPECT_FALSE(l.contains("KONFIG/M 0"));
  EXPECT_EQ(pages.live("TIME"), l[4].mid(5));

  ui.SetChecked("FormServiceDatum.CheckBox_DatumVonPC", true);
  run(50);
  const QDate d = QDate::currentDate();
  EXPECT_EQ(log()[4], "DATE " + d.toString("dd.MM.").toLatin1() + QByteArray::number(d.year() - 2000) + ' ' +
                          QByteArray("MoDiMiDoFrSaSo").mid((d.dayOfWeek() - 1) * 2, 2));
}

TEST_F(TransactionTest, ARefusedTimeIsAFailureWithTheDialogsOwnText) {
  ui.SetInputText("FormServiceZeit.Edit_Stunden", "23");
  ui.SetInputText("FormServiceZeit.Edit_Minuten", "59");
  ui.SetInputText("FormServiceZeit.Edit_Sekunden", "59");
  ui.SetMessageText("FormServiceZeit", service::DialogText::TransferFailed, "Uhrzeit nicht übertragen");
  pages.edit([](auto& v) { v.refuse["TIME"] = "Fehler 9"; });
  run(40);
  EXPECT_EQ(log().mid(4), (QList<QByteArray>{"TIME 23:59:59", stop()}));
  ASSERT_EQ(messages.boxes().size(), 1u);
  EXPECT_EQ(messages.boxes()[0].text, QStringLiteral("Uhrzeit nicht übertragen"));
  EXPECT_TRUE(messages.boxes()[0].onGuiThread);
}

TEST_F(TransactionTest, TheCounterResetNeedsTheMasterCode) {
  platform::Settings::instance().setSecret(platform::SettingKey::MasterCode, "0123456789");
  ui.SetInputText("FormServiceCounter.Edit_Passwort", "0123456788");
  run(51);
  // A wrong code sends nothing at all.
  EXPECT_TRUE(log().isEmpty());
  EXPECT_EQ(boxTexts(), QStringList{failed()});

  ui.SetInputText("FormServiceCounter.Edit_Passwort", "0123456789");
  run(51);
  QList<QByteArray> expected = entry();
  expected << "COUNTER 0 0" << "COUNTER.DROP 0 0" << stop();
  EXPECT_EQ(log(), expected);
  EXPECT_TRUE(boxTexts().isEmpty());
  EXPECT_EQ(ui.busyBegins(), 0);
  EXPECT_EQ(pages.live("COUNTER 0"), "0 0");

  pages.edit([](auto& v) { v.refuse["COUNTER 0"] = "Fehler 4"; });
  run(51);
  EXPECT_EQ(log().mid(4), (QList<QByteArray>{"COUNTER 0 0", stop()}));
  EXPECT_EQ(boxTexts(), QStringList{failed()});
}

// The restart that ends a write is its way back: refused, the printer gets
// its state back with "STATUS 0 60" and the write has failed.
TEST_F(TransactionTest, AWriteWhoseRestartIsRefusedFailsAndGivesThePrinterBack) {
  ui.SetItemIndex("FormServiceBedienteil.ComboBox_Typ", 2);
  pages.edit([](auto& v) { v.resetCutsLine = false; });
  sim.addFault({"RESET", printersim::FaultAction::Reply, 1, 1, "Fehler 9"});
  run(70);
  QList<QByteArray> expected = entry();
  expected << "MMI 2" << "KONFIG/M 0" << "RESET 0" << stop();
  EXPECT_EQ(log(), expected);
  EXPECT_EQ(boxTexts(), QStringList{failed()});
  EXPECT_EQ(state.get().state, 60);
  EXPECT_FALSE(ui.busy());
}

// The display goes away while the printer stores a write (the progress step
// after the store throws): a write that ends with a restart still sends it,
// from the moment the store was asked for; the others give the printer back
// its state as before. A store the printer refuses stored nothing: the state
// alone gives it back.
TEST_F(TransactionTest, TheRestartIsOwedFromTheStoreWhateverTheDisplayDoes) {
  struct Case {
    const char* name;
    int code;
    UiSetup setup;
    QList<QByteArray> tail;  // from the store on
    int lostFrom;
    bool refused = false;
  };
  const QString comm = QStringLiteral("FormServiceKommunikation.");
  const Case cases[] = {
      {"control panel", 70, [](auto& u) { u.SetItemIndex("FormServiceBedienteil.ComboBox_Typ", 2); },
       {"KONFIG/M 0", "RESET 0"}, 7},
      {"machine", 90,
       [](auto& u) {
         u.SetItemIndex("FormServiceGeraet.ComboBox_Typ", 9);
         u.SetItemIndex("FormServiceGeraet.ComboBox_DruckkopfAnzahl", 2);
       },
       {"KONFIG/M 0", "RESET 0"}, 7},
      {"communication", 21,
       [comm](auto& u) {
         u.SetInputText(comm + "Edit_DruckerNameLAN", "EIER1");
         u.SetInputText(comm + "Edit_PortLAN", "54321");
       },
       {"KONFIG/M 0", "RESET 0"}, 12},
      {"control panel, the store refused", 70,
       [](auto& u) { u.SetItemIndex("FormServiceBedienteil.ComboBox_Typ", 2); }, {"KONFIG/M 0", "STATUS 0 60 "}, 7,
       true},
      {"start-up, no restart", 91, [](auto& u) { u.SetItemIndex("FormServiceAufstarten.ComboBox_Modus", 1); },
       {"KONFIG/M 0", "STATUS 0 60 "}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.setup(ui);
    state.edit([](auto& v) { v.state = 60; });
    sim.clearFaults();
    if (c.refused) sim.addFault({"KONFIG/M", printersim::FaultAction::Reply, 1, 1, "Fehler 3"});
    ui.lostFrom = c.lostFrom;
    run(c.code);
    ui.lostFrom = INT_MAX;
    QList<QByteArray> tail;
    for (const QByteArray& l : c.tail) tail << (l == "STATUS 0 60 " ? l + word : l);
    const QList<QByteArray> sent = log();
    ASSERT_GE(sent.size(), tail.size());
    EXPECT_EQ(sent.mid(sent.size() - tail.size()), tail) << sent.join(" | ").toStdString();
    EXPECT_EQ(state.get().state, 60);
    EXPECT_EQ(ui.busyEnds(), ui.busyBegins());
    if (tail.contains("RESET 0")) connect();
  }
}

// ---- printers that take connections their own way --------------------------------

namespace {

// The engine against every kind of network printer, and printers that end
// their connection their own way after the restart.
class ConnectionsTransaction : public ServiceFixture, public ::testing::WithParamInterface<testsupport::PrinterKind> {
 protected:
  void SetUp() override {
    testsupport::takeConnectionsAs(sim, GetParam());
    // The store has twice a command's time-out, as in the program (3 s
    // against 1 s), and the read limit is the program's, far above both.
    timings.storeMs = 2 * kTimeoutMs;
    startPrinter(Line::Tcp);
    FormServiceEthernet().setDataReadTimeoutMs(30000);
    connect();
    e = stepper();
  }
  void TearDown() override {
    e.reset();
    ServiceFixture::TearDown();
  }
  // The control panel's write, its store answered later than the store's
  // bound; returns once the restart has gone and the page is free again.
  void writeControlPanelStoredLate() {
    ui.SetItemIndex("FormServiceBedienteil.ComboBox_Typ", 2);
    sim.addFault({"KONFIG/M", printersim::FaultAction::Late, 1, 1, {}, 0, 4 * timings.storeMs / 3});
    sim.clearLog();
    e->RunJob(70);
    QElapsedTimer waited;
    waited.start();
    while ((ui.busy() || !log().contains("RESET 0")) &&
           waited.elapsed() < 5000 + testsupport::connectionKindSlackMs(GetParam()))
      QThread::msleep(5);
  }
  std::unique_ptr<service::Thread_XCOM> e;
};

}  // namespace

// The control panel's write, stored for longer than the store's bound: the
// store's late answer does not cost the printer its restart, on a printer
// that takes one connection at a time as on the others (there the restart
// follows the late answer on the connection in use).
TEST_P(ConnectionsTransaction, AStoreAnsweredLateStillGetsItsRestart) {
  writeControlPanelStoredLate();
  const QList<QByteArray> sent = log();
  // The restart goes on a new connection, after an answered state query
  // there (the printer may still be busy storing); the query is not counted.
  QList<QByteArray> commands = sent;
  commands.removeAll("STATUS 0");
  ASSERT_GE(commands.size(), 3);
  EXPECT_EQ(commands.mid(commands.size() - 3), (QList<QByteArray>{"MMI 2", "KONFIG/M 0", "RESET 0"}))
      << sent.join(" | ").toStdString();
  // Each restarts or changes the printer: once for the one OK.
  EXPECT_EQ(count("RESET 0"), 1) << sent.join(" | ").toStdString();
  EXPECT_EQ(count("ENABLE 0"), 1) << sent.join(" | ").toStdString();
  EXPECT_EQ(testsupport::sentMoreThanOnce(log()), "") << sent.join(" | ").toStdString();
  EXPECT_EQ(state.get().state, 60);
  EXPECT_FALSE(ui.busy());
}

// The same through a relay that resets the connection once it has passed
// "RESET 0" on, as a printer that restarts on it may: the restart reaches
// the printer once, and the way back counts as done.
TEST_P(ConnectionsTransaction, ARestartCutByAResetReachesThePrinterOnce) {
  printersim::SimForwarder relay;
  ASSERT_TRUE(relay.start(sim.tcpPort()));
  relay.resetAfterLine("RESET 0", 50);
  t.present(slot, "LAN1", "127.0.0.1", relay.port());
  t.Printers[slot].Marked = 1;
  // A printer that takes one connection at a time serves the relay's once
  // it has seen the one before end.
  ASSERT_TRUE(t.connectWhenServed(slot, 10000 + testsupport::connectionKindSlackMs(GetParam())));
  writeControlPanelStoredLate();
  EXPECT_EQ(log().count("RESET 0"), 1) << log().join(" | ").toStdString();
  EXPECT_EQ(log().count("KONFIG/M 0"), 1);
  EXPECT_FALSE(boxTexts().contains(printers::PrinterWayBack::LeftOutText()));
  EXPECT_FALSE(ui.busy());
  t.DisconnectPrinter();
  relay.stop();
}

INSTANTIATE_TEST_SUITE_P(Transaction, ConnectionsTransaction,
                         testsupport::AllPrinterKinds({printersim::Closing::AnswersThenCloses,
                                                       printersim::Closing::ResetsWithoutAnswer,
                                                       printersim::Closing::ClosesThenDrops}),
                         testsupport::PrinterKindTestName());
