#pragma once
// The words of a save the user asked for that failed, the same for every
// file the program keeps: which file, and why, a full disk with the room the
// save needs in its folder.
#include <QList>
#include <QString>

namespace platform {

// "Die Daten können nicht gespeichert werden (Fehler N):\n<file>\n\n" and the
// same in English, then the cause.
QString SaveFailureText(int code, const QString& file, const QString& cause);
// That text in an error box.
void ShowSaveFailure(int code, const QString& file, const QString& cause);

// The cause of a write of `file` that failed with the system error `error`:
// for a full disk the room the save needs in the file's folder (each of the
// files it writes there, `sizes`, rounded up to the disk's blocks, and a
// block for the folder's entries); otherwise the file and the system's own
// words for the error; in German, then in English.
QString WriteFailureCause(int error, const QString& file, const QList<qint64>& sizes);

// The code a box shows for such a failure: the system error when there is
// one, else -1.
inline int SaveFailureCode(int error) { return error != 0 ? error : -1; }

}  // namespace platform
