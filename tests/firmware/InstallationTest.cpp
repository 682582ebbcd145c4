// The two installation procedures against the simulated printer on a
// pseudo-terminal: what they send, what they log, how they end.
#include "InstallFixture.h"

using namespace fwtest;
using printersim::Fault;
using printersim::FaultAction;
using SimValues = printersim::SimFirmware::Values;

namespace {
// Both words are spelled out here instead of being taken from the procedure, so a changed word
// there fails these tests. kWord follows the state number in "STATUS 0 50" and "STATUS 0 60";
// kGuard closes the INSTALL commands.
const QString kWord = QStringLiteral("REDADW");
const QString kGuard = QStringLiteral("REDADI");
}  // namespace

// The two empty classes only give each procedure its own suite name; everything they use comes
// from InstallFixture.
class ApplicationInstall : public InstallFixture {};
class LoaderInstall : public InstallFixture {};

TEST_F(ApplicationInstall, NewImagesGoIntoEveryUnitAndTheUnitsReturnToTheirApplications) {
  putImages(FirmwareKind::Application, 0xA1A1A1A1, 0xB2B2B2B2);
  addHeads(2);
  ASSERT_EQ(run(FirmwareKind::Application), 0) << ui.text().toStdString();
  // Both masks hold one bit per unit: bit 0 is the main unit, bit 1 the first head, bit 2 the
  // second. Two heads that all need an image therefore give 0b111 in both.
  EXPECT_EQ(present, 0b111u);
  EXPECT_EQ(update, 0b111u);
  EXPECT_EQ(ui.colour, "green");
  EXPECT_EQ(ui.finished, 1);
  EXPECT_TRUE(ui.steps().contains(QStringLiteral("2 RedeRada50 found...")));
  EXPECT_TRUE(ui.log.contains(QStringLiteral("       Firmware (Application) was successfully installed on Printer :-)")));

  const SimValues v = fw.get();
  // Unit 0 takes the first CRC given to putImages. Both heads take the second, because they are
  // installed from the same HAP.BIN.
  EXPECT_EQ(v.units[0].apCrc, 0xA1A1A1A1u);
  EXPECT_EQ(v.units[1].apCrc, 0xB2B2B2B2u);
  EXPECT_EQ(v.units[2].apCrc, 0xB2B2B2B2u);
  for (int u = 0; u <= 2; ++u) EXPECT_EQ(v.units[u].mode, 0u) << u;
  // The whole image file reached the printer's store.
  EXPECT_EQ(link.sim.file("HEX\\MAP.BIN").value_or(QByteArray()), testsupport::readFile(workFolder() + "MAP.BIN"));
  // Each transfer's bar stood full before its display was taken down.
  ASSERT_GE(ui.countsAtStop.size(), 2u);
  // One entry belongs to each image transfer. Main and head image have the same size, so both
  // counts must equal kApplicationImageSize; the assertion above keeps the two indexes in range.
  EXPECT_EQ(ui.countsAtStop[0], kApplicationImageSize);
  EXPECT_EQ(ui.countsAtStop[1], kApplicationImageSize);

  // The order of the essential commands.
  const QStringList order = {"ENABLE 0",
                             "STATUS 0 50 " + kWord,
                             "ERROR 0",
                             "MAINUNIT.FL.CMD 1 5050",
                             "HEADUNIT.FL.CMD 1 1",
                             "HEADUNIT.FL.CMD 2 1",
                             "MAINUNIT.AP.CRC",
                             "HEADUNIT.AP.CRC 1",
                             "MAINUNIT.AP.INSTALL HEX\\MAP.BIN " + kGuard,
                             "HEADUNIT.AP.INSTALL 1 HEX\\HAP.BIN " + kGuard,
                             "HEADUNIT.AP.INSTALL 2 HEX\\HAP.BIN " + kGuard,
                             "HEADUNIT.FL.CMD 1 0",
                             "HEADUNIT.FL.CMD 2 0",
                             "MAINUNIT.FL.CMD 0 5050"};
  // Starting at -1 makes one comparison catch two errors. A command at position 0 passes (0 > -1),
  // one out of order fails against its predecessor, and one never sent yields -1, which is not
  // greater than any value last can have.
  int last = -1;
  for (const QString& c : order) {
    const int i = indexOf(c);
    ASSERT_GT(i, last) << c.toStdString();
    last = i;
  }
  // The head image travels once for both heads; no head is asked that was
  // not found, and success hands the printer back without a state change.
  EXPECT_EQ(commands().count("STATUS 3"), 1);
  // Head 3 is asked for its status once, which ends the search, and must not appear in the CRC
  // queries that follow.
  EXPECT_EQ(indexOf("HEADUNIT.AP.CRC 3"), -1);
  EXPECT_EQ(indexOf("STATUS 0 60", true), -1);
  EXPECT_EQ(indexOf("ENABLE 1"), -1);
  EXPECT_EQ(ui.progress.size(), 5);
}

TEST_F(ApplicationInstall, UpToDatePrinterStillPassesThroughItsLoadersButGetsNothing) {
  putImages(FirmwareKind::Application, 0x11111111, 0x22222222);
  addHeads(1);
  // The simulated units start with exactly the CRCs the images carry, so the comparison finds
  // nothing to install and update stays 0.
  fw.edit([](SimValues& v) {
    v.units[0].apCrc = 0x11111111;
    v.units[1].apCrc = 0x22222222;
  });
  ASSERT_EQ(run(FirmwareKind::Application), 0) << ui.text().toStdString();
  EXPECT_EQ(update, 0u);
  EXPECT_EQ(ui.colour, "green");
  EXPECT_TRUE(ui.log.contains(QStringLiteral("       Firmware (Application) is already installed on Printer :-)")));
  // The CRCs are read only after the units were sent to their loaders, as the order list of the
  // test above shows. The switch and the return are therefore expected even when no unit needs an
  // image.
  EXPECT_GE(indexOf("MAINUNIT.FL.CMD 1 5050"), 0);
  EXPECT_GE(indexOf("HEADUNIT.FL.CMD 1 1"), 0);
  EXPECT_GE(indexOf("MAINUNIT.FL.CMD 0 5050"), 0);
  EXPECT_EQ(indexOf("INSTALL", true), -1);
  EXPECT_EQ(indexOf("DOWNLOAD", true), -1);
  EXPECT_TRUE(ui.progress.isEmpty());
}

TEST_F(ApplicationInstall, ForcedHeadsAreInstalledEvenWithMatchingCrcs) {
  putImages(FirmwareKind::Application, 0x11111111, 0x22222222);
  addHeads(2);
  fw.edit([](SimValues& v) {
    v.units[0].apCrc = 0x11111111;
    v.units[1].apCrc = v.units[2].apCrc = 0x22222222;
  });
  // All three units match their images, so only this flag can cause an install. It covers the
  // heads alone: update becomes 0b110 (bits 1 and 2), and the main unit must count no install.
  ui.forceHeads = true;
  ASSERT_EQ(run(FirmwareKind::Application), 0);
  EXPECT_EQ(update, 0b110u);
  EXPECT_EQ(fw.get().units[1].installs, 1);
  EXPECT_EQ(fw.get().units[2].installs, 1);
  EXPECT_EQ(fw.get().units[0].installs, 0);
  EXPECT_TRUE(ui.log.contains(QStringLiteral("       Firmware (Application) was successfully installed on Printer :-)")));
}

TEST_F(ApplicationInstall, PrinterWithoutHeadsGetsNoHeadCommands) {
  putImages(FirmwareKind::Application, 0x1, 0x2);
  ASSERT_EQ(run(FirmwareKind::Application), 0) << ui.text().toStdString();
  EXPECT_TRUE(ui.steps().contains(QStringLiteral("0 RedeRada50 found...")));
  EXPECT_EQ(indexOf("HEADUNIT", true), -1);
  // Without heads the head image is not even transferred, so the printer's store has no such file,
  // while the main unit below still gets its own image.
  EXPECT_EQ(link.sim.file("HEX\\HAP.BIN"), std::nullopt);
  EXPECT_EQ(fw.get().units[0].apCrc, 0x1u);
}

// Failures that end with the return of the units to their applications
// (ending F), or with the printer handed back to state 60 (ending M).
struct FailureCase {
  // Also becomes the suffix of the test's name through the lambda at the end of the instantiation.
  // GoogleTest accepts only letters, digits and underscores there, and each name must be unique.
  const char* name;
  // Runs after the good images are written and one head is added, and before the procedure starts.
  // It can therefore overwrite an image file as well as change the printer's state or plan a
  // fault.
  std::function<void(InstallFixture&)> arrange;
  // Checked twice: as the result of the run and as the number in the "Abort Error" step.
  int expected;
  // Written without its indent of seven spaces, which the test puts in front, and read as UTF-8.
  const char* endText;     // a line of the end block
  // Compared in both directions: false demands that the command was not sent. No case sets this
  // and stateBackTo60 together, since the two are alternative endings; a failure before or at the
  // first contact has neither.
  bool unitsReturned;      // "MAINUNIT.FL.CMD 0 ..." sent after the failure
  bool stateBackTo60;      // "STATUS 0 60 <word>" sent
};

class ApplicationFailure : public InstallFixture, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ApplicationFailure, EndsWithItsErrorNumberAndTheRightRecovery) {
  const FailureCase& c = GetParam();
  putImages(FirmwareKind::Application, 0xA, 0xB);
  addHeads(1);
  // Must stay behind putImages and addHeads, or the defaults would undo what the case has
  // prepared.
  c.arrange(*this);
  EXPECT_EQ(run(FirmwareKind::Application), c.expected) << ui.text().toStdString();
  EXPECT_TRUE(ui.steps().contains(QStringLiteral("Abort Error (%1)").arg(c.expected))) << ui.text().toStdString();
  EXPECT_TRUE(ui.log.contains(QStringLiteral("       ") + QString::fromUtf8(c.endText))) << ui.text().toStdString();
  EXPECT_EQ(ui.colour, "red");
  EXPECT_EQ(ui.finished, 1);
  // Each search is turned into a yes or no and compared with the case, so a recovery command that
  // is sent needlessly fails the test just like one that is left out.
  EXPECT_EQ(indexOf("MAINUNIT.FL.CMD 0 5050") >= 0, c.unitsReturned);
  EXPECT_EQ(indexOf("STATUS 0 60 " + kWord) >= 0, c.stateBackTo60);
  if (c.unitsReturned) EXPECT_EQ(fw.get().units[0].mode, 0u);
}

// The general end line, for the cases where the procedure has no more specific reason to give.
const char* const kNotInstalled = "Firmware (Application) was NOT successfully installed on printer.";

// A fault names the command, what happens to it, the occurrence at which it starts and how many
// times it applies; -1 goes on without end. {"MAINUNIT.AP.CRC", Reply, 2, 1, ...} lets the first
// query through and falsifies only the second.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplicationFailure,
    ::testing::Values(
        FailureCase{"PrinterSilentFromTheStart",
                    [](InstallFixture& f) { f.link.sim.addFault({"ENABLE", FaultAction::Silence, 1, -1}); }, -1001,
                    kNotInstalled, false, false},
        FailureCase{"EnableRefused",
                    [](InstallFixture& f) { f.link.sim.addFault({"ENABLE", FaultAction::Reply, 1, 1, "Fehler 1"}); },
                    -1002, kNotInstalled, false, false},
        FailureCase{"MemoryCardFull",
                    [](InstallFixture& f) {
                      // The error number picks both the result and the end line: 146 gives -2300,
                      // 144 in the next case -2100. ERROR is asked after "STATUS 0 50" but before
                      // any unit is switched, so recovery means going back to state 60, not
                      // returning units.
                      f.state.edit([](printersim::SimPrinterState::Values& v) { v.errorA = 146; });
                    },
                    -2300, "Not enough free space on the Memory Card.", false, true},
        FailureCase{"MemoryCardMissing",
                    [](InstallFixture& f) {
                      // This case looks for the German line of the end block; most others look for
                      // the English one.
                      f.state.edit([](printersim::SimPrinterState::Values& v) { v.errorA = 144; });
                    },
                    -2100, "Speicherkarte nicht vorhanden.", false, true},
        FailureCase{"ReplyLongerThanAnyAnswer",
                    [](InstallFixture& f) {
                      // Unlike a reported card error, an overlong reply ends the run with neither
                      // recovery command.
                      f.link.sim.addFault({"ERROR", FaultAction::Reply, 1, 1, QByteArray(300, '7')});
                    },
                    -2001, kNotInstalled, false, false},
        FailureCase{"CommandLevelTooLow", [](InstallFixture& f) { f.link.sim.setCliLevel(1); }, -3004,
                    "Firmware (Application) is NOT suitable for ViveZuru50 and RedeRada50 of this Printer.", false,
                    true},
        FailureCase{"HeadOfAnotherKind",
                    [](InstallFixture& f) {
                      // Heads are examined after the main unit has been sent to its loader, so
                      // from this point on a failure has to return the units.
                      f.fw.edit([](SimValues& v) { v.units[1].flags = 0x01; });
                    },
                    -4004, "Firmware (Application) is NOT suitable for RedeRada50 of this Printer.", true, false},
        FailureCase{"CrcReplyWithOneValue",
                    [](InstallFixture& f) { f.fw.edit([](SimValues& v) { v.oneValueCrc = true; }); }, -6203,
                    kNotInstalled, true, false},
        FailureCase{"ShortMainImage",
                    [](InstallFixture& f) {
                      // Replaces the good file from putImages with one of the wrong length. The
                      // images are checked before the first command, so there is nothing to
                      // recover and both flags are false.
                      testsupport::writeFile(f.workFolder() + "MAP.BIN", makeImage(1000, 0xA));
                    },
                    -6001, kNotInstalled, false, false},
        FailureCase{"HeadImageWithoutCrcDigits",
                    [](InstallFixture& f) {
                      // "NOTAHEX!" has eight characters, as many as the digits it replaces, so the
                      // length stays right and only the unreadable CRC can cause -6101.
                      QByteArray img = makeImage(kApplicationImageSize, 0xB);
                      img.replace(kApplicationCrcOffset, 8, "NOTAHEX!");
                      testsupport::writeFile(f.workFolder() + "HAP.BIN", img);
                    },
                    -6101, kNotInstalled, false, false},
        FailureCase{"HeadImageBodyDamaged",
                    [](InstallFixture& f) {
                      // One flipped bit in the body leaves length and CRC digits intact. The file
                      // therefore passes the first check and fails only the comparison, with -6102
                      // instead of -6101.
                      QByteArray img = makeImage(kApplicationImageSize, 0xB);
                      img[1000] = char(img[1000] ^ 0x10);
                      testsupport::writeFile(f.workFolder() + "HAP.BIN", img);
                    },
                    -6102, kNotInstalled, false, false},
        FailureCase{"MainUnitReportsAnotherCrcAfterItsInstall",
                    [](InstallFixture& f) {
                      // The first query comes before the install and the second after it, so only
                      // the second is falsified. A wrong CRC is a failure (-8004); a query that
                      // stays unanswered is not, as AnInstallThePrinterDoesNotConfirmIsReportedSo
                      // shows.
                      f.link.sim.addFault({"MAINUNIT.AP.CRC", FaultAction::Reply, 2, 1, "0BADC0DE 0BADC0DE"});
                    },
                    -8004, kNotInstalled, true, false},
        FailureCase{"PrinterSilentDuringTheInstall",
                    [](InstallFixture& f) {
                      f.link.sim.addFault({"MAINUNIT.AP.INSTALL", FaultAction::Silence, 1, 1});
                    },
                    -8002, kNotInstalled, true, false},
        FailureCase{"WrongGuardWord",
                    [](InstallFixture& f) { f.fw.edit([](SimValues& v) { v.guardWord = "OTHERW"; }); }, -8003,
                    kNotInstalled, true, false},
        FailureCase{"MainUnitNeverReachesItsLoader",
                    [](InstallFixture& f) {
                      // A fixed reply instead of a fault: however often the procedure asks, the
                      // main unit reports mode 0, so the wait for its loader ends with -3205.
                      f.link.sim.setReply("MAINUNIT.FL.CMD", "0 0");
                    },
                    -3205, kNotInstalled, true, false}),
    [](const ::testing::TestParamInfo<FailureCase>& i) { return std::string(i.param.name); });

TEST_F(ApplicationInstall, NetworkOrMissingLinkSendsNothing) {
  putImages(FirmwareKind::Application, 1, 2);
  struct {
    // Value of LinkKind for the run. 7 is neither 0, 1 nor -1 and shows that an unexpected value
    // is refused too, with its own number -2.
    std::int32_t kind;
    int code;
    const char* text;
  } cases[] = {{1, -3, "Connection over Ethernet not allowed."},
               {-1, -1, "No Connection to the Printer."},
               {7, -2, "Keine Verbindung zum Drucker."}};
  for (const auto& c : cases) {
    // A fresh recorder for each case, since steps and log lines of the last run would otherwise
    // satisfy the checks of the next.
    ui = RecordingUi();
    LinkKind = c.kind;
    EXPECT_EQ(run(FirmwareKind::Application), c.code);
    // Comparing the first three steps as a whole proves that the abort follows the connection
    // check directly.
    EXPECT_EQ(ui.steps().mid(0, 3),
              QStringList({"Start", "Check Connection...", QStringLiteral("Abort Error (%1)").arg(c.code)}));
    EXPECT_TRUE(ui.log.contains(QStringLiteral("       ") + QString::fromUtf8(c.text)));
    EXPECT_EQ(ui.colour, "red");
  }
  LinkKind = 0;
  // The loop never clears the command log, so this one check covers all three runs.
  EXPECT_TRUE(commands().isEmpty());
}

TEST_F(ApplicationInstall, ABrokenImageStopsTheProcedureBeforeThePrinterIsTouched) {
  // Numbers ending in 01 mean a wrong length or unreadable CRC digits, those ending in 02 a CRC
  // that does not match. The trailer case swaps the last digit for another valid one: HAP.BIN made
  // with 0xB ends in B, which becomes 0, so the result is -6102 and not -6101. The loader case
  // changes the last byte in front of its trailer, which shows that the CRC reaches to the end of
  // the body.
  struct {
    const char* name;
    FirmwareKind kind;
    const char* file;
    std::function<void(QByteArray&)> damage;
    int expected;
  } cases[] = {
      {"main image one byte short", FirmwareKind::Application, "MAP.BIN", [](QByteArray& b) { b.chop(1); }, -6001},
      {"main image body changed", FirmwareKind::Application, "MAP.BIN",
       [](QByteArray& b) { b[7] = char(b[7] ^ 1); }, -6002},
      {"trailer changed", FirmwareKind::Application, "HAP.BIN",
       [](QByteArray& b) { b[kApplicationCrcOffset + 7] = b[kApplicationCrcOffset + 7] == '0' ? '1' : '0'; }, -6102},
      {"loader head image body changed", FirmwareKind::Loader, "HFL.BIN",
       [](QByteArray& b) { b[kLoaderCrcOffset - 1] = char(b[kLoaderCrcOffset - 1] ^ 0x80); }, -5102},
  };
  addHeads(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both images are written anew for each case, so the damage done by the case before does not
    // carry over.
    putImages(c.kind, 0xA, 0xB);
    QByteArray image = testsupport::readFile(workFolder() + c.file);
    c.damage(image);
    ASSERT_TRUE(testsupport::writeFile(workFolder() + c.file, image));
    // Needed for the check that no command was sent, which must speak of this run alone.
    link.sim.clearLog();
    ui = RecordingUi();
    EXPECT_EQ(run(c.kind), c.expected) << ui.text().toStdString();
    // Not a word to the printer: it goes on printing, no unit leaves its
    // application.
    EXPECT_TRUE(commands().isEmpty()) << commands().join(' ').toStdString();
    EXPECT_TRUE(ui.log.contains(QStringLiteral("       --> The firmware project is damaged.")));
    EXPECT_EQ(ui.colour, "red");
    EXPECT_EQ(ui.finished, 1);
  }
}

TEST_F(ApplicationInstall, AnInstallThePrinterDoesNotConfirmIsReportedSo) {
  putImages(FirmwareKind::Application, 0xA1A1A1A1, 0xB2B2B2B2);
  addHeads(1);
  // The head answers its CRC before the install, but not after it.
  link.sim.addFault({"HEADUNIT.AP.CRC", FaultAction::Silence, 2, 1});
  // A missing confirmation is no failure: the run still returns 0 and shows green. Only the step
  // naming the head and the different end line tell it apart from a confirmed install.
  ASSERT_EQ(run(FirmwareKind::Application), 0) << ui.text().toStdString();
  EXPECT_EQ(ui.colour, "green");
  EXPECT_TRUE(ui.steps().contains(QStringLiteral("CRC on RedeRada50 [1] not confirmed...")));
  EXPECT_TRUE(ui.log.contains(
      QStringLiteral("       Firmware (Application) was installed on Printer; its CRC was NOT confirmed by every unit.")));
  EXPECT_FALSE(ui.log.contains(QStringLiteral("       Firmware (Application) was successfully installed on Printer :-)")));
  // The main unit was asked again after its install and answered.
  const int install = indexOf("MAINUNIT.AP.INSTALL", true);
  // Stops the test here if there was no install command, since the next check takes the command
  // directly behind it.
  ASSERT_GE(install, 0);
  EXPECT_EQ(commands().mid(install + 1, 1), QStringList{"MAINUNIT.AP.CRC"});
}

TEST_F(ApplicationInstall, PrinterThatGoesSilentMidwayEndsWithinItsTimeOuts) {
  putImages(FirmwareKind::Application, 0xA, 0xB);
  addHeads(1);
  // Everything after the head search goes unanswered.
  link.sim.addFault({"HEADUNIT.FL.CMD", FaultAction::Silence, 1, -1});
  // The first two of these commands, the switch to the loader and its poll, must be answered or
  // the run would not get as far as the heads. From the third on the return is silent as well, so
  // the recovery also has to give up by itself.
  link.sim.addFault({"MAINUNIT.FL.CMD", FaultAction::Silence, 3, -1});
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(run(FirmwareKind::Application), -5004);
  // An upper bound in milliseconds for all waits together; it proves that the run ends, not how
  // long a single wait lasts.
  EXPECT_LT(t.elapsed(), 20000);
  EXPECT_EQ(ui.colour, "red");
  EXPECT_EQ(ui.finished, 1);
  EXPECT_TRUE(ui.log.contains(QStringLiteral("           Bitte versuchen Sie es nochmals.")));
}

TEST_F(ApplicationInstall, HeadReportingModeElevenCountsAsItsLoader) {
  putImages(FirmwareKind::Application, 0xA, 0xB);
  addHeads(1);
  // The head reports 11 while in its loader. Were that value not accepted, the wait for the loader
  // would end in an error instead of 0.
  fw.edit([](SimValues& v) { v.units[1].reports11 = true; });
  EXPECT_EQ(run(FirmwareKind::Application), 0) << ui.text().toStdString();
}

TEST_F(ApplicationInstall, WrongServiceWordEndsTheWaitAtOnce) {
  putImages(FirmwareKind::Application, 0xA, 0xB);
  // The state 50 is the awaited one, but the word differs from kWord. Asking again would not help,
  // so the run ends with -1202 after a single query; count compares whole commands, so "STATUS 0
  // 50 REDADW" is not included.
  link.sim.setReply("STATUS 0", "50 OTHERW");
  EXPECT_EQ(run(FirmwareKind::Application), -1202);
  EXPECT_EQ(commands().count("STATUS 0"), 1);
}

TEST(FirmwareElapsedTime, MinutesAndSecondsWrapAtAnHour) {
  RecordingUi ui;
  FirmwareProcedure p(FirmwareKind::Application, ui);
  // 61 minutes and 5 seconds ago: the hour is dropped and "01:05" remains. The extra 300 ms keep
  // the time clear of the second's edge, leaving about 700 ms for the call before the text would
  // change.
  p.StartTime = FirmwareProcedure::ClockMs() - (61 * 60 + 5) * 1000 - 300;
  EXPECT_EQ(p.ElapsedTimeText(), QStringLiteral("01:05"));
}

// ---- the loader procedure ------------------------------------------------------

TEST_F(LoaderInstall, InstallsMainLoaderThenHeadsWhileTheirApplicationsRun) {
  putImages(FirmwareKind::Loader, 0xC3C3C3C3, 0xD4D4D4D4);
  addHeads(1);
  ASSERT_EQ(run(FirmwareKind::Loader), 0) << ui.text().toStdString();
  EXPECT_EQ(ui.colour, "green");
  EXPECT_TRUE(ui.log.contains(QStringLiteral("       Firmware (FirmwareLoader) was successfully installed on Printer :-)")));
  const SimValues v = fw.get();
  EXPECT_EQ(v.units[0].flCrc, 0xC3C3C3C3u);
  EXPECT_EQ(v.units[1].flCrc, 0xD4D4D4D4u);
  EXPECT_EQ(v.units[0].mode, 0u);

  // Differences from the application procedure: the main unit is switched with 2 instead of 1, and
  // each head is told to run its application (0) and asked for its mode before its loader is
  // installed. All CRCs are read before the first install.
  const QStringList order = {"MAINUNIT.FL.CMD 2 5050",       "MAINUNIT.FL.CRC", "HEADUNIT.FL.CRC 1",
                             "MAINUNIT.FL.INSTALL HEX\\MFL.BIN " + kGuard, "HEADUNIT.FL.CMD 1 0",
                             "HEADUNIT.FL.CMD 1",            "HEADUNIT.FL.INSTALL 1 HEX\\HFL.BIN " + kGuard,
                             "MAINUNIT.FL.CMD 0 5050"};
  // Same scan as in the application test: -1 as the start makes a missing command fail like a
  // misplaced one.
  int last = -1;
  for (const QString& c : order) {
    const int i = indexOf(c);
    ASSERT_GT(i, last) << c.toStdString();
    last = i;
  }
  // The heads never go to a loader, and the main unit's return is not awaited.
  EXPECT_EQ(indexOf("HEADUNIT.FL.CMD 1 1"), -1);
  // Nothing may follow the return command, not even a query of the mode.
  EXPECT_EQ(commands().last(), QStringLiteral("MAINUNIT.FL.CMD 0 5050"));
  EXPECT_TRUE(ui.progress.first().startsWith(QStringLiteral("131080|1|Transfere Firmware (FirmwareLoader) for ViveZuru50")));
  EXPECT_TRUE(ui.steps().contains(QStringLiteral("Activate FirmwareLoader on RedeRada50...")));
  EXPECT_TRUE(ui.steps().contains(QStringLiteral("Activate Application on RedeRada50...")));
}

TEST_F(LoaderInstall, ApplicationProjectOpenedForTheLoaderFailsAtTheImageCheck) {
  // Application images are MAP.BIN and HAP.BIN, while the loader procedure needs MFL.BIN and
  // HFL.BIN. It stops at its main image with -5001, and the main unit stays in its application.
  putImages(FirmwareKind::Application, 0xA, 0xB);
  EXPECT_EQ(run(FirmwareKind::Loader), -5001);
  EXPECT_TRUE(ui.log.contains(QStringLiteral("       Firmware (FirmwareLoader) was NOT successfully installed on printer.")));
  EXPECT_EQ(fw.get().units[0].mode, 0u);
}

TEST_F(LoaderInstall, HeadSearchFailureReturnsOnlyTheMainUnit) {
  putImages(FirmwareKind::Loader, 0xA, 0xB);
  addHeads(2);
  // Only the second of two heads is unsuitable, and that is enough to end the run for the whole
  // printer.
  fw.edit([](SimValues& v) { v.units[2].flags = 0; });
  EXPECT_EQ(run(FirmwareKind::Loader), -4004);
  // The heads have not been sent any mode command at this point, so the recovery must leave them
  // alone and return the main unit only.
  EXPECT_EQ(indexOf("HEADUNIT.FL.CMD", true), -1);
  EXPECT_GE(indexOf("MAINUNIT.FL.CMD 0 5050"), 0);
  EXPECT_TRUE(ui.log.contains(
      QStringLiteral("       Firmware (FirmwareLoader) ist NICHT geeignet für RedeRada50 dieses Druckers.")));
}

TEST_F(LoaderInstall, RefusedReturnOfTheMainUnitIsAFailure) {
  putImages(FirmwareKind::Loader, 0xA, 0xB);
  link.sim.addFault({"MAINUNIT.FL.CMD", FaultAction::Reply, 3, 1, "Fehler 9"});
  // Switch to 2 (1st), its poll (2nd), the return (3rd) refused.
  EXPECT_EQ(run(FirmwareKind::Loader), -10005);
  EXPECT_EQ(ui.colour, "red");
}

// Over a network link neither procedure says a word to the printer.
TEST(FirmwareOverNetwork, BothProceduresRefuseALoopbackConnection) {
  // A real TCP connection to the simulated printer, where NetworkOrMissingLinkSendsNothing only
  // sets the link's kind.
  LinkFixture link;
  link.open(Transport::Tcp);
  for (FirmwareKind kind : {FirmwareKind::Application, FirmwareKind::Loader}) {
    RecordingUi ui;
    FirmwareProcedure p(kind, ui);
    EXPECT_EQ(p.Run(), -3);
    EXPECT_TRUE(ui.log.contains(QStringLiteral("       Connection over Ethernet not allowed.")));
    EXPECT_TRUE(ui.log.contains(QStringLiteral("       Verbindung über Ethernet nicht erlaubt.")));
    EXPECT_EQ(ui.colour, "red");
    EXPECT_EQ(ui.finished, 1);
  }
  // Checked once after the loop, so it holds for both procedures.
  EXPECT_TRUE(link.sim.commandLog().isEmpty());
  link.close();
}

TEST_F(LoaderInstall, FailuresUseTheLoaderNumbersAndReturnTheUnits) {
  // The loader procedure has its own numbers for the same failures: a silent main install is -7002
  // here and -8002 for the application, a one-value CRC reply -5203 against -6203.
  struct {
    const char* name;
    std::function<void(InstallFixture&)> arrange;
    int expected;
  } cases[] = {
      {"silent main install",
       [](InstallFixture& f) { f.link.sim.addFault({"MAINUNIT.FL.INSTALL", FaultAction::Silence, 1, 1}); }, -7002},
      {"one-value CRC", [](InstallFixture& f) { f.fw.edit([](SimValues& v) { v.oneValueCrc = true; }); }, -5203},
      {"head install refused",
       [](InstallFixture& f) { f.link.sim.addFault({"HEADUNIT.FL.INSTALL", FaultAction::Reply, 1, 1, "Fehler 2"}); },
       -9003},
      {"main transfer refused",
       [](InstallFixture& f) { f.link.sim.addFault({"DOWNLOADS", FaultAction::Reply, 1, -1, "Fehler 1"}); }, -6041},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    putImages(FirmwareKind::Loader, 0xA, 0xB);
    addHeads(1);
    // The refused transfer is planned without an end and others may be left unused, so faults are
    // removed before each case plans its own.
    link.sim.clearFaults();
    link.sim.clearLog();
    ui = RecordingUi();
    c.arrange(*this);
    EXPECT_EQ(run(FirmwareKind::Loader), c.expected) << ui.text().toStdString();
    EXPECT_TRUE(ui.log.contains(QStringLiteral("       Firmware (FirmwareLoader) was NOT successfully installed on printer.")));
    EXPECT_EQ(ui.colour, "red");
    EXPECT_GE(indexOf("MAINUNIT.FL.CMD 0 5050"), 0);
    EXPECT_EQ(fw.get().units[0].mode, 0u);
    // Undoes what a case has installed. When the head install is refused, the main unit already
    // carries the new CRC; without the reset the next case would find it up to date, skip the
    // transfer and never meet the refusal it is about.
    fw.edit([](SimValues& v) {
      for (auto& u : v.units) u.flCrc = 0;
      v.oneValueCrc = false;
    });
    link.sim.removeFile("HEX\\MFL.BIN");
    link.sim.removeFile("HEX\\HFL.BIN");
  }
}
