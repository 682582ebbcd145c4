/*
 * Builds the two-language text for a failed save and shows it in an error box. The cause is passed
 * in as finished text, such as WriteFailureCause() returns, and SaveFailureText() puts the error
 * code and the file in front of it.
 */
#include "platform/SaveFailure.h"

#include "platform/DiskRoom.h"
#include "platform/MessageService.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace platform {

// File and cause go in through a single arg() call, so a "%3" within a file name is not replaced
// by the cause.
QString SaveFailureText(int code, const QString& file, const QString& cause) {
  return QStringLiteral("Die Daten können nicht gespeichert werden (Fehler %1):\n%2\n\n"
                        "The data cannot be saved (error %1):\n%2\n\n%3")
      .arg(code)
      .arg(QDir::toNativeSeparators(file), cause);
}

void ShowSaveFailure(int code, const QString& file, const QString& cause) {
  ShowMessage(MessageKind::Error, SaveFailureText(code, file, cause));
}

QString WriteFailureCause(int error, const QString& file, const QList<qint64>& sizes) {
  // The reason in the box's two languages, as its first lines are.
  if (IsDiskFull(error)) {
    QString folder = QFileInfo(file).absolutePath();
    const qint64 block = RoomAt(folder).block;
    // With blocks of 4096 bytes, files of 5000 and 100 bytes need 4096 + 8192 + 4096 = 16384.
    qint64 bytes = block;
    for (qint64 size : sizes) bytes += RoomForFile(size, block);
    const qint64 files = std::max<qint64>(sizes.size(), 1);
    return NoRoomText(folder, bytes, files) + QLatin1Char('\n') + NoRoomText(folder, bytes, files, Words::English);
  }
  const QString shown = QDir::toNativeSeparators(file);
  // Without a system error strerror() would report success, so the reason is left out.
  if (error == 0)
    return QStringLiteral("\"%1\" kann nicht geschrieben werden.\n\"%1\" cannot be written.").arg(shown);
  return QStringLiteral("\"%1\" kann nicht geschrieben werden: %2.\n\"%1\" cannot be written: %2.")
      .arg(shown, QString::fromLocal8Bit(std::strerror(error)));
}

}  // namespace platform
