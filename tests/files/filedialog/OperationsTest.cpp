/*
 * Drives the dialog's file operations (copy, cut, insert, rename, new folder, delete) and checks
 * their effect on the disk, the list selection and the clipboard. That clipboard is a folder of
 * copies plus a "~INDEX.LST" that names them, newest first, and the Insert menu mirrors it. Tests
 * call the click and key handlers directly, mostly without showing the window. Refusals are
 * checked from both sides: the files must be unchanged, and a ScopedMessageRecorder must hold
 * exactly the expected error box.
 */
#include "FileDialogFixture.h"

#include <QAction>

// After ten copies the index runs from f10.txt down to f1.txt. The eleventh puts f11.txt in front
// and pushes f1.txt off the end, and the stored copy must go with its line, or the folder would
// keep files that no entry names.
TEST_F(FileDialogTest, ElevenCopiesKeepTenIndexLinesAndDropTheOldestCopy) {
  for (int i = 1; i <= 11; ++i) touch(QStringLiteral("f%1.txt").arg(i));
  setup();
  for (int i = 1; i <= 11; ++i) {
    select(QStringLiteral("f%1.txt").arg(i));
    d->SpeedButton_CopyClick();
  }
  const QStringList lines = clipboardIndex();
  ASSERT_EQ(lines.size(), 10);
  EXPECT_EQ(lines.first(), QStringLiteral("f11.txt"));
  EXPECT_EQ(lines.last(), QStringLiteral("f2.txt"));
  EXPECT_FALSE(QFileInfo::exists(d->ClipboardFolder + QStringLiteral("f1.txt")));
  EXPECT_TRUE(QFileInfo::exists(d->ClipboardFolder + QStringLiteral("f2.txt")));
  EXPECT_TRUE(exists(QStringLiteral("f1.txt")));  // copies leave the originals
  EXPECT_TRUE(d->SpeedButton_Insert->isEnabled());
  EXPECT_EQ(d->Insert[0]->text(), QStringLiteral("f11.txt"));
  // Index 9 is the tenth and last entry, so a full list is shown completely.
  EXPECT_TRUE(d->Insert[9]->isVisible());
  // The index file is written as the program always wrote text files.
  EXPECT_TRUE(testsupport::readFile(d->ClipboardFolder + QStringLiteral("~INDEX.LST")).startsWith("f11.txt\r\nf10.txt\r\n"));
}

TEST_F(FileDialogTest, CopyingANameAgainReplacesItsEntry) {
  touch(QStringLiteral("a.txt"), "one");
  touch(QStringLiteral("b.txt"));
  setup();
  select(QStringLiteral("a.txt"));
  d->SpeedButton_CopyClick();
  select(QStringLiteral("b.txt"));
  d->SpeedButton_CopyClick();
  // Rewrites the source so that the stored copy can be told from the first one. The index goes
  // from b, a to a, b: the old line for a.txt is taken out before the new one goes in front.
  touch(QStringLiteral("a.txt"), "two");
  select(QStringLiteral("a.txt"));
  d->SpeedButton_CopyClick();
  EXPECT_EQ(clipboardIndex(), (QStringList{"a.txt", "b.txt"}));
  EXPECT_EQ(testsupport::readFile(d->ClipboardFolder + QStringLiteral("a.txt")), QByteArray("two"));
}

TEST_F(FileDialogTest, InsertNumbersTheCopyAndSelectsIt) {
  touch(QStringLiteral("a.txt"));
  // With a.txt and a(1).txt both taken, the first free number is 2.
  touch(QStringLiteral("a(1).txt"));
  setup();
  select(QStringLiteral("a.txt"));
  d->SpeedButton_CopyClick();
  EXPECT_TRUE(d->lstvwVirtualListKeyDown(Qt::Key_V, Qt::ControlModifier));
  EXPECT_TRUE(exists(QStringLiteral("a(2).txt")));
  EXPECT_EQ(selected(), QStringLiteral("a(2).txt"));
  EXPECT_EQ(clipboardIndex(), QStringList{"a.txt"});  // the entry stays for further inserts
}

TEST_F(FileDialogTest, CutFolderShowsInBracketsAndInsertsTwice) {
  // The nested file shows that a cut and an insert carry the whole tree, not just the top folder.
  mkdir(QStringLiteral("Daten2/inner"));
  touch(QStringLiteral("Daten2/inner/x.txt"));
  setup();
  select(QStringLiteral("Daten2"));
  d->SpeedButton_CutClick();
  EXPECT_FALSE(exists(QStringLiteral("Daten2")));
  EXPECT_EQ(d->ItemIndex(), -1);
  EXPECT_EQ(d->Insert[0]->text(), QStringLiteral("[Daten2]"));
  d->InsertClick(0);
  // The second insert works only if the first one copied out of the clipboard and left the entry
  // there. "Daten2" is taken by then, so this one becomes "Daten2(1)".
  d->InsertClick(0);
  EXPECT_TRUE(exists(QStringLiteral("Daten2/inner/x.txt")));
  EXPECT_TRUE(exists(QStringLiteral("Daten2(1)/inner/x.txt")));
  EXPECT_EQ(selected(), QStringLiteral("Daten2(1)"));
}

TEST_F(FileDialogTest, ClearingTheListDeletesEveryEntry) {
  for (const char* n : {"a.txt", "b.txt"}) touch(QString::fromUtf8(n));
  // A folder among the entries, because clearing has to remove directories as well as files.
  mkdir(QStringLiteral("c"));
  setup();
  for (const char* n : {"a.txt", "b.txt", "c"}) {
    select(QString::fromUtf8(n));
    d->SpeedButton_CopyClick();
  }
  ASSERT_EQ(clipboardIndex().size(), 3);
  d->InsertListeLoeschenClick();
  EXPECT_TRUE(clipboardIndex().isEmpty());
  // The index is emptied, not removed. This needs its own check, since clipboardIndex() could also
  // come back empty for a missing file.
  EXPECT_TRUE(QFileInfo::exists(d->ClipboardFolder + QStringLiteral("~INDEX.LST")));
  for (const char* n : {"a.txt", "b.txt", "c"})
    EXPECT_FALSE(QFileInfo::exists(d->ClipboardFolder + QString::fromUtf8(n))) << n;
  EXPECT_FALSE(d->SpeedButton_Insert->isEnabled());
  EXPECT_FALSE(d->Insert[0]->isVisible());
}

TEST_F(FileDialogTest, IndexLinesThatAreNotBareNamesAreNeverUsed) {
  // A victim outside the clipboard folder that a tampered index names.
  const QString victim = tmp.path() + QStringLiteral("/victim.txt");
  ASSERT_TRUE(testsupport::writeFile(victim, "keep"));
  setup();
  // The clipboard folder is TMP/GW5/ below the temporary folder, so "../../victim.txt" climbs two
  // levels and lands exactly on the victim; ".." would name the TMP folder itself. Written after
  // setup(), which sets ClipboardFolder.
  ASSERT_TRUE(platform::saveTextList(d->ClipboardFolder + QStringLiteral("~INDEX.LST"),
                                     {QStringLiteral("../../victim.txt"), QStringLiteral("..")}));
  EXPECT_EQ(d->LoadClipboardIndex(), 0);
  EXPECT_FALSE(d->Insert[0]->isVisible());
  d->ClearClipboard();
  // Remove and insert get the name directly, past the filtering of the index load, so each has to
  // refuse it by itself.
  d->RemoveFromClipboardIndex(QStringLiteral("../../victim.txt"));
  d->InsertFromClipboard(QStringLiteral("../../victim.txt"));
  EXPECT_TRUE(QFileInfo::exists(victim));
  EXPECT_FALSE(exists(QStringLiteral("victim.txt")));
}

TEST_F(FileDialogTest, RenameKeepsTheExtension) {
  touch(QStringLiteral("Bild.bmp"));
  setup();
  select(QStringLiteral("Bild.bmp"));
  // The prompt offers the name without its extension, so giving "Bild" back means no change and
  // the file must stay.
  inputAnswer = QStringLiteral("Bild");
  d->SpeedButton_RenameClick();
  EXPECT_EQ(questions.last(), QStringLiteral("Umbenennen|Neuer Name:|Bild"));
  EXPECT_TRUE(exists(QStringLiteral("Bild.bmp")));
  // The typed extension does not count: "Foto.png" loses ".png" and gets the item's own ".bmp"
  // back.
  inputAnswer = QStringLiteral("Foto.png");
  d->SpeedButton_RenameClick();
  EXPECT_TRUE(exists(QStringLiteral("Foto.bmp")));
  EXPECT_FALSE(exists(QStringLiteral("Bild.bmp")));
  EXPECT_EQ(selected(), QStringLiteral("Foto.bmp"));
  // Cancel: the item keeps the name from the rename before.
  inputAnswer.reset();
  d->SpeedButton_RenameClick();
  EXPECT_TRUE(exists(QStringLiteral("Foto.bmp")));
}

// A rename never replaces another item: the name in the way is named in a
// box and every item stays as it was. The list finds names whatever their
// case, so a name that differs only in case is in the way too.
TEST_F(FileDialogTest, RenameOntoAnExistingNameIsRefusedWithABoxNamingIt) {
  touch(QStringLiteral("Bild.bmp"), "bild");
  touch(QStringLiteral("Foto.bmp"), "foto");
  // The folder carries ".bmp" because a rename appends the item's extension: the answer "Ordner"
  // becomes "Ordner.bmp" and meets it.
  mkdir(QStringLiteral("Ordner.bmp"));
  touch(QStringLiteral("Ordner.bmp/inner.txt"), "inner");
  // The answer is typed without extension; inTheWay is the name as it stands on disk, so for
  // "FOTO" the box has to say 'Foto.bmp'.
  struct Case {
    QString answer;
    QString inTheWay;
  } const cases[] = {
      {QStringLiteral("Foto"), QStringLiteral("Foto.bmp")},
      {QStringLiteral("FOTO"), QStringLiteral("Foto.bmp")},
      {QStringLiteral("Ordner"), QStringLiteral("Ordner.bmp")},
  };
  setup();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer.toStdString());
    // A new recorder for each round, so the count of one box below belongs to this case alone.
    platform::ScopedMessageRecorder recorder;
    select(QStringLiteral("Bild.bmp"));
    inputAnswer = c.answer;
    d->SpeedButton_RenameClick();
    EXPECT_EQ(testsupport::readFile(folder + QStringLiteral("/Bild.bmp")), QByteArray("bild"));
    EXPECT_EQ(testsupport::readFile(folder + QStringLiteral("/Foto.bmp")), QByteArray("foto"));
    EXPECT_EQ(testsupport::readFile(folder + QStringLiteral("/Ordner.bmp/inner.txt")), QByteArray("inner"));
    // Two files and one folder: no stray item was left behind by the refused rename.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 3);
    ASSERT_EQ(recorder.boxes().size(), 1u);
    EXPECT_EQ(recorder.boxes()[0].kind, platform::MessageKind::Error);
    EXPECT_TRUE(recorder.boxes()[0].text.contains(QLatin1Char('\'') + c.inTheWay + QLatin1Char('\'')))
        << recorder.boxes()[0].text.toStdString();
    EXPECT_EQ(selected(), QStringLiteral("Bild.bmp"));
  }
  // Its own name in another case is no other item.
  platform::ScopedMessageRecorder recorder;
  // The refused renames left Bild.bmp selected, so no select() is needed. A lookup that ignores
  // case finds the item itself here, and that match must not count as a name in the way.
  inputAnswer = QStringLiteral("bild");
  d->SpeedButton_RenameClick();
  EXPECT_EQ(testsupport::readFile(folder + QStringLiteral("/bild.bmp")), QByteArray("bild"));
  EXPECT_TRUE(recorder.boxes().empty());
}

TEST_F(FileDialogTest, NewFolderCreatesNestedFoldersAndSelectsThem) {
  setup();
  inputAnswer = QStringLiteral("Neu");
  d->SpeedButton_MakeDirClick();
  EXPECT_EQ(questions.last(), QStringLiteral("Neuer Ordner|Ordnername:|Neuer Ordner"));
  EXPECT_EQ(selected(), QStringLiteral("Neu"));
  // A nested answer creates every folder on the way; the answer itself names no item.
  inputAnswer = QStringLiteral("A\\B");
  d->SpeedButton_MakeDirClick();
  EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/A/B")).isDir());
  EXPECT_EQ(d->ItemIndex(), -1);
  inputAnswer.reset();
  d->SpeedButton_MakeDirClick();
  EXPECT_FALSE(exists(QStringLiteral("Neuer Ordner")));
  // A cancelled question must still enable all three panels again, because the dialog refuses to
  // close while one is disabled.
  EXPECT_TRUE(d->Panel_Oben->isEnabled() && d->Panel_Mitte->isEnabled() && d->Panel_Unten->isEnabled());
  // A file in the way: no folder, and a box naming it.
  touch(QStringLiteral("Datei"), "file");
  platform::ScopedMessageRecorder recorder;
  inputAnswer = QStringLiteral("Datei");
  d->SpeedButton_MakeDirClick();
  EXPECT_EQ(testsupport::readFile(folder + QStringLiteral("/Datei")), QByteArray("file"));
  ASSERT_EQ(recorder.boxes().size(), 1u);
  EXPECT_TRUE(recorder.boxes()[0].text.contains(QStringLiteral("'Datei'"))) << recorder.boxes()[0].text.toStdString();
}

TEST_F(FileDialogTest, DeleteAsksAndMovesToTheTrash) {
  // The user's data folder does not exist yet: the Trash is made inside it.
  touch(QStringLiteral("x.w56"));
  setup();
  select(QStringLiteral("x.w56"));
  confirmAnswer = false;
  // Starts as true, so the false expected below also proves that the question was asked.
  bool closable = true;
  // Replaces the fixture's callback to look at the panels while the question is open. It holds
  // closable by reference, so it may run only during this test body.
  d->Confirm = [&](const QString& q) {
    questions << q;
    closable = d->Panel_Oben->isEnabled() && d->Panel_Mitte->isEnabled() && d->Panel_Unten->isEnabled();
    return confirmAnswer;
  };
  d->SpeedButton_DeleteClick();
  EXPECT_FALSE(closable);  // the question is asked inside the operation frame
  EXPECT_TRUE(d->Panel_Mitte->isEnabled());
  EXPECT_EQ(questions.last(), QStringLiteral("Löschen 'x.w56' ?"));
  EXPECT_TRUE(exists(QStringLiteral("x.w56")));
  confirmAnswer = true;
  platform::ScopedMessageRecorder recorder;
  // The refused delete kept the selection, so the key acts on the same file, this time with the
  // answer yes.
  EXPECT_TRUE(d->lstvwVirtualListKeyDown(Qt::Key_Delete, Qt::NoModifier));
  EXPECT_FALSE(exists(QStringLiteral("x.w56")));
  EXPECT_TRUE(recorder.boxes().empty());
  EXPECT_TRUE(QFileInfo::exists(trash(QStringLiteral("x.w56"))));
  EXPECT_EQ(d->ItemIndex(), -1);
}

// The clipboard folder is the request's, made when missing; one that cannot
// be made leaves the default folder, never the one an earlier request named.
TEST_F(FileDialogTest, ClipboardFolderComesFromEachRequest) {
  // A plain file, so "/datei/unter" below it cannot be made as a folder.
  touch(QStringLiteral("datei"));
  const QString fallback = root.path() + QStringLiteral("/TMP/");
  struct Case {
    QString asked;
    QString used;
  } const cases[] = {
      {folder + QStringLiteral("/TMP/LAYOUT\\"), folder + QStringLiteral("/TMP/LAYOUT/")},
      {QString(), fallback},
      {folder + QStringLiteral("/TMP/GW5"), folder + QStringLiteral("/TMP/GW5/")},
      {QStringLiteral("\\"), fallback},
      {folder + QStringLiteral("/TMP/BMP/"), folder + QStringLiteral("/TMP/BMP/")},
      {folder + QStringLiteral("/datei/unter"), fallback},
  };
  // One dialog goes through all cases, and each fallback case follows one with a folder of its
  // own, so a folder left over from the request before would show.
  for (const Case& c : cases) {
    FileDialogRequest r = request();
    r.ClipboardFolder = c.asked;
    d->Prepare(r);
    EXPECT_EQ(d->ClipboardFolder, c.used) << c.asked.toStdString();
    // Only folders the request named are checked on disk; for the fallback just the path is
    // compared.
    if (c.used != fallback) EXPECT_TRUE(QFileInfo(d->ClipboardFolder).isDir()) << c.asked.toStdString();
  }
}

TEST_F(FileDialogTest, ClosingIsRefusedWhileAPanelIsDisabled) {
  // Gives the open dialog a file to select, without which OK would do nothing even with the panels
  // enabled.
  touch(QStringLiteral("a.txt"));
  setup();
  d->show();
  d->Panel_Mitte->setEnabled(false);
  d->SpeedButton_OKClick();
  EXPECT_TRUE(d->isVisible());
  // Escape counts as handled although the dialog stays open.
  EXPECT_TRUE(d->lstvwVirtualListKeyDown(Qt::Key_Escape, Qt::NoModifier));
  EXPECT_TRUE(d->isVisible());
  d->Panel_Mitte->setEnabled(true);
  d->SpeedButton_OKClick();
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(d->result(), TForm_FileDialog::kResultOk);
}

TEST_F(FileDialogTest, DeleteThatCannotReachTheTrashKeepsTheFileAndSaysSo) {
  // The user's data folder is a file: no Trash can be made there.
  const QString blocker = tmp.path() + QStringLiteral("/share");
  // Works because SetUp names this path without creating it.
  ASSERT_TRUE(testsupport::writeFile(blocker, "x"));
  qputenv("XDG_DATA_HOME", blocker.toLocal8Bit());
  const QString oldCwd = QDir::currentPath();
  // A trash path that came out relative would resolve against the working directory. With that set
  // to the temporary folder, a file moved to "files/x.w56" turns up where the check below looks.
  QDir::setCurrent(tmp.path());
  touch(QStringLiteral("x.w56"));
  setup();
  select(QStringLiteral("x.w56"));
  platform::ScopedMessageRecorder recorder;
  d->SpeedButton_DeleteClick();
  // Restored before the checks, since a failed ASSERT returns at once and would leave later tests
  // in a deleted folder.
  QDir::setCurrent(oldCwd);
  EXPECT_TRUE(exists(QStringLiteral("x.w56")));
  EXPECT_FALSE(QFileInfo::exists(tmp.path() + QStringLiteral("/files/x.w56")));
  ASSERT_EQ(recorder.boxes().size(), 1u);
  EXPECT_EQ(recorder.boxes()[0].kind, platform::MessageKind::Error);
  EXPECT_EQ(selected(), QStringLiteral("x.w56"));
}
