#pragma once
// Where the program keeps its data, and the table of its folders.
// The data root plays the part of the installation folder of the original
// program; every folder path in the table ends in "/" (the older products'
// picture folders excepted).
#include <QString>
#include <QStringList>

namespace platform {

// $RIVEZU50_HOME when set, else $XDG_DATA_HOME/Redad AG (~/.local/share/Redad AG).
// Without a trailing "/".
QString dataRoot();
// The start folder: data root + "/Rivezu50".
QString startFolder();

namespace PathIndex {
enum : int {
  RecentFirst = 0,
  RecentLast = 9,
  PathDataRoot = 10,
  PathProgram = 11,
  Reserved12 = 12,
  PathConfig = 13,
  PathSound = 14,
  PathTmp = 15,
  PathOldData = 16,
  PathGroups = 17,  // group type 0; 18..22 follow for types 50, 10, 20, 30, 40
  PathGroupsDevovuza = 18,
  PathGroupsVor1 = 19,
  PathGroupsVizoza1S1K = 20,
  PathGroupsVizoza1S2K = 21,
  PathGroupsVizoza2S2K = 22,
  PathHelp = 23,
  PathLanguage = 24,
  PathTest = 25,
  PathTeamViewer = 26,
  PathService = 27,
  PathDriver = 28,
  PathHex = 29,
  PathBmp = 30,
  PathLayout = 31,
  PathUpdate = 32,
  PathLog = 33,
  PathBrowser = 34,
  Unused35 = 35,
  PathOldBmp1 = 36,
  PathOldBmp2 = 37,
  Count = 38
};
}

// Builds the 38 entries for the given start folder (its parent is the data
// root), creating the data folders that are missing. A folder that cannot be
// created keeps the start folder. Entries 0..9 (recent groups) stay empty.
QStringList buildPathTable(const QString& startFolder);

// The folder names below the data root, by table index (empty for entries
// that hold no folder of their own).
QString pathTableFolderName(int index);

}  // namespace platform
