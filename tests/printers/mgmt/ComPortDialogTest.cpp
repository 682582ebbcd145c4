/*
 * Drives the dialog for serial and LAN printer connections through its handlers and edits, without
 * running it modally. FormShow copies the stored settings into the controls, OK copies the
 * controls back and Cancel leaves the stored values alone, so most tests set fields, show, type,
 * close and compare. Access level, print mark and manual come from functions in the shared Env(),
 * which the fixture resets around each test.
 */
#include "printers/Unitservicecomport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class ComPortDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TFormServiceComPort::Env() = {};
    TFormServiceComPort::Env().accessLevel = [this] { return level; };
    TFormServiceComPort::Env().printScreenTag = [this] { return printTag; };
  }
  // The functions capture this fixture, and Env() is shared by all dialogs, so they must be gone
  // before the fixture is.
  void TearDown() override { TFormServiceComPort::Env() = {}; }
  // The lowest level tried here at which OK is enabled.
  int level = 10;
  int printTag = 0;
  TFormServiceComPort d;
};

TEST_F(ComPortDialogTest, PortEditsNormaliseWhatIsTyped) {
  struct Case {
    const char* typed;
    const char* shown;
    bool red;
  };
  // Too large a number is cut to 65535, letters give 54321 and leading zeros go. Blanks around a
  // valid number stay without turning the edit red, while empty and negative text stays as typed
  // and is red.
  const Case cases[] = {
      {"70000", "65535", false}, {"abc", "54321", false}, {"0080", "80", false},
      {" 443 ", " 443 ", false},   {"", "", true},          {"-5", "-5", true},
  };
  d.FormShow();
  for (const Case& c : cases) {
    d.Edit_PortLAN2->setText(QString::fromLatin1(c.typed));
    EXPECT_EQ(d.Edit_PortLAN2->text(), c.shown) << c.typed;
    EXPECT_EQ(d.PortIsRed(d.Edit_PortLAN2), c.red) << c.typed;
  }
}

TEST_F(ComPortDialogTest, OkTakesTheControlsButKeepsTheOldPortOfARedEdit) {
  // Both stored ports differ from what is typed later, so the result tells which source OK used:
  // the red, empty LAN1 edit keeps 1000, and the valid 9100 replaces 2000.
  d.Lan1.Port = "1000";
  d.Lan2.Port = "2000";
  d.FormShow();
  EXPECT_EQ(d.PageControl_Kommunikation->currentWidget(), d.TabSheet_RS232);
  d.CheckBox_OnRS232->setChecked(true);
  d.CheckBox_OnLAN2->setChecked(true);
  d.Edit_DruckerNameLAN2[7]->setText(" drucker7 ");
  d.Edit_DruckerStandortLAN2[7]->setText("Halle 3");
  d.Edit_PortLAN1->setText("");
  d.Edit_PortLAN2->setText("9100");
  d.BitBtn_OKClick();
  EXPECT_EQ(d.result(), 1);
  EXPECT_EQ(d.ComEnabled, 1);
  EXPECT_EQ(d.Lan1.Active, 0);
  EXPECT_EQ(d.Lan2.Active, 1);
  EXPECT_EQ(d.Lan2.Names[7], " drucker7 ");  // as typed
  EXPECT_EQ(d.Lan2.Locations[7], "Halle 3");
  EXPECT_EQ(d.Lan1.Port, "1000");
  EXPECT_EQ(d.Lan2.Port, "9100");

  // Reopening shows the stored values.
  d.FormShow();
  // The empty text is not remembered: showing fills the edit from the stored port again.
  EXPECT_EQ(d.Edit_PortLAN1->text(), "1000");
  EXPECT_EQ(d.Edit_DruckerNameLAN2[7]->text(), " drucker7 ");
}

TEST_F(ComPortDialogTest, CancelKeepsEverything) {
  d.Lan1.Names[0] = "alt";
  d.FormShow();
  d.Edit_DruckerNameLAN1[0]->setText("neu");
  d.CheckBox_OnLAN1->setChecked(true);
  d.Edit_PortLAN1->setText("81");
  d.BitBtn_CancelClick();
  EXPECT_EQ(d.result(), 2);
  EXPECT_EQ(d.Lan1.Names[0], "alt");
  EXPECT_EQ(d.Lan1.Active, 0);
  // The test stores no port of its own, so this is the value a new dialog starts with.
  EXPECT_EQ(d.Lan1.Port, "54321");
}

TEST_F(ComPortDialogTest, TypedLengthsAreLimited) {
  d.FormShow();
  d.Edit_DruckerNameLAN1[3]->setFocus();
  // Key clicks are used because the limit applies to typing, not to setText. Of 15 letters the
  // name takes 14, and of 15 characters the location below takes 10.
  QTest::keyClicks(d.Edit_DruckerNameLAN1[3], "ABCDEFGHIJKLMNO");
  EXPECT_EQ(d.Edit_DruckerNameLAN1[3]->text(), "ABCDEFGHIJKLMN");
  QTest::keyClicks(d.Edit_DruckerStandortLAN2[9], "Stall Nummer 12");
  EXPECT_EQ(d.Edit_DruckerStandortLAN2[9]->text(), "Stall Numm");
}

// Longer names and locations than the edits let one type (from an older
// settings file) come back unchanged when OK is pressed without touching
// them; the limit still holds for what is typed into them.
TEST_F(ComPortDialogTest, OkWritesBackUntouchedLongTextsAsTheyWere) {
  d.Lan1.Names[0] = "drucker-1.halle";  // 15 characters
  d.Lan1.Locations[0] = "Halle Nord 1";  // 12
  d.Lan2.Names[9] = "eierdrucker-sortierung-3";
  d.FormShow();
  EXPECT_EQ(d.Edit_DruckerNameLAN1[0]->text(), "drucker-1.halle");
  d.BitBtn_OKClick();
  EXPECT_EQ(d.Lan1.Names[0], "drucker-1.halle");
  EXPECT_EQ(d.Lan1.Locations[0], "Halle Nord 1");
  EXPECT_EQ(d.Lan2.Names[9], "eierdrucker-sortierung-3");

  // Shortening is typing too; growing past the limit again is not.
  d.FormShow();
  QLineEdit* name = d.Edit_DruckerNameLAN1[0];
  name->setFocus();
  // Moves the cursor to the end without selecting, so that Backspace removes just the last
  // character.
  name->end(false);
  QTest::keyClick(name, Qt::Key_Backspace);
  EXPECT_EQ(name->text(), "drucker-1.hall");
  // Backspace left 14 characters, which is the limit, so neither letter is taken. The next
  // Backspace leaves 13, and the X fits as the 14th.
  QTest::keyClicks(name, "ex");
  EXPECT_EQ(name->text(), "drucker-1.hall");
  QTest::keyClick(name, Qt::Key_Backspace);
  QTest::keyClicks(name, "X");
  EXPECT_EQ(name->text(), "drucker-1.halX");
  d.BitBtn_OKClick();
  EXPECT_EQ(d.Lan1.Names[0], "drucker-1.halX");
  // Only the name was edited; the location keeps its 12 characters although typing stops at 10.
  EXPECT_EQ(d.Lan1.Locations[0], "Halle Nord 1");
}

TEST_F(ComPortDialogTest, ComTabAndOkButtonAtEachShow) {
  // Starts on a tab other than RS232, so that a show which switches tabs can be told from one that
  // does not.
  d.PageControl_Kommunikation->setCurrentWidget(d.TabSheet_LAN2);
  printTag = 1;  // a snapshot of the dialog prints: the tab stays
  d.FormShow();
  EXPECT_EQ(d.PageControl_Kommunikation->currentWidget(), d.TabSheet_LAN2);
  printTag = 0;
  d.FormShow();
  EXPECT_EQ(d.PageControl_Kommunikation->currentWidget(), d.TabSheet_RS232);

  for (int l : {0, 5, 10, 20, 40}) {
    level = l;
    // The level is read at each show, so a change takes effect only after FormShow runs again. The
    // step from 5 to 10 is where OK becomes enabled.
    d.FormShow();
    EXPECT_EQ(d.BitBtn_OK->isEnabled(), l >= 10) << l;
  }
}

// Exactly Ctrl+P asks for the window's picture (the program prints it with
// the print mark set), exactly F1 for the manual.
TEST_F(ComPortDialogTest, CtrlPAsksForAPrintAndF1ForTheManual) {
  int printed = 0, manual = 0;
  QObject::connect(&d, &TFormServiceComPort::printRequested, &d, [&printed] { ++printed; });
  TFormServiceComPort::Env().openManual = [&] { ++manual; };
  d.FormKeyDown(Qt::Key_P, Qt::ControlModifier);
  // An extra modifier makes it a different key, so this press and Alt+F1 below must leave their
  // counters at 1.
  d.FormKeyDown(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
  d.FormKeyDown(Qt::Key_F1, Qt::NoModifier);
  d.FormKeyDown(Qt::Key_F1, Qt::AltModifier);
  EXPECT_EQ(printed, 1);
  EXPECT_EQ(manual, 1);
}

}  // namespace
