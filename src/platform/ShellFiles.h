#pragma once
// Delete, copy and rename of files and folders with small result codes:
//   1 done, 0 nothing done, negative on failure (see each function).
// Paths use "/"; the last path component may be a wildcard pattern such as
// "*.*" (every entry of the folder) or "*.w56". A files-only flag of 1 makes a
// wildcard take only files and leave sub-folders alone.
#include <QString>

namespace platform {

// Longest path the helpers take; a longer one fails with the operation's
// failure code instead of being cut.
constexpr int kMaxShellPath = 259;

// 1 deleted, 0 nothing to delete, -1 the folder holding the path is missing,
// -2 the delete failed. Final: nothing goes to the Trash.
int ShellDeletePath(const QString& path, unsigned char filesOnly);
// 1 copied (or source == destination), 0 source not found, -1 the folder
// holding the source is missing, -2 the copy failed. Missing destination
// folders are created; existing files are overwritten.
int ShellCopyPath(const QString& source, const QString& destination, unsigned char filesOnly);
// 1 renamed (or source == destination), 0 source not found, -1 failed.
int ShellRenamePath(const QString& source, const QString& destination);

// Moves a file or folder to the user's Trash. False when that is not possible
// (for example no Trash on that file system); the path is then left alone.
bool MoveToTrash(const QString& path);

}  // namespace platform
