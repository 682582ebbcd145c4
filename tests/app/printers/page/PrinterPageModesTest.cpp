// Modes, marks, keyboard and the Start button of the printer page.
#include "PrinterPageFixture.h"
#include "common/MainWindowAccess.h"

#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

using namespace printerpagetest;

namespace {

// Checks how the printer page's modes govern marks, keys and the Start button. Each test starts
// the page, puts printers into chosen slots and then switches between mode 0 (overview), 1
// (download), 2 (read-back), 3 (search) and 4 (settings). Clicks and keys are sent as real events
// where the widgets have to react themselves, while Start's handler is called directly so that it
// also runs with the button disabled. Tests that write printer records themselves do so under
// PrinterLockGuard.
class PrinterPageModes : public PrinterPageFixture {};

TEST_F(PrinterPageModes, SingleSelectModesKeepExactlyTheClickedRowMarked) {
  startPage();
  present(1, "A");
  present(3, "B");
  present(6, "C");
  for (int mode : {2, 4}) {
    d->SetMode(mode);
    // A real click on the box of row 3, then the mark label of row 6.
    QTest::mouseClick(d->RowControls[3].MarkBox, Qt::LeftButton);
    EXPECT_TRUE(marked(3)) << mode;
    EXPECT_FALSE(marked(1)) << mode;
    QTest::mouseClick(d->RowControls[6].MarkLabel, Qt::LeftButton);
    EXPECT_TRUE(marked(6)) << mode;
    EXPECT_FALSE(marked(3)) << mode;
    EXPECT_FALSE(d->RowControls[3].MarkBox->isChecked()) << mode;
    EXPECT_EQ(d->GetCurrentPrinter(), 6);
    // Clicking the marked row again keeps it marked.
    QTest::mouseClick(d->RowControls[6].MarkBox, Qt::LeftButton);
    // Left to itself, a checked box would turn unchecked on this second click. The page has to put
    // the check back, so both the record and the box are looked at.
    EXPECT_TRUE(marked(6)) << mode;
    EXPECT_TRUE(d->RowControls[6].MarkBox->isChecked()) << mode;
    EXPECT_TRUE(d->SpeedButton_Start->isEnabled());
  }
}

// The page keeps two sets of marks. Mode 1 builds {1, 6} here; modes 2 and 4 share the other set,
// which becomes {3}. A mode change swaps the set that the records and the boxes show, so neither
// may leak into the other.
TEST_F(PrinterPageModes, MarksOfDownloadAndReadBackAreKeptApart) {
  startPage();
  present(1, "A");
  present(3, "B");
  present(6, "C");
  d->SetMode(1);
  QTest::mouseClick(d->RowControls[1].MarkBox, Qt::LeftButton);
  QTest::mouseClick(d->RowControls[6].MarkLabel, Qt::LeftButton);
  EXPECT_TRUE(marked(1));
  EXPECT_TRUE(marked(6));
  d->SetMode(2);
  QTest::mouseClick(d->RowControls[3].MarkBox, Qt::LeftButton);
  EXPECT_FALSE(marked(1));
  EXPECT_TRUE(marked(3));
  d->SetMode(0);  // the overview shows no boxes and keeps both sets
  EXPECT_FALSE(d->RowControls[1].MarkBox->isVisible());
  d->SetMode(1);
  EXPECT_TRUE(marked(1));
  EXPECT_TRUE(marked(6));
  EXPECT_FALSE(marked(3));
  EXPECT_TRUE(d->RowControls[6].MarkBox->isChecked());
  d->SetMode(4);
  // Row 3 was marked in mode 2, and mode 4 shows that same mark.
  EXPECT_TRUE(marked(3));
  EXPECT_FALSE(marked(6));
}

TEST_F(PrinterPageModes, KeyboardMarksFollowTheModeAndRestWhileBusy) {
  startPage();
  present(0, "A");
  present(2, "B");
  present(9, "C");
  QWidget* focus = mainWindow().Label_Gruppenname();
  // Sends press and release to a label of the main window, not to a widget of the printer page.
  // sendEvent() delivers at once, so the marks can be checked right after the call.
  auto key = [&](Qt::Key k, Qt::KeyboardModifiers m) {
    QKeyEvent press(QEvent::KeyPress, k, m);
    QApplication::sendEvent(focus, &press);
    QKeyEvent release(QEvent::KeyRelease, k, m);
    QApplication::sendEvent(focus, &release);
  };

  // Ctrl+A in the download mode marks every present printer, then none.
  d->SetMode(1);
  key(Qt::Key_A, Qt::ControlModifier);
  EXPECT_TRUE(marked(0) && marked(2) && marked(9));
  EXPECT_TRUE(d->RowControls[9].MarkBox->isChecked());
  // All three present printers are marked by now, which turns the same keys into clearing the
  // marks.
  key(Qt::Key_A, Qt::ControlModifier);
  EXPECT_FALSE(marked(0) || marked(2) || marked(9));

  // Space in the read-back mode marks the current printer alone.
  d->SetMode(2);
  // Makes row 9 current without marking it, as the next line makes sure. Otherwise the Space key
  // would have nothing to show.
  d->SelectPrinter(9);
  ASSERT_FALSE(d->RowControls[9].MarkBox->isChecked());
  key(Qt::Key_Space, Qt::NoModifier);
  EXPECT_TRUE(marked(9));
  EXPECT_FALSE(marked(0));

  // Nothing while an action runs.
  d->SelectPrinter(2);
  // A running heartbeat timer is what counts as a running action. The long interval keeps it from
  // ticking during the test.
  d->Timer_Herzschlag->start(100000);
  key(Qt::Key_Space, Qt::NoModifier);
  d->Timer_Herzschlag->stop();
  EXPECT_FALSE(marked(2));
}

TEST_F(PrinterPageModes, NextMarkedPrinterSearchesUpwardFromItsStart) {
  startPage();
  present(3, "A");
  present(7, "B");
  present(8, "C");
  {
    // Slots 3 and 7 are marked and slot 8 is present but unmarked. A search from 5 thus finds 7,
    // and one from 8 finds nothing and gives -1.
    PrinterLockGuard lock(*d);
    d->Printers[3].Marked = d->Printers[7].Marked = 1;
  }
  EXPECT_EQ(d->NextMarkedPrinter(5), 7);
  EXPECT_EQ(d->NextMarkedPrinter(0), 3);
  EXPECT_EQ(d->NextMarkedPrinter(8), -1);
  // 30 is one past the last slot. A start outside 0 to 29 gives -1, the same answer as an
  // unsuccessful search.
  EXPECT_EQ(d->NextMarkedPrinter(30), -1);
  EXPECT_EQ(d->NextMarkedPrinter(-1), -1);
}

TEST_F(PrinterPageModes, StartRefusesWhatCannotRunAndLeavesThePageUnlocked) {
  startPage();
  present(4, "A");
  // The two panels stand for the lock of the whole page; both must be enabled for it to count as
  // unlocked.
  auto unlocked = [&] { return d->Panel_Aktion->isEnabled() && d->Panel_Top->isEnabled(); };

  // Overview: nothing at all.
  d->SetMode(0);
  d->SpeedButton_StartClick(d->SpeedButton_Start);
  EXPECT_TRUE(recorder.boxes().empty());
  EXPECT_TRUE(recorder.beeps().empty());

  // Disabled button (the blink's off phase): the error beep.
  d->SetMode(1);
  d->SpeedButton_Start->setEnabled(false);
  // A click on a disabled button would never arrive, so the handler is called directly. It checks
  // the button's state itself and answers with the beep.
  d->SpeedButton_StartClick(d->SpeedButton_Start);
  EXPECT_EQ(recorder.beeps(), std::vector<platform::BeepKind>{platform::BeepKind::Error});
  EXPECT_FALSE(d->Timer_Speichern->isActive());
  d->SpeedButton_Start->setEnabled(true);

  // Search and settings while a counter runs.
  d->Counters.CounterState[1] = 2;
  for (int mode : {3, 4}) {
    recorder.clear();
    d->SetMode(mode);
    // Compared after the click: the refusal has to come before a search is started and counted.
    const int searches = d->SearchStarts;
    d->SpeedButton_StartClick(d->SpeedButton_Start);
    ASSERT_EQ(recorder.boxes().size(), 1u) << mode;
    EXPECT_EQ(recorder.boxes()[0].text, "Bitte stoppen Sie zuerst alle Zähler.");
    EXPECT_EQ(d->SearchStarts, searches);
    EXPECT_TRUE(unlocked());
  }
  d->Counters.CounterState[1] = 0;

  // Settings without a marked printer: the beep only.
  d->SetMode(4);
  {
    PrinterLockGuard lock(*d);
    // Taken away after SetMode(4), so that nothing the mode change does to the marks can bring it
    // back. Slot 4 is the only present printer at this point.
    d->Printers[4].Marked = 0;
  }
  recorder.clear();
  d->SpeedButton_StartClick(d->SpeedButton_Start);
  EXPECT_TRUE(recorder.boxes().empty());
  EXPECT_EQ(recorder.beeps(), std::vector<platform::BeepKind>{platform::BeepKind::Error});

  // Settings for a printer whose counter object belongs to someone.
  present(9, "B");
  {
    PrinterLockGuard lock(*d);
    d->Printers[9].Marked = 1;
  }
  // An owner other than 0 means the printer's object is in use. Setting it back to 0 is all it
  // takes for the same click to go through further down.
  d->Counters.ObjectOwner[9] = 77;
  int serviceOpened = -1;
  // Replaces the opening of the service page and only notes the slot, so -1 afterwards proves that
  // it was not called.
  d->ShowPrinterService = [&](int slot) { serviceOpened = slot; };
  recorder.clear();
  d->SpeedButton_StartClick(d->SpeedButton_Start);
  ASSERT_EQ(recorder.boxes().size(), 1u);
  EXPECT_EQ(recorder.boxes()[0].text, "Drucker wird von einem Zähler (ext PC) verwendet.");
  // The marked printer becomes the current one even though the start is refused.
  EXPECT_EQ(d->GetCurrentPrinter(), 9);
  EXPECT_EQ(serviceOpened, -1);
  EXPECT_TRUE(unlocked());

  // Without an owner the service page opens for it and the page is locked.
  d->Counters.ObjectOwner[9] = 0;
  d->SpeedButton_StartClick(d->SpeedButton_Start);
  EXPECT_EQ(serviceOpened, 9);
  EXPECT_FALSE(unlocked());
  EXPECT_FALSE(mainWindow().SpeedButton_Gruppen()->isEnabled());
  EXPECT_TRUE(mainWindow().SpeedButton_Hilfe()->isEnabled()) << "only the search locks help";
  // The replaced service page never ends the action, so the test has to release the lock itself.
  d->EnableAfterAction();
}

TEST_F(PrinterPageModes, HeartbeatBlinksStartAndShowsTheBusyCaption) {
  startPage();
  d->SetMode(1);
  d->StartHeartbeat();
  EXPECT_EQ(d->SpeedButton_Start->text(), "Aktiv");
  QSignalSpy ticks(d->Timer_Herzschlag, &QTimer::timeout);
  const bool before = d->SpeedButton_Start->isEnabled();
  ASSERT_TRUE(apptest::pumpUntil([&] { return ticks.count() >= 1; }, 2000));
  // Each tick flips the button between enabled and disabled. More than one tick may have passed
  // while waiting, so the parity decides: after 1 or 3 ticks it is the opposite of the start,
  // after 2 the same.
  EXPECT_EQ(d->SpeedButton_Start->isEnabled(), ticks.count() % 2 ? !before : before);
  d->StopHeartbeat();
  EXPECT_EQ(d->SpeedButton_Start->text(), "Starten");
  EXPECT_FALSE(d->HeartbeatRunning());
}

TEST_F(PrinterPageModes, ModeButtonsColourTheirShapeAndSwitchTheMode) {
  startPage();
  struct Case {
    QToolButton* button;
    QWidget* shape;
    int mode;
  };
  const Case cases[] = {{d->SpeedButton_Speichern, d->ShapeSpeichern, 1},
                        {d->SpeedButton_Oeffnen, d->ShapeOeffnen, 2},
                        {d->SpeedButton_Suchen, d->ShapeSuchen, 3},
                        {d->SpeedButton_Einstellen, d->ShapeEinstellen, 4},
                        {d->SpeedButton_Uebersicht, d->ShapeUebersicht, 0}};
  for (const Case& c : cases) {
    c.button->click();
    EXPECT_EQ(d->GetMode(), c.mode);
    // Looks at all five shapes after each click, because the shape of the mode just left must lose
    // its colour too.
    for (const Case& o : cases)
      EXPECT_EQ(o.shape->palette().color(QPalette::Window) == QColor(138, 117, 138), o.mode == c.mode)
          << c.mode << " " << o.mode;
  }
}

}  // namespace
