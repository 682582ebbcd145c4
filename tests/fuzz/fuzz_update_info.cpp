// libFuzzer target for the files the online services fetch: the update
// description INFO.UPD and the address file URL.BRW.
#include "FuzzSupport.h"
#include "online/UpdateCheck.h"
#include "online/UrlService.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::EnsureApp<QCoreApplication>();
  fuzz::WriteSeed(QStringLiteral("INFO.UPD"), "1\r\n20250101\r\n1400\r\nRivezu50_Setup.bin\r\n");
  fuzz::WriteSeed(QStringLiteral("INFO-1.UPD"), "1\r\n-1\r\n2400\r\nsetup.bin\r\n");
  fuzz::WriteSeed(QStringLiteral("URL.BRW"), "1\r\nhttps://example.com/mail\r\nhttps://example.com/shop\r\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Messages().clear();
  const QString folder = fuzz::ScratchPath(QStringLiteral("UPDATE/"));
  QDir().mkpath(folder);
  const QString path = fuzz::WriteInput(data, size, QStringLiteral("UPDATE/INFO.UPD"));
  const online::ReleaseInfo info = online::ReadReleaseInfo(path);
  if (info.valid) {
    // A description that is taken names a date of the calendar, a time of
    // the day and a bare installer name.
    if (!QDate(int(info.date / 10000), int(info.date / 100 % 100), int(info.date % 100)).isValid()) __builtin_trap();
    if (info.time / 100 > 23 || info.time % 100 > 59) __builtin_trap();
    if (!online::IsSafeInstallerName(info.installer) || info.installer.contains(QLatin1Char('/'))) __builtin_trap();
    (void)online::IsNewerRelease(info.date, info.time);
  }
  // The local step reads the kept description.
  online::UpdateChecker checker(folder, fuzz::Scratch().path(), QString(), [](online::UpdateIndicator) {});
  (void)checker.LocalState();
  // And as the address file.
  fuzz::WriteInput(data, size, QStringLiteral("URL.BRW"));
  online::UrlService service(fuzz::Scratch().path(), QString(), QString(), {});
  QString mail, shop;
  if (service.ReadAddresses(mail, shop) && size > std::size_t(online::kUrlFileMaxBytes)) __builtin_trap();
  (void)online::IsAllowedPageAddress(mail, {QStringLiteral("example.com")});
  return 0;
}
