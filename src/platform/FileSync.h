#pragma once
// Waiting until what was written is on the disk, for steps that must not be
// undone by a power loss: a file's content, and the names in a folder (a
// rename or a removal is only lasting once its folder is synced).
#include <QString>

namespace platform {

// Syncs the content of an existing file; false when it cannot be opened or
// the disk reports an error.
bool syncFile(const QString& path);
// Syncs the entries of a folder (empty: the current folder). Filesystems that
// cannot sync a folder count as synced.
bool syncFolder(const QString& folder);

// Puts a finished file under the target's name so that a power loss leaves
// either the older target or the whole new file, never an empty one: the new
// file is synced, renamed over the target, and the target's folder synced.
// False, with the target untouched, when the sync or the rename fails; the
// written file is then left for the caller to remove.
bool replaceFileDurably(const QString& written, const QString& target);

}  // namespace platform
