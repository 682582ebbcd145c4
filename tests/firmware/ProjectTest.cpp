// Firmware project files: built from a work folder, reopened, and refused
// when damaged, locked with another password or carrying entries that would
// leave the work folder.
#include "common/SyncTrace.h"
#include "common/TempDir.h"
#include "common/UnreadableFiles.h"
#include "firmware/FirmwareProject.h"
#include "model/ProgramCrc.h"
#include "model/UnitZipUnzip.h"
#include "platform/Settings.h"
#include "platform/TextList.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <zip.h>

using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Every path lies below one temporary data root, so tests share no files. The work folder holds
// the loose contents of a project; the second folder holds the archive in passing and must be
// empty after each call.
class FirmwareProjectFile : public ::testing::Test {
 protected:
  QString p(const QString& rel) const { return root.path() + "/" + rel; }
  // The closing slash matters: the tests and the functions under test append file names directly.
  QString work() const { return p("TMP/HEX/"); }
  QString zipf() const { return p("TMP/APFLZipUnzip/"); }
  // An assertion that fails in here leaves only this helper, not the test that called it. The file
  // in a subfolder makes sure that folders survive packing too.
  void fillWork() {
    ASSERT_TRUE(writeFile(work() + "MAP.BIN", QByteArray(5000, 'M') + "0000ABCD"));
    ASSERT_TRUE(writeFile(work() + "HAP.BIN", QByteArray(7000, 'H') + "0000DCBA"));
    ASSERT_TRUE(writeFile(work() + "docs/manual.pdf", "%PDF-1.4"));
  }
  // Lists the top level only, folders included and sorted by name, so "docs" stands for everything
  // inside it.
  QStringList workEntries() const {
    QStringList out;
    QDir d(work());
    for (const QFileInfo& fi : d.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
      out << fi.fileName();
    return out;
  }
  // A locked archive made by hand (names and password as given).
  void makeProject(const QString& file, const std::vector<std::pair<const char*, QByteArray>>& entries,
                   const QString& password) {
    const QString arc = p("raw.zip");
    int error = 0;
    zip_t* za = zip_open(QFile::encodeName(arc).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(za, nullptr);
    for (const auto& [name, content] : entries) {
      // With 0 as the last argument libzip neither copies nor frees the buffer. It is read during
      // zip_close, so the entries must live until then.
      zip_source_t* zs = zip_source_buffer(za, content.constData(), zip_uint64_t(content.size()), 0);
      // The name is stored as given, which lets a test build an entry such as "../../outside.txt".
      const zip_int64_t i = zip_file_add(za, name, zs, ZIP_FL_ENC_RAW);
      ASSERT_GE(i, 0);
      if (!password.isEmpty())
        zip_file_set_encryption(za, zip_uint64_t(i), ZIP_EM_AES_256, password.toUtf8().constData());
    }
    ASSERT_EQ(zip_close(za), 0);
    TForm_ZipUnzip zu;
    // Adds the outer lock with a matching CRC. Such a file passes the first check, so a refusal
    // must come from the archive inside.
    ASSERT_EQ(zu.LockFile(arc, file), 0);
  }

  testsupport::ScopedDataRoot root;
};

TEST_F(FirmwareProjectFile, BuiltAndReopenedGivesTheSameFilesAndSummary) {
  fillWork();
  // Umlauts and an empty line in the middle are the parts most easily lost when the text is
  // written and read back.
  const QStringList summary = {"Release 5.02", "Ümlaute bleiben", "", "last line"};
  ASSERT_EQ(firmware::PutReadme(work(), summary), 0);
  const QString file = p("HEX/AP/release.s50");
  QDir().mkpath(p("HEX/AP"));
  ASSERT_EQ(firmware::PackProject(work(), zipf(), file), 0);
  EXPECT_TRUE(readFile(file).startsWith("LOCK_V0100 "));
  EXPECT_TRUE(QDir(zipf()).isEmpty());

  const QByteArray map = readFile(work() + "MAP.BIN");
  firmware::EmptyFolder(work());
  // Must be gone afterwards: unpacking clears the work folder first, so files of two projects
  // never mix.
  ASSERT_TRUE(writeFile(work() + "stale.txt", "from an earlier project"));
  ASSERT_EQ(firmware::UnpackProject(file, work(), zipf()), 0);
  EXPECT_EQ(workEntries(), QStringList({"HAP.BIN", "MAP.BIN", "README.TXT", "docs"}));
  EXPECT_EQ(readFile(work() + "MAP.BIN"), map);
  EXPECT_EQ(readFile(work() + "docs/manual.pdf"), QByteArray("%PDF-1.4"));
  QStringList back;
  ASSERT_EQ(firmware::TakeReadme(work(), back), 0);
  EXPECT_EQ(back, summary);
  // Taking the summary also removes its file, leaving only the project's own contents in the work
  // folder.
  EXPECT_FALSE(QFileInfo::exists(work() + "README.TXT"));
  EXPECT_TRUE(QDir(zipf()).isEmpty());
}

TEST_F(FirmwareProjectFile, DamagedOrForeignFilesAreRefusedAndLeaveNothingBehind) {
  fillWork();
  ASSERT_EQ(firmware::PutReadme(work(), {"x"}), 0);
  const QString good = p("good.s50");
  ASSERT_EQ(firmware::PackProject(work(), zipf(), good), 0);
  const QByteArray bytes = readFile(good);

  QByteArray flipped = bytes;
  flipped[bytes.size() / 2] = char(flipped[bytes.size() / 2] ^ 0x10);
  const QString otherPassword = p("other.s50");
  makeProject(otherPassword, {{"README.TXT", "x"}, {"MAP.BIN", "y"}}, "notthepassword");
  const QString escaping = p("escape.s50");
  // From TMP/HEX/ two steps up lead to the data root, so the file would land at outside.txt there.
  // The correct password leaves the entry's name as the only reason for refusal.
  makeProject(escaping, {{"README.TXT", "x"}, {"../../outside.txt", "boo"}},
              platform::Settings::instance().archivePassword());

  struct {
    const char* name;
    QByteArray content;  // empty: use the path as it is
    QString path;
    // -1 means that the file failed as a locked file or could not be read, -2 that the lock was
    // right but the archive inside was refused.
    int expected;
  } cases[] = {
      {"not a project", "PK\x03\x04 just a zip", p("plain.s50"), -1},
      {"one byte changed", flipped, p("flipped.s50"), -1},
      {"cut short", bytes.left(bytes.size() - 100), p("short.s50"), -1},
      {"empty file", QByteArray(), p("empty.s50"), -1},
      {"missing file", QByteArray(), p("nothere.s50"), -1},
      {"wrong archive password", QByteArray(), otherPassword, -2},
      {"entry leaving the work folder", QByteArray(), escaping, -2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Empty content normally means that nothing is written. "empty file" is picked out by its name
    // because it needs a file of zero bytes, while "missing file" must stay absent.
    if (!c.content.isEmpty() || QString(c.name) == "empty file") ASSERT_TRUE(writeFile(c.path, c.content));
    // A leftover planted before each call shows that even a refused project empties the work
    // folder.
    ASSERT_TRUE(writeFile(work() + "left.bin", "old"));
    EXPECT_EQ(firmware::UnpackProject(c.path, work(), zipf()), c.expected);
    EXPECT_TRUE(workEntries().isEmpty());
    EXPECT_TRUE(QDir(zipf()).isEmpty());
  }
  EXPECT_FALSE(QFileInfo::exists(p("TMP/outside.txt")));
  EXPECT_FALSE(QFileInfo::exists(p("outside.txt")));
}

// A project file past its bound, or no plain file at all, is refused like a
// damaged one without being read (nothing lands in the work folders), and so
// is a summary past its bound; the program writes no summary it could not read.
TEST_F(FirmwareProjectFile, FilesPastTheBoundAndNoFilesAreRefusedUnread) {
  fillWork();
  ASSERT_EQ(firmware::PutReadme(work(), {"x"}), 0);
  ASSERT_EQ(firmware::PackProject(work(), zipf(), p("good.s50")), 0);
  const QByteArray project = readFile(p("good.s50"));
  const QByteArray summary = readFile(work() + "README.TXT");
  for (const testsupport::UnreadableCase& c : testsupport::unreadableCases()) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.place(p("big.s50"), project, firmware::MaxProjectBytes()));
    EXPECT_EQ(firmware::UnpackProject(p("big.s50"), work(), zipf()), -1);
    EXPECT_TRUE(workEntries().isEmpty());
    EXPECT_TRUE(QDir(zipf()).isEmpty());

    ASSERT_TRUE(c.place(work() + "README.TXT", summary, firmware::kMaxReadmeBytes));
    // Filled beforehand, so the check below proves that a refused summary clears the caller's
    // list.
    QStringList lines{"old"};
    EXPECT_EQ(firmware::TakeReadme(work(), lines), -3);
    EXPECT_TRUE(lines.isEmpty());
    // Removes the summary placed by this case; otherwise the last one would still be there for the
    // final check that no file was written.
    firmware::EmptyFolder(work());
  }
  // A single line that already fills the bound is refused, and no partial file is left behind.
  EXPECT_EQ(firmware::PutReadme(work(), {QString(firmware::kMaxReadmeBytes, QLatin1Char('x'))}), -3);
  EXPECT_FALSE(QFileInfo::exists(work() + "README.TXT"));
}

TEST_F(FirmwareProjectFile, ProjectWithoutSummaryIsNoProject) {
  makeProject(p("nosummary.s50"), {{"MAP.BIN", "image"}}, platform::Settings::instance().archivePassword());
  // Unpacking succeeds without a summary; only TakeReadme notices the lack. A caller must
  // therefore check both results before treating the file as a project.
  ASSERT_EQ(firmware::UnpackProject(p("nosummary.s50"), work(), zipf()), 0);
  QStringList lines;
  EXPECT_EQ(firmware::TakeReadme(work(), lines), -3);
}

// A saved project replaces an older one only once it is on the disk, and the
// rename is on the disk after: a power loss keeps the one or the other.
TEST_F(FirmwareProjectFile, ASavedProjectIsOnTheDiskBeforeItReplacesTheOlderOne) {
  fillWork();
  ASSERT_EQ(firmware::PutReadme(work(), {"second"}), 0);
  const QString file = p("HEX/AP/release.s50");
  ASSERT_TRUE(writeFile(file, "older project"));
  // The traced run ends with the save itself. The ordinary run goes on to examine the recorded
  // steps, and an empty text means that no sync is missing for release.s50.
  if (testsupport::inTracedRun()) return (void)firmware::PackProject(work(), zipf(), file);
  EXPECT_EQ(testsupport::missingSyncs(testsupport::traceFileSteps(), QStringLiteral("release.s50")), "");
}

TEST_F(FirmwareProjectFile, FailedSaveKeepsTheExistingProject) {
  fillWork();
  ASSERT_EQ(firmware::PutReadme(work(), {"first"}), 0);
  const QString file = p("keep.s50");
  ASSERT_EQ(firmware::PackProject(work(), zipf(), file), 0);
  // The bytes are compared later, since a result of -1 alone would not show that the old file
  // survived.
  const QByteArray before = readFile(file);
  // An empty work folder cannot make a project.
  firmware::EmptyFolder(work());
  EXPECT_EQ(firmware::PackProject(work(), zipf(), file), -1);
  EXPECT_EQ(readFile(file), before);
  // Nor can a target in a folder that does not exist.
  fillWork();
  // PackProject does not create the target's folder; it returns -2 and still clears its archive
  // folder.
  EXPECT_EQ(firmware::PackProject(work(), zipf(), p("no/such/folder/x.s50")), -2);
  EXPECT_TRUE(QDir(zipf()).isEmpty());
}

}  // namespace
