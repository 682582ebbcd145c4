/*
 * Brings paths and class identifiers into one parsed form and derives names, depths, parents and
 * listings from it. Outside input goes through parse() first; the functions that take a parsed
 * path work on the plain string and rely on "/" separators, no trailing "/" and the exact spelling
 * of the identifiers. No listing is kept between calls, so the disk is asked again for each one.
 */
#include "platform/FsNamespace.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QStorageInfo>

#include <unistd.h>

namespace platform::fsnamespace {

namespace {

// Does not make a relative path absolute: "a\b/../c" becomes "a/c", which parse() then refuses for
// its missing leading "/".
QString cleanAbsolute(QString p) {
  p.replace(QLatin1Char('\\'), QLatin1Char('/'));
  p = QDir::cleanPath(p);
  if (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
  return p;
}

// GVfs shows the user's mounted shares as ordinary folders here, one tree per user id.
QString networkMounts() { return QStringLiteral("/run/user/%1/gvfs").arg(::getuid()); }

QString lastComponent(const QString& p) {
  if (p == QLatin1String("/")) return p;
  return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

}  // namespace

QString documentsFolder() {
  return cleanAbsolute(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString desktopFolder() {
  return cleanAbsolute(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

std::optional<QString> parse(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  if (path.startsWith(QLatin1String("::"))) {
    // Returns the constant, not the caller's spelling, since later code compares identifiers
    // case-sensitively.
    if (path.compare(kComputerFolder, Qt::CaseInsensitive) == 0) return kComputerFolder;
    if (path.compare(kNetworkFolder, Qt::CaseInsensitive) == 0) return kNetworkFolder;
    // Unlike the other two, this identifier turns into a real path, so the result is not virtual;
    // without that folder the parse fails.
    if (path.compare(kDocumentsFolder, Qt::CaseInsensitive) == 0) {
      const QString d = documentsFolder();
      if (QFileInfo(d).isDir()) return d;
    }
    return std::nullopt;
  }
  const QString p = cleanAbsolute(path);
  if (!p.startsWith(QLatin1Char('/'))) return std::nullopt;
  if (!QFileInfo::exists(p)) return std::nullopt;
  return p;
}

QString parsingForm(const QString& path) { return parse(path).value_or(path); }

QString displayForm(const QString& path) {
  const auto p = parse(path);
  return p ? displayName(*p, 0) : QString();
}

QString displayName(const QString& parsedPath, int kind) {
  if (kind == 1) return parsedPath;
  QString name;
  if (parsedPath == kComputerFolder) name = QStringLiteral("Computer");
  else if (parsedPath == kNetworkFolder) name = QStringLiteral("Netzwerk");
  else name = lastComponent(parsedPath);
  if (kind == 0 && name != QLatin1String("/")) name = withoutExtension(name);
  return name;
}

QString extensionOf(const QString& name) {
  const QString last = lastComponent(name);
  // Only the last component is searched, so "/a.b/c" has no extension.
  const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QString() : last.mid(dot).toLower();
}

QString withoutExtension(const QString& name) {
  const QString ext = extensionOf(name);
  return name.left(name.size() - ext.size());
}

bool isVirtual(const QString& parsedPath) { return parsedPath.startsWith(QLatin1String("::{")); }

bool isFolder(const QString& parsedPath) { return isVirtual(parsedPath) || QFileInfo(parsedPath).isDir(); }

// "/home" has one slash and gives 3, "/home/user" gives 4. The root folder would also count as 3
// by its slash, hence its own case.
int depth(const QString& parsedPath) {
  if (isVirtual(parsedPath)) return 1;
  if (parsedPath == QLatin1String("/")) return 2;
  return 2 + int(parsedPath.count(QLatin1Char('/')));
}

// Going up from "/home" gives "/", then "Computer", which returns itself; a loop must stop on the
// depth, not wait for an empty path.
QString parentOf(const QString& parsedPath) {
  if (depth(parsedPath) <= 1) return parsedPath;
  if (parsedPath == QLatin1String("/")) return kComputerFolder;
  const qsizetype slash = parsedPath.lastIndexOf(QLatin1Char('/'));
  return slash <= 0 ? QStringLiteral("/") : parsedPath.left(slash);
}

bool list(const QString& folder, unsigned flags, QList<FsEntry>& out) {
  out.clear();
  if (folder == kComputerFolder) {
    // "Computer" holds folders only, so a listing without them succeeds and is empty.
    if (!(flags & kListFolders)) return true;
    const QString home = cleanAbsolute(QDir::homePath());
    out.append({QStringLiteral("/"), QStringLiteral("/"), true});
    if (home != QLatin1String("/")) out.append({home, lastComponent(home), true});
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
      // Leaves out mounts without a device node, such as proc or tmpfs.
      if (!v.isValid() || !v.isReady() || !v.device().startsWith("/dev/")) continue;
      const QString root = cleanAbsolute(v.rootPath());
      if (root == QLatin1String("/") || root == home) continue;
      const QString name = v.name().isEmpty() ? lastComponent(root) : v.name();
      out.append({root, name, true});
    }
    return true;
  }
  // Shares are listed under their real paths, so going up from one leads through the file system
  // and not back to the network folder.
  QString path = folder == kNetworkFolder ? networkMounts() : folder;
  if (isVirtual(path)) return false;
  QDir dir(path);
  // Listing names needs read permission, reaching the entries behind them needs execute
  // permission.
  if (!dir.exists() || !QFileInfo(path).isReadable() || !QFileInfo(path).isExecutable()) return false;
  // System lets broken links through, but also other special entries, so the loop below checks
  // each kind again.
  QDir::Filters filters = QDir::NoDotAndDotDot | QDir::System;
  if (flags & kListFolders) filters |= QDir::Dirs;
  if (flags & kListFiles) filters |= QDir::Files;
  if (flags & kListHidden) filters |= QDir::Hidden;
  for (const QFileInfo& fi : dir.entryInfoList(filters, QDir::Unsorted)) {
    const bool folderItem = fi.isDir();
    // A broken link reports neither; it counts as a file.
    if (folderItem && !(flags & kListFolders)) continue;
    if (!folderItem && !(flags & kListFiles)) continue;
    out.append({cleanAbsolute(fi.absoluteFilePath()), fi.fileName(), folderItem});
  }
  return true;
}

int compareNames(const QString& a, const QString& b) {
  // Runs of digits compare by value, everything else without regard to case.
  qsizetype i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].isDigit() && b[j].isDigit()) {
      // Without leading zeros the longer run is the larger number, so no conversion can overflow.
      // For "a2" and "a10" the runs have lengths 1 and 2, which puts "a2" first; "a02" and "a2"
      // compare equal.
      qsizetype ie = i, je = j;
      while (ie < a.size() && a[ie].isDigit()) ++ie;
      while (je < b.size() && b[je].isDigit()) ++je;
      QStringView da = QStringView(a).mid(i, ie - i), db = QStringView(b).mid(j, je - j);
      while (da.size() > 1 && da[0] == QLatin1Char('0')) da = da.mid(1);
      while (db.size() > 1 && db[0] == QLatin1Char('0')) db = db.mid(1);
      if (da.size() != db.size()) return da.size() < db.size() ? -1 : 1;
      if (const int r = da.compare(db); r != 0) return r < 0 ? -1 : 1;
      i = ie;
      j = je;
      continue;
    }
    const QString ca = a[i].toLower(), cb = b[j].toLower();
    if (ca != cb) {
      const int r = QString::localeAwareCompare(ca, cb);
      if (r != 0) return r < 0 ? -1 : 1;
      // The locale may rank two different characters as equal; their code order then decides.
      return ca < cb ? -1 : 1;
    }
    ++i;
    ++j;
  }
  // One name is used up: the shorter comes first, "a" before "ab".
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

QString typeName(const QString& path) {
  static const QMimeDatabase db;
  if (isVirtual(path)) return displayName(path, 0);
  return db.mimeTypeForFile(path).comment();
}

QString nameOnDisk(const QString& folder, const QString& name) {
  // An exact match wins over entries that differ in case; among several of those, the first one
  // listed is taken.
  if (name.isEmpty() || QFileInfo::exists(folder + QLatin1Char('/') + name)) return name;
  const QStringList all =
      QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QString& n : all) {
    if (n.compare(name, Qt::CaseInsensitive) == 0) return n;
  }
  return name;
}

}  // namespace platform::fsnamespace
