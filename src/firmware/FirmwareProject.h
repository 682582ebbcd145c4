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
// The most a summary is written with and read from: a few lines of notes on
// a release. One larger is no summary of this program's.
inline constexpr qint64 kMaxReadmeBytes = 1024 * 1024;

// The most a project file is read from: what may be unpacked from an archive
// at all (the settings' bound of one extraction). A project holds two images
// of under 400 KiB, its summary and the documents added to it.
qint64 MaxProjectBytes();

// Deletes everything inside a folder (the folder stays).
void EmptyFolder(const QString& folder);

// Unlocks the project into zipFolder + "work.tmp" and unpacks that archive
// into the (emptied) work folder. 0 done; -1 not a locked file or its CRC
// does not match (also: no regular file, or one larger than
// MaxProjectBytes()); -2 the archive cannot be unpacked (damaged, wrong
// password, or an entry that would leave the work folder). The zip folder is
// emptied afterwards in every case; after a failure the work folder too.
int UnpackProject(const QString& projectFile, const QString& workFolder, const QString& zipFolder);

// Reads and removes the work folder's summary. 0 done; -3 there is none or
// it cannot be read (also: it is larger than kMaxReadmeBytes).
int TakeReadme(const QString& workFolder, QStringList& lines);

// Writes the summary into the work folder. 0 done; -3 it cannot be written,
// or it would be larger than kMaxReadmeBytes and so could not be read again.
int PutReadme(const QString& workFolder, const QStringList& lines);

// Packs every file and sub-folder of the work folder (names relative to it)
// into zipFolder + "work.tmp" and locks that into the project file. An
// existing project file is replaced only when everything succeeded.
// 0 done; -1 the archive cannot be made; -2 the project cannot be written.
// The zip folder is emptied afterwards in every case.
int PackProject(const QString& workFolder, const QString& zipFolder, const QString& projectFile);

}  // namespace firmware
