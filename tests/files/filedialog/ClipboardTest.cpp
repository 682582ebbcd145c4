// What becomes of an entry when it leaves the clipboard: a cut item there is
// the only copy the user has, so it goes to the desktop's trash; a copy may
// be deleted.
#include "FileDialogFixture.h"
#include "common/FileSizeLimit.h"
#include "common/Undeletable.h"

#include <QAction>

#include <functional>

#include <sys/stat.h>

namespace {

class ClipboardTest : public FileDialogTest {
 protected:
  // A folder item with one file of the given content.
  void makeItem(const QString& path, const QByteArray& content) { touch(path + QStringLiteral("/text.w56"), content); }
  QByteArray inTrash(const QString& item) const { return testsupport::readFile(trash(item + QStringLiteral("/text.w56"))); }
  QByteArray inClipboard(const QString& item) const {
    return testsupport::readFile(d->ClipboardFolder + item + QStringLiteral("/text.w56"));
  }
  // Cuts or copies the item of that name in a folder below "Daten" (empty:
  // "Daten" itself).
  void take(const QString& name, bool cut, const QString& below = QString()) {
    d->NavigateTo(below.isEmpty() ? folder : folder + QLatin1Char('/') + below);
    select(name);
    if (cut) d->SpeedButton_CutClick();
    else d->SpeedButton_CopyClick();
  }
  int errorBoxes() const {
    int n = 0;
    for (const auto& b : recorder.boxes()) n += b.kind == platform::MessageKind::Error;
    return n;
  }
  platform::ScopedMessageRecorder recorder;
};

TEST_F(ClipboardTest, ACutItemLeavingTheClipboardGoesToTheTrash) {
  struct Case {
    const char* what;
    // Makes the first cut item "G" leave the clipboard.
    std::function<void()> push;
    // Whether a same-named item from "Sub" now stands in the clipboard.
    bool replaced;
  };
  const Case cases[] = {
      {"cut of a same-named item", [&] { take(QStringLiteral("G"), true, QStringLiteral("Sub")); }, true},
      {"copy of a same-named item", [&] { take(QStringLiteral("G"), false, QStringLiteral("Sub")); }, true},
      {"ten more cuts",
       [&] {
         for (int i = 0; i < 10; ++i) take(QStringLiteral("f%1.txt").arg(i), true);
       },
       false},
      {"the list cleared", [&] { d->InsertListeLoeschenClick(); }, false},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case has a trash and a clipboard of its own.
    qputenv("XDG_DATA_HOME", (tmp.path() + QStringLiteral("/share%1").arg(k)).toLocal8Bit());
    const QString caseTrash = tmp.path() + QStringLiteral("/share%1/Trash/files/G/text.w56").arg(k);
    FileDialogRequest r = request();
    r.ClipboardFolder = tmp.path() + QStringLiteral("/TMP/C%1").arg(k++);
    d->Prepare(r);
    makeItem(QStringLiteral("G"), "A");
    makeItem(QStringLiteral("Sub/G"), "B");
    for (int i = 0; i < 10; ++i) touch(QStringLiteral("f%1.txt").arg(i));
    take(QStringLiteral("G"), true);
    ASSERT_FALSE(exists(QStringLiteral("G")));
    c.push();
    EXPECT_EQ(testsupport::readFile(caseTrash), QByteArray("A"));
    EXPECT_EQ(inClipboard(QStringLiteral("G")), QByteArray(c.replaced ? "B" : ""));
    EXPECT_EQ(errorBoxes(), 0);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
  }
}

TEST_F(ClipboardTest, ACopyLeavingTheClipboardIsDeletedAndACutInItsPlaceIsNot) {
  makeItem(QStringLiteral("G"), "A");
  makeItem(QStringLiteral("Sub/G"), "B");
  makeItem(QStringLiteral("Other/G"), "C");
  setup();
  take(QStringLiteral("G"), false);
  // The cut that takes the copy's place is recorded as a cut, and the copy
  // as such is gone from the record.
  take(QStringLiteral("G"), true, QStringLiteral("Sub"));
  EXPECT_TRUE(inTrash(QStringLiteral("G")).isEmpty()) << "a copy needs no trash: its original is still there";
  EXPECT_EQ(inClipboard(QStringLiteral("G")), QByteArray("B"));
  take(QStringLiteral("G"), false, QStringLiteral("Other"));
  EXPECT_EQ(inTrash(QStringLiteral("G")), QByteArray("B"));
  EXPECT_EQ(inClipboard(QStringLiteral("G")), QByteArray("C"));
  d->InsertListeLoeschenClick();
  EXPECT_FALSE(QFileInfo::exists(d->ClipboardFolder + QStringLiteral("G")));
  EXPECT_EQ(inTrash(QStringLiteral("G")), QByteArray("B")) << "the copy was deleted, not put beside it";
  EXPECT_EQ(testsupport::readFile(folder + QStringLiteral("/Other/G/text.w56")), QByteArray("C"));
  EXPECT_EQ(errorBoxes(), 0);
}

// An entry of that name without a line (left by a stop between the move and
// the index, or by an older program) may hold a cut item too: it is never
// written over.
TEST_F(ClipboardTest, AnEntryWithoutALineInTheWayGoesToTheTrash) {
  makeItem(QStringLiteral("G"), "new");
  setup();
  ASSERT_TRUE(testsupport::writeFile(d->ClipboardFolder + QStringLiteral("G/old.w56"), "old"));
  take(QStringLiteral("G"), true);
  EXPECT_EQ(testsupport::readFile(trash(QStringLiteral("G/old.w56"))), QByteArray("old"));
  EXPECT_EQ(inClipboard(QStringLiteral("G")), QByteArray("new"));
  EXPECT_FALSE(QFileInfo::exists(d->ClipboardFolder + QStringLiteral("G/old.w56"))) << "not merged";
  EXPECT_EQ(clipboardIndex(), QStringList{"G"});
}

TEST_F(ClipboardTest, ACutItemTheTrashCannotTakeStaysWithItsLine) {
  makeItem(QStringLiteral("G"), "A");
  makeItem(QStringLiteral("Sub/G"), "B");
  makeItem(QStringLiteral("H"), "H");
  for (int i = 0; i < 10; ++i) touch(QStringLiteral("f%1.txt").arg(i));
  setup();
  take(QStringLiteral("G"), true);
  take(QStringLiteral("H"), false);
  // The user's data folder is a file: no trash can be made there (and none
  // in the working folder either).
  const QString blocker = tmp.path() + QStringLiteral("/share");
  ASSERT_TRUE(testsupport::writeFile(blocker, "x"));
  const QString oldCwd = QDir::currentPath();
  QDir::setCurrent(tmp.path());

  // A cut of the same name leaves both where they are, and says so.
  take(QStringLiteral("G"), true, QStringLiteral("Sub"));
  EXPECT_EQ(inClipboard(QStringLiteral("G")), QByteArray("A"));
  EXPECT_EQ(testsupport::readFile(folder + QStringLiteral("/Sub/G/text.w56")), QByteArray("B"));
  EXPECT_EQ(clipboardIndex(), (QStringList{"H", "G"}));
  ASSERT_EQ(errorBoxes(), 1);
  EXPECT_TRUE(recorder.boxes().back().text.contains(QStringLiteral("'G'"))) << recorder.boxes().back().text.toStdString();

  // Clearing the list deletes the copy and keeps the cut item.
  d->InsertListeLoeschenClick();
  EXPECT_EQ(inClipboard(QStringLiteral("G")), QByteArray("A"));
  EXPECT_FALSE(QFileInfo::exists(d->ClipboardFolder + QStringLiteral("H")));
  EXPECT_EQ(clipboardIndex(), QStringList{"G"});
  EXPECT_TRUE(d->Insert[0]->isVisible());
  EXPECT_TRUE(d->SpeedButton_Insert->isEnabled()) << "the kept entry can still be inserted";
  EXPECT_EQ(errorBoxes(), 2);

  // Pushed out by ten more cuts, it keeps its line below the ten.
  d->NavigateTo(folder);
  for (int i = 0; i < 10; ++i) take(QStringLiteral("f%1.txt").arg(i), true);
  QDir::setCurrent(oldCwd);
  EXPECT_EQ(inClipboard(QStringLiteral("G")), QByteArray("A"));
  const QStringList lines = clipboardIndex();
  ASSERT_EQ(lines.size(), 11);
  EXPECT_EQ(lines.first(), QStringLiteral("f9.txt"));
  EXPECT_EQ(lines.last(), QStringLiteral("G"));
  EXPECT_FALSE(QFileInfo::exists(tmp.path() + QStringLiteral("/files/G"))) << "nothing left in the working folder";
}

// The record of what was copied cannot be written on a full disk: a copy it
// misses counts as cut (the trash takes it), and a cut that would inherit the
// record of a copy of the same name is not done.
TEST_F(ClipboardTest, AFullDiskNeverLetsACutItemCountAsACopy) {
  touch(QStringLiteral("m.txt"), "m");
  touch(QStringLiteral("n.txt"), "copy");
  touch(QStringLiteral("Sub/n.txt"), "cut");
  touch(QStringLiteral("o.txt"), "o");
  setup();
  take(QStringLiteral("m.txt"), false);
  take(QStringLiteral("n.txt"), false);
  {
    testsupport::ScopedFileSizeLimit full(1);
    ASSERT_TRUE(full.active());
    take(QStringLiteral("n.txt"), true, QStringLiteral("Sub"));
    take(QStringLiteral("o.txt"), false);
  }
  EXPECT_EQ(testsupport::readFile(folder + QStringLiteral("/Sub/n.txt")), QByteArray("cut")) << "the cut was not done";
  EXPECT_EQ(recorder.beeps().size(), 1u);
  d->InsertListeLoeschenClick();
  EXPECT_EQ(testsupport::readFile(trash(QStringLiteral("o.txt"))), QByteArray("o")) << "the copy missing from the record";
  EXPECT_FALSE(QFileInfo::exists(trash(QStringLiteral("m.txt")))) << "a recorded copy is deleted";
  // Only the copy's line that could not be kept was worth a box.
  EXPECT_EQ(errorBoxes(), 1);
}

// On a full disk every step that fails says so, in a box naming the item,
// and leaves nothing half made: no partial copy, no cut item out of the
// list.
TEST_F(ClipboardTest, AFullDiskMakesEveryFailedStepSayWhatFailed) {
  const QByteArray big(5000, 'b');
  touch(QStringLiteral("big.bin"), big);
  touch(QStringLiteral("copy.bin"), big);
  touch(QStringLiteral("cut.txt"), "cut");
  setup();
  take(QStringLiteral("big.bin"), false);
  ASSERT_EQ(clipboardIndex(), QStringList{"big.bin"});
  struct Case {
    const char* what;
    rlim_t limit;
    std::function<void()> act;
    std::function<void()> check;
  } const cases[] = {
      {"a paste", 1000,
       [this] { EXPECT_TRUE(d->lstvwVirtualListKeyDown(Qt::Key_V, Qt::ControlModifier)); },
       [this] { EXPECT_FALSE(exists(QStringLiteral("big(1).bin"))) << "no partial copy"; }},
      {"a copy into the clipboard", 1000, [this] { take(QStringLiteral("copy.bin"), false); },
       [this] {
         EXPECT_FALSE(QFileInfo::exists(d->ClipboardFolder + QStringLiteral("copy.bin"))) << "no partial copy";
         EXPECT_EQ(clipboardIndex(), QStringList{"big.bin"});
       }},
      {"a cut whose line cannot be written", 1, [this] { take(QStringLiteral("cut.txt"), true); },
       [this] {
         EXPECT_EQ(testsupport::readFile(folder + QStringLiteral("/cut.txt")), QByteArray("cut"));
         EXPECT_FALSE(QFileInfo::exists(d->ClipboardFolder + QStringLiteral("cut.txt")));
         EXPECT_EQ(clipboardIndex(), QStringList{"big.bin"});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t before = recorder.boxes().size();
    {
      testsupport::ScopedFileSizeLimit full(c.limit);
      ASSERT_TRUE(full.active());
      c.act();
    }
    c.check();
    ASSERT_EQ(recorder.boxes().size(), before + 1);
    EXPECT_EQ(recorder.boxes().back().kind, platform::MessageKind::Error);
    EXPECT_TRUE(recorder.boxes().back().text.contains(QLatin1Char('\''))) << recorder.boxes().back().text.toStdString();
  }
  EXPECT_EQ(testsupport::readFile(d->ClipboardFolder + QStringLiteral("big.bin")), big);
}

// A cut from another file system is a copy and a delete. Where the source
// cannot be deleted entirely, the whole copy stays listed in the clipboard
// (as a cut item: the trash takes it when it leaves) and a box says so.
TEST_F(ClipboardTest, ACutFromAnotherFileSystemWhoseSourceStaysPartlyIsListed) {
  QTemporaryDir other(QStringLiteral("/dev/shm/rivezu50-test-XXXXXX"));
  struct stat here {}, there {};
  if (!other.isValid() || ::stat(QFile::encodeName(folder).constData(), &here) != 0 ||
      ::stat(QFile::encodeName(other.path()).constData(), &there) != 0 || here.st_dev == there.st_dev)
    GTEST_SKIP() << "no second file system at hand";
  makeItem(QStringLiteral("G"), "A");
  touch(QStringLiteral("G/stays.w56"), "S");
  const QString stays = folder + QStringLiteral("/G/stays.w56");
  testsupport::Undeletable pinned(stays);
  if (!pinned.active()) GTEST_SKIP() << "no file can be made undeletable here";
  FileDialogRequest r = request();
  r.ClipboardFolder = other.path() + QStringLiteral("/GW5");
  d->Prepare(r);
  take(QStringLiteral("G"), true);
  const bool listed = clipboardIndex().contains(QStringLiteral("G"));
  for (const QString& f : {QStringLiteral("text.w56"), QStringLiteral("stays.w56")}) {
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/G/") + f) ||
                (listed && QFileInfo::exists(d->ClipboardFolder + QStringLiteral("G/") + f)))
        << f.toStdString() << " is neither at its place nor listed in the clipboard";
  }
  EXPECT_TRUE(listed);
  EXPECT_EQ(inClipboard(QStringLiteral("G")), QByteArray("A"));
  ASSERT_EQ(errorBoxes(), 1);
  EXPECT_TRUE(recorder.boxes().back().text.contains(QStringLiteral("'G'"))) << recorder.boxes().back().text.toStdString();
}

}  // namespace
