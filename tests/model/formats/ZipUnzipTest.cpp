/*
 * Drives one TForm_ZipUnzip per test through zipping, unzipping, locking and unlocking inside a
 * temporary data root, and checks return codes, archive entries and file content. Archives come
 * from the class itself, from libzip called directly where a test needs special names or sizes,
 * and from the 7z program where it is installed. Failures are also tested for what they leave
 * behind: an old target has to stay, while temporary files and newly made folders have to be gone.
 * Limits live in the process-wide settings and are put back after use.
 */
#include "Bytes.h"
#include "common/TempDir.h"
#include "model/UnitZipUnzip.h"
#include "platform/Settings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <zip.h>

#include <atomic>
#include <map>
#include <random>
#include <sys/stat.h>
#include <thread>

using testsupport::readFile;
using testsupport::writeFile;

namespace {

using formatbytes::bytesOf;

// About one byte in seven is forced to zero, the rest are random. The same seed gives the same
// bytes again.
QByteArray randomBytes(int n, unsigned seed) {
  std::mt19937 rng(seed);
  QByteArray b(n, '\0');
  for (auto& c : b) c = static_cast<char>(rng() % 7 ? rng() : 0);
  return b;
}

// Every file below root by its relative path, with its content.
std::map<QString, QByteArray> filesBelow(const QString& root) {
  std::map<QString, QByteArray> out;
  // Hidden files must be asked for, or .hidden would drop out of both sides of a comparison
  // unnoticed. Folders are not listed, so an empty one needs its own check.
  QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    out[QDir(root).relativeFilePath(path)] = readFile(path);
  }
  return out;
}

// Entry names of an archive, read with libzip directly.
QStringList entriesOf(const QString& archive) {
  QStringList names;
  int error = 0;
  zip_t* za = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error);
  if (!za) return names;
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) names << QString::fromUtf8(zip_get_name(za, i, 0));
  zip_discard(za);
  // Sorted, so that a comparison does not depend on the order in which entries were added.
  names.sort();
  return names;
}

// One entry for writeRawArchive; with link set, content is the path the symbolic link points to.
struct RawEntry {
  const char* name;
  QByteArray content;
  bool link = false;
};

// An archive with names as an attacker would write them.
bool writeRawArchive(const QString& path, const std::vector<RawEntry>& entries) {
  int error = 0;
  zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!za) return false;
  for (const auto& e : entries) {
    // With 0 as last argument libzip does not take over the buffer. It is read when the archive is
    // closed, so the entries must live until then.
    zip_source_t* zs = zip_source_buffer(za, e.content.constData(), static_cast<zip_uint64_t>(e.content.size()), 0);
    const zip_int64_t i = zip_file_add(za, e.name, zs, ZIP_FL_ENC_RAW);
    if (i < 0) return false;
    // The Unix file mode, here that of a symbolic link, sits in the upper 16 bits of the external
    // attributes.
    if (e.link) zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777u) << 16);
  }
  // The archive is written here and not by the calls above, so success is known only now.
  return zip_close(za) == 0;
}

// Members are built in the order of declaration, so root must stay first: zu starts with the TMP
// folder of the data root as its TempFolder.
class ZipService : public ::testing::Test {
 protected:
  QString p(const QString& rel) const { return root.path() + "/" + rel; }
  bool exists(const QString& rel) const { return QFileInfo::exists(p(rel)); }
  // Covers a nested folder, a hidden file and an empty folder. The 7z test counts on exactly three
  // files. A failed ASSERT leaves this helper only, not the calling test.
  void makeFolderB() {
    ASSERT_TRUE(writeFile(p("A/B/x.w56"), "print text"));
    ASSERT_TRUE(writeFile(p("A/B/sub/y.bin"), randomBytes(100000, 1)));
    ASSERT_TRUE(writeFile(p("A/B/sub/.hidden"), "h"));
    ASSERT_TRUE(QDir().mkpath(p("A/B/empty")));
  }
  testsupport::ScopedDataRoot root;
  TForm_ZipUnzip zu;
  const QString password = platform::Settings::instance().archivePassword();
};

}  // namespace

TEST_F(ZipService, StartsWithTheDataRootTmpFolder) {
  EXPECT_EQ(zu.TempFolder, root.path() + "/TMP/");
  EXPECT_TRUE(QFileInfo(p("TMP")).isDir());
  EXPECT_FALSE(password.isEmpty());
}

// -1 is an empty path, -2 a lone slash, -3 a folder that cannot be made, here because its parent
// is a plain file. A refused path must leave TempFolder as it was.
TEST_F(ZipService, SetTempFolderCodes) {
  EXPECT_EQ(zu.SetTempFolder(""), -1);
  EXPECT_EQ(zu.SetTempFolder("/"), -2);
  ASSERT_TRUE(writeFile(p("file"), "x"));
  EXPECT_EQ(zu.SetTempFolder(p("file/X/")), -3);
  EXPECT_EQ(zu.TempFolder, root.path() + "/TMP/");
  EXPECT_EQ(zu.SetTempFolder(p("TMP/X/")), 0);
  EXPECT_EQ(zu.TempFolder, p("TMP/X/"));
  EXPECT_TRUE(QFileInfo(p("TMP/X")).isDir());
}

// The header is the word, a blank and the CRC of the plain content in eight hex digits, 19 bytes
// in all. Then comes the body with all bits inverted: 'a' is 0x61 and becomes 0x9E, 0x00 becomes
// 0xFF. Empty content has a header and no body.
TEST_F(ZipService, LockFormatByteForByte) {
  struct Case {
    QByteArray plain;
    QByteArray locked;
  } cases[] = {
      {{}, "LOCK_V0100 FFFFFFFF"},
      {"abc", QByteArray("LOCK_V0100 706DE9A8") + bytesOf({0x9E, 0x9D, 0x9C})},
      {bytesOf({0}), QByteArray("LOCK_V0100 4E08BFB4") + bytesOf({0xFF})},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(writeFile(p("plain"), c.plain));
    EXPECT_EQ(zu.LockFile(p("plain"), p("locked")), 0);
    EXPECT_EQ(readFile(p("locked")), c.locked);
    EXPECT_EQ(zu.UnlockFile(p("locked"), p("back")), 0);
    // Matters for the empty case, where comparing content alone might not notice a missing file.
    EXPECT_TRUE(QFileInfo(p("back")).isFile());
    EXPECT_EQ(readFile(p("back")), c.plain);
  }
  // A large file over several buffers, and a lenient header (blanks, lower-case digits).
  const QByteArray big = randomBytes(300000, 2);
  ASSERT_TRUE(writeFile(p("plain"), big));
  ASSERT_EQ(zu.LockFile(p("plain"), p("locked")), 0);
  ASSERT_EQ(zu.UnlockFile(p("locked"), p("back")), 0);
  EXPECT_EQ(readFile(p("back")), big);
  ASSERT_TRUE(writeFile(p("loose"), QByteArray("  LOCK_V0100 \t 706de9a8") + bytesOf({0x9E, 0x9D, 0x9C})));
  EXPECT_EQ(zu.UnlockFile(p("loose"), p("back")), 0);
  EXPECT_EQ(readFile(p("back")), "abc");
}

TEST_F(ZipService, FailedUnlockKeepsAnExistingTarget) {
  const QByteArray abcLocked = QByteArray("LOCK_V0100 706DE9A8") + bytesOf({0x9E, 0x9D, 0x9C});
  QByteArray changedBody = abcLocked;
  // Index 20 is the second body byte, behind the 19 bytes of header; the CRC in the header is
  // still that of "abc".
  changedBody[20] = 0x00;
  // -20 is a header that cannot be read, -21 one with another version, -30 a body that does not
  // match its CRC.
  struct Case {
    const char* what;
    QByteArray locked;
    int code;
  } cases[] = {
      {"empty file", {}, -20},
      {"word only", "LOCK_V0100", -20},
      {"no hex digits", "LOCK_V0100 xyz", -20},
      {"other version", QByteArray("LOCK_V0200 706DE9A8") + bytesOf({0x9E, 0x9D, 0x9C}), -21},
      {"changed body byte", changedBody, -30},
      {"body cut", abcLocked.left(21), -30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(writeFile(p("locked"), c.locked));
    ASSERT_TRUE(writeFile(p("target"), "precious"));
    EXPECT_EQ(zu.UnlockFile(p("locked"), p("target")), c.code);
    EXPECT_EQ(readFile(p("target")), "precious");
    // The two files are locked and target; a third would be a leftover.
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file left";
  }
  EXPECT_EQ(zu.UnlockFile(p("missing"), p("target")), -1);
  // locked still holds the cut body of the last case, so -10 instead of -30 shows that the missing
  // target folder is noticed before the CRC is judged.
  EXPECT_EQ(zu.UnlockFile(p("locked"), p("nofolder/target")), -10);
  EXPECT_EQ(zu.LockFile(p("missing"), p("target")), -1);
  EXPECT_EQ(zu.LockFile(p("locked"), p("nofolder/target")), -10);
  EXPECT_EQ(readFile(p("target")), "precious");
}

// With the third argument empty, names start at the last part of the source: A/B/ gives B/ and
// what is below it, A/B/x.w56 gives x.w56. Folders get entries of their own, which is how the
// empty one survives.
TEST_F(ZipService, FolderAndFileEntriesAreRelativeToTheBaseFolder) {
  makeFolderB();
  ASSERT_EQ(zu.Zip(p("A/B/"), p("out/b.zgw5"), "", password, 0), -20) << "archive folder missing";
  ASSERT_TRUE(QDir().mkpath(p("out")));
  ASSERT_EQ(zu.Zip(p("A/B/"), p("out/b.zgw5"), "", password, 0), 0);
  EXPECT_EQ(entriesOf(p("out/b.zgw5")),
            QStringList({"B/", "B/empty/", "B/sub/", "B/sub/.hidden", "B/sub/y.bin", "B/x.w56"}));

  // Unzipping recreates B and overwrites what is there, read-only files too.
  ASSERT_TRUE(writeFile(p("T/B/x.w56"), "old"));
  // Without write permission on the old file, simply opening it for writing would fail.
  QFile::setPermissions(p("T/B/x.w56"), QFile::ReadOwner);
  ASSERT_TRUE(writeFile(p("T/keep.txt"), "other"));
  ASSERT_EQ(zu.Unzip(p("out/b.zgw5"), p("T/"), password), 0);
  EXPECT_EQ(filesBelow(p("T/B")), filesBelow(p("A/B")));
  EXPECT_TRUE(QFileInfo(p("T/B/empty")).isDir());
  EXPECT_EQ(readFile(p("T/keep.txt")), "other");

  ASSERT_EQ(zu.Zip(p("A/B/x.w56"), p("out/x.zip"), "", "", 0), 0);
  EXPECT_EQ(entriesOf(p("out/x.zip")), QStringList({"x.w56"}));
  // A name from an earlier call must not survive: one entry sets it and returns 1, several entries
  // empty it and return 0.
  QString name = "stale";
  EXPECT_EQ(zu.GetSingleEntryName(p("out/x.zip"), "", name), 1);
  EXPECT_EQ(name, "x.w56");
  EXPECT_EQ(zu.GetSingleEntryName(p("out/b.zgw5"), password, name), 0);
  EXPECT_EQ(name, "");
}

TEST_F(ZipService, EntryNamesUseTheDosCodePage) {
  // Names as Windows installations write them (code page 850, unmarked) and
  // as marked UTF-8 both come out right.
  const QString size = QString::fromUtf8("Größe.w56");
  ASSERT_TRUE(writeFile(p(size), "g"));
  ASSERT_EQ(zu.Zip(p(size), p("g.zip"), "", password, 0), 0);
  ASSERT_EQ(zu.Zip(p(size), p("g.zip"), "", password, TForm_ZipUnzip::kZipAdd), 0);  // replaces, no second entry
  int error = 0;
  zip_t* za = zip_open(QFile::encodeName(p("g.zip")).constData(), ZIP_RDONLY, &error);
  ASSERT_TRUE(za);
  ASSERT_EQ(zip_get_num_entries(za, 0), 1);
  // 0x94 and 0xE1 are ö and ß in code page 850. The literal is split because the e after \xE1
  // would otherwise be read as a further hex digit.
  EXPECT_STREQ(zip_get_name(za, 0, ZIP_FL_ENC_RAW), "Gr\x94\xE1" "e.w56");
  zip_discard(za);
  QString name;
  EXPECT_EQ(zu.GetSingleEntryName(p("g.zip"), password, name), 1);
  EXPECT_EQ(name, size);
  ASSERT_EQ(zu.Unzip(p("g.zip"), p("T"), password), 0);
  EXPECT_EQ(readFile(p("T/") + size), "g");

  // The first name is in code page 850 bytes, the second in UTF-8. The 2 in the second keeps the
  // two extracted files apart.
  ASSERT_TRUE(writeRawArchive(p("dos.zip"), {{"Gr\x81\xE1" "e.w56", "d"}, {"Gr\xC3\xBC\xC3\x9F" "e2.w56", "u"}}));
  ASSERT_EQ(zu.Unzip(p("dos.zip"), p("T"), ""), 0);
  EXPECT_EQ(readFile(p("T/") + QString::fromUtf8("Grüße.w56")), "d");
  EXPECT_EQ(readFile(p("T/") + QString::fromUtf8("Grüße2.w56")), "u");
}

// Without kZipAdd the archive is replaced as a whole; with it, the entries already there are kept.
TEST_F(ZipService, FlagsAddReplaceAndReadOnly) {
  ASSERT_TRUE(writeFile(p("one.w56"), "1"));
  ASSERT_TRUE(writeFile(p("two.w56"), "2"));
  ASSERT_EQ(zu.Zip(p("one.w56"), p("g.zgw5"), "", password, TForm_ZipUnzip::kZipAdd), 0);  // missing: created
  ASSERT_EQ(zu.Zip(p("two.w56"), p("g.zgw5"), "", password, TForm_ZipUnzip::kZipAdd), 0);
  EXPECT_EQ(entriesOf(p("g.zgw5")), QStringList({"one.w56", "two.w56"}));
  ASSERT_EQ(zu.Zip(p("two.w56"), p("g.zgw5"), "", password, 0), 0);  // replaced
  EXPECT_EQ(entriesOf(p("g.zgw5")), QStringList({"two.w56"}));

  ASSERT_EQ(zu.Zip(p("one.w56"), p("g.zgw5"), "", password,
                   TForm_ZipUnzip::kZipReadOnly | TForm_ZipUnzip::kZipHidden), 0);
  EXPECT_FALSE(QFileInfo(p("g.zgw5")).permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
  // Adding must work on the read-only archive just made. As kZipReadOnly is not passed this time,
  // the result is writable again.
  ASSERT_EQ(zu.Zip(p("two.w56"), p("g.zgw5"), "", password, TForm_ZipUnzip::kZipAdd), 0);
  EXPECT_TRUE(QFileInfo(p("g.zgw5")).permissions() & QFile::WriteOwner);
  EXPECT_EQ(entriesOf(p("g.zgw5")), QStringList({"one.w56", "two.w56"}));
  ASSERT_EQ(zu.Unzip(p("g.zgw5"), p("T"), password), 0);
  EXPECT_EQ(readFile(p("T/one.w56")), "1");
  EXPECT_EQ(readFile(p("T/two.w56")), "2");
}

TEST_F(ZipService, FailuresReturnTheirCodesAndKeepTheOldArchive) {
  ASSERT_TRUE(writeFile(p("one.w56"), "1"));
  ASSERT_EQ(zu.Zip(p("one.w56"), p("g.zgw5"), "", password, 0), 0);
  const QByteArray before = readFile(p("g.zgw5"));
  ASSERT_TRUE(QDir().mkpath(p("adir")));
  ASSERT_TRUE(writeFile(p("notzip.zip"), "this is not a zip archive"));
  // -2 means that the folder of the source is missing, -21 that the folder is there but the source
  // is not. -20 is an archive that cannot be opened for adding; with flags 0 the old archive would
  // not have to be read at all.
  struct Case {
    const char* what;
    QString source, archive;
    int flags;
    int code;
  } cases[] = {
      {"empty source", "", p("g.zgw5"), 0, -1},
      {"source folder missing", p("nofolder/one.w56"), p("g.zgw5"), 0, -2},
      {"empty archive path", p("one.w56"), "/", 0, -10},
      {"archive is a folder", p("one.w56"), p("adir"), 0, -11},
      {"damaged archive to add to", p("one.w56"), p("notzip.zip"), TForm_ZipUnzip::kZipAdd, -20},
      {"nothing to add", p("missing.w56"), p("g.zgw5"), 0, -21},
      {"nothing to add to an old archive", p("missing.w56"), p("g.zgw5"), TForm_ZipUnzip::kZipAdd, -21},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(zu.Zip(c.source, c.archive, "", password, c.flags), c.code);
    EXPECT_EQ(readFile(p("g.zgw5")), before);
    EXPECT_EQ(readFile(p("notzip.zip")), "this is not a zip archive");
  }
  EXPECT_EQ(QDir(root.path()).entryList({"*.part"}, QDir::Files | QDir::Hidden), QStringList());

  EXPECT_EQ(zu.Unzip("", p("T"), password), -1);
  EXPECT_EQ(zu.Unzip(p("missing.zip"), p("T"), password), -2);
  EXPECT_EQ(zu.Unzip(p("g.zgw5"), "", password), -10);
  EXPECT_EQ(zu.Unzip(p("notzip.zip"), p("T"), password), -20);
  // A wrong password and an empty one give the same code, which differs from the -20 for a file
  // that is no zip archive.
  EXPECT_EQ(zu.Unzip(p("g.zgw5"), p("T"), "wrongpw"), -21);
  EXPECT_EQ(zu.Unzip(p("g.zgw5"), p("T"), ""), -21);
  EXPECT_FALSE(exists("T/one.w56"));
  QString name;
  EXPECT_EQ(zu.GetSingleEntryName("", "", name), -1);
  EXPECT_EQ(zu.GetSingleEntryName(p("missing.zip"), "", name), -2);
  EXPECT_EQ(zu.GetSingleEntryName(p("notzip.zip"), "", name), -20);
}

TEST_F(ZipService, ExtractionNeverWritesOutsideTheTarget) {
  ASSERT_TRUE(QDir().mkpath(p("outside")));
  ASSERT_TRUE(QDir().mkpath(p("T")));
  // A link that is already in the target: the name linked/evil.txt looks harmless, yet writing it
  // would land in outside.
  ASSERT_TRUE(QFile::link(p("outside"), p("T/linked")));
  // Where a case has two entries, the good one comes first. It must not be written either, so the
  // names have to be checked before the first file is made.
  struct Case {
    const char* what;
    std::vector<RawEntry> entries;
  } cases[] = {
      {"parent folder", {{"good.txt", "g"}, {"../evil.txt", "e"}}},
      {"parent inside a path", {{"good.txt", "g"}, {"a/../../evil.txt", "e"}}},
      {"backslashes", {{"good.txt", "g"}, {"..\\evil.txt", "e"}}},
      {"absolute path", {{"good.txt", "g"}, {"/tmp/evil.txt", "e"}}},
      {"drive letter", {{"good.txt", "g"}, {"C:\\evil.txt", "e"}}},
      {"link entry", {{"good.txt", "g"}, {"lnk", "/etc/passwd", true}}},
      {"through a link in the target", {{"linked/evil.txt", "e"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(writeRawArchive(p("bad.zip"), c.entries));
    EXPECT_EQ(zu.Unzip(p("bad.zip"), p("T"), ""), -21);
    EXPECT_FALSE(exists("T/good.txt")) << "refused before anything was written";
    // Seen from T, both ../evil.txt and a/../../evil.txt lead to evil.txt in the data root.
    EXPECT_FALSE(exists("evil.txt"));
    EXPECT_FALSE(exists("T/lnk"));
    EXPECT_TRUE(QDir(p("outside")).isEmpty());
    QString name;
    // Reading a name does not judge it: an archive that Unzip refuses still reports its one entry.
    if (c.entries.size() == 1) EXPECT_EQ(zu.GetSingleEntryName(p("bad.zip"), "", name), 1);
  }
  // Backslash separators from other systems are folders, not names.
  ASSERT_TRUE(writeRawArchive(p("win.zip"), {{"B\\sub\\x.w56", "x"}}));
  EXPECT_EQ(zu.Unzip(p("win.zip"), p("T"), ""), 0);
  EXPECT_EQ(readFile(p("T/B/sub/x.w56")), "x");
}

TEST_F(ZipService, ArchivesInterchangeWith7zInBothDirections) {
  const QString sevenZip = QStandardPaths::findExecutable("7z");
  if (sevenZip.isEmpty()) GTEST_SKIP() << "7z is not installed";
  makeFolderB();
  // Merges error output into the listing, so that a failed check can print everything 7z said.
  auto run7z = [&](const QStringList& args) {
    QProcess proc;
    proc.setProcessChannelMode(QProcess::MergedChannels);
    proc.start(sevenZip, args);
    EXPECT_TRUE(proc.waitForFinished(60000));
    return std::make_pair(proc.exitCode(), QString::fromLocal8Bit(proc.readAll()));
  };

  // Ours, read by 7z: AES-256 on every file, the same bytes back.
  ASSERT_EQ(zu.Zip(p("A/B"), p("ours.zgw5"), "", password, 0), 0);
  const auto [listCode, listing] = run7z({"l", "-slt", "-p" + password, p("ours.zgw5")});
  ASSERT_EQ(listCode, 0) << listing.toStdString();
  // One hit for each of the three files in B; the folder entries add none.
  EXPECT_EQ(listing.count("Method = AES-256"), 3) << listing.toStdString();
  EXPECT_EQ(listing.count("Encrypted = +"), 3) << listing.toStdString();
  const auto [xCode, xOut] = run7z({"x", "-y", "-p" + password, "-o" + p("by7z"), p("ours.zgw5")});
  ASSERT_EQ(xCode, 0) << xOut.toStdString();
  EXPECT_EQ(filesBelow(p("by7z/B")), filesBelow(p("A/B")));

  // 7z's AES archive, read by us; the password decides.
  const auto [aCode, aOut] = run7z({"a", "-tzip", "-mem=AES256", "-p" + password, p("theirs.zip"), p("A/B")});
  ASSERT_EQ(aCode, 0) << aOut.toStdString();
  EXPECT_EQ(zu.Unzip(p("theirs.zip"), p("wrong"), "falsch"), -21);
  EXPECT_TRUE(filesBelow(p("wrong")).empty());
  ASSERT_EQ(zu.Unzip(p("theirs.zip"), p("byus"), password), 0);
  EXPECT_EQ(filesBelow(p("byus/B")), filesBelow(p("A/B")));

  // 7-Zip's AES entries carry no CRC, only an HMAC: a changed byte of a
  // stored entry must still fail.
  const auto [sCode, sOut] = run7z({"a", "-tzip", "-mx=0", "-mem=AES256", "-p" + password, p("stored.zip"),
                                    p("A/B/sub/y.bin")});
  ASSERT_EQ(sCode, 0) << sOut.toStdString();
  ASSERT_EQ(zu.Unzip(p("stored.zip"), p("st"), password), 0);
  EXPECT_EQ(readFile(p("st/y.bin")), readFile(p("A/B/sub/y.bin")));
  QByteArray damaged = readFile(p("stored.zip"));
  // y.bin holds 100000 bytes stored without compression, so the middle of the archive lies in its
  // data. With nothing to decompress, the change shows only in the HMAC.
  damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x01);
  ASSERT_TRUE(writeFile(p("damaged.zip"), damaged));
  EXPECT_EQ(zu.Unzip(p("damaged.zip"), p("dm"), password), -21);
  // The HMAC covers the whole entry and can be judged only after its last byte, so nothing written
  // before that may remain.
  EXPECT_FALSE(exists("dm/y.bin"));
}

TEST_F(ZipService, OverlappingCallsFromThreadsAreSerialised) {
  // A caller holding the lock sees its own temporary folder, however often
  // another thread sets a different one.
  std::atomic<bool> stop{false};
  std::thread other([&] {
    while (!stop) zu.SetTempFolder(p("TMP/other/"));
  });
  int kept = 0;
  for (int i = 0; i < 100; ++i) {
    // The other thread calls SetTempFolder without Lock(), so SetTempFolder has to take the lock
    // itself. Here it is called with the lock held, and it must let the same thread in again or
    // the test would hang.
    auto lock = zu.Lock();
    ASSERT_EQ(zu.SetTempFolder(p("TMP/mine/")), 0);
    std::this_thread::yield();
    if (zu.TempFolder == p("TMP/mine/")) ++kept;
  }
  // Must come before join(), because the other thread loops until it sees the flag.
  stop = true;
  other.join();
  EXPECT_EQ(kept, 100);

  // Zips, unzips and locks on several threads all come out whole.
  std::vector<std::thread> threads;
  std::vector<int> ok(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      const QString dir = p(QString("w%1/").arg(t));
      const QByteArray content = randomBytes(20000, 10 + t);
      bool good = writeFile(dir + "in.bin", content);
      for (int i = 0; i < 5 && good; ++i) {
        // The threads share zu and its TempFolder but use their own folders and seeds, so mixed-up
        // temporary files would show as wrong content.
        good = zu.Zip(dir + "in.bin", dir + "a.zip", "", password, 0) == 0 &&
               zu.Unzip(dir + "a.zip", dir + "out", password) == 0 && readFile(dir + "out/in.bin") == content &&
               zu.LockFile(dir + "in.bin", dir + "l") == 0 && zu.UnlockFile(dir + "l", dir + "u") == 0 &&
               readFile(dir + "u") == content;
      }
      ok[t] = good;
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(ok, std::vector<int>(4, 1));
}

namespace {

// Rewrites the declared uncompressed size of every entry (local header and
// central directory) as a lying archive would carry it.
bool understateSizes(const QString& path, quint32 size) {
  QByteArray z = readFile(path);
  // Lowest byte first, as zip headers store numbers: 1000 becomes E8 03 00 00.
  auto put32 = [&z](qsizetype at, quint32 v) {
    for (int i = 0; i < 4; ++i) z[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  int patched = 0;
  // 46 bytes is the fixed part of a central directory record. The uncompressed size is at offset
  // 22 of a local header and at offset 24 of a central record.
  for (qsizetype i = 0; i + 46 <= z.size(); ++i) {
    if (z.mid(i, 4) == QByteArray("PK\x03\x04", 4)) {
      put32(i + 22, size);
      ++patched;
    } else if (z.mid(i, 4) == QByteArray("PK\x01\x02", 4)) {
      put32(i + 24, size);
      ++patched;
    }
  }
  // At least two patches, as an entry has both a local header and a central record.
  return patched >= 2 && writeFile(path, z);
}

}  // namespace

// Archives that unpack to far more than they take: every bound refuses the
// call with -21 and leaves the target as it was, new folders included.
TEST_F(ZipService, ExtractionIsBoundedAndABreachLeavesNothingBehind) {
  using platform::SettingKey::UnzipMaxEntries;
  using platform::SettingKey::UnpackMaxFileBytes;
  using platform::SettingKey::UnzipMaxTotalBytes;
  const QByteArray fourMegabytes(4 << 20, '\0');  // deflates to a few KB
  // Two files of 4194304 bytes break the total of 6000000, which one alone would not; one breaks
  // 1000000 for a single entry; three entries break a count of 2. The lying archive declares 2 *
  // 1000 bytes, far below its bound, so it can be stopped only by counting the bytes that really
  // come out.
  struct Case {
    const char* what;
    QString key;
    QString limit;
    std::vector<RawEntry> entries;
    bool lie = false;  // declared sizes understated
  } cases[] = {
      {"total", UnzipMaxTotalBytes, "6000000", {{"a.txt", "a"}, {"sub/b.bin", fourMegabytes}, {"c.bin", fourMegabytes}}},
      {"one entry", UnpackMaxFileBytes, "1000000", {{"a.txt", "a"}, {"sub/b.bin", fourMegabytes}}},
      {"entry count", UnzipMaxEntries, "2", {{"a.txt", "a"}, {"b.txt", "b"}, {"sub/c.txt", "c"}}},
      {"declared sizes that lie", UnzipMaxTotalBytes, "1000000", {{"a.txt", "a"}, {"sub/b.bin", fourMegabytes}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto& settings = platform::Settings::instance();
    ASSERT_TRUE(writeRawArchive(p("bomb.zip"), c.entries));
    if (c.lie) ASSERT_TRUE(understateSizes(p("bomb.zip"), 1000));
    // The archive itself stays small, so its size on disk gives no hint of what it unpacks to.
    ASSERT_LT(QFileInfo(p("bomb.zip")).size(), 64 * 1024);
    ASSERT_TRUE(writeFile(p("T/a.txt"), "old"));
    settings.setValue(c.key, c.limit);
    EXPECT_EQ(zu.Unzip(p("bomb.zip"), p("T"), ""), -21);
    // Neither fresh nor T inside it exists yet; if the call makes them, it has to take both away
    // again.
    EXPECT_EQ(zu.Unzip(p("bomb.zip"), p("fresh/T"), ""), -21);
    // a.txt comes before the large entries, so it would already be overwritten if files were put
    // in place one by one without a way back.
    EXPECT_EQ(filesBelow(p("T")), (std::map<QString, QByteArray>{{"a.txt", "old"}}));
    EXPECT_FALSE(exists("T/sub")) << "a folder made for the archive is taken away again";
    EXPECT_FALSE(exists("fresh"));
    // Under the default bounds the same archive (when it tells the truth)
    // unpacks whole.
    settings.setValue(c.key, platform::Settings::defaultValue(c.key));
    if (!c.lie) {
      EXPECT_EQ(zu.Unzip(p("bomb.zip"), p("T"), ""), 0);
      EXPECT_EQ(readFile(p("T/a.txt")), "a");
    } else {
      EXPECT_EQ(zu.Unzip(p("bomb.zip"), p("T"), ""), -21) << "more bytes than declared";
      EXPECT_EQ(readFile(p("T/a.txt")), "old");
    }
    // A successful unpack leaves T/sub behind, and the next case expects that folder to be absent.
    ASSERT_TRUE(QDir(p("T")).removeRecursively());
  }
}
