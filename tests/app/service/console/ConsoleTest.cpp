// The command console against the simulated printer: printer commands run in
// the console thread (repeated as the options say) and their replies land in
// the reply area; the console's own commands and its refusals never reach
// the printer.
#include "app/service/UnitConsole.h"
#include "app/service/ServiceDialog.h"
#include "common/FileSizeLimit.h"
#include "common/TempDir.h"
#include "common/ServiceFixture.h"
#include "common/PrinterConnectionKinds.h"
#include "common/OrdinaryPrinterJobs.h"
#include "platform/ThreadShutdown.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTime>
#include <QToolButton>
#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QTest>

#include <algorithm>

namespace {

class Console : public ServiceFixture {
 protected:
  void SetUp() override {
    TFrame_Console::WaitPauseMs = 0;
    console = std::make_unique<TFrame_Console>(nullptr, ConsoleOptions{&repeats, &period, &clearMode, &space});
    console->EnginePeriod = [this](const std::function<void(std::atomic<std::int32_t>&)>& use) {
      use(enginePeriod);
      return true;
    };
  }
  void TearDown() override {
    console.reset();
    ServiceFixture::TearDown();
  }
  // Types `text` and sends it; waits for the end of a printer command.
  void send(const QString& text) {
    console->ComboBox_CmdCLI->setCurrentIndex(-1);
    console->ComboBox_CmdCLI->setEditText(text);
    console->SpeedButton_SendCmdCLIClick();
    ASSERT_TRUE(pumpUntil([&] { return !console->Sending(); }, 10000)) << text.toStdString();
  }
  quint32 colour() const { return ServiceDialog::ColourOf(console->Memo_ReturnCLI); }
  // A command repeated many times, with a long pause after its first reply.
  void startLongRepeat() {
    startPrinter();
    connect();
    sim.setReply("ECHO", "");
    repeats = 1000;
    period = 100000;
    console->ComboBox_CmdCLI->setEditText(QStringLiteral("ECHO"));
    console->SpeedButton_SendCmdCLIClick();
    ASSERT_TRUE(pumpUntil([&] { return count("ECHO") >= 1; }));
  }
  // ECHO sent with `fault` at the printer and ended by "Abbrechen" once the
  // printer has it; PING is then answered "pong". The link's read limit is
  // long, the stop's bound short; the caller puts `saved` back.
  void endEchoUnderWay(const printersim::Fault& fault, LinkTimings& saved) {
    saved = LinkTiming();
    LinkTiming().stopBoundMs = 300;
    FormServiceEthernet().setDataReadTimeoutMs(30000);
    sim.addFault(fault);
    sim.setReply("PING", "pong");
    console->ComboBox_CmdCLI->setEditText(QStringLiteral("ECHO"));
    console->SpeedButton_SendCmdCLIClick();
    ASSERT_TRUE(pumpUntil([&] { return count("ECHO") >= 1; }));
    console->SpeedButton_TerminateCLIClick();
    ASSERT_TRUE(pumpUntil([&] { return !console->Sending(); }, 5000));
  }

  int repeats = 1, period = 100, clearMode = 1, space = 1;
  std::atomic<std::int32_t> enginePeriod{100};
  std::unique_ptr<TFrame_Console> console;
};

TEST_F(Console, RepeatedCommandAppendsEveryReplyAndRemovesTheWaitingLinesOnce) {
  startPrinter();
  connect();
  sim.setReply("ECHO HALLO", "HALLO\r\n");
  repeats = 3;
  period = 0;
  clearMode = 0;
  console->Memo_ReturnCLI->setPlainText(QStringLiteral("alt"));
  send(QStringLiteral("echo hallo").toUpper());
  EXPECT_EQ(count("ECHO HALLO"), 3);
  // Every reply ends in a line break, which leaves the blank separator line.
  EXPECT_EQ(console->Lines(), (QStringList{"HALLO", "", "HALLO", "", "HALLO", ""}));
  EXPECT_EQ(console->Label_CountCLI->text(), QStringLiteral("3/3"));
  EXPECT_EQ(colour(), 0xC0C0C0u);
  EXPECT_TRUE(console->SpeedButton_SendCmdCLI->isEnabled());
  EXPECT_FALSE(console->SpeedButton_TerminateCLI->isEnabled());
  // The typed command joined the list.
  EXPECT_GE(console->ComboBox_CmdCLI->findText(QStringLiteral("ECHO HALLO")), 0);
}

TEST_F(Console, ClearModeKeepsOnlyTheLastReplyAndSpaceOffDropsTheBlankLine) {
  startPrinter();
  connect();
  sim.setReply("ECHO A", "A1\r\nA2\r\n");
  repeats = 2;
  period = 0;
  space = 0;
  send(QStringLiteral("ECHO A"));
  EXPECT_EQ(console->Lines(), (QStringList{"A1", "A2"}));
}

// A reply that is only a line break leaves one empty line; what follows
// comes after it, in the list and in the memo alike, and the saved file holds
// exactly what the memo shows.
TEST_F(Console, TheMemoShowsExactlyTheLinesAfterAReplyThatIsOnlyALineBreak) {
  startPrinter();
  connect();
  sim.setReply("ECHO LEER", "\r\n");
  sim.setReply("ECHO A", "A\r\n");
  clearMode = 0;
  space = 0;
  const auto same = [this] {
    const QStringList lines = console->Lines();
    EXPECT_EQ(console->Memo_ReturnCLI->toPlainText(), lines.join(QLatin1Char('\n')));
    EXPECT_EQ(console->Memo_ReturnCLI->document()->blockCount(), std::max<qsizetype>(1, lines.size()));
  };
  send(QStringLiteral("ECHO LEER"));
  EXPECT_EQ(console->Lines(), (QStringList{""}));
  same();
  send(QStringLiteral("ECHO A"));
  EXPECT_EQ(console->Lines(), (QStringList{"", "A"}));
  same();
  send(QStringLiteral("ECHO A"));
  EXPECT_EQ(console->Lines(), (QStringList{"", "A", "A"}));
  same();

  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("cli.txt"));
  console->AskSaveFile = [&] { return path; };
  console->SpeichernUnterCLIClick();
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("\r\nA\r\nA\r\n"));

  // A save that does not fit (a full disk; here a file-size limit) says
  // why and keeps the file saved before.
  send(QStringLiteral("ECHO B"));
  messages.clear();
  {
    testsupport::ScopedFileSizeLimit limit(0);
    ASSERT_TRUE(limit.active());
    console->SpeichernUnterCLIClick();
  }
  EXPECT_EQ(testsupport::readFile(path), QByteArray("\r\nA\r\nA\r\n"));
  ASSERT_FALSE(boxTexts().isEmpty());
  EXPECT_TRUE(boxTexts().last().startsWith("Die Daten können nicht gespeichert werden (Fehler 27):\n" + path));
  EXPECT_TRUE(boxTexts().last().contains("\"" + path + "\" kann nicht geschrieben werden: "));
}

TEST_F(Console, RefusedCommandShowsTheReplyAndAFailedExchangeTurnsRed) {
  startPrinter();
  connect();
  send(QStringLiteral("NOSUCHCOMMAND"));
  EXPECT_EQ(console->Lines().value(0), QStringLiteral("Fehler Syntax"));
  EXPECT_EQ(colour(), 0xC0C0C0u);

  sim.addFault({"ECHO", printersim::FaultAction::Silence, 1, -1});
  sim.setReply("ECHO", "X");
  send(QStringLiteral("ECHO"));
  EXPECT_EQ(console->Lines(), (QStringList{"Error sending Command to Printer...", "Fehler beim Senden des Kommandos...", ""}));
  EXPECT_EQ(colour(), 0x0000FFu);
}

TEST_F(Console, ResetIsSentOnceAndLeavesNoLines) {
  startPrinter();
  connect();
  repeats = 5;
  send(QStringLiteral("RESET 0"));
  EXPECT_EQ(count("RESET 0"), 1);
  EXPECT_TRUE(console->Lines().isEmpty());
}

TEST_F(Console, TerminateStopsALongPauseAtOnce) {
  ASSERT_NO_FATAL_FAILURE(startLongRepeat());
  console->SpeedButton_TerminateCLIClick();
  EXPECT_FALSE(console->Sending());
  EXPECT_EQ(count("ECHO"), 1);
  EXPECT_TRUE(console->ComboBox_CmdCLI->isEnabled());
}

// A printer silent at the command (its own minute, and the link's stop
// bound of seconds): "Abbrechen" gives the field back at once and says that
// the command was ended, and nothing later says it failed. The program's
// end during such a command is as quick.
TEST_F(Console, TerminateDuringASilentExchangeGivesTheFieldBackAtOnceAndSaysItWasEnded) {
  startPrinter();
  connect();
  sim.addFault({"ECHO", printersim::FaultAction::Silence, 1, -1});
  FormServiceEthernet().setDataReadTimeoutMs(30000);
  const QStringList ended{"Command terminated...", "Kommando abgebrochen...", ""};
  console->ComboBox_CmdCLI->setEditText(QStringLiteral("ECHO"));
  console->SpeedButton_SendCmdCLIClick();
  ASSERT_TRUE(pumpUntil([&] { return count("ECHO") >= 1; }));
  QPointer<Thread_CLI> t = console->CliThread();
  QElapsedTimer clock;
  clock.start();
  console->SpeedButton_TerminateCLIClick();
  EXPECT_LT(clock.elapsed(), 500);
  EXPECT_FALSE(console->Sending());
  EXPECT_TRUE(console->ComboBox_CmdCLI->isEnabled());
  EXPECT_TRUE(console->SpeedButton_SendCmdCLI->isEnabled());
  EXPECT_EQ(console->Lines(), ended);
  EXPECT_EQ(colour(), 0xC0C0C0u);
  // The ended command's thread goes soon, and says nothing more.
  ASSERT_TRUE(pumpUntil([&] { return t.isNull() || t->isFinished(); }, 3000));
  pumpUntil([] { return false; }, 200);
  EXPECT_EQ(console->Lines(), ended);

  console->ComboBox_CmdCLI->setEditText(QStringLiteral("ECHO"));
  console->SpeedButton_SendCmdCLIClick();
  ASSERT_TRUE(pumpUntil([&] { return count("ECHO") >= 2; }));
  clock.restart();
  EXPECT_EQ(platform::StopRegisteredThreads(3000), 0);
  EXPECT_LT(clock.elapsed(), 2000);
}

// Beside it: "Abbrechen" while the printer answers soon after. The next
// command shows its own reply, on the serial line once the ended one's
// answer has come, on the network over a new connection; on every kind of
// network printer. A printer that takes no second connection while it is
// busy (it refuses it, or closes it) may fail that command in the link's
// own words; the command after it is answered. No command ever shows the
// ended one's answer.
class ConsoleAfterALateAnswer : public Console, public ::testing::WithParamInterface<testsupport::PrinterLine> {
 protected:
  // The next command's lines: its own answer, or the link's failure on a
  // printer that took no new connection meanwhile, and then the answer of
  // the command after it.
  void expectOwnAnswerNext(const QString& command, const QString& answer) {
    send(command);
    const QStringList failed{"Error sending Command to Printer...", "Fehler beim Senden des Kommandos..."};
    const auto shown = [&] { return console->Lines().join(" | ").toStdString() + ": " + log().join(" | ").toStdString(); };
    if (console->Lines() != QStringList{answer}) {
      EXPECT_FALSE(testsupport::takesALineWhileBusy(GetParam().kind) || GetParam().serial) << shown();
      EXPECT_EQ(console->Lines().mid(0, 2), failed) << shown();
      // Once the printer is done with the ended command, the link is made
      // anew, as the service page does, and the next command is answered.
      ASSERT_TRUE(t.connectWhenServed(slot, 5000 + testsupport::connectionKindSlackMs(GetParam().kind)));
      send(command);
    }
    EXPECT_EQ(console->Lines(), (QStringList{answer})) << shown();
  }
};

TEST_P(ConsoleAfterALateAnswer, TheNextCommandShowsItsOwnReply) {
  testsupport::takeConnectionsAs(sim, GetParam().kind);
  startPrinter(GetParam().serial ? Line::Serial : Line::Tcp);
  connect();
  sim.setReply("ECHO", "late");
  LinkTimings saved;
  ASSERT_NO_FATAL_FAILURE(endEchoUnderWay({"ECHO", printersim::FaultAction::Late, 1, 1, {}, 0, 1000}, saved));
  expectOwnAnswerNext(QStringLiteral("PING"), QStringLiteral("pong"));
  LinkTiming() = saved;
}

INSTANTIATE_TEST_SUITE_P(Lines, ConsoleAfterALateAnswer, testsupport::AllPrinterLines(),
                         testsupport::PrinterLineTestName());

// A console command on the ordinary printer (common/OrdinaryPrinterJobs.h),
// from a closed link to a closed link.
class OrdinaryConsole : public Console, public ::testing::WithParamInterface<testsupport::OrdinaryJob> {};

TEST_P(OrdinaryConsole, TheCommandGoesOnceOverItsConnections) {
  const testsupport::OrdinaryJob& row = GetParam();
  testsupport::takeConnectionsAs(sim, row.kind);
  startPrinter(Line::Tcp);
  sim.setReply("PING", "pong");
  // The console's command time-out: 1 s.
  testsupport::makeSitePrinter(sim, row.printer, word, 1000, 3000);
  testsupport::ownReadLimit(row.printer);
  const int before = sim.acceptedCount();
  connect();
  send(QStringLiteral("PING"));
  t.DisconnectPrinter();
  pumpUntil([&] { return sim.acceptedCount() - before >= row.connections; }, 2000);
  const int connections = sim.acceptedCount() - before;
  // The reply area.
  const QString outcome = console->Lines().join(" | ");
  const std::string asRow = testsupport::asTableRow(log(), word, connections, outcome);
  EXPECT_EQ(log(), testsupport::withWord(row.commands, word)) << asRow;
  EXPECT_EQ(connections, row.connections) << asRow;
  EXPECT_EQ(outcome, QString::fromUtf8(row.outcome ? row.outcome : "pong")) << asRow;
}

INSTANTIATE_TEST_SUITE_P(Ordinary, OrdinaryConsole, ::testing::ValuesIn(testsupport::ordinaryRows("console")),
                         testsupport::OrdinaryJobTestName());

// The user ends a command the printer never answers. On a serial line the
// next command waits for that answer first, and the console says so and
// until when; on the network it owes nothing and is answered at once.
class ConsoleAfterAnEndedCommand : public Console, public ::testing::WithParamInterface<testsupport::PrinterLine> {};

TEST_P(ConsoleAfterAnEndedCommand, TheNextCommandSaysWhatItWaitsFor) {
  {
    const Line line = GetParam().serial ? Line::Serial : Line::Tcp;
    testsupport::takeConnectionsAs(sim, GetParam().kind);
    startPrinter(line);
    connect();
    LinkTimings saved;
    ASSERT_NO_FATAL_FAILURE(endEchoUnderWay({"ECHO", printersim::FaultAction::Silence, 1, 1}, saved));

    const QString waitLine = QStringLiteral("Warte auf die Antwort des vorigen Kommandos bis ");
    const auto waitShown = [&] {
      const QStringList lines = console->Lines();
      for (const QString& l : lines)
        if (l.startsWith(waitLine)) return l;
      return QString();
    };
    const auto saysItWaits = [&] { return !waitShown().isEmpty(); };
    QElapsedTimer clock;
    clock.start();
    console->ComboBox_CmdCLI->setEditText(QStringLiteral("PING"));
    console->SpeedButton_SendCmdCLIClick();
    if (line == Line::Serial) {
      ASSERT_TRUE(pumpUntil(saysItWaits, 5000));
      const QString shown = waitShown();
      const QTime until = QTime::fromString(shown.mid(waitLine.size(), 8), QStringLiteral("HH:mm:ss"));
      ASSERT_TRUE(until.isValid()) << shown.toStdString();
      // About the ended command's minute from when it went out.
      EXPECT_NEAR(QTime::currentTime().secsTo(until), 59, 3);
      console->SpeedButton_TerminateCLIClick();
      ASSERT_TRUE(pumpUntil([&] { return !console->Sending(); }, 5000));
    } else {
      const int slackMs = testsupport::connectionKindSlackMs(GetParam().kind);
      ASSERT_TRUE(pumpUntil([&] { return !console->Sending(); }, 5000 + slackMs));
      EXPECT_LT(clock.elapsed(), 3000 + slackMs);
      EXPECT_FALSE(saysItWaits());
      // A printer that takes no second connection while it is busy with the
      // ended command fails this one in the link's own words; the link made
      // anew carries the next.
      if (!console->Lines().contains(QStringLiteral("pong"))) {
        EXPECT_FALSE(testsupport::takesALineWhileBusy(GetParam().kind))
            << console->Lines().join(" | ").toStdString() << ": " << log().join(" | ").toStdString();
        EXPECT_TRUE(console->Lines().contains(QStringLiteral("Fehler beim Senden des Kommandos...")));
        ASSERT_TRUE(t.connectWhenServed(slot, 5000 + slackMs));
        send(QStringLiteral("PING"));
      }
      EXPECT_TRUE(console->Lines().contains(QStringLiteral("pong")))
          << console->Lines().join(" | ").toStdString() << ": " << log().join(" | ").toStdString();
    }
    LinkTiming() = saved;
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, ConsoleAfterAnEndedCommand, testsupport::AllPrinterLines(),
                         testsupport::PrinterLineTestName());

// The keys of a user at the command field: typed text, Down in the offer of
// fitting entries (each Down moves to the next) and Return; or an entry
// picked from the list. What went to the printer is checked.
class ConsoleField : public Console {
 protected:
  struct Keys {
    const char* typed;
    int downs;
    // An entry picked from the list instead of typing.
    const char* listed;
    QByteArray sent;
  };
  void SetUp() override {
    Console::SetUp();
    ASSERT_NO_FATAL_FAILURE(startPrinter());
    ASSERT_NO_FATAL_FAILURE(connect());
    console->resize(600, 300);
    console->show();
    console->activateWindow();
  }
  // Keys go where the user's keys go: to the offer while it shows.
  QWidget* target() const {
    QLineEdit* field = console->ComboBox_CmdCLI->lineEdit();
    QAbstractItemView* offer = field->completer() ? field->completer()->popup() : nullptr;
    if (offer && offer->isVisible()) return offer;
    return field;
  }
  void press(const Keys& c) {
    SCOPED_TRACE(c.typed ? c.typed : c.listed);
    console->ComboBox_CmdCLI->setCurrentIndex(-1);
    console->ComboBox_CmdCLI->setEditText(QString());
    const auto before = log().size();
    QLineEdit* field = console->ComboBox_CmdCLI->lineEdit();
    field->setFocus();
    if (c.typed) QTest::keyClicks(field, QString::fromLatin1(c.typed));
    else console->ComboBox_CmdCLI->setCurrentIndex(console->ComboBox_CmdCLI->findText(QString::fromLatin1(c.listed)));
    for (int i = 0; i < c.downs; ++i) QTest::keyClick(target(), Qt::Key_Down);
    // Return on the entry picks it; the next Return sends.
    if (c.downs > 0) QTest::keyClick(target(), Qt::Key_Return);
    QTest::keyClick(target(), Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([&] { return !console->Sending() && log().size() > before; }, 10000));
    EXPECT_EQ(log().mid(before), (QList<QByteArray>{c.sent}));
  }
};

// A typed command that begins a longer list entry goes out as typed; the
// entry is offered and goes out when picked.
TEST_F(ConsoleField, ReturnSendsTheTypedTextNotTheLongerEntryItBegins) {
  const Keys cases[] = {
      {"HEADPOS 1", 0, nullptr, "HEADPOS 1"},
      {"STATUS 0", 0, nullptr, "STATUS 0"},
      {"SRAM 0", 0, nullptr, "SRAM 0"},
      {"richtung 1", 0, nullptr, "RICHTUNG 1"},
      // The longer entry goes out once picked from the offer.
      {"HEADPOS.DOTS 1", 1, nullptr, "HEADPOS.DOTS 127"},
  };
  for (const Keys& c : cases) ASSERT_NO_FATAL_FAILURE(press(c));
}

// Beside it: an entry picked from the list goes out as picked, and a typed
// lower-case command in upper case.
TEST_F(ConsoleField, PickedEntriesAndLowerCaseCommandsGoOutAsShown) {
  const Keys cases[] = {
      {nullptr, 0, "EIERSENSOR 127", "EIERSENSOR 127"},
      {"echo hallo", 0, nullptr, "ECHO HALLO"},
  };
  for (const Keys& c : cases) ASSERT_NO_FATAL_FAILURE(press(c));
}

// "Ausführen" clicked with the mouse while the offer of fitting entries is
// open: the one click sends the field as it stands, and closes the offer.
// The click goes in where the window system puts it (the offer holds the
// mouse while it shows), at the button's place.
TEST_F(ConsoleField, OneClickOnAusfuehrenSendsWhileTheOfferIsOpen) {
  // Each begins entries of the list, so that the offer opens.
  for (const char* typed : {"ZEVU.MAC", "DIR", "HEADPOS 1"}) {
    SCOPED_TRACE(typed);
    console->ComboBox_CmdCLI->setCurrentIndex(-1);
    console->ComboBox_CmdCLI->setEditText(QString());
    QLineEdit* field = console->ComboBox_CmdCLI->lineEdit();
    field->setFocus();
    QTest::keyClicks(field, QString::fromLatin1(typed));
    QAbstractItemView* offer = field->completer()->popup();
    ASSERT_TRUE(pumpUntil([&] { return offer->isVisible(); }, 5000));
    const auto before = log().size();
    // Into the console's window, not to the button itself: only that way
    // does the click meet the open offer first, as a real one does.
    QToolButton* send = console->SpeedButton_SendCmdCLI;
    QTest::mouseClick(console->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      send->mapTo(console->window(), send->rect().center()));
    ASSERT_TRUE(pumpUntil([&] { return !console->Sending() && log().size() > before; }, 5000))
        << "one click sent nothing";
    EXPECT_EQ(log().mid(before), (QList<QByteArray>{typed}));
    EXPECT_FALSE(offer->isVisible());
  }
}

// The program's end stops a repeated command in its pause, within the end's
// bound, as it stops the printer threads.
TEST_F(Console, TheEndStopsARepeatedCommandWithinItsBound) {
  ASSERT_NO_FATAL_FAILURE(startLongRepeat());
  QPointer<Thread_CLI> t = console->CliThread();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(platform::StopRegisteredThreads(3000), 0);
  EXPECT_TRUE(t.isNull() || t->isFinished());
  EXPECT_EQ(count("ECHO"), 1);
}

// The console's own commands and its refusals: nothing reaches the printer.
TEST_F(Console, LocalCommandsAndRefusals) {
  struct Case {
    const char* input;
    QStringList lines;
    quint32 colour;
    int clearModeAfter, repeatsAfter, periodAfter;
  };
  const QStringList notDone{"Kommando wurde nicht erfolgreich ausgeführt...", "Command was not executed successfully...", ""};
  const Case cases[] = {
      {"CLI.CLS", {"1", ""}, 0xC0C0C0, 1, 1, 100},
      {"CLI.CLSX", {"1", ""}, 0xC0C0C0, 1, 1, 100},
      {"CLI.CLS2", notDone, 0x0000FF, 1, 1, 100},
      {"CLI.REPEATS 0", notDone, 0x0000FF, 1, 1, 100},
      {"CLI.REPEATS 7", {}, 0xC0C0C0, 1, 7, 100},
      {"CLI.PERIOD 0", {}, 0xC0C0C0, 1, 1, 0},
      {"CLI.PERIOD 99999999999999", notDone, 0x0000FF, 1, 1, 100},
      {"RIVEZU50.XCOM.PERIOD", {"100", ""}, 0xC0C0C0, 1, 1, 100},
      {"", {"No command to send to Printer...", "Kein Kommando für Drucker...", ""}, 0x0000FF, 1, 1, 100},
      {"ECHO", {"No Communication to the Printer...", "Keine Kommunikation mit Drucker...", ""}, 0x0000FF, 1, 1, 100},
      {"HELP EDIT", {"EDIT ZEVU.SYS                        ", "EDIT KONFIG.SYS                      "}, 0xC0C0C0, 1, 1,
       100},
  };
  LinkKind = -1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    clearMode = 1;
    repeats = 1;
    period = 100;
    send(QString::fromUtf8(c.input));
    EXPECT_EQ(console->Lines(), c.lines);
    EXPECT_EQ(colour(), c.colour);
    EXPECT_EQ(clearMode, c.clearModeAfter);
    EXPECT_EQ(repeats, c.repeatsAfter);
    EXPECT_EQ(period, c.periodAfter);
    EXPECT_TRUE(console->SpeedButton_SendCmdCLI->isEnabled());
  }
}

TEST(ConsoleLine, OnlyOneCommandLineGoesOut) {
  const struct {
    QString text;
    bool ok;
  } cases[] = {
      {QStringLiteral("ECHO HALLO"), true},
      {QStringLiteral("ECHO\rRESET 0"), false},
      {QStringLiteral("ECHO\nRESET 0"), false},
      {QStringLiteral("ECHO") + QChar(0x02), false},
      {QStringLiteral("ECHO") + QChar(0x03) + QStringLiteral("X"), false},
      {QString(255, QLatin1Char('A')), true},
      {QString(256, QLatin1Char('A')), false},
  };
  for (const auto& c : cases) EXPECT_EQ(TFrame_Console::IsOneCommandLine(c.text), c.ok) << c.text.toStdString();
}

TEST_F(Console, EngineSettingsAndWindowOpeners) {
  QStringList opened;
  console->OpenEditor = [&](const QString& f) { opened << "editor " + f; };
  console->OpenOptions = [&] { opened << "options"; };
  console->OpenFirmwareInstaller = [&](int mode) { opened << QStringLiteral("firmware %1").arg(mode); };
  send(QStringLiteral("RIVEZU50.XCOM.PERIOD 250"));
  EXPECT_EQ(enginePeriod.load(), 250);
  send(QStringLiteral("EDIT ZEVU.SYS"));
  send(QStringLiteral("EDIT KONFIG.SYS"));
  send(QStringLiteral("RIVEZU50.SERVICE++"));
  send(QStringLiteral("RIVEZU50.FIRMWAREINSTALLER50 FL"));
  EXPECT_EQ(opened, (QStringList{"editor ZEVU", "editor KONFIG", "options", "firmware 1"}));
}

TEST_F(Console, WithoutClearingAValueFollowsThePreviousOutputWithoutWaitingLines) {
  clearMode = 0;
  space = 0;
  console->Memo_ReturnCLI->setPlainText(QString());
  send(QStringLiteral("CLI.REPEATS"));
  send(QStringLiteral("CLI.REPEATS"));
  EXPECT_EQ(console->Lines(), (QStringList{"1", "1"}));
}

TEST_F(Console, TypedSettingJoinsTheListButAPickedOneDoesNot) {
  const int before = console->ComboBox_CmdCLI->count();
  send(QStringLiteral("CLI.SPACE 1"));
  EXPECT_EQ(console->ComboBox_CmdCLI->count(), before + 1);
  const int picked = console->ComboBox_CmdCLI->findText(QStringLiteral("CLI.SPACE 1"));
  ASSERT_GE(picked, 0);
  console->ComboBox_CmdCLI->setCurrentIndex(picked);
  console->SpeedButton_SendCmdCLIClick();
  EXPECT_EQ(console->ComboBox_CmdCLI->count(), before + 1);
}

}  // namespace

// ---- a printer slow with its answers ---------------------------------------

namespace {

// A printer that works on its commands as the console sends them: served on
// connections at once, one that queues a second connection, and a firmware
// that works on one command at a time over all its connections.
struct SlowPrinter {
  const char* name;
  printersim::ConnectionKind kind;
  printersim::Firmware firmware;
};

void PrintTo(const SlowPrinter& p, std::ostream* os) { *os << p.name; }

class ConsoleOnASlowPrinter : public Console, public ::testing::WithParamInterface<SlowPrinter> {
 protected:
  void SetUp() override {
    Console::SetUp();
    sim.setFirmware(GetParam().firmware);
    testsupport::takeConnectionsAs(sim, GetParam().kind);
    startPrinter(Line::Tcp);
    // The console's minute and the program's read limit.
    FormServiceEthernet().setDataReadTimeoutMs(30000);
    saved_ = LinkTiming();
    LinkTiming().stopBoundMs = 300;
    connect();
    sim.setReply("PING", "pong");
    sim.setReply("DIR", "listing");
  }
  void TearDown() override {
    LinkTiming() = saved_;
    Console::TearDown();
  }
  // Sends `text`, and ends it with "Abbrechen" once the printer has it and
  // `afterMs` have passed.
  void sendAndEnd(const QString& text, int afterMs) {
    const int before = count(text.toLatin1());
    console->ComboBox_CmdCLI->setCurrentIndex(-1);
    console->ComboBox_CmdCLI->setEditText(text);
    console->SpeedButton_SendCmdCLIClick();
    ASSERT_TRUE(pumpUntil([&] { return count(text.toLatin1()) > before; }, 5000));
    QElapsedTimer clock;
    clock.start();
    pumpUntil([&] { return clock.elapsed() >= afterMs; }, afterMs + 1000);
    console->SpeedButton_TerminateCLIClick();
    ASSERT_TRUE(pumpUntil([&] { return !console->Sending(); }, 5000));
  }
  std::string shown() const {
    return (console->Lines().join(" | ") + " / " + QString::fromLatin1(log().join(" | "))).toStdString();
  }
  LinkTimings saved_;
};

const SlowPrinter kSlowPrinters[] = {
    {"AtOnce", printersim::ConnectionKind::AtOnce, printersim::Firmware::Default},
    {"QueuesSecond", printersim::ConnectionKind::QueuesSecond, printersim::Firmware::Default},
    {"OneCommandAtATime", printersim::ConnectionKind::AtOnce, printersim::Firmware::OneCommandAtATime},
};

}  // namespace

// Every answer comes late, but within the console's minute: each command
// goes alone, as typed, and its answer shows as soon as the printer gives
// it; after an "Abbrechen" too.
TEST_P(ConsoleOnASlowPrinter, EachCommandGoesAloneAndShowsItsAnswerWhenItComes) {
  constexpr int kLateMs = 1500;
  sim.setReplyDelay(kLateMs, kLateMs);
  for (int i = 0; i < 2; ++i) {
    QElapsedTimer clock;
    clock.start();
    send(QStringLiteral("PING"));
    EXPECT_EQ(console->Lines(), QStringList{"pong"}) << shown();
    EXPECT_LT(clock.elapsed(), kLateMs + 1000) << shown();
  }
  ASSERT_NO_FATAL_FAILURE(sendAndEnd(QStringLiteral("DIR"), 200));
  // The ended command's answer is still to come; the next one is the
  // printer's own answer to it, as soon as the printer gives it.
  QElapsedTimer clock;
  clock.start();
  send(QStringLiteral("PING"));
  EXPECT_EQ(console->Lines(), QStringList{"pong"}) << shown();
  EXPECT_LT(clock.elapsed(), 2 * kLateMs + 1000) << shown();
  EXPECT_EQ(log(), (QList<QByteArray>{"PING", "PING", "DIR", "PING"})) << shown();
}

// A command answered late that the user ends, and another command a while
// later, while the first one's answer has come or is about to: the later
// command shows its own answer.
TEST_P(ConsoleOnASlowPrinter, ACommandAfterAnEndedLateOneShowsItsAnswer) {
  sim.addFault({"CRC", printersim::FaultAction::Late, 1, 1, {}, 0, 3000});
  sim.setReply("CRC", "1234ABCD");
  ASSERT_NO_FATAL_FAILURE(sendAndEnd(QStringLiteral("CRC"), 500));
  QElapsedTimer clock;
  clock.start();
  pumpUntil([&] { return clock.elapsed() >= 2500; }, 3500);
  send(QStringLiteral("PING"));
  EXPECT_EQ(console->Lines(), QStringList{"pong"}) << shown();
  EXPECT_FALSE(log().contains("STATUS 0")) << shown();
}

// "RESET 0" typed right after the user ended a slow command: the printer
// restarts.
TEST_P(ConsoleOnASlowPrinter, ARestartAfterAnEndedSlowCommandRestartsThePrinter) {
  sim.addFault({"DIR", printersim::FaultAction::Late, 1, 1, {}, 0, 2000});
  ASSERT_NO_FATAL_FAILURE(sendAndEnd(QStringLiteral("DIR"), 300));
  const int resets = pages.get().resets;
  console->ComboBox_CmdCLI->setCurrentIndex(-1);
  console->ComboBox_CmdCLI->setEditText(QStringLiteral("RESET 0"));
  console->SpeedButton_SendCmdCLIClick();
  EXPECT_TRUE(pumpUntil([&] { return pages.get().resets > resets; }, 8000)) << shown();
  pumpUntil([&] { return !console->Sending(); }, 70000);
  EXPECT_EQ(count("RESET 0"), 1) << shown();
  EXPECT_FALSE(log().contains("STATUS 0")) << shown();
}

INSTANTIATE_TEST_SUITE_P(Printers, ConsoleOnASlowPrinter, ::testing::ValuesIn(kSlowPrinters),
                         [](const auto& info) { return std::string(info.param.name); });
