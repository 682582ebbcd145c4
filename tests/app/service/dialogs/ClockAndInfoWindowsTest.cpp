// The clock dialogs against an injected PC clock, the print quality grid,
// the unit windows' comments and the counter window's reset.
#include "DialogSupport.h"
#include "app/service/Unitservicevivezuru50.h"
#include "app/service/Unitservicerederada50.h"
#include "app/service/Unitservicecounter.h"
#include "app/service/Unitservicedatum.h"
#include "app/service/Unitservicedruckqualitaetinfo.h"
#include "app/service/Unitservicezeit.h"
#include "common/TempDir.h"
#include "platform/MessageService.h"
#include "platform/Settings.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

using namespace dialogtest;

namespace {

// Puts a PC clock under the test's control for one scope: a test moves time by changing `at`, and
// the dialogs see it at their next reading. The hook is program-wide and points to this object, so
// one Clock at a time may exist and it must not be copied. The destructor takes the hook out
// again.
struct Clock {
  explicit Clock(QDateTime now) : at(std::move(now)) {
    ServiceClockDialog::PcClock = [this] { return at; };
  }
  ~Clock() { ServiceClockDialog::PcClock = nullptr; }
  QDateTime at;
};

QDateTime moment(int y, int mo, int d, int h, int mi, int s) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s)); }

TEST(ClockDialogs, OpenFollowingThePcThenStepByHandWithWrap) {
  ScopedLevel level(10);
  Clock clock(moment(2024, 3, 5, 9, 5, 7));
  TFormServiceZeit d;
  // Opening ticks the PC box by itself, which starts the timer, locks the up-down buttons and
  // greys the fields.
  open(d);
  EXPECT_EQ(d.Edit_Stunden->text(), QStringLiteral("09"));
  EXPECT_EQ(d.Edit_Minuten->text(), QStringLiteral("05"));
  EXPECT_EQ(d.Edit_Sekunden->text(), QStringLiteral("07"));
  EXPECT_EQ(ServiceDialog::ColourOf(d.Edit_Stunden), ServiceDialog::kSilver);
  EXPECT_TRUE(d.Timer_ZeitVonPC->isActive());
  EXPECT_FALSE(d.UpDown_Stunden->isEnabled());
  clock.at = clock.at.addSecs(1);
  // The tick is called directly instead of waiting for the timer, so the display moves by exactly
  // the one second added above.
  d.TimerTick();
  EXPECT_EQ(d.Edit_Sekunden->text(), QStringLiteral("08"));
  // By hand: 23 stepped up wraps to 0.
  d.CheckBox_ZeitVonPC->click();
  EXPECT_FALSE(d.Timer_ZeitVonPC->isActive());
  // Leaving the PC clock stops the timer, so the values stay put, and the normal field colour
  // shows that they can be edited.
  EXPECT_EQ(ServiceDialog::ColourOf(d.Edit_Stunden), ServiceDialog::kValueColour);
  d.UpDown_Stunden->SetPosition(23);
  d.UpDown_Stunden->Click(true);
  // A stepped value is written without a leading zero, "0", while the values from the clock are
  // padded, as "09" above.
  EXPECT_EQ(d.Edit_Stunden->text(), QStringLiteral("0"));
  EXPECT_TRUE(d.BitBtn_OK->isEnabled());
  EXPECT_EQ(pressOk(d), 1);
  EXPECT_FALSE(d.Timer_ZeitVonPC->isActive());
  // Typed by hand: what was confirmed goes out, whatever the clock says.
  clock.at = clock.at.addSecs(100);
  // DialogValues returns what was recorded at OK under "Window.Control" names, so neither the 100
  // seconds added nor a later change of the fields shows in it.
  EXPECT_EQ(ServicePageUi::DialogValues(d).Text(QStringLiteral("FormServiceZeit.Edit_Stunden")), QStringLiteral("0"));
  EXPECT_FALSE(ServicePageUi::DialogValues(d).Checked(QStringLiteral("FormServiceZeit.CheckBox_ZeitVonPC")));
  // Reopening ticks the box again.
  open(d);
  EXPECT_TRUE(d.CheckBox_ZeitVonPC->isChecked());
  d.BitBtn_CancelClick();
  EXPECT_FALSE(d.Timer_ZeitVonPC->isActive());
}

TEST(ClockDialogs, WithVonPcTheConfirmedValuesCarryTheTick) {
  ScopedLevel level(10);
  Clock clock(moment(2024, 2, 28, 23, 59, 58));
  // Two seconds before midnight on 28 February of a leap year, so a few seconds change the hour,
  // the day and the weekday together.
  TFormServiceZeit time;
  TFormServiceDatum date;
  open(time);
  open(date);
  ASSERT_EQ(pressOk(time), 1);
  ASSERT_EQ(pressOk(date), 1);
  // The engine reads the PC clock when it sends (the engine wiring tests
  // show that); the values keep what the window showed at OK and the tick.
  clock.at = moment(2024, 2, 29, 0, 0, 3);
  EXPECT_TRUE(ServicePageUi::DialogValues(time).Checked(QStringLiteral("FormServiceZeit.CheckBox_ZeitVonPC")));
  EXPECT_TRUE(ServicePageUi::DialogValues(date).Checked(QStringLiteral("FormServiceDatum.CheckBox_DatumVonPC")));
  // 23 and 28, not 00 and 29: the clock has moved past midnight, but the recorded values have not.
  EXPECT_EQ(ServicePageUi::DialogValues(time).Text(QStringLiteral("FormServiceZeit.Edit_Stunden")), QStringLiteral("23"));
  EXPECT_EQ(ServicePageUi::DialogValues(date).Text(QStringLiteral("FormServiceDatum.Edit_Tag")), QStringLiteral("28"));
}

TEST(ClockDialogs, DaysFollowTheMonthAndYearWithTheirWeekday) {
  struct Case {
    int day, month, year;
    const char* dayShown;
    const char* weekday;
  };
  // Day 31 is cut to the last day of the month. 2024 and 2000 are leap years and give 29; 2000
  // counts because it is divisible by 400. 2023 and 2099, the last year the dialog offers, give
  // 28. April gives 30, and days that exist stay as typed.
  const Case cases[] = {{31, 2, 2023, "28", "Di"}, {31, 2, 2024, "29", "Do"}, {31, 2, 2000, "29", "Di"},
                        {31, 2, 2100 - 1, "28", "Sa"}, {5, 3, 2024, "05", "Di"}, {31, 4, 2024, "30", "Di"},
                        {1, 1, 2000, "01", "Sa"}};
  ScopedLevel level(10);
  Clock clock(moment(2024, 1, 31, 12, 0, 0));
  TFormServiceDatum d;
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1.%2.%3").arg(c.day).arg(c.month).arg(c.year).toStdString());
    // Each opening loads the PC date again, 31 January 2024, so no case depends on the one before
    // it.
    open(d);
    d.CheckBox_DatumVonPC->click();
    // The order matters: January has 31 days, so the day is valid when typed, and the month comes
    // last to make the dialog cut the day for the year already entered.
    d.Edit_Tag->setText(c.day < 10 ? QStringLiteral("0%1").arg(c.day) : QString::number(c.day));
    d.Edit_Jahr->setText(QString::number(c.year));
    d.Edit_Monat->setText(QString::number(c.month));
    // Compared as numbers, so it does not matter whether a day below ten is shown with its leading
    // zero.
    EXPECT_EQ(d.Edit_Tag->text().toInt(), QString::fromLatin1(c.dayShown).toInt());
    EXPECT_EQ(d.Edit_WochenTag->text(), QString::fromLatin1(c.weekday));
    EXPECT_TRUE(d.BitBtn_OK->isEnabled());
    d.BitBtn_CancelClick();
  }
  // The year wraps from 2000 down to 2099.
  open(d);
  d.CheckBox_DatumVonPC->click();
  d.Edit_Jahr->setText(QStringLiteral("2000"));
  // One step down from the lower end of the range 2000 to 2099 comes out at its upper end.
  d.UpDown_Jahr->Click(false);
  EXPECT_EQ(d.Edit_Jahr->text(), QStringLiteral("2099"));
  d.BitBtn_CancelClick();
}

TEST(ClockDialogs, OkNeedsLevelTen) {
  Clock clock(moment(2024, 1, 31, 12, 0, 0));
  TFormServiceZeit d;
  // The same window is opened at each level, so OK has to be set anew on opening; 10 itself is
  // already enough.
  for (int l : {0, 5, 10, 20}) {
    ScopedLevel level(l);
    open(d);
    EXPECT_EQ(d.BitBtn_OK->isEnabled(), l >= 10) << l;
    d.BitBtn_CancelClick();
  }
}

TEST(PrintQualityWindow, TheGridShowsTheRowsAtTheResolutionsColumns) {
  struct Case {
    const char* dpi;
    const char* rows;
    const char* grid;  // rows 1..4, columns 1..4; '#' a drop, '.' none
  };
  // The resolution picks the columns: 300 DPI column 1, 600 DPI columns 1 and 3, 1200 DPI all
  // four. The text picks the rows, so "R2 + R4" at 600 DPI gives "#.#." in rows 2 and 4. Plain "R"
  // terms fill from the top, three of them rows 1 to 3. The text has to match in order and blanks:
  // "R2 + R1" and "R1+R2" clear the grid.
  const Case cases[] = {
      {"1200 DPI", "R1 + R2 + R3 + R4", "####|####|####|####"},
      {"300 DPI", "R1 + R2 + R3 + R4", "#...|#...|#...|#..."},
      {"600 DPI", "R", "#.#.|....|....|...."},
      {"600 DPI", "R1", "#.#.|....|....|...."},
      {"600 DPI", "R2 + R4", "....|#.#.|....|#.#."},
      {"1200 DPI", "R + R + R", "####|####|####|...."},
      {"600 DPI", "R2 + R1", "....|....|....|...."},
      {"600 DPI", "R1+R2", "....|....|....|...."},
      {"300 DPI", "?", "....|....|....|...."},
  };
  TFormServiceDruckqualitaetInfo w;
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(c.dpi), QLatin1String(c.rows)).toStdString());
    // Row 3 is filled beforehand, so an expected empty grid proves that the old pattern was wiped.
    w.ShowDropPattern(QStringLiteral("1200 DPI"), QStringLiteral("R3"));  // something left from before
    w.ShowDropPattern(QString::fromLatin1(c.dpi), QString::fromLatin1(c.rows));
    QString grid;
    for (int r = 1; r <= 4; ++r) {
      if (r > 1) grid += QLatin1Char('|');
      for (int col = 1; col <= 4; ++col)
        grid += w.CellColour(col, r) == TFormServiceDruckqualitaetInfo::kDrop ? QLatin1Char('#') : QLatin1Char('.');
    }
    EXPECT_EQ(grid, QString::fromLatin1(c.grid));
  }
  // An unknown resolution leaves the grid as it was.
  w.ShowDropPattern(QStringLiteral("600 DPI"), QStringLiteral("R1"));
  w.ShowDropPattern(QStringLiteral("?"), QStringLiteral("R1 + R2"));
  // Column 3 of row 1 belongs to the 600 DPI pattern drawn first; a drop in row 2 would mean that
  // the rows of the refused call had been used.
  EXPECT_EQ(w.CellColour(3, 1), TFormServiceDruckqualitaetInfo::kDrop);
  EXPECT_EQ(w.CellColour(1, 2), TFormServiceDruckqualitaetInfo::kNoDrop);
}

class UnitWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    ServiceUnitWindow::SaveSettings = [this] {
      ++saves;
      // An empty string means that the save worked; other text is the reason for the failure.
      return saveWorks ? QString() : QStringLiteral("kein Platz");
    };
  }
  void TearDown() override { ServiceUnitWindow::SaveSettings = nullptr; }
  int saves = 0;
  bool saveWorks = true;
  platform::ScopedMessageRecorder messages;
};

TEST_F(UnitWindows, CommentsOpenAtLevelTenAndAreSavedOnceByALabelClick) {
  TFormServiceViveZuru50 w;
  open(w);
  {
    ScopedLevel level(5);
    w.OpenComment(1);
    // Level 5 is too low: the call is ignored without an error and the comment stays closed.
    EXPECT_FALSE(w.CommentOpen(1));
  }
  ScopedLevel level(10);
  w.OpenComment(0);
  w.OpenComment(3);
  EXPECT_TRUE(w.CommentOpen(0));
  EXPECT_EQ(ServiceDialog::ColourOf(w.Comments[0]), ServiceDialog::kWhite);
  w.Comments[0]->setText(QStringLiteral("Lichtschranke"));
  w.SaveAndCloseComments();
  // Two comments were open, yet the settings are written once for both.
  EXPECT_EQ(saves, 1);
  EXPECT_FALSE(w.CommentOpen(0));
  EXPECT_FALSE(w.CommentOpen(3));
  // Nothing open: nothing written.
  w.SaveAndCloseComments();
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(w.Comments[0]->text(), QStringLiteral("Lichtschranke"));
  // Comment 1 was never opened and still shows the default text.
  EXPECT_EQ(w.Comments[1]->text(), ServiceUnitWindow::DefaultComment());
  w.BitBtn_OKClick();
}

TEST_F(UnitWindows, CommentsTravelUnderTheSettingsFileKeys) {
  TFormServiceViveZuru50 main;
  TFormServiceRedeRada50 head;
  const auto entries = main.CommentEntries();
  ASSERT_EQ(entries.size(), 4);
  // Entry 0 belongs to X2 and entry 3 to X5, so the number in the key is the index plus two.
  // Comments are found again by these exact strings, so a changed control name would lose them.
  EXPECT_EQ(entries[0].first, QStringLiteral("[FormServiceViveZuru50->Edit_ViveZuru50_X2_Kommentar->Text]"));
  EXPECT_EQ(entries[3].first, QStringLiteral("[FormServiceViveZuru50->Edit_ViveZuru50_X5_Kommentar->Text]"));
  EXPECT_EQ(entries[1].second, ServiceUnitWindow::DefaultComment());
  ASSERT_EQ(head.CommentEntries().size(), 1);
  EXPECT_EQ(head.CommentEntries()[0].first, QStringLiteral("[FormServiceRedeRada50->Edit_RedeRada50_X4_Kommentar->Text]"));
  EXPECT_TRUE(main.SetComment(entries[2].first, QStringLiteral("Bandsensor")));
  EXPECT_EQ(main.Comments[2]->text(), QStringLiteral("Bandsensor"));
  // A key of another window is turned down with false, which tells the caller that this window did
  // not take it.
  EXPECT_FALSE(main.SetComment(head.CommentEntries()[0].first, QStringLiteral("x")));
}

TEST_F(UnitWindows, ACommentEndedWithEnterIsKeptWhenTheWindowCloses) {
  ScopedLevel level(10);
  TFormServiceRedeRada50 w;
  // The tag goes into the title, so it has to be set before the window opens.
  w.SetTag(7);
  open(w);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("RedeRada50 [7]"));
  EXPECT_EQ(w.findChild<QLineEdit*>(QStringLiteral("Edit_RedeRada50_X4"))->text(), QStringLiteral("?"));
  w.OpenComment(0);
  w.Comments[0]->setText(QStringLiteral("Sensor Kopf"));
  key(w.Comments[0], Qt::Key_Return);
  EXPECT_FALSE(w.isVisible());
  // open() set the result to 0, so the 2 comes from the closing that Enter caused. The single save
  // shows that closing does not write the comment a second time.
  EXPECT_EQ(w.result(), 2);
  EXPECT_EQ(saves, 1);
  EXPECT_FALSE(w.CommentOpen(0));
}

TEST_F(UnitWindows, AFailedSaveShowsABoxAndKeepsTheCommentOpen) {
  ScopedLevel level(10);
  saveWorks = false;
  TFormServiceViveZuru50 w;
  open(w);
  w.OpenComment(2);
  w.SaveAndCloseComments();
  ASSERT_EQ(messages.boxes().size(), 1u);
  // The comment stays open, so the text is not lost and can be saved again.
  EXPECT_TRUE(w.CommentOpen(2));
  // Saving has to work again before OK, which would otherwise meet the same failure with the
  // comment still open.
  saveWorks = true;
  w.BitBtn_OKClick();
}

class CounterWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // The window checks the typed code against this setting. Settings is one object for the whole
    // program, so TearDown resets it.
    platform::Settings::instance().setSecret(platform::SettingKey::MasterCode, QStringLiteral("4711081542"));
    ServiceDialog::PostJobCode = [this](ServiceDialog*, int code) {
      posted << code;
      return true;
    };
  }
  void TearDown() override {
    ServiceDialog::PostJobCode = nullptr;
    platform::Settings::instance().reset();
  }
  // Brings the window to the point where the reset can be pressed: the third tab, then a key press
  // in the code field, which releases the start button. Shift is used because it types nothing,
  // and setText alone sends no key event. Each attempt needs the whole path again, since a click
  // on the button leads back to the first tab.
  void type(TFormServiceCounter& w, const QString& code) {
    w.PageControl_Zaehler->setCurrentIndex(2);
    w.PageControl_ZaehlerChange(2);
    EXPECT_FALSE(w.SpeedButton_ResetStart->isEnabled());
    key(w.Edit_Passwort, Qt::Key_Shift);
    EXPECT_TRUE(w.SpeedButton_ResetStart->isEnabled());
    w.Edit_Passwort->setText(code);
  }
  testsupport::ScopedDataRoot root;
  platform::ScopedMessageRecorder messages;
  QList<int> posted;
};

TEST_F(CounterWindow, AWrongCodePostsNothingAndTheRightOnePostsTheResetOnce) {
  TFormServiceCounter w;
  open(w);
  EXPECT_EQ(w.Edit_ZaehlerstandTropfen[3]->text(), QStringLiteral("?"));
  EXPECT_EQ(ServiceDialog::ColourOf(w.Edit_ZaehlerstandTropfen[3]), ServiceDialog::kYellow);
  // One wrong digit, nothing at all, one digit missing and one blank too many: the code has to
  // match exactly, and blanks are not trimmed.
  for (const char* wrong : {"4711081543", "", "471108154", "4711081542 "}) {
    SCOPED_TRACE(wrong);
    type(w, QString::fromLatin1(wrong));
    w.SpeedButton_ResetStart->click();
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_TRUE(w.Edit_Passwort->text().isEmpty());
    EXPECT_EQ(w.PageControl_Zaehler->currentIndex(), 0);
    // Has to be an ASSERT, because back() on an empty list is undefined.
    ASSERT_FALSE(messages.boxes().empty());
    EXPECT_EQ(messages.boxes().back().text, w.TransferFailedText);
  }
  // The boxes of the wrong attempts are dropped, so the check below sees just the right one.
  messages.clear();
  type(w, QStringLiteral("4711081542"));
  w.SpeedButton_ResetStart->click();
  EXPECT_EQ(posted, QList<int>{51});
  EXPECT_TRUE(messages.boxes().empty());
  // The entry is cleared; the engine gets the code from the snapshot.
  EXPECT_TRUE(w.Edit_Passwort->text().isEmpty());
  // The field is already empty, so the code can reach the engine only through the values recorded
  // at the click.
  EXPECT_EQ(ServicePageUi::DialogValues(w).Text(QStringLiteral("FormServiceCounter.Edit_Passwort")), QStringLiteral("4711081542"));
  EXPECT_EQ(w.PageControl_Zaehler->currentIndex(), 0);
  w.BitBtn_OKClick();
}

}  // namespace
