/*
 * Runs the ping function and the address thread built on it against an in-memory network; only the
 * loopback test uses the system's own lookup and echo. The lambdas from services() read and count
 * in the FakeNet itself, so a test can change names or answers between passes and see the next
 * pass react. Services has to be set before the first pass. Two tests call RunPass directly on the
 * test's thread, and the last one lets the table start and stop the thread.
 */
#include "common/MgmtFixture.h"
#include "printers/Thread_AdresseDrucker.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <map>

namespace {

// Names and answers of a small made-up network.
struct FakeNet {
  std::map<QString, std::uint32_t> names;  // name -> address
  std::map<std::uint32_t, int> answers;    // address -> response ms (absent: silent)
  QStringList pinged;
  int resolves = 0;

  // The lambdas keep a pointer to this FakeNet, so it must stay in place for as long as the
  // returned services are used.
  PingServices services() {
    PingServices s;
    s.resolve = [this](const QString& host, QString& official, std::uint32_t& a) {
      // Counted before the search, so failed lookups count too; an unchanged counter therefore
      // proves that no lookup was tried.
      ++resolves;
      const auto it = names.find(host);
      if (it == names.end()) return false;
      official = host + ".werk";
      a = it->second;
      return true;
    };
    s.echo = [this](std::uint32_t a, int, int& t, int& ttl, int& status) {
      pinged << QString::number(a, 16);
      const auto it = answers.find(a);
      if (it == answers.end()) {
        status = 11010;
        t = 0;
        ttl = 0;
        return false;
      }
      t = it->second;
      ttl = 64;
      return true;
    };
    return s;
  }
};

// Puts the first number into the top byte: ip(10, 0, 0, 5) gives 0x0a000005.
constexpr std::uint32_t ip(int a, int b, int c, int d) { return (a << 24) | (b << 16) | (c << 8) | d; }

TEST(IcmpPingTest, AddressLogAndMeanTime) {
  FakeNet net;
  net.names["drucker1"] = ip(192, 168, 1, 20);
  net.answers[ip(192, 168, 1, 20)] = 4;
  // The old values show that a call overwrites the address and replaces the log instead of
  // appending to it.
  QString address = "old";
  QStringList log = {"old"};
  // The fake network knows only "drucker1", so the lookup succeeds only if the blanks are trimmed.
  // Both echoes take 4 ms, which makes the mean (4 + 4) / 2 = 4.
  EXPECT_EQ(IcmpPing("  drucker1 ", 2, 1000, &address, &log, net.services()), 4);
  EXPECT_EQ(address, "192.168.1.20");
  EXPECT_EQ(log, QStringList({"Ping an drucker1.werk[192.168.1.20]",
                              "Antwort von 192.168.1.20: Zeit=4 ms, Time to Live=64 ms",
                              "Antwort von 192.168.1.20: Zeit=4 ms, Time to Live=64 ms"}));

  // A silent host: -1, empty address, the status line, no second echo.
  net.names["stumm"] = ip(10, 0, 0, 5);
  EXPECT_EQ(IcmpPing("stumm", 3, 1000, &address, &log, net.services()), -1);
  EXPECT_EQ(address, "");
  EXPECT_EQ(log.last(), "Fehler: IcmpEcho-Status=11010");
  EXPECT_EQ(net.pinged.count(QString::number(ip(10, 0, 0, 5), 16)), 1);

  EXPECT_EQ(IcmpPing("unbekannt", 1, 1000, &address, &log, net.services()), -1);
  EXPECT_EQ(log, QStringList({"Fehler: Adresse unbekannt wurde nicht gefunden !"}));

  // A blank name has to fail before the resolver is asked, so the counter must not move.
  const int before = net.resolves;
  EXPECT_EQ(IcmpPing("   ", 1, 1000, &address, &log, net.services()), -1);
  EXPECT_EQ(net.resolves, before);
}

TEST(IcmpPingTest, LoopbackAnswersWithTheSystemServices) {
  QString address;
  QStringList log;
  // Without a services argument the call depends on the machine's own lookup and echo, so a
  // failure prints the log and the kind of echo in use.
  const int t = IcmpPing("localhost", 1, 1000, &address, &log);
  EXPECT_GE(t, 0) << log.join(" | ").toStdString() << " (" << SystemEchoKind().toStdString() << ")";
  EXPECT_EQ(address, "127.0.0.1");
  // A literal address needs no name lookup to answer.
  EXPECT_GE(IcmpPing("127.0.0.1", 1, 1000, &address, nullptr), 0);
  EXPECT_EQ(address, "127.0.0.1");
}

TEST(AddressResolverTest, OnePassWritesAddressesOfNetworkPrintersOnly) {
  testsupport::ScopedDataRoot root;
  TestTable t;
  FakeNet net;
  net.names["drucker1"] = ip(192, 168, 1, 20);
  net.answers[ip(192, 168, 1, 20)] = 3;
  net.names["stumm"] = ip(10, 0, 0, 5);

  t.present(0, "LAN1", " drucker1 ", 54321);
  t.present(1, "LAN1", "stumm", 54321);
  t.present(2, "LAN2", "   ", 54321);
  t.present(20, "COM", "EIER1", 5);
  t.present(29, "", "DUMMY", -1);
  t.present(5, "USB", "drucker1", 1);
  // The "x" marks what a pass leaves alone: the USB slot 5 keeps it, while the silent, blank and
  // interface-less slots 1, 2 and 29 end up empty.
  for (int s : {1, 2, 20, 29, 5}) t.Printers[s].Address = "x";
  t.Printers[20].Address = "COM5";
  t.Printers[7].Name = "drucker1";  // not present
  t.Printers[7].Interface = "LAN1";

  Thread_AdresseDrucker r(t);
  r.Services = net.services();
  EXPECT_EQ(r.RunPass(), 2);
  EXPECT_EQ(t.Printers[0].Address, "192.168.1.20");
  // A row's labels are indexed by field id less 3, and the label has a blank before the address.
  EXPECT_EQ(t.Rows[0].Labels[PrinterFieldId::Address - 3], " 192.168.1.20");
  EXPECT_EQ(t.Printers[1].Address, "");
  EXPECT_EQ(t.Printers[2].Address, "");  // blank name: no ping at all
  EXPECT_EQ(t.Printers[20].Address, "COM5");
  EXPECT_EQ(t.Printers[29].Address, "");
  EXPECT_EQ(t.Printers[5].Address, "x");
  EXPECT_EQ(t.Printers[7].Address, "");
  // Only slots 0 and 1 are present with a LAN interface and a usable name, and each costs one
  // echo.
  EXPECT_EQ(net.pinged.size(), 2);
}

// The resolver pings every printer pass after pass; only a moved address
// may cost the GUI a refresh of the rows.
TEST(AddressResolverTest, RowsAreRefreshedOnlyWhenAnAddressChanged) {
  struct CountingTable : TestTable {
    int rowChanges = 0;
    void RowChanged(int) override { ++rowChanges; }
  };
  testsupport::ScopedDataRoot root;
  CountingTable t;
  FakeNet net;
  net.names["drucker1"] = ip(192, 168, 1, 20);
  net.answers[ip(192, 168, 1, 20)] = 3;
  net.names["drucker2"] = ip(192, 168, 1, 21);
  net.answers[ip(192, 168, 1, 21)] = 3;
  t.present(0, "LAN1", "drucker1", 54321);
  t.present(1, "LAN2", "drucker2", 54321);

  Thread_AdresseDrucker r(t);
  r.Services = net.services();
  r.RunPass();
  EXPECT_GT(t.rowChanges, 0) << "first addresses";
  // Cleared after the first pass, so that the next two passes are counted alone.
  t.rowChanges = 0;
  r.RunPass();
  r.RunPass();
  EXPECT_EQ(t.rowChanges, 0) << "the same addresses again";

  net.names["drucker2"] = ip(192, 168, 1, 99);
  net.answers[ip(192, 168, 1, 99)] = 3;
  r.RunPass();
  EXPECT_GT(t.rowChanges, 0);
  EXPECT_EQ(t.Rows[1].Labels[PrinterFieldId::Address - 3], " 192.168.1.99");
  t.rowChanges = 0;
  // The name still resolves here; the missing answer alone empties the address and leaves just the
  // blank in the label.
  net.answers.erase(ip(192, 168, 1, 99));
  r.RunPass();
  EXPECT_GT(t.rowChanges, 0) << "a printer that stops answering loses its address";
  EXPECT_EQ(t.Rows[1].Labels[PrinterFieldId::Address - 3], " ");
}

TEST(AddressResolverTest, RunsUntilStoppedThroughThreadControl) {
  testsupport::ScopedDataRoot root;
  TestTable t;
  FakeNet net;
  net.names["drucker1"] = ip(192, 168, 1, 20);
  net.answers[ip(192, 168, 1, 20)] = 3;
  t.SetThreadFactory(WorkerThreadKind::Address, [&] {
    auto* r = new Thread_AdresseDrucker(t);
    r->Services = net.services();
    return r;
  });
  t.present(3, "LAN2", "drucker1", 54321);
  t.Printers[3].Address = "0.0.0.0";
  ASSERT_EQ(t.ControlThread(WorkerThreadKind::Address, 1), 1);
  QElapsedTimer clock;
  clock.start();
  // Serves this thread's events while waiting, at most 5 seconds, so that steps the worker hands
  // to the GUI thread can run.
  while (clock.elapsed() < 5000 && t.Rows[3].Labels[PrinterFieldId::Address - 3] != " 192.168.1.20")
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_EQ(t.Rows[3].Labels[PrinterFieldId::Address - 3], " 192.168.1.20");
  // The stop has to come before the test ends: net is declared after t and is destroyed first,
  // while the thread still uses its services.
  EXPECT_EQ(t.ControlThread(WorkerThreadKind::Address, 0), 1);
}

}  // namespace
