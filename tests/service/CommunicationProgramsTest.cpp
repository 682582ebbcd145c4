// The interface settings, the print programs and the print speed: what the
// readers show, and the writes with their exact commands.
#include "common/ServiceFixture.h"

// Drives an engine stepped by hand against a simulated printer and checks both directions of the
// service pages. Answers stored in `pages` pass through a Read method into the controls of `ui`,
// where text, tag and enabled state are compared. For writes, a test fills the dialog's controls,
// calls `run` with a job code and compares the command log and the message boxes. The simulator,
// the control store and the engine are shared within one test, so later steps build on the answers
// and control values left by earlier ones.
class PagesTest : public SteppedEngineFixture {
 protected:
  // The commands that open a write job, before its own first command. Tests that use
  // `log().mid(4)` skip exactly these four.
  QList<QByteArray> entry() const { return {"ENABLE 0", "STATUS 0 50 " + word, "STATUS 0", "STATUS 0"}; }
  service::ServiceUiStore::Control c(const QString& name) const { return ui.control(name); }
};

TEST_F(PagesTest, CommunicationIsShownInTheDialogAndOnThePage) {
  e->ReadCommunication();
  const QString k = "FormServiceKommunikation.";
  EXPECT_TRUE(c(k + "CheckBox_OnRS232").checked);
  EXPECT_TRUE(c(k + "CheckBox_OnLAN").checked);
  EXPECT_EQ(c(k + "Edit_DruckerNameLAN").text, QStringLiteral("EIER1"));
  EXPECT_EQ(c(k + "Edit_IPAdresseLAN").text, QStringLiteral("127.0.0.1"));
  EXPECT_FALSE(c(k + "CheckBox_OnDHCP").enabled);
  EXPECT_EQ(c("Edit_KommunikationViveZuru50").text, QStringLiteral("COM + LAN"));

  // An error answer to the host name is shown as the field's text and does not stop the read,
  // unlike one to the "ZEVU" flag below.
  pages.set("ZEVU", "0");
  pages.set("ZEVU.HOSTNAME", "Fehler 1");
  e->ReadCommunication();
  EXPECT_EQ(c("Edit_KommunikationViveZuru50").text, QStringLiteral("COM"));
  EXPECT_EQ(c(k + "Edit_MACAdresseLAN").text, QStringLiteral("-"));
  EXPECT_EQ(c(k + "Edit_DruckerNameLAN").text, QStringLiteral("Fehler 1"));

  // An unreadable flag ends the read: nothing after it is asked.
  pages.set("ZEVU", "Fehler 2");
  sim.clearLog();
  const int before = ui.updates();
  e->ReadCommunication();
  EXPECT_EQ(log(), (QList<QByteArray>{"XCOM", "ZEVU"}));
  EXPECT_EQ(ui.updates(), before);

  // Silence on the first query leaves the state unknown: "?" is shown and the button is locked.
  pages.set("ZEVU", "1");
  sim.addFault({"XCOM", printersim::FaultAction::Silence, 1, -1});
  e->ReadCommunication();
  EXPECT_EQ(c("Edit_KommunikationViveZuru50").text, QStringLiteral("?"));
  EXPECT_FALSE(c("SpeedButton_KommunikationViveZuru50").enabled);
}

TEST_F(PagesTest, TheCommunicationWriteEndsWithARestart) {
  const QString k = "FormServiceKommunikation.";
  // With both boxes cleared, "ZEVU 0" goes out but "XCOM 1" is still sent.
  ui.SetChecked(k + "CheckBox_OnLAN", false);
  ui.SetChecked(k + "CheckBox_OnRS232", false);
  ui.SetInputText(k + "Edit_DruckerNameLAN", "EIER7");
  // The blanks around the port are trimmed, giving "ZEVU.PORT 54322".
  ui.SetInputText(k + "Edit_PortLAN", " 54322 ");
  run(21);
  QList<QByteArray> expected = entry();
  expected << "XCOM 1" << "ZEVU 0" << "ZEVU.HOSTNAME EIER7" << "ZEVU.PORT 54322" << "ZEVU.DHCP 1" << "KONFIG/M 0"
           << "RESET 0";
  EXPECT_EQ(log(), expected);
  EXPECT_EQ(ui.busySteps(), 12);
  EXPECT_EQ(ui.progressTrail().last(), 12);
  EXPECT_TRUE(boxTexts().isEmpty());

  // A name with a blank would add a field to the command: nothing is sent.
  connect();
  ui.SetInputText(k + "Edit_DruckerNameLAN", "EIER 7");
  run(21);
  // Not even the entry commands appear, so the values are checked before the printer's state is
  // touched.
  EXPECT_TRUE(log().isEmpty()) << log().join(' ').toStdString();
  EXPECT_EQ(boxTexts(), QStringList{service::DefaultTransferFailedText()});
}

TEST_F(PagesTest, ProgramsAreReadIntoTheDialogsPresets) {
  // Programs count from 0 and dialog rows from 1: "PROG 3" fills row 4, with mode 2, start 5, end
  // 50, speed 400 and delay 100 kept as tags.
  pages.set("PROG 3", "2 5 50 400 100");
  // An answer with too few fields is dropped whole: row 6 gets -1 even for the mode and start that
  // did arrive.
  pages.set("PROG 5", "1 2");
  e->ReadPrograms();
  const QString k = "FormServiceProgramme.";
  EXPECT_TRUE(c("Label_Programme").enabled);
  EXPECT_EQ(c(k + "ComboBox_ProgrammeModus4").tag, 2);
  EXPECT_EQ(c(k + "Edit_ProgrammeDelay4").tag, 100);
  EXPECT_EQ(c(k + "ComboBox_ProgrammeModus6").tag, -1);
  EXPECT_EQ(c(k + "Edit_ProgrammeAnfang6").tag, -1);
  EXPECT_EQ(c(k + "Edit_ProgrammeAnfang7").tag, 1);

  sim.clearFaults();
  // One missing answer invalidates the whole set, so program 0 also falls back to "-1".
  sim.addFault({"PROG", printersim::FaultAction::Silence, 5, 1});
  e->ReadPrograms();
  EXPECT_FALSE(c("Label_Programme").enabled);
  EXPECT_EQ(e->ProgramTexts[0][0], QStringLiteral("-1"));
}

TEST_F(PagesTest, ProgramsAreWrittenOnlyWhereTheDialogHoldsAProgram) {
  const QString k = "FormServiceProgramme.";
  // Fills the five controls of dialog row `p`, which is written as "PROG p-1".
  auto row = [&](int p, int mode, const char* a, const char* b, const char* s, const char* d) {
    const QString n = QString::number(p);
    ui.SetItemIndex(k + "ComboBox_ProgrammeModus" + n, mode);
    ui.SetInputText(k + "Edit_ProgrammeAnfang" + n, a);
    ui.SetInputText(k + "Edit_ProgrammeEnde" + n, b);
    ui.SetInputText(k + "Edit_ProgrammeSpeed" + n, s);
    ui.SetInputText(k + "Edit_ProgrammeDelay" + n, d);
  };
  row(1, 1, "1", "999", "200", "1000");
  row(2, 3, "5", "6", "2000", "0");
  // Rows 3 to 9 hold no program, so only "PROG 0" and "PROG 1" are sent.
  run(70003);
  QList<QByteArray> expected = entry();
  expected << "PROG 0 1 1 999 200 1000" << "PROG 1 3 5 6 2000 0" << "KONFIG/M 0" << "DT 1" << "STATUS 0 60 " + word;
  EXPECT_EQ(log(), expected);
  EXPECT_EQ(ui.busySteps(), 8);

  // Speed 2000 passed above and 2001 does not. The valid row 1 is held back too, because all rows
  // are checked before anything is sent.
  row(2, 3, "5", "6", "2001", "0");
  run(70003);
  EXPECT_FALSE(log().contains("PROG 0 1 1 999 200 1000"));
  EXPECT_EQ(boxTexts(), QStringList{service::DefaultTransferFailedText()});

  row(2, 3, "5", "6", "20", "0");
  // A refusal by the printer comes after "PROG 0" has already gone out. The store and "DT 1" are
  // then skipped, but "STATUS 0 60" is still sent, and two messages appear.
  pages.edit([](auto& v) { v.refuse["PROG 1"] = "Fehler 3"; });
  run(70003);
  EXPECT_EQ(log().mid(4), (QList<QByteArray>{"PROG 0 1 1 999 200 1000", "PROG 1 3 5 6 20 0", "STATUS 0 60 " + word}));
  EXPECT_EQ(boxTexts(), (QStringList{service::DefaultRefusalText("FormServiceProgramme"), service::DefaultTransferFailedText()}));
}

TEST_F(PagesTest, ProgramsLeftAsReadGoBackAsTheyStandEvenOutsideTheDialogsRanges) {
  const QString k = "FormServiceProgramme.";
  static const char* const kFields[] = {"Edit_ProgrammeAnfang", "Edit_ProgrammeEnde", "Edit_ProgrammeSpeed",
                                        "Edit_ProgrammeDelay"};
  // Program 6 is row 7; its start of 0 would be rejected if typed, as the row 2 case below shows.
  pages.set("PROG 6", "0 0 0 0 0");
  e->ReadPrograms();
  // The dialog as it shows the printer's values: each control from its tag.
  auto showAsRead = [&] {
    for (int r = 1; r <= 9; ++r) {
      const QString n = QString::number(r);
      ui.SetItemIndex(k + "ComboBox_ProgrammeModus" + n, c(k + "ComboBox_ProgrammeModus" + n).tag);
      for (const char* f : kFields) ui.SetInputText(k + f + n, QString::number(c(k + f + n).tag));
    }
  };
  showAsRead();
  run(70003);
  QList<QByteArray> expected = entry();
  for (int p = 0; p < 9; ++p) expected << "PROG " + QByteArray::number(p) + (p == 6 ? " 0 0 0 0 0" : " 1 1 10 300 0");
  expected << "KONFIG/M 0" << "DT 1" << "STATUS 0 60 " + word;
  EXPECT_EQ(log(), expected);
  EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();

  // What the technician typed is still held to the column's range, in a
  // row read out of range as in any other: nothing is sent.
  struct Typed {
    int row;
    const char* field;
    const char* text;
  };
  // Start 0 fails in row 2 although row 7 may send back the 0 it was read with: the exemption
  // covers unchanged values, not the number itself.
  const Typed typed[] = {{7, "Edit_ProgrammeAnfang", "1000"}, {7, "Edit_ProgrammeSpeed", "-1"},
                         {2, "Edit_ProgrammeAnfang", "0"},    {2, "Edit_ProgrammeDelay", "10001"}};
  for (const Typed& t : typed) {
    SCOPED_TRACE(std::string(t.field) + " " + t.text);
    // Restores every row first, so that the one typed value is the only possible cause of the
    // failure.
    showAsRead();
    ui.SetInputText(k + t.field + QString::number(t.row), t.text);
    run(70003);
    EXPECT_TRUE(log().isEmpty()) << log().join(' ').toStdString();
    EXPECT_EQ(boxTexts(), QStringList{service::DefaultTransferFailedText()});
  }
}

TEST_F(PagesTest, SpeedShownAndWritten) {
  // With source 0 the field shows the second number, 300; with source 3 below it shows the third,
  // 250.
  pages.set("SPEED", "0 300 250 280");
  e->ReadSpeed();
  EXPECT_EQ(c("Edit_DruckgeschwindigkeitTaktquelle").text, QStringLiteral("Intern"));
  EXPECT_EQ(c("Edit_DruckgeschwindigkeitIst").text, QStringLiteral("300 mm/s"));
  EXPECT_EQ(c("Edit_DruckgeschwindigkeitIst").tag, 300);
  EXPECT_EQ(c("Label_DruckgeschwindigkeitIst.Hint").text, QStringLiteral("280 mm/s"));
  // The field's own hint is the printer's third speed.
  EXPECT_EQ(c("Edit_DruckgeschwindigkeitIst.Hint").text, QStringLiteral("250 mm/s"));
  pages.set("SPEED", "3 300 250 280");
  e->ReadSpeed();
  EXPECT_EQ(c("Edit_DruckgeschwindigkeitTaktquelle").text, QStringLiteral("Extern TTL [+]"));
  EXPECT_EQ(c("Edit_DruckgeschwindigkeitIst").text, QStringLiteral("250 mm/s"));
  // The source is still taken from an answer that lacks the last two speeds.
  pages.set("SPEED", "3 300");
  e->ReadSpeed();
  EXPECT_EQ(c("Edit_DruckgeschwindigkeitTaktquelle").tag, 3);

  ui.SetItemIndex("FormServiceGeschwindigkeit.ComboBox_Taktquelle", 0);
  ui.SetInputText("FormServiceGeschwindigkeit.Edit_DruckgeschwindigkeitSoll", "420");
  run(100);
  EXPECT_EQ(log().mid(4), (QList<QByteArray>{"SPEED 0 420", "KONFIG/M 0", "STATUS 0 60 " + word}));
  // The typed 420 stays in the field, but with source 2 the command carries 150 instead.
  ui.SetItemIndex("FormServiceGeschwindigkeit.ComboBox_Taktquelle", 2);
  run(100);
  EXPECT_EQ(log()[4], "SPEED 2 150");
}
