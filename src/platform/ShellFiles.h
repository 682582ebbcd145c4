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
// The same rename where nothing of the destination's name may be replaced:
// -2 when a file or folder stands there (nothing renamed). Callers that ask
// the user for a name use this one.
int ShellRenamePathNoReplace(const QString& source, const QString& destination);

// The folders the program fills and empties on its own (its work folders
// below TMP) may only ever be real folders of the data root. A symbolic link
// standing in for one would carry the emptying into whatever folder it points
// to, so these never follow a link: not at the path, not inside it.
//
// True when a real folder (not a link to one) stands at the path.
bool IsRealFolder(const QString& path);
// Leaves an empty real folder at the path: inside a real folder every entry
// goes (links as links, sub-folders with their contents); anything else at
// the path (a link, a file) is removed itself and a new folder made, as is
// a missing one (with its parents). False when something could not go or
// the folder could not be made.
bool EmptyWorkFolder(const QString& folder);
// Removes a work folder with its contents, by the same rule: a link at the
// path goes as a link. True when nothing stands at the path afterwards.
bool RemoveWorkFolder(const QString& folder);

// Moves a file or folder to the user's Trash (the freedesktop one: the
// user's own for the file system of the user's data folder, the one at the
// top of any other file system). False, at once, when that is not possible
// (no Trash there, one that cannot be written, a name too long for its
// record); the path is then left alone.
bool MoveToTrash(const QString& path);

}  // namespace platform
