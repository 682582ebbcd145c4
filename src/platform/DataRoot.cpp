/*
 * Works out where the program keeps its data and builds the table of its folders, making most of
 * them on the way. dataRoot picks the base from the environment, startFolder lies one level below
 * it, and buildPathTable goes from a start folder back up to its parent and puts the named folders
 * there. Folder entries end in "/", so a file name can be appended directly.
 */
#include "platform/DataRoot.h"
#include "platform/WorkingNames.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

QString dataRoot() {
  const QByteArray env = qgetenv("RIVEZU50_HOME");
  QString root;
  // A variable that is set but empty counts as unset. A given value is the root itself; only the
  // fallback gets a subfolder added.
  if (!env.isEmpty()) {
    root = QString::fromLocal8Bit(env);
  } else {
    QString xdg = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    if (xdg.isEmpty()) xdg = QDir::homePath() + QStringLiteral("/.local/share");
    root = xdg + QStringLiteral("/Redad AG");
  }
  // A relative value is taken from the current directory, and cleaning drops a trailing slash, so
  // callers can append "/" and a name.
  root = QDir::cleanPath(QDir(root).absolutePath());
  return root;
}

// Being one level down matters: buildPathTable takes the parent of its start folder and so arrives
// at dataRoot() again.
QString startFolder() { return dataRoot() + QStringLiteral("/Rivezu50"); }

// Names are relative to the root and may span two levels, as the GROUPS ones do. An index without
// a folder of its own gives an empty string.
QString pathTableFolderName(int index) {
  switch (index) {
    case PathIndex::PathConfig: return QStringLiteral("CONFIG");
    case PathIndex::PathSound: return QStringLiteral("SOUND");
    case PathIndex::PathTmp: return QStringLiteral("TMP");
    case PathIndex::PathOldData: return QStringLiteral("DATA");
    case PathIndex::PathGroups: return QStringLiteral("GROUPS/Rivezu50");
    case PathIndex::PathGroupsDevovuza: return QStringLiteral("GROUPS/Devovuza50 1S2K");
    case PathIndex::PathGroupsVor1: return QStringLiteral("GROUPS/VOR1-50 Daravevi");
    case PathIndex::PathGroupsVizoza1S1K: return QStringLiteral("GROUPS/Vizoza50 1S1K");
    case PathIndex::PathGroupsVizoza1S2K: return QStringLiteral("GROUPS/Vizoza50 1S2K");
    case PathIndex::PathGroupsVizoza2S2K: return QStringLiteral("GROUPS/Vizoza50 2S2K");
    case PathIndex::PathHelp: return QStringLiteral("HELP");
    case PathIndex::PathLanguage: return QStringLiteral("LANGUAGE");
    case PathIndex::PathTest: return QStringLiteral("TEST");
    case PathIndex::PathTeamViewer: return QStringLiteral("TEAMVIEWER");
    case PathIndex::PathService: return QStringLiteral("SERVICE");
    case PathIndex::PathDriver: return QStringLiteral("DRIVER");
    case PathIndex::PathHex: return QStringLiteral("HEX");
    case PathIndex::PathBmp: return QStringLiteral("BMP");
    case PathIndex::PathLayout: return QStringLiteral("LAYOUT");
    case PathIndex::PathUpdate: return QStringLiteral("UPDATE");
    case PathIndex::PathLog: return QStringLiteral("LOG");
    case PathIndex::PathBrowser: return QStringLiteral("BROWSER");
    default: return QString();
  }
}

QStringList buildPathTable(const QString& start) {
  QStringList table;
  // Every slot must exist before the assignments by index below.
  for (int i = 0; i < PathIndex::Count; ++i) table.append(QString());

  const QString startSlash = QDir::cleanPath(start) + QLatin1Char('/');
  // The start folder is the fallback: an entry whose folder cannot be made below keeps this path
  // instead of being empty.
  for (int i = PathIndex::PathDataRoot + 1; i <= PathIndex::PathBrowser; ++i) table[i] = startSlash;
  QDir startDir(start);
  // The parent is found from the text of the path, so the start folder need not exist:
  // "/d/Rivezu50" gives "/d/", and CONFIG then becomes "/d/CONFIG/".
  QString root = QDir::cleanPath(startDir.absoluteFilePath(QStringLiteral("..")));
  if (!root.endsWith(QLatin1Char('/'))) root += QLatin1Char('/');
  table[PathIndex::PathDataRoot] = root;

  auto create = [&](int index) {
    const QString name = pathTableFolderName(index);
    const QString path = root + name;
    QFileInfo info(path);
    // TMP holds unpacked archives and backups on their way: owner-only.
    const bool made = index == PathIndex::PathTmp ? MakePrivatePath(path) : QDir().mkpath(path);
    if ((info.exists() && info.isDir()) || made) {
      // Looked up afresh after the attempt, so the entry leaves its fallback only for a directory
      // that is really there.
      if (QFileInfo(path).isDir()) table[index] = path + QLatin1Char('/');
    }
    if (index == PathIndex::PathTest || index == PathIndex::PathService ||
        index == PathIndex::PathBmp || index == PathIndex::PathLayout) {
      // Built from the table entry, not from `path`, so after a failure the subfolder "1" goes
      // under the start folder.
      QDir().mkpath(table[index] + QStringLiteral("1"));
    }
  };
  create(PathIndex::PathConfig);
  create(PathIndex::PathSound);
  create(PathIndex::PathTmp);
  // Entered by name alone: this line neither makes the folder nor checks for it.
  table[PathIndex::PathOldData] = root + QStringLiteral("DATA/");
  for (int i = PathIndex::PathGroups; i <= PathIndex::PathBrowser; ++i) create(i);

  // Emptied after the fills above, so nothing they put here remains.
  table[PathIndex::Unused35] = QString();
  const QString old1 = root + QStringLiteral("Reziza20/BMP");
  const QString old2 = root + QStringLiteral("Zedire/BMP");
  // These folders are only looked for, never made. Unlike the entries above, a found one has no
  // trailing slash, and an absent one is empty.
  table[PathIndex::PathOldBmp1] = QFileInfo(old1).isDir() ? old1 : QString();
  table[PathIndex::PathOldBmp2] = QFileInfo(old2).isDir() ? old2 : QString();
  return table;
}

}  // namespace platform
