#pragma once
// Names in a group file and in an archive fetched from a printer come from
// outside: only a bare file name (no folder part, no parent reference, no
// drive) may become a file beside the group file or in the restore folder.
#include <QString>

inline bool IsBareFileName(const QString& name) {
  return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
         name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QLatin1Char(':'));
}
