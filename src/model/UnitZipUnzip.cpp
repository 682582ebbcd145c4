#include "model/UnitZipUnzip.h"

#include "model/ProgramCrc.h"
#include "platform/DiskRoom.h"
#include "platform/DataRoot.h"
#include "platform/FileSync.h"
#include "platform/Settings.h"
#include "platform/ShellFiles.h"
#include "platform/WholeFile.h"
#include "platform/WorkingNames.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

TForm_ZipUnzip* Form_ZipUnzip = nullptr;

namespace {

constexpr char kLockMagic[] = "LOCK_V0100";
constexpr int kLockHeaderSize = 19;
constexpr qint64 kChunk = 64 * 1024;

QString stripOneSeparator(QString p) {
  if (p.endsWith(QLatin1Char('/')) || p.endsWith(QLatin1Char('\\'))) p.chop(1);
  return p;
}

QByteArray lockHeader(std::uint32_t crc) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s %08X", kLockMagic, static_cast<unsigned>(crc));
  return QByteArray(buf, kLockHeaderSize);
}

// A new file beside `path`, with the usual permissions (0666 less the umask)
// or the given mode, that can be renamed over it once complete. Returns the
// open descriptor and its path, or -1.
int createBeside(const QString& path, QString& tmpPath, mode_t mode = 0666) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    tmpPath = path + QStringLiteral(".%1.part").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    const int fd = ::open(QFile::encodeName(tmpPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool renameOver(const QString& from, const QString& to) {
  return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

void removeTemp(const QString& tmpPath) { platform::ShellDeletePath(tmpPath, 1); }

// The system's error behind a failed zip_close, when what failed was the
// writing of the new archive (its temporary file made, written or closed).
// libzip writes through stdio, so a write that meets the end of the disk's
// room may fail at the flush before a seek or a tell, at the close or at the
// rename, and is reported under that step's code (ZIP_ER_SEEK, ZIP_ER_TELL,
// ...): a full disk is told by the system error, whatever the step.
int closeWriteError(zip_t* za) {
  zip_error_t* e = zip_get_error(za);
  if (!e || zip_error_system_type(e) != ZIP_ET_SYS) return 0;
  const int system = zip_error_code_system(e);
  if (platform::IsDiskFull(system)) return system;
  switch (zip_error_code_zip(e)) {
    case ZIP_ER_WRITE:
    case ZIP_ER_CLOSE:
    case ZIP_ER_TMPOPEN: return system;
    default: return 0;
  }
}

// A file to lock or unlock, opened without waiting on it: only a regular
// file of at most maxBytes (a FIFO would wait for a writer, a device never
// ends).
bool openSourceFile(const QString& path, qint64 maxBytes, QFile& file) {
  return platform::openRegularFile(path, maxBytes, file) == platform::ReadResult::Ok;
}

bool folderOfExists(const QString& path) { return QFileInfo(QFileInfo(path).absolutePath()).isDir(); }

// An entry name from an archive as a path relative to the target folder, or
// an empty string when it would leave the folder. A trailing "/" (a folder
// entry) is kept.
QString safeRelativeName(QString name) {
  name.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (name.isEmpty() || name.startsWith(QLatin1Char('/'))) return {};
  if (name.size() >= 2 && name[1] == QLatin1Char(':')) return {};  // a drive letter
  const bool folder = name.endsWith(QLatin1Char('/'));
  QStringList parts;
  for (const QString& part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    if (part == QLatin1String("..")) return {};
    if (part != QLatin1String(".")) parts.append(part);
  }
  if (parts.isEmpty()) return {};
  return parts.join(QLatin1Char('/')) + (folder ? QStringLiteral("/") : QString());
}

bool isLinkEntry(zip_t* za, zip_uint64_t index) {
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(za, index, 0, &opsys, &attributes) != 0) return false;
  return opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// Opens an archive for reading with the password for every entry.
zip_t* openForReading(const QString& archive, const QString& password) {
  int error = 0;
  zip_t* za = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error);
  if (!za) return nullptr;
  const QByteArray pw = password.toUtf8();
  zip_set_default_password(za, password.isEmpty() ? nullptr : pw.constData());
  return za;
}

// Entry names are kept in the DOS code page 850, as archives from Windows
// installations have them; a name that code page cannot hold is stored as
// UTF-8 and marked so.
struct EncodedName {
  QByteArray bytes;
  zip_flags_t flags;
};

EncodedName encodeEntryName(const QString& name) {
  QStringEncoder oem("IBM850");
  if (oem.isValid()) {
    QByteArray bytes = oem.encode(name);
    if (!oem.hasError()) return {bytes, ZIP_FL_ENC_CP437};  // stored as given, without the UTF-8 mark
  }
  return {name.toUtf8(), ZIP_FL_ENC_UTF_8};
}

QString entryName(zip_t* za, zip_uint64_t index) {
  const char* raw = zip_get_name(za, index, ZIP_FL_ENC_RAW);
  const char* guessed = zip_get_name(za, index, ZIP_FL_ENC_GUESS);
  if (!raw || !guessed) return {};
  // libzip leaves a name alone when it is marked or valid UTF-8; anything
  // else is a DOS code page name.
  if (std::strcmp(raw, guessed) == 0) return QString::fromUtf8(raw);
  QStringDecoder oem("IBM850");
  return oem.isValid() ? QString(oem.decode(QByteArray(raw))) : QString::fromUtf8(guessed);
}

// The entry whose stored name has exactly these bytes, or -1 (libzip's own
// look-up converts code page names before it compares).
zip_int64_t locateRaw(zip_t* za, const QByteArray& bytes) {
  const zip_int64_t count = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* raw = zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (raw && bytes == raw) return i;
  }
  return -1;
}

// Adds a new entry or replaces the one of the same name.
zip_int64_t addOrReplace(zip_t* za, const EncodedName& name, zip_source_t* zs, bool mayExist) {
  const zip_int64_t existing = mayExist ? locateRaw(za, name.bytes) : -1;
  if (existing >= 0) return zip_file_replace(za, static_cast<zip_uint64_t>(existing), zs, 0) == 0 ? existing : -1;
  return zip_file_add(za, name.bytes.constData(), zs, name.flags);
}

bool matchesAny(const QString& fileName, const QList<QRegularExpression>& masks) {
  for (const auto& re : masks) {
    if (re.match(fileName).hasMatch()) return true;
  }
  return false;
}

struct ZipItem {
  QString path;  // on disk; empty for a folder entry
  QString name;  // in the archive
};

// AES entries in the AE-2 layout (as 7-Zip writes them) carry no CRC; their
// HMAC alone vouches for the data. libzip 1.7 still checks the zero CRC of
// such entries from 20 bytes up and fails them, so for these entries the HMAC
// is checked here and libzip's CRC verdict is then disregarded.
bool isAe2Entry(const zip_stat_t& st) {
  // libzip keeps the AES extra field to itself; AE-2 requires a zero CRC.
  const bool aes = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) &&
                   (st.encryption_method == ZIP_EM_AES_128 || st.encryption_method == ZIP_EM_AES_192 ||
                    st.encryption_method == ZIP_EM_AES_256);
  return aes && (st.valid & ZIP_STAT_CRC) && st.crc == 0;
}

// Checks the password verifier and the HMAC over the encrypted data of a
// WinZip AES entry (salt, 2-byte verifier, data, 10-byte HMAC).
bool aesEntryAuthentic(zip_t* za, zip_uint64_t index, const QByteArray& password) {
  zip_stat_t st;
  if (zip_stat_index(za, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_ENCRYPTION_METHOD)) return false;
  int saltSize = 0;
  switch (st.encryption_method) {
    case ZIP_EM_AES_128: saltSize = 8; break;
    case ZIP_EM_AES_192: saltSize = 12; break;
    case ZIP_EM_AES_256: saltSize = 16; break;
    default: return false;
  }
  const int keySize = saltSize * 2;
  zip_file_t* zf = zip_fopen_index(za, index, ZIP_FL_COMPRESSED | ZIP_FL_ENCRYPTED);
  if (!zf) return false;
  QByteArray head(saltSize + 2, '\0');
  bool ok = zip_fread(zf, head.data(), static_cast<zip_uint64_t>(head.size())) == head.size();
  QMessageAuthenticationCode mac(QCryptographicHash::Sha1);
  QByteArray tail;  // the last 10 bytes seen: the stored HMAC at the end
  if (ok) {
    const QByteArray keys = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha1, password,
                                                               head.left(saltSize), 1000, 2 * keySize + 2);
    ok = keys.size() == 2 * keySize + 2 && keys.right(2) == head.mid(saltSize);
    mac.setKey(keys.mid(keySize, keySize));
  }
  std::vector<char> buf(kChunk);
  zip_uint64_t raw = static_cast<zip_uint64_t>(head.size());
  while (ok) {
    const zip_int64_t n = zip_fread(zf, buf.data(), buf.size());
    // Stored entries get libzip's CRC check even on the raw bytes; what
    // counts here is that every raw byte arrived.
    if (n < 0) ok = (st.valid & ZIP_STAT_COMP_SIZE) && raw == st.comp_size;
    if (n <= 0) break;
    raw += static_cast<zip_uint64_t>(n);
    tail.append(buf.data(), static_cast<qsizetype>(n));
    if (tail.size() > 10) {
      mac.addData(tail.constData(), tail.size() - 10);
      tail.remove(0, tail.size() - 10);
    }
  }
  zip_fclose(zf);
  return ok && tail.size() == 10 && mac.result().left(10) == tail;
}

// Writes one entry's bytes into a new file beside `path`; its name goes to
// `tmp`, to be renamed over whatever is there (a read-only file too) once the
// whole archive is out. More than `cap` bytes, or more than the entry
// declares, fail the entry: a bomb stops at its first chunk past the bound.
bool extractFile(zip_t* za, zip_uint64_t index, const QString& path, const QByteArray& password, zip_uint64_t cap,
                 QString& tmp, int& writeError) {
  zip_stat_t st;
  if (zip_stat_index(za, index, 0, &st) != 0) return false;
  if (st.valid & ZIP_STAT_SIZE) cap = std::min(cap, static_cast<zip_uint64_t>(st.size));
  const bool ae2 = isAe2Entry(st);
  if (ae2 && !aesEntryAuthentic(za, index, password)) return false;
  zip_file_t* zf = zip_fopen_index(za, index, 0);
  if (!zf) return false;
  const int fd = createBeside(path, tmp);
  if (fd < 0) {
    writeError = errno;
    tmp.clear();
    zip_fclose(zf);
    return false;
  }
  bool ok = true;
  zip_uint64_t total = 0;
  std::vector<char> buf(kChunk);
  for (;;) {
    const zip_int64_t n = zip_fread(zf, buf.data(), buf.size());
    if (n < 0) {
      // A wrong password or a damaged entry (CRC, HMAC); for AE-2 entries
      // only the (meaningless) CRC, once the data is complete.
      ok = ae2 && zip_error_code_zip(zip_file_get_error(zf)) == ZIP_ER_CRC && (st.valid & ZIP_STAT_SIZE) &&
           total == st.size;
      break;
    }
    if (n == 0) break;
    total += static_cast<zip_uint64_t>(n);
    if (total > cap) {
      ok = false;
      break;
    }
    if (!platform::writeAllBytes(fd, buf.data(), n, &writeError)) {
      ok = false;
      break;
    }
  }
  if (zip_fclose(zf) != 0 && !ae2) ok = false;
  // Some file systems tell of a full disk only when the file is closed.
  if (::close(fd) != 0) {
    if (ok) writeError = errno;
    ok = false;
  }
  return ok;
}

// True when `path` (existing) lies inside the folder `root` (canonical).
bool staysInside(const QString& path, const QString& root) {
  const QString canonical = QFileInfo(path).canonicalFilePath();
  return !canonical.isEmpty() && (canonical == root || canonical.startsWith(root + QLatin1Char('/')));
}

// The size an entry declares; 0 when it declares none.
qint64 declaredSize(zip_t* za, zip_uint64_t index) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(za, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return 0;
  // Far beyond any bound, and still a positive number.
  return st.size > zip_uint64_t(std::numeric_limits<qint64>::max() / 4) ? std::numeric_limits<qint64>::max() / 4
                                                                          : qint64(st.size);
}

}  // namespace

UnzipBounds UnzipBounds::FromSettings() {
  const auto& settings = platform::Settings::instance();
  UnzipBounds b;
  b.entries = settings.positiveNumber(platform::SettingKey::UnzipMaxEntries);
  b.totalBytes = settings.positiveNumber(platform::SettingKey::UnzipMaxTotalBytes);
  b.fileBytes = settings.positiveNumber(platform::SettingKey::UnpackMaxFileBytes);
  return b;
}

void UnzipTally::Add(qint64 size) {
  const qint64 s = std::max<qint64>(0, size);
  ++entries;
  largestFile = std::max(largestFile, s);
  // Saturating: a hostile archive's sizes cannot wrap the sum around.
  totalBytes = s > std::numeric_limits<qint64>::max() - totalBytes ? std::numeric_limits<qint64>::max()
                                                                    : totalBytes + s;
}

UnzipExceeded UnzipTally::Check(const UnzipBounds& bounds) const {
  if (entries > bounds.entries) return UnzipExceeded::Entries;
  if (largestFile > bounds.fileBytes) return UnzipExceeded::FileBytes;
  if (totalBytes > bounds.totalBytes) return UnzipExceeded::TotalBytes;
  return UnzipExceeded::None;
}

TForm_ZipUnzip::TForm_ZipUnzip() {
  const QString tmp = platform::dataRoot() + QLatin1Char('/') + platform::pathTableFolderName(platform::PathIndex::PathTmp);
  // Unpacked archives pass through TMP: owner-only when made here.
  platform::MakePrivatePath(tmp);
  TempFolder = tmp + QLatin1Char('/');
}

QString TForm_ZipUnzip::ArchivePassword() { return platform::Settings::instance().archivePassword(); }

int TForm_ZipUnzip::SetTempFolder(const QString& folder) {
  std::lock_guard lock(mutex_);
  if (folder.isEmpty()) return -1;
  const QString f = stripOneSeparator(folder);
  if (f.isEmpty()) return -2;
  if (!QDir().mkpath(f)) return -3;
  TempFolder = f + QLatin1Char('/');
  return 0;
}

int TForm_ZipUnzip::Zip(const QString& source, const QString& archive, const QString& exclusionMask,
                        const QString& password, int flags) {
  std::lock_guard lock(mutex_);
  writeError_ = 0;
  const QString src = stripOneSeparator(source);
  if (src.isEmpty()) return -1;

  QList<QRegularExpression> masks;
  for (const QString& m : exclusionMask.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    masks.append(QRegularExpression(QRegularExpression::wildcardToRegularExpression(m.trimmed()),
                                    QRegularExpression::CaseInsensitiveOption));
  }

  std::vector<ZipItem> items;
  const QFileInfo srcInfo(src);
  if (srcInfo.isDir()) {
    // Entries keep the folder's own name in front, relative to its parent.
    const QDir base = QFileInfo(srcInfo.absoluteFilePath()).dir();
    items.push_back({QString(), base.relativeFilePath(srcInfo.absoluteFilePath()) + QLatin1Char('/')});
    QDirIterator it(srcInfo.absoluteFilePath(),
                    QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      const QFileInfo fi = it.fileInfo();
      const QString rel = base.relativeFilePath(path);
      if (fi.isDir()) {
        items.push_back({QString(), rel + QLatin1Char('/')});
      } else if (fi.isFile() && !matchesAny(fi.fileName(), masks)) {
        // Regular files only: a FIFO would hold the packing for a writer, a
        // device never ends, and neither is data anyone packs.
        items.push_back({path, rel});
      }
    }
    std::sort(items.begin(), items.end(), [](const ZipItem& a, const ZipItem& b) { return a.name < b.name; });
  } else {
    if (!folderOfExists(src)) return -2;
    if (srcInfo.isFile() && !matchesAny(srcInfo.fileName(), masks)) items.push_back({src, srcInfo.fileName()});
  }

  const QString arc = stripOneSeparator(archive);
  if (arc.isEmpty()) return -10;
  const QFileInfo arcInfo(arc);
  const bool exists = arcInfo.exists();
  if (exists && !arcInfo.isFile()) return -11;

  // The archive is built beside the old one and renamed over it at the end,
  // so a failure leaves the old archive as it was.
  QString tmp;
  // An owner-only archive is never readable by others, not even while it is
  // built (the packer keeps the mode of the file it rewrites).
  const bool owned = flags & kZipPrivate;
  const int fd = createBeside(arc, tmp, owned ? 0600 : 0666);
  if (fd < 0) {
    writeError_ = errno;
    return -20;
  }
  const bool adding = exists && (flags & kZipAdd);
  if (adding) {
    QFile in(arc);
    bool copied = in.open(QIODevice::ReadOnly);
    std::vector<char> buf(kChunk);
    while (copied) {
      const qint64 n = in.read(buf.data(), kChunk);
      if (n <= 0) {
        copied = n == 0;
        break;
      }
      copied = platform::writeAllBytes(fd, buf.data(), n, &writeError_);
    }
    if (!copied) {
      ::close(fd);
      removeTemp(tmp);
      return -11;
    }
  }
  ::close(fd);

  int error = 0;
  zip_t* za = zip_open(QFile::encodeName(tmp).constData(), adding ? 0 : ZIP_TRUNCATE, &error);
  if (!za) {
    removeTemp(tmp);
    return -20;
  }
  const QByteArray pw = password.toUtf8();
  bool ok = !items.empty();
  for (const ZipItem& item : items) {
    if (!ok) break;
    const EncodedName name = encodeEntryName(item.name);
    zip_int64_t index;
    if (item.path.isEmpty()) {
      // Names from one folder listing are unique; only an older archive can
      // hold them already.
      index = adding ? locateRaw(za, name.bytes) : -1;
      if (index < 0) index = zip_dir_add(za, name.bytes.constData(), name.flags);
      ok = index >= 0;
      continue;
    }
    zip_source_t* zs = zip_source_file(za, QFile::encodeName(item.path).constData(), 0, -1);
    if (!zs) {
      ok = false;
      break;
    }
    index = addOrReplace(za, name, zs, adding);
    if (index < 0) {
      zip_source_free(zs);
      ok = false;
      break;
    }
    ok = zip_set_file_compression(za, index, ZIP_CM_DEFLATE, 9) == 0 &&
         (password.isEmpty() || zip_file_set_encryption(za, index, ZIP_EM_AES_256, pw.constData()) == 0);
  }
  if (ok && Stopped)
    ok = zip_register_cancel_callback_with_state(
             za, [](zip_t*, void* stopped) { return (*static_cast<std::function<bool()>*>(stopped))() ? 1 : 0; },
             nullptr, &Stopped) == 0;
  if (ok) {
    ok = zip_close(za) == 0;  // the files are read and written here
    if (!ok) {
      writeError_ = closeWriteError(za);
      zip_discard(za);
    }
  } else {
    zip_discard(za);
  }
  if (!ok) {
    removeTemp(tmp);
    return -21;
  }

  // Read-only is the only attribute Linux has of the three; hidden and
  // archive have no counterpart.
  QFile::Permissions perms = QFile::permissions(tmp) | QFile::ReadOwner | QFile::ReadUser;
  if (flags & kZipReadOnly) {
    perms &= ~(QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup | QFile::WriteOther);
  } else {
    perms |= QFile::WriteOwner | QFile::WriteUser;
  }
  if (owned) perms &= QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
  if (!QFile::setPermissions(tmp, perms) || !renameOver(tmp, arc)) {
    // A new name in a full folder can want a block of its own.
    if (errno == ENOSPC || errno == EDQUOT) writeError_ = errno;
    removeTemp(tmp);
    return -30;
  }
  return 0;
}

int TForm_ZipUnzip::Unzip(const QString& archive, const QString& targetFolder, const QString& password) {
  std::lock_guard lock(mutex_);
  writeError_ = 0;
  const QString arc = stripOneSeparator(archive);
  if (arc.isEmpty()) return -1;
  if (!QFileInfo(arc).isFile()) return -2;
  const QString target = stripOneSeparator(targetFolder);
  if (target.isEmpty()) return -10;
  zip_t* za = openForReading(arc, password);
  if (!za) return -20;

  const UnzipBounds bounds = UnzipBounds::FromSettings();
  const auto maxTotal = static_cast<zip_uint64_t>(bounds.totalBytes);
  const auto maxEntry = static_cast<zip_uint64_t>(bounds.fileBytes);

  const zip_int64_t count = zip_get_num_entries(za, 0);
  std::vector<QString> names;
  bool ok = count >= 0 && count <= bounds.entries;
  // Every name and every declared size is checked before anything is
  // written: one entry that would leave the target, or an archive that
  // declares more than the bounds, refuses the archive.
  UnzipTally tally;
  for (zip_int64_t i = 0; ok && i < count; ++i) {
    const QString rel = safeRelativeName(entryName(za, static_cast<zip_uint64_t>(i)));
    ok = !rel.isEmpty() && !isLinkEntry(za, static_cast<zip_uint64_t>(i));
    tally.Add(declaredSize(za, static_cast<zip_uint64_t>(i)));
    if (ok) ok = tally.Check(bounds) == UnzipExceeded::None;
    names.push_back(rel);
  }

  // Folders this call creates, outermost first, so that a failure can take
  // them away again.
  std::vector<QString> created;
  auto makeFolder = [this, &created](const QString& folder) {
    QStringList missing;
    for (QString f = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()); !QFileInfo::exists(f);) {
      missing.prepend(f);
      const QString up = QFileInfo(f).absolutePath();
      if (up == f) break;
      f = up;
    }
    // Made one by one, so that a folder that cannot be made says why (a
    // full disk has no block for it).
    for (const QString& f : missing) {
      if (::mkdir(QFile::encodeName(f).constData(), 0777) == 0) {
        created.push_back(f);
      } else if (errno != EEXIST) {
        writeError_ = errno;
        return false;
      }
    }
    return QFileInfo(folder).isDir();
  };

  // Every file goes to a new file beside its place first; only when the
  // whole archive is out are they renamed into place, so a failure (a bomb,
  // a wrong password, a damaged entry) leaves the target as it was.
  std::vector<std::pair<QString, QString>> staged;  // temporary, final
  zip_uint64_t written = 0;
  if (ok) ok = makeFolder(target);
  const QString root = ok ? QFileInfo(target).canonicalFilePath() : QString();
  for (zip_int64_t i = 0; ok && i < count; ++i) {
    if (Stopped && Stopped()) {
      ok = false;
      break;
    }
    const QString& rel = names[static_cast<size_t>(i)];
    const QString path = target + QLatin1Char('/') + rel;
    const QString folder = rel.endsWith(QLatin1Char('/')) ? path : QFileInfo(path).absolutePath();
    // A link already in the target must not carry the entry elsewhere.
    ok = makeFolder(folder) && staysInside(folder, root);
    if (ok && !rel.endsWith(QLatin1Char('/'))) {
      QString tmp;
      ok = extractFile(za, static_cast<zip_uint64_t>(i), path, password.toUtf8(), std::min(maxEntry, maxTotal - written),
                       tmp, writeError_);
      if (!tmp.isEmpty()) {
        staged.emplace_back(tmp, path);
        written += static_cast<zip_uint64_t>(std::max<qint64>(0, QFileInfo(tmp).size()));
      }
    }
  }
  zip_discard(za);
  for (const auto& [tmp, path] : staged) {
    if (ok) {
      ok = renameOver(tmp, path);
      if (!ok) writeError_ = errno;
    }
    if (!ok) removeTemp(tmp);
  }
  if (!ok) {
    for (auto it = created.rbegin(); it != created.rend(); ++it) QDir().rmdir(*it);
  }
  return ok ? 0 : -21;
}

int TForm_ZipUnzip::Measure(const QString& archive, UnzipTally& tally) {
  std::lock_guard lock(mutex_);
  tally = UnzipTally();
  const QString arc = stripOneSeparator(archive);
  if (arc.isEmpty()) return -1;
  if (!QFileInfo(arc).isFile()) return -2;
  zip_t* za = openForReading(arc, QString());
  if (!za) return -20;
  const zip_int64_t count = zip_get_num_entries(za, 0);
  // Past the largest bound there is nothing more to learn from the sizes.
  const UnzipBounds bounds = UnzipBounds::FromSettings();
  for (zip_int64_t i = 0; i < count && tally.entries <= bounds.entries; ++i)
    tally.Add(declaredSize(za, zip_uint64_t(i)));
  if (count > tally.entries) tally.entries = count;
  zip_discard(za);
  return 0;
}

namespace {

// A locked file read as the archive it holds: every byte after the header,
// turned back, without writing anything.
struct LockedReader {
  int fd = -1;
  zip_uint64_t size = 0;    // of the archive
  zip_uint64_t offset = 0;  // where the next read begins
  zip_error_t error;
};

zip_int64_t readLocked(void* state, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
  auto* r = static_cast<LockedReader*>(state);
  switch (cmd) {
    case ZIP_SOURCE_OPEN:
      r->offset = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      const zip_uint64_t want = std::min(length, r->size - std::min(r->offset, r->size));
      auto* bytes = static_cast<unsigned char*>(data);
      zip_uint64_t done = 0;
      while (done < want) {
        const ssize_t n = ::pread(r->fd, bytes + done, want - done, off_t(kLockHeaderSize + r->offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          zip_error_set(&r->error, ZIP_ER_READ, n < 0 ? errno : EIO);
          return -1;
        }
        done += zip_uint64_t(n);
      }
      for (zip_uint64_t i = 0; i < done; ++i) bytes[i] ^= 0xFF;
      r->offset += done;
      return zip_int64_t(done);
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->size = r->size;
      st->valid |= ZIP_STAT_SIZE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&r->error, data, length);
    case ZIP_SOURCE_SEEK: {
      const zip_int64_t to = zip_source_seek_compute_offset(r->offset, r->size, data, length, &r->error);
      if (to < 0) return -1;
      r->offset = zip_uint64_t(to);
      return 0;
    }
    case ZIP_SOURCE_TELL: return zip_int64_t(r->offset);
    case ZIP_SOURCE_FREE: return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_FREE,
                                            ZIP_SOURCE_SUPPORTS, -1);
    default: zip_error_set(&r->error, ZIP_ER_OPNOTSUPP, 0); return -1;
  }
}

}  // namespace

int TForm_ZipUnzip::ListLocked(const QString& lockedFile, std::vector<ZipEntrySize>& entries) {
  std::lock_guard lock(mutex_);
  entries.clear();
  const QString path = stripOneSeparator(lockedFile);
  if (path.isEmpty()) return -1;
  int fd = -1;
  qint64 size = 0;
  if (platform::openRegularFile(path, std::numeric_limits<qint64>::max(), fd, &size) != platform::ReadResult::Ok)
    return -2;
  char head[kLockHeaderSize];
  LockedReader reader;
  reader.fd = fd;
  zip_error_init(&reader.error);
  int result = -20;
  if (size > kLockHeaderSize && ::pread(fd, head, sizeof head, 0) == kLockHeaderSize &&
      std::memcmp(head, kLockMagic, sizeof kLockMagic - 1) == 0) {
    reader.size = zip_uint64_t(size - kLockHeaderSize);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src = zip_source_function_create(readLocked, &reader, &error);
    zip_t* za = src ? zip_open_from_source(src, ZIP_RDONLY, &error) : nullptr;
    if (!za && src) zip_source_free(src);
    zip_error_fini(&error);
    if (za) {
      const zip_int64_t count = zip_get_num_entries(za, 0);
      // Past the largest bound there is nothing more to learn from the names.
      const qint64 most = UnzipBounds::FromSettings().entries + 1;
      for (zip_int64_t i = 0; i < count && i < most; ++i)
        entries.push_back({safeRelativeName(entryName(za, zip_uint64_t(i))), declaredSize(za, zip_uint64_t(i))});
      zip_discard(za);
      result = 0;
    }
  }
  zip_error_fini(&reader.error);
  ::close(fd);
  return result;
}

int TForm_ZipUnzip::GetSingleEntryName(const QString& archive, const QString& password, QString& name) {
  std::lock_guard lock(mutex_);
  name.clear();
  const QString arc = stripOneSeparator(archive);
  if (arc.isEmpty()) return -1;
  if (!QFileInfo(arc).isFile()) return -2;
  zip_t* za = openForReading(arc, password);
  if (!za) return -20;
  int result = 0;
  if (zip_get_num_entries(za, 0) == 1) {
    name = safeRelativeName(entryName(za, 0));
    result = name.isEmpty() ? 0 : 1;
  }
  zip_discard(za);
  return result;
}

int TForm_ZipUnzip::LockFile(const QString& source, const QString& target) {
  std::lock_guard lock(mutex_);
  writeError_ = 0;
  QFile in;
  if (!openSourceFile(source, std::numeric_limits<qint64>::max(), in)) return -1;
  if (!folderOfExists(target)) return -10;
  QString tmp;
  const int fd = createBeside(target, tmp);
  if (fd < 0) {
    writeError_ = errno;
    return -11;
  }
  // Written through the descriptor itself: a write that fails says why (a
  // full disk is told apart from other failures by its caller).
  const int result = [&] {
    if (!platform::writeAllBytes(fd, lockHeader(0).constData(), kLockHeaderSize, &writeError_)) return -20;
    std::uint32_t crc = Crc32Init(0);
    std::vector<char> buf(kChunk);
    for (;;) {
      const qint64 n = in.read(buf.data(), kChunk);
      if (n < 0) return -1;
      if (n == 0) break;
      for (qint64 i = 0; i < n; ++i) {
        crc = Crc32Update(crc, static_cast<std::uint8_t>(buf[i]));
        buf[i] = static_cast<char>(buf[i] ^ 0xFF);
      }
      if (!platform::writeAllBytes(fd, buf.data(), n, &writeError_)) return -31;
    }
    if (::lseek(fd, 0, SEEK_SET) != 0) return -30;
    if (!platform::writeAllBytes(fd, lockHeader(crc).constData(), kLockHeaderSize, &writeError_)) return -31;
    return 0;
  }();
  // Some file systems tell of a full disk only when the file is closed.
  const bool closed = ::close(fd) == 0;
  if (!closed && result == 0) writeError_ = errno;
  const int placed = [&] {
    if (result != 0) return result;
    if (!closed) return -31;
    // A locked file is what the user keeps (a firmware project): it replaces
    // an older one only once it is on the disk.
    const bool ok =
        platform::isScratchPath(target) ? renameOver(tmp, target) : platform::replaceFileDurably(tmp, target);
    return ok ? 0 : -11;
  }();
  if (placed != 0) removeTemp(tmp);
  return placed;
}

int TForm_ZipUnzip::UnlockFile(const QString& source, const QString& target, qint64 maxBytes) {
  std::lock_guard lock(mutex_);
  writeError_ = 0;
  QFile in;
  if (!openSourceFile(source, maxBytes, in)) return -1;
  if (!folderOfExists(target)) return -10;
  QString tmp;
  const int fd = createBeside(target, tmp);
  if (fd < 0) {
    writeError_ = errno;
    return -11;
  }
  // Written through the descriptor itself: a write that fails says why.
  const int result = [&] {
    // The header as "%50s %08X" reads it: blanks, a word of up to 50
    // characters, blanks, up to 8 hex digits; the body follows the last digit.
    auto isBlank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    char c = 0;
    bool more = in.getChar(&c);
    while (more && isBlank(c)) more = in.getChar(&c);
    QByteArray word;
    while (more && !isBlank(c) && word.size() < 50) {
      word.append(c);
      more = in.getChar(&c);
    }
    if (word.isEmpty()) return -20;
    while (more && isBlank(c)) more = in.getChar(&c);
    std::uint32_t stored = 0;
    int digits = 0;
    while (more && digits < 8 && std::isxdigit(static_cast<unsigned char>(c))) {
      const int v = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
      stored = stored * 16 + static_cast<std::uint32_t>(v);
      ++digits;
      more = in.getChar(&c);
    }
    if (digits == 0) return -20;
    if (more) in.ungetChar(c);  // the first body byte
    if (word != kLockMagic) return -21;

    std::uint32_t crc = Crc32Init(0);
    std::vector<char> buf(kChunk);
    for (;;) {
      const qint64 n = in.read(buf.data(), kChunk);
      if (n < 0) return -1;
      if (n == 0) break;
      // Grown past the bound while it was read: refused like a larger one.
      if (in.pos() > maxBytes) return -1;
      for (qint64 i = 0; i < n; ++i) {
        buf[i] = static_cast<char>(buf[i] ^ 0xFF);
        crc = Crc32Update(crc, static_cast<std::uint8_t>(buf[i]));
      }
      if (!platform::writeAllBytes(fd, buf.data(), n, &writeError_)) return -11;
    }
    if (crc != stored) return -30;
    return 0;
  }();
  // Some file systems tell of a full disk only when the file is closed.
  const bool closed = ::close(fd) == 0;
  if (!closed && result == 0) writeError_ = errno;
  int placed = result == 0 && !closed ? -11 : result;
  if (placed == 0 && !renameOver(tmp, target)) {
    writeError_ = errno;
    placed = -11;
  }
  if (placed != 0) removeTemp(tmp);
  return placed;
}
