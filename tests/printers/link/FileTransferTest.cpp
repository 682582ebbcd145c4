// File transfers against the simulated printer: the serial versions chosen
// by "CLI", the CRC probe, the block-size rules under refusals, and the
// network transfers.
#include "LinkFixture.h"
#include "printers/PrinterFileTransfer.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <chrono>
#include <thread>

using printersim::Fault;
using printersim::FaultAction;

namespace {

// The fixed seed yields the same bytes on each run, so a failure can be repeated. The array starts
// uninitialized and the loop fills it whole; n = 0 gives an empty array.
QByteArray randomBytes(int n, quint32 seed) {
  QByteArray b(n, Qt::Uninitialized);
  QRandomGenerator g(seed);
  for (int i = 0; i < n; ++i) b[i] = static_cast<char>(g.bounded(256));
  return b;
}

// Byte counts of the DOWNLOADS headers in the log, with their offsets.
struct BlockHeader {
  int offset;
  int bytes;
  // Lets whole lists of headers be compared with one EXPECT_EQ.
  bool operator==(const BlockHeader& o) const { return offset == o.offset && bytes == o.bytes; }
};
// Splits each header at its spaces: "DOWNLOADS F 1024 1536 ..." gives {1024, 1536}. The fields are
// taken by position, so this works only for file names without a space and for lines with at least
// four fields.
std::vector<BlockHeader> blockHeaders(const QList<QByteArray>& log) {
  std::vector<BlockHeader> out;
  for (const QByteArray& line : log) {
    // The space at the end of the prefix keeps out other words that begin alike.
    if (!line.startsWith("DOWNLOADS ")) continue;
    const QList<QByteArray> f = line.split(' ');
    out.push_back({f[2].toInt(), f[3].toInt()});
  }
  return out;
}
// Takes the requested byte count, the fourth field: "UPLOADS GROUP.ZIP 0 1024 5000 ..." gives
// 1024. This is what was asked for, not what the printer delivered.
std::vector<int> uploadRequests(const QList<QByteArray>& log) {
  std::vector<int> out;
  for (const QByteArray& line : log)
    if (line.startsWith("UPLOADS ")) out.push_back(line.split(' ')[3].toInt());
  return out;
}
// Callers pass the prefix with its closing space where it matters: "DOWNLOAD " does not count the
// "DOWNLOADS " headers of a block send.
int countStarting(const QList<QByteArray>& log, const QByteArray& prefix) {
  int n = 0;
  for (const QByteArray& line : log) n += line.startsWith(prefix) ? 1 : 0;
  return n;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BlockHeader. Without it a failed comparison would print raw bytes.
void PrintTo(const BlockHeader& h, std::ostream* os) { *os << "{" << h.offset << "," << h.bytes << "}"; }

// Opens the simulated serial link anew for each test. Neither local nor back exists at the start,
// and some tests rely on that: a missing local file is a failure of its own, and a missing back
// file means no CRC probe.
class Transfer : public ::testing::Test {
 protected:
  void SetUp() override {
    link.open(Transport::Serial);
    local = link.root.path() + "/local.bin";
    back = link.root.path() + "/back.bin";
    // This global keeps the size the last fetch ended with, so a test would otherwise depend on
    // the one before it. Sizes count characters, two for each byte: 2048 makes the first request
    // 1024 bytes.
    FetchBlockChars = 2048;
  }
  void TearDown() override { link.close(); }
  // Holds the link lock for just this one call. A force of 0 lets the CRC probe skip an unchanged
  // file, 1 sends in any case.
  std::int32_t sendFile(const QByteArray& name, std::uint8_t force, std::int32_t* count = nullptr) {
    LinkLockGuard lock;
    return LinkSendFile(local, name, force, count);
  }
  // Passes kAnyFileBytes, so the caller's size bound plays no part in these tests.
  std::int32_t fetchFile(const QByteArray& name, std::uint8_t force) {
    LinkLockGuard lock;
    return LinkFetchFile(back, name, force, kAnyFileBytes);
  }
  LinkFixture link;
  QString local, back;
};

// ---------------------------------------------------------------- version choice and byte-exactness

struct VersionCase {
  // An error answer counts as a version too: "Fehler 1" selects character pairs without a
  // time-out, "Fehler Syntax" and "0" pairs with one, "3" the block commands.
  const char* cli;          // the printer's answer to "CLI"
  const char* sendCommand;  // how the program then starts a send
  const char* fetchCommand;
};

class TransferVersions : public Transfer, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(TransferVersions, FilesTravelByteExactlyBothWays) {
  const VersionCase v = GetParam();
  link.sim.setCliReply(v.cli);
  // Empty, one byte, block multiples (1024 and 2560 bytes fill the first
  // blocks exactly), and a file over several growing blocks with every byte
  // value in it.
  for (const int size : {0, 1, 1024, 2560, 7000}) {
    SCOPED_TRACE(testing::Message() << v.cli << " size " << size);
    // A seed per size makes each content different, so a file left from the round before cannot
    // pass for the new one.
    const QByteArray data = randomBytes(size, static_cast<quint32>(size) + 1);
    ASSERT_TRUE(testsupport::writeFile(local, data));
    // The checks below read the log by position, so it must hold this send alone.
    link.sim.clearLog();
    std::int32_t count = -1;
    // Forced, since an unforced send would put a CRC command ahead of "CLI" in the log.
    ASSERT_EQ(sendFile("DATA0\\DT001.PAM", 1, &count), 0);
    const auto stored = link.sim.file("DATA0\\DT001.PAM");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(*stored, data);
    // The count is checked only where there are bytes to count.
    if (size > 0) EXPECT_EQ(count, size);
    // QList::value gives an empty array past the end, so a log that is too short fails the check
    // instead of ending the program.
    const QList<QByteArray> log = link.sim.commandLog();
    EXPECT_EQ(log.value(0), "CLI");
    // Blocks carry no empty file: it goes as character pairs with the
    // time-out, and the printer keeps no old content under its name.
    const QByteArray command = size == 0 && QByteArray(v.sendCommand) == "DOWNLOADS"
                                   ? QByteArray("DOWNLOAD DATA0\\DT001.PAM 5000")
                                   : v.sendCommand + QByteArray(" DATA0\\DT001.PAM");
    // Only the start is compared, because a block header goes on with offset, size and check
    // value. A time-out after a pair command would pass here too; the exact lines are checked in a
    // test of their own.
    EXPECT_TRUE(log.value(1).startsWith(command)) << log.value(1).constData();

    // Fetch it back over a stale local file.
    ASSERT_TRUE(testsupport::writeFile(back, "stale content that is longer than some files"));
    link.sim.clearLog();
    // The fetch of the round before may have moved the size, and the expected "0 1024" holds only
    // from 2048 characters.
    FetchBlockChars = 2048;
    ASSERT_EQ(fetchFile("DATA0\\DT001.PAM", 1), 0);
    EXPECT_EQ(testsupport::readFile(back), data);
    const QByteArray fetchLine = link.sim.commandLog().value(1);
    const QByteArray expected(v.fetchCommand);
    // Pair commands must match in full. A block request carries its check value after the expected
    // text, and the added space makes sure that the time-out field ends there.
    EXPECT_TRUE(fetchLine == expected || (expected.startsWith("UPLOADS") && fetchLine.startsWith(expected + ' ')))
        << fetchLine.constData();
  }
}

// Cases are named by index, Cli0 to Cli3, since test names may not contain the spaces of answers
// such as "Fehler 1".
INSTANTIATE_TEST_SUITE_P(
    Link, TransferVersions,
    ::testing::Values(VersionCase{"Fehler 1", "DOWNLOAD", "UPLOAD DATA0\\DT001.PAM"},
                      VersionCase{"Fehler Syntax", "DOWNLOAD", "UPLOAD DATA0\\DT001.PAM 5000"},
                      VersionCase{"0", "DOWNLOAD", "UPLOAD DATA0\\DT001.PAM 5000"},
                      VersionCase{"3", "DOWNLOADS", "UPLOADS DATA0\\DT001.PAM 0 1024 5000"}),
    [](const auto& info) { return std::string("Cli") + std::to_string(info.index); });

// An empty file replaces the printer's old one on every version, as it does
// over the network; none reports success while the old file stays.
TEST_F(Transfer, AnEmptyFileReplacesThePrintersOldOneOnEveryVersion) {
  ASSERT_TRUE(testsupport::writeFile(local, QByteArray()));
  for (const char* cli : {"Fehler 1", "Fehler Syntax", "0", "3", "4"}) {
    // With force 0 the CRC probe comes first, and it must not take the old file for the empty one.
    for (const std::uint8_t force : {0, 1}) {
      SCOPED_TRACE(testing::Message() << cli << " force " << int(force));
      link.sim.setCliReply(cli);
      // Set again in each round, because the send of the previous round has emptied it.
      link.sim.setFile("E.SYS", "old content");
      EXPECT_EQ(sendFile("E.SYS", force), 0);
      // The "missing" fallback tells a file that is gone from one that is there and empty; only
      // the latter passes.
      EXPECT_EQ(link.sim.file("E.SYS").value_or("missing"), QByteArray());
    }
  }
}

TEST_F(Transfer, TheCharacterPairCommandsCarryTheTimeOutOnlyInVersionTwo) {
  ASSERT_TRUE(testsupport::writeFile(local, "abc"));
  link.sim.setCliReply("Fehler 1");
  ASSERT_EQ(sendFile("A.TXT", 1), 0);
  link.sim.setCliReply("0");
  ASSERT_EQ(sendFile("B.TXT", 1), 0);
  const QList<QByteArray> log = link.sim.commandLog();
  // The full log also shows that the level is asked before each transfer and not remembered: the
  // changed answer takes effect at the second send.
  EXPECT_EQ(log, (QList<QByteArray>{"CLI", "DOWNLOAD A.TXT", "CLI", "DOWNLOAD B.TXT 5000"}));
}

TEST_F(Transfer, BlockFetchAsksInUpperCase) {
  link.sim.setFile("GROUP.ZIP", "x");
  ASSERT_EQ(fetchFile("group.zip", 1), 0);
  // The local caller's lower-case name reaches the printer in capitals; the closing space shows
  // that a check value follows the time-out.
  EXPECT_TRUE(link.sim.commandLog().value(1).startsWith("UPLOADS GROUP.ZIP 0 1024 5000 "));
}

// ---------------------------------------------------------------- the CRC probe

TEST_F(Transfer, AnUnchangedFileIsSkippedUnlessForced) {
  const QByteArray data = randomBytes(3000, 7);
  ASSERT_TRUE(testsupport::writeFile(local, data));
  // Both local paths hold the printer's content, so the send and the fetch each find equal CRCs.
  ASSERT_TRUE(testsupport::writeFile(back, data));
  link.sim.setFile("DT002.ZIP", data);

  EXPECT_EQ(sendFile("DT002.ZIP", 0), 0);
  EXPECT_EQ(fetchFile("DT002.ZIP", 0), 0);
  // One CRC command per call and nothing after it: an equal file costs no level question and no
  // data.
  EXPECT_EQ(link.sim.commandLog(), (QList<QByteArray>{"CRC DT002.ZIP", "CRC DT002.ZIP"}));

  link.sim.clearLog();
  EXPECT_EQ(sendFile("DT002.ZIP", 1), 0);
  EXPECT_EQ(link.sim.commandLog().value(0), "CLI");
  EXPECT_GT(countStarting(link.sim.commandLog(), "DOWNLOADS "), 0);
}

TEST_F(Transfer, AChangedOrMissingFileIsSent) {
  ASSERT_TRUE(testsupport::writeFile(local, "new"));
  link.sim.setFile("DT003.ZIP", "old");
  EXPECT_EQ(sendFile("DT003.ZIP", 0), 0);
  EXPECT_EQ(*link.sim.file("DT003.ZIP"), "new");
  // The probe's error answer means "not the same file", so the send goes on instead of failing.
  EXPECT_EQ(sendFile("DT004.ZIP", 0), 0);  // the printer answers "Fehler" to CRC
  EXPECT_EQ(*link.sim.file("DT004.ZIP"), "new");
  // A missing local file is simply fetched, without a probe.
  link.sim.clearLog();
  // Nothing has written back in this test, so there is no local CRC to compare although force is
  // 0.
  EXPECT_EQ(fetchFile("DT003.ZIP", 0), 0);
  EXPECT_EQ(link.sim.commandLog().value(0), "CLI");
}

TEST_F(Transfer, EntryFailures) {
  // No local file, no transport, a probe or level exchange that fails, a
  // level that is no number.
  EXPECT_EQ(sendFile("X", 0), -1);
  ASSERT_TRUE(testsupport::writeFile(local, "x"));
  // LinkKind -1 means no transport, 0 serial and 1 network. It is put back to 0 below, or the
  // level cases would end here as well.
  LinkKind = -1;
  EXPECT_EQ(sendFile("X", 0), kLinkNoTransport);
  EXPECT_EQ(fetchFile("X", 0), kLinkNoTransport);
  LinkKind = 0;
  link.sim.setCliReply("level three");
  // A send and a fetch report the same bad answer with different codes, so the two numbers are not
  // interchangeable.
  EXPECT_EQ(sendFile("X", 1), -5);
  EXPECT_EQ(fetchFile("X", 1), -3);
  // Occurrence 3, two times: the two calls above have already asked "CLI" twice, so the silence
  // meets the next send and the next fetch.
  link.sim.addFault({"CLI", FaultAction::Silence, 3, 2});
  EXPECT_EQ(sendFile("X", 1), -4);
  EXPECT_EQ(fetchFile("X", 1), -2);
}

// ---------------------------------------------------------------- block sizes

TEST_F(Transfer, SendBlocksGrowAfterCleanBlocksAndTheLastIsShorter) {
  ASSERT_TRUE(testsupport::writeFile(local, randomBytes(5000, 3)));
  std::vector<int> sizes;
  LinkHooks hooks;
  // The hook reports characters, while the headers in the log count bytes, half as many.
  hooks.blockSize = [&](int chars) { sizes.push_back(chars); };
  LinkSetHooks(hooks);
  ASSERT_EQ(sendFile("F", 1), 0);
  // The hook refers to the local vector, so it is taken out once the send is over.
  LinkSetHooks({});
  EXPECT_EQ(blockHeaders(link.sim.commandLog()),
            (std::vector<BlockHeader>{{0, 1024}, {1024, 1536}, {2560, 2048}, {4608, 392}}));
  // Each clean full block adds 1024 characters, 512 bytes: 1024 + 1536 + 2048 = 4608 bytes, which
  // leaves 392 of the 5000. That shorter last block brings no growth, hence 5120 twice.
  EXPECT_EQ(sizes, (std::vector<int>{3072, 4096, 5120, 5120}));
}

TEST_F(Transfer, SendBlocksNeverGrowPastTheirLimit) {
  // Long enough to reach the limit and go on at it: growing by 512 from 1024 to 8192 bytes takes
  // 15 blocks and 69120 bytes, which leaves about ten more blocks.
  const QByteArray data = randomBytes(150000, 4);
  ASSERT_TRUE(testsupport::writeFile(local, data));
  ASSERT_EQ(sendFile("BIG", 1), 0);
  EXPECT_EQ(*link.sim.file("BIG"), data);
  int largest = 0;
  for (const BlockHeader& h : blockHeaders(link.sim.commandLog())) largest = std::max(largest, h.bytes);
  // Equality checks both sides: the size does reach 16384 characters and does not pass them.
  EXPECT_EQ(largest, 16384 / 2);
}

TEST_F(Transfer, RefusedBlocksShrinkAndARestartBeginsAgain) {
  const QByteArray data = randomBytes(6000, 5);
  ASSERT_TRUE(testsupport::writeFile(local, data));
  // The second data block is refused once, and later the printer asks for
  // the whole file again.
  link.sim.addFault({"DOWNLOADS.DATA", FaultAction::Reply, 2, 1, "Fehler 4"});
  // Occurrences count data blocks as sent, repeats included: the second is refused, the third is
  // its repeat, so the fourth is the block at 2048. "Fehler 4" repeats one block, "Fehler 7" goes
  // back to offset 0.
  link.sim.addFault({"DOWNLOADS.DATA", FaultAction::Reply, 4, 1, "Fehler 7"});
  ASSERT_EQ(sendFile("R", 1), 0);
  // The blocks accepted before the restart must not appear twice in the stored file.
  EXPECT_EQ(*link.sim.file("R"), data);
  EXPECT_EQ(blockHeaders(link.sim.commandLog()),
            (std::vector<BlockHeader>{
                {0, 1024},     // accepted: 3072 characters next
                {1024, 1536},  // refused: 2048 characters
                {1024, 1024},  // accepted on a second attempt: no growth
                {2048, 1024},  // refused with a restart: 1024 characters
                {0, 512},      // block at 0 again, not its first transmission
                {512, 512},    // accepted: grow to 2048 characters
                {1024, 1024},
                {2048, 1536},
                {3584, 2048},
                {5632, 368},
            }));
}

TEST_F(Transfer, BlocksShrinkNoFurtherThanTheirFloor) {
  const QByteArray data = randomBytes(3000, 6);
  ASSERT_TRUE(testsupport::writeFile(local, data));
  // Nine refusals from the first data block on, few enough that the send does not give up.
  link.sim.addFault({"DOWNLOADS.DATA", FaultAction::Reply, 1, 9, "Fehler 5"});
  ASSERT_EQ(sendFile("S", 1), 0);
  EXPECT_EQ(*link.sim.file("S"), data);
  const auto h = blockHeaders(link.sim.commandLog());
  // Guards the indexing below, which reads up to the eleventh header.
  ASSERT_GE(h.size(), 11u);
  EXPECT_EQ(h[1], (BlockHeader{0, 512}));  // 2048 -> 1024 characters
  // A refusal takes off 1024 characters; from 1024 that would leave none, so the floor of 128
  // characters, 64 bytes, applies.
  EXPECT_EQ(h[2], (BlockHeader{0, 64}));   // then the floor of 128 characters
  EXPECT_EQ(h[9], (BlockHeader{0, 64}));   // accepted at its tenth transmission
  EXPECT_EQ(h[10], (BlockHeader{64, 64})); // no growth after a refused block
}

TEST_F(Transfer, AHeaderAskedForAgainIsResent) {
  ASSERT_TRUE(testsupport::writeFile(local, "payload"));
  // The fault point "DOWNLOADS" is the answer to the header, "DOWNLOADS.DATA" the answer to the
  // block itself. Here no data goes out until the third header is accepted.
  link.sim.addFault({"DOWNLOADS", FaultAction::Reply, 1, 2, "Fehler 2"});
  ASSERT_EQ(sendFile("H", 1), 0);
  const auto h = blockHeaders(link.sim.commandLog());
  ASSERT_EQ(h.size(), 3u);
  EXPECT_EQ(*link.sim.file("H"), "payload");
}

TEST_F(Transfer, FailuresEndTheTransferWithTheirCode) {
  ASSERT_TRUE(testsupport::writeFile(local, randomBytes(100, 8)));
  // Each entry sets one fault and the code it must give. A count of -1 repeats the fault without
  // end, so those cases show that the sender itself stops.
  struct Case {
    Fault fault;
    std::int32_t code;
  } cases[] = {
      {{"DOWNLOADS", FaultAction::Reply, 1, 1, "Fehler 1"}, -41},
      {{"DOWNLOADS", FaultAction::Reply, 1, 1, "Fehler 3"}, -42},
      {{"DOWNLOADS", FaultAction::Reply, 1, 1, "Fehler 9"}, -43},
      {{"DOWNLOADS", FaultAction::Reply, 1, -1, "Fehler Syntax"}, -44},  // bounded, not endless
      {{"DOWNLOADS.DATA", FaultAction::Reply, 1, 1, "Fehler 9"}, -7},
      {{"DOWNLOADS.DATA", FaultAction::Reply, 1, -1, "Fehler 4"}, -8},   // bounded, not endless
      {{"DOWNLOADS.DATA", FaultAction::Silence, 1, 1}, -6},
  };
  // Keeps the silent case short; it has to wait out the whole time-out.
  LinkTiming().transferTimeoutMs = 300;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault.text.toStdString());
    // Leaves just one fault active and starts the occurrence counts afresh, so occurrence 1 is
    // again the first in this round.
    link.sim.clearFaults();
    link.sim.addFault(c.fault);
    link.sim.clearLog();
    EXPECT_EQ(sendFile("FAIL", 1), c.code);
  }
}

// ---------------------------------------------------------------- character pairs: three attempts

TEST_F(Transfer, CharacterPairTransfersTryThreeTimes) {
  // Level 0 selects the pair commands, which carry the whole file in one go: a failed attempt
  // starts again from the beginning instead of repeating a block.
  link.sim.setCliReply("0");
  ASSERT_TRUE(testsupport::writeFile(local, "three tries"));
  // Two wrong CRCs, then the third attempt succeeds.
  link.sim.addFault({"DOWNLOAD.END", FaultAction::WrongCrc, 1, 2});
  EXPECT_EQ(sendFile("P", 1), 0);
  // The command itself is sent again for each attempt, so the log shows the attempts.
  EXPECT_EQ(countStarting(link.sim.commandLog(), "DOWNLOAD "), 3);
  // Three refusals end the send with the refusal's code.
  link.sim.clearFaults();
  link.sim.clearLog();
  link.sim.addFault({"DOWNLOAD.END", FaultAction::Reply, 1, 3, "Fehler 5"});
  EXPECT_EQ(sendFile("P", 1), -7);
  EXPECT_EQ(countStarting(link.sim.commandLog(), "DOWNLOAD "), 3);
  // The same for a fetch whose CRC never matches.
  link.sim.clearFaults();
  link.sim.clearLog();
  link.sim.addFault({"UPLOAD.END", FaultAction::WrongCrc, 1, 3});
  ASSERT_TRUE(testsupport::writeFile(back, "the former local copy"));
  // The printer has "P" from the successful send at the top of this test.
  EXPECT_EQ(fetchFile("P", 1), -10);
  EXPECT_EQ(countStarting(link.sim.commandLog(), "UPLOAD "), 3);
  // The former copy survives all three attempts, so received data does not go straight into the
  // target.
  EXPECT_EQ(testsupport::readFile(back), "the former local copy");
}

// ---------------------------------------------------------------- block fetch

TEST_F(Transfer, FetchAtAnExactMultipleEndsOnAnEmptyBlock) {
  const QByteArray data = randomBytes(1024 + 2048, 9);  // the first two requests exactly
  link.sim.setFile("M", data);
  ASSERT_EQ(fetchFile("M", 1), 0);
  EXPECT_EQ(testsupport::readFile(back), data);
  // Requests grow like send blocks: 1024 and 1536 bytes cover 2560 of the 3072, and the third
  // request asks for 2048 where 512 are left.
  EXPECT_EQ(uploadRequests(link.sim.commandLog()), (std::vector<int>{1024, 1536, 2048}));
  // Two good blocks added 1024 characters each to the starting 2048. Tests that expect certain
  // request sizes therefore set the value first.
  EXPECT_EQ(FetchBlockChars, 4096);  // carried into the next fetch
}

TEST_F(Transfer, FetchFailuresShrinkTheRequestAndThreeInARowEndIt) {
  const QByteArray data = randomBytes(5000, 10);
  link.sim.setFile("Q", data);
  // Failures at the 1st, 2nd, 4th and 5th block: a success in between
  // resets the count, so the fetch still completes.
  link.sim.addFault({"UPLOADS.END", FaultAction::WrongCrc, 1, 2});
  // Occurrences 4 and 5; the third block in between arrives intact, so no three failures follow
  // one another.
  link.sim.addFault({"UPLOADS.END", FaultAction::Reply, 4, 2, "Fehler 6"});
  ASSERT_EQ(fetchFile("Q", 1), 0);
  EXPECT_EQ(testsupport::readFile(back), data);
  const std::vector<int> req = uploadRequests(link.sim.commandLog());
  ASSERT_GE(req.size(), 6u);
  // In characters: 2048 fails, 1024 fails, 128 is the floor and succeeds, 1152 fails, 128 fails,
  // 128 succeeds. Unlike a send, a fetch grows again at once after a success that followed
  // failures, hence the 576 bytes.
  EXPECT_EQ((std::vector<int>(req.begin(), req.begin() + 6)), (std::vector<int>{1024, 512, 64, 576, 64, 64}));

  // Three in a row: -60.
  link.sim.clearFaults();
  link.sim.addFault({"UPLOADS.END", FaultAction::WrongCrc, 1, 3});
  // The code means three failures in a row, whatever their kind; repeated header refusals end with
  // it too.
  EXPECT_EQ(fetchFile("Q", 1), -60);
}

TEST_F(Transfer, FetchFailureCodes) {
  link.sim.setFile("C", randomBytes(100, 11));
  LinkTiming().transferTimeoutMs = 300;
  // The header answers, the silence, data cut off after three bytes and the closing answer each
  // have their own code. "Fehler 2" is repeated without end to show that the fetch stops.
  struct Case {
    Fault fault;
    std::int32_t code;
  } cases[] = {
      {{"UPLOADS", FaultAction::Reply, 1, 1, "Fehler 1"}, -33},
      {{"UPLOADS", FaultAction::Reply, 1, 1, "viele"}, -34},
      {{"UPLOADS", FaultAction::Reply, 1, -1, "Fehler 2"}, -60},
      {{"UPLOADS", FaultAction::Silence, 1, 1}, -30},
      {{"UPLOADS.DATA", FaultAction::Cut, 1, 1, {}, 3}, -42},
      {{"UPLOADS.END", FaultAction::Reply, 1, 1, "Fehler 8"}, -57},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault.text.toStdString());
    link.sim.clearFaults();
    link.sim.addFault(c.fault);
    // Failed blocks shrink the global size, so each case starts again from the same request.
    FetchBlockChars = 2048;
    ASSERT_TRUE(testsupport::writeFile(back, "the former local copy"));
    EXPECT_EQ(fetchFile("C", 1), c.code);
    // A failed fetch keeps the former copy and leaves nothing beside it.
    EXPECT_EQ(testsupport::readFile(back), "the former local copy");
    // The wildcard would also find a scratch file named after the target.
    EXPECT_EQ(QDir(link.root.path()).entryList({"back.bin*"}, QDir::Files), QStringList{"back.bin"});
  }
}

// ---------------------------------------------------------------- fetch into memory

// What a file fetch to a path with no local copy says on the line, said by
// the fetch into memory too; the scratch path and its folder stay as they were.
TEST_F(Transfer, FetchIntoMemorySpeaksAsAFileFetchAndTouchesNoFile) {
  for (const char* cli : {"Fehler 1", "0", "3"}) {
    SCOPED_TRACE(cli);
    link.sim.setCliReply(cli);
    const QByteArray data = randomBytes(3000, 12);
    link.sim.setFile("BACKUP0\\GROUP.ZIP", data);
    link.sim.clearLog();
    // Both fetches must start from the same size. With "3" the first one leaves 4096 characters
    // behind, and the second would then log larger requests.
    FetchBlockChars = 2048;
    {
      LinkLockGuard lock;
      // Force is 0, but fresh.bin does not exist, so no CRC probe enters the log that serves as
      // the model.
      ASSERT_EQ(LinkFetchFile(link.root.path() + "/fresh.bin", "BACKUP0\\GROUP.ZIP", 0, kAnyFileBytes), 0);
    }
    const QList<QByteArray> fileLog = link.sim.commandLog();
    // Must be gone before the folder is listed below, and before the next version's fetch, which
    // would otherwise probe it.
    ASSERT_TRUE(QFile::remove(link.root.path() + "/fresh.bin"));

    // The scratch path already holds a different file: the fetch into memory must neither probe
    // nor overwrite it.
    ASSERT_TRUE(testsupport::writeFile(back, "not the printer's"));
    link.sim.clearLog();
    FetchBlockChars = 2048;
    // Old content shows that the fetch replaces the array and does not append to it.
    QByteArray bytes("left over");
    {
      LinkLockGuard lock;
      ASSERT_EQ(LinkFetchBytes(bytes, "BACKUP0\\GROUP.ZIP", back, kAnyFileBytes), 0);
    }
    EXPECT_EQ(bytes, data);
    EXPECT_EQ(link.sim.commandLog(), fileLog);
    EXPECT_EQ(testsupport::readFile(back), "not the printer's");
    EXPECT_EQ(QDir(link.root.path()).entryList({"back.bin*", "fresh.bin*"}, QDir::Files), QStringList{"back.bin"});
  }
  // A failure gives the file fetch's code, no bytes and no file.
  link.sim.setCliReply("3");
  link.sim.clearFaults();
  link.sim.addFault({"UPLOADS", FaultAction::Reply, 1, 1, "Fehler 1"});
  QByteArray bytes("left over");
  LinkLockGuard lock;
  EXPECT_EQ(LinkFetchBytes(bytes, "BACKUP0\\GROUP.ZIP", back, kAnyFileBytes), -33);
  // Even the caller's old content is gone after a failure, so the array cannot be mistaken for a
  // result.
  EXPECT_TRUE(bytes.isEmpty());
  EXPECT_EQ(QDir(link.root.path()).entryList({"back.bin*"}, QDir::Files), QStringList{"back.bin"});
}

// ---------------------------------------------------------------- the header check value

TEST(BlockHeader, CheckValueChainsTheWordAndTheArguments) {
  const QByteArray args = "DATA1\\DT008.PAM 0 57 59F944A6 5000";
  // The fixed number matters beside the comparison with the simulator: if both sides changed
  // alike, they would still agree with each other.
  EXPECT_EQ(BlockHeaderCheck("DOWNLOADS", args), 0x3EB49D86u);
  // The printer's own computation agrees.
  EXPECT_EQ(printersim::headerCheck("DOWNLOADS", args), 0x3EB49D86u);
  // The same arguments under another word, so the agreement does not rest on one command only.
  EXPECT_EQ(printersim::headerCheck("UPLOADS", args), BlockHeaderCheck("UPLOADS", args));
}

// ---------------------------------------------------------------- network transfers

class NetTransfer : public ::testing::Test {
 protected:
  void SetUp() override {
    link.open(Transport::Tcp);
    local = link.root.path() + "/local.bin";
    back = link.root.path() + "/back.bin";
  }
  void TearDown() override { link.close(); }
  LinkFixture link;
  QString local, back;
};

TEST_F(NetTransfer, FilesTravelRawBothWaysWithoutAProbe) {
  for (const int size : {0, 1, 1460, 3000, 70000}) {
    SCOPED_TRACE(size);
    const QByteArray data = randomBytes(size, static_cast<quint32>(size) + 20);
    ASSERT_TRUE(testsupport::writeFile(local, data));
    link.sim.clearLog();
    std::int32_t count = -1;
    {
      LinkLockGuard lock;
      ASSERT_EQ(LinkSendFile(local, "NET.BIN", 0, &count), 0);
      // From the second round on, back holds the file of the round before, and the fetch still
      // sends no CRC with force 0.
      ASSERT_EQ(LinkFetchFile(back, "NET.BIN", 0, kAnyFileBytes), 0);
    }
    EXPECT_EQ(*link.sim.file("NET.BIN"), data);
    EXPECT_EQ(testsupport::readFile(back), data);
    // An empty file leaves the caller's count untouched, so -1 stays; a caller has to set it
    // beforehand.
    EXPECT_EQ(count, size == 0 ? -1 : size);
    // The send announces its size in the command, the fetch learns it from the reply. The exact
    // list also rules out "CLI" and "CRC".
    EXPECT_EQ(link.sim.commandLog(),
              (QList<QByteArray>{"DOWNLOADB NET.BIN " + QByteArray::number(size) + " 5000", "UPLOADB NET.BIN 8000"}));
  }
}

TEST_F(NetTransfer, AnEmptyFileReplacesThePrintersOldOne) {
  ASSERT_TRUE(testsupport::writeFile(local, QByteArray()));
  link.sim.setFile("E.SYS", "old content");
  LinkLockGuard lock;
  EXPECT_EQ(LinkSendFile(local, "E.SYS", 0), 0);
  EXPECT_EQ(link.sim.file("E.SYS").value_or("missing"), QByteArray());
}

TEST_F(NetTransfer, ClosingAndHeaderReplies) {
  ASSERT_TRUE(testsupport::writeFile(local, "abc"));
  link.sim.setFile("U", "xyz");
  // An upload here is a fetch from the printer, named after its command. The order matters for the
  // last entry: it costs the connection, and a case after it would find no link.
  struct Case {
    Fault fault;
    bool upload;
    std::int32_t code;
  } cases[] = {
      {{"UPLOADB.END", FaultAction::Reply, 1, 1, "Fehler 4"}, true, -9},
      {{"UPLOADB.END", FaultAction::Reply, 1, 1, "OK"}, true, -10},  // not a success
      {{"UPLOADB", FaultAction::Reply, 1, 1, "Fehler 1"}, true, -4},
      {{"DOWNLOADB", FaultAction::Reply, 1, 2, "Fehler 3"}, false, 0},  // asked for again twice
      {{"DOWNLOADB", FaultAction::Reply, 1, -1, "Fehler 2"}, false, -10},
      {{"DOWNLOADB", FaultAction::Reply, 1, 1, "Fehler 1"}, false, -4},
      {{"DOWNLOADB", FaultAction::Reply, 1, 1, "Fehler 8"}, false, -5},
      {{"DOWNLOADB.END", FaultAction::Reply, 1, 1, "Fehler 4"}, false, -8},
      {{"DOWNLOADB.END", FaultAction::Reply, 1, 1, "done"}, false, -9},
      // Last: a size that is none closes the connection.
      {{"UPLOADB", FaultAction::Reply, 1, 1, "many"}, true, -5},
  };
  for (const Case& c : cases) {
    // The point is part of the trace because one answer, such as "Fehler 1", occurs at several
    // points.
    SCOPED_TRACE((c.fault.point + " " + c.fault.text).toStdString());
    link.sim.clearFaults();
    link.sim.addFault(c.fault);
    ASSERT_TRUE(testsupport::writeFile(back, "the former local copy"));
    LinkLockGuard lock;
    EXPECT_EQ(c.upload ? LinkFetchFile(back, "U", 0, kAnyFileBytes) : LinkSendFile(local, "D", 0), c.code);
    if (c.upload) EXPECT_EQ(testsupport::readFile(back), "the former local copy");
    EXPECT_EQ(QDir(link.root.path()).entryList({"back.bin*"}, QDir::Files), QStringList{"back.bin"});
  }
}

TEST_F(NetTransfer, FetchIntoMemoryTakesTheBytesOffTheConnection) {
  const QByteArray data = randomBytes(20000, 13);
  link.sim.setFile("GROUP.ZIP", data);
  ASSERT_TRUE(testsupport::writeFile(back, "not the printer's"));
  LinkLockGuard lock;
  QByteArray bytes;
  ASSERT_EQ(LinkFetchBytes(bytes, "GROUP.ZIP", back, kAnyFileBytes), 0);
  EXPECT_EQ(bytes, data);
  EXPECT_EQ(link.sim.commandLog(), QList<QByteArray>{"UPLOADB GROUP.ZIP 8000"});
  // The closing refusal and a size over the bound fail as the file fetch does.
  link.sim.clearFaults();
  link.sim.addFault({"UPLOADB.END", FaultAction::Reply, 1, 1, "Fehler 4"});
  // All bytes have arrived by the time the closing answer refuses them, and they are still
  // dropped.
  EXPECT_EQ(LinkFetchBytes(bytes, "GROUP.ZIP", back, kAnyFileBytes), -9);
  EXPECT_TRUE(bytes.isEmpty());
  // One byte below the file's 20000, the closest bound that must refuse it.
  EXPECT_EQ(LinkFetchBytes(bytes, "GROUP.ZIP", back, 19999), kLinkFileTooLarge);
  EXPECT_TRUE(bytes.isEmpty());
  EXPECT_EQ(testsupport::readFile(back), "not the printer's");
  EXPECT_EQ(QDir(link.root.path()).entryList({"back.bin*"}, QDir::Files), QStringList{"back.bin"});
}

TEST_F(NetTransfer, ADroppedConnectionTurnsTheLinkOff) {
  link.sim.setFile("U", QByteArray(5000, 'u'));
  // The connection ends after 100 of the 5000 announced bytes.
  link.sim.addFault({"UPLOADB.DATA", FaultAction::Cut, 1, 1, {}, 100});
  ASSERT_TRUE(testsupport::writeFile(back, "the former local copy"));
  LinkLockGuard lock;
  EXPECT_EQ(LinkFetchFile(back, "U", 0, kAnyFileBytes), -7);
  EXPECT_EQ(testsupport::readFile(back), "the former local copy");
  // The failure also clears the transport for everyone, so the next call ends at once with
  // kLinkNoTransport.
  EXPECT_EQ(LinkKind.load(), -1);
  EXPECT_EQ(LinkFetchFile(back, "U", 0, kAnyFileBytes), kLinkNoTransport);
}

TEST_F(NetTransfer, ReplyFramesEndAtTheirLimit) {
  TFormServiceEthernet& net = FormServiceEthernet();
  // The largest reply that still fits; the one below is a single character longer and must fail.
  link.sim.setReply("LONGEST", QByteArray(9899, 'x'));
  link.sim.setReply("TOO.LONG", QByteArray(9900, 'x'));
  LinkLockGuard lock;
  QByteArray reply;
  // Works on the connection directly, so the command needs its closing carriage return, which is
  // counted in the 8.
  ASSERT_EQ(net.WriteBytes("LONGEST\r", 8), 8);
  EXPECT_EQ(net.ReadReplyFrame(reply, 0), 0);
  EXPECT_EQ(reply.size(), 9899);
  ASSERT_EQ(net.WriteBytes("TOO.LONG\r", 9), 9);
  EXPECT_EQ(net.ReadReplyFrame(reply, 0), -4);
  // A frame that is too long leaves nothing behind, not even its first part.
  EXPECT_TRUE(reply.isEmpty());
}

TEST_F(NetTransfer, APeerThatClosedIsNoticedByTheNextExchange) {
  // The reply arrives whole, then the printer closes the connection.
  link.sim.addFault({"CLI", FaultAction::Cut, 1, 1, {}, 3});
  QByteArray reply;
  EXPECT_EQ(link.send("CLI", reply), 0);
  EXPECT_EQ(reply, "3");
  // Gives the close time to reach this side; without the pause the next exchange could still find
  // the socket connected.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(link.send("CLI", reply), -10);  // not connected: the link turns off
  EXPECT_EQ(LinkKind.load(), -1);
  EXPECT_EQ(link.send("CLI", reply), kLinkNoTransport);
  // Only the first "CLI" reached the printer: the second found the connection closed and the third
  // found no transport.
  EXPECT_EQ(link.sim.commandLog().size(), 1);
}

// Uses the connection object without the link fixture, so it must itself leave that shared object
// disconnected for other tests.
TEST(NetConnect, ConnectCodes) {
  printersim::PrinterSim sim;
  ASSERT_TRUE(sim.startTcp());
  TFormServiceEthernet& net = FormServiceEthernet();
  EXPECT_EQ(net.Connect(QString(), sim.tcpPort()), -20);
  ASSERT_EQ(net.Connect(QStringLiteral("127.0.0.1"), sim.tcpPort()), 0);
  // A second Connect is refused with -10 and does not replace the open connection.
  EXPECT_EQ(net.Connect(QStringLiteral("127.0.0.1"), sim.tcpPort()), -10);
  EXPECT_TRUE(net.connected());  // the first connection stands
  EXPECT_EQ(net.Disconnect(), 1);
  // Disconnect returns 1 when it closed a connection and 0 when there was none, so calling it
  // twice does no harm.
  EXPECT_EQ(net.Disconnect(), 0);
  // Read while the simulator still runs, so the last attempt goes to the port that answered
  // before.
  const int port = sim.tcpPort();
  sim.stop();  // nobody listens there any more
  EXPECT_EQ(net.Connect(QStringLiteral("127.0.0.1"), port), -30);
}

}  // namespace
