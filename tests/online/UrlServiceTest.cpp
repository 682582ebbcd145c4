// The address service against a loopback FTP server: the status of a pass,
// the address file rules and the allowed page addresses.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>

#include <future>
#include <thread>

#include "common/TempDir.h"
#include "online/FtpTestServer.h"
#include "online/UrlService.h"

namespace {

namespace S = online::UrlStatus;

// pass() replaces the service each time but keeps the folder, so a file fetched by one pass is
// still there for the next. The service stays in a member so that tests can read the addresses
// after the pass.
class UrlPass : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.ok()); }
  int pass(const online::Resolver& resolve, const online::FtpOptions& o) {
    service = std::make_unique<online::UrlService>(dir.path(), "service.example", "public.example", resolve);
    // The resolver only decides whether the pass gets as far as the server; the address to connect
    // to comes from these options.
    auto ftp = online::MakeCurlFtpClient(o, &stop);
    return service->RunPass(*ftp);
  }
  static QString resolveAll(const QString&) { return "127.0.0.1"; }

  QTemporaryDir dir;
  ftptest::FtpTestServer server;
  std::atomic<bool> stop{false};
  std::unique_ptr<online::UrlService> service;
};

// The steps follow the order in which a pass can fail: no name resolves, only the public host
// resolves, the file is missing or empty, the fetch succeeds, and finally the server is gone.
TEST_F(UrlPass, StatusOfEachOutcome) {
  // Makes a resolver that knows a single host. The pointer is captured as it is, which works
  // because the callers pass string literals.
  auto only = [](const char* host) {
    return [host](const QString& h) { return h == QLatin1String(host) ? QStringLiteral("127.0.0.1") : QString(); };
  };
  EXPECT_EQ(pass([](const QString&) { return QString(); }, server.options()), S::NoInternet);
  EXPECT_EQ(pass(only("public.example"), server.options()), S::NoServiceHost);
  EXPECT_EQ(pass(resolveAll, server.options()), S::NoFile);
  // An empty file on the server counts as no file, not as a failed fetch.
  ASSERT_TRUE(server.put("Rivezu50/URL.BRW", ""));
  EXPECT_EQ(pass(resolveAll, server.options()), S::NoFile);
  ASSERT_TRUE(server.put("Rivezu50/URL.BRW", "1\r\nhttps://example.com/mail\r\nhttps://example.com/shop\r\n"));
  EXPECT_EQ(pass(resolveAll, server.options()), S::Fetched);
  QString mail, shop;
  ASSERT_TRUE(service->ReadAddresses(mail, shop));
  EXPECT_EQ(mail, "https://example.com/mail");
  EXPECT_EQ(shop, "https://example.com/shop");
  // Both names still resolve after this, so the failure lies in the connection and not in the
  // look-up.
  server.Stop();
  EXPECT_EQ(pass(resolveAll, server.options()), S::ConnectFailed);
  // The last good file stays while the status reports the failure.
  EXPECT_TRUE(QFileInfo::exists(service->LocalPath()));
}

TEST_F(UrlPass, ABrokenFetchKeepsTheGoodFile) {
  // Ten bytes cover the format line and the start of the first address. The other addresses differ
  // from the good ones, so even a partly overwritten file would show in ReadAddresses.
  ftptest::FtpTestServer dropping({"--drop-after", "10"});
  ASSERT_TRUE(dropping.ok());
  ASSERT_TRUE(server.put("Rivezu50/URL.BRW", "1\r\nhttps://example.com/mail\r\nhttps://example.com/shop\r\n"));
  ASSERT_EQ(pass(resolveAll, server.options()), S::Fetched);
  ASSERT_TRUE(dropping.put("Rivezu50/URL.BRW", "1\r\nhttps://example.com/other-mail\r\nhttps://example.com/other-shop\r\n"));
  EXPECT_EQ(pass(resolveAll, dropping.options()), S::FetchFailed);
  QString mail, shop;
  ASSERT_TRUE(service->ReadAddresses(mail, shop));
  EXPECT_EQ(mail, "https://example.com/mail");
}

TEST_F(UrlPass, AnAddressFileLargerThanAFewKibIsRefused) {
  QByteArray good = "1\r\nhttps://example.com/mail\r\nhttps://example.com/shop\r\n";
  // Text and blanks together make kUrlFileMaxBytes + 1. The chop(1) below brings the file exactly
  // to the bound, which is still accepted.
  QByteArray big = good + QByteArray(int(online::kUrlFileMaxBytes) + 1 - good.size(), ' ');
  ASSERT_TRUE(server.put("Rivezu50/URL.BRW", big));
  EXPECT_EQ(pass(resolveAll, server.options()), S::FetchFailed);
  EXPECT_FALSE(QFileInfo::exists(service->LocalPath()));
  big.chop(1);
  ASSERT_TRUE(server.put("Rivezu50/URL.BRW", big));
  EXPECT_EQ(pass(resolveAll, server.options()), S::Fetched);
  // A local file over the bound (not of this service's fetching) is not read.
  ASSERT_TRUE(testsupport::writeFile(service->LocalPath(), good + QByteArray(int(online::kUrlFileMaxBytes), ' ')));
  QString mail, shop;
  EXPECT_FALSE(service->ReadAddresses(mail, shop));
  EXPECT_TRUE(mail.isEmpty());
}

TEST(UrlFile, UsableOnlyWithFormatOneAndThreeLines) {
  QTemporaryDir dir;
  // Only the local file is read here and no pass runs, so an empty resolver is enough.
  online::UrlService service(dir.path(), "a", "b", {});
  struct Case {
    QByteArray file;
    bool usable;
  };
  // "m" and "s" are no web addresses and still pass: reading checks the format line and the number
  // of lines, while the addresses are judged separately by IsAllowedPageAddress. The format must
  // be exactly "1", without a blank.
  const std::vector<Case> cases = {{"1\r\nm\r\ns\r\n", true},
                                   {"1\r\nm\r\n", false},
                                   {"2\r\nm\r\ns\r\n", false},
                                   {"1 \r\nm\r\ns\r\n", false},
                                   {"", false}};
  for (const Case& c : cases) {
    ASSERT_TRUE(testsupport::writeFile(service.LocalPath(), c.file));
    QString mail, shop;
    EXPECT_EQ(service.ReadAddresses(mail, shop), c.usable) << c.file.toStdString();
  }
}

TEST(PageAddress, OnlyHttpsOnAnAllowedHost) {
  const QStringList allowed{"example.com", "shop.example.org"};
  struct Case {
    const char* address;
    bool ok;
  };
  // A host matches if it equals an allowed one or is a subdomain of it. evilexample.com shares the
  // ending but has no dot before it, and example.org is only the parent of an allowed host. A user
  // name in the address is refused even with the right host.
  const std::vector<Case> cases = {
      {"https://example.com/mail", true},
      {"https://www.example.com/mail?x=1", true},
      {"https://shop.example.org/", true},
      {"http://example.com/mail", false},
      {"https://example.com.evil.net/", false},
      {"https://evilexample.com/", false},
      {"https://example.org/", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://user:pw@example.com/", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(online::IsAllowedPageAddress(c.address, allowed), c.ok) << c.address;
}

}  // namespace

namespace {

TEST(UrlLookUp, AStopEndsAHangingHostLookUpAtOnce) {
  QTemporaryDir dir;
  // The resolver holds its own copy of the shared future, so a look-up still waiting on another
  // thread does not depend on this function's locals.
  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  online::UrlService service(dir.path(), "service.example", "public.example", [released](const QString&) {
    // A look-up that hangs until the test ends.
    released.wait();
    return QStringLiteral("127.0.0.1");
  });
  std::atomic<bool> stop{false};
  service.SetStopFlag(&stop);
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop = true;
  });
  QElapsedTimer t;
  t.start();
  // The resolver is released only after this call has returned, so the call can return only if it
  // does not wait for the look-up itself. The stop comes after 200 ms, and the limit of 2000 ms
  // leaves room for a slow machine.
  EXPECT_EQ(service.TestConnection(), 0);
  EXPECT_LT(t.elapsed(), 2000);
  stopper.join();
  // Lets the abandoned look-up finish; otherwise it would wait for good.
  release->set_value();
}

}  // namespace
