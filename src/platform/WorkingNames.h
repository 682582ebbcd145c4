#pragma once
// Names for the files and folders a run writes beside data that is not its
// own (a new copy of a backup beside the old one, a staged folder beside the
// live one). Each name is new, made by this call and by nobody else, and
// readable by the owner only; so a run can delete what it made without ever
// touching a file of the user's that happens to carry a fixed working name.
#include <QString>

namespace platform {

// Creates an empty file beside `path` (in its folder), named after it with
// `tag` and a random part ("Daten.bak50.neu-a8Kx2Q"), mode 0600. Returns its
// path, or an empty string when it cannot be created.
QString CreateFileBeside(const QString& path, const QString& tag);
// The same for an empty folder, mode 0700.
QString CreateFolderBeside(const QString& path, const QString& tag);

// Creates `folder` and every missing folder above it; the folders this call
// creates get mode 0700. True when the folder exists afterwards.
bool MakePrivatePath(const QString& folder);

}  // namespace platform
