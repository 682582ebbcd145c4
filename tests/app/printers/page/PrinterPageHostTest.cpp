// The printer page on its own with a recording host: what it reads and
// drives of the other pages goes through the host, and what the main window
// is to do comes out of its signals, in the order the page does it.
#include "app/printers/PrinterPageHost.h"
#include "app/printers/UnitFrameDrucker.h"
#include "common/TempDir.h"
#include "platform/MessageService.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Stands in for the other pages. Commands append a line of text to calls, while queries answer
// from the fields and leave no trace. The fixture writes the page's signals into the same list, so
// one comparison checks host calls and signals together, including their order.
class RecordingHost : public PrinterPageHost {
 public:
  // Returns the number of the requested text instead of real wording, so an expected "text 3"
  // proves which text the page asked for.
  QString PageText(Text which) const override { return QStringLiteral("text %1").arg(int(which)); }
  void RequestRemote(int slot, int request, int range) override {
    calls << QStringLiteral("remote %1 %2 %3").arg(slot).arg(request).arg(range);
  }
  void ShowPrinterService() override { calls << QStringLiteral("service"); }
  QString GroupPath() const override { return openGroup; }
  int GroupType() const override { return 0; }
  bool GroupUnsaved() const override { return unsaved; }
  // Records the path and returns the preset result, but leaves openGroup alone. A test that needs
  // the group to count as open afterwards has to set openGroup itself.
  int OpenGroup(const QString& path) override {
    calls << QStringLiteral("open ") + path;
    return openResult;
  }
  int OpenRestoredGroup(const QString& path) override {
    calls << QStringLiteral("restored ") + path;
    return openResult;
  }
  void CloseGroup() override { calls << QStringLiteral("close"); }
  void CompactRecentGroups() override { calls << QStringLiteral("compact"); }
  void PushRecentGroup(const QString& path) override { calls << QStringLiteral("recent ") + path; }
  void ClearRecentGroups() override { calls << QStringLiteral("clear recent"); }

  QStringList calls;
  QString openGroup;
  bool unsaved = false;
  // Shared by OpenGroup and OpenRestoredGroup. 0 means the group opened; the tests use 7 and 12 as
  // failures.
  int openResult = 0;
};

class PrinterPageHostTest : public ::testing::Test {
 protected:
  // Wires the page to the recorder before a test touches it. The lambdas hold a reference to
  // host.calls, so that list must be cleared or changed in place and must outlive the page.
  PrinterPageHostTest() {
    page.SetHost(&host);
    // Menus are swallowed here so that no popup waits for input; the tests trigger the menu
    // actions themselves.
    page.PopupAt = [](QMenu*, const QPoint&) {};
    page.ShowGroupForm = [this](const QString& path) { host.calls << QStringLiteral("form ") + path; };
    QStringList& calls = host.calls;
    QObject::connect(&page, &TFrame_Drucker::pageShown, [&calls](const QString& c) { calls << "shown " + c; });
    QObject::connect(&page, &TFrame_Drucker::pageHidden, [&calls] { calls << "hidden"; });
    QObject::connect(&page, &TFrame_Drucker::groupPageWanted, [&calls] { calls << "group page"; });
    QObject::connect(&page, &TFrame_Drucker::viewChosen, [&calls](int v) { calls << QStringLiteral("view %1").arg(v); });
    QObject::connect(&page, &TFrame_Drucker::pageButtonsEnabled, [&calls](bool on, bool help) {
      calls << QStringLiteral("buttons %1%2").arg(on ? "on" : "off", help ? " with help" : "");
    });
  }
  // A present printer in the slot, made current, with a target group file.
  QString currentWithTarget(int slot) {
    // The target must exist as a file under the test's own data root. Repeated calls write the
    // same path again, so a loop can call this for every case.
    const QString file = root.path() + QStringLiteral("/GROUPS/Eier/Ziel.gw5");
    EXPECT_TRUE(testsupport::writeFile(file, "V06.00\r\n"));
    {
      // The guard covers the writes to the printer table and ends with the block, before a test
      // calls into the page.
      PrinterLockGuard lock(page);
      page.Printers[slot].Present = 1;
      page.Printers[slot].GroupTarget = file;
    }
    page.CurrentPrinter = slot;
    return file;
  }
  QStringList boxTexts() const {
    QStringList texts;
    for (const auto& b : recorder.boxes()) texts << b.text;
    return texts;
  }

  // Declaration order matters: root and recorder are in place before the page is built, and the
  // page is destroyed first, while the host it points to still exists.
  testsupport::ScopedDataRoot root;
  platform::ScopedMessageRecorder recorder;
  RecordingHost host;
  TFrame_Drucker page{nullptr};
};

TEST_F(PrinterPageHostTest, OpeningTheTargetGroupGoesThroughTheHost) {
  struct Case {
    const char* what;
    bool targetIsOpen;
    bool unsaved;
    int openResult;
    QStringList calls;  // "%1" stands for the target file
    QStringList boxes;
  };
  // An unsaved group matters only when another one would replace it. In the first case the target
  // is already open, so unsaved raises no box; in the last it stops the open and shows text 3.
  // Result 7 keeps the path out of the recent list.
  const Case cases[] = {
      {"the open group itself", true, true, 0, {"group page"}, {}},
      {"another group", false, false, 0, {"group page", "open %1", "recent %1"}, {}},
      {"another group that fails to open", false, false, 7, {"group page", "open %1"}, {}},
      {"another group while the open one is unsaved", false, true, 0, {"group page"}, {"text 3"}},
  };
  for (const Case& c : cases) {
    const QString file = currentWithTarget(3);
    host.calls.clear();
    recorder.clear();
    host.openGroup = c.targetIsOpen ? file : QStringLiteral("/anders.gw5");
    host.unsaved = c.unsaved;
    host.openResult = c.openResult;
    page.GruppeSoll_BearbeitenClick(page.GruppeSoll_Bearbeiten);
    QStringList expected;
    // The loop variable is a copy because replace changes the string in place and the case table
    // is const.
    for (QString call : c.calls) expected << call.replace(QStringLiteral("%1"), file);
    EXPECT_EQ(host.calls, expected) << c.what;
    EXPECT_EQ(boxTexts(), c.boxes) << c.what;
  }

  // The quick-edit form of the open group closes it first, unless unsaved.
  const QString file = currentWithTarget(3);
  host.openGroup = file;
  host.unsaved = false;
  host.calls.clear();
  page.GruppeSoll_BearbeitenFormularClick(page.GruppeSoll_BearbeitenFormular);
  EXPECT_EQ(host.calls, QStringList({"close", "form " + file, "recent " + file}));
  // With unsaved changes the group is neither closed nor shown in the form; the page just asks for
  // the group page.
  host.unsaved = true;
  host.calls.clear();
  page.GruppeSoll_BearbeitenFormularClick(page.GruppeSoll_BearbeitenFormular);
  EXPECT_EQ(host.calls, QStringList({"group page"}));
}

TEST_F(PrinterPageHostTest, TheRestoredGroupOpensUnsavedAndTheGroupPageComesToTheFront) {
  // The host's result comes back unchanged. On 0 the printer page is left, which gives the shown,
  // hidden and group page lines after the open; on 12 the open is the sole entry.
  EXPECT_EQ(page.OpenReadBackGroup("/tmp/RESTORE/Gruppe.gw5"), 0);
  EXPECT_EQ(host.calls, QStringList({"restored /tmp/RESTORE/Gruppe.gw5", "shown Printer", "hidden", "group page"}));

  host.calls.clear();
  host.openResult = 12;
  EXPECT_EQ(page.OpenReadBackGroup("/tmp/RESTORE/Gruppe.gw5"), 12);
  EXPECT_EQ(host.calls, QStringList({"restored /tmp/RESTORE/Gruppe.gw5"})) << "a failed open leaves the page";

  page.CloseGroupForReadBack();
  EXPECT_EQ(host.calls.last(), "close");

  // Without a host there is no group to open.
  page.SetHost(nullptr);
  host.calls.clear();
  // -1 marks the absent host. The signals are still connected, so the empty list below also shows
  // that the page emitted none of the recorded ones.
  EXPECT_EQ(page.OpenReadBackGroup("/tmp/RESTORE/Gruppe.gw5"), -1);
  page.CloseGroupForReadBack();
  EXPECT_TRUE(host.calls.isEmpty());
}

TEST_F(PrinterPageHostTest, RemoteCommandsAreQueuedWithTheCountersPage) {
  {
    PrinterLockGuard lock(page);
    page.Printers[7].Present = 1;
  }
  page.Counters.PrinterCounter[7] = 3;
  // The click on row 7 fixes the slot for the commands that follow. The menu text is then built
  // from text 2, the printer's counter 3 and a closing bracket.
  page.SpeedButton_FernsteuerungMouseUp(page.RowControls[7].StateArrow, Qt::LeftButton);
  EXPECT_EQ(page.Fernsteuerung1_Modus[2]->text(), "text 2 3)") << "the counters page's words";
  // Chooses range 2, which stays in force for all three actions. "remote 7 1 2" therefore reads
  // slot 7, request 1 (standby), range 2; stop sends request 2 and print sends request 3.
  page.Fernsteuerung1_ModusClick(2, nullptr);
  page.Fernsteuerung1_Standby->trigger();
  page.Fernsteuerung1_Stop->trigger();
  page.Fernsteuerung1_Drucken->trigger();
  EXPECT_EQ(host.calls, QStringList({"remote 7 1 2", "remote 7 2 2", "remote 7 3 2"}));
}

TEST_F(PrinterPageHostTest, SettingsTellTheMainWindowAndUseTheCountersPageTexts) {
  {
    PrinterLockGuard lock(page);
    page.Printers[4].Present = 1;
    page.Printers[4].Marked = 1;
  }
  // A printer a counter of another PC owns: the counters page's text.
  page.Counters.ObjectOwner[4] = 9;
  // The refusal comes before anything is locked: one box appears, and neither a buttons signal nor
  // a service call is recorded.
  page.StartSettings();
  EXPECT_EQ(boxTexts(), QStringList({"text 1"}));
  EXPECT_TRUE(host.calls.isEmpty());

  // Without a host the page says it in German.
  page.SetHost(nullptr);
  recorder.clear();
  page.StartSettings();
  EXPECT_EQ(boxTexts(), QStringList({"Drucker wird von einem Zähler (ext PC) verwendet."}));
  // The host has to be back before the free case, because the service page is opened through it.
  page.SetHost(&host);

  // Free: the page buttons lock and the service page opens; the action's
  // end frees them with the help buttons.
  page.Counters.ObjectOwner[4] = 0;
  page.StartSettings();
  EXPECT_EQ(host.calls, QStringList({"buttons off", "service"}));
  EXPECT_FALSE(page.Panel_Aktion->isEnabled());
  // Undoes the lock set by StartSettings: the panel is enabled again and the signal carries the
  // help flag, which was off when locking.
  page.EnableAfterAction();
  EXPECT_EQ(host.calls.last(), "buttons on with help");
  EXPECT_TRUE(page.Panel_Aktion->isEnabled());
}

TEST_F(PrinterPageHostTest, TheRecentListAndTheViewChoiceLeaveThePage) {
  currentWithTarget(1);
  // The recent list is compacted as the menu is prepared. No counter was set for slot 1, and the
  // entry shows "?" where the remote menu showed the number 3.
  page.SpeedButton_GruppeSollMouseUp(page.RowControls[1].GroupTarget, Qt::RightButton);
  EXPECT_EQ(host.calls, QStringList({"compact"}));
  EXPECT_EQ(page.GruppeSoll_Modus[3]->text(), "text 2 ?)");
  page.GruppeSollLoeschenClick(page.GruppeSollLoeschen);
  EXPECT_EQ(host.calls.last(), "clear recent");

  page.MenuItem_DruckerAnsichtLayoutClick(nullptr);
  page.MenuItem_DruckerAnsichtTabelleClick(nullptr);
  // Compares just the last two entries, since the compact and clear lines are still in the list.
  // Layout reports view 1, table view 0.
  EXPECT_EQ(host.calls.mid(host.calls.size() - 2), QStringList({"view 1", "view 0"}));
}

}  // namespace
