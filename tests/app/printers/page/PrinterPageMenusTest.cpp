// The target-group menus and the remote-control menu of the printer rows;
// the queued remote requests reaching a simulated printer over loopback.
#include "app/service/UnitServiceModus.h"
#include "common/MainWindowAccess.h"
#include "PrinterPageFixture.h"

#include "common/MgmtFixture.h"
#include "PrinterSim.h"
#include "SimPrinterState.h"
#include "platform/DataRoot.h"
#include "platform/Settings.h"
#include "printers/PrinterLink.h"
#include "printers/Thread_StatusDrucker.h"
#include "platform/WindowHelpers.h"

#include <QElapsedTimer>
#include <QTest>

using namespace printerpagetest;
using printersim::SimPrinterState;

namespace printerpagetest {
// Drives the target-group menus and the remote-control menu of the printer rows and checks what
// they leave behind: targets, the group clipboard, the recent list and the queued request numbers.
// The helpers send a mouse release on a row's label, button or arrow to the page, and a menu
// action triggered afterwards works on the row or range chosen by that click. In the last test one
// pass of the status poller takes the queued numbers from the shared counters to a simulated
// printer. That test shortens the network read timeout through the function declared here and sets
// 30000 again at its end.
void setNetworkReadTimeoutMs(int ms);
}

namespace {

class PrinterPageMenus : public PrinterPageFixture {
 protected:
  // Opens the target-group menu of a row (left button on the label).
  void openTargetMenu(int slot, Qt::MouseButton button = Qt::LeftButton) {
    // Emptied first, so popups[0] is the menu of this click and a menu that reopens after an
    // action counts as the second entry.
    popups.clear();
    d->SpeedButton_GruppeSollMouseUp(d->RowControls[slot].GroupTarget, button);
  }
  void openRemoteMenu(int slot, bool arrow) {
    popups.clear();
    const auto& r = d->RowControls[slot];
    // The cast gives both arms of the conditional the common type QObject*. The handler tells the
    // arrow from the button by this sender, and the arrow's menu has the range items in addition.
    d->SpeedButton_FernsteuerungMouseUp(arrow ? static_cast<QObject*>(r.StateArrow) : r.StateButton, Qt::LeftButton);
  }
  // Copies the atomic request words into plain ints, so that one comparison covers all slots. 0
  // means nothing queued; the menu items below leave 1 for standby, 2 for stop and 3 for print.
  std::vector<int> requests() const {
    std::vector<int> out;
    for (const auto& w : d->Counters.RemoteRequest) out.push_back(w.load());
    return out;
  }
};

TEST_F(PrinterPageMenus, ApplyModesSetTheTargetOfTheirPrinters) {
  startPage();
  for (int s : {0, 1, 2, 3}) present(s, QStringLiteral("S%1").arg(s));
  // Marks are made by a click in the download mode. Row 1 ends as the only marked one of four
  // present rows, which keeps "all marked" and "all present" apart.
  d->SetMode(1);
  QTest::mouseClick(d->RowControls[1].MarkBox, Qt::LeftButton);
  ASSERT_TRUE(marked(1));
  // Slots 0 and 3 share counter 2. Slots 1 and 2 stay at 0, which the menu treats as no counter.
  d->Counters.PrinterCounter[0] = 2;
  d->Counters.PrinterCounter[3] = 2;
  const QString file = groupFile("Ziel.gw5");
  struct Case {
    const char* what;
    int clicked;
    int mode;
    std::vector<int> rows;
  };
  // Each case holds the clicked row, the range item and the rows that must get the file. A click
  // on row 3 with range 3 looks up counter 2 and finds slots 0 and 3; a click on row 1 finds
  // counter 0 and so no row at all.
  const Case cases[] = {
      {"this printer", 2, 0, {2}},
      {"all present, marked or not", 2, 1, {0, 1, 2, 3}},
      {"all marked", 2, 2, {1}},
      {"all of the clicked printer's counter", 3, 3, {0, 3}},
      {"counter mode on a printer without counter sets nothing", 1, 3, {}},
  };
  for (const Case& c : cases) {
    // Clears what the case before has set, or an old target could pass for a new one.
    for (int s = 0; s < 4; ++s) setTarget(s, QString());
    openTargetMenu(c.clicked);
    ASSERT_EQ(popups.size(), 1u) << c.what;
    EXPECT_EQ(popups[0].menu, d->PopupMenu_GruppeSoll1);
    // Choosing a range sets no target yet. It is remembered until a file is picked from the
    // reopened menu.
    d->GruppeSoll_Modus[c.mode]->trigger();
    EXPECT_EQ(popups.size(), 2u) << c.what << ": the menu comes back for the file";
    // Puts the file straight into the first recent entry of the path table, from where
    // OeffnenLastClick(0) takes it, so no file dialog is needed.
    mainWindow().PathTable()[platform::PathIndex::RecentFirst] = file;
    d->OeffnenLastClick(0);
    // Goes over all 30 slots, not just the four present ones, to catch a range that reaches too
    // far.
    for (int s = 0; s < 30; ++s) {
      const bool expected = std::find(c.rows.begin(), c.rows.end(), s) != c.rows.end();
      EXPECT_EQ(target(s), expected ? file : QString()) << c.what << " slot " << s;
    }
    for (int s : c.rows) EXPECT_EQ(d->RowControls[s].GroupTarget->text(), " Ziel.gw5") << c.what;
  }
  // The counter item names the clicked printer's counter.
  openTargetMenu(3);
  EXPECT_EQ(d->GruppeSoll_Modus[3]->text(), "für alle (Zähler 2)");
  openTargetMenu(1);
  EXPECT_EQ(d->GruppeSoll_Modus[3]->text(), "für alle (Zähler ?)");
  EXPECT_EQ(platform::tagOf(d->PopupMenu_GruppeSoll1), 0) << "each click starts with this printer";
}

TEST_F(PrinterPageMenus, RightClickMakesTheRowCurrentAndClearsAMissingTarget) {
  startPage();
  present(4, "A");
  present(5, "B");
  d->SetMode(1);
  setTarget(4, root.path() + "/GROUPS/weg.gw5");
  // The right button opens no menu, but it still selects the row and checks its target. No file
  // was created under this path, so the target is cleared.
  openTargetMenu(4, Qt::RightButton);
  EXPECT_TRUE(popups.empty());
  EXPECT_EQ(d->GetCurrentPrinter(), 4);
  EXPECT_EQ(target(4), QString());
  // With the target gone there is nothing left to copy or edit, so these items must be off as
  // well.
  EXPECT_FALSE(d->GruppeSoll_Kopieren->isEnabled());
  EXPECT_FALSE(d->GruppeSoll_Bearbeiten->isEnabled());

  // The arrow opens the second menu; an existing file enables its items.
  const QString file = groupFile("Da.gw5");
  setTarget(5, file);
  popups.clear();
  // Called directly because openTargetMenu() sends the label as the sender, and only the arrow
  // leads to the second menu.
  d->SpeedButton_GruppeSollMouseUp(d->RowControls[5].GroupTargetArrow, Qt::LeftButton);
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].menu, d->PopupMenu_GruppeSoll2);
  EXPECT_TRUE(d->GruppeSoll_BearbeitenFormular->isEnabled());
  EXPECT_TRUE(d->GruppeSoll_Ausschneiden->isEnabled());
}

TEST_F(PrinterPageMenus, CopyCutAndPasteBetweenRows) {
  startPage();
  present(0, "A");
  present(1, "B");
  d->SetMode(1);
  const QString file = groupFile("K.gw5");
  setTarget(0, file);
  openTargetMenu(0);
  d->GruppeSoll_Kopieren->trigger();
  // The clipboard holds the path of the group file, not its contents. This is why deleting the
  // file further down makes a paste impossible.
  EXPECT_EQ(d->GroupClipboard, file);
  openTargetMenu(1);
  EXPECT_TRUE(d->GruppeSoll_Einfuegen->isEnabled());
  d->GruppeSoll_Modus[1]->trigger();  // "für alle" does not widen a paste
  d->GruppeSoll_Einfuegen->trigger();
  EXPECT_EQ(target(1), file);
  EXPECT_EQ(target(0), file);

  // Cutting a row whose file is gone clears it and keeps the clipboard.
  setTarget(1, root.path() + "/GROUPS/weg.gw5");
  // The handler is called without opening a menu first, so the row it works on has to be set by
  // hand.
  d->CurrentPrinter = 1;
  d->GruppeSoll_AusschneidenClick(d->GruppeSoll_Ausschneiden);
  EXPECT_EQ(target(1), QString());
  EXPECT_EQ(d->GroupClipboard, file);

  // Pasting after the file was deleted empties the clipboard; the target stays.
  setTarget(1, groupFile("Bleibt.gw5"));
  // The clipboard still names this file. The paste has to notice that it is gone before it touches
  // the target of row 1.
  QFile::remove(file);
  d->GruppeSoll_EinfuegenClick(d->GruppeSoll_Einfuegen);
  EXPECT_EQ(d->GroupClipboard, QString());
  EXPECT_FALSE(d->GruppeSoll_Einfuegen->isEnabled());
  EXPECT_TRUE(target(1).endsWith("Bleibt.gw5"));
}

TEST_F(PrinterPageMenus, RecentGroupsShowOnlyExistingFilesAndCanBeCleared) {
  startPage();
  // These items are shown from the administrator mode on.
  FormServiceModusRivezu50->ApplyAccessLevel(10);
  present(0, "A");
  d->SetMode(1);
  const QString a = groupFile("A.gw5");
  const QString b = groupFile("B.gw5");
  mainWindow().ClearRecentGroups();
  mainWindow().PushRecentGroup(a);
  // No file exists under this path. The list takes the entry all the same, and it is left out only
  // when the menu is filled, so two of the three pushed entries show.
  mainWindow().PushRecentGroup(root.path() + "/GROUPS/Eier/weg.gw5");
  mainWindow().PushRecentGroup(b);
  openTargetMenu(0);
  int shown = 0;
  for (QAction* item : d->OeffnenLast) {
    if (!item->isVisible()) continue;
    ++shown;
    EXPECT_TRUE(item->text().startsWith("- ")) << item->text().toStdString();
    // The caption ends in five spaces after the file name, so a comparison with the bare name
    // would fail.
    EXPECT_TRUE(item->text().endsWith(".gw5     ")) << item->text().toStdString();
  }
  EXPECT_EQ(shown, 2);
  EXPECT_TRUE(d->GruppeSollLoeschen->isEnabled());

  d->GruppeSollLoeschen->trigger();
  EXPECT_EQ(mainWindow().CountRecentGroups(), 0);
  for (QAction* item : d->OeffnenLast) EXPECT_FALSE(item->isVisible());
  EXPECT_EQ(popups.back().menu, d->PopupMenu_GruppeSoll1) << "the menu reopens";
  // Saved empty at once.
  mainWindow().PushRecentGroup(a);
  // Loading replaces the list in memory with the saved one. Had the deletion not been saved, older
  // entries would come back here; the entry just pushed was not saved and is dropped.
  mainWindow().LoadRecentGroups();
  EXPECT_EQ(mainWindow().CountRecentGroups(), 0);
}

TEST_F(PrinterPageMenus, ChosenFileIsAppliedAndOldDataStaysOutOfTheRecentList) {
  startPage();
  present(0, "A");
  d->SetMode(1);
  mainWindow().ClearRecentGroups();
  const QString oldData = mainWindow().PathTable().value(platform::PathIndex::PathOldData);
  const QString fresh = groupFile("Neu.gw5");
  QString chosen, chosenRoot;
  bool ok = true;
  // Stands in for the file dialog. The variables are captured by reference, so setting chosen,
  // chosenRoot or ok steers the next call without installing a new function.
  d->ChooseGroupFile = [&](const FileDialogRequest&) {
    return ok ? FileDialogResult::choice(chosen, chosenRoot) : FileDialogResult::cancelled();
  };
  openTargetMenu(0);

  chosen = fresh;
  chosenRoot = root.path() + "/GROUPS";
  d->GruppeSoll_Oeffnen->trigger();
  EXPECT_EQ(target(0), fresh);
  EXPECT_EQ(mainWindow().PathTable().value(platform::PathIndex::RecentFirst), fresh);

  QDir().mkpath(oldData);
  QFile old(oldData + "/Alt.gw5");
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.close();
  chosen = old.fileName();
  chosenRoot = oldData;
  d->GruppeSoll_Oeffnen->trigger();
  EXPECT_EQ(target(0), old.fileName());
  // The count stays at 1 although the file became the target: a file from the old-data folder is
  // applied but not entered in the recent list.
  EXPECT_EQ(mainWindow().CountRecentGroups(), 1);

  // A cancelled dialog changes nothing.
  ok = false;
  chosen = fresh;
  d->GruppeSoll_Oeffnen->trigger();
  EXPECT_EQ(target(0), old.fileName());
}

TEST_F(PrinterPageMenus, OpeningAnotherGroupIsRefusedWhileTheOpenOneIsUnsaved) {
  startPage();
  present(0, "A");
  d->SetMode(1);
  const QString file = groupFile("Z.gw5");
  setTarget(0, file);
  openTargetMenu(0);
  // The visible save button is the sign for unsaved changes. Showing it makes the open group count
  // as unsaved, and hiding it further down makes it count as saved.
  mainWindow().SpeedButton_DrucktextgruppeSpeichern()->show();
  // Taken before the refused opening, to show that the print texts of the open group were neither
  // replaced nor closed.
  const int count = mainWindow().FrameAuswahl()->GetCount();
  d->GruppeSoll_Bearbeiten->trigger();
  ASSERT_EQ(recorder.boxes().size(), 1u);
  EXPECT_TRUE(recorder.boxes()[0].text.startsWith("Bitte speichern oder schliessen Sie die geöffneten Daten"));
  EXPECT_FALSE(mainWindow().FrameAuswahl()->isHidden()) << "the group page comes to the front";
  EXPECT_EQ(mainWindow().FrameAuswahl()->GetCount(), count);

  // The form is refused the same way for the open unsaved group itself.
  mainWindow().FrameAuswahl()->SetGroupPath(file);
  int forms = 0;
  d->ShowGroupForm = [&](const QString&) { ++forms; };
  recorder.clear();
  d->GruppeSoll_BearbeitenFormularClick(d->GruppeSoll_BearbeitenFormular);
  EXPECT_EQ(recorder.boxes().size(), 1u);
  EXPECT_EQ(forms, 0);
  // Saved: the group is closed and the form opens on the file.
  mainWindow().SpeedButton_DrucktextgruppeSpeichern()->hide();
  d->GruppeSoll_BearbeitenFormularClick(d->GruppeSoll_BearbeitenFormular);
  EXPECT_EQ(forms, 1);

  // A vanished file clears the target and disables the items.
  QFile::remove(file);
  d->GruppeSoll_BearbeitenClick(d->GruppeSoll_Bearbeiten);
  EXPECT_EQ(target(0), QString());
  EXPECT_FALSE(d->GruppeSoll_BearbeitenFormular->isEnabled());
}

TEST_F(PrinterPageMenus, RemoteMenuQueuesItsRequestForTheChosenPrinters) {
  startPage();
  for (int s : {1, 2, 3, 7}) present(s, QStringLiteral("S%1").arg(s));
  d->Counters.PrinterCounter[2] = 2;
  d->Counters.PrinterCounter[7] = 2;
  // Slot 3 belongs to another counter, so a request for the range of counter 2 must pass it by.
  d->Counters.PrinterCounter[3] = 1;
  d->SetMode(0);

  // The cell offers the three commands only; they act on this printer.
  openRemoteMenu(3, false);
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].menu, d->PopupMenu_Fernsteuerung1);
  EXPECT_FALSE(d->Fernsteuerung1_Modus[0]->isVisible());
  EXPECT_TRUE(d->Fernsteuerung1_Stop->isVisible());
  d->Fernsteuerung1_Standby->trigger();
  std::vector<int> expected(30, 0);
  expected[3] = 1;
  EXPECT_EQ(requests(), expected);

  // The arrow offers the ranges; a counter's range queues its slots only.
  for (auto& w : d->Counters.RemoteRequest) w = 0;
  openRemoteMenu(2, true);
  EXPECT_TRUE(d->Fernsteuerung1_Modus[2]->isVisible());
  EXPECT_TRUE(d->Fernsteuerung1_Modus[2]->isEnabled());
  EXPECT_EQ(d->Fernsteuerung1_Modus[2]->text(), "für alle (Zähler 2)");
  d->Fernsteuerung1_Modus[2]->trigger();
  EXPECT_EQ(popups.size(), 2u) << "the menu comes back for the command";
  d->Fernsteuerung1_Drucken->trigger();
  expected.assign(30, 0);
  // Row 2 was clicked and has counter 2, which slot 7 shares. Both get 3, the number for print,
  // and slot 3 with counter 1 stays at 0.
  expected[2] = expected[7] = 3;
  EXPECT_EQ(requests(), expected);

  // "für alle" queues all 30 slots, present or not.
  openRemoteMenu(1, true);
  EXPECT_FALSE(d->Fernsteuerung1_Modus[2]->isEnabled()) << "no counter on this printer";
  EXPECT_EQ(d->Fernsteuerung1_Modus[2]->text(), "für alle (Zähler ?)");
  d->Fernsteuerung1_Modus[1]->trigger();
  d->Fernsteuerung1_Stop->trigger();
  // The words were not reset before this step: slots 2 and 7 still held 3 from the print command.
  // A new request replaces a waiting one, so all 30 end at 2.
  EXPECT_EQ(requests(), std::vector<int>(30, 2));

  // Each new click starts with this printer again.
  for (auto& w : d->Counters.RemoteRequest) w = 0;
  openRemoteMenu(7, true);
  d->Fernsteuerung1_Stop->trigger();
  expected.assign(30, 0);
  expected[7] = 2;
  EXPECT_EQ(requests(), expected);
}

// The status poller carries the queued request to the printer; a printer
// that refuses the connection keeps it queued, one that falls silent shows
// as switched off, and neither holds the page up.
TEST_F(PrinterPageMenus, RemoteRequestReachesTheSimulatedPrinterAndFailuresShowInTheRow) {
  startPage();
  // Set before the first pass, so that waiting for the silent printer ends after 400 ms.
  setNetworkReadTimeoutMs(400);
  printersim::PrinterSim sim;
  SimPrinterState state{sim};
  ASSERT_TRUE(sim.startTcp());
  sim.setCliLevel(3);
  state.edit([](SimPrinterState::Values& v) {
    v.word = platform::Settings::instance().serviceWord().toLatin1();
    v.state = 70;
  });
  present(2, "Halle", "Stop");
  present(3, "Besetzt", "Stop");
  {
    // The records are shared with the poller, so name and port are changed under the lock. The
    // inner block releases it before the page and the poller need the records.
    PrinterLockGuard lock(*d);
    // The link connects to the host name, the address only says it resolved.
    d->Printers[2].Name = d->Printers[3].Name = QStringLiteral("127.0.0.1");
    d->Printers[2].Port = sim.tcpPort();
    d->Printers[3].Port = refusedPort();
  }
  d->SetMode(0);
  Thread_StatusDrucker poller{*d};

  openRemoteMenu(2, false);
  d->Fernsteuerung1_Stop->trigger();
  openRemoteMenu(3, false);
  d->Fernsteuerung1_Stop->trigger();
  // Remembers the length of the log, so that only commands of the coming pass are searched.
  const int from = sim.commandLog().size();
  QElapsedTimer clock;
  clock.start();
  // The pass runs in the test's own thread, so its results can be read as soon as it returns.
  poller.RunPass();
  // The queued stop, number 2, arrives at the printer as ENABLE 0, and its slot goes back to 0
  // once it is delivered.
  EXPECT_TRUE(sim.commandLog().mid(from).contains("ENABLE 0"));
  EXPECT_EQ(d->Counters.RemoteRequest[2].load(), 0);
  EXPECT_EQ(d->Counters.RemoteRequest[3].load(), 2) << "kept for when the printer is free";
  EXPECT_TRUE(d->RowControls[3].State->text().startsWith(" Besetzt")) << d->RowControls[3].State->text().toStdString();

  // Silent: the printer no longer answers its status.
  sim.addFault({"STATUS", printersim::FaultAction::Silence, 1, -1});
  openRemoteMenu(2, false);
  d->Fernsteuerung1_Drucken->trigger();
  // Slot 3 still has its stop queued and its port still refuses, so this pass meets both kinds of
  // failure.
  poller.RunPass();
  EXPECT_TRUE(d->RowControls[2].State->text().startsWith(" Ausgeschaltet"))
      << d->RowControls[2].State->text().toStdString();
  // The clock has run since before the first pass, so the limit covers both passes. It is shorter
  // than one single read at the 30000 ms timeout.
  EXPECT_LT(clock.elapsed(), 20000);

  // The page lets go of its connection before the simulator on the other end stops.
  d->DisconnectPrinter();
  sim.stop();
  setNetworkReadTimeoutMs(30000);
}

}  // namespace
