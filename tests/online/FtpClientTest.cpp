// The FTP client against a loopback server: sizes, fetches, a missing file,
// a broken data connection, a slow transfer and a server that never answers.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>

#include <thread>

#include "common/TempDir.h"
#include "online/FtpClient.h"
#include "online/FtpTestServer.h"
#include "platform/Settings.h"

namespace {

using online::FtpError;

// Runs the curl-based FTP client against servers on the loopback address and checks sizes, fetched
// bytes, error kinds and that a failed fetch leaves no local file. A test starts its server,
// asserts that it is up, puts files under its root and then builds a client from the server's
// options and a stop flag. The client is given the flag's address, so the flag is declared first
// and outlives it. Where a transfer has to be interrupted, a second thread raises the flag while
// the test thread is blocked in the client, and an elapsed timer bounds the wait.
QByteArray payload(int n) {
  QByteArray b(n, '\0');
  for (int i = 0; i < n; ++i) b[i] = char('a' + i % 26);
  return b;
}

TEST(FtpClient, SizeAndFetchOfAFile) {
  ftptest::FtpTestServer server;
  ASSERT_TRUE(server.ok());
  // The letters repeat with a period of 26, so a lost or shifted block changes the content unless
  // its length is a multiple of 26.
  const QByteArray data = payload(100000);
  ASSERT_TRUE(server.put("Rivezu50/INFO.UPD", data));
  std::atomic<bool> stop{false};
  auto ftp = online::MakeCurlFtpClient(server.options(), &stop);
  EXPECT_EQ(ftp->Size("/Rivezu50/INFO.UPD"), data.size());
  QTemporaryDir dir;
  const QString local = dir.path() + "/x";
  ASSERT_TRUE(ftp->Fetch("/Rivezu50/INFO.UPD", local));
  EXPECT_EQ(testsupport::readFile(local), data);
}

TEST(FtpClient, MissingFileHasNoSizeAndLeavesNoLocalFile) {
  ftptest::FtpTestServer server;
  ASSERT_TRUE(server.ok());
  std::atomic<bool> stop{false};
  auto ftp = online::MakeCurlFtpClient(server.options(), &stop);
  // -1 says just that there is no size; error() tells a missing file from a failed connection.
  EXPECT_EQ(ftp->Size("/Rivezu50/INFO.UPD"), -1);
  EXPECT_EQ(ftp->error(), FtpError::NoFile);
  QTemporaryDir dir;
  const QString local = dir.path() + "/x";
  EXPECT_FALSE(ftp->Fetch("/Rivezu50/INFO.UPD", local));
  EXPECT_FALSE(QFileInfo::exists(local));
}

TEST(FtpClient, WrongAccountOrNoServerIsAConnectFailure) {
  ftptest::FtpTestServer server({"--password", "secret"});
  ASSERT_TRUE(server.ok());
  std::atomic<bool> stop{false};
  online::FtpOptions o = server.options();
  // The server expects the password given on its command line, so this login is refused.
  o.password = "wrong";
  auto ftp = online::MakeCurlFtpClient(o, &stop);
  EXPECT_EQ(ftp->Size("/Rivezu50/INFO.UPD"), -1);
  EXPECT_EQ(ftp->error(), FtpError::Connect);
  // Killing the server leaves its port number in o, so the next client tries a port where the
  // server no longer listens.
  server.Stop();
  // With the right password restored, the second failure cannot come from the login.
  o.password = "secret";
  auto ftp2 = online::MakeCurlFtpClient(o, &stop);
  EXPECT_EQ(ftp2->Size("/Rivezu50/INFO.UPD"), -1);
  EXPECT_EQ(ftp2->error(), FtpError::Connect);
}

TEST(FtpClient, ADroppedDataConnectionFailsTheFetch) {
  // The server closes the data connection after 5000 of the 200000 bytes.
  ftptest::FtpTestServer server({"--drop-after", "5000"});
  ASSERT_TRUE(server.ok());
  ASSERT_TRUE(server.put("Rivezu50/BIG.BIN", payload(200000)));
  std::atomic<bool> stop{false};
  auto ftp = online::MakeCurlFtpClient(server.options(), &stop);
  QTemporaryDir dir;
  const QString local = dir.path() + "/x";
  EXPECT_FALSE(ftp->Fetch("/Rivezu50/BIG.BIN", local));
  EXPECT_EQ(ftp->error(), FtpError::Transfer);
  // No partial file is left to be taken for the whole.
  EXPECT_FALSE(QFileInfo::exists(local));
}

TEST(FtpClient, ASlowTransferCompletesAndAStopEndsItAtOnce) {
  // At 20000 bytes a second the 30000-byte file needs about 1.5 s and the 2000000-byte file about
  // 100 s, so the second is still running when the stop comes after 300 ms.
  ftptest::FtpTestServer server({"--throttle", "20000"});
  ASSERT_TRUE(server.ok());
  ASSERT_TRUE(server.put("Rivezu50/SLOW.BIN", payload(30000)));
  ASSERT_TRUE(server.put("Rivezu50/HUGE.BIN", payload(2000000)));
  std::atomic<bool> stop{false};
  auto ftp = online::MakeCurlFtpClient(server.options(), &stop);
  QTemporaryDir dir;
  ASSERT_TRUE(ftp->Fetch("/Rivezu50/SLOW.BIN", dir.path() + "/slow"));
  EXPECT_EQ(testsupport::readFile(dir.path() + "/slow").size(), 30000);

  QElapsedTimer t;
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop = true;
  });
  t.start();
  // EXPECT is used while the thread is running: an ASSERT would return before join(), and
  // destroying a joinable std::thread terminates the program.
  EXPECT_FALSE(ftp->Fetch("/Rivezu50/HUGE.BIN", dir.path() + "/huge"));
  // Read before join(), so the time covers the fetch alone.
  const qint64 ms = t.elapsed();
  stopper.join();
  EXPECT_EQ(ftp->error(), FtpError::Stopped);
  EXPECT_LT(ms, 3000);
  EXPECT_FALSE(QFileInfo::exists(dir.path() + "/huge"));
}

TEST(FtpClient, ASilentServerIsBoundedAndAStopEndsTheWait) {
  ftptest::SilentServer silent;
  ASSERT_NE(silent.port(), 0);
  std::atomic<bool> stop{false};
  online::FtpOptions o;
  o.host = "127.0.0.1";
  o.port = silent.port();
  // One second for a response; the check below allows 8 s, which leaves room for a loaded machine.
  o.responseTimeoutMs = 1000;
  auto ftp = online::MakeCurlFtpClient(o, &stop);
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(ftp->Size("/Rivezu50/INFO.UPD"), -1);
  EXPECT_LT(t.elapsed(), 8000);

  // With a minute's timeout, a return within 3 s can be put down to the stop flag.
  o.responseTimeoutMs = 60000;
  auto slow = online::MakeCurlFtpClient(o, &stop);
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop = true;
  });
  t.restart();
  EXPECT_EQ(slow->Size("/Rivezu50/INFO.UPD"), -1);
  const qint64 ms = t.elapsed();
  stopper.join();
  EXPECT_EQ(slow->error(), FtpError::Stopped);
  EXPECT_LT(ms, 3000);
}

TEST(FtpClient, TheLimitStopsAnOversizedFile) {
  ftptest::FtpTestServer server;
  ASSERT_TRUE(server.ok());
  ASSERT_TRUE(server.put("Rivezu50/BIG.BIN", payload(100000)));
  std::atomic<bool> stop{false};
  online::FtpOptions o = server.options();
  // This limit comes from the client's options and applies though Fetch gets no bound of its own;
  // the file is a hundred times larger.
  o.maxBytes = 1000;
  auto ftp = online::MakeCurlFtpClient(o, &stop);
  QTemporaryDir dir;
  EXPECT_FALSE(ftp->Fetch("/Rivezu50/BIG.BIN", dir.path() + "/x"));
  EXPECT_FALSE(QFileInfo::exists(dir.path() + "/x"));
}

TEST(FtpClient, AFetchIsHeldToItsOwnBound) {
  ftptest::FtpTestServer server;
  ASSERT_TRUE(server.ok());
  ASSERT_TRUE(server.put("Rivezu50/INFO.UPD", payload(5000)));
  std::atomic<bool> stop{false};
  auto ftp = online::MakeCurlFtpClient(server.options(), &stop);
  QTemporaryDir dir;
  // The bound is inclusive: 5000 bytes fail against 4096 and pass against exactly 5000. The same
  // client is used for both, so a refused fetch must leave it usable.
  EXPECT_FALSE(ftp->Fetch("/Rivezu50/INFO.UPD", dir.path() + "/x", 4096));
  EXPECT_FALSE(QFileInfo::exists(dir.path() + "/x"));
  EXPECT_TRUE(ftp->Fetch("/Rivezu50/INFO.UPD", dir.path() + "/x", 5000));
  EXPECT_EQ(testsupport::readFile(dir.path() + "/x").size(), 5000);
}

TEST(FtpClient, EveryTransferHasAnOverallLimitScaledToItsBound) {
  online::FtpOptions o;
  o.overallBaseMs = 60000;
  o.minBytesPerSecond = 8192;
  struct Case {
    qint64 bound;
    qint64 limitMs;
  };
  // The limit is the base plus the bound divided by the minimum rate, rounded up to whole seconds.
  // A bound of 1 or 4096 adds 1 s, 8193 at 8192 bytes a second adds 2 s, and 512 MiB adds 65536 s.
  for (const Case& c : {Case{0, 60000}, Case{1, 61000}, Case{4096, 61000}, Case{8193, 62000},
                        Case{512ll * 1024 * 1024, 60000 + 65536000}})
    EXPECT_EQ(online::OverallLimitMs(o, c.bound), c.limitMs) << c.bound;

  // A line that trickles two bytes a second never stalls; the overall limit
  // ends it (1 s + 1 s for a bound of 1 KiB at 1 KiB/s).
  ftptest::FtpTestServer server({"--trickle", "2"});
  ASSERT_TRUE(server.ok());
  ASSERT_TRUE(server.put("Rivezu50/URL.BRW", payload(1000)));
  std::atomic<bool> stop{false};
  // Replaces the options used for the arithmetic above, so both limits have to be set again.
  o = server.options();
  o.overallBaseMs = 1000;
  o.minBytesPerSecond = 1024;
  auto ftp = online::MakeCurlFtpClient(o, &stop);
  QTemporaryDir dir;
  // Without a limit the fetch would take minutes: a stop ends the test then.
  std::thread watchdog([&] {
    // Gives up after 300 waits of 100 ms, about 30 s. The short waits let the thread end soon
    // after the flag is raised below.
    for (int i = 0; i < 300 && !stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stop = true;
  });
  QElapsedTimer t;
  t.start();
  const bool fetched = ftp->Fetch("/Rivezu50/URL.BRW", dir.path() + "/x", 1024);
  const qint64 ms = t.elapsed();
  // Result and error are taken before the flag is raised. Transfer, as opposed to Stopped, shows
  // that the overall limit ended the fetch and not the watchdog.
  const FtpError error = ftp->error();
  stop = true;
  watchdog.join();
  EXPECT_FALSE(fetched);
  EXPECT_EQ(error, FtpError::Transfer);
  EXPECT_LT(ms, 8000);
  EXPECT_FALSE(QFileInfo::exists(dir.path() + "/x"));
}

TEST(FtpClient, TheLoginNeedsTlsUnlessTheSiteAllowsPlainFtp) {
  QTemporaryDir dir;
  const QString log = dir.path() + "/commands";
  ftptest::FtpTestServer server({"--password", "geheim", "--log", log});
  ASSERT_TRUE(server.ok());
  ASSERT_TRUE(server.put("Rivezu50/INFO.UPD", "1"));
  std::atomic<bool> stop{false};
  online::FtpOptions o = server.options();
  o.password = "geheim";
  // Overrides options(), which allows plain FTP for this server.
  o.allowPlain = false;
  auto ftp = online::MakeCurlFtpClient(o, &stop);
  EXPECT_EQ(ftp->Size("/Rivezu50/INFO.UPD"), -1);
  EXPECT_EQ(ftp->error(), FtpError::Connect);
  EXPECT_FALSE(ftp->Fetch("/Rivezu50/INFO.UPD", dir.path() + "/x"));
  // The client asked for TLS and, refused, sent neither name nor password.
  const QStringList commands = QString::fromLatin1(testsupport::readFile(log)).split('\n', Qt::SkipEmptyParts);
  // The list is matched by whole entries, so a logged PASV would not count as PASS.
  EXPECT_TRUE(commands.contains("AUTH")) << commands.join(' ').toStdString();
  EXPECT_FALSE(commands.contains("USER")) << commands.join(' ').toStdString();
  EXPECT_FALSE(commands.contains("PASS")) << commands.join(' ').toStdString();

  // A site that knowingly has no TLS says so in its settings.
  platform::Settings& settings = platform::Settings::instance();
  // The settings are one shared instance, so they are reset before the check and again after it to
  // keep the value from reaching other tests.
  settings.reset();
  EXPECT_FALSE(online::FtpOptionsFromSettings().allowPlain);
  settings.setValue(platform::SettingKey::FtpAllowPlain, "1");
  EXPECT_TRUE(online::FtpOptionsFromSettings().allowPlain);
  o.allowPlain = online::FtpOptionsFromSettings().allowPlain;
  settings.reset();
  auto plain = online::MakeCurlFtpClient(o, &stop);
  // The file holds the single character "1", hence a size of 1. Server and password are the same
  // as in the refused attempt; the changed flag makes the difference.
  EXPECT_EQ(plain->Size("/Rivezu50/INFO.UPD"), 1);
}

}  // namespace
