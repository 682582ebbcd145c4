// The FTP client against a loopback server: sizes, fetches, a missing file,
// a broken data connection, a slow transfer and a server that never answers.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>

#include <thread>

#include "common/TempDir.h"
#include "online/FtpClient.h"
#include "online/FtpTestServer.h"

namespace {

using online::FtpError;

QByteArray payload(int n) {
  QByteArray b(n, '\0');
  for (int i = 0; i < n; ++i) b[i] = char('a' + i % 26);
  return b;
}

TEST(FtpClient, SizeAndFetchOfAFile) {
  ftptest::FtpTestServer server;
  ASSERT_TRUE(server.ok());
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
  o.password = "wrong";
  auto ftp = online::MakeCurlFtpClient(o, &stop);
  EXPECT_EQ(ftp->Size("/Rivezu50/INFO.UPD"), -1);
  EXPECT_EQ(ftp->error(), FtpError::Connect);
  server.Stop();
  o.password = "secret";
  auto ftp2 = online::MakeCurlFtpClient(o, &stop);
  EXPECT_EQ(ftp2->Size("/Rivezu50/INFO.UPD"), -1);
  EXPECT_EQ(ftp2->error(), FtpError::Connect);
}

TEST(FtpClient, ADroppedDataConnectionFailsTheFetch) {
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
  EXPECT_FALSE(ftp->Fetch("/Rivezu50/HUGE.BIN", dir.path() + "/huge"));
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
  o.responseTimeoutMs = 1000;
  auto ftp = online::MakeCurlFtpClient(o, &stop);
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(ftp->Size("/Rivezu50/INFO.UPD"), -1);
  EXPECT_LT(t.elapsed(), 8000);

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
  o.maxBytes = 1000;
  auto ftp = online::MakeCurlFtpClient(o, &stop);
  QTemporaryDir dir;
  EXPECT_FALSE(ftp->Fetch("/Rivezu50/BIG.BIN", dir.path() + "/x"));
  EXPECT_FALSE(QFileInfo::exists(dir.path() + "/x"));
}

}  // namespace
