#pragma once
// Firmware project files (".s50"): the files of the installer's work folder
// (the summary "README.TXT", the images and any added documents) packed into
// an encrypted zip archive with the program's archive password, and that
// archive locked ("LOCK_V0100" header with its CRC, every byte inverted).
//
// The steps are split so that the installer window can show its progress
// between them. All run on the GUI thread.
#include <QString>
#include <QStringList>

namespace firmware {

// The summary's name inside a project.
inline const QString kReadmeName = QStringLiteral("README.TXT");

// Deletes everything inside a folder (the folder stays).
void EmptyFolder(const QString& folder);

// Unlocks the project into zipFolder + "work.tmp" and unpacks that archive
// into the (emptied) work folder. 0 done; -1 not a locked file or its CRC
// does not match; -2 the archive cannot be unpacked (damaged, wrong
// password, or an entry that would leave the work folder). The zip folder is
// emptied afterwards in every case; after a failure the work folder too.
int UnpackProject(const QString& projectFile, const QString& workFolder, const QString& zipFolder);

// Reads and removes the work folder's summary. 0 done; -3 there is none or
// it cannot be read.
int TakeReadme(const QString& workFolder, QStringList& lines);

// Writes the summary into the work folder. 0 done; -3 it cannot be written.
int PutReadme(const QString& workFolder, const QStringList& lines);

// Packs every file and sub-folder of the work folder (names relative to it)
// into zipFolder + "work.tmp" and locks that into the project file. An
// existing project file is replaced only when everything succeeded.
// 0 done; -1 the archive cannot be made; -2 the project cannot be written.
// The zip folder is emptied afterwards in every case.
int PackProject(const QString& workFolder, const QString& zipFolder, const QString& projectFile);

}  // namespace firmware
