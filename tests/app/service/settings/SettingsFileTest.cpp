// The program settings file: its layout, the reader's rules, and what the
// running program does with it at start and when it writes it again.
#include <QLabel>
#include "common/MainWindowAccess.h"
#include "common/UnreadableFiles.h"

#include "../../AppFixture.h"
#include "PrinterSim.h"
#include "app/printers/UnitAssistentDruckersuchen.h"
#include "app/service/ProgramSettingsFile.h"
#include "platform/TextList.h"

using servicepage::ParseProgramSettings;
using servicepage::ProgramSettings;
using servicepage::ProgramSettingsLines;

namespace {

// Fills the settings with distinct values, so a swapped index or a block written to the wrong
// place shows up in a comparison. Both LAN ports differ from the default 54321 for the same
// reason, and the ç and ü make the text encoding matter.
ProgramSettings sample() {
  ProgramSettings s;
  s.LanguagePath = QStringLiteral("/daten/LANGUAGE/Français.lng");
  // Inputs count from X2, so Comments[0] gets "Eingang X2 Türe" and Comments[4] "Eingang X6 Türe",
  // the text a later test asks UnitComment(4) for.
  for (int i = 0; i < servicepage::kCommentCount; ++i) s.Comments[i] = QStringLiteral("Eingang X%1 Türe").arg(i + 2);
  s.Connection.ComEnabled = 1;
  s.Connection.Lan1.Active = 1;
  s.Connection.Lan2.Active = 0;
  for (int k = 0; k < 10; ++k) {
    s.Connection.Lan1.Names[k] = QStringLiteral("drucker-%1.halle").arg(k);
    s.Connection.Lan1.Locations[k] = QStringLiteral("Halle %1").arg(k);
    // Only k = 0, 3, 6 and 9 get an address, the others stay empty. The gaps show that an empty
    // line inside a list keeps its place and neither ends the list nor moves the later names up.
    s.Connection.Lan2.Names[k] = k % 3 ? QString() : QStringLiteral("10.0.0.%1").arg(k);
    s.Connection.Lan2.Locations[k] = QStringLiteral("Stall %1").arg(k);
  }
  s.Connection.Lan1.Port = QStringLiteral("4001");
  s.Connection.Lan2.Port = QStringLiteral("4002");
  return s;
}

// Compares field by field. A field added to ProgramSettings has to be added here too, or the round
// trip test will not notice here that it was lost.
bool same(const ProgramSettings& a, const ProgramSettings& b) {
  auto lan = [](const struct_LAN& x, const struct_LAN& y) {
    return x.Active == y.Active && x.Names == y.Names && x.Locations == y.Locations && x.Port == y.Port;
  };
  return a.LanguagePath == b.LanguagePath && a.Comments == b.Comments &&
         a.Connection.ComEnabled == b.Connection.ComEnabled && lan(a.Connection.Lan1, b.Connection.Lan1) &&
         lan(a.Connection.Lan2, b.Connection.Lan2);
}

// Goes from settings to lines to disk and back twice: first the parsed values must equal the
// sample, then a second save from those parsed values must give the same bytes.
TEST(SettingsFileFormat, WrittenFileHas81LinesAndReadsBackByteForByte) {
  testsupport::ScopedDataRoot root;
  const QString path = root.path() + QStringLiteral("/Rivezu50.ini");
  const QStringList lines = ProgramSettingsLines(sample());
  ASSERT_EQ(lines.size(), 81);
  EXPECT_EQ(lines[0], "[Form_Sprachen->PfadFileName]");
  EXPECT_EQ(lines[15], "[FormServiceRedeRada50->Edit_RedeRada50_X4_Kommentar->Text]");
  EXPECT_EQ(lines[24], "[FormServiceComPort->Edit_DruckerNameLAN1[10]->Text]");
  EXPECT_EQ(lines[78], "[FormServiceComPort->Edit_PortLAN2->Text]");
  for (int block = 2; block < 81; block += 3)
    if (block < 24 || block > 78) EXPECT_TRUE(lines[block].isEmpty()) << block;
  ASSERT_TRUE(platform::saveTextList(path, lines));
  // The expected text below is split after \xe7 because a hex escape takes every hex digit that
  // follows, and the "a" of "ais" is one.
  const QByteArray bytes = testsupport::readFile(path);
  // Windows code page and CR LF: "ç" is one byte, every line ends in CR LF.
  EXPECT_TRUE(
      bytes.contains("Fran\xe7"
                     "ais.lng\r\n"));

  QStringList read;
  ASSERT_TRUE(platform::loadTextList(path, read));
  ProgramSettings back;
  const auto r = ParseProgramSettings(read, back);
  EXPECT_TRUE(r.languageSeen);
  EXPECT_TRUE(same(back, sample()));
  // Written from the parsed copy over the same path; the comparison uses the bytes read before
  // this save.
  ASSERT_TRUE(platform::saveTextList(path, ProgramSettingsLines(back)));
  EXPECT_EQ(testsupport::readFile(path), bytes);
}

TEST(SettingsFileFormat, DefaultsAreDotsAndTheStandardPort) {
  const ProgramSettings s;
  EXPECT_EQ(s.Comments[0], QString(26, '.'));
  EXPECT_EQ(s.Connection.Lan1.Port, "54321");
  EXPECT_EQ(s.Connection.Lan2.Port, "54321");
  EXPECT_EQ(s.Connection.ComEnabled, 0);
}

// Each case: lines of a file, then what the reader must have taken from it.
struct ReaderCase {
  const char* name;
  QStringList lines;
  // Gets settings that were at their defaults before the lines were parsed, so a default value
  // here means that the reader left the field alone.
  std::function<void(const ProgramSettings&)> check;
};

// Runs the reader on lines in memory, with no file or window involved. Several cases expect a
// refusal, which shows as the default staying: a port key without a value line after it, or one in
// lower case or with a leading space, leaves "54321".
TEST(SettingsFileReader, RuleTable) {
  const QString com = QStringLiteral("[FormServiceComPort->CheckBox_OnRS232->Checked]");
  const QString lan1 = QStringLiteral("[FormServiceComPort->CheckBox_OnLAN1->Checked]");
  const QString names1 = QStringLiteral("[FormServiceComPort->Edit_DruckerNameLAN1[10]->Text]");
  const QString port2 = QStringLiteral("[FormServiceComPort->Edit_PortLAN2->Text]");
  const QString x3 = QStringLiteral("[FormServiceViveZuru50->Edit_ViveZuru50_X3_Kommentar->Text]");
  const std::vector<ReaderCase> cases = {
      {"blocks without separators",
       {com, "1", lan1, "1", port2, "6000"},
       [](const ProgramSettings& s) {
         // Each key here directly follows the value before it, so the empty line between blocks is
         // not needed for reading.
         EXPECT_EQ(s.Connection.ComEnabled, 1);
         EXPECT_EQ(s.Connection.Lan1.Active, 1);
         EXPECT_EQ(s.Connection.Lan2.Port, "6000");
       }},
      {"unknown key and its lines are skipped up to the next key",
       {"[Fremd->Key]", "1", "[FormServiceComPort", lan1, "1", ""},
       [](const ProgramSettings& s) { EXPECT_EQ(s.Connection.Lan1.Active, 1); }},
      {"flag 2 reads as on", {com, "2", ""}, [](const ProgramSettings& s) { EXPECT_EQ(s.Connection.ComEnabled, 1); }},
      {"flag that is no number changes nothing",
       {com, "ja", ""},
       [](const ProgramSettings& s) { EXPECT_EQ(s.Connection.ComEnabled, 0); }},
      {"key on the last line is not taken",
       {"", port2},
       [](const ProgramSettings& s) { EXPECT_EQ(s.Connection.Lan2.Port, "54321"); }},
      {"later duplicate wins",
       {port2, "1", port2, "2"},
       [](const ProgramSettings& s) { EXPECT_EQ(s.Connection.Lan2.Port, "2"); }},
      {"keys match exactly, with case",
       {port2.toLower(), "1", " " + port2, "2", ""},
       [](const ProgramSettings& s) { EXPECT_EQ(s.Connection.Lan2.Port, "54321"); }},
      {"a list cut short takes the lines there are",
       {names1, "a", "b", "c"},
       [](const ProgramSettings& s) {
         EXPECT_EQ(s.Connection.Lan1.Names[0], "a");
         EXPECT_EQ(s.Connection.Lan1.Names[2], "c");
         // The input ended after three names; the reader must stop there and leave the remaining
         // entries empty.
         EXPECT_EQ(s.Connection.Lan1.Names[3], "");
       }},
      {"a list's value lines are taken as they stand, key-like or not",
       {names1, lan1, "0", "x", "", "", "", "", "", "", "", lan1, "1"},
       [](const ProgramSettings& s) {
         // The list takes exactly ten lines after its key: the key-like text, "0", "x" and seven
         // empty ones. The first LAN1 key is therefore just a name, and its "0" is Names[1].
         EXPECT_EQ(s.Connection.Lan1.Names[0], QStringLiteral("[FormServiceComPort->CheckBox_OnLAN1->Checked]"));
         // The 1 comes from the second LAN1 key, which follows the tenth value and is read as a
         // key again.
         EXPECT_EQ(s.Connection.Lan1.Active, 1);
       }},
      {"a comment is taken unchanged",
       {x3, "  mit Leerzeichen  ", ""},
       [](const ProgramSettings& s) {
         // X3 belongs to index 1, since the comments start with X2. The spaces at both ends must
         // survive, so values are not trimmed.
         EXPECT_EQ(s.Comments[1], "  mit Leerzeichen  ");
         EXPECT_EQ(s.Comments[0], QString(26, '.'));
       }},
  };
  for (const ReaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    // New settings for each case, so nothing carries over from the one before.
    ProgramSettings s;
    ParseProgramSettings(c.lines, s);
    c.check(s);
  }
}

// Reading turns any flag like 7 into 1, and the writer puts out that 1 and not the original text.
// Index 52 is the value line of the LAN2 flag, so a change to the file's layout moves it.
TEST(SettingsFileReader, FlagReadAsOnIsWrittenAsOne) {
  ProgramSettings s;
  ParseProgramSettings({"[FormServiceComPort->CheckBox_OnLAN2->Checked]", "7", ""}, s);
  EXPECT_EQ(ProgramSettingsLines(s).at(52), "1");
}

// ------------------------------------------------------------ in the program

class SettingsInProgram : public apptest::AppFixture {
 protected:
  // Starts the program with the wizard counted instead of shown.
  void startCountingWizard() {
    // Does the start step by step because the hook has to be in place after the windows exist but
    // before the main window is shown and the startup search can ask for the wizard. An ASSERT
    // that fails in here leaves only this helper, not the calling test.
    CreateWindows();
    ASSERT_NE(Form_Main, nullptr);
    mainWindow().FrameDrucker()->RunSearchWizard = [this] { ++wizardRuns; };
    QPointer<Thread_Startup> startup = mainWindow().StartupThread();
    Form_Main->show();
    // The thread object may be deleted once it is done, so a pointer that has become null counts
    // as finished too.
    ASSERT_TRUE(apptest::pumpUntil([&] { return startup.isNull() || startup->isFinished(); }));
    waitForStartupSearch();
  }
  QString file() const { return config(QStringLiteral("Rivezu50.ini")); }
  // Raised by the hook that stands in for the wizard; stays 0 when the start never asks for it.
  int wizardRuns = 0;
};

TEST_F(SettingsInProgram, StartAppliesTheFileAndARewriteKeepsItUnchanged) {
  ProgramSettings s = sample();
  s.LanguagePath.clear();
  s.Connection.ComEnabled = 0;
  // LAN2 is the only connection switched on and its names are emptied below, so no active
  // connection names a printer. The LAN1 names stay in the file and must survive the rewrite
  // although LAN1 is off.
  s.Connection.Lan1.Active = 0;
  s.Connection.Lan2.Active = 1;
  for (auto& n : s.Connection.Lan2.Names) n.clear();
  ASSERT_TRUE(platform::saveTextList(file(), ProgramSettingsLines(s)));
  const QByteArray before = testsupport::readFile(file());
  start();
  ASSERT_NE(FormServiceComPort, nullptr);
  EXPECT_EQ(FormServiceComPort->Lan1.Names[9], "drucker-9.halle");
  EXPECT_EQ(FormServiceComPort->Lan2.Locations[4], "Stall 4");
  EXPECT_EQ(FormServiceComPort->Lan1.Port, "4001");
  EXPECT_EQ(mainWindow().FrameService()->Label_Kommunikation->text(), "LAN2");
  EXPECT_EQ(mainWindow().FrameService()->UnitComment(4), "Eingang X6 Türe");
  EXPECT_EQ(mainWindow().FrameService()->SaveSettingsFile(), 0);
  EXPECT_EQ(testsupport::readFile(file()), before);
}

// Sets the values in the open form, saves, and destroys the windows. The second start builds new
// ones, so what is checked then has come through the file.
TEST_F(SettingsInProgram, RestartKeepsTheNetworkNames) {
  start();
  FormServiceComPort->Lan1.Active = 1;
  FormServiceComPort->Lan1.Names[3] = "eier-4";
  FormServiceComPort->Lan1.Locations[3] = "Packstelle";
  ASSERT_EQ(mainWindow().FrameService()->SaveSettingsFile(), 0);
  DestroyWindows();
  start();
  EXPECT_EQ(FormServiceComPort->Lan1.Active, 1);
  EXPECT_EQ(FormServiceComPort->Lan1.Names[3], "eier-4");
  EXPECT_EQ(FormServiceComPort->Lan1.Locations[3], "Packstelle");
  EXPECT_EQ(mainWindow().FrameService()->Label_Kommunikation->text(), "LAN1");
}

TEST_F(SettingsInProgram, NoFileLeavesDefaultsAndTheSummaryAlone) {
  start();
  QFile::remove(file());
  // A marker text: if loading touched the summary in spite of the missing file, it would be gone.
  mainWindow().FrameService()->Label_Kommunikation->setText("unverändert");
  EXPECT_EQ(mainWindow().FrameService()->LoadSettingsFile(), -1);
  EXPECT_EQ(mainWindow().FrameService()->Label_Kommunikation->text(), "unverändert");
  EXPECT_EQ(FormServiceComPort->Lan1.Port, "54321");
}

// What the start cannot read is not taken, and nothing waits on it. A plain
// file that is too large may still hold the user's settings: a later save
// does not replace it with the defaults shown in their place, and says so
// with its error beep. A FIFO or a device holds no settings: a save puts the
// file in its place.
TEST_F(SettingsInProgram, WhatTheStartCannotReadIsReplacedOnlyWhenItHoldsNoSettings) {
  ProgramSettings saved;
  saved.Connection.Lan1.Names[0] = "drucker-a";
  // Well-formed content in the program's own encoding and line ends, with one printer name that
  // would be recognised if the start took it.
  const QByteArray good = platform::encodeWindows1252(ProgramSettingsLines(saved).join("\r\n") + "\r\n");
  for (const testsupport::UnreadableCase& c : testsupport::unreadableCases()) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.place(file(), good, platform::kTextListMaxBytes));
    const QFileInfo before(file());
    start();
    // Empty is the default; "drucker-a" here would mean that the file had been read after all.
    EXPECT_EQ(FormServiceComPort->Lan1.Names[0], "");
    recorder.clear();
    if (c.regularFile) {
      EXPECT_EQ(mainWindow().FrameService()->SaveSettingsFile(), -1);
      EXPECT_TRUE(mainWindow().FrameService()->SettingsFailureText().contains("kann aber nicht gelesen werden"));
      EXPECT_EQ(QFileInfo(file()).size(), before.size());
    } else {
      EXPECT_EQ(mainWindow().FrameService()->SaveSettingsFile(), 0);
      // isFile() follows a link to its target, so the link itself has to be ruled out separately.
      EXPECT_TRUE(QFileInfo(file()).isFile() && !QFileInfo(file()).isSymLink());
    }
    DestroyWindows();
    // Clears the path for the next case, which puts its own kind of file there.
    QFile::remove(file());
  }
}

TEST_F(SettingsInProgram, AFailedWriteIsReportedAndLeavesNoFile) {
  start();
  // The configuration folder replaced by a file: nothing can be written.
  QDir(root.path() + "/CONFIG").removeRecursively();
  ASSERT_TRUE(testsupport::writeFile(root.path() + "/CONFIG", "kein Ordner"));
  recorder.clear();
  EXPECT_EQ(mainWindow().FrameService()->SaveSettingsFile(), -1);
  EXPECT_TRUE(mainWindow().FrameService()->SettingsFailureText().startsWith(
      "Die Daten können nicht gespeichert werden (Fehler -1):\n"));
  EXPECT_TRUE(mainWindow().FrameService()->SettingsFailureText().contains("kann nicht angelegt werden"));
  // The file standing in the folder's place must be untouched: a save may not remove it to create
  // the folder.
  EXPECT_EQ(testsupport::readFile(root.path() + "/CONFIG"), "kein Ordner");
}

// A save writes the whole file, not only the changed flag. The printer and the comment survive
// only if the start has loaded them into the program first.
TEST_F(SettingsInProgram, WizardSwitchingTheSerialPortsOnKeepsTheNetworkPrinters) {
  ProgramSettings s;
  s.Connection.Lan1.Active = 1;
  s.Connection.Lan1.Names[0] = "drucker-a";
  s.Comments[2] = "Lichtschranke";
  ASSERT_TRUE(platform::saveTextList(file(), ProgramSettingsLines(s)));
  start();
  // What the wizard does when the user lets it switch the serial ports on.
  FormServiceComPort->ComEnabled = 1;
  ASSERT_EQ(mainWindow().FrameService()->SaveSettingsFile(), 0);
  // Starts from defaults, so the name and the comment checked below can only come from the saved
  // file.
  ProgramSettings back;
  QStringList lines;
  ASSERT_TRUE(platform::loadTextList(file(), lines));
  ParseProgramSettings(lines, back);
  EXPECT_EQ(back.Connection.ComEnabled, 1);
  EXPECT_EQ(back.Connection.Lan1.Active, 1);
  EXPECT_EQ(back.Connection.Lan1.Names[0], "drucker-a");
  EXPECT_EQ(back.Comments[2], "Lichtschranke");
}

TEST_F(SettingsInProgram, SavedNetworkPrinterIsPolledAtStartWithoutTheWizard) {
  printersim::PrinterSim sim;
  // Has to come before the settings are written, since the port that goes into the file is known
  // only once the simulator listens.
  ASSERT_TRUE(sim.startTcp());
  ProgramSettings s;
  s.Connection.Lan1.Active = 1;
  s.Connection.Lan1.Names[0] = "127.0.0.1";
  s.Connection.Lan1.Locations[0] = "Halle Nord";
  s.Connection.Lan1.Port = QString::number(sim.tcpPort());
  ASSERT_TRUE(platform::saveTextList(file(), ProgramSettingsLines(s)));
  const QByteArray before = testsupport::readFile(file());

  startCountingWizard();
  TFrame_Drucker* d = mainWindow().FrameDrucker();
  EXPECT_EQ(wizardRuns, 0);
  {
    // The page's threads use the printer table as well, so it is read under the lock. The block
    // ends the lock before the event loop is pumped again.
    PrinterLockGuard lock(*d);
    EXPECT_EQ(d->Printers[0].Present, 1);
    EXPECT_EQ(d->Printers[0].Name, "127.0.0.1");
  }
  EXPECT_EQ(d->RowControls[0].Location->text().trimmed(), "Halle Nord");
  // The status poller keeps asking the printer.
  const int seen = sim.commandLog().size();
  // Counting from here leaves out the commands of the startup search, which is over by now; a new
  // one has to come from polling.
  EXPECT_TRUE(apptest::pumpUntil([&] { return sim.commandLog().size() > seen; }, 10000));
  // The windows go before the comparison, so a write while closing would be noticed too, and
  // before the simulator, which is local to this test and still being polled.
  DestroyWindows();
  EXPECT_EQ(testsupport::readFile(file()), before);
  sim.stop();
}

}  // namespace
