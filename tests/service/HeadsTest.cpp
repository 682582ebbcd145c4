// The print heads: what a HEAD reply shows in the head row and the print-head
// window, and the head check and cleaning framed by the printer's states.
#include "ServiceFixture.h"

class HeadsTest : public ServiceFixture {
 protected:
  void SetUp() override {
    startPrinter(Line::Tcp);
    connect();
    timings.cleanWaitMs = 20;
    e = stepper();
    ui.SetNumber("FormServiceDruckkopf50.Tag", 2);
  }
  void TearDown() override {
    e.reset();
    ServiceFixture::TearDown();
  }
  void run(int code) {
    sim.clearLog();
    messages.clear();
    e->RunJob(code);
  }
  service::ServiceUiStore::Control w(const char* field) const {
    return ui.control(QStringLiteral("FormServiceDruckkopf50.") + QLatin1String(field));
  }
  std::unique_ptr<service::Thread_XCOM> e;
};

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
  pages.set("HEAD 2", "21 16777248 104 0 0\r");
  e->ReadHeadInfo(2);
  EXPECT_EQ(ui.control("Edit_Typ2Druckkopf50").text, QStringLiteral("1 Farbe (Typ 21)"));
  EXPECT_EQ(ui.control("Edit_Typ2Druckkopf50").colour, service::Colour::Silver);
  EXPECT_EQ(w("Edit_Druckkopf50_ID").text, QStringLiteral("0100-0020-21"));
  EXPECT_EQ(w("Edit_Druckkopf50_DuesenTotal").text, QStringLiteral("104"));
  EXPECT_EQ(w("Edit_Druckkopf50_DuesenKurzschluss").colour, service::Colour::Silver);
  EXPECT_TRUE(ui.control("SpeedButton_Position2Druckkopf50").enabled);

  pages.set("HEAD 2", "21 16777248 100 3 1\r");
  e->ReadHeadInfo(2);
  EXPECT_EQ(w("Edit_Druckkopf50_DuesenTotal").text, QStringLiteral("104"));
  EXPECT_EQ(w("Edit_Druckkopf50_DuesenKurzschluss").colour, service::Colour::Red);
  EXPECT_EQ(w("Edit_Druckkopf50_DuesenUnterbruch").colour, service::Colour::Red);
  EXPECT_EQ(ui.control("Edit_Typ2Druckkopf50").colour, service::Colour::Red);

  pages.set("HEAD 2", "-1 33554528 0 0 0\r");
  e->ReadHeadInfo(2);
  EXPECT_EQ(w("Edit_Druckkopf50_Typ").text, QStringLiteral("DEFEKT"));
  EXPECT_EQ(w("Edit_Druckkopf50_Typ").colour, service::Colour::Red);
  EXPECT_EQ(w("Edit_Druckkopf50_ID").text, QStringLiteral("0200-0060-57"));
  EXPECT_EQ(w("Edit_Druckkopf50_ID").colour, service::Colour::Red);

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
  const int before = ui.updates();
  e->ReadHeadInfo(2);
  EXPECT_EQ(ui.updates(), before);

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

TEST_F(HeadsTest, AnotherHeadFittedClearsTheNozzleReport) {
  pages.set("HEAD 2", "21 16777248 104 0 0\r");
  e->ReadHeadInfo(2);
  ui.SetText("FormServiceDruckkopf50.Memo_Duesentest", "Bericht");
  pages.set("HEAD 2", "1 0 0 0 0\r");  // the printer reads the head
  e->ReadHeadInfo(2);
  EXPECT_EQ(w("Edit_Druckkopf50_ID").text, QStringLiteral("LESEN"));
  pages.set("HEAD 2", "21 16777248 104 0 0\r");
  e->ReadHeadInfo(2);
  EXPECT_EQ(w("Memo_Duesentest").text, QStringLiteral("Bericht"));
  pages.set("HEAD 2", "56 33554464 104 0 0\r");
  e->ReadHeadInfo(2);
  EXPECT_EQ(w("Memo_Duesentest").text, QString());
  EXPECT_FALSE(w("SpeedButton_Speichern").enabled);
  EXPECT_EQ(w("Edit_Druckkopf50_ID").text, QStringLiteral("0200-0020-56"));
}

TEST_F(HeadsTest, HeadCheckAndCleaning) {
  const QByteArray stop = "STATUS 0 60 " + word;
  const QList<QByteArray> entry = {"ENABLE 0", "STATUS 0 50 " + word, "STATUS 0", "STATUS 0"};
  run(3012);
  EXPECT_EQ(log(), entry + QList<QByteArray>({"HEADCHECK 2", stop}));
  EXPECT_TRUE(boxTexts().isEmpty());
  EXPECT_TRUE(w("SpeedButton_InfoStart").enabled);

  sim.addFault({"HEADCHECK", printersim::FaultAction::Reply, 1, -1, "Fehler 1"});
  run(3012);
  EXPECT_EQ(log(), entry + QList<QByteArray>({"HEADCHECK 2", stop}));
  EXPECT_EQ(boxTexts(), QStringList{"Info konnte nicht vom Drucker gelesen werden."});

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
  EXPECT_GE(timer.elapsed(), 40);
  EXPECT_EQ(log().last(), stop);
  EXPECT_TRUE(boxTexts().isEmpty());
  run(30001);
  EXPECT_EQ(log(), entry + QList<QByteArray>({"CLEAN 1 50 FFFFFFFF 1000 ", stop}));
  EXPECT_EQ(boxTexts(), QStringList{"Düsenreinigung konnte nicht durchgeführt werden."});
}

TEST_F(HeadsTest, PerHeadSettingsAreShownOnlyForAFittedHead) {
  pages.set("HEAD 4", "21 16777248 104 0 0\r");
  e->ReadHeadInfo(4);
  struct Case {
    int setting;
    const char* reply;
    const char* field;
    const char* text;
    int tag;
  };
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
  pages.set("HEADPOS 4", "weit");
  e->ReadHeadSetting(4, 2);
  EXPECT_EQ(ui.control("Edit_Position4Druckkopf50").text, QStringLiteral("-12 mm"));

  // A head whose identity could not be read shows "-"; a failed read "?".
  pages.set("HEAD 4", "Fehler 1\r");
  e->ReadHeadInfo(4);
  pages.set("HEADPOS 4", "35");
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
  run(503);
  EXPECT_EQ(log().mid(4), (QList<QByteArray>{"HEADPOS 127 35", "KONFIG/M 0", "RELOAD", stop}));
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
    v.refuse["HEADPOS 1"] = "Fehler 3";
  });
  run(602);
  EXPECT_EQ(boxTexts(), (QStringList{service::DefaultRefusalText("FormServiceRichtung"), service::DefaultTransferFailedText()}));
  run(503);
  EXPECT_EQ(boxTexts(), QStringList{service::DefaultTransferFailedText()});
  EXPECT_EQ(log().last(), stop);

  // A position that is no number never reaches the printer.
  ui.SetChecked("FormServicePosition.CheckBox_FuerAlle", false);
  ui.SetInputText("FormServicePosition.Edit_Position", "35 1");
  run(503);
  EXPECT_EQ(log().mid(4), QList<QByteArray>{stop});
}
