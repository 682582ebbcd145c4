// Replies and files that come late, slowly, without end or with a size that
// is none: every exchange starts on an empty link, ends within a bound that
// fits its size, and a fetch takes no more than its caller allows.
#include "LinkFixture.h"
#include "platform/WorkerThread.h"
#include "printers/PrinterFileTransfer.h"

#include <QDir>
#include <QElapsedTimer>

#include <chrono>
#include <functional>
#include <thread>

using printersim::Fault;
using printersim::FaultAction;

namespace {

QByteArray filler(int n) {
  QByteArray b(n, Qt::Uninitialized);
  for (int i = 0; i < n; ++i) b[i] = static_cast<char>('A' + i % 26);
  return b;
}

class NetFetch : public ::testing::Test {
 protected:
  void SetUp() override {
    link.open(Transport::Tcp);
    back = link.root.path() + "/back.bin";
  }
  void TearDown() override { link.close(); }
  // A size that is none closes the connection; the next case connects anew.
  void reconnect() {
    if (LinkKind.load() == 1) return;
    ASSERT_EQ(FormServiceEthernet().Connect(QStringLiteral("127.0.0.1"), link.sim.tcpPort()), 0);
    LinkKind = 1;
  }
  LinkFixture link;
  QString back;
};

TEST_F(NetFetch, ALateReplyIsNotTakenForTheFetchsSize) {
  const QByteArray data = filler(3000);
  link.sim.setFile("GROUP.ZIP", data);
  link.sim.setReply("MAXDF", "7");
  for (const bool intoMemory : {true, false}) {
    SCOPED_TRACE(intoMemory ? "into memory" : "into a file");
    link.sim.clearFaults();
    link.sim.addFault({"MAXDF", FaultAction::Late, 1, 1, {}, 0, 500});
    const long long before = link.sim.bytesOut();
    QByteArray reply;
    EXPECT_EQ(link.send("MAXDF", reply, 100), -30);
    // The answer arrives after the command gave up, before the next request.
    ASSERT_TRUE(waitUntil([&] { return link.sim.bytesOut() >= before + 3; }, 5000));
    LinkLockGuard lock;
    QByteArray bytes;
    if (intoMemory) {
      ASSERT_EQ(LinkFetchBytes(bytes, "GROUP.ZIP", back, kAnyFileBytes), 0);
    } else {
      ASSERT_EQ(LinkFetchFile(back, "GROUP.ZIP", 0, kAnyFileBytes), 0);
      bytes = testsupport::readFile(back);
    }
    EXPECT_EQ(bytes, data);
  }
}

TEST_F(NetFetch, TheSizeMustBeANumberWithinTheCallersBound) {
  link.sim.setFile("U", "xyz");
  struct Case {
    QByteArray announced;
    std::int32_t code;
  } cases[] = {
      {"3", 0},
      {" 3 ", 0},
      {"-5", -5},
      {"+3", -5},
      {"3x", -5},
      {"0x3", -5},
      {"4294967296", -5},  // beyond any size the reply can carry
      {"4294967295", kLinkFileTooLarge},
      {"17", kLinkFileTooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.announced.toStdString());
    reconnect();
    link.sim.clearFaults();
    link.sim.addFault({"UPLOADB", FaultAction::Announce, 1, 1, c.announced});
    ASSERT_TRUE(testsupport::writeFile(back, "the former local copy"));
    LinkLockGuard lock;
    EXPECT_EQ(LinkFetchFile(back, "U", 0, 16), c.code);
    EXPECT_EQ(testsupport::readFile(back), c.code == 0 ? QByteArray("xyz") : QByteArray("the former local copy"));
    if (c.code != 0) EXPECT_EQ(LinkKind.load(), -1) << "what follows is no file to take";
  }
}

class ExchangeBounds : public ::testing::TestWithParam<Transport> {
 protected:
  void SetUp() override { link.open(GetParam()); }
  void TearDown() override { link.close(); }
  LinkFixture link;
};

TEST_P(ExchangeBounds, ATricklingReplyEndsWithinTheCommandsBound) {
  // Every byte comes within the 300-ms time-out, the whole reply would take
  // ten seconds.
  link.sim.setReply("NAME", QByteArray(100, 'n'));
  link.sim.addFault({"NAME", FaultAction::SlowBytes, 1, 1, {}, 0, 100});
  QElapsedTimer clock;
  clock.start();
  QByteArray reply;
  EXPECT_NE(link.send("NAME", reply, 300), 0);
  EXPECT_LT(clock.elapsed(), 6000);
}

struct FetchCase {
  const char* name;
  Transport transport;
  const char* cli;  // the serial version; unused on TCP
  Fault fault;
  int fileBytes;
};

void PrintTo(const FetchCase& c, std::ostream* os) { *os << c.name; }

class FetchBounds : public ::testing::TestWithParam<FetchCase> {
 protected:
  void SetUp() override {
    link.open(GetParam().transport);
    LinkTiming().transferTimeoutMs = 300;
    // A network fetch's bound counts from the read limit.
    if (GetParam().transport == Transport::Tcp) FormServiceEthernet().setDataReadTimeoutMs(400);
    link.sim.setCliReply(GetParam().cli);
    FetchBlockChars = 2048;
    back = link.root.path() + "/back.bin";
  }
  void TearDown() override { link.close(); }
  LinkFixture link;
  QString back;
};

TEST_P(FetchBounds, ATricklingFileEndsWithinTheFetchsBound) {
  const FetchCase& c = GetParam();
  link.sim.setFile("SLOW.BIN", filler(c.fileBytes));
  link.sim.addFault(c.fault);
  ASSERT_TRUE(testsupport::writeFile(back, "the former local copy"));
  QElapsedTimer clock;
  clock.start();
  LinkLockGuard lock;
  EXPECT_NE(LinkFetchFile(back, "SLOW.BIN", 1, c.fileBytes + 100), 0);
  EXPECT_LT(clock.elapsed(), 7500);
  EXPECT_EQ(testsupport::readFile(back), "the former local copy");
}

// Each byte within its time-out, the whole file in eight seconds or more.
INSTANTIATE_TEST_SUITE_P(
    Link, FetchBounds,
    ::testing::Values(FetchCase{"NetworkData", Transport::Tcp, "3", {"UPLOADB.DATA", FaultAction::SlowBytes, 1, 1, {}, 0, 20}, 400},
                      FetchCase{"SerialPairs", Transport::Serial, "0", {"UPLOAD", FaultAction::SlowBytes, 1, 1, {}, 0, 20}, 200},
                      FetchCase{"SerialBlocks", Transport::Serial, "3", {"UPLOADS.DATA", FaultAction::SlowBytes, 1, 1, {}, 0, 5}, 1000}),
    [](const auto& info) { return std::string(info.param.name); });

// A fetch on a worker thread, to be stopped as the program's end stops it.
class FetchThread : public platform::WorkerThread {
 public:
  FetchThread(QString path, qint64 maxBytes) : WorkerThread(QStringLiteral("fetch")), path_(std::move(path)), max_(maxBytes) {}
  std::atomic<std::int32_t> result{1};

 protected:
  void Execute() override {
    LinkLockGuard lock;
    result = LinkFetchFile(path_, "ENDLESS.BIN", 1, max_);
  }

 private:
  QString path_;
  qint64 max_;
};

TEST_P(ExchangeBounds, AStopTakesNoMoreOfAFileThatComesSlowlyWithoutEnd) {
  link.sim.setFile("ENDLESS.BIN", "abc");
  if (GetParam() == Transport::Tcp) {
    link.sim.addFault({"UPLOADB", FaultAction::Announce, 1, 1, "16000000"});
    link.sim.addFault({"UPLOADB.DATA", FaultAction::Endless, 1, 1, "d", 0, 20});
  } else {
    link.sim.setCliReply("0");
    link.sim.addFault({"UPLOAD", FaultAction::Endless, 1, 1, "44", 0, 20});
  }
  FetchThread fetch(link.root.path() + "/endless.bin", kAnyFileBytes);
  const long long before = link.sim.bytesOut();
  fetch.Resume();
  ASSERT_TRUE(waitUntil([&] { return link.sim.bytesOut() > before + 20; }, 5000));
  QElapsedTimer clock;
  clock.start();
  fetch.Terminate();
  const bool ended = fetch.WaitFor(3000);
  EXPECT_TRUE(ended);
  EXPECT_LT(clock.elapsed(), 1500);
  if (!ended) {
    link.sim.stop();  // ends the stream, and with it the fetch
    fetch.WaitFor(-1);
  }
  EXPECT_NE(fetch.result.load(), 0);
  EXPECT_EQ(QDir(link.root.path()).entryList({"endless.bin*"}, QDir::Files), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Link, ExchangeBounds, ::testing::Values(Transport::Serial, Transport::Tcp),
                         [](const auto& info) { return std::string(transportName(info.param)); });

}  // namespace
