// libFuzzer target for the settings files a site keeps or a restore brings
// back: the site's CONFIG/Settings.ini and the program settings file
// CONFIG/Rivezu50.ini; each input is read as both.
#include "FuzzSupport.h"
#include "app/service/ProgramSettingsFile.h"
#include "online/FtpClient.h"
#include "platform/Settings.h"
#include "platform/TextList.h"

#include <QCoreApplication>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::EnsureApp<QCoreApplication>();
  const servicepage::ProgramSettings defaults;
  fuzz::WriteSeed(QStringLiteral("Rivezu50.ini"),
                  platform::encodeWindows1252(servicepage::ProgramSettingsLines(defaults).join(QStringLiteral("\r\n")) +
                                              QStringLiteral("\r\n")));
  fuzz::WriteSeed(QStringLiteral("Settings.ini"),
                  "ArchivePassword=x\r\nFtpAllowPlain=1\r\nFtpPort=2121\r\nUnzipMaxEntries=-5\r\nMasterCode=ab$cd\r\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Messages().clear();
  const QString path = fuzz::WriteInput(data, size, QStringLiteral("Settings.ini"));
  platform::Settings& s = platform::Settings::instance();
  s.reset();
  if (s.load(path)) {
    (void)s.positiveNumber(platform::SettingKey::UnzipMaxEntries);
    (void)s.internetHosts();
    (void)s.checkSecret(platform::SettingKey::MasterCode, QStringLiteral("4711"));
    (void)online::FtpOptionsFromSettings();
    (void)s.save(fuzz::ScratchPath(QStringLiteral("Settings.out")));
  }
  s.reset();
  QStringList lines;
  if (platform::loadTextList(path, lines)) {
    servicepage::ProgramSettings settings;
    (void)servicepage::ParseProgramSettings(lines, settings);
    // What was read is written back whole and reads back the same.
    const QStringList again = servicepage::ProgramSettingsLines(settings);
    servicepage::ProgramSettings reread;
    (void)servicepage::ParseProgramSettings(again, reread);
    if (servicepage::ProgramSettingsLines(reread) != again) __builtin_trap();
  }
  return 0;
}
