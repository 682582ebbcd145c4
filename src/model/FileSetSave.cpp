#include "model/FileSetSave.h"

#include "platform/AbruptEnd.h"
#include "platform/DataRoot.h"
#include "platform/MessageService.h"
#include "platform/WholeFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fileset {

namespace {

const QLatin1String kRecordHead("RIVEZU50 FILE SET SAVE 1");
const QLatin1String kRecordPrefix(".~journal~");
const QLatin1String kFormerPrefix(".~old~");
const QLatin1String kNone("-");
// A handful of files, each with two names of at most 255 bytes and a
// checksum: anything larger is no record of ours.
constexpr qint64 kMaxRecordBytes = 16 * 1024;
constexpr int kMaxMembers = 8;

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

bool entry(const QString& path, struct stat& st) { return ::lstat(encoded(path).constData(), &st) == 0; }

// An entry of any kind under the name, a dangling link included.
bool present(const QString& path) {
  struct stat st {};
  return entry(path, st);
}

bool isFolder(const QString& path) {
  struct stat st {};
  return entry(path, st) && S_ISDIR(st.st_mode);
}

// A file of this user, never a link, a folder or a device: what a save
// makes or sets aside.
bool ownRegularFile(const QString& path) {
  struct stat st {};
  return entry(path, st) && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

QString folderOf(const QString& path) {
  const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
  return cut < 0 ? QString() : path.left(cut + 1);
}

void syncFolder(const QString& folder) {
  const int fd = ::open(encoded(folder.isEmpty() ? QStringLiteral(".") : folder).constData(),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool moveFile(const QString& from, const QString& to) {
  return std::rename(encoded(from).constData(), encoded(to).constData()) == 0;
}
bool removeFile(const QString& path) {
  if (isFolder(path)) return true;  // no file of a save
  return ::unlink(encoded(path).constData()) == 0 || errno == ENOENT;
}

QByteArray checksumOf(const QByteArray& bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Reads a regular file whole, without following a link and without waiting
// on anything that is not a file, into its size and checksum; a file that
// turns out longer than `limit` bytes is not read on.
bool readSizeAndChecksum(const QString& path, qint64 limit, qint64& size, QByteArray& checksum) {
  const int fd = ::open(encoded(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= limit;
  QCryptographicHash hash(QCryptographicHash::Sha256);
  qint64 read = 0;
  char buf[1 << 16];
  while (ok) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    read += n;
    if (read > limit) ok = false;
    hash.addData(QByteArrayView(buf, n));
  }
  ::close(fd);
  if (!ok) return false;
  size = read;
  checksum = hash.result().toHex();
  return true;
}

// The file holds exactly these bytes, by size and checksum.
bool holds(const QString& path, qint64 size, const QByteArray& checksum) {
  qint64 found = -1;
  QByteArray sum;
  return readSizeAndChecksum(path, size, found, sum) && found == size && sum == checksum;
}

// Every step: a test's fault first, then the system's answer; the error of
// a failed step in `error`.
bool step(const Fault& fault, Step which, int member, int& error, const std::function<bool()>& run) {
  if (fault && (error = fault(which, member)) != 0) return false;
  errno = 0;
  if (run()) return true;
  error = errno != 0 ? errno : EIO;
  return false;
}

// A name a record can hold and whose working names are no other save's.
bool ownName(const QString& name) {
  return !name.isEmpty() && !name.startsWith(QLatin1String(".~")) && !name.contains(QLatin1Char('\n')) &&
         !name.contains(QLatin1Char('\r')) && !name.contains(QLatin1Char('/'));
}

struct Member {
  QString name, working;  // bare names; working empty: the file goes
  bool had = false;
  qint64 size = -1;
  QByteArray checksum;
};

// What a save does, as its record names it.
struct Plan {
  QString folder;  // with a trailing "/", or empty for the current folder
  QString kind, lead;
  std::vector<Member> members;

  Plan(const QString& kindId, const QString& leadPath)
      : folder(folderOf(leadPath)), kind(kindId), lead(leadPath.mid(folder.size())) {}
  QString at(const QString& name) const { return folder + name; }
  QString record() const { return folder + kRecordPrefix + lead; }
  QString former(const Member& m) const { return folder + kFormerPrefix + m.name; }

  QByteArray text() const {
    QByteArray t = QByteArray(kRecordHead.data(), kRecordHead.size()) + '\n';
    t += kind.toUtf8() + '\n' + QByteArray::number(qint64(members.size())) + '\n';
    for (const Member& m : members) {
      t += (m.had ? "1 " : "0 ");
      t += m.working.isEmpty() ? QByteArray("- -") : QByteArray::number(m.size) + ' ' + m.checksum;
      t += '\n' + (m.working.isEmpty() ? QByteArray("-") : m.working.toUtf8()) + '\n' + m.name.toUtf8() + '\n';
    }
    return t + "-\n";
  }

  // The record on disk, when it is one this program wrote for a save of
  // these files (see the header), with every file it names.
  bool read(const QStringList& names) {
    if (!ownRegularFile(record())) return false;
    QByteArray bytes;
    if (platform::readWholeFile(record(), kMaxRecordBytes, bytes) != platform::ReadResult::Ok) return false;
    const QList<QByteArray> lines = bytes.split('\n');
    if (lines.size() < 4 || lines[0] != QByteArray(kRecordHead.data(), kRecordHead.size())) return false;
    if (QString::fromUtf8(lines[1]) != kind) return false;
    bool ok = false;
    const qint64 n = lines[2].toLongLong(&ok);
    if (!ok || n != names.size() || n < 1 || n > kMaxMembers || lines.size() < 3 * n + 5 || lines[3 * n + 3] != "-")
      return false;
    std::vector<Member> read;
    for (qint64 i = 0; i < n; ++i) {
      const QList<QByteArray> head = lines[3 + 3 * i].split(' ');
      Member m;
      m.name = QString::fromUtf8(lines[5 + 3 * i]);
      if (head.size() != 3 || (head[0] != "0" && head[0] != "1") || m.name != names[int(i)]) return false;
      m.had = head[0] == "1";
      const QByteArray working = lines[4 + 3 * i];
      if (working != "-") {
        m.working = QString::fromUtf8(working);
        m.size = head[1].toLongLong(&ok);
        m.checksum = head[2];
        if (!ok || m.size < 0 || m.checksum.size() != 64) return false;
        if (platform::cutOffWriteTarget(m.working) != m.name) return false;
        const qint64 writer = platform::cutOffWriteProcess(m.working);
        if (writer == 0 || OtherLiveProcess(writer, record())) return false;
      } else if (head[1] != "-" || head[2] != "-") {
        return false;
      }
      read.push_back(m);
    }
    members = std::move(read);
    // Every file present under a name the record gives is one a save makes
    // or sets aside; each new one holds what the record says.
    for (const Member& m : members) {
      for (const QString& path : {at(m.name), former(m)})
        if (present(path) && !ownRegularFile(path)) return false;
      if (m.working.isEmpty()) continue;
      if (present(at(m.working)) && !(ownRegularFile(at(m.working)) && holds(at(m.working), m.size, m.checksum)))
        return false;
    }
    // A file that stands under its name in place of its working one is the
    // new one: settling removes it (no former file) or keeps it (finished).
    for (const Member& m : members) {
      if (m.working.isEmpty() || present(at(m.working))) continue;
      if (present(at(m.name)) && !holds(at(m.name), m.size, m.checksum)) {
        // Put back by a way back cut off after it: the former file again.
        if (!(m.had && !present(former(m)))) return false;
      }
    }
    return true;
  }

  // A way back cut off after it had put everything back and removed the
  // working files: only the record is left.
  bool undone() const {
    for (const Member& m : members)
      if (present(former(m)) || (!m.had && !m.working.isEmpty() && present(at(m.name)))) return false;
    return true;
  }

  // The former file keeps its name until the new one takes it (a second
  // name, where the disk has them): a reader finds one or the other at any
  // moment. A file the save removes, or one on a disk without second names,
  // steps aside. A file already under the former name is none of this
  // save's, and is never written over.
  bool setAside(const Member& m) const {
    const QByteArray from = encoded(at(m.name)), to = encoded(former(m));
    if (!m.working.isEmpty()) {
      if (::link(from.constData(), to.constData()) == 0) return true;
      if (errno == EEXIST) return false;
    }
    if (present(former(m))) {
      errno = EEXIST;
      return false;
    }
    return moveFile(at(m.name), former(m));
  }

  // The former file under its own name again.
  bool putBack(const Member& m) const {
    struct stat a {}, b {};
    // Both names of one file: a rename between them does nothing.
    if (entry(former(m), a) && entry(at(m.name), b) && a.st_dev == b.st_dev && a.st_ino == b.st_ino)
      return ::unlink(encoded(former(m)).constData()) == 0;
    return moveFile(former(m), at(m.name));
  }

  // Each new file has taken its name.
  bool placed() const {
    for (const Member& m : members)
      if (!m.working.isEmpty() && present(at(m.working))) return false;
    return true;
  }

  // Finished only when every new file stands under its name and every file
  // removed is gone: else the record is not of what is there.
  bool whole() const {
    for (const Member& m : members) {
      if (m.working.isEmpty() ? present(at(m.name)) : !holds(at(m.name), m.size, m.checksum)) return false;
    }
    return true;
  }

  // The former files go, then the record.
  bool complete(int& error) const {
    error = 0;
    bool ok = true;
    for (const Member& m : members)
      if (!removeFile(former(m))) ok = false, error = errno;
    syncFolder(folder);
    return ok && finish(error);
  }

  // The former files come back (or a new file placed where none was goes);
  // the working names go only then, so that a record found with one of them
  // still there is undone again; the record last.
  bool rollBack(int& error, const Fault& fault) const {
    error = 0;
    int e = 0;
    bool ok = true;
    for (int i = 0; i < int(members.size()); ++i) {
      const Member& m = members[size_t(i)];
      if (m.had) {
        if (present(former(m)) && !step(fault, Step::PutBack, i, e, [&] { return putBack(m); }))
          ok = false, error = e;
      } else if (!m.working.isEmpty() && !present(at(m.working)) && present(at(m.name))) {
        if (!step(fault, Step::PutBack, i, e, [&] { return removeFile(at(m.name)); })) ok = false, error = e;
      }
    }
    syncFolder(folder);
    if (!ok) return false;
    for (const Member& m : members)
      if (!m.working.isEmpty() && !removeFile(at(m.working))) {
        error = errno;
        return false;
      }
    syncFolder(folder);
    return finish(error);
  }

  bool finish(int& error) const {
    if (!removeFile(record())) {
      error = errno;
      return false;
    }
    syncFolder(folder);
    return true;
  }
};

// A file written under a working name beside its target, of the form the
// whole-file writer gives its own ("NAME.~PID-N"), so that what a kill
// leaves is known for what it is. The name is held for an end that runs no
// destructors until the save's record owns the file; till then the file
// goes with this object.
class WorkingFile {
 public:
  explicit WorkingFile(const QString& target) : target_(encoded(target)) {
    static std::atomic<unsigned> serial{0};
    path_ = target_ + ".~" + QByteArray::number(qint64(::getpid())) + '-' + QByteArray::number(++serial);
    name_ = std::make_unique<platform::WorkingFileName>(path_);
  }
  ~WorkingFile() {
    if (made_) ::unlink(path_.constData());
    name_.reset();
  }
  WorkingFile(const WorkingFile&) = delete;
  WorkingFile& operator=(const WorkingFile&) = delete;

  QString name() const {
    const QString path = QFile::decodeName(path_);
    return path.mid(folderOf(path).size());
  }

  // Every byte on the disk, with the permissions of the file it replaces
  // (Usual) or the owner's alone.
  bool write(const QByteArray& bytes, Access access, int& error) {
    struct stat old {};
    const bool keep =
        access == Access::Usual && ::lstat(target_.constData(), &old) == 0 && S_ISREG(old.st_mode);
    const int fd = name_->Make([&] {
      return ::open(path_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    access == Access::OwnerOnly ? 0600 : 0666);
    });
    if (fd < 0) {
      error = errno;
      return false;
    }
    made_ = true;
    bool ok = platform::writeAllBytes(fd, bytes.constData(), bytes.size(), &error);
    if (ok && keep && ::fchmod(fd, old.st_mode & 0777) != 0) ok = false, error = errno;
    // Some file systems tell of a full disk only when the data goes to it.
    if (ok && ::fsync(fd) != 0) ok = false, error = errno;
    if (::close(fd) != 0 && ok) ok = false, error = errno;
    if (!ok && error == 0) error = EIO;
    return ok;
  }

  // The save's record is to name the file: from now on the save removes
  // it, and no end does.
  void handOver() {
    made_ = false;
    name_.reset();
  }

 private:
  QByteArray target_, path_;
  std::unique_ptr<platform::WorkingFileName> name_;
  bool made_ = false;
};

// ---------------------------------------------------------------- register

std::mutex registerLock;
QString& registerFile() {
  static QString file;
  return file;
}

const QLatin1Char kTab('\t');
constexpr qint64 kMaxRegisterBytes = 256 * 1024;
// The entries the start settles at once; a save cut off leaves one, and
// only a disk away or a record left alone keeps it.
constexpr int kMaxEntriesAtStart = 64;

QStringList readRegister(const QString& file) {
  QByteArray bytes;
  if (platform::readWholeFile(file, kMaxRegisterBytes, bytes) != platform::ReadResult::Ok) return {};
  QStringList entries;
  for (const QByteArray& line : bytes.split('\n'))
    if (line.contains('\t')) entries << QString::fromUtf8(line);
  return entries;
}

bool writeRegister(const QString& file, const QStringList& entries, int* error) {
  if (entries.isEmpty()) {
    if (::unlink(encoded(file).constData()) == 0 || errno == ENOENT) return true;
    if (error) *error = errno;
    return false;
  }
  return platform::writeWholeFile(file, (entries.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(),
                                  platform::FileAccess::OwnerOnly, error);
}

// An entry: the kind, the process that saves and the lead file's path
// ("KIND\tPID\tPATH"). The process tells the start which working names
// are the save's own; an entry of the earlier form ("KIND\tPATH") names
// none, and the start settles only its record.
QString entryOf(const QString& kind, const QString& leadPath) {
  return kind + kTab + QString::number(qint64(::getpid())) + kTab + QDir::cleanPath(QDir(leadPath).absolutePath());
}

struct Entry {
  QString kind, lead;
  qint64 process = 0;  // 0: the earlier form
};

bool parseEntry(const QString& line, Entry& e) {
  const qsizetype tab = line.indexOf(kTab);
  if (tab <= 0) return false;
  e.kind = line.left(tab);
  QString rest = line.mid(tab + 1);
  // A path is absolute, so a number before a tab is the process.
  const qsizetype second = rest.indexOf(kTab);
  if (second > 0 && !rest.startsWith(QLatin1Char('/'))) {
    bool ok = false;
    e.process = rest.left(second).toLongLong(&ok);
    if (!ok || e.process <= 0 || e.process > std::numeric_limits<pid_t>::max()) return false;
    rest = rest.mid(second + 1);
  }
  e.lead = rest;
  return e.lead.startsWith(QLatin1Char('/'));
}

// Adds the save to the register before it writes anything; false when the
// register cannot be written (the save then does not run).
bool remember(const QString& entry, int& error, QString& file) {
  std::lock_guard<std::mutex> lock(registerLock);
  file = registerFile();
  if (file.isEmpty()) return true;
  QStringList entries = readRegister(file);
  if (entries.contains(entry)) return true;
  entries << entry;
  return writeRegister(file, entries, &error);
}

// Once its record is gone; a register that cannot be written now keeps the
// entry until the next start, which finds nothing to settle.
void forget(const QString& entry) {
  std::lock_guard<std::mutex> lock(registerLock);
  const QString file = registerFile();
  if (file.isEmpty()) return;
  QStringList entries = readRegister(file);
  if (entries.removeAll(entry) == 0) return;
  writeRegister(file, entries, nullptr);
}

}  // namespace

QString RecordPrefix() { return kRecordPrefix; }
QString FormerPrefix() { return kFormerPrefix; }

QString RecordOf(const QString& leadPath) {
  const QString folder = folderOf(leadPath);
  return folder + kRecordPrefix + leadPath.mid(folder.size());
}

void SetRegister(const QString& file) {
  std::lock_guard<std::mutex> lock(registerLock);
  registerFile() = file;
}

QString Register() {
  std::lock_guard<std::mutex> lock(registerLock);
  return registerFile();
}

Recovery Recover(const Kind& kind, const QString& leadPath, const Fault& fault) {
  Plan plan(kind.id, leadPath);
  const QStringList paths = ownName(plan.lead) ? kind.members(leadPath) : QStringList();
  if (paths.isEmpty() || !present(plan.record())) return Recovery::Nothing;
  QStringList names;
  for (const QString& p : paths) names << p.mid(plan.folder.size());
  if (!plan.read(names)) return Recovery::Refused;
  int error = 0;
  if (plan.placed()) {
    if (!plan.whole()) {
      if (!plan.undone()) return Recovery::Refused;
      return plan.finish(error) ? Recovery::RolledBack : Recovery::Failed;
    }
    return plan.complete(error) ? Recovery::Completed : Recovery::Failed;
  }
  return plan.rollBack(error, fault) ? Recovery::RolledBack : Recovery::Failed;
}

bool Save(const Kind& kind, const QString& leadPath, const std::vector<const QByteArray*>& bytes, Access access,
          Failure* failure, const Fault& fault) {
  Failure f;
  const auto fail = [&](const QString& file, int error) {
    f.file = file;
    f.error = error != 0 ? error : EIO;
    if (failure) *failure = f;
    return false;
  };
  Plan plan(kind.id, leadPath);
  const QStringList paths = ownName(plan.lead) ? kind.members(leadPath) : QStringList();
  if (paths.isEmpty() || paths.size() != int(bytes.size()) || paths.size() > kMaxMembers)
    return fail(leadPath, leadPath.isEmpty() ? ENOENT : EINVAL);
  for (const QString& p : paths) {
    if (folderOf(p) != plan.folder || !ownName(p.mid(plan.folder.size())) || paths.count(p) != 1)
      return fail(leadPath, EINVAL);
    if (isFolder(p)) return fail(p, EISDIR);
  }

  // A save of these files cut off earlier is settled first; one whose
  // record cannot be is not saved over.
  const Recovery earlier = Recover(kind, leadPath);
  if (earlier == Recovery::Refused || earlier == Recovery::Failed) {
    f.record = plan.record();
    return fail(plan.record(), EBUSY);
  }

  const QString entry = entryOf(kind.id, leadPath);
  if (int error = 0; !remember(entry, error, f.file)) return fail(f.file, error);

  std::vector<std::unique_ptr<WorkingFile>> made;
  for (int i = 0; i < paths.size(); ++i) {
    Member m;
    m.name = paths[i].mid(plan.folder.size());
    if (bytes[size_t(i)]) {
      made.push_back(std::make_unique<WorkingFile>(paths[i]));
      m.working = made.back()->name();
      m.size = bytes[size_t(i)]->size();
      m.checksum = checksumOf(*bytes[size_t(i)]);
    } else {
      made.push_back(nullptr);
    }
    plan.members.push_back(m);
  }
  // The record's size, for the room a save needs.
  f.recordBytes = plan.text().size();
  const auto giveUp = [&](const QString& file, int error) {
    made.clear();
    forget(entry);
    return fail(file, error);
  };
  int error = 0;
  for (int i = 0; i < paths.size(); ++i) {
    if (!made[size_t(i)]) continue;
    if (!made[size_t(i)]->write(*bytes[size_t(i)], access, error) ||
        (fault && (error = fault(Step::Write, i)) != 0))
      return giveUp(paths[i], error);
  }

  // Every new file is on the disk: the record names them, and from then on
  // a kill leaves what the next start settles.
  for (Member& m : plan.members) m.had = present(plan.at(m.name));
  syncFolder(plan.folder);
  const QByteArray record = plan.text();
  // Let go before the record names them: an end that runs no destructors
  // must not remove a file that a record on disk counts on. One that comes
  // before the record is there leaves them to the start's clean-up.
  for (auto& w : made)
    if (w) w->handOver();
  if (!step(fault, Step::WriteRecord, 0, error, [&] {
        int e = 0;
        if (platform::writeWholeFile(plan.record(), record, platform::FileAccess::Usual, &e)) return true;
        errno = e;
        return false;
      })) {
    for (const Member& m : plan.members)
      if (!m.working.isEmpty()) removeFile(plan.at(m.working));
    forget(entry);
    return fail(leadPath, error);
  }

  // The former files step aside, then every new one takes its name.
  QString failedFile;
  bool done = true;
  for (int i = 0; done && i < int(plan.members.size()); ++i) {
    const Member& m = plan.members[size_t(i)];
    failedFile = plan.at(m.name);
    if (m.had) done = step(fault, Step::SetAside, i, error, [&] { return plan.setAside(m); });
  }
  for (int i = 0; done && i < int(plan.members.size()); ++i) {
    const Member& m = plan.members[size_t(i)];
    failedFile = plan.at(m.name);
    if (!m.working.isEmpty())
      done = step(fault, Step::Place, i, error, [&] { return moveFile(plan.at(m.working), plan.at(m.name)); });
  }
  if (!done) {
    int back = 0;
    if (plan.rollBack(back, fault)) {
      forget(entry);
    } else {
      // The record stays, and so does the entry: the next start puts the
      // former files back.
      f.formerKept = false;
      f.record = plan.record();
    }
    return fail(failedFile, error);
  }
  syncFolder(plan.folder);
  // Saved: a former file that cannot be removed now goes at the next start.
  int left = 0;
  if (plan.complete(left)) forget(entry);
  return true;
}

void LeftAlone::add(const LeftAlone& other) {
  for (const QString& r : other.refused)
    if (!refused.contains(r)) refused << r;
  for (const QString& r : other.failed)
    if (!failed.contains(r)) failed << r;
  for (const QString& r : other.foreign)
    if (!foreign.contains(r)) foreign << r;
  for (const OlderRecord& r : other.older)
    if (std::find(older.begin(), older.end(), r) == older.end()) older.push_back(r);
}

QStringList LeftAlone::all() const {
  QStringList paths = refused + failed;
  for (const OlderRecord& r : older) paths << r.record;
  return paths + foreign;
}

LeftAlone SettleRegistered(const std::vector<Kind>& kinds) {
  LeftAlone left;
  std::lock_guard<std::mutex> lock(registerLock);
  const QString file = registerFile();
  if (file.isEmpty()) return left;
  const QStringList entries = readRegister(file);
  // The start waits for this: a bounded share of the entries each time, the
  // rest first at the next start.
  QStringList later, kept;
  QSet<QString> seen;
  struct Pending {
    QString line, lead, folder;
    const Kind* kind;
    qint64 process;
    bool settled;
  };
  std::vector<Pending> pending;
  QHash<QString, bool> folderThere;
  QSet<QString> leftLeads;
  int taken = 0;
  for (const QString& line : entries) {
    if (seen.contains(line)) continue;  // the same save named twice
    seen.insert(line);
    if (taken == kMaxEntriesAtStart) {
      later << line;
      continue;
    }
    ++taken;
    Entry e;
    if (!parseEntry(line, e)) continue;  // nothing a save of ours wrote
    const Kind* kind = nullptr;
    for (const Kind& k : kinds)
      if (k.id == e.kind) kind = &k;
    const QString folder = folderOf(e.lead);
    if (!kind || !ownName(e.lead.mid(folder.size())) || kind->members(e.lead).isEmpty()) continue;
    // A folder not there now (a disk not mounted) may come back with the save.
    auto there = folderThere.find(folder);
    if (there == folderThere.end()) there = folderThere.insert(folder, isFolder(folder));
    if (!*there) {
      kept << line;
      continue;
    }
    const Recovery r = Recover(*kind, e.lead);
    if (r == Recovery::Refused || r == Recovery::Failed) {
      (r == Recovery::Refused ? left.refused : left.failed) << RecordOf(e.lead);
      leftLeads.insert(e.lead);
      kept << line;
      continue;
    }
    pending.push_back({line, e.lead, folder, kind, e.process, r != Recovery::Nothing});
  }

  // What the saves' writes left under their own working names (their
  // process's), their records' included; each folder listed once.
  QHash<QString, QList<int>> byFolder;
  for (int i = 0; i < int(pending.size()); ++i) byFolder[pending[size_t(i)].folder] << i;
  std::vector<bool> traced(pending.size(), false);
  for (auto f = byFolder.cbegin(); f != byFolder.cend(); ++f) {
    QHash<QString, int> owner;  // "TARGET\tPID": the entry
    for (int i : f.value()) {
      const Pending& p = pending[size_t(i)];
      if (p.process == 0 || leftLeads.contains(p.lead)) continue;
      QStringList targets{kRecordPrefix + p.lead.mid(p.folder.size())};
      for (const QString& m : p.kind->members(p.lead)) targets << m.mid(p.folder.size());
      for (const QString& t : targets) owner.insert(t + kTab + QString::number(p.process), i);
    }
    if (owner.isEmpty()) continue;
    const auto ownerOf = [&](const QString& name) {
      const qint64 pid = platform::cutOffWriteProcess(name);
      if (pid == 0) return -1;
      return owner.value(platform::cutOffWriteTarget(name) + kTab + QString::number(pid), -1);
    };
    const QStringList removed = platform::removeFilesOfEndedProcesses(
        f.key(), [&](const QString& name) { return ownerOf(name) < 0 ? 0 : platform::cutOffWriteProcess(name); });
    for (const QString& name : removed) traced[size_t(ownerOf(name))] = true;
  }

  // An entry goes once its save is seen settled: its record settled now,
  // or its folder showing its files or its working files and no record.
  // An empty folder may be where a disk is mounted that is away now.
  for (int i = 0; i < int(pending.size()); ++i) {
    const Pending& p = pending[size_t(i)];
    if (p.settled || traced[size_t(i)]) continue;
    bool shown = false;
    for (const QString& m : p.kind->members(p.lead)) shown = shown || present(m);
    if (!shown) kept << p.line;
  }
  const QStringList next = later + kept;
  if (next != entries) writeRegister(file, next, nullptr);
  return left;
}

LeftAlone SettleRecordsIn(const Kind& kind, const QString& folder) {
  LeftAlone left;
  if (folder.isEmpty() || !isFolder(folder)) return left;
  const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
  const QStringList records =
      QDir(base).entryList({kRecordPrefix + QLatin1Char('*')}, QDir::AllEntries | QDir::Hidden | QDir::System);
  for (const QString& record : records) {
    if (record == QLatin1String(".") || record == QLatin1String("..")) continue;
    if (!platform::cutOffWriteTarget(record).isEmpty()) continue;  // a record's own cut-off write
    const QString lead = base + record.mid(kRecordPrefix.size());
    const Recovery r = Recover(kind, lead);
    if (r == Recovery::Completed || r == Recovery::RolledBack) continue;
    if (r == Recovery::Nothing)
      left.foreign << base + record;  // no save's of this kind, or no file at all
    else
      (r == Recovery::Refused ? left.refused : left.failed) << base + record;
  }
  return left;
}

QString LeftAloneText(const LeftAlone& left) {
  if (left.empty()) return QString();
  // A box taller than the screen hides its end and its button: what to do
  // comes first, then a few names of each kind, and how many more; a path
  // below the data root is shown from there, so that the names stay short
  // enough to be read.
  constexpr int kListed = 3;
  const QString root = platform::dataRoot() + QLatin1Char('/');
  constexpr qsizetype kLongest = 96;
  const auto shown = [&](const QString& path) {
    QString s = QDir::toNativeSeparators(path.startsWith(root) ? path.mid(root.size()) : path);
    // A path too long for the box keeps its start and its end, the name.
    if (s.size() > kLongest) s = s.left(24) + QStringLiteral("…") + s.right(kLongest - 25);
    return s;
  };
  const auto more = [](qsizetype n) {
    return n > 0 ? QStringLiteral("… und %1 weitere / and %1 more\n").arg(n) : QString();
  };
  const auto listed = [&](const QStringList& names) {
    QString list;
    for (qsizetype i = 0; i < names.size() && i < kListed; ++i) list += shown(names[i]) + QLatin1Char('\n');
    return list + more(names.size() - kListed);
  };
  QString text;
  if (!left.refused.isEmpty() || !left.failed.isEmpty() || !left.older.empty())
    text += QStringLiteral(
        "Solange eine Aufzeichnung eines unterbrochenen Speichervorgangs neben ihren Dateien liegt, können diese "
        "nicht gespeichert werden. Bitte prüfen Sie die Dateien und entfernen Sie die Aufzeichnung.\n"
        "While a record of an interrupted save lies beside its files, they cannot be saved. Please check the "
        "files and remove the record.\n\n");
  if (!left.older.empty()) {
    QString list;
    for (size_t i = 0; i < left.older.size() && i < size_t(kListed); ++i) {
      list += shown(left.older[i].record) + QLatin1Char('\n');
      for (const QString& f : left.older[i].newData)
        list += QStringLiteral("    neu / new: %1\n").arg(shown(f));
    }
    list += more(qsizetype(left.older.size()) - kListed);
    text += QStringLiteral(
                "Diese Aufzeichnungen stammen von einer älteren Version des Programms und wurden nicht ausgeführt. "
                "Die neuen Daten stehen in den Dateien „neu“: um sie zu behalten, geben Sie jeder den Namen ohne "
                "die Endung „.~…“, bevor Sie die Aufzeichnung und die Dateien „.~old~…“ daneben entfernen.\n%1\n"
                "These records come from an older version of the program and were not carried out. The new data "
                "are in the files marked \"new\": to keep them, give each the name without its ending \".~…\" "
                "before you remove the record and the files \".~old~…\" beside it.\n\n")
                .arg(list);
  }
  if (!left.refused.isEmpty())
    text += QStringLiteral(
                "Diese Aufzeichnungen stammen nicht von diesem Programm für die Dateien, die sie nennen. Sie "
                "wurden nicht ausgeführt, und an den Dateien wurde nichts geändert:\n%1\n"
                "These records were not written by this program for the files they name. They were not carried "
                "out, and no file was changed.\n\n")
                .arg(listed(left.refused));
  if (!left.failed.isEmpty())
    text += QStringLiteral(
                "Diese unterbrochenen Speichervorgänge konnten nicht zu Ende geführt werden; der nächste Start "
                "versucht es wieder:\n%1\n"
                "These interrupted saves could not be settled; the next start tries again.\n\n")
                .arg(listed(left.failed));
  if (!left.foreign.isEmpty())
    text += QStringLiteral(
                "Diese Einträge tragen Namen, unter denen das Programm beim Speichern arbeitet, stammen aber "
                "von keinem seiner Speichervorgänge. Sie wurden nicht verändert:\n%1\n"
                "These entries bear the names this program works under while it saves, but come from none of "
                "its saves. They were not changed.\n\n")
                .arg(listed(left.foreign));
  return text.trimmed();
}

void TellLeftAlone(const LeftAlone& left) {
  if (left.empty()) return;
  platform::ShowMessage(platform::MessageKind::Warning, LeftAloneText(left));
}

bool OwnRegularFile(const QString& path) { return ownRegularFile(path); }
bool Holds(const QString& path, qint64 size, const QByteArray& checksum) { return holds(path, size, checksum); }
bool OtherLiveProcess(qint64 pid, const QString& record) { return platform::writerMayRun(pid, record); }

bool SizeAndChecksum(const QString& path, qint64& size, QByteArray& checksum) {
  return readSizeAndChecksum(path, std::numeric_limits<qint64>::max(), size, checksum);
}

}  // namespace fileset
