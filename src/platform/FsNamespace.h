#pragma once
// A small namespace of folders for the program's own file dialog: real
// folders of the file system plus two virtual folders, "Computer" (the root
// folder, the home folder and the mounted volumes) and "Netzwerk" (the
// network shares the desktop has mounted, when there are any).
//
// Paths use "/". The virtual folders and the user's documents folder are
// also reachable under the class identifiers that callers of the dialog
// pass ("::{...}").
//
// Every object has a depth: the virtual folders are 1, "/" is 2 (it lies in
// "Computer"), and every further path component adds 1. Going up from a
// depth of 1 stays where it is.
#include <QList>
#include <QString>

#include <optional>

namespace platform {

inline const QString kComputerFolder = QStringLiteral("::{20D04FE0-3AEA-1069-A2D8-08002B30309D}");
inline const QString kNetworkFolder = QStringLiteral("::{208D2C60-3AEA-1069-A2D7-08002B30309D}");
inline const QString kDocumentsFolder = QStringLiteral("::{450D8FBA-AD25-11D0-98A8-0800361B1103}");

// One object listed in a folder.
struct FsEntry {
  QString path;  // parsing form
  QString name;  // name for display, extension included
  bool isFolder = false;
};

namespace fsnamespace {

// Enumeration flags of a listing.
constexpr unsigned kListFolders = 0x20;
constexpr unsigned kListFiles = 0x40;
constexpr unsigned kListHidden = 0x80;

QString documentsFolder();
QString desktopFolder();

// The object's parsing form: an absolute path without trailing "/" ("/" for
// the root folder) or the identifier of a virtual folder. Nothing when the
// path names no existing object (empty, relative, missing, unknown "::{").
std::optional<QString> parse(const QString& path);
// parse(), or the path unchanged when it cannot be parsed.
QString parsingForm(const QString& path);
// The display name without extension of the parsed object; empty when the
// path cannot be parsed.
QString displayForm(const QString& path);

// kind 1: the parsing form; any other kind: the name for display; kind 0
// removes the extension (from the last dot of the last component).
QString displayName(const QString& parsedPath, int kind);
// The extension of the last component, with its dot, in lower case; empty
// when it has none.
QString extensionOf(const QString& name);
// name without the extension that extensionOf() finds.
QString withoutExtension(const QString& name);

bool isVirtual(const QString& parsedPath);
bool isFolder(const QString& parsedPath);
int depth(const QString& parsedPath);
// The folder above; the object itself at depth 1 or less.
QString parentOf(const QString& parsedPath);

// Lists a folder. False when it cannot be listed (missing, not readable,
// nothing mounted for a virtual folder); out is then empty.
bool list(const QString& folder, unsigned flags, QList<FsEntry>& out);

// Name order: case-insensitive, numbers by value ("a2" before "a10").
// Negative when a comes first, 0 when equal, positive when b comes first.
int compareNames(const QString& a, const QString& b);

// The file's type text for people ("JPEG image", "folder").
QString typeName(const QString& path);

// The name of the entry in folder that the name stands for: the name itself
// when it exists, else an entry that differs only in case, else the name.
QString nameOnDisk(const QString& folder, const QString& name);

}  // namespace fsnamespace
}  // namespace platform
