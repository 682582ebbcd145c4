#include "files/Thread_ExportGruppe.h"

#include "model/GroupFile.h"
#include "model/UnitZipUnzip.h"
#include "platform/DiskRoom.h"
#include "platform/FileSync.h"
#include "platform/MessageService.h"
#include "platform/ThreadShutdown.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace {

// The failure codes of the steps: "V02.00" has its own.
struct Codes {
  int group, count, lines, text;
};
constexpr Codes kCodesV02{-10, -11, -11, -12};
constexpr Codes kCodesLater{-20, -21, -22, -23};

// The file a group line names, inside the group folder. Names come from the
// file and are taken only as bare names; a name that differs from the disk in
// case only is found all the same. Empty when refused or missing.
QString fileInFolder(const QString& folder, QString name) {
  name.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char(':')) ||
      name == QLatin1String(".") || name == QLatin1String(".."))
    return QString();
  const QString direct = folder + name;
  if (QFileInfo(direct).isFile()) return direct;
  const QStringList all = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QString& f : all)
    if (f.compare(name, Qt::CaseInsensitive) == 0) return folder + f;
  return QString();
}

QString native(const QString& path) { return QDir::toNativeSeparators(QDir::cleanPath(path)); }

// What the archive takes at most: each entry's bytes as deflate may grow
// them, its encryption and headers and its name twice (the local header and
// the central directory), and the archive's end records.
qint64 archiveBound(const QStringList& files) {
  qint64 bytes = 128;
  for (const QString& file : files) {
    const qint64 size = QFileInfo(file).size();
    bytes += 256 + 2 * qint64(QFileInfo(file).fileName().toUtf8().size() + 1) + size + (size >> 11) + 64;
  }
  return bytes;
}

}  // namespace

Thread_ExportGruppe::Thread_ExportGruppe(bool, GroupExchangeUi ui)
    : platform::WorkerThread(QStringLiteral("ExportGruppe")), ui_(std::move(ui)) {
  // Its steps run on the windows: it must end before they are destroyed.
  platform::RegisterForShutdown(this);
}

Thread_ExportGruppe::~Thread_ExportGruppe() = default;

int Thread_ExportGruppe::WriteArchive(const QString& groupFolder, const QStringList& lines, const QString& archivePath,
                                      const QString& tempFolder, QString* reason) {
  auto say = [reason](const QString& why) {
    if (reason) *reason = why;
  };
  say(QString());
  TForm_ZipUnzip* zip = Form_ZipUnzip;
  if (!zip) return -1;
  groupfile::GroupFile group;
  (void)groupfile::Parse(lines, group);  // the steps below decide by what was read
  const Codes& codes = group.version == groupfile::Version::V02 ? kCodesV02 : kCodesLater;

  // The archive grows beside its final place and replaces a previous one only
  // when complete, so a failed export never costs the user the old archive.
  const QString part = archivePath + QStringLiteral(".part");
  QFile::remove(part);
  auto fail = [&](int code, const QString& why) {
    QFile::remove(part);
    say(why);
    return code;
  };
  const QString groupShown = native(groupFolder + group.name + QStringLiteral(".gw5"));
  const QString archiveFolder = QFileInfo(archivePath).absolutePath();
  // The files packed so far and still to pack, for the room a full disk
  // asks for: at its peak beside the archive stand the archive so far, its
  // copy taken over, and the new one the archiver writes beside that copy.
  QStringList packed;
  auto notWritten = [&](int code, int error) {
    if (platform::IsDiskFull(error)) {
      QStringList all = packed;
      for (const QString& name : group.texts)
        if (const QString text = fileInFolder(groupFolder, name); !text.isEmpty() && !all.contains(text)) all << text;
      const qint64 block = platform::RoomAt(archiveFolder).block;
      const qint64 bytes = block + 3 * platform::RoomForFile(archiveBound(all), block);
      // In the languages of the box that tells it, as its first lines.
      return fail(code, platform::NoRoomText(archiveFolder, bytes, 3) + QLatin1Char('\n') +
                            platform::NoRoomText(archiveFolder, bytes, 3, platform::Words::English));
    }
    return fail(code, QStringLiteral("\"%1\" kann nicht geschrieben werden%2")
                          .arg(native(archivePath),
                               error != 0 ? QStringLiteral(": %1.").arg(QString::fromLocal8Bit(std::strerror(error)))
                                          : QStringLiteral(".")));
  };

  auto lock = zip->Lock();
  if (zip->SetTempFolder(tempFolder) != 0) {
    say(QStringLiteral("Der Arbeitsordner \"%1\" kann nicht angelegt werden.").arg(native(tempFolder)));
    return -1;
  }
  if (group.version == groupfile::Version::None) {
    say(lines.isEmpty() ? QStringLiteral("Die Gruppendatei kann nicht gelesen werden.")
                        : QStringLiteral("Die Gruppendatei hat kein bekanntes Format."));
    return -30;
  }
  const QString password = TForm_ZipUnzip::ArchivePassword();

  const QString groupFile = fileInFolder(groupFolder, group.name + QStringLiteral(".gw5"));
  if (groupFile.isEmpty())
    return fail(codes.group, QStringLiteral("\"%1\" kann nicht gelesen werden.").arg(groupShown));
  packed << groupFile;
  if (zip->Zip(groupFile, part, QString(), password, 0) != 0) {
    if (zip->LastWriteError() != 0) return notWritten(codes.group, zip->LastWriteError());
    return fail(codes.group, QStringLiteral("\"%1\" kann nicht gelesen werden.").arg(native(groupFile)));
  }
  const QString damaged = QStringLiteral("Die Gruppendatei \"%1\" ist beschädigt: ihre Zeilen passen nicht zur "
                                         "Zahl ihrer Drucktexte.")
                              .arg(native(groupFile));
  if (!group.countRead) return fail(codes.count, damaged);
  if (!group.lineCountMatches) return fail(codes.lines, damaged);
  for (const QString& name : group.texts) {
    const QString text = fileInFolder(groupFolder, name);
    if (text.isEmpty())
      return fail(codes.text, QStringLiteral("Der Drucktext \"%1\" kann nicht gelesen werden.")
                                  .arg(native(groupFolder + QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')))));
    packed << text;
    if (zip->Zip(text, part, QString(), password, TForm_ZipUnzip::kZipAdd) != 0) {
      if (zip->LastWriteError() != 0) return notWritten(codes.text, zip->LastWriteError());
      return fail(codes.text, QStringLiteral("Der Drucktext \"%1\" kann nicht gelesen werden.").arg(native(text)));
    }
  }
  // One rename replaces the old archive, and only with one that is on the
  // disk: a power loss or a pulled stick leaves the old archive or the new.
  errno = 0;
  if (!platform::replaceFileDurably(part, archivePath)) return notWritten(codes.group, errno);
  return 1;
}

void Thread_ExportGruppe::Prepare() {
  groupexchange::ShowBusy(ui_);
  cursorSet_ = true;
  const QString path = ui_.GroupFilePath ? ui_.GroupFilePath() : QString();
  const int cut = path.lastIndexOf(QLatin1Char('/'));
  GroupFolder = cut < 0 ? QString() : path.left(cut + 1);
  GroupLines.clear();
  // A file that is no group file (too large, unreadable) leaves no lines: no
  // known version.
  if (!path.isEmpty()) groupfile::ReadLines(path, GroupLines);
  ArchivePath = ui_.ArchivePath ? ui_.ArchivePath() : QString();
  TempFolder = ui_.TmpFolder + QStringLiteral("ExportZipUnzip");
}

void Thread_ExportGruppe::progressStep(bool pause) {
  Synchronize([this] { groupexchange::StepBusy(ui_); });
  if (pause) groupexchange::Pause(*this);
}

void Thread_ExportGruppe::Finish(int result) {
  platform::Beep(result == 1 ? platform::BeepKind::Information : platform::BeepKind::Error);
  if (cursorSet_) groupexchange::HideBusy(ui_);
  cursorSet_ = false;
}

void Thread_ExportGruppe::TellFailure(int result) {
  // An export stopped by the program's end has nobody to tell.
  if (result == 1 || Reason.isEmpty() || Terminated()) return;
  platform::ShowMessage(platform::MessageKind::Error,
                        QStringLiteral("Die Daten können nicht exportiert werden (Fehler %1):\n%2\n\n"
                                       "The data cannot be exported (error %1):\n%2\n\n%3")
                            .arg(result)
                            .arg(QDir::toNativeSeparators(ArchivePath), Reason));
}

void Thread_ExportGruppe::Execute() {
  int result = -1;
  try {
    Synchronize([this] { Prepare(); });
    progressStep(true);
    progressStep(true);
    if (ArchivePath.isEmpty() || Terminated()) {
      result = -1;
    } else {
      progressStep(false);
      result = WriteArchive(GroupFolder, GroupLines, ArchivePath, TempFolder, &Reason);
      if (result == 1) progressStep(true);
    }
  } catch (...) {
    result = -1;
  }
  try {
    Synchronize([this, result] { Finish(result); });
    // A beep alone goes unheard on a loud shop floor. Told from here, as the
    // PC backup tells its failure: the box waits for its answer on the
    // window thread while this thread waits for the box.
    TellFailure(result);
  } catch (...) {
  }
  GroupLines.clear();
  groupexchange::End();
}
