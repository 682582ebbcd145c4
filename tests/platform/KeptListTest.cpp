/*
 * Checks how a KeptList guards a list file on disk between Read and Write, using real files in
 * temporary folders. Read ties the object to a path and splits the file into lines; Write then
 * replaces the file only if it is still in the state that Read met. A file over the size bound, or
 * one the caller rejects with DoesNotFit, moves to a free name beside the path, which clears the
 * way for a new list. Each case uses a fresh KeptList, so no state carries over except what lies
 * on disk.
 */
#include "common/TempDir.h"
#include "common/UnreadableFiles.h"
#include "platform/KeptList.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <vector>

using platform::KeptList;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

const QByteArray kUsers = "a\r\nb\r\n";
const QStringList kNew = {"x", "y"};

// QDir::System makes the listing include entries that are not regular files, such as broken links;
// sorting by name lets the result be compared with a fixed list.
QStringList folderNames(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

TEST(KeptList, WritesOnlyOverWhatItHasRead) {
  QTemporaryDir dir;
  const QString path = dir.filePath("L.ini");
  struct Case {
    const char* what;
    // Doubles as the expected result of Read: a missing file gives false, yet a later Write may
    // still create it.
    bool fileThere;
    // Between the read and the write.
    std::function<void(KeptList&)> meanwhile;
    bool written;
  };
  const std::vector<Case> cases = {
      {"read, unchanged", true, [](KeptList&) {}, true},
      {"not there, still not there", false, [](KeptList&) {}, true},
      {"forgotten (read again before any write)", true, [](KeptList& l) { l.Forget(); }, false},
      {"replaced by another file since", true,
       [&](KeptList&) {
         ASSERT_TRUE(writeFile(path + ".new", "other\r\n"));
         // The C rename replaces an existing target in one step, whereas QFile::rename refuses
         // when the target exists.
         ASSERT_EQ(::rename(QFile::encodeName(path + ".new").constData(), QFile::encodeName(path).constData()), 0);
       },
       false},
      {"moved away and put back (a restore that rolls back)", true,
       [&](KeptList&) {
         // The path is empty for a moment, but the same file returns with its content untouched,
         // so the write must still pass.
         ASSERT_TRUE(QFile::rename(path, path + ".alt"));
         ASSERT_TRUE(QFile::rename(path + ".alt", path));
       },
       true},
      {"rewritten in place since", true, [&](KeptList&) { ASSERT_TRUE(writeFile(path, "a\r\nc\r\n")); }, false},
      {"put there since", false, [&](KeptList&) { ASSERT_TRUE(writeFile(path, "other\r\n")); }, false},
  };
  for (const Case& c : cases) {
    QFile::remove(path);
    if (c.fileThere) ASSERT_TRUE(writeFile(path, kUsers)) << c.what;
    KeptList list;
    QStringList lines;
    EXPECT_EQ(list.Read(path, lines), c.fileThere) << c.what;
    if (c.fileThere) EXPECT_EQ(lines, QStringList({"a", "b"})) << c.what;
    c.meanwhile(list);
    // Taken after the interference, so a refused write is measured against what the other party
    // left: "a\r\nc\r\n" in the in-place case, not kUsers.
    const QByteArray before = readFile(path);
    EXPECT_EQ(list.Write(kNew), c.written) << c.what;
    EXPECT_EQ(readFile(path), c.written ? QByteArray("x\r\ny\r\n") : before) << c.what;
    EXPECT_TRUE(list.Problem().isEmpty()) << c.what;
    // A list written by it stays its own: the next write goes through.
    if (c.written) EXPECT_TRUE(list.Write({"z"})) << c.what;
  }
  // Without a Read there is no path or known state to write over.
  KeptList never;
  EXPECT_FALSE(never.Write(kNew));
}

TEST(KeptList, AFileItCannotReadIsLeftAndOneOverItsBoundIsKeptAside) {
  for (const testsupport::UnreadableCase& c : testsupport::unreadableCases()) {
    QTemporaryDir dir;
    const QString path = dir.filePath("L.ini");
    ASSERT_TRUE(c.place(path, kUsers, 1024)) << c.what;
    const QFileInfo placed(path);
    // Read before the list is touched, since an oversized file no longer lies at this path
    // afterwards.
    const qint64 size = placed.size();
    KeptList list;
    QStringList lines;
    EXPECT_FALSE(list.Read(path, lines, 1024)) << c.what;
    EXPECT_TRUE(lines.isEmpty()) << c.what;
    EXPECT_TRUE(list.Problem().contains(path)) << c.what;
    const bool written = list.Write(kNew);
    if (c.regularFile) {
      // Too large to be a list: kept whole under another name, and the new
      // list takes its place.
      EXPECT_EQ(list.state(), KeptList::State::KeptAside) << c.what;
      EXPECT_EQ(list.AsideName(), path + ".unbrauchbar") << c.what;
      EXPECT_EQ(QFileInfo(list.AsideName()).size(), size) << c.what;
      EXPECT_TRUE(written) << c.what;
      EXPECT_EQ(readFile(path), "x\r\ny\r\n") << c.what;
    } else {
      EXPECT_EQ(list.state(), KeptList::State::CannotRead) << c.what;
      EXPECT_FALSE(written) << c.what;
      // One entry means that neither a set-aside copy nor a temporary file was left behind.
      EXPECT_EQ(folderNames(dir.path()), QStringList({"L.ini"})) << c.what;
      EXPECT_EQ(QFileInfo(path).isSymLink(), placed.isSymLink()) << c.what;
      EXPECT_FALSE(QFileInfo(path).isFile()) << c.what;
    }
  }
}

TEST(KeptList, AMisfitIsKeptAsideWithoutReplacingAnEarlierOne) {
  QTemporaryDir dir;
  const QString path = dir.filePath("L.ini");
  ASSERT_TRUE(writeFile(path + ".unbrauchbar", "earlier\r\n"));
  // With the plain suffix taken, the first round ends at 2 and the second at 3. The second round's
  // file overwrites the list written by the first.
  for (const QByteArray& content : {QByteArray("first\r\n"), QByteArray("second\r\n")}) {
    ASSERT_TRUE(writeFile(path, content));
    KeptList list;
    QStringList lines;
    ASSERT_TRUE(list.Read(path, lines));
    list.DoesNotFit();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(readFile(list.AsideName()), content);
    EXPECT_TRUE(list.Problem().contains(QFileInfo(list.AsideName()).fileName()));
    EXPECT_TRUE(list.Write(kNew));
  }
  EXPECT_EQ(readFile(path + ".unbrauchbar"), "earlier\r\n");
  EXPECT_EQ(readFile(path + ".unbrauchbar2"), "first\r\n");
  EXPECT_EQ(readFile(path + ".unbrauchbar3"), "second\r\n");
  EXPECT_EQ(readFile(path), "x\r\ny\r\n");
}
