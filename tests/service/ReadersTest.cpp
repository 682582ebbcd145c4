// What the readers show for the printer's replies: well-formed, unreadable
// and missing ones, for the machine and operation settings, the unit
// information, the clock and the counters.
#include "common/ServiceFixture.h"

// Each test sets the printer's reply, calls one reader and looks at the controls it wrote. The
// controls keep their content from one read to the next within a test, and many checks rely on it:
// "unchanged" is only visible because an earlier read left a different, known value. Reordering
// steps can therefore empty a check of its meaning.
class ReadersTest : public SteppedEngineFixture {
 protected:
  // The 1 makes the silence start with the first reply; InterfaceCodesFollowTheirReadRule uses 4
  // there to lose the fourth. The tests silence a command as their last step with it, or call
  // clearFaults before they go on.
  void silence(const char* word) { sim.addFault({word, printersim::FaultAction::Silence, 1, -1}); }
  // Returns a copy of the control, so it has to be called again after each read; a kept result
  // would still show the old state.
  service::ServiceUiStore::Control c(const char* name) const { return ui.control(QLatin1String(name)); }
};

TEST_F(ReadersTest, MachineTypeAndHeadCount) {
  pages.set("MASCHINE", "5 2");
  e->ReadMachine();
  EXPECT_EQ(c("Edit_GeraetTyp").text, QStringLiteral("Rivezu50 QRTx-50"));
  // The tag is not the printer's own number: machine 5 has tag 3. The head count 2 below does have
  // tag 2.
  EXPECT_EQ(c("Edit_GeraetTyp").tag, 3);
  EXPECT_EQ(c("Edit_GeraetTyp").colour, service::Colour::Value);
  EXPECT_EQ(c("Edit_DruckkopfAnzahl").text, QStringLiteral("2"));
  EXPECT_EQ(c("Edit_DruckkopfAnzahl").tag, 2);
  EXPECT_EQ(c("Edit_DruckkopfAnzahl").colour, service::Colour::Silver);
  EXPECT_TRUE(c("SpeedButton_DruckgeschwindigkeitTaktquelle").enabled);
  EXPECT_TRUE(c("Label_Backup").enabled);

  // 11 is a readable reply with an unknown machine type. It shows "?" and takes the speed button
  // away, but the type's own button stays enabled, unlike after a missing reply.
  pages.set("MASCHINE", "11 2");
  e->ReadMachine();
  EXPECT_EQ(c("Edit_GeraetTyp").text, QStringLiteral("?"));
  EXPECT_EQ(c("Edit_GeraetTyp").tag, -1);
  EXPECT_FALSE(c("SpeedButton_DruckgeschwindigkeitTaktquelle").enabled);
  EXPECT_TRUE(c("SpeedButton_GeraetTyp").enabled);

  // One number is no reply to read: the page stays as it was.
  pages.set("MASCHINE", "9 3");
  // Puts a known machine on the page for the two checks that follow. It also enables the speed
  // button again, which the unknown type 11 had disabled; the last check of this test depends on
  // that.
  e->ReadMachine();
  pages.set("MASCHINE", "5");
  const int before = ui.updates();
  e->ReadMachine();
  EXPECT_EQ(ui.updates(), before);
  EXPECT_EQ(c("Edit_GeraetTyp").text, QStringLiteral("Devovuza50 1S2K"));

  silence("MASCHINE");
  e->ReadMachine();
  EXPECT_EQ(c("Edit_GeraetTyp").text, QStringLiteral("?"));
  EXPECT_EQ(c("Edit_DruckkopfAnzahl").tag, -1);
  for (const char* b : {"SpeedButton_GeraetTyp", "Label_Backup", "Label_Restore"}) EXPECT_FALSE(c(b).enabled) << b;
  // The speed button keeps its state when the machine does not answer.
  EXPECT_TRUE(c("SpeedButton_DruckgeschwindigkeitTaktquelle").enabled);
}

// Three kinds of reply are told apart. A known number shows its text and tag, a number without a
// text (4) shows "?" with tag -1 but leaves the button enabled, and a reply that is no number
// changes nothing.
TEST_F(ReadersTest, TriggerAndControlPanelKeepThePageOnAnUnreadableReply) {
  struct Case {
    const char* reply;
    const char* text;
    int tag;
  };
  for (const Case& k : {Case{"6", "Positive Logik Druckkopf 1", 4}, Case{"4", "?", -1}, Case{"9", "Negative Logik ViveZuru50+Interface", 7}}) {
    pages.set("EINLAUF", k.reply);
    e->ReadInfeed();
    EXPECT_EQ(c("Edit_EinlauferkennungModus").text, QString::fromUtf8(k.text)) << k.reply;
    EXPECT_EQ(c("Edit_EinlauferkennungModus").tag, k.tag) << k.reply;
    EXPECT_TRUE(c("SpeedButton_EinlauferkennungModus").enabled);
  }
  pages.set("EINLAUF", "Fehler 1");
  e->ReadInfeed();
  // This is the text of the loop's last case, so that case has to stay one with a text of its own.
  EXPECT_EQ(c("Edit_EinlauferkennungModus").text, QStringLiteral("Negative Logik ViveZuru50+Interface"));

  pages.set("MMI", "3");
  e->ReadControlPanel();
  EXPECT_EQ(c("Edit_BedienteilIst").text, QStringLiteral("MMIUnit+Buzzer"));
  // No reply at all is treated differently from an unreadable one: the old text goes and the
  // button is disabled.
  silence("MMI");
  e->ReadControlPanel();
  EXPECT_EQ(c("Edit_BedienteilIst").text, QStringLiteral("?"));
  EXPECT_FALSE(c("SpeedButton_Bedienteil").enabled);
}

TEST_F(ReadersTest, LabelGroupsPresetTheirDialogsOrDisableTheLabel) {
  pages.set("ZUORDNUNG", "1");
  pages.set("STARTUP", "7");
  pages.set("DPI.CMD", "2");
  pages.set("MMIUNIT.MENU", "-1");
  e->ReadAssignment();
  e->ReadStartup();
  e->ReadNozzleSelection();
  e->ReadOperatorMenu();
  EXPECT_TRUE(c("Label_Zuordnung").enabled);
  EXPECT_EQ(c("FormServiceZuordnung.ComboBox_Modus").tag, 1);
  EXPECT_TRUE(c("Label_Aufstarten").enabled);
  // The reply 7 enables the label, yet the dialog's tag is -1: an enabled label means that the
  // mode was answered, not that the dialog has a preset.
  EXPECT_EQ(c("FormServiceAufstarten.ComboBox_Modus").tag, -1);
  EXPECT_EQ(c("FormServiceDuesenwahl.ComboBox_Modus").tag, 2);
  // A menu mode of -1 counts as not read.
  EXPECT_FALSE(c("Label_Bedienung").enabled);

  // Unlike the trigger's reader, this one does not keep the old value on an unreadable reply: the
  // label enabled above is disabled and the text becomes "?".
  pages.set("ZUORDNUNG", "Fehler Syntax");
  pages.set("MMIUNIT.MENU", "9");
  e->ReadAssignment();
  e->ReadOperatorMenu();
  EXPECT_FALSE(c("Label_Zuordnung").enabled);
  EXPECT_EQ(e->AssignmentText, QStringLiteral("?"));
  EXPECT_TRUE(c("Label_Bedienung").enabled);
  // The operator menu's mode is kept in the tag of the form itself, not in that of a combo box as
  // for the other three groups.
  EXPECT_EQ(c("FormServiceBedienung").tag, 9);
}

TEST_F(ReadersTest, InterfaceCodesFollowTheirReadRule) {
  e->ReadInterface();
  EXPECT_TRUE(c("Label_Interface").enabled);
  // The mode 3 and the codes are the simulated printer's values from the start, nothing sets them
  // here. Code n is 100 + n, so 115 in field 15 also shows that the codes land in their own
  // fields.
  EXPECT_EQ(c("FormServiceInterface.ComboBox_Modus").tag, 3);
  EXPECT_EQ(c("FormServiceInterface.Edit_Code15").tag, 115);
  // An unreadable first code ends the read, the mode stays read.
  sim.clearFaults();
  // Only the first AUX.PROG reply is replaced. The log still holds the read before, so the count
  // of 1 below shows that this read stopped without asking for code 1.
  sim.addFault({"AUX.PROG", printersim::FaultAction::Reply, 1, 1, "Fehler"});
  e->ReadInterface();
  EXPECT_TRUE(c("Label_Interface").enabled);
  // The codes not read are marked unread, not made up as 0.
  EXPECT_EQ(c("FormServiceInterface.Edit_Code15").tag, -1);
  EXPECT_EQ(count("AUX.PROG 1"), 1);  // from the first read only

  // A missing fourth reply forgets everything read.
  sim.clearFaults();
  // The 4 selects the reply to lose, so three codes have been read by then. They are dropped
  // together with the mode, which was read as well.
  sim.addFault({"AUX.PROG", printersim::FaultAction::Silence, 4, 1});
  e->ReadInterface();
  EXPECT_FALSE(c("Label_Interface").enabled);
  EXPECT_EQ(e->InterfaceModeText, QStringLiteral("-1"));

  // A code out of range is unread, and so is one that is not a number.
  sim.clearFaults();
  pages.set("AUX.PROG 5", "1500");
  pages.set("AUX.PROG 6", "viele");
  e->ReadInterface();
  EXPECT_EQ(c("FormServiceInterface.Edit_Code4").tag, 104);
  EXPECT_EQ(c("FormServiceInterface.Edit_Code5").tag, -1);
  EXPECT_EQ(c("FormServiceInterface.Edit_Code6").tag, -1);
  // Code 7 is still read after the two bad ones, so a bad code in the middle costs only its own
  // field, whereas the unreadable first code above ended the read.
  EXPECT_EQ(c("FormServiceInterface.Edit_Code7").tag, 107);
}

TEST_F(ReadersTest, UnitInformationLines) {
  struct Case {
    const char* reply;
    const char* device;
    const char* firmware;
    bool button;
  };
  // A reply needs two lines, device and firmware, separated by CR LF or by LF alone. With one
  // line, even one ending in CR, both fields show "-". The one-line cases follow a good one, so
  // the "-" has to replace real text.
  const Case cases[] = {
      {"RedeRada50\r\nV2.01", "RedeRada50", "V2.01", true},
      {"RedeRada50", "-", "-", false},
      {"RedeRada50\r", "-", "-", false},
      {"RedeRada50\nV3", "RedeRada50", "V3", true},
      {"Fehler 7", "-", "-", false},
  };
  for (const Case& k : cases) {
    pages.set("INFO 2", k.reply);
    e->ReadUnitInfo(2);
    EXPECT_EQ(c("Edit_Device2RedeRada50").text, QLatin1String(k.device)) << k.reply;
    EXPECT_EQ(c("Edit_Firmware2RedeRada50").text, QLatin1String(k.firmware)) << k.reply;
    EXPECT_EQ(c("SpeedButton_Device2RedeRada50").enabled, k.button) << k.reply;
  }
  // An empty reply or one that starts with a line break shows nothing.
  pages.set("INFO 2", "A\r\nB");
  // Gives the field the known text "A", so that the loop can tell a page left alone from one that
  // was cleared or set to "-".
  e->ReadUnitInfo(2);
  for (const char* r : {"", "\r\nV1"}) {
    pages.set("INFO 2", r);
    e->ReadUnitInfo(2);
    EXPECT_EQ(c("Edit_Device2RedeRada50").text, QStringLiteral("A"));
  }
  // Over-long lines are cut, never overrun.
  pages.set("INFO 0", QByteArray(300, 'D') + "\r\n" + QByteArray(300, 'F'));
  e->ReadUnitInfo(0);
  EXPECT_EQ(c("Edit_DeviceViveZuru50").text.size(), 99);
  EXPECT_EQ(c("Edit_FirmwareViveZuru50").colour, service::Colour::Silver);
  silence("INFO");
  e->ReadUnitInfo(0);
  EXPECT_EQ(c("Edit_DeviceViveZuru50").text, QStringLiteral("?"));
  EXPECT_FALSE(c("SpeedButton_DeviceViveZuru50").enabled);
}

TEST_F(ReadersTest, FlashCardStates) {
  struct Case {
    int unit;
    const char* card;
    const char* status;  // nullptr: no reply
    const char* text;
    std::uint32_t colour;
  };
  const char* main = "FormServiceViveZuru50.Edit_FlashSpeicherkarte";
  const char* head = "FormServiceRedeRada50.Edit_FlashSpeicherkarte";
  // The third number is checked first: 0 means no card, even in "7 7 0", whose first number alone
  // would give "Nicht bereit". Then a first number other than 0 is not ready, and a size of -1 is
  // an unsupported card. Otherwise the size is divided by 1000000 and rounded down: 1961984000
  // gives 1961 MB, 999999 gives 0. For unit 3 without a card the state reply decides as well: "0
  // OK 0" shows "-", while 8388608 or no reply shows the card as missing.
  const Case cases[] = {
      {0, "0 1961984000 1", "", "1961 MB frei", service::Colour::Silver},
      {0, "0 999999 1", "", "0 MB frei", service::Colour::Silver},
      {0, "0 1000000 1", "", "1 MB frei", service::Colour::Silver},
      {0, "7 7 0", "", "Nicht vorhanden", service::Colour::Red},
      {0, "1 5000000000 1", "", "Nicht bereit", service::Colour::Red},
      {0, "0 -1 1", "", "Kartentyp wird nicht unterstützt", service::Colour::Red},
      {3, "0 0 0", "0 OK 0", "-", service::Colour::Silver},
      {3, "0 0 0", "8388608 OK 0", "Nicht vorhanden", service::Colour::Red},
      {3, "0 0 0", nullptr, "Nicht vorhanden", service::Colour::Red},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.card);
    // Without this, a STATUS silenced by one case would stay silent for the cases after it.
    sim.clearFaults();
    const QByteArray n = QByteArray::number(k.unit);
    pages.set("FLASHCARD " + n, k.card);
    if (k.status) pages.set("STATUS " + n, k.status);
    else sim.addFault({"STATUS", printersim::FaultAction::Silence, 1, -1});
    e->ReadFlashCard(k.unit);
    const auto f = c(k.unit == 0 ? main : head);
    EXPECT_EQ(f.text, QString::fromUtf8(k.text));
    EXPECT_EQ(f.colour, k.colour);
  }
  // A printer that answers its state again (a command after one left
  // unanswered goes on a new connection, after a state query there).
  sim.clearFaults();
  pages.set("FLASHCARD 0", "0 12");
  e->ReadFlashCard(0);
  // Two numbers are no card reply: the window keeps the last case's text.
  EXPECT_EQ(c(main).text, QStringLiteral("Kartentyp wird nicht unterstützt"));
}

TEST_F(ReadersTest, InputsAndVoltagesOnlyWhileTheirWindowIsOpen) {
  pages.set("IO 0 H", "00080000");
  e->ReadMainUnitInputs();
  // With the window closed the reader does not even send its command, which is why the log is
  // checked and not the controls.
  EXPECT_TRUE(log().isEmpty());
  ui.MainUnitWindowVisible = true;
  e->ReadMainUnitInputs();
  // The reply is a hexadecimal word with one bit for each input: 00080000 is bit 19 and sets X2.
  // 00780000 below adds bits 20 to 22, and X5 changes to 1 with them.
  EXPECT_EQ(c("FormServiceViveZuru50.Edit_ViveZuru50_X2").text, QStringLiteral(" 1"));
  EXPECT_EQ(c("FormServiceViveZuru50.Edit_ViveZuru50_X2").colour, service::Colour::Lime);
  EXPECT_EQ(c("FormServiceViveZuru50.Edit_ViveZuru50_X5").text, QStringLiteral(" 0"));
  EXPECT_EQ(c("FormServiceViveZuru50.Edit_ViveZuru50_X5").colour, service::Colour::Cream);
  pages.set("IO 0 H", "00780000");
  e->ReadMainUnitInputs();
  EXPECT_EQ(c("FormServiceViveZuru50.Edit_ViveZuru50_X5").text, QStringLiteral(" 1"));

  // The values are padded to five characters with two decimals, so 5 becomes " 5.00". A voltage
  // outside its range colours its label, not its field: 20 is accepted for AD0, 25 is too high for
  // AD2.
  pages.set("AD 0 V", "20 5 25 0");
  e->ReadVoltages(0);
  EXPECT_EQ(c("FormServiceViveZuru50.Edit_ViveZuru50_AD0").text, QStringLiteral("20.00 Volt"));
  EXPECT_EQ(c("FormServiceViveZuru50.Edit_ViveZuru50_AD1").text, QStringLiteral(" 5.00 Volt"));
  EXPECT_EQ(c("FormServiceViveZuru50.Label_ViveZuru50_AD0").colour, service::Colour::ButtonFace);
  EXPECT_EQ(c("FormServiceViveZuru50.Label_ViveZuru50_AD2").colour, service::Colour::Red);

  ui.HeadUnitWindowVisible = true;
  pages.set("AD 4 V", "16.5 0 0.05 3.4");
  e->ReadVoltages(4);
  EXPECT_EQ(c("FormServiceRedeRada50.Edit_RedeRada50_AD0").text, QStringLiteral("16.50 Volt"));
  EXPECT_EQ(c("FormServiceRedeRada50.Edit_RedeRada50_AD2").text, QStringLiteral(" 0.05 Volt"));
  EXPECT_EQ(c("FormServiceRedeRada50.Edit_RedeRada50_AD3").text, QStringLiteral(" 3.40 Volt"));
  EXPECT_EQ(c("FormServiceRedeRada50.Label_RedeRada50_AD2").colour, service::Colour::ButtonFace);
  EXPECT_EQ(c("FormServiceRedeRada50.Label_RedeRada50_AD3").colour, service::Colour::Red);
  // 3.3 is still in range for AD3 and 3.4 is not, so the pair encloses the upper limit. This read
  // also has to take the red of the one before back.
  pages.set("AD 4 V", "16.5 0 0.05 3.3");
  e->ReadVoltages(4);
  EXPECT_EQ(c("FormServiceRedeRada50.Label_RedeRada50_AD3").colour, service::Colour::ButtonFace);
  // Three voltages instead of four are no valid reply. The fourth field keeps its 3.30, and the
  // first three are not taken over on their own as far as AD3 can show.
  pages.set("AD 4 V", "1 2 3");
  e->ReadVoltages(4);
  EXPECT_EQ(c("FormServiceRedeRada50.Edit_RedeRada50_AD3").text, QStringLiteral(" 3.30 Volt"));

  pages.set("IO 6 H", "20000000");
  e->ReadHeadUnitInputs(6);
  EXPECT_EQ(c("FormServiceRedeRada50.Edit_RedeRada50_X4").text, QStringLiteral(" 1"));
  silence("IO");
  e->ReadHeadUnitInputs(6);
  EXPECT_EQ(c("FormServiceRedeRada50.Edit_RedeRada50_X4").text, QStringLiteral(" ?"));
  EXPECT_EQ(c("FormServiceRedeRada50.Edit_RedeRada50_X4").colour, service::Colour::Silver);
}

TEST_F(ReadersTest, ClockWords) {
  // Only the first word is the time; what follows it is dropped.
  pages.set("TIME", "12:34:56 extra");
  e->ReadTime();
  EXPECT_EQ(c("Edit_Zeit").text, QStringLiteral("12:34:56"));
  EXPECT_TRUE(c("SpeedButton_Zeit").enabled);
  pages.set("TIME", "Fehler 1");
  e->ReadTime();
  EXPECT_EQ(c("Edit_Zeit").text, QStringLiteral("12:34:56"));

  pages.set("DATE", "07.03.26 Sa");
  e->ReadDate();
  EXPECT_EQ(c("Edit_Datum").text, QStringLiteral("07.03.26 Sa"));
  // The date needs its weekday as a second word. The day differs from the one shown, so a reader
  // that took the date alone would be noticed.
  pages.set("DATE", "08.03.26");
  e->ReadDate();
  EXPECT_EQ(c("Edit_Datum").text, QStringLiteral("07.03.26 Sa"));
  // The word is not checked for the form of a time: 500 nines are taken and cut to 99 characters,
  // the same length as for the unit information.
  pages.set("TIME", QByteArray(500, '9'));
  e->ReadTime();
  EXPECT_EQ(c("Edit_Zeit").text.size(), 99);
  silence("DATE");
  e->ReadDate();
  EXPECT_EQ(c("Edit_Datum").text, QStringLiteral("?"));
  EXPECT_FALSE(c("SpeedButton_Datum").enabled);
}

TEST_F(ReadersTest, CountersWithTheirSeparatorsAndMissingHeads) {
  // The total is the second number. 4294967295 is the largest unsigned 32-bit value and would come
  // out as -1 if it were held in a signed one.
  pages.set("COUNTER 0", "5 4294967295");
  e->ReadPrintTotal();
  EXPECT_EQ(c("Edit_ZaehlerStand").text, QStringLiteral("4'294'967'295"));
  EXPECT_TRUE(c("SpeedButton_ZaehlerStand").enabled);

  // After the leading number come the total and then one counter for each head: 12 is the first,
  // 34 the second. The third is missing and shows "-", not 0.
  pages.set("COUNTER", "0 54321 12 34");
  e->ReadPrintCounters();
  EXPECT_EQ(c("FormServiceCounter.Edit_ZaehlerstandDrucktextTotal").text, QStringLiteral("54'321"));
  EXPECT_EQ(c("FormServiceCounter.Edit_ZaehlerstandDrucktext2").text, QStringLiteral("34"));
  EXPECT_EQ(c("FormServiceCounter.Edit_ZaehlerstandDrucktext3").text, QStringLiteral("-"));
  for (const char* r : {"7", "Fehler 2"}) {
    pages.set("COUNTER", r);
    e->ReadPrintCounters();
    EXPECT_EQ(c("FormServiceCounter.Edit_ZaehlerstandDrucktextTotal").text, QStringLiteral("54'321")) << r;
  }

  // The total is the largest signed 64-bit value, so it must not pass through a narrower type or a
  // double. A negative counter is shown as it is, in red.
  pages.set("COUNTER.DROP", "0 9223372036854775807 1 2 3 4 5 6 7 -8");
  e->ReadDropCounters();
  EXPECT_EQ(c("FormServiceCounter.Edit_ZaehlerstandTropfenTotal").text, QStringLiteral("9'223'372'036'854'775'807"));
  EXPECT_EQ(c("FormServiceCounter.Edit_ZaehlerstandTropfen8").text, QStringLiteral("-8"));
  EXPECT_EQ(c("FormServiceCounter.Edit_ZaehlerstandTropfen8").colour, service::Colour::Red);
  EXPECT_EQ(c("FormServiceCounter.Edit_ZaehlerstandTropfen7").colour, service::Colour::Silver);
  // Only six heads follow the total of 10. Head 8 has to lose both its -8 and the red from the
  // read before.
  pages.set("COUNTER.DROP", "0 10 1 2 3 4 5 6");
  e->ReadDropCounters();
  EXPECT_EQ(c("FormServiceCounter.Edit_ZaehlerstandTropfen8").text, QStringLiteral("-"));
  EXPECT_EQ(c("FormServiceCounter.Edit_ZaehlerstandTropfen8").colour, service::Colour::Silver);

  silence("COUNTER");
  e->ReadPrintTotal();
  EXPECT_EQ(c("Edit_ZaehlerStand").text, QStringLiteral("?"));
  EXPECT_FALSE(c("SpeedButton_ZaehlerStand").enabled);
}
