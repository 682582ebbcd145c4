// The update check against a loopback FTP server: the release rule, the
// installer name rule, the signature check and what a pass leaves in the
// update folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <thread>
#include <vector>

#include "common/TempDir.h"
#include "online/FtpTestServer.h"
#include "online/Signing.h"
#include "online/UpdateCheck.h"

namespace {

using online::UpdateIndicator;

// Every line, the last one included, ends in CRLF. info("20241213", "1401", "setup.bin") gives
// "1", the date, the time and the name as lines of 3, 10, 6 and 11 bytes, 30 in all; the
// size-bound and dropped-transfer tests lean on this small size.
QByteArray info(const char* date, const char* time, const char* name, const char* format = "1") {
  return QByteArray(format) + "\r\n" + date + "\r\n" + time + "\r\n" + name + "\r\n";
}

// The cases straddle 20241213 14:00, which itself is not newer while 14:01 is, so the comparison
// is strict.
TEST(UpdateRelease, NewerThanTheProgram) {
  struct Case {
    const char* date;
    const char* time;
    bool newer;
  };
  // The date decides before the time: 20241214 0000 is newer although its time is smaller, and
  // 20241212 2359 is older although its time is larger. A time of "0" is accepted as midnight.
  const std::vector<Case> cases = {{"20241213", "1400", false}, {"20241213", "1401", true},
                                   {"20241214", "0000", true},  {"20241212", "2359", false},
                                   {"20241214", "0", true},     {"20240229", "1200", false},
                                   {"99991231", "2359", true}};
  for (const Case& c : cases) {
    // The closing CRLF leaves an empty fifth element after the split, and the parser has to accept
    // it.
    const online::ReleaseInfo r = online::ParseReleaseInfo(QString::fromLatin1(info(c.date, c.time, "setup.bin")).split("\r\n"));
    // Checked first, so that a "not newer" answer comes from the comparison and not from lines
    // that failed to parse.
    ASSERT_TRUE(r.valid) << c.date;
    EXPECT_EQ(online::IsNewerRelease(r.date, r.time), c.newer) << c.date << " " << c.time;
  }
}

TEST(UpdateRelease, DatesAndTimesOutsideTheirRangesAreRefused) {
  // Read as plain 32-bit numbers, -1 would pass for the newest release.
  struct Case {
    const char* date;
    const char* time;
  };
  // These cover signs, overflow, non-digits, missing values and numbers that are no calendar date
  // or clock time. 20250230 is a 30th of February, 1360 has a minute 60, and 4294967295 is the
  // value that wraps to -1 in 32 bits.
  const std::vector<Case> cases = {
      {"-1", "1400"},       {"20241214", "-1"},   {"4294967295", "0"}, {"99999999999", "0"}, {"x", "9999"},
      {"20241399", "0"},    {"20250230", "0"},    {"20250100", "0"},   {"00000000", "0"},    {"0", "0"},
      {"20250101", "2400"}, {"20250101", "1360"}, {"20250101", "99999"}, {"+20250101", "0"}, {"20250101", "+1"},
      {"2025-01-01", "0"},  {"20250101", ""},     {"", "0"},
  };
  for (const Case& c : cases)
    EXPECT_FALSE(online::ParseReleaseInfo({"1", c.date, c.time, "setup.bin"}).valid) << c.date << " " << c.time;
  // Blanks around the date are tolerated, unlike a blank after the format number, which the next
  // test expects to be refused. 2359 is the last time of day that passes.
  EXPECT_TRUE(online::ParseReleaseInfo({"1", " 20250101 ", "2359", "setup.bin"}).valid);
}

TEST(UpdateRelease, FormatAndInstallerNameRules) {
  struct Case {
    QStringList lines;
    bool valid;
  };
  // The refused names fall into groups: paths that leave the folder, hidden names, blanks and
  // shell characters, and names the update uses for itself, such as INFO.UPD, ~FETCHED.UPD or
  // anything ending in .sig. If a server could choose one of those, the installer would overwrite
  // the update's own records. A name of 65 characters is refused for its length alone.
  const std::vector<Case> cases = {
      {{"1", "20250101", "0", "Rivezu50_Setup-2.1.bin"}, true},
      {{"1 ", "20250101", "0", "setup.bin"}, false},
      {{"2", "20250101", "0", "setup.bin"}, false},
      {{"1", "20250101", "0"}, false},
      {{"1", "20250101", "0", "../../.bashrc"}, false},
      {{"1", "20250101", "0", "/usr/bin/x"}, false},
      {{"1", "20250101", "0", "a b"}, false},
      {{"1", "20250101", "0", ".hidden"}, false},
      {{"1", "20250101", "0", "INFO.UPD"}, false},
      {{"1", "20250101", "0", "~TODEL.TMP"}, false},
      {{"1", "20250101", "0", "setup.bin.sig"}, false},
      {{"1", "20250101", "0", "~FETCHED.UPD"}, false},
      {{"1", "20250101", "0", "set;rm -rf"}, false},
      {{"1", "20250101", "0", QString(65, 'a')}, false},
      {{"1", "20250101", "0", ""}, false},
      {{"1", "20250101", "0", "setup.bin\n"}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(online::ParseReleaseInfo(c.lines).valid, c.valid) << c.lines.join('|').toStdString();
}

// Each test gets its own data root, server, key pair and empty update folder. A pass runs with a
// new UpdateChecker, so whatever one pass knows of an earlier one must come from the files in the
// folder.
class UpdatePass : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test works against a server
    // that did not start.
    ASSERT_TRUE(server.ok());
    // The closing slash is needed, since the tests append file names to this string directly.
    folder = root.path() + "/UPDATE/";
    QDir().mkpath(folder);
  }
  // Publishes a release with its installer and (optionally) its signature.
  void publish(const char* time, const QByteArray& installer, const QByteArray& signature) {
    // A failed ASSERT in this helper leaves only the helper; the calling test runs on and fails at
    // its own expectations.
    ASSERT_TRUE(server.put("Rivezu50/INFO.UPD", info("20241213", time, "setup.bin")));
    ASSERT_TRUE(server.put("Rivezu50/setup.bin", installer));
    // Null and empty differ here: a null array uploads nothing, an empty one would upload an empty
    // file. A signature already on the server stays when null is passed, so tests that reuse the
    // server remove it first.
    if (!signature.isNull()) ASSERT_TRUE(server.put("Rivezu50/setup.bin.sig", signature));
  }
  UpdateIndicator pass(const QString& publicKey) { return pass(publicKey, server.options()); }
  UpdateIndicator pass(const QString& publicKey, const online::FtpOptions& options) {
    // Clearing makes front(), back() and size() speak of this pass alone.
    shown.clear();
    online::UpdateChecker checker(folder, root.path(), publicKey, [this](UpdateIndicator i) { shown.push_back(i); });
    // The client is handed the address of stop, so another thread can end a running transfer by
    // setting it.
    auto ftp = online::MakeCurlFtpClient(options, &stop);
    checker.RunPass(*ftp);
    // A pass that reports nothing yields Loading, which no test expects as a final state, so
    // silence cannot be mistaken for None or Ready.
    return shown.empty() ? UpdateIndicator::Loading : shown.back();
  }

  testsupport::ScopedDataRoot root;
  ftptest::FtpTestServer server;
  ftptest::SigningKey key;
  // Stays false except in the transfer-bound test, where a second thread writes it; hence the
  // atomic.
  std::atomic<bool> stop{false};
  QString folder;
  // Indicators in the order they were reported. Tests that build their own checker bypass the
  // clearing in pass() and rely on the list being empty when the test begins.
  std::vector<UpdateIndicator> shown;
};

TEST_F(UpdatePass, ASignedNewerInstallerBecomesReadyOnceAndIsNotFetchedAgain) {
  const QByteArray installer = "#!/bin/sh\necho installing\n";
  publish("1401", installer, key.sign(installer));
  EXPECT_EQ(pass(key.publicKey()), UpdateIndicator::Ready);
  EXPECT_EQ(shown.front(), UpdateIndicator::Loading);
  EXPECT_EQ(testsupport::readFile(folder + "setup.bin"), installer);
  // The server's copy changes: the one in place is kept, no second fetch.
  ASSERT_TRUE(server.put("Rivezu50/setup.bin", "other"));
  EXPECT_EQ(pass(key.publicKey()), UpdateIndicator::Ready);
  // A single report means Ready came without a Loading before it, so no installer transfer was
  // begun.
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(testsupport::readFile(folder + "setup.bin"), installer);
}

// None of these six signature and key combinations may end in Ready, though the release itself is
// newer and the installer arrives intact.
TEST_F(UpdatePass, AnInstallerThatDoesNotVerifyIsNeverReady) {
  const QByteArray installer = "#!/bin/sh\necho installing\n";
  ftptest::SigningKey other;
  struct Case {
    const char* what;
    QByteArray signature;
    QString publicKey;
  };
  // In each row just one thing is wrong, so a wrong Ready points to the check that let it through.
  // "AAAA" is well-formed Base64 but stands for three bytes, where an Ed25519 public key has 32.
  const std::vector<Case> cases = {
      {"no signature on the server", QByteArray(), key.publicKey()},
      {"signed by another key", other.sign(installer), key.publicKey()},
      {"signature of other bytes", key.sign(installer + "x"), key.publicKey()},
      {"garbage signature", QByteArray("not a signature"), key.publicKey()},
      {"no key configured", key.sign(installer), QString()},
      {"malformed key", key.sign(installer), QStringLiteral("AAAA")},
  };
  for (const Case& c : cases) {
    // The folder and the server's signature are both reset, because a good file left from one case
    // could decide the next. The removal on the server matters for the row with a null signature,
    // which publish() does not upload.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    server.remove("Rivezu50/setup.bin.sig");
    publish("1401", installer, c.signature);
    EXPECT_EQ(pass(c.publicKey), UpdateIndicator::None) << c.what;
  }
  // A tampered file beside a good signature is refused as well.
  online::UpdateChecker checker(folder, root.path(), key.publicKey(), [](UpdateIndicator) {});
  ASSERT_TRUE(testsupport::writeFile(folder + "setup.bin.sig", key.sign(installer)));
  ASSERT_TRUE(testsupport::writeFile(folder + "setup.bin", installer));
  // LocalState is asked without a pass or a server. Between the two questions only the installer's
  // bytes change, so the switch from Ready to None shows that the file is verified anew and no
  // earlier result is reused.
  EXPECT_EQ(checker.LocalState(), UpdateIndicator::Ready);
  ASSERT_TRUE(testsupport::writeFile(folder + "setup.bin", installer + "evil"));
  EXPECT_EQ(checker.LocalState(), UpdateIndicator::None);
}

TEST_F(UpdatePass, NotNewerOrMissingDescriptionFetchesNothing) {
  const QByteArray installer = "x";
  // Installer and signature are good, so the release time of 1400 is the only reason to fetch
  // nothing.
  publish("1400", installer, key.sign(installer));
  EXPECT_EQ(pass(key.publicKey()), UpdateIndicator::None);
  EXPECT_FALSE(QFileInfo::exists(folder + "setup.bin"));
  server.remove("Rivezu50/INFO.UPD");
  EXPECT_EQ(pass(key.publicKey()), UpdateIndicator::None);
  EXPECT_FALSE(QFileInfo::exists(folder + "setup.bin"));
}

// The second release uses another file name on purpose: under the same name the new installer
// would simply overwrite the old one, and the deletion of the old pair could not be seen.
TEST_F(UpdatePass, ANewInstallerReplacesOnlyTheUpdatesOwnFiles) {
  const QByteArray first = "first";
  publish("1401", first, key.sign(first));
  ASSERT_EQ(pass(key.publicKey()), UpdateIndicator::Ready);
  ASSERT_TRUE(testsupport::writeFile(folder + "notes.txt", "mine"));
  QDir().mkpath(folder + "keep");
  const QByteArray second = "second";
  ASSERT_TRUE(server.put("Rivezu50/INFO.UPD", info("20250101", "0000", "setup2.bin")));
  ASSERT_TRUE(server.put("Rivezu50/setup2.bin", second));
  ASSERT_TRUE(server.put("Rivezu50/setup2.bin.sig", key.sign(second)));
  EXPECT_EQ(pass(key.publicKey()), UpdateIndicator::Ready);
  EXPECT_FALSE(QFileInfo::exists(folder + "setup.bin"));
  EXPECT_FALSE(QFileInfo::exists(folder + "setup.bin.sig"));
  EXPECT_EQ(testsupport::readFile(folder + "setup2.bin"), second);
  EXPECT_EQ(testsupport::readFile(folder + "notes.txt"), "mine");
  EXPECT_TRUE(QFileInfo(folder + "keep").isDir());
}

TEST_F(UpdatePass, AHostileInstallerNameIsNoUpdate) {
  ASSERT_TRUE(server.put("Rivezu50/INFO.UPD", info("20250101", "0000", "../escape.bin")));
  // The file really exists where the name leads on the server. A pass that followed
  // "../escape.bin" would therefore succeed and write beside UPDATE in the data root, which is the
  // place checked below.
  ASSERT_TRUE(server.put("escape.bin", "x"));
  EXPECT_EQ(pass(key.publicKey()), UpdateIndicator::None);
  EXPECT_FALSE(QFileInfo::exists(root.path() + "/escape.bin"));
  EXPECT_TRUE(QDir(folder).entryList(QDir::Files).filter("escape").isEmpty());
}

TEST_F(UpdatePass, AnUpdateFolderOutsideTheDataRootIsNeverTouched) {
  QTemporaryDir outside;
  // The description in the outside folder is a bait: a pass that worked there would replace or
  // delete it.
  ASSERT_TRUE(testsupport::writeFile(outside.path() + "/INFO.UPD", info("20250101", "0", "setup.bin")));
  const QByteArray installer = "x";
  publish("1401", installer, key.sign(installer));
  online::UpdateChecker checker(outside.path() + "/", root.path(), key.publicKey(),
                                [this](UpdateIndicator i) { shown.push_back(i); });
  auto ftp = online::MakeCurlFtpClient(server.options(), &stop);
  checker.RunPass(*ftp);
  // The list must hold None and nothing else; a Loading before it would mean that a transfer had
  // started.
  EXPECT_EQ(shown, std::vector<UpdateIndicator>{UpdateIndicator::None});
  EXPECT_FALSE(QFileInfo::exists(outside.path() + "/setup.bin"));
  EXPECT_TRUE(QFileInfo::exists(outside.path() + "/INFO.UPD"));
}

TEST_F(UpdatePass, AFailedInstallerFetchLeavesNoInstaller) {
  // The drop at 100 hits the installer alone: the description has 30 bytes and the signature 64,
  // while the installer has 100000.
  ftptest::FtpTestServer dropping({"--drop-after", "100"});
  ASSERT_TRUE(dropping.ok());
  const QByteArray installer(100000, 'i');
  ASSERT_TRUE(dropping.put("Rivezu50/INFO.UPD", info("20241213", "1401", "setup.bin")));
  ASSERT_TRUE(dropping.put("Rivezu50/setup.bin", installer));
  ASSERT_TRUE(dropping.put("Rivezu50/setup.bin.sig", key.sign(installer)));
  online::UpdateChecker checker(folder, root.path(), key.publicKey(), [this](UpdateIndicator i) { shown.push_back(i); });
  auto ftp = online::MakeCurlFtpClient(dropping.options(), &stop);
  checker.RunPass(*ftp);
  EXPECT_EQ(shown.back(), UpdateIndicator::None);
  EXPECT_FALSE(QFileInfo::exists(folder + "setup.bin"));
}

TEST_F(UpdatePass, ADateOutOfRangeIsNoUpdate) {
  const QByteArray installer = "x";
  // Everything but the date is in order, signature included, so the refusal can only come from the
  // date.
  ASSERT_TRUE(server.put("Rivezu50/INFO.UPD", info("-1", "1400", "setup.bin")));
  ASSERT_TRUE(server.put("Rivezu50/setup.bin", installer));
  ASSERT_TRUE(server.put("Rivezu50/setup.bin.sig", key.sign(installer)));
  EXPECT_EQ(pass(key.publicKey()), UpdateIndicator::None);
  EXPECT_FALSE(QFileInfo::exists(folder + "setup.bin"));
}

TEST_F(UpdatePass, OnlyFilesTheProgramFetchedAreEverDeleted) {
  // The two files look just like an installer with its signature, so a clean-up that went by the
  // form of the names, or by the name in the description, would delete them.
  ASSERT_TRUE(testsupport::writeFile(folder + "notes.txt", "mine"));
  ASSERT_TRUE(testsupport::writeFile(folder + "notes.txt.sig", "mine too"));
  // The server names setup.bin when the description is checked, and the
  // user's notes.txt when it is fetched the second time in the same pass.
  const QByteArray installer = "first";
  publish("1401", installer, key.sign(installer));
  ASSERT_TRUE(server.put("Rivezu50/INFO.UPD.second", info("20241213", "1401", "notes.txt")));
  // Without the second description this release would end in Ready, as in the first test of this
  // fixture. The name that changes between the two fetches is what turns it into None.
  EXPECT_EQ(pass(key.publicKey()), UpdateIndicator::None);
  EXPECT_EQ(testsupport::readFile(folder + "setup.bin"), installer);
  // A newer release empties what the update owns.
  server.remove("Rivezu50/INFO.UPD.second");
  const QByteArray second = "second";
  ASSERT_TRUE(server.put("Rivezu50/INFO.UPD", info("20250101", "0000", "setup2.bin")));
  ASSERT_TRUE(server.put("Rivezu50/setup2.bin", second));
  ASSERT_TRUE(server.put("Rivezu50/setup2.bin.sig", key.sign(second)));
  EXPECT_EQ(pass(key.publicKey()), UpdateIndicator::Ready);
  EXPECT_EQ(testsupport::readFile(folder + "notes.txt"), "mine");
  EXPECT_EQ(testsupport::readFile(folder + "notes.txt.sig"), "mine too");
  EXPECT_FALSE(QFileInfo::exists(folder + "setup.bin"));
  EXPECT_FALSE(QFileInfo::exists(folder + "setup.bin.sig"));
  EXPECT_EQ(testsupport::readFile(folder + "setup2.bin"), second);
  // A record that names the user's files is not the program's writing: the
  // names it may hold are the update's own kind only.
  ASSERT_TRUE(testsupport::writeFile(folder + "~FETCHED.UPD", "../outside\r\nINFO.UPD\r\nsetup2.bin\r\n"));
  ASSERT_TRUE(testsupport::writeFile(root.path() + "/outside", "fremd"));
  ASSERT_TRUE(server.put("Rivezu50/INFO.UPD", info("20250102", "0000", "setup3.bin")));
  // No signature is uploaded for setup3.bin, hence None below. The clean-up still runs: setup2.bin
  // is gone, so the outside file did not survive merely because nothing was deleted.
  ASSERT_TRUE(server.put("Rivezu50/setup3.bin", "third"));
  EXPECT_EQ(pass(key.publicKey()), UpdateIndicator::None);
  EXPECT_EQ(testsupport::readFile(root.path() + "/outside"), "fremd");
  EXPECT_FALSE(QFileInfo::exists(folder + "setup2.bin"));
}

TEST_F(UpdatePass, AMissingOrFailingSignatureIsFetchedAgainOnTheNextPass) {
  const QByteArray installer = "#!/bin/sh\necho installing\n";
  struct Case {
    const char* what;
    QByteArray first;
  };
  // The second signature is well formed and made with the right key, but over other bytes, so it
  // fails at verification and not at parsing.
  for (const Case& c : {Case{"missing", QByteArray()}, Case{"wrong", key.sign("other bytes")}}) {
    SCOPED_TRACE(c.what);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    server.remove("Rivezu50/setup.bin.sig");
    publish("1401", installer, c.first);
    EXPECT_EQ(pass(key.publicKey()), UpdateIndicator::None);
    // The unverified installer is kept, so a later pass needs only the signature.
    ASSERT_EQ(testsupport::readFile(folder + "setup.bin"), installer);
    // Still no good signature: nothing changes, and the installer stays.
    EXPECT_EQ(pass(key.publicKey()), UpdateIndicator::None);
    ASSERT_TRUE(server.put("Rivezu50/setup.bin.sig", key.sign(installer)));
    EXPECT_EQ(pass(key.publicKey()), UpdateIndicator::Ready);
  }
  // A file of the user's under the installer's name is not the program's:
  // no signature is fetched for it.
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  // The bytes equal the published installer, and the good signature from the loop's last round is
  // still on the server. Fetching it would make the file Ready, so None shows that ownership is
  // checked before the signature is fetched.
  ASSERT_TRUE(testsupport::writeFile(folder + "setup.bin", installer));
  EXPECT_EQ(pass(key.publicKey()), UpdateIndicator::None);
  EXPECT_FALSE(QFileInfo::exists(folder + "setup.bin.sig"));
}

TEST_F(UpdatePass, ADescriptionLargerThanAFewKibIsNotFetched) {
  const QByteArray installer = "x";
  publish("1401", installer, key.sign(installer));
  // Four good lines, then padding up to just over the bound.
  QByteArray big = info("20241213", "1401", "setup.bin");
  // The 30 bytes of text plus the padding come to kInfoMaxBytes + 1. Line feeds are used so that
  // the first four lines stay valid and size is the only fault.
  big += QByteArray(int(online::kInfoMaxBytes) + 1 - big.size(), '\n');
  ASSERT_TRUE(server.put("Rivezu50/INFO.UPD", big));
  EXPECT_EQ(pass(key.publicKey()), UpdateIndicator::None);
  EXPECT_FALSE(QFileInfo::exists(folder + "~INFO.UPD"));
  EXPECT_FALSE(QFileInfo::exists(folder + "setup.bin"));
  // At the bound it is taken.
  big.chop(1);
  ASSERT_TRUE(server.put("Rivezu50/INFO.UPD", big));
  EXPECT_EQ(pass(key.publicKey()), UpdateIndicator::Ready);
}

TEST_F(UpdatePass, TheRecordOfFetchedFilesIsNeverWrittenThroughALink) {
  // The installer is in place and recorded, its signature missing: the pass
  // fetches the signature and adds it to the record. The record's name is a
  // link to a file elsewhere (which happens to list the installer).
  const QByteArray installer = "#!/bin/sh\necho installing\n";
  publish("1401", installer, key.sign(installer));
  ASSERT_TRUE(testsupport::writeFile(folder + "setup.bin", installer));
  ASSERT_TRUE(testsupport::writeFile(folder + "INFO.UPD", info("20241213", "1401", "setup.bin")));
  const QString outside = root.path() + "/outside.txt";
  ASSERT_TRUE(testsupport::writeFile(outside, "setup.bin\r\n"));
  ASSERT_TRUE(QFile::link(outside, folder + online::kFetchedName));
  EXPECT_EQ(pass(key.publicKey()), UpdateIndicator::Ready);
  // The link is read but not written: the target keeps its one line, and a regular file holding
  // that line and the new signature's name takes the link's place.
  EXPECT_EQ(testsupport::readFile(outside), QByteArray("setup.bin\r\n"));
  EXPECT_FALSE(QFileInfo(folder + online::kFetchedName).isSymLink());
  EXPECT_EQ(testsupport::readFile(folder + online::kFetchedName), QByteArray("setup.bin\r\nsetup.bin.sig\r\n"));
}

TEST_F(UpdatePass, AnInstallerTransferIsBoundedByItsAnnouncedSize) {
  // A line that trickles 20 bytes a second: the description (a few dozen
  // bytes) arrives, the installer of 1000 bytes would take 50 s. Bounded by
  // the announced 1000 bytes, the transfer may take 3 s + 1 s; bounded by the
  // client's general 512 MiB it could take days (a stop ends the test then).
  ftptest::FtpTestServer slow({"--trickle", "20"});
  ASSERT_TRUE(slow.ok());
  const QByteArray installer(1000, 'i');
  ASSERT_TRUE(slow.put("Rivezu50/INFO.UPD", info("20241213", "1401", "setup.bin")));
  ASSERT_TRUE(slow.put("Rivezu50/setup.bin", installer));
  online::FtpOptions o = slow.options();
  // The limit is the base time plus the size at the minimum rate: 3000 ms and 1000 bytes at 1024 a
  // second, a little under 4 s together.
  o.overallBaseMs = 3000;
  o.minBytesPerSecond = 1024;
  // The thread sets stop after 400 steps of 100 ms, about 40 s, or ends early once the test sets
  // it. Nothing between here and join() may return from the test, since destroying a joinable
  // std::thread ends the process.
  std::thread watchdog([&] {
    for (int i = 0; i < 400 && !stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stop = true;
  });
  QElapsedTimer t;
  t.start();
  const UpdateIndicator shownLast = pass(key.publicKey(), o);
  const qint64 ms = t.elapsed();
  // One step reads whether the watchdog had fired and tells it to finish. It must come before
  // join(), which would otherwise wait out the rest of the 40 s.
  const bool stopped = stop.exchange(true);
  watchdog.join();
  EXPECT_FALSE(stopped) << "the pass ran until the test stopped it";
  // Well above the 4 s limit plus some 1.5 s for the description, and well below the 50 s of a
  // full transfer.
  EXPECT_LT(ms, 25000);
  EXPECT_EQ(shownLast, UpdateIndicator::None);
  EXPECT_EQ(shown.front(), UpdateIndicator::Loading) << "the installer's transfer was begun";
  EXPECT_FALSE(QFileInfo::exists(folder + "setup.bin"));
}

}  // namespace
