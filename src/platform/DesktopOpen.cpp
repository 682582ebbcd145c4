/*
 * Checks an address or a program path, then hands it to one of two replaceable functions in a
 * process-wide launcher, by default Qt's desktop services and a detached process. An empty
 * function in the launcher gives false, because each is tested before the call.
 */
#include "platform/DesktopOpen.h"

#include <QDesktopServices>
#include <QProcess>

namespace platform {

namespace {
DesktopLauncher realLauncher() {
  DesktopLauncher l;
  l.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  l.startProgram = [](const QString& program, const QString& workingFolder) {
    return QProcess::startDetached(program, QStringList(), workingFolder);
  };
  return l;
}
}  // namespace

DesktopLauncher& desktopLauncher() {
  // Built on the first call and returned by reference, so an assignment through it takes effect
  // for the next OpenUrl or StartProgram.
  static DesktopLauncher launcher = realLauncher();
  return launcher;
}

void resetDesktopLauncher() { desktopLauncher() = realLauncher(); }

bool OpenUrl(const QUrl& url) {
  // A scheme of another kind could start anything the desktop maps it to.
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != QLatin1String("file") && scheme != QLatin1String("http") &&
                         scheme != QLatin1String("https")))
    return false;
  return desktopLauncher().openUrl && desktopLauncher().openUrl(url);
}

bool StartProgram(const QString& program, const QString& workingFolder) {
  if (program.isEmpty()) return false;
  return desktopLauncher().startProgram && desktopLauncher().startProgram(program, workingFolder);
}

}  // namespace platform
