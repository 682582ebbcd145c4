#include "ReadBackFixture.h"
#include "common/PrinterConnectionKinds.h"
#include "platform/NameLookup.h"

#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <poll.h>

namespace {

using Fill = std::function<void(TFrame_Drucktext&)>;
using readbacktest::groupFile;
using readbacktest::packedOf;
using readbacktest::ReadBackTest;
using readbacktest::zipOf;

TEST(GroupLayoutTest, VersionsCountsNamesAndRefusals) {
  auto names = [](int n, int first = 1) {
    QStringList l;
    for (int i = first; i < first + n; ++i) l << QStringLiteral("T%1.w56").arg(i);
    return l;
  };
  struct Case {
    const char* what;
    int mode;
    QStringList lines;
    bool ok;
    int count;
    QString group, first, last;
  };
  const QStringList v6Head = {"V06.00", "-", "0", "Eier", "5", "490", "0", "0", "", "-"};
  const std::vector<Case> cases = {
      {"V06.00: names from line 10, group name line 3", 2, v6Head + names(5) + QStringList{"-"}, true, 5, "Eier",
       "T1.w56", "T5.w56"},
      {"V05.00: names from line 9", 2,
       QStringList{"V05.00", "-", "0", "Eier", "2", "490", "0", "", "-"} + names(2) + QStringList{"-"}, true, 2,
       "Eier", "T1.w56", "T2.w56"},
      {"V03.00: count line 3, group name line 2", 2, QStringList{"V03.00", "10", "Eier", "1"} + names(1), true, 1,
       "Eier", "T1.w56", "T1.w56"},
      {"V02.00: always 32", 2, QStringList{"V02.00", "x", "Eier", "x"} + names(32), true, 32, "Eier", "T1.w56",
       "T32.w56"},
      {"old group file: 32 whatever its head", 1, QStringList{"?", "x", "Alt", "x"} + names(32), true, 32, "Alt",
       "T1.w56", "T32.w56"},
      {"unknown version", 2, QStringList{"V07.00", "-", "0", "Eier", "1"} + names(1), false, 0, "", "", ""},
      {"count not a number", 2, QStringList{"V03.00", "0", "Eier", "zwei"} + names(2), false, 0, "", "", ""},
      {"more texts than a printer holds", 2, QStringList{"V03.00", "0", "Eier", "97"} + names(97), false, 0, "", "",
       ""},
      {"negative count", 2, QStringList{"V03.00", "0", "Eier", "-1"}, false, 0, "", "", ""},
      {"fewer name lines than texts", 2, QStringList{"V03.00", "0", "Eier", "3"} + names(2), false, 0, "", "", ""},
      {"a text name with a folder part", 2, QStringList{"V03.00", "0", "Eier", "1", "..\\..\\evil.w56"}, false, 0,
       "", "", ""},
      {"a group name with a folder part", 2, QStringList{"V03.00", "0", "../evil", "1"} + names(1), false, 0, "", "",
       ""},
      {"an empty group name", 2, QStringList{"V03.00", "0", "", "1"} + names(1), false, 0, "", "", ""},
      {"old group file too short", 1, QStringList{"?", "x", "Alt", "x"} + names(31), false, 0, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int count = -5;
    QStringList list;
    QString group;
    ASSERT_EQ(Thread_DownloadRestore::ReadGroupLayout(c.lines, c.mode, count, list, group), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(group, c.group);
    ASSERT_EQ(list.size(), c.count);
    EXPECT_EQ(list.first(), c.first);
    EXPECT_EQ(list.last(), c.last);
  }
}

// ---- whole read-backs ----------------------------------------------------------

class NetworkReadBack : public ReadBackTest {
 protected:
  void SetUp() override { startPrinter(false); }
};

// A printer saved by name while the name server does not answer: the
// read-back gives up after about one connection bound, not one per try.
TEST_F(NetworkReadBack, ASilentNameServerCostsTheReadBackOneConnectionBound) {
  struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
  };
  const auto gate = std::make_shared<Gate>();
  const platform::ScopedHostResolver silent([gate](const platform::HostQuery&) {
    std::unique_lock<std::mutex> lock(gate->mutex);
    gate->opened.wait(lock, [&] { return gate->open; });
    return platform::HostLookup{};
  });
  {
    PrinterLockGuard lock(t);
    t.Printers[slot].Name = QStringLiteral("drucker.silent.test");
  }
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(readBack(), "FEHLER VERBINDEN");
  EXPECT_LT(clock.elapsed(), TFormServiceEthernet::kConnectTimeoutMs + 3000);
  EXPECT_TRUE(log().isEmpty());
  {
    std::lock_guard<std::mutex> lock(gate->mutex);
    gate->open = true;
  }
  gate->opened.notify_all();
}

TEST_F(NetworkReadBack, ADownloadedGroupComesBackAsItWasAndOpensWithoutAFile) {
  const QString group = writeGroup(0, {Fill(oneText), Fill(otherText)});
  ASSERT_EQ(download(group), "OK");

  EXPECT_EQ(readBack(), "OK");
  EXPECT_EQ(t.OpenResult.load(), 1);
  EXPECT_EQ(t.groupsClosed, 1) << "the open group is closed first";
  ASSERT_EQ(t.opened, QStringList{restore() + "Gruppe.gw5"});
  EXPECT_EQ(testsupport::readFile(restore() + "Gruppe.gw5"), testsupport::readFile(group));
  for (const char* name : {"T1.w56", "T2.w56"}) {
    EXPECT_FALSE(testsupport::readFile(dir.filePath(name)).isEmpty());
    EXPECT_EQ(testsupport::readFile(restore() + name), testsupport::readFile(dir.filePath(name))) << name;
  }
  EXPECT_EQ(t.states(slot, false), (QStringList{"ÖFFNEN 50%", "ÖFFNEN 100%", "OK"}));

  // Into the PC state first, then the group file and the zipped texts of a
  // 96-slot printer, then back to Stop.
  ASSERT_GE(log().size(), 3);
  EXPECT_EQ(log()[0], "ENABLE 0");
  EXPECT_EQ(log()[1], "STATUS 0 50 " + word);
  EXPECT_EQ(fetches("BACKUP0\\GROUP.ZIP"), 2) << "read, then kept as the restored group file";
  EXPECT_EQ(fetches("BACKUP0\\DT001.ZIP"), 1);
  EXPECT_EQ(fetches("BACKUP0\\DT002.ZIP"), 1);
  EXPECT_EQ(fetches("BACKUP0\\GROUP.GW5"), 0);
  expectStoppedAfterwards();
  EXPECT_EQ(state.get().state, 60);
  EXPECT_FALSE(QFileInfo::exists(t.TmpFolder() + "GROUP.GW5")) << "the scratch copy is gone";
}

TEST_F(NetworkReadBack, PrintTextFortyOfANinetySixSlotPrinterLiesInItsSecondBackupFolder) {
  sim.setFile("BACKUP1\\DT008.ZIP", zipOf({{"Vierzig.w56", "text 40"}}));
  ASSERT_EQ(t.ConnectPrinter(slot), 1);
  Thread_DownloadRestore th(t);
  th.Mode = 2;
  th.TextSlots = 96;
  QDir().mkpath(th.RestoreFolder());
  EXPECT_EQ(th.FetchPrintText(40, th.RestoreFolder() + "Ziel.w56"), 0);
  EXPECT_EQ(testsupport::readFile(th.RestoreFolder() + "Ziel.w56"), "text 40");
  EXPECT_EQ(testsupport::readFile(t.TmpFolder() + "DT040.ZIP"), sim.file("BACKUP1\\DT008.ZIP").value_or("x"));
  th.Mode = 3;
  EXPECT_EQ(th.FetchPrintText(40, th.RestoreFolder() + "Ziel.w56"), -10);
}

TEST_F(NetworkReadBack, FailuresShowTheirWordAndStillStopThePrinter) {
  struct Case {
    const char* what;
    std::function<void()> setUp;
    QString state;
  };
  const QByteArray gr = groupFile("Gruppe", {"A.w56", "B.w56"});
  const QByteArray textA = zipOf({{"A.w56", "text A"}}), textB = zipOf({{"B.w56", "text B"}});
  auto putGroup = [&](const QByteArray& g, const QByteArray& a, const QByteArray& b) {
    sim.setFile("BACKUP0\\GROUP.ZIP", g);
    if (!a.isNull()) sim.setFile("BACKUP0\\DT001.ZIP", a);
    if (!b.isNull()) sim.setFile("BACKUP0\\DT002.ZIP", b);
  };
  const std::vector<Case> cases = {
      {"no group on the printer", [] {}, "FEHLER LEER"},
      {"unknown version", [&] { putGroup("V07.00\r\n-\r\n0\r\nG\r\n0\r\n", {}, {}); }, "FEHLER DATEN"},
      {"a name that leaves the restore folder",
       [&] { putGroup(groupFile("Gruppe", {"..\\..\\evil.w56"}), textA, {}); }, "FEHLER DATEN"},
      {"a group name that leaves the restore folder", [&] { putGroup(groupFile("../evil", {"A.w56"}), textA, {}); },
       "FEHLER DATEN"},
      {"a print text missing", [&] { putGroup(gr, textA, {}); }, "FEHLER"},
      {"a print text that is no archive", [&] { putGroup(gr, textA, "garbage, not a zip"); }, "FEHLER"},
      {"an archive with two entries",
       [&] { putGroup(gr, textA, zipOf({{"B.w56", "text B"}, {"C.w56", "text C"}})); }, "FEHLER"},
      {"an archive entry that leaves its folder", [&] { putGroup(gr, textA, zipOf({{"../B.w56", "text B"}})); },
       "FEHLER"},
      {"ENABLE 0 refused",
       [&] {
         putGroup(gr, textA, textB);
         sim.addFault({"ENABLE", printersim::FaultAction::Reply, 1, 1, "Fehler Syntax"});
       },
       "FEHLER DRUCKER STATUS"},
      {"state 50 never comes",
       [&] {
         putGroup(gr, textA, textB);
         printer.edit([](printersim::SimDownloadCommands::Values& v) { v.ignoreStateChange = true; });
       },
       "FEHLER DRUCKER STATUS"},
      {"the printer falls silent",
       [&] {
         putGroup(gr, textA, textB);
         sim.addFault({"STATUS", printersim::FaultAction::Silence, 2, 1, ""});
       },
       "FEHLER DRUCKER STATUS"},
      {"the group loader refuses the group",
       [&] {
         putGroup(gr, textA, textB);
         t.openResult = -45;
       },
       "FEHLER DATEN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* f : {"BACKUP0\\GROUP.ZIP", "BACKUP0\\DT001.ZIP", "BACKUP0\\DT002.ZIP"}) sim.removeFile(f);
    sim.clearFaults();
    printer.edit([](printersim::SimDownloadCommands::Values& v) { v.ignoreStateChange = false; });
    state.edit([](printersim::SimPrinterState::Values& v) { v.state = 60; });
    t.openResult = 0;
    t.opened.clear();
    c.setUp();
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(readBack(), c.state);
    EXPECT_LT(clock.elapsed(), 20000);
    EXPECT_EQ(t.OpenResult.load(), -1);
    expectStoppedAfterwards();
    if (c.state != "FEHLER DATEN" || t.openResult == 0) EXPECT_TRUE(t.opened.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(t.TmpFolder() + "evil.w56"));
    EXPECT_FALSE(QFileInfo::exists(t.TmpFolder() + "B.w56"));
    EXPECT_FALSE(QFileInfo::exists(restore() + "C.w56"));
  }
}

// A read-back whose printer refuses its stop state at the end, or leaves it
// unanswered and does not show it taken: the group read is still opened,
// but the row does not read "OK": the printer may be left switched off,
// which the row tells apart from a printer that would not go into its PC
// state. A failure with no word of its own says the same. A stop state
// answered after its time-out (the printer busy) was answered, and one never
// answered but shown taken when the printer is asked for its state was
// taken: the read-back did everything.
TEST_F(NetworkReadBack, APrinterNotGivenBackItsStateIsNamedInTheRow) {
  const QString leftOut = printers::PrinterWayBack::LeftOutWord();
  struct Case {
    const char* what;
    bool textMissing;
    std::optional<printersim::Fault> stop;  // at the stop state's reply
    QString state;
    int result;
    bool silentFromStop = false;
  };
  const printersim::Fault refused{"STATUS.60", printersim::FaultAction::Reply, 1, 1, "Fehler 5"};
  const printersim::Fault never{"STATUS.60", printersim::FaultAction::Silence, 1, -1, {}};
  const printersim::Fault late{"STATUS.60", printersim::FaultAction::Late, 1, 1, {}, 0, 2500};
  const Case cases[] = {
      {"all answered", false, std::nullopt, "OK", 1},
      {"the stop state answered 2.5 s late, once", false, late, "OK", 1},
      {"the stop state refused", false, refused, leftOut, 1},
      {"the stop state never answered, the printer at 60", false, never, "OK", 1},
      {"the printer silent from the stop state on", false, std::nullopt, leftOut, 1, true},
      {"a print text missing", true, std::nullopt, "FEHLER", -1},
      {"a print text missing, the stop state refused", true, refused, leftOut, -1},
  };
  EXPECT_NE(leftOut, "FEHLER DRUCKER STATUS");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim.clearFaults();
    sim.setFile("BACKUP0\\GROUP.ZIP", groupFile("Gruppe", {"A.w56", "B.w56"}));
    sim.setFile("BACKUP0\\DT001.ZIP", zipOf({{"A.w56", "text A"}}));
    if (c.textMissing) sim.removeFile("BACKUP0\\DT002.ZIP");
    else sim.setFile("BACKUP0\\DT002.ZIP", zipOf({{"B.w56", "text B"}}));
    if (c.stop) sim.addFault(*c.stop);
    // As the line comes, and for as long as the way back asks.
    sim.silentFrom(c.silentFromStop ? "STATUS 0 60" : QByteArray(), c.silentFromStop ? 10000 : 0);
    state.edit([](printersim::SimPrinterState::Values& v) { v.state = 60; });
    t.opened.clear();
    EXPECT_EQ(readBack(), c.state);
    sim.silentFrom({}, 0);
    EXPECT_EQ(t.OpenResult.load(), c.result);
    EXPECT_EQ(t.opened.size(), c.result == 1 ? 1 : 0);
  }
}

TEST_F(NetworkReadBack, AFailedTextLeavesTheTextsFetchedSoFarAndNoGroupFile) {
  sim.setFile("BACKUP0\\GROUP.ZIP", groupFile("Gruppe", {"A.w56", "B.w56"}));
  sim.setFile("BACKUP0\\DT001.ZIP", zipOf({{"A.w56", "text A"}}));
  testsupport::writeFile(restore() + "Alt.w56", "from an earlier read-back");
  EXPECT_EQ(readBack(), "FEHLER");
  EXPECT_EQ(testsupport::readFile(restore() + "A.w56"), "text A");
  EXPECT_FALSE(QFileInfo::exists(restore() + "Gruppe.gw5"));
  EXPECT_FALSE(QFileInfo::exists(restore() + "Alt.w56")) << "the restore folder is emptied first";
}

TEST_F(NetworkReadBack, ALineCutDuringATextEndsTheReadBackWithoutAHang) {
  sim.setFile("BACKUP0\\GROUP.ZIP", groupFile("Gruppe", {"A.w56"}));
  sim.setFile("BACKUP0\\DT001.ZIP", zipOf({{"A.w56", QByteArray(4000, 'a')}}));
  // The first data is the group file's, the second the print text's.
  sim.addFault({"UPLOADB.DATA", printersim::FaultAction::Cut, 2, 1, "", 100});
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(readBack(), "FEHLER");
  EXPECT_LT(clock.elapsed(), 20000);
  EXPECT_EQ(t.OpenResult.load(), -1);
  EXPECT_TRUE(t.opened.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(restore() + "A.w56"));
}

TEST_F(NetworkReadBack, AnEmptyGroupOpensEmpty) {
  sim.setFile("BACKUP0\\GROUP.ZIP", groupFile("Leer", {}));
  EXPECT_EQ(readBack(), "OK");
  EXPECT_EQ(t.opened, QStringList{restore() + "Leer.gw5"});
}

// A group file larger than any the program makes is refused at its
// announced size: nothing of it is read or kept, no print text is asked for,
// and the printer is not said to be empty.
TEST_F(NetworkReadBack, AGroupFileLargerThanAnyGroupIsRefused) {
  QByteArray huge = groupFile("Gross", {"A.w56"});
  huge += QByteArray((16 << 20) - huge.size(), 'p');
  sim.setFile("BACKUP0\\GROUP.ZIP", huge);
  sim.setFile("BACKUP0\\DT001.ZIP", zipOf({{"A.w56", "text A"}}));
  EXPECT_EQ(readBack(), "FEHLER DATEN");
  EXPECT_EQ(t.OpenResult.load(), -1);
  EXPECT_TRUE(t.opened.isEmpty());
  EXPECT_EQ(fetches("BACKUP0\\DT001.ZIP"), 0);
  EXPECT_FALSE(QFileInfo::exists(t.TmpFolder() + "GROUP.GW5"));
  EXPECT_FALSE(QFileInfo::exists(restore() + "Gross.gw5"));
}

TEST_F(NetworkReadBack, AnOldPrinterGivesThirtyTwoPackedTexts) {
  t.Printers[slot].TextSlots = 32;
  QStringList lines = {"V02.00", "-", "Alt", "-"};
  for (int n = 1; n <= 32; ++n) {
    lines << QStringLiteral("Alt%1.w56").arg(n);
    sim.setFile(QString::asprintf("DT%03d.ZW5", n).toLatin1(), packedOf("old text " + QByteArray::number(n)));
  }
  const QByteArray file = lines.join("\r\n").toLatin1() + "\r\n";
  sim.setFile("GROUP.GW5", file);
  EXPECT_EQ(readBack(), "OK");
  EXPECT_EQ(fetches("GROUP.ZIP"), 1) << "the new name is asked for first";
  EXPECT_EQ(fetches("GROUP.GW5"), 2);
  EXPECT_EQ(testsupport::readFile(restore() + "Alt1.w56"), "old text 1");
  EXPECT_EQ(testsupport::readFile(restore() + "Alt32.w56"), "old text 32");
  EXPECT_EQ(testsupport::readFile(restore() + "Alt.gw5"), file);
  EXPECT_EQ(t.opened, QStringList{restore() + "Alt.gw5"});

  // A packed text that does not unpack.
  sim.setFile("DT005.ZW5", "\x07 not packed");
  EXPECT_EQ(readBack(), "FEHLER");
  EXPECT_EQ(t.OpenResult.load(), -1);
}

TEST_F(NetworkReadBack, ARefusedConnectionIsTriedTwelveTimesThenFails) {
  t.Printers[slot].Port = refusedPort();
  EXPECT_EQ(readBack(1), "FEHLER VERBINDEN");
  EXPECT_EQ(t.OpenResult.load(), -1);
  EXPECT_TRUE(t.opened.isEmpty());
}

// A printer that refuses connections for a while: after `delayMs` it listens
// on `port` and passes one connection through to the simulated printer.
class LatePrinter {
 public:
  LatePrinter(int port, int simPort, int delayMs)
      : thread_([=, this] { run(port, simPort, delayMs); }) {}
  ~LatePrinter() {
    stop_ = true;
    thread_.join();
  }

 private:
  void run(int port, int simPort, int delayMs) {
    QThread::msleep(static_cast<unsigned long>(delayMs));
    const int l = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(l, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(l, 1) != 0) return void(::close(l));
    pollfd lp{l, POLLIN, 0};
    while (!stop_ && ::poll(&lp, 1, 20) == 0) {
    }
    const int c = stop_ ? -1 : ::accept(l, nullptr, nullptr);
    ::close(l);
    if (c < 0) return;
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    a.sin_port = htons(static_cast<uint16_t>(simPort));
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      pollfd p[2] = {{c, POLLIN, 0}, {s, POLLIN, 0}};
      char buf[4096];
      while (!stop_) {
        if (::poll(p, 2, 20) <= 0) continue;
        bool closed = false;
        for (int i = 0; i < 2; ++i) {
          if (!(p[i].revents & (POLLIN | POLLHUP))) continue;
          const ssize_t n = ::read(p[i].fd, buf, sizeof buf);
          if (n <= 0 || ::write(p[1 - i].fd, buf, size_t(n)) != n) closed = true;
        }
        if (closed) break;
      }
    }
    ::close(s);
    ::close(c);
  }
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The printer's name found, as a name server answers it: the loopback
// address with the given port.
platform::HostLookup loopbackAt(int port) {
  sockaddr_in in{};
  in.sin_family = AF_INET;
  in.sin_port = htons(static_cast<uint16_t>(port));
  in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  platform::HostAddress a;
  a.family = AF_INET;
  a.socktype = SOCK_STREAM;
  a.protocol = IPPROTO_TCP;
  std::memcpy(&a.address, &in, sizeof in);
  a.length = sizeof in;
  platform::HostLookup found;
  found.outcome = platform::HostLookup::Found;
  found.addresses.push_back(a);
  return found;
}

// A printer saved by name that does not accept a connection yet (being
// switched on) gets its tries, twelve when each fails at once, and as many
// as end within about 15 s when each fails only after a while (it is
// reached when it listens after 9 s); a name server that gives no answer
// ends them at once.
TEST_F(NetworkReadBack, APrinterThatDoesNotAcceptYetGetsItsTries) {
  struct Case {
    const char* what;
    int lookupMs;          // each try's name lookup takes this long, then the connection is refused
    bool nameServerSilent; // the lookup ends without an answer instead
    int listensAfterMs;    // -1: never
    int pauseMs;
    const char* word;
    int tries;
  };
  const std::vector<Case> cases = {
      {"refused at once", 0, false, -1, 1, "FEHLER VERBINDEN", 12},
      {"each try fails after 2.3 s, the printer listens after 9 s", 2300, false, 9000, 500, "OK", 4},
      {"the name server's own tries give up", 0, true, -1, 1, "FEHLER VERBINDEN", 1},
  };
  sim.setFile("BACKUP0\\GROUP.ZIP", groupFile("Gruppe", {"A.w56"}));
  sim.setFile("BACKUP0\\DT001.ZIP", zipOf({{"A.w56", "text A"}}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int port = refusedPort();
    const auto lookups = std::make_shared<std::atomic<int>>(0);
    const platform::ScopedHostResolver resolver([=](const platform::HostQuery&) {
      ++*lookups;
      std::this_thread::sleep_for(std::chrono::milliseconds(c.lookupMs));
      platform::HostLookup none;
      none.outcome = platform::HostLookup::TimedOut;
      return c.nameServerSilent ? none : loopbackAt(port);
    });
    {
      PrinterLockGuard lock(t);
      t.Printers[slot].Name = QStringLiteral("drucker.starting.test");
      t.Printers[slot].Port = port;
    }
    std::unique_ptr<LatePrinter> late;
    if (c.listensAfterMs >= 0) late = std::make_unique<LatePrinter>(port, sim.tcpPort(), c.listensAfterMs);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(readBack(c.pauseMs), c.word);
    EXPECT_EQ(lookups->load(), c.tries);
    if (c.listensAfterMs >= 0) {
      EXPECT_GE(clock.elapsed(), c.listensAfterMs);
      EXPECT_EQ(testsupport::readFile(restore() + "A.w56"), "text A");
    }
    t.DisconnectPrinter();
  }
}

// A printer switched off on the network: each try fails only after about
// 3 s ("no route to host"), not at once and not by the connection's bound.
// The read-back says so within about 15 s, not after its twelve tries
// (some 42 s); it still tries more than once.
TEST_F(NetworkReadBack, APrinterSwitchedOffOnTheNetworkIsToldWithinAboutFifteenSeconds) {
  const int port = refusedPort();
  const auto lookups = std::make_shared<std::atomic<int>>(0);
  const platform::ScopedHostResolver resolver([=](const platform::HostQuery&) {
    ++*lookups;
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    return loopbackAt(port);
  });
  {
    PrinterLockGuard lock(t);
    t.Printers[slot].Name = QStringLiteral("drucker.off.test");
    t.Printers[slot].Port = port;
  }
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(readBack(500), "FEHLER VERBINDEN");
  // Four tries of 3 s with their pauses end within 15 s; a busy machine may
  // stretch them, never to the twelve tries' 42 s.
  EXPECT_GE(lookups->load(), 2);
  EXPECT_LE(lookups->load(), 5);
  EXPECT_LT(clock.elapsed(), 25000);
  EXPECT_TRUE(log().isEmpty());
}

TEST_F(NetworkReadBack, ABusyPrinterThatBecomesFreeIsReadBack) {
  sim.setFile("BACKUP0\\GROUP.ZIP", groupFile("Gruppe", {"A.w56"}));
  sim.setFile("BACKUP0\\DT001.ZIP", zipOf({{"A.w56", "text A"}}));
  const int port = refusedPort();
  t.Printers[slot].Port = port;
  LatePrinter late(port, sim.tcpPort(), 220);
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(readBack(50), "OK");
  EXPECT_GE(clock.elapsed(), 200) << "the first tries were refused";
  EXPECT_EQ(testsupport::readFile(restore() + "A.w56"), "text A");
  t.DisconnectPrinter();
}

TEST_F(NetworkReadBack, AStopWhileConnectingEndsWithAbbruchAndNotAsSuccess) {
  t.Printers[slot].Port = refusedPort();
  {
    PrinterLockGuard lock(t);
    t.Printers[slot].Marked = 1;
  }
  t.SetCurrentPrinter(slot);
  Thread_DownloadRestore th(t);
  th.ConnectPauseMs = 2000;
  QElapsedTimer clock;
  clock.start();
  th.Resume();
  QThread::msleep(50);
  th.Terminate();
  ASSERT_TRUE(th.WaitFor(5000));
  EXPECT_LT(clock.elapsed(), 1500) << "the pause between tries ends on a stop";
  EXPECT_EQ(t.Printers[slot].OpenStateText, "ABBRUCH");
  EXPECT_EQ(t.OpenResult.load(), -1);
}

// ---- every kind of network printer --------------------------------------------

class KindsReadBack : public ReadBackTest, public ::testing::WithParamInterface<printersim::ConnectionKind> {
 protected:
  void SetUp() override {
    testsupport::takeConnectionsAs(sim, GetParam());
    startPrinter(false);
  }
};

TEST_P(KindsReadBack, AStopDuringATextsDataStillGivesThePrinterItsState) {
  stopDuringATextsData("BACKUP0\\", "UPLOADB.DATA");
  // Taken out once, given back once.
  EXPECT_EQ(testsupport::sentMoreThanOnce(log()), "") << log().join(" | ").toStdString();
}

// The program's end while the printer is late with a text's data past the
// link's read limit (its 30 s against 40 s), and still busy sending it once
// the connection is closed: the end keeps its bound, and the printer gets
// its state back where it takes a line while it is busy (one that takes
// none until it is done, after the end's bound, cannot be reached).
TEST_P(KindsReadBack, AnEndInAFetchLatePastTheReadLimitKeepsItsBoundAndGivesThePrinterItsState) {
  constexpr int kReadLimitMs = 20000, kLateMs = kReadLimitMs * 4 / 3, kEndBoundMs = 15000;
  FormServiceEthernet().setDataReadTimeoutMs(kReadLimitMs);
  sim.setFile("BACKUP0\\GROUP.ZIP", groupFile("Gruppe", {"A.w56"}));
  sim.setFile("BACKUP0\\DT001.ZIP", zipOf({{"A.w56", "text A"}}));
  // The group file's data first, then the print text's.
  sim.addFault({"UPLOADB.DATA", printersim::FaultAction::Late, 2, 1, {}, 0, kLateMs});
  const auto th = startReadBack();
  const auto serveUntil = [](qint64 ms, const std::function<bool()>& done) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < ms) {
      platform::serveGuiJobs();
      QThread::msleep(2);
    }
    return done();
  };
  ASSERT_TRUE(serveUntil(20000, [&] { return fetches("BACKUP0\\DT001.ZIP") > 0; })) << log().join(" | ").toStdString();
  QElapsedTimer ending;
  ending.start();
  th->Terminate();
  ASSERT_TRUE(th->WaitFor(kLateMs + 20000));
  EXPECT_LT(ending.elapsed(), kEndBoundMs);
  EXPECT_EQ(t.OpenResult.load(), -1);
  EXPECT_EQ(testsupport::sentMoreThanOnce(log()), "") << log().join(" | ").toStdString();
  if (!testsupport::takesALineWhileBusy(GetParam())) return;
  const int slackMs = testsupport::connectionKindSlackMs(GetParam());
  serveUntil(kLateMs + 5000 + slackMs - ending.elapsed(), [&] { return state.get().state == 60; });
  expectStoppedAfterwards();
  EXPECT_EQ(state.get().state, 60) << "the printer was left in its PC state: " << log().join(" | ").toStdString();
}

// A printer that restarts its network service when it is taken out: it
// takes "ENABLE 0" and resets the connection without an answer. The
// read-back ends there; the switch went once, and the way back still asks
// the printer for its state, on a new connection.
TEST_P(KindsReadBack, APrinterThatResetsOnBeingTakenOutGetsTheSwitchOnceAndTheWayBack) {
  sim.setFile("BACKUP0\\GROUP.ZIP", groupFile("Gruppe", {"A.w56"}));
  sim.setFile("BACKUP0\\DT001.ZIP", zipOf({{"A.w56", "text A"}}));
  sim.setClosing(printersim::Closing::ResetsWithoutAnswer, {"ENABLE 0"});
  EXPECT_NE(readBack(), "OK");
  QElapsedTimer waited;
  waited.start();
  const int slackMs = testsupport::connectionKindSlackMs(GetParam());
  while (!log().contains("STATUS 0 60 " + word) && waited.elapsed() < 5000 + slackMs) QThread::msleep(5);
  EXPECT_EQ(log(), (QList<QByteArray>{"ENABLE 0", "STATUS 0 60 " + word})) << log().join(" | ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(ReadBack, KindsReadBack, testsupport::AllConnectionKinds(),
                         testsupport::ConnectionKindTestName());

// ---- serial link ----------------------------------------------------------------

class SerialReadBack : public ReadBackTest {
 protected:
  void SetUp() override {
    slot = 20;
    startPrinter(true, 32);
  }
};

TEST_F(SerialReadBack, AThirtyTwoSlotPrinterKeepsItsFilesInTheRoot) {
  sim.setFile("GROUP.ZIP", groupFile("Eier", {"Eins.w56", "Zwei.w56", "Drei.w56"}));
  sim.setFile("DT001.ZIP", zipOf({{"Eins.w56", "text 1"}}));
  sim.setFile("DT002.ZIP", zipOf({{"Zwei.w56", "text 2"}}));
  sim.setFile("DT003.ZIP", zipOf({{"anders.w56", "text 3"}}));
  EXPECT_EQ(readBack(), "OK");
  EXPECT_EQ(t.states(slot, false), (QStringList{"ÖFFNEN 33%", "ÖFFNEN 66%", "ÖFFNEN 100%", "OK"}));
  EXPECT_EQ(testsupport::readFile(restore() + "Drei.w56"), "text 3") << "the entry takes the group's name";
  EXPECT_FALSE(QFileInfo::exists(restore() + "anders.w56"));
  EXPECT_EQ(t.opened, QStringList{restore() + "Eier.gw5"});
  expectStoppedAfterwards();
  EXPECT_EQ(count("UPLOADS BACKUP"), 0);
  EXPECT_EQ(count("CRC BACKUP"), 0);

  // A print text that keeps arriving with a wrong checksum is not taken.
  sim.clearFaults();
  sim.addFault({"UPLOADS.END", printersim::FaultAction::WrongCrc, 2, -1});
  std::filesystem::remove(QFile::encodeName(t.TmpFolder() + "DT001.ZIP").toStdString());
  EXPECT_EQ(readBack(), "FEHLER");
  EXPECT_EQ(t.OpenResult.load(), -1);
  expectStoppedAfterwards();
  sim.clearFaults();

  // A failed fetch leaves no local copy behind, so the next read-back
  // fetches it again; after that, a local copy with the printer's checksum
  // is not fetched anew.
  EXPECT_FALSE(QFileInfo::exists(t.TmpFolder() + "DT001.ZIP"));
  ASSERT_EQ(readBack(), "OK");
  EXPECT_EQ(count("UPLOADS DT001.ZIP"), 1);
  ASSERT_EQ(readBack(), "OK");
  EXPECT_EQ(count("UPLOADS DT001.ZIP"), 0);
  EXPECT_EQ(testsupport::readFile(restore() + "Eins.w56"), "text 1");
}

TEST_F(SerialReadBack, AStopDuringATextsDataStillGivesThePrinterItsState) {
  stopDuringATextsData("", "UPLOADS.DATA");
}

// ---- a stop or a lost window while the printer is in its PC state ---------------

class StoppedReadBack : public ReadBackTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override { startPrinter(GetParam()); }

  // Serves the thread's synchronised steps until done() or ms.
  static bool serveUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
      if (clock.elapsed() > ms) return false;
      platform::serveGuiJobs();
      QThread::msleep(2);
    }
    return true;
  }
};

// A printer that takes its time to reach its PC state, each answer late:
// the wait for it ends at the stop, and the printer gets its stop state.
TEST_P(StoppedReadBack, AStopInTheWaitForThePcStateGivesThePrinterItsState) {
  state.edit([](printersim::SimPrinterState::Values& v) { v.state = 60; });
  printer.edit([](printersim::SimDownloadCommands::Values& v) { v.stateSwitchMs = 5000; });
  sim.addFault({"STATUS", printersim::FaultAction::Late, 1, -1, {}, 0, 150});
  auto th = startReadBack();
  ASSERT_TRUE(serveUntil([&] { return count("STATUS 0") >= 4; }, 20000));
  const int logged = log().size();
  th->Terminate();
  ASSERT_TRUE(th->WaitFor(20000));
  const QList<QByteArray> after = log().mid(logged);
  EXPECT_FALSE(after.isEmpty());
  EXPECT_EQ(after.value(after.size() - 1), "STATUS 0 60 " + word) << after.join(" | ").toStdString();
  EXPECT_LE(after.size(), 2) << "the wait went on: " << after.join(" | ").toStdString();
  EXPECT_EQ(state.get().state, 60);
  EXPECT_EQ(t.OpenResult.load(), -1);
}

// The window goes (a lost display) while the read-back holds the printer in
// its PC state: every synchronised step fails from then on, the row's word
// included, and the printer still gets its stop state.
TEST_P(StoppedReadBack, ALostWindowInThePcStateGivesThePrinterItsState) {
  sim.setFile("BACKUP0\\GROUP.ZIP", groupFile("Gruppe", {"A.w56", "B.w56"}));
  sim.setFile("BACKUP0\\DT001.ZIP", zipOf({{"A.w56", "text 1"}}));
  sim.setFile("BACKUP0\\DT002.ZIP", zipOf({{"B.w56", "text 2"}}));
  std::atomic<bool> gone{false};
  t.onState = [&](int, const QString& text) {
    // The first word of the row: the texts are being fetched.
    if (!text.isEmpty()) gone = true;
    if (gone) throw platform::GuiThreadGone();
  };
  auto th = startReadBack();
  const bool ended = th->WaitFor(20000);
  t.onState = nullptr;
  ASSERT_TRUE(ended);
  ASSERT_TRUE(gone.load());
  ASSERT_FALSE(log().isEmpty());
  EXPECT_EQ(log().last(), "STATUS 0 60 " + word) << log().join(" | ").toStdString();
  EXPECT_EQ(state.get().state, 60);
}

INSTANTIATE_TEST_SUITE_P(ReadBack, StoppedReadBack, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Serial" : "Tcp"; });

}  // namespace
