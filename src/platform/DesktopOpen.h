#pragma once
// Hands a file or a web address to the desktop, or starts a program, without
// a shell: the address or the program path is passed as one argument and is
// never read as a command line. Tests put recorders in place of both.
#include <QString>
#include <QUrl>

#include <functional>

namespace platform {

struct DesktopLauncher {
  // The desktop's handler for the address (web browser, PDF viewer).
  std::function<bool(const QUrl& url)> openUrl;
  // Starts the program with no arguments in the working folder.
  std::function<bool(const QString& program, const QString& workingFolder)> startProgram;
};

// The launcher in use; the desktop's own unless a test has replaced it.
DesktopLauncher& desktopLauncher();
void resetDesktopLauncher();

// Only file, http and https addresses are opened; false for any other.
bool OpenUrl(const QUrl& url);
bool StartProgram(const QString& program, const QString& workingFolder);

}  // namespace platform
