#include "DownloadFixture.h"
#include "common/PrinterConnectionKinds.h"

#include "platform/MessageService.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <optional>
#include <string>
#include <thread>

namespace {

using Fill = std::function<void(TFrame_Drucktext&)>;

TEST(GroupFileHeaderTest, VersionsCountsAndNames) {
  QTemporaryDir dir;
  struct Case {
    const char* what;
    QStringList lines;
    int k;
    int result, type, count, maxLength, d1, d2;
    QString name;
  };
  auto names = [](int n) {
    QStringList l;
    for (int i = 1; i <= n; ++i) l << QStringLiteral("T%1.w56").arg(i);
    return l;
  };
  QStringList v2 = QStringList{"V02.00", "a", "b", "c"} + names(32) + QStringList{""};
  const std::vector<Case> cases = {
      {"V02.00 is 32 texts of type 0", v2, 31, 0, 0, 32, 490, 0, 0, "T32.w56"},
      {"V03.00 type from line 1", QStringList{"V03.00", "30", "x", "2"} + names(2) + QStringList{""}, 1, 0, 30, 2, 490,
       0, 0, "T2.w56"},
      {"V03.00 type not a number is 0", QStringList{"V03.00", "?", "x", "1"} + names(1) + QStringList{""}, 0, 0, 0, 1,
       490, 0, 0, "T1.w56"},
      {"V04.00", QStringList{"V04.00", "40", "x", "1"} + names(1) + QStringList{"", "", ""}, 0, 0, 40, 1, 490, 0, 0,
       "T1.w56"},
      {"V05.00", QStringList{"V05.00", "n", "10", "x", "2", "600", "3", "", ""} + names(2) + QStringList{""}, 0, 0, 10,
       2, 600, 3, 0, "T1.w56"},
      {"V06.00", QStringList{"V06.00", "n", "20", "x", "1", "550", "2", "4", "", ""} + names(1) + QStringList{""}, 0,
       0, 20, 1, 550, 2, 4, "T1.w56"},
      {"wrong line count", QStringList{"V03.00", "0", "x", "2"} + names(2), 0, -1, -1, -1, 0, 0, 0, ""},
      {"k not below N", QStringList{"V03.00", "0", "x", "1"} + names(1) + QStringList{""}, 1, -1, -1, -1, 0, 0, 0, ""},
      {"empty group has no text 0", QStringList{"V03.00", "0", "x", "0", ""}, 0, -1, -1, -1, 0, 0, 0, ""},
      {"negative k", QStringList{"V03.00", "0", "x", "1"} + names(1) + QStringList{""}, -1, -1, -1, -1, 0, 0, 0, ""},
      {"unknown version", QStringList{"V07.00", "0", "x", "1", "T1.w56", ""}, 0, -1, -1, -1, 0, 0, 0, ""},
      {"count not a number", QStringList{"V03.00", "0", "x", "zwei", "T1.w56", ""}, 0, -1, -1, -1, 0, 0, 0, ""},
      {"count at the int limit", QStringList{"V06.00", "n", "20", "x", "2147483647", "550", "2", "4", "", ""} +
                                     names(1) + QStringList{""},
       0, -1, -1, -1, 0, 0, 0, ""},
      {"V03.00 count at the int limit", QStringList{"V03.00", "0", "x", "2147483647", "T1.w56", ""}, 0, -1, -1, -1,
       0, 0, 0, ""},
      {"name with a folder part", QStringList{"V03.00", "0", "x", "1", "..\\..\\etc\\passwd", ""}, 0, -1, -1, -1, 0,
       0, 0, ""},
      {"name with a slash", QStringList{"V03.00", "0", "x", "1", "/etc/passwd", ""}, 0, -1, -1, -1, 0, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = dir.filePath("g.gw5");
    ASSERT_TRUE(testsupport::writeFile(path, c.lines.join("\r\n").toLatin1() + "\r\n"));
    int type = 7, count = 7, len = 7, d1 = 7, d2 = 7;
    QString text = "stale";
    EXPECT_EQ(ReadGroupFileHeader(path, c.k, type, count, len, d1, d2, &text), c.result);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(len, c.maxLength);
    EXPECT_EQ(d1, c.d1);
    EXPECT_EQ(d2, c.d2);
    EXPECT_EQ(text, c.name.isEmpty() ? QString() : dir.path() + "/" + c.name);
  }
  int type = 0, count = 0, len = 0, d1 = 0, d2 = 0;
  EXPECT_EQ(ReadGroupFileHeader(dir.filePath("none.gw5"), 0, type, count, len, d1, d2, nullptr), -1);
  EXPECT_EQ(type, -1);
  // The head of an empty group reads when no text path is asked for.
  ASSERT_TRUE(testsupport::writeFile(dir.filePath("e.gw5"), "V03.00\r\n10\r\nx\r\n0\r\n\r\n"));
  EXPECT_EQ(ReadGroupFileHeader(dir.filePath("e.gw5"), 0, type, count, len, d1, d2, nullptr), 0);
  EXPECT_EQ(type, 10);
  EXPECT_EQ(count, 0);
}

TEST(PrinterNamesTest, SlotLayouts) {
  testsupport::ScopedDataRoot root;
  TestTable t;
  Thread_DownloadDT th(t, -1);
  th.TextSlots = 96;
  EXPECT_EQ(th.PrinterName(40, ".PAM"), "DATA1\\DT008.PAM");
  EXPECT_EQ(th.PrinterName(1, "D2.DAM"), "DATA0\\DT001D2.DAM");
  EXPECT_EQ(th.PrinterZipName(40), "BACKUP1\\DT008.ZIP");
  EXPECT_EQ(th.GroupFolder(), "BACKUP0\\");
  th.TextSlots = 32;
  EXPECT_EQ(th.PrinterName(40, ".PAM"), "DT008.PAM");
  EXPECT_EQ(th.PrinterZipName(32), "DT032.ZIP");
  EXPECT_EQ(th.GroupFolder(), "");
}

// ---- whole downloads ----------------------------------------------------------

class NetworkDownload : public DownloadTest {
 protected:
  void SetUp() override { startPrinter(false); }
};

TEST_F(NetworkDownload, FirstDownloadWritesEveryPartAndASecondOneOnlyTheGroup) {
  const QString group = writeGroup(0, {Fill(oneText), Fill(otherText)});
  EXPECT_EQ(download(group), "OK");
  EXPECT_EQ(t.SaveResult.load(), 1);

  // Every part of text 1, the ident file deleted first and written last.
  const int del = at("DEL DATA0\\DT001.CRC"), pam = at("DOWNLOADB DATA0\\DT001.PAM"),
            r56 = at("DOWNLOADB DATA0\\DT001.R56"), copy = at("COPY DATA0\\DT001.R56 DATA0\\DT001.B56"),
            zip = at("DOWNLOADB BACKUP0\\DT001.ZIP"), crc = at("DOWNLOADB DATA0\\DT001.CRC");
  EXPECT_GE(at("DEL BACKUP0\\GROUP.GW5"), 0);
  EXPECT_LT(at("DEL BACKUP0\\GROUP.GW5"), del);
  EXPECT_LT(del, pam);
  EXPECT_LT(pam, r56);
  EXPECT_LT(r56, copy);
  EXPECT_LT(copy, zip);
  EXPECT_LT(zip, crc);
  EXPECT_LT(crc, at("DEL DATA0\\DT002.CRC"));
  EXPECT_EQ(count("DOWNLOADB DATA0\\DT001.D"), 0) << "no date files for a text without dates";
  // The plain group file under the archive name, then count, reload, stop.
  EXPECT_EQ(sim.file("BACKUP0\\GROUP.ZIP").value_or(""), testsupport::readFile(group));
  EXPECT_LT(at("DOWNLOADB DATA0\\DT002.CRC"), at("DOWNLOADB BACKUP0\\GROUP.ZIP"));
  EXPECT_EQ(printer.get().maxdt, 2);
  EXPECT_EQ(printer.get().reloads, 1);
  EXPECT_EQ(log().last(), "ENABLE 0");
  EXPECT_EQ(log()[log().size() - 2], "STATUS 0 60 " + word);
  EXPECT_EQ(state.get().state, 60);
  // The printer's ident copy is the local one.
  EXPECT_EQ(sim.file("DATA0\\DT001.CRC").value_or(""),
            testsupport::readFile(t.TmpFolder() + "DT001.CRC"));

  // Nothing changed: only the group file travels, no reload.
  EXPECT_EQ(download(group), "OK");
  EXPECT_EQ(count("DOWNLOADB DATA"), 0);
  EXPECT_EQ(count("DOWNLOADB BACKUP0\\DT"), 0);
  EXPECT_EQ(count("DEL DATA0\\DT00"), 0);
  EXPECT_EQ(count("DOWNLOADB BACKUP0\\GROUP.ZIP"), 1);
  EXPECT_EQ(count("RELOAD"), 0);
  EXPECT_EQ(count("MAXDT 2"), 0);
  EXPECT_EQ(state.get().state, 60);
}

TEST_F(NetworkDownload, ChangedDateElementOneSendsOnlyItsFilesAndTheImage) {
  const QString group = writeGroup(0, {Fill(filefixtures::fillTwoDates)});
  ASSERT_EQ(download(group), "OK");
  EXPECT_EQ(count("DOWNLOADB DATA0\\DT001D0.DAM"), 1);
  EXPECT_EQ(count("DOWNLOADB DATA0\\DT001D1.D56"), 1);
  EXPECT_EQ(count("DOWNLOADB DATA0\\DT001.B56"), 1) << "a text with dates sends its static image";
  EXPECT_EQ(count("COPY"), 0);

  // The printer's copy differs in words 4 and 5 only (date element 1).
  QList<QByteArray> words = sim.file("DATA0\\DT001.CRC").value_or("").simplified().split(' ');
  ASSERT_EQ(words.size(), 11);
  words[4] = "00000001";
  words[5] = "00000002";
  sim.setFile("DATA0\\DT001.CRC", words.join("\r\n") + "\r\n");
  ASSERT_EQ(download(group), "OK");
  EXPECT_LT(at("DEL DATA0\\DT001.CRC"), at("DEL DATA0\\DT001D1.DAM"));
  EXPECT_LT(at("DEL DATA0\\DT001D1.DAM"), at("DOWNLOADB DATA0\\DT001D1.DAM"));
  EXPECT_LT(at("DOWNLOADB DATA0\\DT001D1.DAM"), at("DOWNLOADB DATA0\\DT001D1.D56"));
  EXPECT_LT(at("DOWNLOADB DATA0\\DT001D1.D56"), at("DOWNLOADB DATA0\\DT001.R56"));
  EXPECT_LT(at("DOWNLOADB DATA0\\DT001.R56"), at("DOWNLOADB BACKUP0\\DT001.ZIP"));
  EXPECT_LT(at("DOWNLOADB BACKUP0\\DT001.ZIP"), at("DOWNLOADB DATA0\\DT001.CRC"));
  for (const char* absent : {"DOWNLOADB DATA0\\DT001.PAM", "DOWNLOADB DATA0\\DT001.B56", "DOWNLOADB DATA0\\DT001D0",
                             "DEL DATA0\\DT001D0", "COPY"})
    EXPECT_EQ(count(absent), 0) << absent;
  EXPECT_EQ(count("RELOAD"), 1);
}

// Group B after group A through the same temporary folder: B's text has no
// date, so nothing of A's dates may travel with it or stay on the printer.
TEST_F(NetworkDownload, AGroupWithoutDatesAfterOneWithDatesLeavesNoDateFileOnThePrinter) {
  ASSERT_EQ(download(writeGroup(0, {Fill(filefixtures::fillTwoDates)})), "OK");
  ASSERT_TRUE(sim.file("DATA0\\DT001D1.DAM").has_value());
  ASSERT_EQ(download(writeGroup(0, {Fill(oneText)})), "OK");
  EXPECT_EQ(count("DOWNLOADB DATA0\\DT001D"), 0) << log().join(' ').toStdString();
  for (int k = 0; k < 4; ++k)
    EXPECT_FALSE(sim.file(QByteArray("DATA0\\DT001D") + QByteArray::number(k) + ".DAM").has_value()) << k;
  EXPECT_EQ(count("COPY DATA0\\DT001.R56 DATA0\\DT001.B56"), 1);
}

TEST_F(NetworkDownload, OldSixWordIdentOnThePrinterSendsEverything) {
  const QString group = writeGroup(0, {Fill(oneText)});
  ASSERT_EQ(download(group), "OK");
  QList<QByteArray> words = sim.file("DATA0\\DT001.CRC").value_or("").simplified().split(' ');
  ASSERT_EQ(words.size(), 11);
  sim.setFile("DATA0\\DT001.CRC", words.mid(0, 6).join("\r\n") + "\r\n");
  ASSERT_EQ(download(group), "OK");
  for (const char* sent : {"DOWNLOADB DATA0\\DT001.PAM", "DOWNLOADB DATA0\\DT001.R56", "COPY DATA0\\DT001.R56",
                           "DOWNLOADB BACKUP0\\DT001.ZIP", "DOWNLOADB DATA0\\DT001.CRC"})
    EXPECT_EQ(count(sent), 1) << sent;
}

TEST_F(NetworkDownload, TooManyDateElementsShowsTheBoxOnTheGuiThreadAndFails) {
  platform::ScopedMessageRecorder boxes;
  t.Printers[slot].MaxDateFields = 1;
  const QString group = writeGroup(0, {Fill(filefixtures::fillTwoDates)});
  EXPECT_EQ(download(group), "FEHLER");
  EXPECT_EQ(t.SaveResult.load(), -1);
  const auto shown = boxes.boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Der Printer unterstützt nicht so viele Datumsfelder.");
  EXPECT_EQ(shown[0].caption, "Rivezu50 - Redad AG");
  EXPECT_TRUE(shown[0].onGuiThread);
  EXPECT_EQ(count("DEL DATA0\\DT001.CRC"), 0) << "nothing deleted for the refused text";
  // The failed sequence still stops the printer and restores its switch.
  EXPECT_EQ(log().last(), "ENABLE 0");
  EXPECT_EQ(log()[log().size() - 2], "STATUS 0 60 " + word);
}

TEST_F(NetworkDownload, ABrokenTransferLeavesTheIdentMissingAndStopsThePrinter) {
  const QString group = writeGroup(0, {Fill(oneText), Fill(otherText)});
  state.edit([](printersim::SimPrinterState::Values& v) {
    v.state = 80;
    v.enable = 1;
  });
  // The second file of text 2 (its print image) is refused for good.
  sim.addFault({"DOWNLOADB", printersim::FaultAction::Reply, 5, -1, "Fehler 1"});
  EXPECT_EQ(download(group), "FEHLER");
  EXPECT_EQ(t.SaveResult.load(), -1);
  EXPECT_TRUE(sim.file("DATA0\\DT001.CRC").has_value()) << "text 1 is complete";
  EXPECT_FALSE(sim.file("DATA0\\DT002.CRC").has_value()) << "text 2 must be sent in full next time";
  EXPECT_EQ(count("RELOAD"), 0);
  // Stop and the enable state read by this run (1).
  EXPECT_EQ(log().last(), "ENABLE 1");
  EXPECT_EQ(log()[log().size() - 2], "STATUS 0 60 " + word);
  EXPECT_EQ(state.get().state, 60);
}

// The thread that writes the texts' files ahead dies of an exception (a
// failed allocation, say) before text n: the line waiting for that text ends
// the download with a failure and gives the printer back its state and switch.
TEST_F(NetworkDownload, APreparingThreadThatDiesFailsTheDownloadAndRestoresThePrinter) {
  const QString group = writeGroup(0, {Fill(oneText), Fill(otherText)});
  for (int n : {1, 2}) {
    SCOPED_TRACE(n);
    state.edit([](printersim::SimPrinterState::Values& v) {
      v.state = 80;
      v.enable = 1;
    });
    sim.removeFile("DATA0\\DT001.CRC");
    sim.removeFile("DATA0\\DT002.CRC");
    EXPECT_EQ(download(group, [n](Thread_DownloadDT& th) {
                th.OnPrepareText = [n](int text) {
                  if (text == n) throw std::bad_alloc();
                };
              }),
              "FEHLER");
    EXPECT_EQ(t.SaveResult.load(), -1);
    EXPECT_EQ(sim.file("DATA0\\DT001.CRC").has_value(), n == 2);
    EXPECT_FALSE(sim.file("DATA0\\DT002.CRC").has_value());
    EXPECT_EQ(log().last(), "ENABLE 1");
    EXPECT_EQ(state.get().state, 60);
    EXPECT_EQ(state.get().enable, 1);
  }
}

// A connection cut in the middle of a download: one new connection gives the
// printer back its state and switch; when even that fails, and the printer
// asked on one more does not answer, the row says so.
TEST_F(NetworkDownload, ACutConnectionIsReopenedOnceToStopThePrinterAndRestoreItsSwitch) {
  const QString group = writeGroup(0, {Fill(oneText), Fill(otherText)});
  struct Case {
    const char* what;
    std::vector<printersim::Fault> faults;
    QString outcome;
    int state;
    int enable;
    int connections;
  } const cases[] = {
      {"cut in a file's closing reply",
       {{"DOWNLOADB.END", printersim::FaultAction::Cut, 3, 1, {}, 0}},
       "FEHLER", 60, 1, 2},
      {"cut in a status reply",
       {{"STATUS", printersim::FaultAction::Cut, 3, 1, {}, 1}},
       "FEHLER", 60, 1, 2},
      // The printer takes the status but its answer never arrives, nor the
      // answer to the query whether it took it: the switch stays off and the
      // row says that the printer could not be given back.
      {"cut, and the new connection cut at once",
       {{"DOWNLOADB.END", printersim::FaultAction::Cut, 3, 1, {}, 0},
        {"STATUS", printersim::FaultAction::Cut, 4, -1, {}, 0}},
       printers::PrinterWayBack::LeftOutWord(), 60, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    freshPrinter();
    for (const auto& f : c.faults) sim.addFault(f);
    const int connectionsBefore = sim.connectionCount();
    ASSERT_EQ(t.ConnectPrinter(slot), 1);
    // Without waiting for a printer that goes silent: a printer that cuts
    // every state reply would be asked again for that long.
    EXPECT_EQ(download(group, [](Thread_DownloadDT& th) { th.WayBackPatienceMs = 0; }), c.outcome);
    EXPECT_EQ(t.SaveResult.load(), -1);
    EXPECT_EQ(sim.connectionCount(), connectionsBefore + c.connections) << "one new connection, no more";
    EXPECT_EQ(state.get().state, c.state);
    EXPECT_EQ(state.get().enable, c.enable);
    if (c.outcome == "FEHLER") {
      EXPECT_EQ(log().last(), "ENABLE 1");
      EXPECT_EQ(log()[log().size() - 2], "STATUS 0 60 " + word);
    }
    t.DisconnectPrinter();
  }
}

TEST_F(NetworkDownload, APrinterThatWasInErrorStateIsEnabledAfterSuccess) {
  const QString group = writeGroup(0, {Fill(oneText)});
  state.edit([](printersim::SimPrinterState::Values& v) { v.state = 80; });
  EXPECT_EQ(download(group), "OK");
  EXPECT_EQ(log().last(), "ENABLE 1");
  EXPECT_EQ(state.get().enable, 1);
}

TEST_F(NetworkDownload, AStateThatNeverComesFailsWithoutDeletingAndWithoutAForeignEnable) {
  SavedEnableState = 1;  // left by an earlier download
  const QString group = writeGroup(0, {Fill(oneText)});
  printer.edit([](printersim::SimDownloadCommands::Values& v) { v.ignoreStateChange = true; });
  state.edit([](printersim::SimPrinterState::Values& v) { v.enable = 0; });
  EXPECT_EQ(download(group), "FEHLER");
  const auto lines = log();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), QByteArray("STATUS 0")), 1 + 22) << "22 waits for state 50";
  EXPECT_EQ(count("DEL"), 0);
  EXPECT_EQ(state.get().enable, 0) << "the switch read by this run is restored";
  EXPECT_EQ(log().last(), "ENABLE 0");

  // A run that never read the switch does not write one back.
  sim.addFault({"ENABLE", printersim::FaultAction::Reply, 1, -1, "Fehler Syntax"});
  SavedEnableState = 1;
  EXPECT_EQ(download(group), "FEHLER");
  EXPECT_EQ(count("ENABLE 1"), 0);
  EXPECT_EQ(state.get().enable, 0);
}

TEST_F(NetworkDownload, AShrinkingGroupDeletesSurplusIdentsSetsTheCountAndReloads) {
  printer.edit([](printersim::SimDownloadCommands::Values& v) { v.maxdt = 4; });
  const QString group = writeGroup(0, {Fill(oneText), Fill(otherText)});
  EXPECT_EQ(download(group), "OK");
  const int del3 = at("DEL DATA0\\DT003.CRC"), del4 = at("DEL DATA0\\DT004.CRC");
  EXPECT_GE(del3, 0);
  EXPECT_LT(del3, del4);
  EXPECT_LT(del4, at("MAXDT 2"));
  EXPECT_LT(at("MAXDT 2"), at("KONFIG/M 0"));
  EXPECT_LT(at("KONFIG/M 0"), at("DT 1"));
  EXPECT_LT(at("DT 1"), at("RELOAD"));
}

TEST_F(NetworkDownload, AnEmptyGroupAlwaysReloads) {
  const QString group = writeGroup(0, {});
  printer.edit([](printersim::SimDownloadCommands::Values& v) { v.maxdt = 3; });
  EXPECT_EQ(download(group), "OK");
  EXPECT_EQ(count("DOWNLOADB BACKUP0\\GROUP.ZIP"), 1);
  EXPECT_EQ(count("MAXDT 0"), 1);
  EXPECT_EQ(count("RELOAD"), 1);
}

TEST_F(NetworkDownload, AGroupNameThatPointsOutsideEndsTheDownloadBeforeTheText) {
  const QString group = writeGroup(0, {Fill(oneText)}, QStringLiteral("../T1.w56"));
  EXPECT_EQ(download(group), "FEHLER");
  EXPECT_EQ(count("DEL DATA0\\DT001.CRC"), 0);
  EXPECT_EQ(count("DOWNLOADB"), 0);
}

TEST_F(NetworkDownload, ChecksBeforeAnythingIsSent) {
  struct Case {
    const char* what;
    int groupType;
    QByteArray machine;
    int clockMinutes;
    int textSlots, maxTextLength;
    QString outcome;
  };
  const std::vector<Case> cases = {
      {"pair group on a pair printer", 30, "6 0", 0, 96, 490, "OK"},
      {"pair group on a plain printer", 30, "0 0", 0, 96, 490, "FEHLER DRUCKER TYP"},
      {"unknown group type", 60, "0 0", 0, 96, 490, "FEHLER DRUCKER TYP"},
      {"machine reply unreadable", 0, "Fehler 1", 0, 96, 490, "FEHLER"},
      {"32 slots want 32 texts", 0, "3 0", 0, 32, 490, "FEHLER ANZAHL"},
      {"print length too long", 0, "3 0", 0, 96, 400, "FEHLER MAXLAENGE"},
      {"clock 59 minutes ahead", 0, "3 0", 59, 96, 490, "OK"},
      {"clock 61 minutes ahead", 0, "3 0", 61, 96, 490, "FEHLER DATUM/ZEIT"},
      {"clock 61 minutes behind", 0, "3 0", -61, 96, 490, "FEHLER DATUM/ZEIT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString group = writeGroup(c.groupType, {Fill(oneText), Fill(otherText)});
    printer.edit([&](printersim::SimDownloadCommands::Values& v) {
      v.machine = c.machine;
      v.clockOffsetSec = c.clockMinutes * 60;
    });
    t.Printers[slot].TextSlots = c.textSlots;
    t.Printers[slot].MaxTextLength = c.maxTextLength;
    EXPECT_EQ(download(group), c.outcome);
    EXPECT_EQ(t.SaveResult.load(), c.outcome == "OK" ? 1 : -1);
    if (c.outcome != "OK") EXPECT_EQ(count("STATUS"), 0);
  }
  // A group file that does not read.
  t.Printers[slot].TextSlots = 96;
  printer.edit([](printersim::SimDownloadCommands::Values& v) { v.machine = "0 0"; v.clockOffsetSec = 0; });
  EXPECT_EQ(download(dir.filePath("missing.gw5")), "FEHLER DRUCKER TYP");
}

TEST_F(NetworkDownload, PairGroupsWriteYParametersForEvenTexts) {
  const QString group = writeGroup(30, {Fill(oneText), Fill(oneText)});
  printer.edit([](printersim::SimDownloadCommands::Values& v) { v.machine = "6 0"; });
  ASSERT_EQ(download(group), "OK");
  TFrame_Drucktext f;
  oneText(f);
  QTemporaryDir d;
  ASSERT_EQ(f.WriteParameterFileX(d.filePath("x")), 0);
  ASSERT_EQ(f.WriteParameterFileY(d.filePath("y")), 0);
  EXPECT_EQ(sim.file("DATA0\\DT001.PAM").value_or(""), testsupport::readFile(d.filePath("x")));
  EXPECT_EQ(sim.file("DATA0\\DT002.PAM").value_or(""), testsupport::readFile(d.filePath("y")));
  EXPECT_EQ(printer.get().maxdt, 1) << "a pair group counts records";
}

// ---- serial link ------------------------------------------------------------------

class SerialDownload : public DownloadTest {
 protected:
  void SetUp() override {
    slot = 20;
    startPrinter(true);
  }
};

// The files of later texts are written while earlier ones travel: every
// text still arrives whole, as the files written for it, after a printer
// that takes its time to switch into its PC state.
TEST_F(SerialDownload, TextsPreparedAheadArriveWholeAfterASlowStateSwitch) {
  printer.edit([](printersim::SimDownloadCommands::Values& v) { v.stateSwitchMs = 40; });
  const QString group = writeGroup(0, {Fill(oneText), Fill(filefixtures::fillTwoDates), Fill(otherText)});
  ASSERT_EQ(download(group), "OK");
  for (int n = 1; n <= 3; ++n) {
    const QByteArray crc = QString::asprintf("DATA0\\DT%03d.CRC", n).toLatin1();
    const QByteArray zip = QString::asprintf("BACKUP0\\DT%03d.ZIP", n).toLatin1();
    EXPECT_EQ(sim.file(crc).value_or("-"), testsupport::readFile(t.TmpFolder() + QString::asprintf("DT%03d.CRC", n)))
        << n;
    EXPECT_EQ(sim.file(zip).value_or("-"), testsupport::readFile(t.TmpFolder() + QString::asprintf("DT%03d.ZIP", n)))
        << n;
    // Each text's parts go out in its turn, its ident file last.
    EXPECT_LT(at("DEL " + crc), at("DOWNLOADS " + crc)) << n;
    if (n > 1) EXPECT_LT(at(QString::asprintf("DOWNLOADS DATA0\\DT%03d.CRC", n - 1).toLatin1()), at("DEL " + crc));
  }
  // The printer is given back its stop state at the end.
  EXPECT_GT(at("STATUS 0 60"), at("DOWNLOADS BACKUP0\\GROUP.ZIP"));
}

TEST_F(SerialDownload, RastersTravelPackedAndThePrinterUnpacksThem) {
  const QString group = writeGroup(0, {Fill(filefixtures::fillTwoDates)});
  ASSERT_EQ(download(group), "OK");
  for (const char* c : {"UNZIP1 ~DATUM0.ZP1 DATA0\\DT001D0.D56", "UNZIP1 ~DATUM1.ZP1 DATA0\\DT001D1.D56",
                        "UNZIP1 ~DT.ZP1 DATA0\\DT001.R56", "UNZIP1 ~BACKUP.ZP1 DATA0\\DT001.B56"})
    EXPECT_EQ(count(c), 1) << c;
  EXPECT_EQ(sim.file("~DT.ZP1").value_or(""), testsupport::readFile(t.TmpFolder() + "DT001.ZP1"));
  EXPECT_EQ(sim.file("~BACKUP.ZP1").value_or(""), testsupport::readFile(t.TmpFolder() + "BDT001.ZP1"));
  EXPECT_EQ(count("DOWNLOADS DATA0\\DT001.R56"), 0);
  EXPECT_LT(at("UNZIP1 ~BACKUP.ZP1"), at("DOWNLOADS DATA0\\DT001.CRC"));
}

}  // namespace

namespace {

TEST(IdentFileTest, LocalIdentCountsAndFailures) {
  testsupport::ScopedDataRoot root;
  QTemporaryDir dir;
  TestTable t;
  Thread_DownloadDT th(t, -1);
  auto words = [](int n) {
    QByteArray text;
    for (int i = 0; i < n; ++i) text += QByteArray::number(0xA0 + i, 16).toUpper().rightJustified(8, '0') + "\r\n";
    return text;
  };
  struct Case {
    const char* what;
    QByteArray text;
    int result;
    std::uint32_t w5, w6, w10;
  };
  const std::vector<Case> cases = {
      {"eleven words as read", words(11), 0, 0xA5, 0xA6, 0xAA},
      {"ten words: format word 1", words(10), 0, 0xA5, 0xA6, 1},
      {"six words: the rest 0", words(6), 0, 0xA5, 0, 0},
      {"seven words", words(7), -4, 0, 0, 0},
      {"not hex", "GGGGGGGG\r\n", -4, 0, 0, 0},
      {"empty", "", -4, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    th.LocalIdent.fill(0);
    const QString path = dir.filePath("x.CRC");
    ASSERT_TRUE(testsupport::writeFile(path, c.text));
    EXPECT_EQ(th.ReadLocalIdent(path), c.result);
    EXPECT_EQ(th.LocalIdent[5], c.w5);
    EXPECT_EQ(th.LocalIdent[6], c.w6);
    EXPECT_EQ(th.LocalIdent[10], c.w10);
  }
  EXPECT_EQ(th.ReadLocalIdent(dir.filePath("missing.CRC")), -1);
}

}  // namespace

// ---- a stop in the middle of a download ----------------------------------------

// A download stopped (the program's end, a user's stop) wherever it is, on a
// printer that answers each command late but well within its own time-out:
// nothing more of the work goes after the command under way, and the
// printer is given back its stop state and the switch this run read.
class StoppedDownload : public DownloadTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    startPrinter(GetParam());
    // Short, so that work that ran on past the stop would meet it.
    LinkTiming().stopBoundMs = 1500;
  }
};

TEST_P(StoppedDownload, GoesStraightToItsClosingCommands) {
  const bool serial = GetParam();
  const QByteArray transfer = serial ? "DOWNLOADS" : "DOWNLOADB";
  struct Case {
    const char* what;
    std::vector<printersim::Fault> faults;
    int stateSwitchMs;
    // The stop comes once the printer has got this many lines starting so.
    QByteArray stopAt;
    int seen;
    // What the command under way at the stop may take.
    int inFlightMs;
  };
  const Case cases[] = {
      {"in the closing deletions, each late",
       {{"DEL", printersim::FaultAction::Late, 1, -1, {}, 0, 200}},
       0, "DEL DATA0\\DT005.CRC", 1, 200},
      {"at a text's files, each verdict late",
       {{serial ? "DOWNLOADS.DATA" : "DOWNLOADB.END", printersim::FaultAction::Late, 1, -1, {}, 0, 500}},
       0, transfer + " DATA0\\DT001", 1, 1000},
      {"in the wait for the PC state, each answer late",
       {{"STATUS", printersim::FaultAction::Late, 1, -1, {}, 0, 300}},
       5000, "STATUS 0", 3, 300},
  };
  const QString group = writeGroup(0, {Fill(oneText), Fill(otherText)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    freshPrinter();
    printer.edit([&](printersim::SimDownloadCommands::Values& v) {
      v.maxdt = 96;
      v.stateSwitchMs = c.stateSwitchMs;
    });
    for (const auto& f : c.faults) sim.addFault(f);
    const auto th = startDownload(group);
    ASSERT_TRUE(waitUntilLogged(c.stopAt, c.seen, 20000)) << log().join(" | ").toStdString();
    const int logged = log().size();
    QElapsedTimer clock;
    clock.start();
    th->Terminate();
    ASSERT_TRUE(th->WaitFor(20000));
    // The command under way, then the two closing ones.
    EXPECT_LT(clock.elapsed(), c.inFlightMs + 2 * 300 + 3000);
    const QList<QByteArray> after = log().mid(logged);
    ASSERT_GE(after.size(), 2) << log().join(" | ").toStdString();
    EXPECT_EQ(after.mid(after.size() - 2), (QList<QByteArray>{"STATUS 0 60 " + word, "ENABLE 1"}))
        << after.join(" | ").toStdString();
    // At most the one line the download was sending as the stop came.
    EXPECT_LE(after.size(), 3) << after.join(" | ").toStdString();
    EXPECT_EQ(state.get().state, 60);
    EXPECT_EQ(state.get().enable, 1);
    EXPECT_EQ(t.SaveResult.load(), -1);
    t.DisconnectPrinter();
  }
}

INSTANTIATE_TEST_SUITE_P(Download, StoppedDownload, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Serial" : "Tcp"; });

// A printer that answers each request for its stop state 2.5 s late (its
// command has 1 s): the way back does not end at that late answer. The
// switch still goes out, each closing command with its own time-out,
// without a stop, with a stop at the first file, and with a stop while a
// command of the download waits for its own late answer. The late answer
// is an answer: a download not stopped did everything, and says so.
TEST_P(StoppedDownload, ALateAnswerToTheStopStateStillLetsTheSwitchGoOut) {
  const bool serial = GetParam();
  const QByteArray transfer = serial ? "DOWNLOADS" : "DOWNLOADB";
  constexpr int kLateMs = 2500;
  struct Case {
    const char* what;
    QByteArray lateToo;  // another command answered late
    QByteArray stopAt;   // empty: no stop
    bool serialOnly = false;
  };
  const Case cases[] = {
      {"no stop", {}, {}},
      {"a stop at the first file", {}, transfer},
      // The serial transfers ask for the command level first.
      {"a stop while a command waits for its late answer", "CLI", "CLI", true},
  };
  const QString group = writeGroup(0, {Fill(oneText), Fill(otherText)});
  for (const Case& c : cases) {
    if (c.serialOnly && !serial) continue;
    SCOPED_TRACE(c.what);
    freshPrinter();
    printer.edit([&](printersim::SimDownloadCommands::Values& v) { v.maxdt = 96; });
    sim.addFault({"STATUS.60", printersim::FaultAction::Late, 1, -1, {}, 0, kLateMs});
    if (!c.lateToo.isEmpty()) sim.addFault({c.lateToo, printersim::FaultAction::Late, 1, -1, {}, 0, kLateMs});
    const auto th = startDownload(group);
    if (!c.stopAt.isEmpty()) {
      ASSERT_TRUE(waitUntilLogged(c.stopAt, 1, 20000)) << log().join(" | ").toStdString();
      th->Terminate();
    }
    ASSERT_TRUE(th->WaitFor(60000));
    // The printer takes each line once it has answered the one before.
    EXPECT_TRUE(waitUntilLogged("ENABLE 1", 1, 4 * kLateMs)) << log().join(" | ").toStdString();
    const QList<QByteArray> lines = log();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last(), "ENABLE 1") << lines.join(" | ").toStdString();
    EXPECT_EQ(state.get().state, 60);
    EXPECT_EQ(state.get().enable, 1);
    EXPECT_EQ(t.SaveResult.load(), c.stopAt.isEmpty() ? 1 : -1);
    if (c.stopAt.isEmpty()) EXPECT_EQ(t.GetProgressText(), "OK");
    t.DisconnectPrinter();
  }
}

// ---- network printers that take connections their own way ---------------------

namespace {

// Every kind of network printer, and printers that end their connection
// their own way after the state or the switch given back.
class ConnectionsDownload : public DownloadTest, public ::testing::WithParamInterface<testsupport::PrinterKind> {
 protected:
  void SetUp() override {
    testsupport::takeConnectionsAs(sim, GetParam());
    startPrinter(false);
    // The file's verdict has 1 s (the transfer time-out).
    LinkTiming().transferTimeoutMs = 1000;
  }
  // Ends the case's connection and takes a new one for the next case, once
  // the printer serves it.
  void reconnect() { t.connectWhenServed(slot, 10000 + slackMs()); }
  int slackMs() const { return testsupport::connectionKindSlackMs(GetParam()); }
  // The printer ends its connection after answering a closing command: the
  // switch after the state may go on a connection it has already closed,
  // which no client tells from one it read the line on before it closed
  // (a line written counts as given). It may then be left switched off, and
  // the download must say so rather than read as done.
  bool endsAfterClosing() const { return GetParam().closing != printersim::Closing::Stays; }
  bool switchedBack() { return waitUntilLogged("ENABLE 1", 1, 10000 + slackMs()); }
};

}  // namespace

// The first file's store takes more than twice its time-out: its verdict
// comes late, the download fails there (or is stopped meanwhile, as at the
// program's end), and the printer still gets its whole way back, on a new
// connection where it takes one, else on the connection in use once the late
// verdict is in.
TEST_P(ConnectionsDownload, AFileStoredLongStillGetsTheWholeWayBack) {
  for (const bool stopped : {false, true}) {
    SCOPED_TRACE(stopped ? "stopped during the store" : "not stopped");
    const QString group = writeGroup(0, {Fill(oneText), Fill(otherText)});
    freshPrinter();
    sim.clearLog();
    sim.addFault({"DOWNLOADB.END", printersim::FaultAction::Late, 1, 1, {}, 0, 2500});
    if (stopped) {
      const auto th = startDownload(group);
      ASSERT_TRUE(waitUntilLogged("DOWNLOADB DATA0\\DT001", 1, 20000)) << log().join(" | ").toStdString();
      QElapsedTimer ending;
      ending.start();
      th->Terminate();
      ASSERT_TRUE(th->WaitFor(20000));
      // The end's bound: the link's stop bound and the closing commands.
      EXPECT_LT(ending.elapsed(), LinkTiming().stopBoundMs + 5000);
    }
    const QString outcome = stopped ? QString() : download(group);
    const bool back = switchedBack();
    EXPECT_EQ(t.SaveResult.load(), -1);
    // The switch and every store reach the printer once.
    EXPECT_EQ(testsupport::sentMoreThanOnce(log()), "") << log().join(" | ").toStdString();
    if (endsAfterClosing() && !back) {
      if (!stopped) EXPECT_EQ(outcome, printers::PrinterWayBack::LeftOutWord());
      EXPECT_EQ(state.get().state, 60);
      reconnect();
      continue;
    }
    if (!stopped) EXPECT_EQ(outcome, "FEHLER");
    EXPECT_TRUE(back) << log().join(" | ").toStdString();
    // A closing command whose connection the printer ended without an
    // answer is asked about before it goes again (the plain queries).
    QList<QByteArray> lines = log();
    lines.removeAll("STATUS 0");
    lines.removeAll("ENABLE");
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.mid(lines.size() - 2), (QList<QByteArray>{"STATUS 0 60 " + word, "ENABLE 1"}))
        << lines.join(" | ").toStdString();
    EXPECT_EQ(state.get().state, 60);
    EXPECT_EQ(state.get().enable, 1);
    reconnect();
  }
}

// A closing command answered after its time-out was answered: the download
// that put every file in and gave the printer back its state and switch
// reads OK, the late answer taken as the command's own. One never answered
// leaves the printer possibly switched off, and the row says so. Either way
// the switch went once: sent again, a switch the printer took late would
// act twice.
TEST_P(ConnectionsDownload, AClosingCommandAnsweredLateCountsAsDone) {
  struct Case {
    const char* what;
    std::optional<printersim::Fault> fault;
    QString outcome;
  };
  const Case cases[] = {
      {"every answer in time", {}, "OK"},
      {"the stop state 2.5 s late", printersim::Fault{"STATUS.60", printersim::FaultAction::Late, 1, 1, {}, 0, 2500}, "OK"},
      {"the stop state 6 s late", printersim::Fault{"STATUS.60", printersim::FaultAction::Late, 1, 1, {}, 0, 6000}, "OK"},
      // The switch read, "ENABLE 0", then "ENABLE 1".
      {"the switch 2.5 s late", printersim::Fault{"ENABLE", printersim::FaultAction::Late, 3, 1, {}, 0, 2500}, "OK"},
      {"the switch never answered", printersim::Fault{"ENABLE", printersim::FaultAction::Silence, 3, -1, {}},
       printers::PrinterWayBack::LeftOutWord()},
  };
  const QString group = writeGroup(0, {Fill(oneText), Fill(otherText)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    freshPrinter();
    sim.clearLog();
    if (c.fault) sim.addFault(*c.fault);
    const QString outcome = download(group);
    EXPECT_TRUE(sim.file("DATA0\\DT001.CRC").has_value());
    EXPECT_TRUE(sim.file("DATA0\\DT002.CRC").has_value());
    // The printer takes each line once it has answered the one before.
    const bool back = switchedBack();
    // A late answer counts: the switch and every store went once.
    EXPECT_EQ(testsupport::sentMoreThanOnce(log()), "") << log().join(" | ").toStdString();
    if (endsAfterClosing() && !back) {
      EXPECT_EQ(outcome, printers::PrinterWayBack::LeftOutWord());
      EXPECT_EQ(t.SaveResult.load(), -1);
      reconnect();
      continue;
    }
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(t.SaveResult.load(), c.outcome == "OK" ? 1 : -1);
    EXPECT_TRUE(back) << log().join(" | ").toStdString();
    QElapsedTimer settled;
    settled.start();
    while (state.get().enable != 1 && settled.elapsed() < 10000) QThread::msleep(5);
    EXPECT_EQ(state.get().state, 60);
    EXPECT_EQ(state.get().enable, 1);
    reconnect();
  }
}

INSTANTIATE_TEST_SUITE_P(Download, ConnectionsDownload,
                         testsupport::AllPrinterKinds({printersim::Closing::AnswersThenCloses,
                                                       printersim::Closing::ClosesThenDrops}),
                         testsupport::PrinterKindTestName());

// ---- a printer that refuses a second connection, or goes silent ---------------

namespace {

class WayBackDownload : public DownloadTest {
 protected:
  void start(printersim::ConnectionKind kind, bool serial = false) {
    testsupport::takeConnectionsAs(sim, kind);
    startPrinter(serial);
    // The file's verdict has 1 s (the transfer time-out).
    LinkTiming().transferTimeoutMs = 1000;
  }
  // The next case finds the link on the printer, once it serves it.
  void reconnect() { ASSERT_TRUE(t.connectWhenServed(slot, 10000)) << "the printer took no new connection"; }
  // The printer goes silent as it takes the first line that begins with
  // `line`, for silentMs; the download runs meanwhile.
  QString downloadSilentFrom(const QString& group, const QByteArray& line, int silentMs, int patienceMs) {
    sim.silentFrom(line, silentMs);
    return download(group, [patienceMs](Thread_DownloadDT& th) { th.WayBackPatienceMs = patienceMs; });
  }
  std::string shown() const { return (log().join(" | ") + " / " + boxTexts().join(" | ").toUtf8()).toStdString(); }
};

}  // namespace

// A printer that refuses a second connection until it has seen the one
// before end, whose answer to the download's closing state is lost: the
// way back's new connection is tried until the printer takes it, and the
// printer gets its state and its switch back, the switch once; every time.
TEST_F(WayBackDownload, AClosingStateLostOnAPrinterThatRefusesASecondConnectionStillGivesItBack) {
  start(printersim::ConnectionKind::RefusesSecond);
  const QString group = writeGroup(0, {Fill(oneText), Fill(otherText)});
  // The printer listens again a moment after it has seen the connection
  // before end, at once or after a round of its own: meanwhile it refuses.
  for (const int listensAfterMs : {0, 0, 30, 300}) {
    SCOPED_TRACE(listensAfterMs);
    sim.setListenAgainAfter(listensAfterMs);
    freshPrinter();
    sim.loseReplyTo("STATUS 0 60 " + word);
    EXPECT_EQ(download(group), "OK") << shown();
    EXPECT_EQ(log().count("ENABLE 1"), 1) << shown();
    EXPECT_EQ(testsupport::sentMoreThanOnce(log()), "") << shown();
    EXPECT_EQ(state.get().state, 60);
    EXPECT_EQ(state.get().enable, 1);
    EXPECT_TRUE(boxTexts().isEmpty()) << shown();
    ASSERT_NO_FATAL_FAILURE(reconnect());
  }
}

// The download's closing commands with one answer lost, or one line gone
// astray, on each way of taking connections that the field knows, on the
// field's firmware and on a serial line. A printer that took the switch,
// asked once, is given back with no box, the switch sent once; one that
// shows it did not take it gets it once more and is asked again: taken
// then, the download is done; still not taken, the printer is told in its
// row and in one box. The closing state left unanswered is given again.
struct LostClosing {
  const char* name;
  printersim::ConnectionKind kind;
  bool fieldFirmware;
  bool serial = false;
  friend void PrintTo(const LostClosing& p, std::ostream* os) { *os << p.name; }
};

class WayBackDownloadLost : public WayBackDownload, public ::testing::WithParamInterface<LostClosing> {
 protected:
  void SetUp() override {
    DownloadTest::SetUp();
    if (GetParam().fieldFirmware) sim.setFirmware(printersim::Firmware::OneCommandAtATime);
    start(GetParam().kind, GetParam().serial);
  }
  int exactly(const QByteArray& line) const { return static_cast<int>(log().count(line)); }
};

TEST_P(WayBackDownloadLost, APrinterIsToldLeftOutOnlyWhenItShowsIt) {
  const QString group = writeGroup(0, {Fill(oneText), Fill(otherText)});
  const QString leftOut = printers::PrinterWayBack::LeftOutWord();
  const QByteArray closingState = "STATUS 0 60 " + word;
  enum class Fault { AnswerLost, MissedOnce, NeverTaken };
  struct Case {
    const char* what;
    QByteArray line;
    Fault fault;
    int sent;  // how often the line reaches the printer
    QString outcome;
  };
  // The printer that does not take the switch comes last: it keeps doing so.
  const Case cases[] = {
      {"the switch's answer lost", "ENABLE 1", Fault::AnswerLost, 1, "OK"},
      // A state set twice does no harm: the way back gives it again.
      {"the closing state's answer lost", closingState, Fault::AnswerLost, 2, "OK"},
      {"the switch gone astray once", "ENABLE 1", Fault::MissedOnce, 2, "OK"},
      {"the closing state gone astray once", closingState, Fault::MissedOnce, 2, "OK"},
      {"the switch's answer lost, the switch never taken", "ENABLE 1", Fault::NeverTaken, 2, leftOut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    freshPrinter();
    messages.clear();
    if (c.fault == Fault::MissedOnce) sim.missLine(c.line);
    if (c.fault == Fault::NeverTaken) sim.setReply(c.line, "");
    if (c.fault != Fault::MissedOnce) sim.loseReplyTo(c.line);
    EXPECT_EQ(download(group), c.outcome) << shown();
    EXPECT_EQ(exactly(c.line), c.sent) << shown();
    EXPECT_EQ(exactly("ENABLE 1") + exactly(closingState), c.sent + 1) << shown();
    EXPECT_EQ(testsupport::sentMoreThanOnce(log()), c.sent > 1 && c.line == "ENABLE 1" ? "ENABLE 1 x2" : "")
        << shown();
    EXPECT_EQ(state.get().state, 60) << shown();
    if (c.outcome == "OK") {
      EXPECT_EQ(state.get().enable, 1) << shown();
      EXPECT_TRUE(boxTexts().isEmpty()) << shown();
    } else {
      const QStringList boxes = boxTexts();
      ASSERT_EQ(boxes.size(), 1) << shown();
      EXPECT_TRUE(boxes.first().endsWith(printers::PrinterWayBack::LeftOutText())) << shown();
    }
    ASSERT_NO_FATAL_FAILURE(reconnect());
  }
}

// The program's end while the download's switch is written and unanswered:
// the end's way back does not write it again (a switch the printer took
// late would act twice). An end while the way back waits for the printer
// that lost the switch's answer and went silent (its patience) asks
// nothing more and is over at once.
TEST_P(WayBackDownloadLost, AnEndAsksNothingMoreAndWritesNoSwitchAgain) {
  const QString group = writeGroup(0, {Fill(oneText), Fill(otherText)});
  struct Case {
    const char* what;
    std::function<void()> arrange;
    int queriesBeforeTheEnd;  // plain "ENABLE" lines logged when the end comes
    int endAfterMs;
    bool endsAtOnce;
  };
  // The download reads the switch first: one plain query of its own.
  const Case cases[] = {
      {"the switch unanswered, the printer silent for a while", [this] { sim.silentFrom("ENABLE 1", 3000); }, 1, 0,
       false},
      {"the switch unanswered, everything else answered",
       [this] { sim.addFault({"ENABLE", printersim::FaultAction::Silence, 3, -1, {}}); }, 1, 500, false},
      {"the switch's answer lost, the printer then silent, the end in the patience",
       [this] { sim.silentFrom("ENABLE 1", 60000); }, 2, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    freshPrinter();
    messages.clear();
    c.arrange();
    const auto th = startDownload(group);
    ASSERT_TRUE(waitUntilLogged("ENABLE 1", 1, 30000)) << shown();
    QElapsedTimer asked;
    asked.start();
    while (exactly("ENABLE") < c.queriesBeforeTheEnd && asked.elapsed() < 30000) {
      platform::serveGuiJobs();
      QThread::msleep(2);
    }
    ASSERT_EQ(exactly("ENABLE"), c.queriesBeforeTheEnd) << shown();
    QElapsedTimer moment;
    moment.start();
    // A moment, not a condition: the switch's answer is awaited meanwhile.
    while (moment.elapsed() < c.endAfterMs) {
      platform::serveGuiJobs();
      QThread::msleep(2);
    }
    QElapsedTimer ending;
    ending.start();
    th->Terminate();
    ASSERT_TRUE(th->WaitFor(30000));
    if (c.endsAtOnce) EXPECT_LT(ending.elapsed(), 2000) << shown();
    EXPECT_EQ(exactly("ENABLE 1"), 1) << shown();
    EXPECT_EQ(exactly("ENABLE"), c.queriesBeforeTheEnd) << shown();
    sim.silentFrom({}, 0);
    ASSERT_NO_FATAL_FAILURE(reconnect());
  }
}

INSTANTIATE_TEST_SUITE_P(Printers, WayBackDownloadLost,
                         ::testing::Values(LostClosing{"AtOnce", printersim::ConnectionKind::AtOnce, false},
                                           LostClosing{"RefusesSecond", printersim::ConnectionKind::RefusesSecond, false},
                                           LostClosing{"QueuesSecond", printersim::ConnectionKind::QueuesSecond, false},
                                           LostClosing{"ClosesSecond", printersim::ConnectionKind::ClosesSecond, false},
                                           LostClosing{"LeavesSecondUnanswered",
                                                       printersim::ConnectionKind::LeavesSecondUnanswered, false},
                                           LostClosing{"FieldFirmware", printersim::ConnectionKind::AtOnce, true},
                                           LostClosing{"Serial", printersim::ConnectionKind::AtOnce, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A printer that goes silent during a download, from its first file or from
// the closing state: one silent for a while is given back its state and
// switch once it answers again; one silent for longer than the download
// waits is told in its row and in one box. On the network and on a serial
// line.
class WayBackDownloadLines : public WayBackDownload, public ::testing::WithParamInterface<bool> {};

TEST_P(WayBackDownloadLines, APrinterSilentForAWhileIsGivenBackAndOneSilentForLongerIsTold) {
  start(printersim::ConnectionKind::QueuesSecond, GetParam());
  const QString group = writeGroup(0, {Fill(oneText), Fill(otherText)});
  const QString leftOut = printers::PrinterWayBack::LeftOutWord();
  struct Case {
    const char* what;
    QByteArray from;  // the line the silence begins with
    int silentMs;
    QString outcome;
  };
  // The download waits 4 s for a printer gone silent in its way back.
  constexpr int kPatienceMs = 4000;
  const Case cases[] = {
      {"silent from its first file, for a while", "DOWNLOAD", 3000, "FEHLER"},
      {"silent from the closing state, for a while", "STATUS 0 60", 3000, "OK"},
      {"silent from the closing state, for longer", "STATUS 0 60", 12000, leftOut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    freshPrinter();
    messages.clear();
    const QString outcome = downloadSilentFrom(group, c.from, c.silentMs, kPatienceMs);
    EXPECT_EQ(outcome, c.outcome) << shown();
    EXPECT_EQ(testsupport::sentMoreThanOnce(log()), "") << shown();
    if (c.outcome == leftOut) {
      const QStringList boxes = boxTexts();
      ASSERT_EQ(boxes.size(), 1) << shown();
      EXPECT_TRUE(boxes.first().contains(printers::PrinterWayBack::LeftOutText())) << shown();
      EXPECT_TRUE(boxes.first().startsWith(GetParam() ? "EIER1" : "127.0.0.1")) << shown();
    } else {
      EXPECT_TRUE(boxTexts().isEmpty()) << shown();
      EXPECT_EQ(state.get().state, 60) << shown();
      EXPECT_EQ(state.get().enable, 1) << shown();
    }
    ASSERT_NO_FATAL_FAILURE(reconnect());
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, WayBackDownloadLines, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Serial" : "Tcp"; });

// The program's end while the download waits for a silent printer in its
// way back: the end keeps its bound, each closing command its own time-out.
TEST_F(WayBackDownload, AnEndWhileTheWayBackWaitsForASilentPrinterKeepsItsBound) {
  start(printersim::ConnectionKind::QueuesSecond);
  const QString group = writeGroup(0, {Fill(oneText), Fill(otherText)});
  freshPrinter();
  sim.silentFrom("STATUS 0 60", 60000);
  const auto th = startDownload(group);
  ASSERT_TRUE(waitUntilLogged("STATUS 0 60", 1, 20000)) << shown();
  // The way back has begun to ask the silent printer for its state.
  const qsizetype queries = log().count("STATUS 0");
  QElapsedTimer asking;
  asking.start();
  while (log().count("STATUS 0") == queries && asking.elapsed() < 20000) {
    platform::serveGuiJobs();
    QThread::msleep(2);
  }
  ASSERT_GT(log().count("STATUS 0"), queries) << shown();
  QElapsedTimer ending;
  ending.start();
  th->Terminate();
  ASSERT_TRUE(th->WaitFor(20000));
  // The query under way and the rest of the way back, each within its own
  // time-out and the late answer's wait.
  EXPECT_LT(ending.elapsed(), 2 * 3 * 1000 + 2000) << shown();
  sim.silentFrom({}, 0);
}
