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

}  // namespace platform
