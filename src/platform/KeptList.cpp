#include "platform/KeptList.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Enough names for every misfit a site could collect; the next one after
// them is left alone rather than put over one of them.
constexpr int kAsideNames = 100;

QString asideCandidate(const QString& path, int n) {
  return path + QStringLiteral(".unbrauchbar") + (n > 1 ? QString::number(n) : QString());
}

// Moves from to to unless to exists; false when it does or the move fails.
bool moveWithoutReplacing(const QString& from, const QString& to) {
  const QByteArray f = QFile::encodeName(from), t = QFile::encodeName(to);
  if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without that kind of rename: a second name, then the
  // first one goes.
  if (::link(f.constData(), t.constData()) != 0) return false;
  ::unlink(f.constData());
  return true;
}

}  // namespace

// The file, its size and its content's time: a file put back under its name
// (a restore that rolls back) is the file that was read; one written anew is
// another.
KeptList::Stamp KeptList::stampOf(const QString& path) {
  Stamp s;
  struct stat st;
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return s;
  s.present = true;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = st.st_size;
  s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return s;
}

bool KeptList::Read(const QString& path, QStringList& lines, qint64 maxBytes) {
  lines.clear();
  path_ = path;
  aside_.clear();
  stamp_ = stampOf(path);
  QByteArray bytes;
  switch (readWholeFile(path, maxBytes, bytes)) {
    case ReadResult::Ok:
      // What was read is what the stamp describes only when it still holds
      // after the read; a file changed meanwhile is read as unreadable.
      if (!(stampOf(path) == stamp_)) {
        state_ = State::CannotRead;
        return false;
      }
      lines = splitTextLines(decodeWindows1252(bytes));
      state_ = State::Read;
      return true;
    case ReadResult::Missing:
      state_ = stamp_.present ? State::CannotRead : State::Read;
      return false;
    case ReadResult::TooLarge:
      state_ = State::Read;
      DoesNotFit();
      return false;
    case ReadResult::NotRegular:
    case ReadResult::Unreadable:
      break;
  }
  state_ = State::CannotRead;
  return false;
}

void KeptList::DoesNotFit() {
  if (state_ != State::Read || !stamp_.present) return;
  for (int n = 1; n <= kAsideNames; ++n) {
    const QString candidate = asideCandidate(path_, n);
    if (QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink()) continue;
    if (!moveWithoutReplacing(path_, candidate)) {
      if (errno == EEXIST) continue;
      break;
    }
    aside_ = candidate;
    state_ = State::KeptAside;
    stamp_ = Stamp{};
    return;
  }
  state_ = State::CannotRead;
}

bool KeptList::Write(const QStringList& lines) {
  if (state_ != State::Read && state_ != State::KeptAside) return false;
  if (!(stampOf(path_) == stamp_)) return false;
  const bool written = saveTextList(path_, lines);
  // Even a failed write may have left another file (a rename that went
  // through before the sync failed): the stamp follows the disk.
  stamp_ = stampOf(path_);
  return written;
}

QString KeptList::Problem() const {
  switch (state_) {
    case State::CannotRead:
      return QStringLiteral("%1\nkann nicht gelesen werden und bleibt, wie sie ist.").arg(path_);
    case State::KeptAside:
      return QStringLiteral("%1\nhat nicht die erwartete Form und wurde als\n%2\naufbewahrt.")
          .arg(path_, QFileInfo(aside_).fileName());
    default:
      return QString();
  }
}

}  // namespace platform
