#pragma once
// A desktop that only records what the program hands it, so that nothing
// leaves the test: no browser, viewer or program is started.
#include "platform/DesktopOpen.h"

#include <QString>
#include <QStringList>
#include <QUrl>

namespace testsupport {

// Takes the desktop's place while it lives, and says every address and
// program it is handed was opened or started.
class RecordingDesktop {
 public:
  RecordingDesktop() {
    platform::DesktopLauncher& l = platform::desktopLauncher();
    l.openUrl = [this](const QUrl& url) {
      opened << url.toString();
      return true;
    };
    l.startProgram = [this](const QString& program, const QString&) {
      started << program;
      return true;
    };
  }
  ~RecordingDesktop() { platform::resetDesktopLauncher(); }
  RecordingDesktop(const RecordingDesktop&) = delete;
  RecordingDesktop& operator=(const RecordingDesktop&) = delete;

  QStringList opened;   // the addresses, as text
  QStringList started;  // the programs
};

}  // namespace testsupport
