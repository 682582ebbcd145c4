#include "files/Thread_ExportGruppe.h"

#include "model/GroupFile.h"
#include "model/UnitZipUnzip.h"
#include "platform/FileSync.h"
#include "platform/MessageService.h"
#include "platform/ThreadShutdown.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

}  // namespace

Thread_ExportGruppe::Thread_ExportGruppe(bool, GroupExchangeUi ui)
    : platform::WorkerThread(QStringLiteral("ExportGruppe")), ui_(std::move(ui)) {
  // Its steps run on the windows: it must end before they are destroyed.
  platform::RegisterForShutdown(this);
}

Thread_ExportGruppe::~Thread_ExportGruppe() = default;

int Thread_ExportGruppe::WriteArchive(const QString& groupFolder, const QStringList& lines, const QString& archivePath,
                                      const QString& tempFolder) {
  TForm_ZipUnzip* zip = Form_ZipUnzip;
  if (!zip) return -1;
  groupfile::GroupFile group;
  (void)groupfile::Parse(lines, group);  // the steps below decide by what was read
  const Codes& codes = group.version == groupfile::Version::V02 ? kCodesV02 : kCodesLater;

  // The archive grows beside its final place and replaces a previous one only
  // when complete, so a failed export never costs the user the old archive.
  const QString part = archivePath + QStringLiteral(".part");
  QFile::remove(part);
  auto fail = [&](int code) {
    QFile::remove(part);
    return code;
  };

  auto lock = zip->Lock();
  if (zip->SetTempFolder(tempFolder) != 0) return -1;
  if (group.version == groupfile::Version::None) return -30;
  const QString password = TForm_ZipUnzip::ArchivePassword();

  const QString groupFile = fileInFolder(groupFolder, group.name + QStringLiteral(".gw5"));
  if (groupFile.isEmpty() || zip->Zip(groupFile, part, QString(), password, 0) != 0) return fail(codes.group);
  if (!group.countRead) return fail(codes.count);
  if (!group.lineCountMatches) return fail(codes.lines);
  for (const QString& name : group.texts) {
    const QString text = fileInFolder(groupFolder, name);
    if (text.isEmpty() || zip->Zip(text, part, QString(), password, TForm_ZipUnzip::kZipAdd) != 0)
      return fail(codes.text);
  }
  // One rename replaces the old archive, and only with one that is on the
  // disk: a power loss or a pulled stick leaves the old archive or the new.
  if (!platform::replaceFileDurably(part, archivePath)) return fail(codes.group);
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
      result = WriteArchive(GroupFolder, GroupLines, ArchivePath, TempFolder);
      if (result == 1) progressStep(true);
    }
  } catch (...) {
    result = -1;
  }
  try {
    Synchronize([this, result] { Finish(result); });
  } catch (...) {
  }
  GroupLines.clear();
  groupexchange::End();
}
