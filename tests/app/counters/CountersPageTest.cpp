/*
 * Drives the counters page widget against a small printer table and checks its rows, totals,
 * buttons, menus and signals. Page and table share the counter words in `t.Counters`: a test
 * writes a word or clicks a control, lets the page refresh, then reads the labels or the words
 * back. Changes that come from outside the page need an explicit `RefreshRows`, `UpdateTotals` or
 * `BlinkCounterButtons`, while clicks update what they touch themselves. Popup menus, message
 * boxes and the target dialog are replaced by recorders or callbacks, so no test stops in a modal
 * loop. The access level and `BlinkPhase` live outside the page object, so tests that depend on
 * them set them first.
 */
#include "CounterFixture.h"
#include "app/service/AccessLevel.h"
#include "app/service/UnitServiceModus.h"
#include "app/printers/UnitAnsichtEinstellen.h"
#include "app/main/UnitMain.h"
#include "app/counters/UnitZaehler.h"
#include "app/counters/UnitZaehlerSoll.h"
#include "platform/MessageService.h"
#include "platform/WindowHelpers.h"

#include <functional>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace countertest;

namespace {

// Each test gets a fresh table and a visible page on the overview. Member order matters: `page` is
// built on `t` and `w` refers into it, so `t` comes before both and is destroyed after them.
class CountersPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Counts are shown for objects owned by this identity, so a test writes `kMe` or another value
    // into `ObjectOwner` to get an own or a foreign printer.
    t.PcIdentity = kMe;
    // The gaps between slots 0, 2 and 5 are deliberate: they let tests tell a printer's slot
    // number from its line on the page.
    for (int s : {0, 2, 5}) putPrinter(t, s);
    page.resize(1000, 600);
    // Records the menu and its position and returns at once. The tests then trigger the menu's
    // actions themselves, as a user would with the menu open.
    page.PopupAt = [this](QMenu* m, const QPoint& at) { popups.push_back({m, at}); };
    page.show();
    page.SelectPage(0);
  }
  // The access level is global and outlives the fixture. Without the reset, a test that ends at
  // level 20 would make the next one show targets in the count column.
  void TearDown() override { accesslevel::Current = 0; }
  TFrame_Zaehler::Row& row(int slot) { return page.RowControls[slot]; }
  // `isHidden` looks at the widget's own hide flag, whereas `isVisible` would also be false
  // whenever a parent is not shown.
  bool shown(QWidget* w) const { return !w->isHidden(); }
  // Sends a press and release inside the label near its corner, so the page's own mouse handling
  // runs rather than a slot called directly.
  void clickLabel(QLabel* l) { QTest::mouseClick(l, Qt::LeftButton, {}, QPoint(3, 3)); }

  testsupport::ScopedDataRoot root;
  platform::ScopedMessageRecorder messages;
  TestTable t;
  TFrame_Zaehler page{nullptr, t};
  ZaehlerWords& w = t.Counters;
  std::vector<std::pair<QMenu*, QPoint>> popups;
};

TEST_F(CountersPageTest, OnlyPresentPrintersTakeALineAndShowTheirTexts) {
  EXPECT_TRUE(shown(row(0).Location));
  EXPECT_FALSE(shown(row(1).Location));
  EXPECT_TRUE(shown(row(2).Location));
  // Slot 1 is absent, so slot 2 sits one 29 pixel line below slot 0, not two.
  EXPECT_EQ(row(2).Location->y() - row(0).Location->y(), 29) << "an absent printer takes no line";
  EXPECT_EQ(row(5).Location->y() - row(2).Location->y(), 29);
  EXPECT_EQ(row(2).Location->text(), " Halle 2");
  EXPECT_EQ(row(2).State->text(), " Drucken");
  EXPECT_EQ(row(2).Group->text(), " EIER.gw5");
  EXPECT_FALSE(shown(row(0).CheckBox)) << "the overview has no check boxes";
  EXPECT_TRUE(shown(page.Panel_AktionLeer));
  // A header may be hidden only if it has no text to show.
  for (QLabel* h : page.HeaderLabels) EXPECT_TRUE(shown(h) || h->text().isEmpty());
}

// The count column combines the printer's counter, the owner of its object and the access level.
// `PrinterCount` is indexed by counter minus one, then by slot, so counter 1 on slot 2 is
// `[0][2]`.
TEST_F(CountersPageTest, CountColumnByOwnerAndAccessLevel) {
  w.PrinterCounter[2] = 1;
  w.PrinterCount[0][2] = 12;
  w.ObjectTarget[2] = 40;
  struct Case {
    std::uint32_t owner;
    int level;
    const char* text;
  };
  // With count 12 and target 40, the own object gives " 12" at level 0 and " 12 / 40" at level 20.
  // With no owner or another PC as owner the text is " 0", and the target stays out even at level
  // 20.
  for (const Case& c : {Case{kMe, 0, " 12"}, Case{kMe, 20, " 12 / 40"}, Case{0, 20, " 0"}, Case{kOtherPc, 0, " 0"}}) {
    w.ObjectOwner[2] = c.owner;
    accesslevel::Current = c.level;
    page.RefreshRows();
    EXPECT_EQ(row(2).Count->text(), c.text) << c.owner << " " << c.level;
  }
  // A printer without a counter shows 0 although 12 is still stored for counter 1; its target
  // stays visible at level 20.
  w.PrinterCounter[2] = 0;
  w.ObjectOwner[2] = kMe;
  accesslevel::Current = 20;
  page.RefreshRows();
  EXPECT_EQ(row(2).Count->text(), " 0 / 40");
}

TEST_F(CountersPageTest, AssignmentByRowClickOnlyForFreeAndOwnPrinters) {
  // Set before page 3 opens, so the page is laid out with slot 5 already taken by counter 2.
  w.PrinterCounter[5] = 2;
  page.SpeedButton_ZaehlerClick(3);
  EXPECT_FALSE(shown(page.Panel_AktionLeer));
  EXPECT_TRUE(shown(row(0).CheckBox));
  EXPECT_FALSE(row(0).CheckBox->isChecked());
  EXPECT_FALSE(shown(row(5).CheckBox)) << "a printer of counter 2 has no box on page 3";
  EXPECT_EQ(row(5).Number->text(), "2");

  row(0).CheckBox->click();
  EXPECT_EQ(w.PrinterCounter[0].load(), 3);
  EXPECT_EQ(row(0).Number->text(), "3");
  // An unset property would read as 0, so this also proves that the page stored a colour for the
  // row.
  EXPECT_EQ(row(0).Location->property("Colour").toUInt(), 0x00CCFFu);
  clickLabel(row(2).Number);  // the number label toggles the box too
  EXPECT_EQ(w.PrinterCounter[2].load(), 3);
  EXPECT_TRUE(row(2).CheckBox->isChecked());

  // These four clicks must leave the assignments alone: slot 5 belongs to counter 2, and on slot 0
  // the location and count labels are not meant to act as toggles.
  clickLabel(row(5).Number);
  clickLabel(row(5).Location);
  clickLabel(row(0).Location);
  clickLabel(row(0).Count);
  EXPECT_EQ(w.PrinterCounter[5].load(), 2);
  EXPECT_EQ(w.PrinterCounter[0].load(), 3);
  EXPECT_FALSE(row(5).StateGlyph->isEnabled()) << "another counter's printer is not remote-controlled here";

  // A second click on the number toggles the box back, which stores 0 as the counter and empties
  // the number.
  clickLabel(row(0).Number);
  EXPECT_EQ(w.PrinterCounter[0].load(), 0);
  EXPECT_TRUE(row(0).Number->text().isEmpty());

  // On the overview a click changes nothing.
  page.SpeedButton_UebersichtClick(nullptr);
  clickLabel(row(0).Number);
  EXPECT_EQ(w.PrinterCounter[0].load(), 0);
}

// Removing a printer must not lose what it has counted. Its count moves from the live sum to a
// carried sum, and the total stays the same.
TEST_F(CountersPageTest, TakingAPrinterOutOfARunningCounterShowsLiveAndCarriedSums) {
  page.SpeedButton_ZaehlerClick(1);
  row(0).CheckBox->click();
  row(2).CheckBox->click();
  w.PrinterCount[0][0] = 3;
  w.PrinterCount[0][2] = 7;
  page.UpdateTotals();
  EXPECT_EQ(page.Label_AnzahlTotalIst->text(), "10");
  EXPECT_FALSE(shown(page.Label_AnzahlTotalIst2));
  // The total stays 7 + 3 = 10: slot 2 still counts 7 live and the 3 of slot 0 are now carried.
  // The second label appears only once there is a carried part. The click updates the labels
  // itself, with no further `UpdateTotals`.
  row(0).CheckBox->click();
  EXPECT_EQ(page.Label_AnzahlTotalIst->text(), "10");
  EXPECT_EQ(page.Label_AnzahlTotalIst2->text(), "7 + 3");
  EXPECT_TRUE(shown(page.Label_AnzahlTotalIst2));
}

// The poller asks the page through these hooks before it waits for the GUI:
// every change of a value a row shows must make it refresh, and a refresh
// must leave nothing to do.
TEST_F(CountersPageTest, PollerRefreshesRowsOnlyWhenWhatTheyShowChanged) {
  // The tick comes before the refresh because the tick notices the new access level; the refresh
  // then settles that change too. Otherwise the first case could pass on a change left over from
  // the setup.
  page.SpeedButton_ZaehlerClick(1);
  row(2).CheckBox->click();
  w.ObjectOwner[2] = kMe;
  accesslevel::Current = 20;
  page.BlinkCounterButtons();
  page.RefreshRows();
  ASSERT_FALSE(w.RowsChanged()) << "nothing changed since the rows were refreshed";

  struct Case {
    const char* what;
    std::function<void()> change;
    QLabel* TFrame_Zaehler::Row::*label;
    QString shown;
  };
  // Builds a closure that writes one string of printer 2 under the printer lock. The lock ends
  // with the closure, so it is no longer held when the page refreshes.
  const auto field = [this](QString struct_Verbindung::*f, const QString& v) {
    return [this, f, v] {
      PrinterLockGuard lock(t);
      t.Printers[2].*f = v;
    };
  };
  // The cases build on each other, so their order counts: the target case expects the 17 set just
  // before it, and the owner case comes last because a foreign owner reduces the text to " 0".
  const Case cases[] = {
      {"state", field(&struct_Verbindung::StateText, "Stop.."), &TFrame_Zaehler::Row::State, " Stop.."},
      {"group", field(&struct_Verbindung::GroupActual, "HUHN.gw5"), &TFrame_Zaehler::Row::Group, " HUHN.gw5"},
      {"location", field(&struct_Verbindung::Location, "Stall 9"), &TFrame_Zaehler::Row::Location, " Stall 9"},
      {"count", [this] { w.PrinterCount[0][2] = 17; }, &TFrame_Zaehler::Row::Count, " 17 / 0"},
      {"target", [this] { w.ObjectTarget[2] = 40; }, &TFrame_Zaehler::Row::Count, " 17 / 40"},
      {"owner", [this] { w.ObjectOwner[2] = kOtherPc; }, &TFrame_Zaehler::Row::Count, " 0"},
  };
  for (const Case& c : cases) {
    c.change();
    EXPECT_TRUE(w.RowsChanged()) << c.what;
    page.RefreshRows();
    EXPECT_EQ((row(2).*c.label)->text(), c.shown) << c.what;
    EXPECT_FALSE(w.RowsChanged()) << c.what;
  }

  // The count column depends on the access level: the page's timer tick
  // notices a new level.
  w.ObjectOwner[2] = kMe;
  // Settles the change of owner first, so that the next `RowsChanged` can be true only because of
  // the access level.
  page.RefreshRows();
  accesslevel::Current = 0;
  page.BlinkCounterButtons();
  EXPECT_TRUE(w.RowsChanged());
  page.RefreshRows();
  EXPECT_EQ(row(2).Count->text(), " 17");

  // A hidden page needs no refresh; shown again, it is refreshed.
  page.hide();
  // The change made while hidden is not lost: `RowsChanged` stays false until the page is shown,
  // then reports it.
  field(&struct_Verbindung::StateText, "Standby")();
  EXPECT_FALSE(w.RowsChanged());
  page.show();
  EXPECT_TRUE(w.RowsChanged());
  page.RefreshRows();
  EXPECT_EQ(row(2).State->text(), " Standby");
}

// `TotalsChanged` must be true when `UpdateTotals` would alter a total or an on-state, and false
// right after that update.
TEST_F(CountersPageTest, PollerUpdatesTotalsOnlyWhenATotalOrOnStateWouldChange) {
  page.SpeedButton_ZaehlerClick(1);
  row(2).CheckBox->click();
  page.CounterTarget[0] = 10;
  page.UpdateTotals();
  ASSERT_FALSE(w.TotalsChanged());

  w.PrinterCount[0][2] = 4;
  EXPECT_TRUE(w.TotalsChanged()) << "a new count";
  page.UpdateTotals();
  EXPECT_EQ(page.Label_AnzahlTotalIst->text(), "4");
  EXPECT_FALSE(w.TotalsChanged());

  // With 4 of 10 counted, state 1 is already right and nothing is pending. At 10 of 10 the update
  // moves the state to 2, and a target of 20 makes that state outdated again.
  page.CounterOn[0] = 1;
  EXPECT_FALSE(w.TotalsChanged()) << "on, below the target";
  w.PrinterCount[0][2] = 10;
  EXPECT_TRUE(w.TotalsChanged());
  page.UpdateTotals();
  EXPECT_EQ(page.CounterOn[0].load(), 2) << "the target is reached";
  EXPECT_FALSE(w.TotalsChanged());
  page.CounterTarget[0] = 20;
  EXPECT_TRUE(w.TotalsChanged()) << "a raised target turns the reached state back";

  // A printer taken out carries its count: the carried sum changes.
  page.UpdateTotals();
  // Written directly instead of clicking a printer out. The update before it cleared the pending
  // target change, so only the carried sum can raise the flag here.
  page.CarriedCount[0][4] = 3;
  EXPECT_TRUE(w.TotalsChanged());
}

// Follows counter 2 through its on-states: 0 is off, 1 is on below the target and 2 is on with the
// target reached. Switching on also protects the rows and the target button from changes.
TEST_F(CountersPageTest, SwitchingOffAsksOnlyBelowTheTargetAndProtectionFollows) {
  page.SpeedButton_ZaehlerClick(2);
  page.CounterTarget[1] = 100;
  EXPECT_TRUE(page.SpeedButton_AnzahlTotalSoll->isEnabled());
  page.SpeedButton_ZaehlerEin->click();
  EXPECT_EQ(page.CounterOn[1].load(), 1);
  EXPECT_TRUE(messages.boxes().empty()) << "no question when switching on";
  EXPECT_FALSE(page.SpeedButton_AnzahlTotalSoll->isEnabled());
  EXPECT_FALSE(row(0).CheckBox->isEnabled());
  // `click` on a disabled box does nothing, so the assignment stays 0.
  row(0).CheckBox->click();
  EXPECT_EQ(w.PrinterCounter[0].load(), 0) << "protected rows do not change";

  // Nothing is counted yet against a target of 100, so switching off has to ask first.
  messages.setAnswer(platform::MessageAnswer::No);
  page.SpeedButton_ZaehlerEin->click();
  ASSERT_EQ(messages.boxes().size(), 1u);
  EXPECT_EQ(messages.boxes()[0].caption, "Zähler 2");
  EXPECT_EQ(messages.boxes()[0].text,
            "Total Anzahl (Soll) noch nicht erreicht! \n\nAusschalten und zurücksetzen? \n\n");
  EXPECT_EQ(messages.boxes()[0].kind, platform::MessageKind::Question);
  EXPECT_EQ(page.CounterOn[1].load(), 1) << "No keeps it on";

  page.SpeedButton_ZaehlerSchutz->click();  // the operator lifts the protection
  EXPECT_TRUE(page.SpeedButton_AnzahlTotalSoll->isEnabled());
  EXPECT_TRUE(row(0).CheckBox->isEnabled());

  page.CounterOn[1] = 2;  // target reached: no question
  // Drops the earlier question, so the empty check below covers this click alone.
  messages.clear();
  page.SpeedButton_ZaehlerEin->click();
  EXPECT_TRUE(messages.boxes().empty());
  EXPECT_EQ(page.CounterOn[1].load(), 0);
  EXPECT_FALSE(page.SpeedButton_ZaehlerSchutz->isEnabled());
  EXPECT_TRUE(page.SpeedButton_AnzahlTotalSoll->isEnabled());

  // Back on with state 1, so the question comes again, and this time Yes switches the counter off.
  page.SpeedButton_ZaehlerEin->click();
  messages.setAnswer(platform::MessageAnswer::Yes);
  page.SpeedButton_ZaehlerEin->click();
  EXPECT_EQ(page.CounterOn[1].load(), 0);

  // Coming back to the page shows its on-state again.
  page.SpeedButton_ZaehlerEin->click();
  // The page for counter 2 is rebuilt from its stored state: the button's tag is 1 again and the
  // rows are protected again.
  page.SpeedButton_UebersichtClick(nullptr);
  page.SpeedButton_ZaehlerClick(2);
  EXPECT_EQ(platform::tagOf(page.SpeedButton_ZaehlerEin), 1);
  EXPECT_FALSE(row(0).CheckBox->isEnabled());
}

// `Value` carries the target into the dialog and back out. The page takes it over, together with
// the mode, only if the callback returns `Accepted`.
TEST_F(CountersPageTest, TargetDialogSetsTargetAndModeOnlyOnOk) {
  page.SpeedButton_ZaehlerClick(4);
  page.CounterTarget[3] = 10;
  bool modeListEnabled = false;
  QString caption;
  page.ShowTargetDialog = [&](TFormZaehlerSoll& d) {
    caption = d.windowTitle();
    modeListEnabled = d.ComboBox_AnzahlSollModus->isEnabled();
    EXPECT_EQ(d.Value, 10);
    d.Value = 250;
    d.ComboBox_AnzahlSollModus->setCurrentIndex(1);
    return int(QDialog::Rejected);
  };
  page.SpeedButton_AnzahlTotalSoll->click();
  EXPECT_EQ(caption, "Zähler 4");
  EXPECT_TRUE(modeListEnabled);
  EXPECT_EQ(page.CounterTarget[3].load(), 10) << "cancelled";
  EXPECT_EQ(page.CounterMode[3].load(), 0);

  // Makes the same edits as before but accepts them, so the difference in outcome comes from the
  // result code alone.
  page.ShowTargetDialog = [&](TFormZaehlerSoll& d) {
    d.Value = 250;
    d.ComboBox_AnzahlSollModus->setCurrentIndex(1);
    return int(QDialog::Accepted);
  };
  page.SpeedButton_AnzahlTotalSoll->click();
  EXPECT_EQ(page.CounterTarget[3].load(), 250);
  EXPECT_EQ(page.CounterMode[3].load(), 1);
  EXPECT_EQ(page.Label_AnzahlTotalSoll->text(), "250");
  EXPECT_EQ(page.Label_AnzahlTotalSollModus->text(), "Genau");

  // While the counter is on, the mode cannot be changed.
  page.SpeedButton_ZaehlerEin->click();
  // Switching on also locked the target button, so the protection has to be lifted before the
  // dialog can open at all. The mode list must still be disabled.
  page.SpeedButton_ZaehlerSchutz->click();
  page.ShowTargetDialog = [&](TFormZaehlerSoll& d) {
    modeListEnabled = d.ComboBox_AnzahlSollModus->isEnabled();
    return int(QDialog::Rejected);
  };
  page.SpeedButton_AnzahlTotalSoll->click();
  EXPECT_FALSE(modeListEnabled);
}

// A command from the menu is stored as a number in `RemoteRequest` for each slot in the chosen
// range: 1 for Standby, 2 for Stop and 3 for Drucken. The range is this printer, all printers, or
// the printers of the same counter.
TEST_F(CountersPageTest, RemoteControlMenuRangesAndRequests) {
  w.PrinterCounter[2] = 2;
  w.PrinterCounter[5] = 2;
  // The state label offers only the commands.
  QTest::mouseClick(row(2).State, Qt::LeftButton, {}, QPoint(3, 3));
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].first, page.PopupMenu_Fernsteuerung1);
  EXPECT_FALSE(page.Fernsteuerung1_Modus0->isVisible());
  EXPECT_TRUE(page.Fernsteuerung1_Stop->isVisible());
  page.Fernsteuerung1_Stop->trigger();
  EXPECT_EQ(w.RemoteRequest[2].load(), 2);
  EXPECT_EQ(w.RemoteRequest[5].load(), 0);

  // The glyph button adds the ranges.
  QTest::mouseClick(row(2).StateGlyph, Qt::LeftButton);
  EXPECT_TRUE(page.Fernsteuerung1_Modus1->isVisible());
  EXPECT_TRUE(page.Fernsteuerung1_Modus1->isEnabled());
  EXPECT_EQ(page.Fernsteuerung1_Modus2->text(), "für alle (Zähler 2)");
  EXPECT_TRUE(page.Fernsteuerung1_Modus2->isEnabled());
  // Choosing a range is not a command. The menu opens again at the same point, and the next
  // command then applies to that range.
  page.Fernsteuerung1_Modus2->trigger();
  EXPECT_EQ(popups.size(), 3u) << "a range item pops the menu up again";
  EXPECT_EQ(popups[2].second, popups[1].second);
  page.Fernsteuerung1_Drucken->trigger();
  // Slots 2 and 5 both belong to counter 2 and get the request; slot 0 has no counter and is left
  // out.
  EXPECT_EQ(w.RemoteRequest[2].load(), 3);
  EXPECT_EQ(w.RemoteRequest[5].load(), 3);
  EXPECT_EQ(w.RemoteRequest[0].load(), 0);

  QTest::mouseClick(row(0).StateGlyph, Qt::LeftButton);
  EXPECT_EQ(page.Fernsteuerung1_Modus2->text(), "für alle (Zähler ?)");
  EXPECT_FALSE(page.Fernsteuerung1_Modus2->isEnabled());
  // The counter range chosen for slot 2 must not carry over, or a command meant for one printer
  // would reach several.
  EXPECT_EQ(platform::tagOf(page.Fernsteuerung1_Modus0), 0) << "every popup starts with this printer";
  page.Fernsteuerung1_Modus1->trigger();
  page.Fernsteuerung1_Standby->trigger();
  // The request goes to all 30 slots, absent ones included, and replaces the 3 left in slots 2 and
  // 5.
  for (int i = 0; i < 30; ++i) EXPECT_EQ(w.RemoteRequest[i].load(), 1) << i;

  // On a counter page "für alle" is not offered; a right click opens nothing.
  page.SpeedButton_ZaehlerClick(2);
  const size_t before = popups.size();
  QTest::mouseClick(row(2).StateGlyph, Qt::RightButton);
  EXPECT_EQ(popups.size(), before);
  QTest::mouseClick(row(2).StateGlyph, Qt::LeftButton);
  EXPECT_FALSE(page.Fernsteuerung1_Modus1->isEnabled());
}

TEST_F(CountersPageTest, CounterButtonsBlinkByOnState) {
  // The phase is static and may have been moved on by an earlier test; starting at 0 makes the
  // sequence below predictable.
  TFrame_Zaehler::BlinkPhase = 0;
  page.CounterOn[0] = 2;
  page.CounterOn[1] = 1;
  QToolButton* b1 = page.SpeedButton_Zaehler[0];
  QToolButton* b2 = page.SpeedButton_Zaehler[1];
  QStringList captions;
  std::vector<bool> red;
  for (int tick = 0; tick < 4; ++tick) {
    page.BlinkCounterButtons();
    captions << b1->text();
    red.push_back(b1->palette().color(QPalette::ButtonText) == QColor(255, 0, 0));
    EXPECT_EQ(b2->text(), "(2)");
    EXPECT_EQ(page.SpeedButton_Zaehler[2]->text(), "3");
  }
  // Each call moves the phase on by itself. The caption repeats after three ticks and the red
  // after two, so the fourth tick shows "1" again but not in red. A counter that is on below its
  // target keeps "(2)", and one that is off shows its bare number.
  EXPECT_EQ(captions, QStringList({"1", "(1)", "( 1 )", "1"}));
  EXPECT_EQ(red, std::vector<bool>({true, false, true, false}));
}

TEST_F(CountersPageTest, SwitchingPagesKeepsAssignmentsAndColumns) {
  page.SpeedButton_ZaehlerClick(1);
  // The first column changes its kind with the page: number with check box on a counter page,
  // number only on the overview.
  EXPECT_EQ(page.ColumnKind[0], CounterColumn::NumberCheck);
  row(5).CheckBox->click();
  page.SpeedButton_ZaehlerClick(2);
  EXPECT_FALSE(shown(row(5).CheckBox));
  page.SpeedButton_UebersichtClick(nullptr);
  EXPECT_EQ(page.ColumnKind[0], CounterColumn::Number);
  EXPECT_EQ(w.PrinterCounter[5].load(), 1);
  EXPECT_EQ(row(5).Number->text(), "1");

  // SetColumn keeps what it is told to keep.
  page.SetColumn(3, 200, -1);
  EXPECT_EQ(page.ColumnKind[3], CounterColumn::Count);
  EXPECT_EQ(page.ColumnWidth[3], 115);
  page.SetColumn(10, 1, 1);
  page.SetColumn(3, 0, 0);
  page.ShowCurrentCounter();
  EXPECT_FALSE(shown(row(0).Count)) << "a column of width 0 is hidden";
}

}  // namespace

namespace {

// In the layout view each printer is a stack of labels placed by the layout form. Index 0 of the
// layout arrays is the background image and slot n uses index n + 1.
TEST_F(CountersPageTest, LayoutViewPlacesRowsAtTheirLayoutPositions) {
  TForm_AnsichtEinstellen layout;
  // The page reaches the layout form through this global pointer, so it has to be set before the
  // page is laid out.
  Form_AnsichtEinstellen = &layout;
  layout.LayoutLeft[0] = 5;
  layout.LayoutTop[0] = 6;
  layout.LayoutWidth[0] = 400;
  layout.LayoutHeight[0] = 300;
  layout.LayoutLeft[3] = 100;  // slot 2
  layout.LayoutTop[3] = 50;
  layout.LayoutWidth[3] = 140;
  w.PrinterCounter[2] = 1;
  // The view choice is kept as the menu's tag: 1 is the layout view, 0 the table.
  platform::setTag(page.PopupMenu_DruckerAnsicht, 1);
  page.SpeedButton_ZaehlerClick(1);

  EXPECT_EQ(page.Image_Ansicht->geometry(), QRect(5, 6, 400, 300));
  EXPECT_TRUE(shown(page.Image_Ansicht));
  for (QLabel* h : page.HeaderLabels) EXPECT_FALSE(shown(h));
  EXPECT_EQ(row(2).Number->geometry(), QRect(100, 50, 140, 21));
  // Labels are 21 high with a gap of 2, so they follow every 23 pixels: 50, 73, 96, and the state
  // at 50 + 4 * 23 = 142.
  EXPECT_EQ(row(2).Location->geometry(), QRect(100, 73, 140, 21));
  EXPECT_EQ(row(2).Group->geometry().top(), 96);
  EXPECT_EQ(row(2).State->geometry().top(), 142);
  // The glyph is aligned to the right edge of the 140 wide block: 100 + 140 - 21 = 219.
  EXPECT_EQ(row(2).StateGlyph->geometry(), QRect(219, 142, 21, 21));
  EXPECT_EQ(row(2).CheckBox->geometry().topLeft(), QPoint(104, 54));
  EXPECT_EQ(row(2).Number->text(), "Zähler 1");
  EXPECT_EQ(row(2).Location->alignment(), Qt::AlignCenter);

  platform::setTag(page.PopupMenu_DruckerAnsicht, 0);
  page.ShowCurrentCounter();
  EXPECT_FALSE(shown(page.Image_Ansicht));
  EXPECT_EQ(row(2).Number->text(), "1");
  // Back in the table the location is at x = 33 and y = 62. Slot 2 is on the second printer line
  // because slot 1 is absent.
  EXPECT_EQ(row(2).Location->geometry(), QRect(10 + 21 + 2, 4 + 29 + 29, 120, 21));
  // `layout` is a local and ends with this test, while the page lives on until the fixture is
  // destroyed, so the global pointer must not keep pointing at it.
  Form_AnsichtEinstellen = nullptr;
}

}  // namespace

namespace {

// What the page tells the frame around it: its caption and dimmed status on
// show, the group's caption on hide, the view it shares with the printer
// page, and the wish to set the layout there.
TEST_F(CountersPageTest, AnnouncesCaptionStatusAndViewToTheFrame) {
  // The spies are attached after `SetUp` has already shown the page, so they count only the
  // signals sent from here on.
  QSignalSpy caption(&page, &TFrame_Zaehler::pageCaptionShown);
  QSignalSpy greyed(&page, &TFrame_Zaehler::statusTextGreyed);
  QSignalSpy groupCaption(&page, &TFrame_Zaehler::groupCaptionShown);
  QSignalSpy view(&page, &TFrame_Zaehler::printerViewChosen);
  QSignalSpy printerPage(&page, &TFrame_Zaehler::printerPageWanted);

  page.TextZaehler = QStringLiteral("Counters");
  page.ShowFrame();
  // `ASSERT` stops the test if no signal came, before `at(0)` would index an empty list.
  ASSERT_EQ(caption.count(), 1);
  EXPECT_EQ(caption.at(0).at(0).toString(), "Counters");
  EXPECT_EQ(greyed.count(), 1);
  page.HideFrame();
  EXPECT_EQ(groupCaption.count(), 1);

  page.MenuItem_DruckerAnsichtLayoutClick(nullptr);
  page.MenuItem_DruckerAnsichtTabelleClick(nullptr);
  // Each choice is announced with its tag, 1 for the layout and then 0 for the table, and
  // `ViewTag` ends on the last one.
  ASSERT_EQ(view.count(), 2);
  EXPECT_EQ(view.at(0).at(0).toInt(), 1);
  EXPECT_EQ(view.at(1).at(0).toInt(), 0);
  EXPECT_EQ(page.ViewTag(), 0);
  page.MenuItem_DruckerAnsichtLayoutEinstellenClick(nullptr);
  EXPECT_EQ(printerPage.count(), 1);
}

// The frame's counters button blinks while a counter runs and the page is
// not shown, and rests on its idle caption otherwise.
TEST_F(CountersPageTest, TheFrameButtonBlinksOnlyWhileThePageIsHidden) {
  QToolButton frameButton;
  page.SetFrameButton(&frameButton);
  page.CounterOn[0] = 2;
  TFrame_Zaehler::BlinkPhase = 0;
  page.hide();
  QStringList captions;
  for (int tick = 0; tick < 3; ++tick) {
    page.BlinkCounterButtons();
    captions << frameButton.text();
  }
  // Compared with the page's own caption table instead of fixed strings, so the check holds for
  // other button texts too.
  EXPECT_EQ(captions, QStringList({page.MainButtonCaptions[0], page.MainButtonCaptions[1], page.MainButtonCaptions[2]}));
  page.show();
  page.BlinkCounterButtons();
  EXPECT_EQ(frameButton.text(), page.MainButtonCaptions[0]);
}

}  // namespace
