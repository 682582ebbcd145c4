// The print heads: what a HEAD reply shows in the head row and the print-head
// window, and the head check and cleaning framed by the printer's states.
#include "common/ServiceFixture.h"

// Common base of the tests that drive single engine steps against the simulated printer. The
// window is opened on head 2, so replies about head 2 must reach both the head row and the window,
// and replies about another head the row alone.
class HeadsTest : public SteppedEngineFixture {
 protected:
  // The short cleaning wait is set before the base class prepares the engine. The nozzle tests,
  // which change a timing later, make a new engine with stepper() afterwards for the same reason.
  void SetUp() override {
    timings.cleanWaitMs = 20;
    SteppedEngineFixture::SetUp();
    ui.SetNumber("FormServiceDruckkopf50.Tag", 2);
  }
  // Returns the window's control by value, as it stands at the call. Read it again after each job,
  // since a kept copy does not follow later changes.
  service::ServiceUiStore::Control w(const char* field) const {
    return ui.control(QStringLiteral("FormServiceDruckkopf50.") + QLatin1String(field));
  }
};

// The text is the upper and lower 16 bits in hex, then the family. Both halves decide the family:
// with 0020 below, 0100 gives 21 but ABCD gives XX. Zero is no identity and shows a lone dash.
TEST(HeadIdentity, DecodesTheFamilyFromTheIdentifier) {
  EXPECT_EQ(service::HeadIdentityText(0x01000020), QStringLiteral("0100-0020-21"));
  EXPECT_EQ(service::HeadIdentityText(0x02000060), QStringLiteral("0200-0060-57"));
  EXPECT_EQ(service::HeadIdentityText(0x020000E0), QStringLiteral("0200-00E0-58"));
  EXPECT_EQ(service::HeadIdentityText(0x000000E0), QStringLiteral("0000-00E0-XX"));
  EXPECT_EQ(service::HeadIdentityText(0xABCD0020), QStringLiteral("ABCD-0020-XX"));
  EXPECT_EQ(service::HeadIdentityText(0xFFFFFFFF), QStringLiteral("FFFF-FFFF-XX"));
  EXPECT_EQ(service::HeadIdentityText(0), QStringLiteral("-"));
}

TEST_F(HeadsTest, HeadRepliesInTheRowAndTheWindow) {
  // The identifier comes in decimal: 16777248 is 0x01000020, hence 0100-0020-21.
  pages.set("HEAD 2", "21 16777248 104 0 0\r");
  e->ReadHeadInfo(2);
  EXPECT_EQ(ui.control("Edit_Typ2Druckkopf50").text, QStringLiteral("1 Farbe (Typ 21)"));
  EXPECT_EQ(ui.control("Edit_Typ2Druckkopf50").colour, service::Colour::Silver);
  EXPECT_EQ(w("Edit_Druckkopf50_ID").text, QStringLiteral("0100-0020-21"));
  EXPECT_EQ(w("Edit_Druckkopf50_DuesenTotal").text, QStringLiteral("104"));
  EXPECT_EQ(w("Edit_Druckkopf50_DuesenKurzschluss").colour, service::Colour::Silver);
  EXPECT_TRUE(ui.control("SpeedButton_Position2Druckkopf50").enabled);

  // The total is the sum of the three counts, 100 + 3 + 1 = 104, so it stays the same as for the
  // faultless head. Either kind of defect turns its own field red and the row's type field too.
  pages.set("HEAD 2", "21 16777248 100 3 1\r");
  e->ReadHeadInfo(2);
  EXPECT_EQ(w("Edit_Druckkopf50_DuesenTotal").text, QStringLiteral("104"));
  EXPECT_EQ(w("Edit_Druckkopf50_DuesenKurzschluss").colour, service::Colour::Red);
  EXPECT_EQ(w("Edit_Druckkopf50_DuesenUnterbruch").colour, service::Colour::Red);
  EXPECT_EQ(ui.control("Edit_Typ2Druckkopf50").colour, service::Colour::Red);

  // Type -1 marks a defective head. Its identifier is still decoded, 33554528 being 0x02000060,
  // but shown in red.
  pages.set("HEAD 2", "-1 33554528 0 0 0\r");
  e->ReadHeadInfo(2);
  EXPECT_EQ(w("Edit_Druckkopf50_Typ").text, QStringLiteral("DEFEKT"));
  EXPECT_EQ(w("Edit_Druckkopf50_Typ").colour, service::Colour::Red);
  EXPECT_EQ(w("Edit_Druckkopf50_ID").text, QStringLiteral("0200-0060-57"));
  EXPECT_EQ(w("Edit_Druckkopf50_ID").colour, service::Colour::Red);

  // With type 0 the remaining numbers mean nothing: the reply carries counts of 1, yet the window
  // shows a dash.
  pages.set("HEAD 2", "0 123 1 1 1\r");
  e->ReadHeadInfo(2);
  EXPECT_EQ(w("Edit_Druckkopf50_Typ").text, QStringLiteral("NICHT VORHANDEN"));
  EXPECT_EQ(w("Edit_Druckkopf50_DuesenOK").text, QStringLiteral("-"));
  EXPECT_TRUE(ui.control("SpeedButton_Typ2Druckkopf50").enabled);

  // Without a line end within 2048 characters the results stay, yet shown.
  pages.set("HEAD 2", "21 16777248 104 0 0");
  e->ReadHeadInfo(2);
  EXPECT_EQ(w("Edit_Druckkopf50_Typ").text, QStringLiteral("NICHT VORHANDEN"));
  // A malformed line shows nothing.
  pages.set("HEAD 2", "21 x\r");
  // The update counter also catches a rewrite of the same text, which comparing the fields would
  // miss.
  const int before = ui.updates();
  e->ReadHeadInfo(2);
  EXPECT_EQ(ui.updates(), before);

  // A refusal is an answer, unlike the malformed line above: it resets the row to a dash and
  // disables the head's setting button.
  pages.set("HEAD 2", "Fehler 4\r");
  e->ReadHeadInfo(2);
  EXPECT_EQ(ui.control("Edit_Typ2Druckkopf50").text, QStringLiteral("-"));
  EXPECT_FALSE(ui.control("SpeedButton_Eiererkennung2Druckkopf50").enabled);

  // Another head's row does not touch the window.
  pages.set("HEAD 3", "22 16777312 300 0 0\r");
  e->ReadHeadInfo(3);
  EXPECT_EQ(ui.control("Edit_Typ3Druckkopf50").text, QStringLiteral("3 Farben (Typ 22)"));
  EXPECT_EQ(w("Edit_Druckkopf50_Typ").text, QStringLiteral("-"));
}

// The nozzle report belongs to one head and is dropped only when a different identity turns up,
// not when the identity is missing for a while.
TEST_F(HeadsTest, AnotherHeadFittedClearsTheNozzleReport) {
  pages.set("HEAD 2", "21 16777248 104 0 0\r");
  e->ReadHeadInfo(2);
  ui.SetText("FormServiceDruckkopf50.Memo_Duesentest", "Bericht");
  pages.set("HEAD 2", "1 0 0 0 0\r");  // the printer reads the head
  e->ReadHeadInfo(2);
  EXPECT_EQ(w("Edit_Druckkopf50_ID").text, QStringLiteral("LESEN"));
  // The same head comes back after the LESEN phase and the report is still there, so the
  // comparison must skip that interim reading and not take it for another head.
  pages.set("HEAD 2", "21 16777248 104 0 0\r");
  e->ReadHeadInfo(2);
  EXPECT_EQ(w("Memo_Duesentest").text, QStringLiteral("Bericht"));
  // 33554464 is 0x02000020, another identity than before. The report goes, and the save button is
  // off with it.
  pages.set("HEAD 2", "56 33554464 104 0 0\r");
  e->ReadHeadInfo(2);
  EXPECT_EQ(w("Memo_Duesentest").text, QString());
  EXPECT_FALSE(w("SpeedButton_Speichern").enabled);
  EXPECT_EQ(w("Edit_Druckkopf50_ID").text, QStringLiteral("0200-0020-56"));
}

TEST_F(HeadsTest, HeadCheckAndCleaning) {
  const QByteArray stop = "STATUS 0 60 " + word;
  // Each job that configures the printer begins with these four commands: state 50 is requested,
  // then the state is queried. The stop line with state 60 closes the job, after a refusal as
  // well.
  const QList<QByteArray> entry = {"ENABLE 0", "STATUS 0 50 " + word, "STATUS 0", "STATUS 0"};
  // The last digit of the job code is the head, here 2. The log and the boxes are compared whole,
  // so they must hold this run's entries alone.
  run(3012);
  EXPECT_EQ(log(), entry + QList<QByteArray>({"HEADCHECK 2", stop}));
  EXPECT_TRUE(boxTexts().isEmpty());
  EXPECT_TRUE(w("SpeedButton_InfoStart").enabled);

  sim.addFault({"HEADCHECK", printersim::FaultAction::Reply, 1, -1, "Fehler 1"});
  run(3012);
  EXPECT_EQ(log(), entry + QList<QByteArray>({"HEADCHECK 2", stop}));
  EXPECT_EQ(boxTexts(), QStringList{"Info konnte nicht vom Drucker gelesen werden."});

  // The same scheme with a longer code: head 3 and the strongest duration used here, 5000. The
  // refusal set up for HEADCHECK does not touch CLEAN.
  run(300003);
  EXPECT_EQ(log(), entry + QList<QByteArray>({"CLEAN 3 50 FFFFFFFF 5000 ", stop}));
  EXPECT_TRUE(boxTexts().isEmpty());
  EXPECT_TRUE(w("SpeedButton_StartReinigungStufe1").enabled);

  // A message lengthens the wait; a refusal is a failed cleaning.
  sim.clearFaults();
  sim.addFault({"CLEAN", printersim::FaultAction::Reply, 1, 1, "Reinigung läuft"});
  sim.addFault({"CLEAN", printersim::FaultAction::Reply, 2, 1, "Fehler 2"});
  QElapsedTimer timer;
  timer.start();
  run(3000001);
  // The wait was set to 20 ms in SetUp, so 40 ms means that a second wait of that length followed
  // the message.
  EXPECT_GE(timer.elapsed(), 40);
  EXPECT_EQ(log().last(), stop);
  EXPECT_TRUE(boxTexts().isEmpty());
  run(30001);
  EXPECT_EQ(log(), entry + QList<QByteArray>({"CLEAN 1 50 FFFFFFFF 1000 ", stop}));
  EXPECT_EQ(boxTexts(), QStringList{"Düsenreinigung konnte nicht durchgeführt werden."});
}

TEST_F(HeadsTest, PerHeadSettingsAreShownOnlyForAFittedHead) {
  // The engine must have read the head as fitted first; otherwise the settings below would show a
  // dash whatever the printer answers.
  pages.set("HEAD 4", "21 16777248 104 0 0\r");
  e->ReadHeadInfo(4);
  struct Case {
    int setting;
    const char* reply;
    const char* field;
    const char* text;
    int tag;
  };
  // The tag holds the value in the numbering of the write dialogs: direction "2 1" gives tag 3,
  // and item 3 of the direction box is written as "2 1" again. A value outside the known ones
  // shows "?" with tag -1. The position case stands last because the check after the loop relies
  // on its -12 mm.
  const Case cases[] = {
      {0, "2", "Edit_Eiererkennung4Druckkopf50", "Negative Logik", 2},
      {0, "5", "Edit_Eiererkennung4Druckkopf50", "?", -1},
      {1, "1 1", "Edit_Ausrichtung4Druckkopf50", "--> 180°", 1},
      {1, "0 0", "Edit_Ausrichtung4Druckkopf50", "<-> 0°", 4},
      {1, "2 1", "Edit_Ausrichtung4Druckkopf50", "<-- 180°", 3},
      {1, "3 0", "Edit_Ausrichtung4Druckkopf50", "?", -1},
      {1, "1 2", "Edit_Ausrichtung4Druckkopf50", "?", -1},
      {2, "-12", "Edit_Position4Druckkopf50", "-12 mm", -12},
  };
  static const char* const kCommands[] = {"EIERSENSOR 4", "RICHTUNG 4", "HEADPOS 4"};
  for (const Case& c : cases) {
    pages.set(kCommands[c.setting], c.reply);
    e->ReadHeadSetting(4, c.setting);
    EXPECT_EQ(ui.control(c.field).text, QString::fromUtf8(c.text)) << c.reply;
    EXPECT_EQ(ui.control(c.field).tag, c.tag) << c.reply;
    EXPECT_EQ(ui.control(c.field).colour, service::Colour::Value);
  }
  // A reply that is no number changes nothing, so the -12 mm of the last case stays.
  pages.set("HEADPOS 4", "weit");
  e->ReadHeadSetting(4, 2);
  EXPECT_EQ(ui.control("Edit_Position4Druckkopf50").text, QStringLiteral("-12 mm"));

  // A head whose identity could not be read shows "-"; a failed read "?".
  pages.set("HEAD 4", "Fehler 1\r");
  e->ReadHeadInfo(4);
  pages.set("HEADPOS 4", "35");
  // The printer would answer 35, but the head is no longer known as fitted, so the dash wins and
  // the tag goes to -1.
  e->ReadHeadSetting(4, 2);
  EXPECT_EQ(ui.control("Edit_Position4Druckkopf50").text, QStringLiteral("-"));
  EXPECT_EQ(ui.control("Edit_Position4Druckkopf50").tag, -1);
  sim.addFault({"HEADPOS", printersim::FaultAction::Silence, 1, -1});
  e->ReadHeadSetting(4, 2);
  EXPECT_EQ(ui.control("Edit_Position4Druckkopf50").text, QStringLiteral("?"));
}

TEST_F(HeadsTest, PerHeadWritesForOneHeadOrAll) {
  const QByteArray stop = "STATUS 0 60 " + word;
  ui.SetInputText("FormServicePosition.Edit_Position", "35");
  ui.SetChecked("FormServicePosition.CheckBox_FuerAlle", true);
  // The code names head 3, but the ticked box replaces it by 127, which addresses all heads; head
  // 8 is looked at as a sample.
  run(503);
  // The first four entries are the entry into the configuration state, checked in
  // HeadCheckAndCleaning, and are skipped here.
  EXPECT_EQ(log().mid(4), (QList<QByteArray>{"HEADPOS 127 35", "KONFIG/M 0", "RELOAD", stop}));
  // One busy step for each command: four to enter plus the four listed make 8. The sensor write
  // further down has no RELOAD and so makes 7.
  EXPECT_EQ(ui.busySteps(), 8);
  EXPECT_EQ(pages.live("HEADPOS 8"), "35");

  ui.SetItemIndex("FormServiceRichtung.ComboBox_Druckrichtung", 3);
  run(602);
  EXPECT_EQ(log().mid(4), (QList<QByteArray>{"RICHTUNG 2 2 1", "KONFIG/M 0", "RELOAD", stop}));

  ui.SetItemIndex("FormServiceEiererkennung.ComboBox_Modus", 2);
  run(708);
  EXPECT_EQ(log().mid(4), (QList<QByteArray>{"EIERSENSOR 8 2", "KONFIG/M 0", stop}));
  EXPECT_EQ(ui.busySteps(), 7);

  // A refused direction shows the refusal first; a refused position does not.
  pages.edit([](auto& v) {
    v.refuse["RICHTUNG 2"] = "Fehler 3";
    // The key is matched as the beginning of a command: "HEADPOS 1" also refuses "HEADPOS 127 35",
    // which is what job 503 sends while the box for all heads is still ticked.
    v.refuse["HEADPOS 1"] = "Fehler 3";
  });
  run(602);
  EXPECT_EQ(boxTexts(), (QStringList{service::DefaultRefusalText("FormServiceRichtung"), service::DefaultTransferFailedText()}));
  run(503);
  EXPECT_EQ(boxTexts(), QStringList{service::DefaultTransferFailedText()});
  EXPECT_EQ(log().last(), stop);

  // A position that is no number never reaches the printer.
  ui.SetChecked("FormServicePosition.CheckBox_FuerAlle", false);
  // The text begins with a valid number, so the whole input has to be checked, not just its start.
  // The check comes before the configuration state, hence the empty log.
  ui.SetInputText("FormServicePosition.Edit_Position", "35 1");
  run(503);
  EXPECT_TRUE(log().isEmpty()) << log().join(' ').toStdString();
}

TEST(NozzleReport, LinesAndBars) {
  const QString dot = QString(QChar(0x00B7));
  // The bar has 30 cells. The fifth is a fixed mark, ":" while the bar stays short of it and "ø"
  // once it is reached: 190 gives four "o", the mark and 25 dots. The dots after the number shrink
  // as it grows, which keeps the columns aligned.
  EXPECT_EQ(service::NozzleReportLine(5, 0, 190),
            QStringLiteral("5  .......  OK  ...........................  0.56  ...........  |oooo") + QChar(0x00F8) +
                dot.repeated(25) + "|");
  EXPECT_EQ(service::NozzleReportLine(10, 1, 0),
            QStringLiteral("10  ......  UNTERBRUCH  ...................  0.00  ...........  |") + dot.repeated(4) + ":" +
                dot.repeated(25) + "|");
  // A cell stands for about 34 units: 1022 fills 29 of 30 cells, that is 28 "o" and the mark, and
  // the last cell stays a dot. By the same step 171 just fills the fifth cell and 170 does not.
  // State 7 is unknown and shows a dash.
  const QString l1022 = service::NozzleReportLine(100, 7, 1022);
  EXPECT_TRUE(l1022.startsWith("100  .....  -  ............................  3.00  ...........  |"));
  EXPECT_EQ(l1022.count(QLatin1Char('o')), 28);
  EXPECT_TRUE(l1022.endsWith(dot + "|"));
  EXPECT_EQ(service::NozzleReportLine(9, 2, 171).count(QLatin1Char('o')), 4);  // 5 cells, the fifth is "ø"
  EXPECT_EQ(service::NozzleReportLine(9, 2, 170).count(QLatin1Char('o')), 4);
  EXPECT_TRUE(service::NozzleReportLine(9, 2, 170).contains(":"));
  int skipped = 0;
  // The grid has 416 places for every head type; type 57 leaves out 116 of them, which makes its
  // 300 nozzles.
  for (int n = 1; n <= 416; ++n) skipped += service::NozzleSkipped(57, n) ? 1 : 0;
  EXPECT_EQ(skipped, 116);
  EXPECT_FALSE(service::NozzleSkipped(21, 11));
}

TEST_F(HeadsTest, NozzleCheckOfAOneColourHead) {
  timings.nozzlePauseMs = 0;
  e = stepper();
  // Replies count with or without a line end. The last number is the state: 1 is counted as an
  // interruption, 2 as a short circuit, so 416 - 3 = 413 remain good.
  pages.edit([](auto& v) {
    v.nozzles[7] = "21 300 1\r";
    v.nozzles[208] = "21 600 2";
    v.nozzles[416] = "21 600 2";
  });
  ui.SetText("FormServiceDruckkopf50.Edit_Druckkopf50_Typ", "1 Farbe (Typ 21)");
  run(3002);
  const QStringList memo = w("Memo_Duesentest").lines;
  // One opening line, 32 groups with a blank line and a label each, 32 x 13 = 416 nozzle lines and
  // 11 lines of summary.
  ASSERT_EQ(memo.size(), 1 + 32 * 2 + 416 + 11);
  EXPECT_EQ(memo[1], QString());
  EXPECT_EQ(memo[2], QStringLiteral("[A1]"));
  // 31 groups of 15 lines stand before it: 1 + 31 x 15 = 466 is its blank line and 467 its label.
  EXPECT_EQ(memo.indexOf("[B16]"), 1 + 31 * 2 + 31 * 13 + 1);
  EXPECT_TRUE(memo[2 + 7].startsWith("7  .......  UNTERBRUCH"));
  const qsizetype s = memo.indexOf("DUESEN  ............  416");
  ASSERT_GT(s, 0);
  EXPECT_EQ(memo.mid(s, 4), (QStringList{"DUESEN  ............  416", "OK  ................  413",
                                         "UNTERBRUECHE  ......  1", "KURZSCHLUESSE  .....  2"}));
  EXPECT_EQ(memo[s + 5], QStringLiteral("TYP  ...............  1 Farbe (Typ 21)"));
  EXPECT_EQ(w("Memo_Duesentest").colour, service::Colour::Silver);
  EXPECT_EQ(log().last(), "STATUS 0 60 " + word);
  // The query for the last nozzle of the last group goes out exactly once, so the walk neither
  // stops short nor repeats it.
  EXPECT_EQ(count("DUESENCHECK 2 1 16 13"), 1);
  EXPECT_EQ(boxTexts(), (QStringList{"Elektrische Unterbrüche oder Kontaktprobleme festgestellt.",
                                     "Elektrische Kurzschlüsse festgestellt."}));
  EXPECT_TRUE(w("SpeedButton_DruesentestStart").enabled);
}

// A head check empties the window's type and identity until the poll reads
// the head again; a nozzle test started before that still names the head,
// in its report and so in the name the report is saved under.
TEST_F(HeadsTest, TheNozzleReportNamesTheHeadAlsoRightAfterAHeadCheck) {
  timings.nozzlePauseMs = 0;
  e = stepper();
  // Puts the window into the state that a head check leaves behind, with type and identity
  // unknown.
  for (const char* field : {"Edit_Druckkopf50_Typ", "Edit_Druckkopf50_ID"})
    ui.SetText(QStringLiteral("FormServiceDruckkopf50.") + QLatin1String(field), QStringLiteral("?"));
  run(3002);
  const QStringList memo = w("Memo_Duesentest").lines;
  EXPECT_TRUE(memo.contains("TYP  ...............  1 Farbe (Typ 21)")) << memo.join('\n').right(400).toStdString();
  EXPECT_TRUE(memo.contains("ID  ................  0100-0020-21"));
  EXPECT_EQ(w("Edit_Druckkopf50_ID").text, QStringLiteral("0100-0020-21"));
  // Read as the poll reads it, outside the configuration state.
  const auto l = log();
  // Needed before the comparison: a missing command has index -1, which would count as earlier
  // than ENABLE 0.
  ASSERT_TRUE(l.contains("HEAD 2"));
  EXPECT_LT(l.indexOf("HEAD 2"), l.indexOf("ENABLE 0"));
}

TEST_F(HeadsTest, NozzleCheckOfAThreeColourHeadAndAFailedQuery) {
  timings.nozzlePauseMs = 0;
  e = stepper();
  pages.edit([](auto& v) { v.headType = 57; });
  run(3001);
  QStringList memo = w("Memo_Duesentest").lines;
  // The 116 skipped places lose their lines, but all 32 labels with their blank lines stay.
  EXPECT_EQ(memo.size(), 1 + 32 * 2 + 300 + 11);
  // The whole group A2 is left out; its label stays.
  EXPECT_EQ(memo[memo.indexOf("[A2]") + 1], QString());
  EXPECT_TRUE(memo.contains("DUESEN  ............  300"));
  // The all-clear counts the full grid: this head has 300 nozzles.
  EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();

  ui.SetText("FormServiceDruckkopf50.Memo_Duesentest", "");
  pages.edit([](auto& v) {
    v.headType = 21;
    v.nozzles[100] = "Fehler 3";
  });
  run(3001);
  memo = w("Memo_Duesentest").lines;
  // Nozzle 100 is refused, so the report ends with nozzle 99 and gets no summary. State 0 and
  // value 190 are what the simulated printer answers for a nozzle with no reply of its own.
  EXPECT_EQ(memo.last(), service::NozzleReportLine(99, 0, 190));
  EXPECT_EQ(w("Memo_Duesentest").colour, service::Colour::Yellow);
  EXPECT_EQ(boxTexts(), QStringList{"Düsentest konnte nicht durchgeführt werden."});
  // A broken-off test still has to take the printer out of the configuration state and give the
  // start button back.
  EXPECT_EQ(log().last(), "STATUS 0 60 " + word);
  EXPECT_TRUE(w("SpeedButton_DruesentestStart").enabled);
}

TEST_F(HeadsTest, OnlyAHeadWithAllOfItsGridGoodGetsTheAllClear) {
  timings.nozzlePauseMs = 0;
  e = stepper();
  struct Case {
    int type;
    const char* total;
    bool allClear;
  };
  // All five heads answer without a defect. The 300-nozzle types still get no box, neither the
  // all-clear nor a complaint, and the report alone shows the result.
  const Case cases[] = {{21, "416", true}, {56, "416", true}, {22, "300", false}, {28, "300", false}, {58, "300", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ui.SetText("FormServiceDruckkopf50.Memo_Duesentest", "");
    pages.edit([&](auto& v) { v.headType = c.type; });
    run(3002);
    const QStringList memo = w("Memo_Duesentest").lines;
    const qsizetype s = memo.indexOf(QStringLiteral("DUESEN  ............  ") + QLatin1String(c.total));
    // Guards the lines read relative to s below: without the summary s is -1, and they would be
    // taken from the start of the report.
    ASSERT_GT(s, 0);
    EXPECT_EQ(memo.mid(s + 1, 3), (QStringList{QStringLiteral("OK  ................  ") + QLatin1String(c.total),
                                               "UNTERBRUECHE  ......  0", "KURZSCHLUESSE  .....  0"}));
    EXPECT_EQ(boxTexts(), c.allClear ? QStringList{"Keine elektrischen Probleme festgestellt."} : QStringList{});
    if (c.allClear) EXPECT_EQ(messages.boxes()[0].kind, platform::MessageKind::Information);
    EXPECT_TRUE(w("SpeedButton_DruesentestStart").enabled);
    EXPECT_TRUE(w("Panel_Mitte").enabled);
  }
}

// The window goes (a lost display) right after the printer has taken the
// head check, in its configuration state: every synchronised step fails from
// then on, and the printer still gets its stop state.
TEST_F(HeadsTest, AWindowLostInTheConfigurationStateStillLeavesThePrinterInStop) {
  // Stands in for the window's store and throws on the first control that is switched on or off,
  // as a call into a lost GUI thread does.
  struct LostWindow : service::ServiceUiStore {
    void SetEnabled(const QString&, bool) override { throw platform::GuiThreadGone(); }
  } lost;
  // A store of its own, so the head number from SetUp is not in it and must be set again for
  // HEADCHECK to name head 2.
  lost.SetNumber("FormServiceDruckkopf50.Tag", 2);
  e = stepper(lost);
  sim.clearLog();
  // Whether the exception leaves the job or is handled inside is left open; what counts is what
  // the printer has received.
  try {
    e->RunJob(3012);
  } catch (const platform::GuiThreadGone&) {
  }
  // Proves that the job got as far as the head check, so that the stop below ends a configuration
  // state really entered. The printer's own state is then checked as well as the command sent.
  ASSERT_TRUE(log().contains("HEADCHECK 2"));
  EXPECT_EQ(log().last(), "STATUS 0 60 " + word);
  EXPECT_EQ(state.get().state, 60);
}
