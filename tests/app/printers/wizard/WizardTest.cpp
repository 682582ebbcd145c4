// The printer-search wizard: its pages and buttons along every path, what it
// writes into the connection settings, cancelling, the USB port probe over
// simulated serial printers, and the printer search that opens it.
#include "app/AppFixture.h"
#include "common/MainWindowAccess.h"
#include "app/printers/UnitAssistentDruckersuchen.h"
#include "PrinterSim.h"
#include "platform/PortMap.h"
#include "platform/TextList.h"
#include "platform/WindowHelpers.h"
#include "platform/WorkerThread.h"
#include "printers/PrinterLink.h"
#include "printers/Thread_Verbindungen.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <map>
#include <memory>
#include <optional>

namespace {

using apptest::pumpUntil;
using W = TForm_AssistentDruckersuchen;

// What each page shows: its buttons and the colour of the middle panel.
struct PageLook {
  // Captions joined by one space in the order buttons() collects them: OK, Ja, Nein, Abbrechen. It
  // is empty for pages that offer no button and go on by themselves.
  QString buttons;
  QString colour;
};
// Keyed by page number. The path test reads it with at(), which throws for a page without an
// entry, so a new page needs a line here before a path may visit it.
const std::map<int, PageLook> kLooks = {
    {0, {"Ja Nein", "normal"}},        {1, {"Ja Nein Abbrechen", "normal"}},  {2, {"Ja Nein Abbrechen", "normal"}},
    {3, {"Ja Nein Abbrechen", "normal"}}, {4, {"Abbrechen", "yellow"}},         {5, {"", "yellow"}},
    {6, {"OK", "green"}},              {7, {"OK", "green"}},                  {8, {"Ja Nein Abbrechen", "normal"}},
    {9, {"OK", "green"}},              {10, {"Ja Nein Abbrechen", "normal"}}, {11, {"Ja Nein Abbrechen", "normal"}},
    {12, {"Ja Nein Abbrechen", "normal"}}, {13, {"OK", "green"}},            {14, {"Ja Nein Abbrechen", "normal"}},
    {15, {"Ja Nein Abbrechen", "normal"}}, {16, {"OK", "green"}},            {17, {"OK Abbrechen", "normal"}},
    {18, {"Abbrechen", "yellow"}},     {19, {"OK Abbrechen", "normal"}},      {20, {"Abbrechen", "yellow"}},
    {21, {"OK", "green"}},             {22, {"OK Abbrechen", "normal"}},      {23, {"OK Abbrechen", "normal"}},
    {24, {"OK Abbrechen", "normal"}},  {25, {"", "yellow"}},                  {26, {"OK", "red"}},
    {27, {"OK", "red"}},               {28, {"Abbrechen", "red"}},
};

// Fixture that steps the wizard by calling its timer slot directly, so the waiting periods cost no
// time. The wizard's own timer fires only while a test lets the event loop run.
class WizardTest : public apptest::AppFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start());
    w = Form_AssistentDruckersuchen;
    ASSERT_NE(w, nullptr);
    // No port number reaches a device of this machine; the tests link the
    // simulated printers they need.
    ports = platform::portLinkFolder();
    QDir().mkpath(ports);
    // Every name from COM1 to COM256 gets a link whose target does not exist, so a number counts
    // as a usable port only after plug() has replaced its link.
    for (int n = 1; n <= 256; ++n) QFile::link(root.path() + "/nowhere", ports + QString("/COM%1").arg(n));
    w->show();
    recorder.clear();
  }
  void TearDown() override {
    // The simulated printers are stopped first, while the base fixture is still standing.
    for (auto& s : sims) s->stop();
    AppFixture::TearDown();
  }

  QString buttons() const {
    QStringList b;
    // isHidden() tells the button's own state, while isVisible() would also be false for each
    // button once the dialog itself is closed.
    for (QPushButton* p : {w->BitBtn_OK, w->BitBtn_Ja, w->BitBtn_Nein, w->BitBtn_Abbrechen})
      if (!p->isHidden()) b << p->text();
    return b.join(' ');
  }
  QString colour() const {
    const QColor c = w->Panel_Mitte->palette().color(QPalette::Window);
    // The constants hold blue in the high byte and red in the low one, so 0x0000FF is red and not
    // blue.
    if (c == platform::colourFromBgr(0x00FFFF)) return "yellow";
    if (c == platform::colourFromBgr(0x00FF00)) return "green";
    if (c == platform::colourFromBgr(0x0000FF)) return "red";
    if (c == platform::buttonFaceColour()) return "normal";
    // An unexpected colour comes back as its hex name, which then appears in the failure message.
    return c.name();
  }
  // The page on screen, by its title and text.
  int page() const {
    QStringList body;
    for (int p = 0; p < W::kPageCount; ++p) {
      body.clear();
      for (int i = 1; i < W::kPageLines; ++i) body << w->Pages[p][i];
      // Entry 0 is the title and the entries from 1 on are the text. Both must match exactly, and
      // the lowest matching page number wins.
      if (w->Label_Top->text() == w->Pages[p][0] && w->Memo->toPlainText() == body.join('\n')) return p;
    }
    // No page matches. The value differs from the -1 and -3 of next(), so a failed test shows
    // which case it met.
    return -2;
  }
  // Runs the timer's steps until the next page is shown (each page gives one
  // beep) or the wizard has closed (-1).
  int next() {
    // Counted before the first step, so that only a beep given by the steps below marks a new
    // page.
    const size_t beeps = recorder.beeps().size();
    for (int i = 0; i < 20; ++i) {
      // Checked before each step, so a closed wizard is not driven any further.
      if (!w->isVisible()) return -1;
      w->Timer_AssistentDruckersuchenTimer();
      if (recorder.beeps().size() > beeps) return page();
    }
    // No beep came within 20 steps: -3 means the wizard is still open but shows no new page. The
    // last step may also have closed it, which gives -1.
    return w->isVisible() ? -3 : -1;
  }
  // Plugs a simulated printer in as a serial port.
  void plug(int n) {
    // Stored before it is started, so TearDown also stops a printer whose start or link failed. A
    // failed assertion leaves only this method, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    sims.push_back(std::make_unique<printersim::PrinterSim>());
    ASSERT_TRUE(sims.back()->startPty());
    // The link to nowhere occupies the name and has to go before the printer's own link can take
    // it.
    QFile::remove(ports + QString("/COM%1").arg(n));
    ASSERT_TRUE(sims.back()->linkAsComPort(ports, n));
  }
  void press(char a) {
    // Any other letter, such as '-', presses nothing. 'P' is resolved by the path test, which
    // plugs the printer in and then passes 'O'.
    if (a == 'J') w->BitBtn_Ja->click();
    if (a == 'N') w->BitBtn_Nein->click();
    if (a == 'O') w->BitBtn_OK->click();
    if (a == 'A') w->BitBtn_Abbrechen->click();
  }

  W* w = nullptr;
  QString ports;
  std::vector<std::unique_ptr<printersim::PrinterSim>> sims;
};

// One step of a path: the page expected, then the button pressed ('J' Ja,
// 'N' Nein, 'O' OK, '-' none: the page goes on by itself; 'P' plugs a
// simulated printer in before OK).
struct Step {
  int page;
  char press;
};
struct PathCase {
  const char* name;
  // Decides the way on from page 4: with 0 the wizard switches the ports on and shows page 5, with
  // 1 it goes on to page 8.
  std::uint8_t comEnabled;
  // Whether a setup file and a start function are provided. With them page 25 leads back to page
  // 19 for another try, without them to page 26.
  bool installer;
  // Must be complete up to the closing of the wizard, because the test expects no further page
  // after the last step.
  std::vector<Step> steps;
};

const PathCase kPaths[] = {
    {"Nein on the first page", 1, false, {{0, 'N'}}},
    {"network", 1, false, {{0, 'J'}, {1, 'N'}, {2, 'N'}, {3, 'J'}, {27, 'O'}}},
    {"no connection at all", 1, false, {{0, 'J'}, {1, 'N'}, {2, 'N'}, {3, 'N'}, {27, 'O'}}},
    {"USB cable, ports were off", 0, false, {{0, 'J'}, {1, 'J'}, {4, '-'}, {5, '-'}, {6, 'O'}}},
    {"interface box, ports were off", 0, false, {{0, 'J'}, {1, 'N'}, {2, 'J'}, {4, '-'}, {5, '-'}, {7, 'O'}}},
    {"printer switched off", 1, false, {{0, 'J'}, {1, 'J'}, {4, '-'}, {8, 'N'}, {9, 'O'}}},
    {"box not plugged at the PC", 1, false,
     {{0, 'J'}, {1, 'N'}, {2, 'J'}, {4, '-'}, {8, 'J'}, {10, 'N'}, {13, 'O'}}},
    {"box over an adapter", 1, false, {{0, 'J'}, {1, 'N'}, {2, 'J'}, {4, '-'}, {8, 'J'}, {10, 'J'}, {11, 'J'}, {27, 'O'}}},
    {"box plugged at both ends", 1, false,
     {{0, 'J'}, {1, 'N'}, {2, 'J'}, {4, '-'}, {8, 'J'}, {10, 'J'}, {11, 'N'}, {12, 'J'}, {27, 'O'}}},
    {"box not plugged at the printer", 1, false,
     {{0, 'J'}, {1, 'N'}, {2, 'J'}, {4, '-'}, {8, 'J'}, {10, 'J'}, {11, 'N'}, {12, 'N'}, {13, 'O'}}},
    {"cable not plugged at the PC", 1, false, {{0, 'J'}, {1, 'J'}, {4, '-'}, {8, 'J'}, {14, 'N'}, {16, 'O'}}},
    {"cable not plugged at the printer", 1, false,
     {{0, 'J'}, {1, 'J'}, {4, '-'}, {8, 'J'}, {14, 'J'}, {15, 'N'}, {16, 'O'}}},
    {"cable found after re-plugging", 1, false,
     {{0, 'J'}, {1, 'J'}, {4, '-'}, {8, 'J'}, {14, 'J'}, {15, 'J'}, {17, 'O'}, {18, '-'}, {19, 'P'}, {20, '-'},
      {21, 'O'}}},
    {"cable not found, no installer", 1, false,
     {{0, 'J'}, {1, 'J'}, {4, '-'}, {8, 'J'}, {14, 'J'}, {15, 'J'}, {17, 'O'}, {18, '-'}, {19, 'O'}, {20, '-'},
      {22, 'O'}, {23, 'O'}, {24, 'O'}, {25, '-'}, {26, 'O'}}},
    {"cable not found twice, installer started", 1, true,
     {{0, 'J'}, {1, 'J'}, {4, '-'}, {8, 'J'}, {14, 'J'}, {15, 'J'}, {17, 'O'}, {18, '-'}, {19, 'O'}, {20, '-'},
      {22, 'O'}, {23, 'O'}, {24, 'O'}, {25, '-'}, {19, 'O'}, {20, '-'}, {27, 'O'}}},
    {"cable found after the installer", 1, true,
     {{0, 'J'}, {1, 'J'}, {4, '-'}, {8, 'J'}, {14, 'J'}, {15, 'J'}, {17, 'O'}, {18, '-'}, {19, 'O'}, {20, '-'},
      {22, 'O'}, {23, 'O'}, {24, 'O'}, {25, '-'}, {19, 'P'}, {20, '-'}, {21, 'O'}}},
};

TEST_F(WizardTest, EveryPathShowsItsPagesWithTheirButtonsAndColours) {
  // A serial printer already present does not count as the cable.
  for (const PathCase& c : kPaths) {
    SCOPED_TRACE(c.name);
    // All paths share one fixture, so printers and links of the path before are cleared away. A
    // COM10 left over from a 'P' step would otherwise already be there when the ports are first
    // counted.
    for (auto& s : sims) s->stop();
    sims.clear();
    for (int n = 1; n <= 256; ++n) {
      QFile::remove(ports + QString("/COM%1").arg(n));
      QFile::link(root.path() + "/nowhere", ports + QString("/COM%1").arg(n));
    }
    // COM2 makes the first count 1. A 'P' step adds COM10, the second count is 2 and page 21
    // follows; a plain OK leaves it at 1 and leads to page 22 or, the second time, to page 27.
    ASSERT_NO_FATAL_FAILURE(plug(2));
    FormServiceComPort->ComEnabled = c.comEnabled;
    QStringList started;
    w->StartInstaller = nullptr;
    if (c.installer) {
      ASSERT_TRUE(testsupport::writeFile(root.path() + "/DRIVER/CDM212364_Setup.exe", "MZ"));
      // Takes the place of a real start: it notes the path and reports success, so no installer
      // runs.
      w->StartInstaller = [&started](const QString& path) {
        started << path;
        return true;
      };
    } else {
      // The file of an earlier path would still lie in the shared folder.
      QFile::remove(root.path() + "/DRIVER/CDM212364_Setup.exe");
    }
    // SetUp has shown the wizard for the first path; later ones find it closed by the path before.
    // Showing it has to begin again at state 100.
    if (!w->isVisible()) w->show();
    ASSERT_EQ(w->State(), 100);
    int plugged = 10;
    for (const Step& s : c.steps) {
      const int shown = next();
      // Has to be fatal, since the lookups below and the remaining steps make sense only on the
      // expected page.
      ASSERT_EQ(shown, s.page);
      EXPECT_EQ(buttons(), kLooks.at(s.page).buttons) << "page " << s.page;
      EXPECT_EQ(colour(), kLooks.at(s.page).colour) << "page " << s.page;
      const bool red = kLooks.at(s.page).colour == "red";
      EXPECT_EQ(recorder.beeps().back(), red ? platform::BeepKind::Error : platform::BeepKind::Information);
      if (s.press == 'P') {
        // The printer has to be in place before OK is pressed, because the ports are counted again
        // after that answer.
        ASSERT_NO_FATAL_FAILURE(plug(plugged++));
        press('O');
      } else {
        press(s.press);
      }
      if (s.press != '-') {
        // The answer is taken; every button waits for the next page.
        for (QPushButton* b : {w->BitBtn_OK, w->BitBtn_Ja, w->BitBtn_Nein, w->BitBtn_Abbrechen})
          EXPECT_FALSE(b->isEnabled() && w->isVisible());
      }
    }
    // The last answer closes the wizard at the next timer step. The checks that follow make sure
    // nothing of this run is carried into the next opening.
    EXPECT_EQ(next(), -1);
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->Timer_AssistentDruckersuchen->isActive());
    EXPECT_EQ(w->State(), 0);
    EXPECT_EQ(w->ConnectionKind, 0);
    EXPECT_EQ(w->DriverStarted, 0);
    EXPECT_EQ(w->PortsBefore, 0);
    EXPECT_EQ(w->InstallerPath, "");
    // Exactly one start is expected, also on the paths that come to page 19 a second time.
    if (c.installer) EXPECT_EQ(started, QStringList{root.path() + "/DRIVER/CDM212364_Setup.exe"});
    EXPECT_EQ(LinkHandle.load(), 0);
    EXPECT_TRUE(recorder.boxes().empty());
    recorder.clear();
  }
}

TEST_F(WizardTest, PeriodsLetTheWaitsRunAndTheProbeCountsUsablePorts) {
  FormServiceComPort->ComEnabled = 1;
  // Two ports far apart, so the probe has to go through the high numbers as well and skip the dead
  // links between them.
  ASSERT_NO_FATAL_FAILURE(plug(4));
  ASSERT_NO_FATAL_FAILURE(plug(200));
  for (Step s : std::vector<Step>{{0, 'J'}, {1, 'J'}}) {
    ASSERT_EQ(next(), s.page);
    press(s.press);
  }
  ASSERT_EQ(next(), 4);
  // Only the interval is checked; next() calls the slot itself and does not wait the 5 seconds.
  EXPECT_EQ(w->Timer_AssistentDruckersuchen->interval(), 5000);
  for (Step s : std::vector<Step>{{8, 'J'}, {14, 'J'}, {15, 'J'}, {17, 'O'}}) {
    ASSERT_EQ(next(), s.page);
    press(s.press);
  }
  ASSERT_EQ(next(), 18);
  EXPECT_EQ(w->Timer_AssistentDruckersuchen->interval(), 10000);
  ASSERT_EQ(next(), 19);
  EXPECT_EQ(w->PortsBefore, 2);
  // Back to the short period, so that an answer is picked up quickly.
  EXPECT_EQ(w->Timer_AssistentDruckersuchen->interval(), 100);
  // The installer's 30 seconds.
  press('O');
  ASSERT_EQ(next(), 20);
  // Nothing was plugged in between the two counts, so 2 before and 2 after means that no cable was
  // found.
  ASSERT_EQ(next(), 22);
  EXPECT_EQ(w->PortsAfter, 2);
  ASSERT_TRUE(testsupport::writeFile(root.path() + "/DRIVER/CDM212364_Setup.exe", "MZ"));
  w->StartInstaller = [](const QString&) { return true; };
  for (int p : {22, 23, 24}) {
    // Page 22 is already on screen from the check above, so next() is called only for 23 and 24.
    if (p != 22) ASSERT_EQ(next(), p);
    press('O');
  }
  ASSERT_EQ(next(), 25);
  // A single step instead of next(), which would run on to page 19 and pass over the state in
  // which the 30 seconds are set.
  w->Timer_AssistentDruckersuchenTimer();
  EXPECT_EQ(w->State(), 704);
  EXPECT_EQ(w->DriverStarted, 1);
  EXPECT_EQ(w->Timer_AssistentDruckersuchen->interval(), 30000);
  EXPECT_TRUE(w->Timer_AssistentDruckersuchen->isActive());
  w->StartInstaller = nullptr;
  w->done(0);
}

TEST_F(WizardTest, TheRealTimerRunsTheDialogueAndNeinOnTheFirstPageCloses) {
  ASSERT_TRUE(w->Timer_AssistentDruckersuchen->isActive());
  // Here the event loop runs and the wizard's own timer does the steps. Nein stays hidden until
  // page 0 is shown.
  ASSERT_TRUE(pumpUntil([&] { return !w->BitBtn_Nein->isHidden(); }, 3000));
  EXPECT_EQ(page(), 0);
  EXPECT_EQ(w->windowTitle(), "Assistent");
  w->BitBtn_Nein->click();
  ASSERT_TRUE(pumpUntil([&] { return !w->isVisible(); }, 3000));
  EXPECT_FALSE(w->Timer_AssistentDruckersuchen->isActive());
}

TEST_F(WizardTest, SwitchingThePortsOnWritesTheSettingsAndTheSummary) {
  FormServiceComPort->ComEnabled = 0;
  FormServiceComPort->Lan1.Active = 1;
  FormServiceComPort->Lan1.Names[3] = "ei3";
  FormServiceComPort->Lan2.Port = "4711";
  const QString ini = config("Rivezu50.ini");
  // An older file with the setting at 0 and a section the program does not write, to tell a full
  // rewrite from a change in place.
  ASSERT_TRUE(platform::saveTextList(ini, {"[Sprache]", "Deutsch", "[FormServiceComPort->CheckBox_OnRS232->Checked]",
                                           "0", "[Farbe]", "12"}));
  QSignalSpy changed(w, &W::connectionSettingsChanged);
  for (Step s : std::vector<Step>{{0, 'J'}, {1, 'N'}, {2, 'J'}, {4, '-'}}) {
    ASSERT_EQ(next(), s.page);
    press(s.press);
  }
  // Page 4 alone changes nothing; the settings are switched, written and announced by the step
  // that shows page 5.
  EXPECT_EQ(FormServiceComPort->ComEnabled, 0);
  ASSERT_EQ(next(), 5);
  EXPECT_EQ(w->Timer_AssistentDruckersuchen->interval(), 5000);
  EXPECT_EQ(FormServiceComPort->ComEnabled, 1);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(mainWindow().FrameService()->Label_Kommunikation->text(), "COM + LAN1");
  QStringList lines;
  ASSERT_TRUE(platform::loadTextList(ini, lines));
  // The whole file is written anew, in its fixed layout.
  EXPECT_EQ(lines.size(), 81);
  EXPECT_EQ(lines.value(0), "[Form_Sprachen->PfadFileName]");
  EXPECT_FALSE(lines.contains("[Farbe]"));
  EXPECT_EQ(lines.count("[FormServiceComPort->CheckBox_OnRS232->Checked]"), 1);
  const auto value = [&](const QString& key, int i = 0) { return lines.value(lines.indexOf(key) + 1 + i); };
  EXPECT_EQ(value("[FormServiceComPort->CheckBox_OnRS232->Checked]"), "1");
  EXPECT_EQ(value("[FormServiceComPort->CheckBox_OnLAN1->Checked]"), "1");
  EXPECT_EQ(value("[FormServiceComPort->CheckBox_OnLAN2->Checked]"), "0");
  // The names follow one key as consecutive lines, so Names[3] is the fourth line after it.
  EXPECT_EQ(value("[FormServiceComPort->Edit_DruckerNameLAN1[10]->Text]", 3), "ei3");
  EXPECT_EQ(value("[FormServiceComPort->Edit_PortLAN2->Text]"), "4711");
  // Page 5 has no button: neither Esc nor a close can cut the change short.
  QTest::keyClick(w, Qt::Key_Escape);
  w->close();
  EXPECT_TRUE(w->isVisible());
  // Page 7 and not 6, because this path answered for the interface box.
  EXPECT_EQ(next(), 7);
  QTest::keyClick(w, Qt::Key_Return);
  EXPECT_EQ(next(), -1);
}

TEST_F(WizardTest, SummaryOfTheEnabledInterfaces) {
  // Indexed by the bits set below: COM counts 4, LAN1 2 and LAN2 1. For example 6 is COM and LAN1
  // without LAN2, "COM + LAN1".
  const char* texts[] = {"-", "LAN2", "LAN1", "LAN1 + LAN2", "COM", "COM + LAN2", "COM + LAN1", "COM + LAN1 + LAN2"};
  for (int bits = 0; bits < 8; ++bits) {
    ConnectionSettings s;
    s.ComEnabled = (bits & 4) ? 1 : 0;
    s.Lan1.Active = (bits & 2) ? 1 : 0;
    s.Lan2.Active = (bits & 1) ? 1 : 0;
    EXPECT_EQ(ConnectionSummaryText(s), texts[bits]) << bits;
  }
}

TEST_F(WizardTest, AbbrechenClosesEveryPageAndKeepsTheSettings) {
  FormServiceComPort->ComEnabled = 0;
  const QString ini = config("Rivezu50.ini");
  QSignalSpy changed(w, &W::connectionSettingsChanged);
  // Abbrechen at the n-th page of the ports-off path, and on the first
  // questions of the others.
  const std::vector<std::vector<Step>> paths = {
      {{0, 'J'}, {1, 'A'}},
      {{0, 'J'}, {1, 'N'}, {2, 'A'}},
      {{0, 'J'}, {1, 'N'}, {2, 'N'}, {3, 'A'}},
      {{0, 'J'}, {1, 'J'}, {4, 'A'}},
  };
  for (const auto& path : paths) {
    if (!w->isVisible()) w->show();
    for (const Step& s : path) {
      ASSERT_EQ(next(), s.page);
      press(s.press);
    }
    // Abbrechen closes at once, without the further timer step that Nein and OK need.
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->State(), 0);
    EXPECT_FALSE(w->Timer_AssistentDruckersuchen->isActive());
    EXPECT_EQ(w->ConnectionKind, 0);
  }
  // The last path cancels on page 4, the final moment before page 5 would have switched the ports
  // on.
  EXPECT_EQ(FormServiceComPort->ComEnabled, 0);
  EXPECT_EQ(changed.count(), 0);
  EXPECT_FALSE(QFile::exists(ini));
  EXPECT_EQ(mainWindow().FrameService()->Label_Kommunikation->text(), "-");
}

TEST_F(WizardTest, EscPressesTheCancelButtonOfThePage) {
  ASSERT_EQ(next(), 0);
  // Page 0 has Nein as its only cancel button.
  QTest::keyClick(w, Qt::Key_Escape);
  // Esc only records the answer here; the wizard closes in the next step.
  EXPECT_EQ(w->Answer, W::AnswerNein);
  EXPECT_EQ(next(), -1);
}

TEST_F(WizardTest, AnUnknownStateShowsTheErrorPageAndStays) {
  ASSERT_EQ(next(), 0);
  // The state is kept in the timer's "Tag" property, so a number without a step of its own can be
  // set from outside.
  w->Timer_AssistentDruckersuchen->setProperty("Tag", 1000);
  EXPECT_EQ(next(), 28);
  EXPECT_EQ(buttons(), "Abbrechen");
  EXPECT_EQ(colour(), "red");
  EXPECT_EQ(recorder.beeps().back(), platform::BeepKind::Error);
  EXPECT_EQ(w->State(), 1000);
  w->BitBtn_Abbrechen->click();
  EXPECT_FALSE(w->isVisible());
}

TEST_F(WizardTest, LanguageSectionsReplacePagesAndDashesBecomeEmptyLines) {
  EXPECT_EQ(W::PageSections().value(0), "[TextSTART_INFO]");
  EXPECT_EQ(W::PageSections().value(28), "[TextFEHLER_INFO]");
  // The dash entry becomes an empty line, while the empty entry ends the text, so what follows it
  // is dropped.
  w->SetPageFromSection(0, {"Info", " - ", "Kein Drucker.", "", "nie gezeigt"});
  ASSERT_EQ(next(), 0);
  EXPECT_EQ(w->Label_Top->text(), "Info");
  // Seven text lines joined by six line breaks: an empty one, the sentence and five empty ones
  // that fill the page.
  EXPECT_EQ(w->Memo->toPlainText(), QString("\nKein Drucker.\n\n\n\n\n"));
  EXPECT_EQ(w->Pages[0][1], "");
  // Ten entries for a page of eight: the title and "1" to "7" fit, so index 7 is the last one and
  // "8" and "9" are left out.
  w->SetPageFromSection(1, {"A", "1", "2", "3", "4", "5", "6", "7", "8", "9"});
  EXPECT_EQ(w->Pages[1][7], "7");
  w->BitBtn_Nein->click();
}

// The printer search opens the wizard only when nothing answers.
class SearchPage : public TFrame_DruckerCore {
 public:
  // Replaces the address and status threads, so that only the search thread does real work. It
  // sleeps between checks and ends once it is told to terminate.
  class Idle : public platform::WorkerThread {
   public:
    Idle() : WorkerThread("Idle") {}

   protected:
    void Execute() override {
      while (!Terminated()) QThread::msleep(2);
    }
  };
  SearchPage() {
    for (int k : {WorkerThreadKind::Address, WorkerThreadKind::Status}) SetThreadFactory(k, [] { return new Idle(); });
    // Reads the member at the time of the call, so a test can still change the settings after the
    // page is constructed.
    ReadConnectionSettings = [this] { return settings; };
  }
  void ShowSearchWizard() override {
    // Counted before exec(), which returns only when the wizard is closed; the test looks at the
    // count while it is open.
    ++wizardShown;
    Form_AssistentDruckersuchen->exec();
  }
  bool search() {
    if (ControlThread(WorkerThreadKind::Search, 1) != 1) return false;
    // Events must keep running during the wait, since the search thread may be waiting for the
    // wizard, which needs this thread's event loop.
    const bool ended = pumpUntil([this] { return ThreadOf(WorkerThreadKind::Search)->isFinished(); }, 20000);
    // All threads are stopped after a timeout too, before the page they belong to goes away.
    for (int k = 0; k < WorkerThreadKind::Count; ++k) ControlThread(k, 0);
    return ended;
  }
  ConnectionSettings settings;
  int wizardShown = 0;
};

TEST_F(WizardTest, SearchFindingANetworkPrinterOpensNoWizard) {
  // Closes the wizard that SetUp opened, so that only the search itself can bring it up.
  w->done(0);
  printersim::PrinterSim sim;
  ASSERT_TRUE(sim.startTcp());
  SearchPage page;
  page.settings.Lan1.Active = 1;
  page.settings.Lan1.Names[0] = "127.0.0.1";
  page.settings.Lan1.Port = QString::number(sim.tcpPort());
  ASSERT_TRUE(page.search());
  EXPECT_EQ(page.wizardShown, 0);
  EXPECT_EQ(page.Printers[0].Present, 1);
  EXPECT_EQ(page.Printers[0].Name, "127.0.0.1");
  EXPECT_EQ(page.Printers[0].Port, sim.tcpPort());
  EXPECT_EQ(page.Printers[29].Present, 0);
  sim.stop();
}

TEST_F(WizardTest, SearchFindingNothingWaitsForTheWizard) {
  w->done(0);
  SearchPage page;
  // Only serial ports are searched and no printer is plugged in, so nothing can answer.
  page.settings.ComEnabled = 1;
  // The user declines on the first page once it is shown.
  QTimer answer;
  bool sawPage0 = false;
  // The timer also fires inside the wizard's own exec() loop, which lets it answer while search()
  // has not yet returned.
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (w->isVisible() && !w->BitBtn_Nein->isHidden() && w->BitBtn_Nein->isEnabled()) {
      // State 101 is the first page waiting for its answer, and the dialog is modal because it was
      // opened by exec().
      sawPage0 = page.wizardShown == 1 && w->State() == 101 && w->isModal();
      // The search thread is still waiting for the wizard.
      sawPage0 = sawPage0 && !page.ThreadOf(WorkerThreadKind::Search)->isFinished();
      w->BitBtn_Nein->click();
    }
  });
  answer.start(20);
  ASSERT_TRUE(page.search());
  EXPECT_TRUE(sawPage0);
  EXPECT_EQ(page.wizardShown, 1);
  EXPECT_EQ(page.Printers[29].Name, "DUMMY");
  EXPECT_FALSE(w->isVisible());
}

}  // namespace
