// The setting dialogs on their own: results, the required choices that keep
// OK disabled, range checks of typed values, the rules between controls and
// the snapshot taken at OK.
#include "DialogSupport.h"
#include "app/service/Unitserviceaufstarten.h"
#include "app/service/Unitservicebedienteil.h"
#include "app/service/Unitservicebedienung.h"
#include "app/service/Unitservicecounter.h"
#include "app/service/Unitservicedruckkopf50.h"
#include "app/service/Unitservicedruckqualitaethorizontal.h"
#include "app/service/Unitservicedruckqualitaetinfo.h"
#include "app/service/Unitserviceduesenwahl.h"
#include "app/service/Unitserviceeiererkennung.h"
#include "app/service/Unitserviceeinlauf.h"
#include "app/service/Unitservicegeraet.h"
#include "app/service/Unitservicegeschwindigkeit.h"
#include "app/service/Unitserviceinterface.h"
#include "app/service/Unitservicekommunikation.h"
#include "app/service/Unitserviceposition.h"
#include "app/service/Unitserviceprogramme.h"
#include "app/service/Unitservicerichtung.h"
#include "app/service/Unitservicezuordnung.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

using namespace dialogtest;

namespace {

// Answers the dialogs' question for the machine type with a fixed list index while it lives. The
// hook is static and the destructor sets it to nullptr instead of restoring an earlier one, so two
// of these must not overlap: the end of the inner one would take the answer away from the outer
// one too.
struct MachineType {
  // The index is captured by value, because the hook is called long after the constructor's
  // argument has gone.
  explicit MachineType(int t) { ServiceDialog::MachineTypeIndex = [t] { return t; }; }
  ~MachineType() { ServiceDialog::MachineTypeIndex = nullptr; }
};

// The window is reopened for each way of leaving it, so every result belongs to its own closing.
// Cancelling gives 2, not Qt's own QDialog::Rejected, which is 0, so Escape and the close button
// must both end in the same result as the Cancel button.
TEST(ServiceDialogFrame, OkGivesOneAndCancelEscapeAndCloseGiveTwo) {
  ScopedLevel level(10);
  TFormServiceAufstarten d;
  // The list takes its choice from this tag when the window is shown. Without a choice OK would
  // stay disabled and the first press could not give 1.
  d.ComboBox_Modus->setProperty("Tag", 1);
  open(d);
  EXPECT_EQ(pressOk(d), 1);
  open(d);
  d.BitBtn_Cancel->click();
  EXPECT_EQ(d.result(), 2);
  open(d);
  key(&d, Qt::Key_Escape);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(d.result(), 2);
  open(d);
  d.close();
  EXPECT_EQ(d.result(), 2);
}

TEST(ServiceDialogFrame, InformationWindowsCloseOnEnterOrEscapeWithTwoWhereverTheFocusIs) {
  TFormServiceCounter counter;
  for (int k : {Qt::Key_Return, Qt::Key_Escape}) {
    open(counter);
    // The password edit has to be on the page in front before a key can sensibly go to it. The key
    // is sent to the edit and not to the window, so the window must react to it even when a child
    // holds the focus.
    counter.PageControl_Zaehler->setCurrentIndex(2);
    key(counter.Edit_Passwort, k);
    EXPECT_FALSE(counter.isVisible());
    EXPECT_EQ(counter.result(), 2);
  }
  // Shift+Enter leaves it open; its own button gives 1.
  open(counter);
  counter.PageControl_Zaehler->setCurrentIndex(2);
  key(counter.Edit_Passwort, Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_TRUE(counter.isVisible());
  // The window is still open from the Shift+Enter step, so the button is pressed without another
  // open.
  EXPECT_EQ(pressOk(counter), 1);
  // The print quality window's button gives 2.
  TFormServiceDruckqualitaetInfo info;
  open(info);
  EXPECT_EQ(pressOk(info), 2);
}

// Every text is typed over a position of 250. Numbers out of range go to the nearer end (0 to 1,
// 1001 to 1000), leading zeros are dropped, and text that is no number falls back to the position,
// so "abc" shows 250. A valid number between blanks stays as typed. Only an empty or blank text
// turns the edit red, and it is not filled in.
TEST(ServiceDialogFrame, TheNumericEditRuleClampsRewritesOrMarksRed) {
  struct Case {
    const char* typed;
    const char* shown;
    quint32 colour;
  };
  const Case cases[] = {
      {"0", "1", ServiceDialog::kValueColour},      {"1001", "1000", ServiceDialog::kValueColour},
      {"007", "7", ServiceDialog::kValueColour},    {"abc", "250", ServiceDialog::kValueColour},
      {" 5 ", " 5 ", ServiceDialog::kValueColour},  {"", "", ServiceDialog::kRed},
      {"   ", "   ", ServiceDialog::kRed},
  };
  ScopedLevel level(10);
  TFormServiceGeschwindigkeit d;
  // The first clock source makes the speed edit visible. A hidden edit is not corrected, so
  // without this line the clamping cases would fail.
  d.ComboBox_Taktquelle->setCurrentIndex(0);
  open(d);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Set again for each case, because "abc" falls back to this position and must not meet one
    // left by an earlier case.
    d.UpDown_DruckgeschwindigkeitSoll->SetPosition(250);
    d.Edit_DruckgeschwindigkeitSoll->setText(QString::fromLatin1(c.typed));
    EXPECT_EQ(d.Edit_DruckgeschwindigkeitSoll->text(), QString::fromLatin1(c.shown));
    EXPECT_EQ(ServiceDialog::ColourOf(d.Edit_DruckgeschwindigkeitSoll), c.colour);
  }
  d.BitBtn_CancelClick();
}

// The dialog is never opened, so its edit counts as hidden: 5000 stays, although a visible edit
// would bring it down to 1000.
TEST(ServiceDialogFrame, AHiddenNumericEditIsOnlyRecoloured) {
  TFormServiceGeschwindigkeit d;
  d.Edit_DruckgeschwindigkeitSoll->setText(QStringLiteral("5000"));
  EXPECT_EQ(d.Edit_DruckgeschwindigkeitSoll->text(), QStringLiteral("5000"));
}

// Each single-choice dialog: no choice, no OK; a choice enables it; the
// dialog-kept ones show their tag; the value is taken at OK.
TEST(SingleChoiceDialogs, OkWaitsForAChoiceAndTheSnapshotHoldsIt) {
  ScopedLevel level(10);
  TFormServiceAufstarten a;
  TFormServiceZuordnung z;
  TFormServiceDuesenwahl w;
  TFormServiceEinlauf e;
  TFormServiceDruckqualitaetHorizontal h;
  TFormServiceBedienteil b;
  struct Case {
    ServiceChoiceDialog* d;
    int items;
    // True where showing the window copies the list's tag into its selection, false where the
    // selection is left as it was.
    bool dialogKept;
  };
  for (const Case& c : {Case{&a, 2, true}, Case{&z, 2, true}, Case{&w, 3, true}, Case{&e, 8, false}, Case{&h, 3, false},
                        Case{&b, 4, false}}) {
    SCOPED_TRACE(c.d->objectName().toStdString());
    EXPECT_EQ(c.d->List->count(), c.items);
    // Both the tag and the selection are emptied. With a tag left over, the dialog-kept lists
    // would select it again on opening and OK would be enabled from the start.
    c.d->List->setProperty("Tag", -1);
    c.d->List->setCurrentIndex(-1);
    open(*c.d);
    EXPECT_FALSE(c.d->BitBtn_OK->isEnabled());
    // A disabled OK gives 0, which differs from both 1 for confirmed and 2 for cancelled, and the
    // window stays open for the choice that follows.
    EXPECT_EQ(pressOk(*c.d), 0);
    // The last entry is chosen so that the value depends on the length of the list: with 8 entries
    // the snapshot must hold "7".
    c.d->List->setCurrentIndex(c.items - 1);
    EXPECT_TRUE(c.d->BitBtn_OK->isEnabled());
    EXPECT_EQ(pressOk(*c.d), 1);
    EXPECT_EQ(c.d->Snapshot().value(c.d->List->objectName()), QString::number(c.items - 1));
    // A later change in the window does not alter what was confirmed.
    c.d->List->setCurrentIndex(0);
    // The list now stands at 0, yet the value read under "dialog name.list name" is still the last
    // index. A reader that looked at the control itself would get 0 here.
    EXPECT_EQ(ServicePageUi::DialogValues(*c.d).ItemIndex(c.d->objectName() + QLatin1Char('.') + c.d->List->objectName()), c.items - 1);
    // Showing again: the dialog-kept ones copy their tag in.
    c.d->List->setProperty("Tag", 1);
    // Tag and selection are made to differ, 1 against -1, so the selection after opening shows
    // which of the two counted.
    c.d->List->setCurrentIndex(-1);
    open(*c.d);
    EXPECT_EQ(c.d->List->currentIndex(), c.dialogKept ? 1 : -1);
    c.d->BitBtn_CancelClick();
  }
  EXPECT_EQ(e.List->itemText(4), QStringLiteral("Positive Logik Druckkopf 1"));
  EXPECT_TRUE(h.UnsupportedText.isEmpty());
  EXPECT_FALSE(h.TransferFailedText.isEmpty());
  EXPECT_TRUE(a.UnsupportedText.startsWith(QStringLiteral("Einstellung wird vom Drucker nicht unterstützt.\n\n")));
}

// Tag 0 is confirmed, then the window is opened with tag 1 and cancelled. The snapshot must still
// hold "0", so it cannot tell a cancelled window from a confirmed one; the result has to be asked
// for that.
TEST(SingleChoiceDialogs, CancelLeavesTheLastConfirmedSnapshot) {
  ScopedLevel level(10);
  TFormServiceZuordnung d;
  d.List->setProperty("Tag", 0);
  open(d);
  ASSERT_EQ(pressOk(d), 1);
  d.List->setProperty("Tag", 1);
  open(d);
  d.BitBtn_CancelClick();
  EXPECT_EQ(d.result(), 2);
  EXPECT_EQ(d.Snapshot().value(QStringLiteral("ComboBox_Modus")), QStringLiteral("0"));
}

// The head list starts at three heads in every case. Types that fix the count overwrite it with 1,
// 2 or 4 and lock the list, while types 3, 5 and 6 leave the three heads and the list free.
// Without a type the list is free as well, but OK stays disabled.
TEST(DeviceTypeDialog, AFixedTypeSelectsAndLocksItsHeadCount) {
  struct Case {
    int type;          // list index
    int heads;         // selected head count after the rule
    bool listEnabled;
  };
  const Case cases[] = {{0, 1, false}, {1, 1, false}, {2, 1, false}, {3, 3, true},  {4, 1, false}, {5, 3, true},
                        {6, 3, true},  {7, 1, false}, {8, 2, false}, {9, 4, false}, {10, 2, false}, {-1, 3, true}};
  ScopedLevel level(10);
  TFormServiceGeraet d;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // The type is cleared first so that choosing it below is a real change, even when a case
    // repeats the type that is already selected. It also keeps the previous type's rule from
    // acting on the head count set next.
    d.ComboBox_Typ->setCurrentIndex(-1);
    d.ComboBox_DruckkopfAnzahl->setCurrentIndex(2);
    d.ComboBox_Typ->setCurrentIndex(c.type);
    open(d);
    EXPECT_EQ(d.ComboBox_DruckkopfAnzahl->currentIndex() + 1, c.heads);
    EXPECT_EQ(d.ComboBox_DruckkopfAnzahl->isEnabled(), c.listEnabled);
    EXPECT_EQ(d.BitBtn_OK->isEnabled(), c.type >= 0);
    d.BitBtn_CancelClick();
  }
  // A free type without a head count cannot be confirmed.
  d.ComboBox_Typ->setCurrentIndex(5);
  d.ComboBox_DruckkopfAnzahl->setCurrentIndex(-1);
  open(d);
  EXPECT_FALSE(d.BitBtn_OK->isEnabled());
  d.ComboBox_DruckkopfAnzahl->setCurrentIndex(3);
  EXPECT_EQ(pressOk(d), 1);
  EXPECT_EQ(d.Snapshot().value(QStringLiteral("ComboBox_Typ")), QStringLiteral("5"));
  // The snapshot holds the list index and not the number of heads: "3" stands for the entry with
  // four heads.
  EXPECT_EQ(d.Snapshot().value(QStringLiteral("ComboBox_DruckkopfAnzahl")), QStringLiteral("3"));
}

TEST(SpeedDialog, TheSpeedShowsForTheInternalClockOnlyAndMustBeInRange) {
  ScopedLevel level(10);
  TFormServiceGeschwindigkeit d;
  // A clock source of -1 means none is chosen, while the speed of 300 is already handed over. It
  // must not show before the internal clock is selected.
  d.PresetFromPage(-1, 300);
  open(d);
  EXPECT_FALSE(d.BitBtn_OK->isEnabled());
  EXPECT_FALSE(d.Edit_DruckgeschwindigkeitSoll->isVisible());
  d.ComboBox_Taktquelle->setCurrentIndex(0);
  EXPECT_TRUE(d.Edit_DruckgeschwindigkeitSoll->isVisible());
  EXPECT_EQ(d.Edit_DruckgeschwindigkeitSoll->text(), QStringLiteral("300"));
  // Blanks only: red, and OK waits.
  d.Edit_DruckgeschwindigkeitSoll->setText(QStringLiteral("  "));
  EXPECT_FALSE(d.BitBtn_OK->isEnabled());
  // Emptied: OK takes the arrows' position.
  d.Edit_DruckgeschwindigkeitSoll->setText(QString());
  // The 300 comes from PresetFromPage, which set the position behind the edit. Clearing the text
  // did not change that position.
  EXPECT_EQ(pressOk(d), 1);
  EXPECT_EQ(d.Snapshot().value(QStringLiteral("Edit_DruckgeschwindigkeitSoll")), QStringLiteral("300"));
  // Reopening shows the printer's speed again, not what was typed.
  d.Edit_DruckgeschwindigkeitSoll->setText(QStringLiteral("777"));
  // With clock source 4 the speed edit is hidden, yet it is still filled with 420 and OK needs
  // nothing more.
  d.PresetFromPage(4, 420);
  open(d);
  EXPECT_EQ(d.Edit_DruckgeschwindigkeitSoll->text(), QStringLiteral("420"));
  EXPECT_FALSE(d.Edit_DruckgeschwindigkeitSoll->isVisible());
  EXPECT_EQ(pressOk(d), 1);
}

TEST(InterfaceDialog, RowsFollowTheModeAndNoCodeIsSentEmpty) {
  ScopedLevel level(10);
  TFormServiceInterface d;
  d.ComboBox_Modus->setProperty("Tag", 2);
  // Row 9 gets 40 and not its own number, so the text found there later can only have come from
  // the tag.
  for (int i = 0; i < 16; ++i) d.Edit_Code[i]->setProperty("Tag", i == 9 ? 40 : i);
  open(d);
  EXPECT_EQ(d.ComboBox_Modus->currentIndex(), 2);
  EXPECT_TRUE(d.Edit_Code[7]->isVisible());
  EXPECT_FALSE(d.Edit_Code[8]->isVisible());
  EXPECT_EQ(d.Edit_Code[9]->text(), QStringLiteral("40"));
  struct Rows {
    int mode, rows;
  };
  // Mode 2 comes last on purpose: the steps after the loop need eight visible rows, with code 12
  // hidden and codes 2 and 3 in view. Starting at mode 0 makes every pass a real change of mode.
  for (const Rows& r : {Rows{0, 0}, Rows{1, 8}, Rows{3, 16}, Rows{4, 16}, Rows{2, 8}}) {
    d.ComboBox_Modus->setCurrentIndex(r.mode);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(d.Edit_Code[i]->isVisible(), i < r.rows) << r.mode << ' ' << i;
  }
  // The highest code is 999, and a visible edit is corrected as soon as the text changes.
  d.Edit_Code[3]->setText(QStringLiteral("1000"));
  EXPECT_EQ(d.Edit_Code[3]->text(), QStringLiteral("999"));
  d.Edit_Code[2]->clear();
  d.Edit_Code[12]->clear();  // hidden, but sent all the same
  EXPECT_EQ(ServiceDialog::ColourOf(d.Edit_Code[2]), ServiceDialog::kRed);
  EXPECT_FALSE(d.BitBtn_OK->isEnabled());
  // Zero is a valid code and clears the first gap. OK must still wait, now only for the hidden
  // code 12.
  d.Edit_Code[2]->setText(QStringLiteral("0"));
  EXPECT_FALSE(d.BitBtn_OK->isEnabled());
  d.Edit_Code[12]->setText(QStringLiteral("12"));
  EXPECT_EQ(pressOk(d), 1);
  // Row 9 is hidden in mode 2 but is part of the snapshot, with the value it was opened with.
  EXPECT_EQ(d.Snapshot().value(QStringLiteral("Edit_Code9")), QStringLiteral("40"));
  // A mode the printer reports outside the list opens empty and waits.
  d.ComboBox_Modus->setProperty("Tag", -1);
  open(d);
  EXPECT_EQ(d.ComboBox_Modus->currentIndex(), -1);
  EXPECT_FALSE(d.BitBtn_OK->isEnabled());
  d.BitBtn_CancelClick();
}

// A button does not stand for one fixed variant. Variant 6 checks RadioButton_Modus4 on types 8
// and 0, but confirming it sends 6 on type 8 and 4 on type 0; on type 7 variant 3 becomes 5. A
// checked button may be disabled and can still be confirmed, as with type 4 and variant 9. Where
// no button fits, OK stays disabled.
TEST(OperatorMenuDialog, ChoicesAndVariantsFollowTheMachineType) {
  struct Case {
    int type, printerVariant;
    const char* checked;  // the checked button, "" for none
    bool checkedEnabled;
    int sent;  // after OK without a change, -1 when OK stays disabled
  };
  const Case cases[] = {
      {8, 6, "RadioButton_Modus4", true, 6},   {0, 6, "RadioButton_Modus4", true, 4},
      {4, 9, "RadioButton_Modus9", false, 9},  {-1, 3, "", false, -1},
      {3, 2, "RadioButton_Modus2", false, 2},  {0, 12, "", false, -1},
      {7, 3, "RadioButton_Modus3", true, 5},   {1, 10, "RadioButton_Modus10", true, 10},
  };
  ScopedLevel level(10);
  TFormServiceBedienung d;
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("type %1 variant %2").arg(c.type).arg(c.printerVariant).toStdString());
    // Must be in place before the window opens and last until OK, since the machine type decides
    // both the checked button and the variant sent. Each pass ends its own one, also when it
    // leaves by continue.
    MachineType t(c.type);
    d.SetTag(c.printerVariant);
    open(d);
    QRadioButton* checked = nullptr;
    for (QRadioButton* b : d.Choices)
      if (b->isChecked()) checked = b;
    EXPECT_EQ(checked ? checked->objectName() : QString(), QString::fromLatin1(c.checked));
    if (checked) EXPECT_EQ(checked->isEnabled(), c.checkedEnabled);
    if (c.sent < 0) {
      EXPECT_FALSE(d.BitBtn_OK->isEnabled());
      d.BitBtn_CancelClick();
      continue;
    }
    EXPECT_EQ(pressOk(d), 1);
    // The variant can be read in three places, and they must agree: the member, the window's
    // property and the snapshot taken from it.
    EXPECT_EQ(d.MenuVariant, c.sent);
    EXPECT_EQ(d.property("ChosenMode").toInt(), c.sent);
    EXPECT_EQ(d.Snapshot().value(QStringLiteral("ChosenMode")), QString::number(c.sent));
  }
  // The enabling table by machine type (choices in their order on screen).
  const struct {
    int type;
    // One digit per button, '1' for enabled. "000110110" for type 2 enables the buttons at 3, 4, 6
    // and 7. Types outside the list, -1 and 11 here, keep only the first button.
    const char* on;
  } enables[] = {{0, "000111111"}, {1, "000010010"}, {2, "000110110"}, {4, "100000000"},
                 {5, "110000000"}, {9, "000111111"}, {-1, "100000000"}, {11, "100000000"}};
  for (const auto& e : enables)
    for (int i = 0; i < 9; ++i)
      EXPECT_EQ(TFormServiceBedienung::ChoiceEnabled(i, e.type), e.on[i] == '1') << e.type << ' ' << i;
}

TEST(ProgramsDialog, TheRowRuleEnablesByModeAndMachineType) {
  ScopedLevel level(10);
  TFormServiceProgramme d;
  for (int r = 0; r < 9; ++r) {
    // The first five rows stand for programs read from the printer. The other four carry -1 in the
    // mode and in every number, which marks them as not read.
    d.ComboBox_ProgrammeModus[r]->setProperty("Tag", r < 5 ? 1 : -1);
    const int values[4] = {1, 10, 200, 1000};
    for (int c = 0; c < 4; ++c) d.Edits[r][c]->setProperty("Tag", r < 5 ? values[c] : -1);
  }
  {
    MachineType t(8);
    open(d);
    // Mode 4 on machine type 8 frees the start and the delay but not the speed, so one row can
    // have enabled and disabled edits side by side.
    d.ComboBox_ProgrammeModus[2]->setCurrentIndex(4);
    EXPECT_EQ(d.Edits[2][TFormServiceProgramme::Speed]->text(), QStringLiteral("200"));
    EXPECT_FALSE(d.Edits[2][TFormServiceProgramme::Speed]->isEnabled());
    EXPECT_TRUE(d.Edits[2][TFormServiceProgramme::Delay]->isEnabled());
    EXPECT_TRUE(d.Edits[2][TFormServiceProgramme::Anfang]->isEnabled());
    // Rows never read from the printer open empty and disabled.
    EXPECT_EQ(d.ComboBox_ProgrammeModus[6]->currentIndex(), -1);
    EXPECT_FALSE(d.Edits[6][TFormServiceProgramme::Anfang]->isEnabled());
    d.BitBtn_CancelClick();
  }
  {
    // The block above has already ended its machine type, so the two do not overlap. With no known
    // type, mode 4 enables nothing, and the speed typed before the mode change stays as it is.
    MachineType t(-1);
    open(d);
    d.Edits[3][TFormServiceProgramme::Speed]->setText(QStringLiteral("500"));
    d.ComboBox_ProgrammeModus[3]->setCurrentIndex(4);
    EXPECT_EQ(d.Edits[3][TFormServiceProgramme::Speed]->text(), QStringLiteral("500"));
    for (int c = 0; c < 4; ++c) EXPECT_FALSE(d.Edits[3][c]->isEnabled());
    d.BitBtn_CancelClick();
  }
  // Mode and type together decide which groups of edits are open. Modes 0 and -1 open none. Mode 1
  // opens the range alone, and mode 4 adds the pause, plus the speed on types 4 and 10 but not on
  // type 1. An unknown type closes everything, even in mode 4.
  const struct {
    int mode, type;
    bool range, speed, pause;
  } rules[] = {{0, 3, false, false, false}, {-1, 3, false, false, false}, {1, 0, true, false, false},
               {3, 11, false, false, false}, {4, 1, true, false, true},   {4, 4, true, true, true},
               {4, 10, true, true, true},   {4, -1, false, false, false}};
  for (const auto& r : rules) {
    const auto use = TFormServiceProgramme::UseOf(r.mode, r.type);
    EXPECT_EQ(use.range, r.range) << r.mode << ' ' << r.type;
    EXPECT_EQ(use.speed, r.speed) << r.mode << ' ' << r.type;
    EXPECT_EQ(use.pause, r.pause) << r.mode << ' ' << r.type;
  }
}

TEST(ProgramsDialog, EmptiedNumbersTakeTheirDefaultsAndPrinterValuesGoBackAsTheyStand) {
  ScopedLevel level(10);
  MachineType t(4);
  TFormServiceProgramme d;
  for (int r = 0; r < 9; ++r) {
    // Only row 0 starts as a program that was read, in mode 4 on machine type 4, where all of its
    // edits can be used.
    d.ComboBox_ProgrammeModus[r]->setProperty("Tag", r == 0 ? 4 : -1);
    for (int c = 0; c < 4; ++c) d.Edits[r][c]->setProperty("Tag", r == 0 ? 5 : -1);
  }
  // A start of 0 read from the printer is shown and confirmed as it stands;
  // so is a program read as "0 0 0 0 0", whose edits are disabled.
  d.Edits[0][TFormServiceProgramme::Anfang]->setProperty("Tag", 0);
  d.ComboBox_ProgrammeModus[1]->setProperty("Tag", 0);
  for (int c = 0; c < 4; ++c) d.Edits[1][c]->setProperty("Tag", 0);
  // Far above what a typed speed may be, and in an edit that mode 1 disables. It must go back as
  // 5000, neither clamped nor replaced by a default.
  d.Edits[2][TFormServiceProgramme::Speed]->setProperty("Tag", 5000);
  d.ComboBox_ProgrammeModus[2]->setProperty("Tag", 1);
  open(d);
  EXPECT_EQ(d.Edits[0][TFormServiceProgramme::Anfang]->text(), QStringLiteral("0"));
  EXPECT_FALSE(d.Edits[1][TFormServiceProgramme::Anfang]->isEnabled());
  EXPECT_FALSE(d.Edits[2][TFormServiceProgramme::Speed]->isEnabled());
  EXPECT_TRUE(d.BitBtn_OK->isEnabled());
  {
    EXPECT_EQ(pressOk(d), 1);
    const auto s = d.Snapshot();
    // Rows count from 0 in the arrays but from 1 in the control names, so row 0 is "Anfang1" and
    // row 2 is "Speed3".
    EXPECT_EQ(s.value(QStringLiteral("Edit_ProgrammeAnfang1")), QStringLiteral("0"));
    EXPECT_EQ(s.value(QStringLiteral("ComboBox_ProgrammeModus2")), QStringLiteral("0"));
    for (const char* column : {"Anfang", "Ende", "Speed", "Delay"})
      EXPECT_EQ(s.value(QStringLiteral("Edit_Programme") + QLatin1String(column) + QLatin1Char('2')), QStringLiteral("0"))
          << column;
    EXPECT_EQ(s.value(QStringLiteral("Edit_ProgrammeSpeed3")), QStringLiteral("5000"));
  }
  // Both rows are marked as not read again, so the next opening shows them empty and row 0 is the
  // only program left.
  d.ComboBox_ProgrammeModus[1]->setProperty("Tag", -1);
  d.ComboBox_ProgrammeModus[2]->setProperty("Tag", -1);
  open(d);
  // What the operator types is held to the column's range (the start shows
  // the printer's 0 again, so typing 0 would be no change).
  d.Edits[0][TFormServiceProgramme::Anfang]->setText(QStringLiteral("1000"));
  EXPECT_EQ(d.Edits[0][TFormServiceProgramme::Anfang]->text(), QStringLiteral("999"));
  // The edit holds 999 now, so 0 is a real change and is raised to 1. The same 0 was accepted
  // above only because it came from the printer.
  d.Edits[0][TFormServiceProgramme::Anfang]->setText(QStringLiteral("0"));
  EXPECT_EQ(d.Edits[0][TFormServiceProgramme::Anfang]->text(), QStringLiteral("1"));
  d.Edits[0][TFormServiceProgramme::Anfang]->setText(QStringLiteral("3"));
  // Empty numbers do not hold OK back here, unlike the codes of the interface dialog. The snapshot
  // gets 1000 for the delay and 200 for the speed, not the 5 that the tags hold.
  d.Edits[0][TFormServiceProgramme::Delay]->clear();
  d.Edits[0][TFormServiceProgramme::Speed]->clear();
  EXPECT_TRUE(d.BitBtn_OK->isEnabled());
  EXPECT_EQ(pressOk(d), 1);
  const auto s = d.Snapshot();
  EXPECT_EQ(s.value(QStringLiteral("Edit_ProgrammeDelay1")), QStringLiteral("1000"));
  EXPECT_EQ(s.value(QStringLiteral("Edit_ProgrammeSpeed1")), QStringLiteral("200"));
  EXPECT_EQ(s.value(QStringLiteral("Edit_ProgrammeAnfang1")), QStringLiteral("3"));
  EXPECT_EQ(s.value(QStringLiteral("ComboBox_ProgrammeModus2")), QStringLiteral("-1"));
  // Without any program the printer reported there is nothing to write.
  d.ComboBox_ProgrammeModus[0]->setProperty("Tag", -1);
  open(d);
  EXPECT_FALSE(d.BitBtn_OK->isEnabled());
  d.BitBtn_CancelClick();
}

// The accepted names consist of letters, digits and hyphens, up to 14 characters long here. An
// empty name, a blank, a semicolon, a dot, a question mark or an umlaut holds OK back. A port
// needs plain digits and must be at least 1: "+80" is refused, but blanks around the digits are
// allowed.
TEST(CommunicationDialog, NameAndPortMustBeSafeAndInRange) {
  struct Case {
    const char* name;
    const char* port;
    bool ok;
  };
  const Case cases[] = {
      {"EIER-1", "54321", true},      {"abcdefghijklmn", "1", true}, {"", "54321", false},
      {"?", "54321", false},          {"a b", "54321", false},       {"a;RESET", "54321", false},
      {"name.local", "54321", false}, {"ü", "54321", false},         {"EIER", "0", false},
      {"EIER", "-1", false},          {"EIER", "", false},           {"EIER", " 80 ", true},
      {"EIER", "+80", false},         {"EIER", "x", false},
  };
  ScopedLevel level(10);
  TFormServiceKommunikation d;
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 | %2").arg(QString::fromUtf8(c.name), QString::fromUtf8(c.port)).toStdString());
    // A valid pair is put in before each opening, so that only the texts of the current case
    // decide about OK and nothing is left from a refused one.
    d.Edit_DruckerNameLAN->setText(QStringLiteral("EIER"));
    d.Edit_PortLAN->setText(QStringLiteral("54321"));
    open(d);
    d.Edit_DruckerNameLAN->setText(QString::fromUtf8(c.name));
    d.Edit_PortLAN->setText(QString::fromUtf8(c.port));
    EXPECT_EQ(d.BitBtn_OK->isEnabled(), c.ok);
    EXPECT_EQ(pressOk(d), c.ok ? 1 : 0);
    // The port is stored without its blanks: " 80 " is confirmed as "80". A refused case leaves
    // the window open, so it has to be cancelled before the next pass.
    if (c.ok) EXPECT_EQ(d.Snapshot().value(QStringLiteral("Edit_PortLAN")), QString::fromUtf8(c.port).trimmed());
    else d.BitBtn_CancelClick();
  }
  // A port above the range comes down to its top at once.
  open(d);
  // Only the upper end is corrected while typing. A port of 0 is not raised to 1 but left to hold
  // OK back, as the cases above show.
  d.Edit_PortLAN->setText(QStringLiteral("70000"));
  EXPECT_EQ(d.Edit_PortLAN->text(), QStringLiteral("65535"));
  // The serial link and DHCP always stay on: their boxes cannot be changed.
  EXPECT_FALSE(d.CheckBox_OnRS232->isEnabled());
  EXPECT_FALSE(d.CheckBox_OnDHCP->isEnabled());
  EXPECT_TRUE(d.CheckBox_OnLAN->isEnabled());
  // Leaves the second page in front, so that the next opening has to bring back the first one.
  d.PageControl_Kommunikation->setCurrentIndex(1);
  d.BitBtn_CancelClick();
  open(d);
  EXPECT_EQ(d.PageControl_Kommunikation->currentIndex(), 0);
  d.BitBtn_CancelClick();
}

TEST(PerHeadDialogs, CaptionShowsTheHeadAndTheAllHeadsBoxStartsClearEveryTime) {
  ScopedLevel level(10);
  TFormServicePosition p;
  TFormServiceRichtung r;
  TFormServiceEiererkennung e;
  for (ServiceDialog* d : std::initializer_list<ServiceDialog*>{&p, &r, &e}) {
    SCOPED_TRACE(d->objectName().toStdString());
    auto* all = d->findChild<QCheckBox*>(QStringLiteral("CheckBox_FuerAlle"));
    // The next line uses the pointer, so a missing box must end the test here.
    ASSERT_NE(all, nullptr);
    // Ticked before opening, since a box that was clear anyway would not show that opening clears
    // it.
    all->setChecked(true);
    d->SetTag(4);
    open(*d);
    EXPECT_EQ(d->windowTitle(), d->BaseCaption + QStringLiteral(" [4]"));
    EXPECT_FALSE(all->isChecked());
    d->BitBtn_CancelClick();
  }
  EXPECT_EQ(r.ComboBox_Druckrichtung->itemText(3), QStringLiteral("<--180°"));
  EXPECT_EQ(e.ComboBox_Modus->itemText(2), QStringLiteral("Negative Logik"));
  // The lists need a choice.
  r.ComboBox_Druckrichtung->setCurrentIndex(-1);
  open(r);
  EXPECT_FALSE(r.BitBtn_OK->isEnabled());
  r.ComboBox_Druckrichtung->setCurrentIndex(3);
  // Has to be ticked after opening, because opening clears the box. The tag 4 in the snapshot is
  // the one set in the loop above.
  r.CheckBox_FuerAlle->setChecked(true);
  EXPECT_EQ(pressOk(r), 1);
  EXPECT_EQ(r.Snapshot().value(QStringLiteral("CheckBox_FuerAlle")), QStringLiteral("1"));
  EXPECT_EQ(r.Snapshot().value(QStringLiteral("Tag")), QStringLiteral("4"));
}

// Numbers beyond either end go to that end, so 1500 becomes 1000 and -1001 becomes -1000. A lone
// minus sign is kept, since it may be the start of a number, but holds OK back. Text that is no
// number falls back to the position handed over, so "x" shows 12.
TEST(PerHeadDialogs, APositionIsANumberFromMinusToPlusOneThousand) {
  struct Case {
    const char* typed;
    const char* shown;
    bool ok;
  };
  const Case cases[] = {{"250", "250", true},    {"1500", "1000", true}, {"-1001", "-1000", true},
                        {"-", "-", false},       {"", "", false},        {" -5 ", " -5 ", true},
                        {"x", "12", true}};
  ScopedLevel level(10);
  TFormServicePosition d;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Restores the position to 12 for each case; "x" relies on it, whatever the case before has
    // typed.
    d.PresetFromPage(2, true, 12);
    open(d);
    d.Edit_Position->setText(QString::fromLatin1(c.typed));
    EXPECT_EQ(d.Edit_Position->text(), QString::fromLatin1(c.shown));
    EXPECT_EQ(d.BitBtn_OK->isEnabled(), c.ok);
    d.BitBtn_CancelClick();
  }
  // A position the printer did not report opens empty and red, not at -1 mm.
  d.PresetFromPage(3, false, -1);
  open(d);
  EXPECT_TRUE(d.Edit_Position->text().isEmpty());
  EXPECT_EQ(ServiceDialog::ColourOf(d.Edit_Position), ServiceDialog::kRed);
  EXPECT_FALSE(d.BitBtn_OK->isEnabled());
  d.Edit_Position->setText(QStringLiteral("-20"));
  EXPECT_EQ(pressOk(d), 1);
  EXPECT_EQ(d.Snapshot().value(QStringLiteral("Edit_Position")), QStringLiteral("-20"));
}

// The report's tool bar speaks no language of its own: pictures, told apart,
// with the hints (which a language file replaces) as their only words.
TEST(PrintHeadToolBar, ButtonsArePicturesWhoseOnlyWordsAreTheirHints) {
  TFormServiceDruckkopf50 w;
  const std::pair<QToolButton*, const char*> buttons[] = {{w.SpeedButton_Neu, "Clear"},
                                                          {w.SpeedButton_Oeffnen, "Öffnen"},
                                                          {w.SpeedButton_Speichern, "Speichern"},
                                                          {w.SpeedButton_PrintScreen, "Drucken"},
                                                          {w.SpeedButton_FensterSize, ""}};
  QList<QImage> pictures;
  for (const auto& [b, hint] : buttons) {
    SCOPED_TRACE(b->objectName().toStdString());
    EXPECT_TRUE(b->text().isEmpty()) << b->text().toStdString();
    EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(b->toolTip(), QString::fromUtf8(hint));
    // Ends the test on a missing icon, since comparing its empty picture would say nothing about
    // the button.
    ASSERT_FALSE(b->icon().isNull());
    const QImage picture = b->icon().pixmap(16, 16).toImage();
    // Images are compared by content and each one with all those before it, so in the end every
    // pair of buttons has been compared.
    EXPECT_FALSE(pictures.contains(picture)) << "the same picture as another button";
    pictures << picture;
  }
  EXPECT_TRUE(w.SpeedButton_FensterSize->isCheckable());
}

// A job the engine does not take (its queue is full) must not lock the
// window: nothing would ever end it.
TEST(PrintHeadJobs, AJobTheEngineRefusesLeavesTheWindowUsable) {
  // Stands in for the engine's queue: it notes every job code it is offered and returns false,
  // which means the job was not taken. The hook keeps a pointer to this object, so the destructor
  // has to remove it before another test can post a job.
  struct Refusing {
    QList<int> codes;
    Refusing() {
      ServiceDialog::PostJobCode = [this](ServiceDialog*, int code) {
        codes << code;
        return false;
      };
    }
    ~Refusing() { ServiceDialog::PostJobCode = nullptr; }
  } engine;
  // Declared after the refusing engine and so destroyed before it; the hook stays valid for the
  // window's whole life.
  TFormServiceDruckkopf50 w;
  // Reports a running engine, so that the starts get as far as posting their job and the refusal
  // comes from there.
  w.EngineRunning = [] { return true; };
  w.SetTag(2);
  // The handlers are called directly, each paired with the button it belongs to. Cleaning levels
  // count from 1 and the button array from 0, so level 3 goes with index 2.
  const std::pair<std::function<void()>, QToolButton*> starts[] = {
      {[&] { w.SpeedButton_InfoStartClick(); }, w.SpeedButton_InfoStart},
      {[&] { w.SpeedButton_DruesentestStartClick(); }, w.SpeedButton_DruesentestStart},
      {[&] { w.SpeedButton_StartReinigungClick(3); }, w.SpeedButton_StartReinigungStufe[2]},
  };
  for (const auto& [start, button] : starts) {
    SCOPED_TRACE(button->objectName().toStdString());
    start();
    // The same window is used for all three starts, so a lock left behind by one refused job would
    // also show in the next pass.
    EXPECT_FALSE(w.Locked());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(w.CanClose());
  }
  // One code for each start, in the order of the calls. This proves that every job was really
  // offered; a start that gave up earlier would also leave the window unlocked.
  EXPECT_EQ(engine.codes, (QList<int>{3012, 3002, 3000002}));
}

}  // namespace

