/*
 * Plays a wave file by running the first command-line player found on the PATH, searched for anew
 * on each call. The asynchronous call can report only whether the detached player started, while
 * the synchronous one judges by how the player exits.
 */
#include "platform/Sound.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace platform {
namespace {

QString findPlayer() {
  for (const char* name : {"pw-play", "paplay", "aplay"}) {
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (!path.isEmpty()) return path;
  }
  return QString();
}

QStringList playerArguments(const QString& player, const QString& file) {
  if (player.endsWith(QStringLiteral("aplay"))) return {QStringLiteral("-q"), QStringLiteral("--"), file};
  return {QStringLiteral("--"), file};
}

}  // namespace

bool PlaySoundAsync(const QString& path) {
  const QString player = findPlayer();
  if (player.isEmpty()) return false;
  return QProcess::startDetached(player, playerArguments(player, path));
}

bool PlaySoundSync(const QString& path, int timeoutMs) {
  const QString player = findPlayer();
  if (player.isEmpty()) return false;
  QProcess p;
  p.start(player, playerArguments(player, path));
  // The limits add up: with timeoutMs at 10000 the call can take about 13 seconds, 2 to start, 10
  // to play and 1 to end after the kill.
  if (!p.waitForStarted(2000)) return false;
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished(1000);
    return false;
  }
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

}  // namespace platform
