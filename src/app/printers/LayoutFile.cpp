#include "app/printers/LayoutFile.h"

#include "platform/TextList.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <mutex>

namespace layoutfile {

namespace {
const QString kLayoutVersion = QStringLiteral("V01.01");
const QString kStartupVersion = QStringLiteral("V01.00");
const QString kSeparator = QStringLiteral("-");
// Version, separator, then four blocks of 31 values each closed by a separator;
// the last separator is not needed for reading.
constexpr int kLinesNeeded = 2 + 4 * (kEntries + 1) - 1;

bool wholeNumber(const QString& line, int& value) {
  bool ok = false;
  const int v = line.trimmed().toInt(&ok, 10);
  if (ok) value = v;
  return ok;
}
}  // namespace

LayoutPositions DefaultPositions() {
  LayoutPositions p;
  p.Left[0] = 10;
  p.Top[0] = 10;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 10; ++c) {
      const int k = 10 * r + c + 1;
      p.Left[k] = 20 + 210 * c;
      p.Top[k] = 20 + 150 * r;
      p.Width[k] = 190;
      p.Height[k] = 0;
    }
  }
  return p;
}

ReadResult ReadLayoutFile(const QString& path, LayoutPositions& positions) {
  if (path.isEmpty() || !QFileInfo(path).isFile()) return ReadResult::Missing;
  QStringList lines;
  if (!platform::loadTextList(path, lines, kMaxFileBytes) || lines.isEmpty()) return ReadResult::Damaged;
  if (lines.first() != kLayoutVersion) return ReadResult::WrongVersion;
  if (lines.size() < kLinesNeeded) return ReadResult::Damaged;
  LayoutPositions read;
  std::array<int, kEntries>* blocks[] = {&read.Left, &read.Top, &read.Width, &read.Height};
  int line = 2;
  for (auto* block : blocks) {
    for (int k = 0; k < kEntries; ++k) {
      if (!wholeNumber(lines.at(line++), (*block)[k])) return ReadResult::Damaged;
    }
    ++line;  // separator
  }
  positions = read;
  return ReadResult::Ok;
}

QStringList LayoutFileLines(const LayoutPositions& positions) {
  QStringList lines{kLayoutVersion, kSeparator};
  for (const auto* block : {&positions.Left, &positions.Top, &positions.Width, &positions.Height}) {
    for (int v : *block) lines << QString::number(v);
    lines << kSeparator;
  }
  return lines;
}

bool WriteLayoutFile(const QString& path, const LayoutPositions& positions) {
  if (path.isEmpty()) return false;
  return platform::saveTextList(path, LayoutFileLines(positions));
}

namespace {

std::mutex faultLock;
std::function<int(LayoutSaveStep)>& fault() {
  static std::function<int(LayoutSaveStep)> f;
  return f;
}
int injected(LayoutSaveStep step) {
  std::lock_guard<std::mutex> lock(faultLock);
  return fault() ? fault()(step) : 0;
}

LayoutSaveStep layoutStep(fileset::Step s, int member) {
  const bool picture = member == 1;
  switch (s) {
    case fileset::Step::Write:
      return picture ? LayoutSaveStep::WritePicture : LayoutSaveStep::WriteLayout;
    case fileset::Step::WriteRecord:
      return LayoutSaveStep::WriteRecord;
    case fileset::Step::SetAside:
      return picture ? LayoutSaveStep::SetAsidePicture : LayoutSaveStep::SetAsideLayout;
    case fileset::Step::Place:
      return picture ? LayoutSaveStep::PlacePicture : LayoutSaveStep::PlaceLayout;
    case fileset::Step::PutBack:
      break;
  }
  return picture ? LayoutSaveStep::PutBackPicture : LayoutSaveStep::PutBackLayout;
}

fileset::Fault testFault() {
  return [](fileset::Step s, int member) { return injected(layoutStep(s, member)); };
}

// A layout file's name ends with ".ly5" in any case (a name typed in the
// file dialog keeps its case); its picture's is made from it.
bool layoutName(const QString& path) {
  return path.endsWith(QLatin1String(".ly5"), Qt::CaseInsensitive) &&
         !QFileInfo(path).fileName().startsWith(QLatin1String(".~"));
}

}  // namespace

const fileset::Kind& LayoutSaveKind() {
  static const fileset::Kind kind{QStringLiteral("LAYOUT"), [](const QString& layoutPath) {
                                    if (!layoutName(layoutPath)) return QStringList();
                                    return QStringList{layoutPath, PicturePathOf(layoutPath)};
                                  }};
  return kind;
}

void SetLayoutSaveFault(std::function<int(LayoutSaveStep)> f) {
  std::lock_guard<std::mutex> lock(faultLock);
  fault() = std::move(f);
}

QString LayoutSaveRecordOf(const QString& layoutPath) { return fileset::RecordOf(layoutPath); }

LayoutRecovery RecoverLayoutSave(const QString& layoutPath) {
  return LayoutRecovery(fileset::Recover(LayoutSaveKind(), layoutPath, testFault()));
}

bool WriteLayoutWithPicture(const QString& layoutPath, const LayoutPositions& positions, const QByteArray* picture,
                            LayoutSaveFailure* failure) {
  LayoutSaveFailure f;
  const QByteArray layout = platform::textListBytes(LayoutFileLines(positions));
  f.layoutBytes = layout.size();
  f.pictureBytes = picture ? picture->size() : 0;
  fileset::Failure saved;
  const bool ok =
      fileset::Save(LayoutSaveKind(), layoutPath, {&layout, picture}, fileset::Access::Usual, &saved, testFault());
  if (ok) return true;
  f.error = saved.error;
  f.file = saved.file;
  f.recordBytes = saved.recordBytes;
  f.formerKept = saved.formerKept;
  f.record = saved.record;
  if (failure) *failure = f;
  return false;
}

namespace {

// What the program writes in the layout folders under a working name first:
// layout files (".ly5" in any case, as a name typed in the file dialog
// keeps it) and the records beside them, pictures (always ".jpg", the
// picture's name is made from the layout's), "Startup.ini" at the top.
bool writtenByLayoutSaves(const QString& target, bool top) {
  return target.endsWith(QLatin1String(".ly5"), Qt::CaseInsensitive) || target.endsWith(QLatin1String(".jpg")) ||
         (top && target == QLatin1String("Startup.ini"));
}

// A record of the form an older version wrote for this layout ("RIVEZU50
// LAYOUT SAVE 1": the layout and its picture, then for each a former-file
// mark and its working name, or "-" for no picture; no checksums): the
// working files it names that are there, which hold the new layout and
// picture. False for any other record.
bool olderLayoutRecord(const QString& base, const QString& layout, QStringList& newData) {
  newData.clear();
  const QString record = base + fileset::RecordPrefix() + layout;
  QByteArray bytes;
  if (platform::readWholeFile(record, 4096, bytes) != platform::ReadResult::Ok) return false;
  const QList<QByteArray> lines = bytes.split('\n');
  const QString picture = PicturePathOf(base + layout).mid(base.size());
  if (lines.size() < 6 || lines[0] != "RIVEZU50 LAYOUT SAVE 1" || lines[5] != "-" ||
      QString::fromUtf8(lines[1]) != layout || QString::fromUtf8(lines[2]) != picture)
    return false;
  for (int i = 3; i <= 4; ++i) {
    const QByteArray& line = lines[i];
    if (line.size() < 3 || (line[0] != '0' && line[0] != '1') || line[1] != ' ') return false;
    const QString working = QString::fromUtf8(line.mid(2));
    if (i == 4 && working == QLatin1String("-")) continue;
    if (platform::cutOffWriteTarget(working) != (i == 3 ? layout : picture) || working.contains(QLatin1Char('/')))
      return false;
    if (QFileInfo::exists(base + working)) newData << base + working;
  }
  return true;
}

}  // namespace

fileset::LeftAlone SettleLayoutFolder(const QString& folder) {
  fileset::LeftAlone left;
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return left;
  const QString top = QDir::cleanPath(folder);
  const QString recordPrefix = fileset::RecordPrefix(), formerPrefix = fileset::FormerPrefix();
  QStringList folders{top};
  for (qsizetype next = 0; next < folders.size(); ++next) {
    QDirIterator dirs(folders[next], QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (dirs.hasNext()) {
      dirs.next();
      // A folder under a working name is none of ours: named, and neither it
      // nor anything below it is entered.
      if (dirs.fileName().startsWith(recordPrefix) || dirs.fileName().startsWith(formerPrefix))
        left.foreign << dirs.filePath();
      else if (!dirs.fileInfo().isSymLink())
        folders << dirs.filePath();
    }
  }
  for (const QString& dir : folders) {
    const QString base = dir + QLatin1Char('/');
    // The files of a record left are its own, working names included.
    QStringList kept;
    const QStringList records = QDir(dir).entryList({recordPrefix + QLatin1Char('*')},
                                                    QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& record : records) {
      if (!platform::cutOffWriteTarget(record).isEmpty()) continue;  // a record's own cut-off write
      const QString layout = base + record.mid(recordPrefix.size());
      const LayoutRecovery settled = RecoverLayoutSave(layout);
      if (settled == LayoutRecovery::Completed || settled == LayoutRecovery::RolledBack) continue;
      if (settled == LayoutRecovery::Nothing) {
        // No layout's record: named, never acted on.
        left.foreign << base + record;
        kept << record.mid(recordPrefix.size()) << record;
        continue;
      }
      QStringList newData;
      if (settled == LayoutRecovery::Refused && olderLayoutRecord(base, record.mid(recordPrefix.size()), newData))
        left.older.push_back({base + record, newData});
      else
        (settled == LayoutRecovery::Refused ? left.refused : left.failed) << base + record;
      kept << record.mid(recordPrefix.size()) << PicturePathOf(layout).mid(base.size()) << record;
    }
    QStringList targets;
    const QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
      const QString target = platform::cutOffWriteTarget(name);
      if (!target.isEmpty() && writtenByLayoutSaves(target, dir == top) && !kept.contains(target))
        targets << target;
      // A former file no record left here counts on.
      if (name.startsWith(formerPrefix) && target.isEmpty()) {
        const QString of = name.mid(formerPrefix.size());
        bool owned = false;
        for (const QString& k : kept) owned = owned || k == of;
        if (!owned) left.foreign << base + name;
      }
    }
    if (!targets.isEmpty()) platform::removeCutOffWrites(dir, targets);
  }
  return left;
}

QStringList SettleLayoutFilesAtStart(const QString& folder) {
  const fileset::LeftAlone left = SettleLayoutFolder(folder);
  // Told at every start while such a record stays: it keeps its layout from
  // being saved, and only a person can tell what it stands for.
  fileset::TellLeftAlone(left);
  return left.all();
}

bool ReadStartupFile(const QString& path, StartupPaths& paths) {
  paths = {};
  QStringList lines;
  if (!QFileInfo(path).isFile() || !platform::loadTextList(path, lines, kMaxFileBytes)) return false;
  if (lines.size() < 3 || lines.at(0) != kStartupVersion) return false;
  paths.Layout = lines.at(1);
  paths.Picture = lines.at(2);
  return true;
}

QStringList StartupFileLines(const StartupPaths& paths) {
  return {kStartupVersion, paths.Layout, paths.Picture, kSeparator};
}

bool WriteStartupFile(const QString& path, const StartupPaths& paths, int* error) {
  return platform::saveTextList(path, StartupFileLines(paths), platform::FileAccess::Usual, error);
}

QString PicturePathOf(const QString& layoutPath) {
  if (layoutPath.isEmpty()) return {};
  const QFileInfo info(layoutPath);
  const QString suffix = info.suffix();
  const QString stem = suffix.isEmpty() || info.fileName() == QLatin1Char('.') + suffix
                           ? layoutPath
                           : layoutPath.left(layoutPath.size() - suffix.size() - 1);
  return stem + QStringLiteral(".jpg");
}

QString LayoutTitleOf(const QString& layoutPath) { return QFileInfo(layoutPath).completeBaseName(); }

}  // namespace layoutfile
