/*
 * Runs functions that delete, copy, rename, trash and empty paths against real files in a
 * temporary directory, checking both the returned code and what is left on disk. A base fixture
 * writes a small tree under "a" before each test. Two more fixtures extend it: one moves the
 * user's data folder, and with it the trash, into that directory, the other adds files that have
 * to survive. Steps inside a test build on each other, since later calls work on what earlier ones
 * left.
 */
#include "common/TempDir.h"
#include "platform/ShellFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

using namespace platform;
using testsupport::readFile;
using testsupport::writeFile;

class ShellFiles : public ::testing::Test {
 protected:
  // Plain joining keeps a trailing slash in rel, which several tests rely on to pass "a/sub/" or
  // "work/" through unchanged.
  QString p(const QString& rel) const { return dir.path() + "/" + rel; }
  // Follows links, so a dangling link counts as not there.
  bool exists(const QString& rel) const { return QFileInfo::exists(p(rel)); }
  void SetUp() override {
    // Each file holds a different digit, so the content found after a copy or move tells which
    // source it came from.
    ASSERT_TRUE(writeFile(p("a/one.txt"), "1"));
    ASSERT_TRUE(writeFile(p("a/two.w56"), "2"));
    ASSERT_TRUE(writeFile(p("a/noext"), "3"));
    ASSERT_TRUE(writeFile(p("a/sub/deep.txt"), "4"));
  }
  // Created anew with each test's fixture object and deleted with its content when that object
  // goes.
  QTemporaryDir dir;
};

// The codes: 1 for deleted, 0 for a missing item in a folder that exists, -1 when the folder
// itself is missing, with or without a wildcard, and -2 for a path the function refuses.
TEST_F(ShellFiles, DeleteCodes) {
  EXPECT_EQ(ShellDeletePath(p("a/missing.txt"), 0), 0);
  EXPECT_EQ(ShellDeletePath(p("nofolder/x.txt"), 0), -1);
  EXPECT_EQ(ShellDeletePath(p("nofolder/*.*"), 0), -1);
  EXPECT_EQ(ShellDeletePath(p("a/one.txt"), 0), 1);
  EXPECT_FALSE(exists("a/one.txt"));
  // A trailing slash is dropped; a folder goes with its content.
  EXPECT_EQ(ShellDeletePath(p("a/sub/"), 0), 1);
  EXPECT_FALSE(exists("a/sub"));
  // The length is refused before the missing item matters: a short missing name gives 0.
  EXPECT_EQ(ShellDeletePath(QString(300, 'x'), 0), -2);
}

TEST_F(ShellFiles, DeleteWildcardFilesOnlyKeepsSubFolders) {
  // With 1 as second argument the pattern takes files only; with 0, as further down, it takes
  // sub-folders too.
  EXPECT_EQ(ShellDeletePath(p("a/*.*"), 1), 1);
  EXPECT_FALSE(exists("a/one.txt"));
  EXPECT_FALSE(exists("a/noext"));  // "*.*" also takes names without a dot
  EXPECT_TRUE(exists("a/sub/deep.txt"));
  // Only "sub" is left to match by now. The folder that holds the pattern is never part of the
  // match, so "a" stays.
  EXPECT_EQ(ShellDeletePath(p("a/*.*"), 0), 1);
  EXPECT_FALSE(exists("a/sub"));
  EXPECT_TRUE(exists("a"));
  // An empty folder's pattern still reaches the delete and succeeds.
  EXPECT_EQ(ShellDeletePath(p("a/*.*"), 0), 1);
}

TEST_F(ShellFiles, DeletePatternMatchesOnlyItsNames) {
  EXPECT_EQ(ShellDeletePath(p("a/*.w56"), 1), 1);
  EXPECT_FALSE(exists("a/two.w56"));
  EXPECT_TRUE(exists("a/one.txt"));
}

TEST_F(ShellFiles, CopyCodes) {
  // The trailing slash is dropped before the comparison, so both paths are equal and the copy
  // counts as done.
  EXPECT_EQ(ShellCopyPath(p("a/one.txt"), p("a/one.txt/"), 0), 1);  // same path
  EXPECT_EQ(ShellCopyPath(p("a/missing"), p("b"), 0), 0);
  EXPECT_EQ(ShellCopyPath(p("nofolder/x"), p("b"), 0), -1);
  EXPECT_EQ(ShellCopyPath(p("a/one.txt"), p("b/c/copy.txt"), 0), 1);  // folders created
  EXPECT_EQ(readFile(p("b/c/copy.txt")), "1");
  // Onto an existing file: overwritten.
  ASSERT_TRUE(writeFile(p("b/c/copy.txt"), "old"));
  // The target held "old" and the source holds "2", so reading "2" afterwards proves the
  // replacement.
  EXPECT_EQ(ShellCopyPath(p("a/two.w56"), p("b/c/copy.txt"), 0), 1);
  EXPECT_EQ(readFile(p("b/c/copy.txt")), "2");
}

TEST_F(ShellFiles, CopyFoldersAndWildcards) {
  // The target name stands for the folder itself: the content lands in "copy/sub", not in
  // "copy/a/sub".
  EXPECT_EQ(ShellCopyPath(p("a"), p("copy"), 0), 1);
  EXPECT_EQ(readFile(p("copy/sub/deep.txt")), "4");
  // The flag works as for deleting: 1 leaves sub-folders out, 0 below brings them along with their
  // content.
  EXPECT_EQ(ShellCopyPath(p("a/*.*"), p("flat"), 1), 1);
  EXPECT_TRUE(exists("flat/one.txt"));
  EXPECT_FALSE(exists("flat/sub"));
  EXPECT_EQ(ShellCopyPath(p("a/*.*"), p("all"), 0), 1);
  EXPECT_TRUE(exists("all/sub/deep.txt"));
  // A folder copied into itself is refused, not looped.
  EXPECT_EQ(ShellCopyPath(p("a"), p("a/sub"), 0), -2);
}

TEST_F(ShellFiles, RenameCodes) {
  EXPECT_EQ(ShellRenamePath(p("a/one.txt/"), p("a/one.txt")), 1);
  EXPECT_EQ(ShellRenamePath(p("nofolder/x"), p("y")), 0);  // never -1 for a missing folder
  EXPECT_EQ(ShellRenamePath(p("a/one.txt"), p("a/ONE.txt")), 1);  // case differs: renamed
  EXPECT_TRUE(exists("a/ONE.txt"));
  // Unlike a copy, a rename does not create the target's folder.
  EXPECT_EQ(ShellRenamePath(p("a/ONE.txt"), p("nofolder/x.txt")), -1);
  EXPECT_EQ(ShellRenamePath(p("a/sub"), p("a/sub2")), 1);
  EXPECT_TRUE(exists("a/sub2/deep.txt"));
}

TEST_F(ShellFiles, MoveToTrashOfMissingPathFails) {
  // The folder exists and only the item is missing; its neighbour one.txt must not be touched by
  // the failed move.
  EXPECT_FALSE(MoveToTrash(p("a/missing")));
  EXPECT_TRUE(exists("a/one.txt"));
}

// A rename with a name the user chose never replaces what has that name.
TEST_F(ShellFiles, RenameWithoutReplacingLeavesAnExistingNameAlone) {
  // Different contents in the two files make a swap or replacement visible, and the "inner" folder
  // does the same for "Ordner".
  ASSERT_TRUE(writeFile(p("a/Foto.bmp"), "foto"));
  ASSERT_TRUE(writeFile(p("a/Bild.bmp"), "bild"));
  ASSERT_TRUE(QDir().mkpath(p("a/Ordner/inner")));
  struct Case {
    const char* from;
    const char* to;
    int code;
  } const cases[] = {
      {"a/Bild.bmp", "a/Foto.bmp", -2},  // a file of that name
      {"a/Bild.bmp", "a/sub", -2},       // a folder of that name
      {"a/sub", "a/Ordner", -2},         // a folder onto a folder
      {"a/sub", "a/Foto.bmp", -2},       // a folder onto a file
      {"a/missing", "a/x", 0},
      {"a/Bild.bmp", "nofolder/x.bmp", -1},
  };
  // Each case has to leave the tree as it was, so all of them share one tree, and the full check
  // after each names the case that changed something.
  for (const Case& c : cases) {
    EXPECT_EQ(ShellRenamePathNoReplace(p(c.from), p(c.to)), c.code) << c.from << " -> " << c.to;
    EXPECT_EQ(readFile(p("a/Foto.bmp")), "foto") << c.from << " -> " << c.to;
    EXPECT_EQ(readFile(p("a/Bild.bmp")), "bild") << c.from << " -> " << c.to;
    EXPECT_EQ(readFile(p("a/sub/deep.txt")), "4") << c.from << " -> " << c.to;
    EXPECT_TRUE(QFileInfo(p("a/Ordner/inner")).isDir()) << c.from << " -> " << c.to;
  }
  EXPECT_EQ(ShellRenamePathNoReplace(p("a/Bild.bmp"), p("a/bild.bmp")), 1);  // its own name in other case
  EXPECT_EQ(readFile(p("a/bild.bmp")), "bild");
  // The refusals above come from the taken name, not from the source being a folder: with a free
  // name the same folder moves.
  EXPECT_EQ(ShellRenamePathNoReplace(p("a/sub"), p("a/sub2")), 1);
  EXPECT_EQ(readFile(p("a/sub2/deep.txt")), "4");
}

// The desktop's trash of a temporary user, on the file system of the items.
class Trash : public ShellFiles {
 protected:
  // The base tree comes first, then the variable that the desktop rules use to find the user's
  // trash. It has to be set before the first move.
  void SetUp() override {
    ShellFiles::SetUp();
    qputenv("XDG_DATA_HOME", QFile::encodeName(p("share")));
  }
  // The variable belongs to the whole process, so it is put back before the temporary directory it
  // points into is deleted.
  void TearDown() override { qputenv("XDG_DATA_HOME", oldDataHome_); }
  QString trash(const QString& rel) const { return p("share/Trash/" + rel); }
  // Hidden and system entries count as well, so a leftover temporary file or dangling link cannot
  // go unnoticed. A missing folder gives an empty list.
  QStringList entries(const QString& rel) const {
    return QDir(trash(rel)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  }
  // The move, with a bound: one that does not end fails the whole run here
  // rather than holding it.
  bool boundedMove(const QString& path) {
    // The detached thread holds its own share of the promise and its own copy of the path, so it
    // never refers to this stack frame.
    auto done = std::make_shared<std::promise<bool>>();
    std::future<bool> result = done->get_future();
    std::thread([done, path] { done->set_value(MoveToTrash(path)); }).detach();
    if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      std::fprintf(stderr, "moving %s to the trash did not end within 10 s\n", qPrintable(path));
      // Ends the process without running destructors or exit handlers while the stuck thread is
      // still at work.
      std::_Exit(1);
    }
    return result.get();
  }
  // Read while the fixture is constructed, thus before SetUp overwrites the variable.
  QByteArray oldDataHome_ = qgetenv("XDG_DATA_HOME");
};

TEST_F(Trash, AnItemGoesWithItsRecordAndTheSameNameAgainGetsAnotherOne) {
  ASSERT_TRUE(boundedMove(p("a/one.txt")));
  ASSERT_TRUE(writeFile(p("a/one.txt"), "again"));
  ASSERT_TRUE(boundedMove(p("a/one.txt")));
  ASSERT_TRUE(boundedMove(p("a/sub")));
  EXPECT_FALSE(exists("a/one.txt"));
  EXPECT_FALSE(exists("a/sub"));
  EXPECT_EQ(readFile(trash("files/one.txt")), "1");
  EXPECT_EQ(readFile(trash("files/sub/deep.txt")), "4");
  QStringList files = entries("files");
  // Expected are one.txt, sub and one name chosen by the move. Taking the two known names out
  // leaves the chosen one, so the test does not depend on how it is formed.
  ASSERT_EQ(files.size(), 3) << files.join(' ').toStdString();
  files.removeAll(QStringLiteral("one.txt"));
  QStringList second = files;
  second.removeAll(QStringLiteral("sub"));
  ASSERT_EQ(second.size(), 1);
  EXPECT_EQ(readFile(trash("files/" + second[0])), "again");
  // Each entry has its record, with the original place URL-escaped.
  for (const QString& f : entries("files")) {
    const QByteArray record = readFile(trash("info/" + f + ".trashinfo"));
    EXPECT_TRUE(record.startsWith("[Trash Info]\nPath=")) << f.toStdString();
    EXPECT_TRUE(record.contains("\nDeletionDate=")) << f.toStdString();
  }
  // The folder is resolved because the temporary path may run through a link, and only the folder,
  // since one.txt itself is gone and would resolve to nothing. Slashes stay unescaped, and the
  // closing line break proves that nothing follows the name.
  EXPECT_TRUE(readFile(trash("info/one.txt.trashinfo")).contains("Path=" + QFile::encodeName(QDir(p("a")).canonicalPath()).toPercentEncoding("/") + "/one.txt\n"));
}

// Where the trash cannot take an item, the move says so at once and the item
// stays whole where it was; nothing is left half in the trash.
TEST_F(Trash, ATrashThatCannotTakeTheItemRefusesAtOnce) {
  // The letter takes two bytes in UTF-8, so 123 of them make 246. The ten bytes of ".trashinfo"
  // bring that to 256, one above the usual limit of 255 for a file name, while the item itself can
  // still be created.
  const QString longName = QString(123, QChar(0xE4));  // 246 bytes: no room for ".trashinfo"
  struct Case {
    const char* what;
    QString item;
    // Runs after the clean-up and after the item is written, so it only has to spoil the trash.
    std::function<void()> arrange;
  } const cases[] = {
      {"a name too long for its record", "a/" + longName, [] {}},
      {"the record folder is a file", "a/one.txt",
       [this] { ASSERT_TRUE(writeFile(trash("info"), "x")); }},
      {"the record folder is a link to elsewhere", "a/one.txt",
       [this] {
         ASSERT_TRUE(QDir().mkpath(p("elsewhere")));
         ASSERT_TRUE(QFile::link(p("elsewhere"), trash("info")));
       }},
      {"the user's data folder is a file", "a/one.txt",
       [this] {
         // The loop has just created this folder with "files" in it, so it must go before a file
         // can take its name.
         ASSERT_TRUE(QDir(p("share")).removeRecursively());
         ASSERT_TRUE(writeFile(p("share"), "x"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous case may have left "share" as a folder or as a file; each of the two calls
    // deals with one of these.
    QDir(p("share")).removeRecursively();
    QFile::remove(p("share"));
    QFile::remove(p("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(trash("files")));
    ASSERT_TRUE(writeFile(p(c.item), "item"));
    c.arrange();
    EXPECT_FALSE(boundedMove(p(c.item)));
    EXPECT_EQ(readFile(p(c.item)), "item");
    // Some cases put a file in place of a folder or remove it, so only folders that stand are
    // listed.
    if (QFileInfo(trash("files")).isDir()) EXPECT_TRUE(entries("files").isEmpty());
    if (QFileInfo(trash("info")).isDir()) EXPECT_TRUE(entries("info").isEmpty());
    EXPECT_TRUE(QDir(p("elsewhere")).isEmpty());
  }
}

// A work folder emptied or removed by the program: whatever links stand at
// it or inside it, only entries of the folder itself go, never what a link
// points to. "outside" stands for the user's own files beside the data root.
class WorkFolders : public ShellFiles {
 protected:
  // The outside files lie on two levels, so a deletion that follows a link shows whether it takes
  // the top or goes deeper.
  void SetUp() override {
    ShellFiles::SetUp();
    ASSERT_TRUE(writeFile(p("outside/keep.txt"), "mine"));
    ASSERT_TRUE(writeFile(p("outside/sub/deep.txt"), "mine too"));
  }
  bool outsideWhole() const {
    return readFile(p("outside/keep.txt")) == "mine" && readFile(p("outside/sub/deep.txt")) == "mine too";
  }
  // The target need not exist, which is how a dangling link is made.
  bool link(const QString& target, const QString& at) const { return QFile::link(p(target), p(at)); }
  // A link to an empty folder would pass a listing alone, hence the first check. Hidden and system
  // entries are listed so that leftovers such as ".hidden" or a dangling link count.
  bool isEmptyRealFolder(const QString& rel) const {
    return IsRealFolder(p(rel)) && QDir(p(rel)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                          QDir::NoDotAndDotDot).isEmpty();
  }
};

TEST_F(WorkFolders, EmptyingLeavesAnEmptyRealFolderAndNeverFollowsALink) {
  struct Case {
    const char* what;
    // Returns whether the starting state could be built, so a failed set-up is not taken for a
    // failed emptying.
    std::function<bool()> make;
  };
  const std::vector<Case> cases = {
      {"a link to a folder in the work folder's place", [this] { return link("outside", "work"); }},
      {"a link to a file in its place", [this] { return link("outside/keep.txt", "work"); }},
      {"a dangling link in its place", [this] { return link("nowhere", "work"); }},
      {"a file in its place", [this] { return writeFile(p("work"), "x"); }},
      {"no folder yet", [] { return true; }},
      {"links to a folder and a file inside, beside files and a sub-folder",
       [this] {
         return writeFile(p("work/a.w56"), "1") && writeFile(p("work/.hidden"), "2") &&
                writeFile(p("work/sub/b.w56"), "3") && link("outside", "work/to-folder") &&
                link("outside/keep.txt", "work/to-file") && link("outside", "work/sub/deeper-link");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the last case left; in the first round nothing is there, which also counts as
    // success.
    ASSERT_TRUE(RemoveWorkFolder(p("work")));
    ASSERT_TRUE(c.make());
    // The slash matters: the system resolves "work/" through a link to its target, so the function
    // must look at the name without it.
    EXPECT_TRUE(EmptyWorkFolder(p("work/")));
    EXPECT_TRUE(isEmptyRealFolder("work"));
    EXPECT_TRUE(outsideWhole());
  }
}

TEST_F(WorkFolders, RemovingTakesALinkAsALinkAndAFolderWithItsContents) {
  ASSERT_TRUE(link("outside", "linked"));
  EXPECT_TRUE(RemoveWorkFolder(p("linked")));
  // Asks for the link itself, as exists() would also say no for a link left behind after its
  // target was deleted.
  EXPECT_FALSE(QFileInfo(p("linked")).isSymLink());
  EXPECT_TRUE(outsideWhole());

  ASSERT_TRUE(writeFile(p("real/a.txt"), "1"));
  ASSERT_TRUE(link("outside", "real/sub-link"));
  EXPECT_TRUE(RemoveWorkFolder(p("real")));
  EXPECT_FALSE(exists("real"));
  EXPECT_TRUE(outsideWhole());
  EXPECT_TRUE(RemoveWorkFolder(p("real")));  // nothing there: nothing to do
}

TEST_F(WorkFolders, AWildcardDeleteTakesLinksInsideTheFolderAsLinks) {
  // One link lies directly under the pattern, the other in a sub-folder that is deleted with its
  // content, so both ways of reaching a link are covered.
  ASSERT_TRUE(link("outside", "a/to-folder"));
  ASSERT_TRUE(link("outside", "a/sub/to-folder"));
  EXPECT_EQ(ShellDeletePath(p("a/*.*"), 0), 1);
  EXPECT_TRUE(QDir(p("a")).isEmpty());
  EXPECT_TRUE(outsideWhole());
}

TEST_F(WorkFolders, OnlyARealFolderIsOne) {
  ASSERT_TRUE(link("outside", "linked"));
  EXPECT_TRUE(IsRealFolder(p("outside")));
  // The link leads to a folder that passes the line before, so the answer depends on the entry
  // itself and not on its target.
  EXPECT_FALSE(IsRealFolder(p("linked")));
  EXPECT_FALSE(IsRealFolder(p("outside/keep.txt")));
  EXPECT_FALSE(IsRealFolder(p("missing")));
}
