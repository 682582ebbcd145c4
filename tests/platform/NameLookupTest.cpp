#include "common/WaitUntil.h"
#include "platform/HostCheck.h"
#include "platform/NameLookup.h"
#include "platform/TcpClient.h"
#include "platform/WorkerThread.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using namespace platform;

namespace {

// A name server that answers only when the test lets it: the lookup holds
// its thread until then, as getaddrinfo does with a silent server. Shared
// so that a lookup left behind still finds it after the test has moved on.
struct Gate {
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;
  std::atomic<int> asked{0};
  std::atomic<int> answered{0};
  void Open() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      open = true;
    }
    opened.notify_all();
  }
};

HostLookup loopbackAnswer(const HostQuery& q) {
  HostLookup answer;
  HostAddress a;
  auto* in = reinterpret_cast<sockaddr_in*>(&a.address);
  in->sin_family = AF_INET;
  in->sin_port = htons(quint16(q.service.toUInt()));
  in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.family = AF_INET;
  a.socktype = SOCK_STREAM;
  a.length = sizeof(sockaddr_in);
  answer.addresses.push_back(a);
  answer.canonicalName = QString::fromLatin1(q.host);
  answer.outcome = HostLookup::Found;
  return answer;
}

// Answers with the loopback address once the gate opens; a large answer, so
// that a write into freed memory would show.
HostResolver gatedResolver(const std::shared_ptr<Gate>& gate) {
  return [gate](const HostQuery& q) {
    ++gate->asked;
    std::unique_lock<std::mutex> lock(gate->mutex);
    gate->opened.wait(lock, [&] { return gate->open; });
    lock.unlock();
    HostLookup answer = loopbackAnswer(q);
    for (int i = 0; i < 50; ++i) answer.addresses.push_back(answer.addresses.front());
    ++gate->answered;
    return answer;
  };
}

HostQuery queryFor(const char* host, const char* service = "80") {
  HostQuery q;
  q.host = host;
  q.service = service;
  return q;
}

using testsupport::waitUntil;

struct Cut {
  const char* what;
  int boundMs;
  bool stop;
  HostLookup::Outcome outcome;
  int atMostMs;
};

}  // namespace

// A lookup that never answers is left by the bound or by a stop, at once;
// the answer that comes after the caller left goes nowhere harmful.
TEST(NameLookup, BoundAndStopLeaveALookupThatDoesNotAnswer) {
  const Cut cuts[] = {
      {"the bound", 300, false, HostLookup::TimedOut, 1500},
      {"a stop", 60000, true, HostLookup::Stopped, 1000},
  };
  int n = 0;
  for (const Cut& c : cuts) {
    SCOPED_TRACE(c.what);
    auto gate = std::make_shared<Gate>();
    const QByteArray host = "silent-" + QByteArray::number(n++) + ".test";
    std::atomic<bool> stop{false};
    std::thread stopper;
    if (c.stop)
      stopper = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop = true;
      });
    QElapsedTimer t;
    t.start();
    {
      const HostLookup r = LookUpHost(queryFor(host.constData()), c.boundMs, [&] { return stop.load(); },
                                      gatedResolver(gate));
      EXPECT_EQ(r.outcome, c.outcome);
      EXPECT_TRUE(r.addresses.empty());
    }
    EXPECT_LT(t.elapsed(), c.atMostMs);
    if (stopper.joinable()) stopper.join();
    EXPECT_EQ(gate->asked.load(), 1);
    EXPECT_EQ(LookupsInFlight(), 1);
    // The caller's frame is gone; now the name server answers.
    gate->Open();
    EXPECT_TRUE(waitUntil([] { return LookupsInFlight() == 0; }, 5000));
    EXPECT_EQ(gate->answered.load(), 1);
  }
}

// Callers that ask for a name whose lookup still runs wait for that one:
// a silent name server never gathers a thread per poll.
TEST(NameLookup, OneLookupServesEveryCallerOfTheSameName) {
  auto gate = std::make_shared<Gate>();
  const HostResolver resolver = gatedResolver(gate);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(LookUpHost(queryFor("shared.test"), 50, {}, resolver).outcome, HostLookup::TimedOut);
  EXPECT_EQ(gate->asked.load(), 1);
  // The server answers once the last caller is seen waiting: its stop test
  // is asked once before the wait and then from within it.
  std::atomic<int> asks{0};
  std::thread server([&] {
    waitUntil([&] { return asks.load() >= 2; }, 10000);
    gate->Open();
  });
  const HostLookup late = LookUpHost(queryFor("shared.test"), 10000, [&] {
    ++asks;
    return false;
  }, resolver);
  server.join();
  EXPECT_TRUE(late.found());
  EXPECT_EQ(gate->asked.load(), 1);
  EXPECT_TRUE(waitUntil([] { return LookupsInFlight() == 0; }, 5000));
}

// A stopped caller takes the answer found last for the same name (a job's
// closing commands after a stop), else none; an address written as such
// never asks a name server.
TEST(NameLookup, StoppedCallerTakesTheRememberedAnswerAndAddressesNeedNoServer) {
  const HostResolver answers = [](const HostQuery& q) { return loopbackAnswer(q); };
  ASSERT_TRUE(LookUpHost(queryFor("known.test"), 5000, {}, answers).found());
  const auto stopped = [] { return true; };
  const HostResolver never = [](const HostQuery&) -> HostLookup {
    ADD_FAILURE() << "a name server was asked";
    return {};
  };
  const HostLookup known = LookUpHost(queryFor("known.test"), 5000, stopped, never);
  ASSERT_TRUE(known.found());
  EXPECT_EQ(reinterpret_cast<const sockaddr_in*>(&known.addresses.front().address)->sin_addr.s_addr,
            htonl(INADDR_LOOPBACK));
  EXPECT_EQ(LookUpHost(queryFor("unknown.test"), 5000, stopped, never).outcome, HostLookup::Stopped);
  // Another service of a known name is another question.
  EXPECT_EQ(LookUpHost(queryFor("known.test", "81"), 5000, stopped, never).outcome, HostLookup::Stopped);
  const struct {
    const char* address;
    int family;
    bool found;
  } literals[] = {{"127.0.0.1", AF_UNSPEC, true}, {"::1", AF_UNSPEC, true}, {"::1", AF_INET, false}};
  for (const auto& l : literals) {
    SCOPED_TRACE(l.address);
    HostQuery q = queryFor(l.address);
    q.family = l.family;
    EXPECT_EQ(LookUpHost(q, 0, stopped, never).found(), l.found);
    EXPECT_EQ(LookUpHost(q, 0, {}, never).found(), l.found);
  }
}

// A name server that stops answering: the bound ends the wait with the
// answer found a moment before for the same name (a way back's new
// connection to a printer saved by name), and only then.
TEST(NameLookup, ABoundThatEndsTheWaitTakesTheRememberedAnswer) {
  const HostResolver answers = [](const HostQuery& q) { return loopbackAnswer(q); };
  ASSERT_TRUE(LookUpHost(queryFor("answered.test"), 5000, {}, answers).found());
  auto gate = std::make_shared<Gate>();
  const HostLookup again = LookUpHost(queryFor("answered.test"), 100, {}, gatedResolver(gate));
  const HostLookup unknown = LookUpHost(queryFor("never-answered.test"), 100, {}, gatedResolver(gate));
  // Both lookups asked the silent server; they end once it answers.
  EXPECT_EQ(gate->asked.load(), 2);
  gate->Open();
  EXPECT_TRUE(waitUntil([] { return LookupsInFlight() == 0; }, 5000));
  ASSERT_TRUE(again.found());
  EXPECT_EQ(reinterpret_cast<const sockaddr_in*>(&again.addresses.front().address)->sin_addr.s_addr,
            htonl(INADDR_LOOPBACK));
  EXPECT_EQ(unknown.outcome, HostLookup::TimedOut);
}

namespace {

// A printer link's connect on a worker thread, stopped while the name
// server stays silent.
class ConnectThread : public WorkerThread {
 public:
  ConnectThread() : WorkerThread(QStringLiteral("ConnectByName")) {}
  std::atomic<int> result{1};
  std::atomic<bool> inConnect{false};

 protected:
  void Execute() override {
    TcpClient client;
    inConnect = true;
    result = client.connect(QStringLiteral("printer.silent.test"), 9100, 60000, [] { return false; });
  }
};

}  // namespace

TEST(NameLookup, StopOfAWorkerEndsItsConnectByNameAtOnce) {
  auto gate = std::make_shared<Gate>();
  const ScopedHostResolver silent(gatedResolver(gate));
  ConnectThread t;
  t.Resume();
  EXPECT_TRUE(waitUntil([&] { return gate->asked.load() == 1; }, 5000)) << "the connect asked no name server";
  QElapsedTimer timer;
  timer.start();
  t.Terminate();
  const bool ended = t.WaitFor(5000);
  EXPECT_TRUE(ended);
  EXPECT_LT(timer.elapsed(), 1000);
  EXPECT_EQ(t.result.load(), TcpClient::NoHost);
  gate->Open();
  // A thread still running is never left to its object's destructor.
  if (!ended) t.WaitFor(120000);
  EXPECT_TRUE(waitUntil([] { return LookupsInFlight() == 0; }, 5000));
}

// The internet check's connection test counts the lookup against its time.
TEST(NameLookup, ConnectionTestIncludesTheLookupInItsTime) {
  auto gate = std::make_shared<Gate>();
  const ScopedHostResolver silent(gatedResolver(gate));
  QElapsedTimer timer;
  timer.start();
  EXPECT_FALSE(CanConnect(QStringLiteral("www.silent.test"), 443, 300));
  EXPECT_EQ(ResolveFirstIpv4(QStringLiteral("www.silent.test"), 300), QString());
  EXPECT_LT(timer.elapsed(), 2000);
  gate->Open();
  EXPECT_TRUE(waitUntil([] { return LookupsInFlight() == 0; }, 5000));
}
