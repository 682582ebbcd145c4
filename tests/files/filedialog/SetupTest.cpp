#include "FileDialogFixture.h"
#include "platform/FsNamespace.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QStackedWidget>
#include <QTest>
#include <QTreeView>

#include <functional>
#include <vector>

// Each list takes ".ext" in lower case; only the first ten entries and the
// first twelve places are taken.
TEST_F(FileDialogTest, RequestListsAreLowerCaseWithADotAndTakeTenEntries) {
  const QStringList given = {"W56", "*", "", "e3", "e4", "e5", "e6", "e7", "e8", "E9", "txt"};
  struct Case {
    QStringList FileDialogRequest::*asked;
    std::array<QString, 10> TForm_FileDialog::*list;
  } const cases[] = {{&FileDialogRequest::Extensions, &TForm_FileDialog::ExtensionList1},
                     {&FileDialogRequest::FixedExtensions, &TForm_FileDialog::ExtensionList2},
                     {&FileDialogRequest::HiddenExtensions, &TForm_FileDialog::FilterList}};
  for (const Case& c : cases) {
    FileDialogRequest r = request();
    r.*c.asked = given;
    d->Prepare(r);
    const auto& list = d.get()->*c.list;
    EXPECT_EQ(list[0], QStringLiteral(".w56"));
    EXPECT_EQ(list[1], QStringLiteral(".*"));
    EXPECT_EQ(list[2], QStringLiteral("."));
    EXPECT_EQ(list[9], QStringLiteral(".e9"));
    EXPECT_FALSE(std::count(list.begin(), list.end(), QStringLiteral(".txt")));
    for (const auto* other : {&d->ExtensionList1, &d->ExtensionList2, &d->FilterList}) {
      if (other == &list) continue;
      EXPECT_TRUE(std::all_of(other->begin(), other->end(), [](const QString& e) { return e.isEmpty(); }));
    }
  }
  FileDialogRequest r = request();
  for (int i = 0; i < 13; ++i) r.Places.push_back({QStringLiteral("E%1").arg(i), folder});
  d->Prepare(r);
  EXPECT_EQ(d->HomeEntries[0].Caption, QStringLiteral("Daten"));
  EXPECT_EQ(d->HomeEntries[11].Caption, QStringLiteral("E10"));
}

TEST_F(FileDialogTest, SpecialEntriesResolve) {
  FileDialogRequest r = request();
  r.Places = {{QStringLiteral("Eigene Dateien"), QStringLiteral("Eigene Dateien")},
              {QStringLiteral("Desktop"), QStringLiteral("Desktop")},
              {QStringLiteral("Arbeitsplatz"), platform::kComputerFolder},
              {QStringLiteral("Gruppen"), folder + QStringLiteral("/")}};
  r.StartPlace = 3;
  d->Prepare(r);
  const QString docs = platform::fsnamespace::documentsFolder();
  EXPECT_EQ(d->HomeEntries[0].Path, docs);
  EXPECT_EQ(d->HomeEntries[0].Root, docs);
  EXPECT_EQ(d->HomeEntries[0].Caption, docs.mid(docs.lastIndexOf('/') + 1));
  EXPECT_EQ(d->HomeEntries[1].Path, platform::fsnamespace::desktopFolder());
  EXPECT_EQ(d->HomeEntries[2].Path, platform::kComputerFolder);
  EXPECT_EQ(d->HomeEntries[3].Path, folder);
  EXPECT_EQ(d->HomeEntries[3].Caption, QStringLiteral("Gruppen"));
  // The virtual folder shows the namespace's own name and is always enabled.
  EXPECT_EQ(d->Home[2]->text(), QStringLiteral("Computer"));
  EXPECT_TRUE(d->Home[2]->isEnabled());
  EXPECT_EQ(d->CurrentFolder, folder);
}

// The callers' own places come first; the standard ones follow on both menus,
// and the list ends there, whatever places an earlier request had.
TEST_F(FileDialogTest, OwnPlacesComeBeforeTheStandardOnes) {
  FileDialogRequest earlier = request();
  earlier.Places.clear();
  for (int i = 0; i < 8; ++i) earlier.Places.push_back({QStringLiteral("Alt"), folder + QStringLiteral("/")});
  d->Prepare(earlier);
  FileDialogRequest r = request();
  r.Places =
      WithStandardPlaces({{QStringLiteral("Gruppen"), folder + QStringLiteral("/")}, {QStringLiteral("-"), QString()}});
  r.BrowsePlaces.clear();
  d->Prepare(r);
  for (const auto* entries : {&d->HomeEntries, &d->BrowseEntries}) {
    EXPECT_EQ((*entries)[0].Caption, QStringLiteral("Gruppen"));
    EXPECT_EQ((*entries)[0].Path, folder);
    EXPECT_EQ((*entries)[1].Caption, QStringLiteral("-"));
    EXPECT_EQ((*entries)[2].Path, platform::fsnamespace::documentsFolder());
    EXPECT_EQ((*entries)[3].Path, platform::fsnamespace::desktopFolder());
    EXPECT_EQ((*entries)[4].Path, platform::kComputerFolder);
    EXPECT_EQ((*entries)[6].Caption, QString());
  }
}

// A request says everything about a showing: after one that asked for much,
// a plain one shows nothing of it (no menus, lists, clipboard entries, name,
// mode or buttons of the first).
TEST_F(FileDialogTest, ASecondRequestShowsNoneOfTheFirstsState) {
  for (const char* n : {"a.w56", "b.txt", "c.gw5"}) touch(QString::fromUtf8(n));
  const QString firstClipboard = tmp.path() + QStringLiteral("/TMP/ERSTER");
  QDir().mkpath(firstClipboard);
  ASSERT_TRUE(platform::saveTextList(firstClipboard + QStringLiteral("/~INDEX.LST"), {QStringLiteral("alt.txt")}));
  FileDialogRequest first = request(1, 0x3FF7F, QStringLiteral("gw5"), QStringLiteral("Vorschlag"));
  first.Title = QStringLiteral("Erster");
  for (int i = 0; i < 8; ++i) first.Places.push_back({QStringLiteral("Alt%1").arg(i), folder});
  first.BrowsePlaces = {{QStringLiteral("Suche"), folder}};
  first.Extensions = {QStringLiteral("txt")};
  first.FixedExtensions = {QStringLiteral("gw5")};
  first.HiddenExtensions = {QStringLiteral("w56")};
  first.ClipboardFolder = firstClipboard;
  d->Prepare(first);
  d->show();
  ASSERT_EQ(names(), (QStringList{"b.txt", "c.gw5"}));
  ASSERT_TRUE(d->Insert[0]->isVisible());
  d->SpeedButton_AbbrechenClick();

  FileDialogRequest second;
  second.Title = QStringLiteral("Zweiter");
  second.Places = {{QStringLiteral("Daten"), folder}};
  second.Buttons = kFileDialogNavigation;
  d->Prepare(second);
  d->show();
  EXPECT_EQ(d->windowTitle(), QStringLiteral("Zweiter - Daten"));
  EXPECT_TRUE(names().isEmpty()) << "only the request's own extensions are listed";
  for (const auto* list : {&d->ExtensionList1, &d->ExtensionList2, &d->FilterList})
    EXPECT_TRUE(std::all_of(list->begin(), list->end(), [](const QString& e) { return e.isEmpty(); }));
  for (int i = 1; i < 12; ++i) {
    EXPECT_TRUE(d->HomeEntries[i].Caption.isEmpty()) << i;
    EXPECT_TRUE(d->BrowseEntries[i].Caption.isEmpty()) << i;
  }
  EXPECT_EQ(d->BrowseEntries[0].Caption, QStringLiteral("Daten"));
  EXPECT_EQ(d->ClipboardFolder, root.path() + QStringLiteral("/TMP/"));
  EXPECT_FALSE(d->Insert[0]->isVisible());
  EXPECT_EQ(field(), QString());
  EXPECT_EQ(d->SpeedButton_OK->text(), d->TextOpen);
  EXPECT_TRUE(d->SpeedButton_Delete->isHidden());
  d->SpeedButton_AbbrechenClick();
  // With the lists asked again, what the first hid is listed.
  second.Extensions = {QStringLiteral("*")};
  d->Prepare(second);
  EXPECT_EQ(names(), (QStringList{"a.w56", "b.txt", "c.gw5"}));
}

TEST_F(FileDialogTest, DefaultFileNameTakesTheDefaultExtension) {
  struct Case {
    const char* given;
    const char* ext;
    const char* field;
    const char* base;
  } cases[] = {{"test", "gw5", "test.gw5", "test"},
               {"/x/y/b.txt", "gw5", "b.txt", "b"},
               {"C:\\Daten\\c.W56", "gw5", "c.W56", "c"},
               {"", "gw5", "", ""}};
  for (const Case& c : cases) {
    setup(1, 0x3FF7F, QString::fromUtf8(c.ext), QString::fromUtf8(c.given));
    EXPECT_EQ(d->FileName, QString::fromUtf8(c.field)) << c.given;
    EXPECT_EQ(d->BaseName, QString::fromUtf8(c.base)) << c.given;
    EXPECT_EQ(field(), QString::fromUtf8(c.field)) << c.given;
  }
}

TEST_F(FileDialogTest, MenusEndAtTheFirstEmptyCaptionAndDisableMissingFolders) {
  mkdir(QStringLiteral("b"));
  FileDialogRequest r = request();
  r.Places.clear();
  for (int i = 0; i < 12; ++i) r.Places.push_back({QStringLiteral("E%1").arg(i), folder});
  r.Places[1] = {QStringLiteral("Fehlt"), folder + QStringLiteral("/fehlt"), folder};
  r.Places[2] = {QStringLiteral("-"), QString()};
  r.Places[3] = {QString(), folder};
  d->Prepare(r);
  EXPECT_TRUE(d->Home[0]->isVisible() && d->Home[0]->isEnabled());
  EXPECT_TRUE(d->Home[1]->isVisible());
  EXPECT_FALSE(d->Home[1]->isEnabled());
  EXPECT_TRUE(d->Home[2]->isSeparator());
  for (int i = 3; i < 12; ++i) EXPECT_FALSE(d->Home[i]->isVisible()) << i;
}

TEST_F(FileDialogTest, StartEntryFallsBackToEntryZeroAndNamesTheWindow) {
  mkdir(QStringLiteral("sub"));
  FileDialogRequest r = request();
  r.Title = QStringLiteral("Öffnen");
  r.Places = {{QStringLiteral("Daten"), folder},
              {QStringLiteral("Leer"), QString()},
              {QStringLiteral("Sub"), folder + QStringLiteral("/sub")}};
  struct Case {
    unsigned index;
    QString current;
    QString title;
  } cases[] = {{12, folder, QStringLiteral("Öffnen - Daten")},
               {1, folder, QStringLiteral("Öffnen - Daten")},
               {2, folder + QStringLiteral("/sub"), QStringLiteral("Öffnen - Sub")}};
  for (const Case& c : cases) {
    r.StartPlace = c.index;
    d->Prepare(r);
    EXPECT_EQ(d->CurrentFolder, c.current) << c.index;
    EXPECT_EQ(d->windowTitle(), c.title) << c.index;
    EXPECT_EQ(d->GetRootFolder(), c.current) << c.index;
  }
}

TEST_F(FileDialogTest, AMissingStartFolderThrowsKeepsTheListAndIsNeverShown) {
  touch(QStringLiteral("a.txt"));
  setup();
  ASSERT_EQ(names(), QStringList{"a.txt"});
  FileDialogRequest r = request();
  r.Places = {{QStringLiteral("Weg"), folder + QStringLiteral("/weg"), folder}};
  EXPECT_THROW(d->Prepare(r), FileDialogError);
  EXPECT_EQ(names(), QStringList{"a.txt"});
  EXPECT_EQ(d->CurrentFolder, folder);
  bool asked = false;
  const FileDialogResult result = d->Run(r, [&asked](const FileDialogRequest&) {
    asked = true;
    return FileDialogResult::choice(QStringLiteral("x"));
  });
  EXPECT_TRUE(result.startFailed());
  EXPECT_FALSE(asked);
  EXPECT_FALSE(d->isVisible());
}

TEST_F(FileDialogTest, ListingRules) {
  for (const char* n : {"a.w56", "b.W57", "c.txt", "README", "x.GW5"}) touch(QString::fromUtf8(n));
  mkdir(QStringLiteral("Data.Old"));
  mkdir(QStringLiteral("ordner"));
  struct Case {
    const char* name;
    QStringList list1, list2, filter;
    const char* defaultExt;
    QStringList expected;
  } cases[] = {
      {"all but w57", {"*"}, {}, {"w57"}, "gw5", {"a.w56", "c.txt", "Data.old", "ordner", "README", "x.gw5"}},
      {"default only", {}, {}, {}, "gw5", {"Data.old", "ordner", "x.gw5"}},
      {"folders only", {}, {}, {}, "", {"Data.old", "ordner"}},
      {"default star", {}, {}, {}, "*", {"a.w56", "b.w57", "c.txt", "Data.old", "ordner", "README", "x.gw5"}},
      {"list 2 and 1", {"txt"}, {"w56"}, {}, "gw5", {"a.w56", "c.txt", "Data.old", "ordner", "x.gw5"}},
      {"filter everything", {"*"}, {}, {"*"}, "*", {"Data.old", "ordner"}},
  };
  for (const Case& c : cases) {
    FileDialogRequest r = request(0, 0x3FF7F, QString::fromUtf8(c.defaultExt));
    r.Extensions = c.list1;
    r.FixedExtensions = c.list2;
    r.HiddenExtensions = c.filter;
    d->Prepare(r);
    EXPECT_EQ(names(), c.expected) << c.name;
    d->SpeedButton_RefreshClick();
    EXPECT_EQ(names(), c.expected) << c.name;
  }
}

TEST_F(FileDialogTest, NewListingSelectsTheFirstItemAndTypeAheadIgnoresCase) {
  for (const char* n : {"alpha.txt", "Test2.txt", "test10.txt", "TEXT.txt", "zz.txt"}) touch(QString::fromUtf8(n));
  setup();
  EXPECT_EQ(names(), (QStringList{"alpha.txt", "Test2.txt", "test10.txt", "TEXT.txt", "zz.txt"}));
  EXPECT_EQ(d->ItemIndex(), 0);
  EXPECT_EQ(d->FindItem(QStringLiteral("te"), 0, false), 1);
  EXPECT_EQ(d->FindItem(QStringLiteral("TEX"), 0, false), 3);
  // Wrapping only when asked and the search did not start at 0.
  EXPECT_EQ(d->FindItem(QStringLiteral("al"), 2, false), -1);
  EXPECT_EQ(d->FindItem(QStringLiteral("al"), 2, true), 0);
  EXPECT_EQ(d->FindItem(QStringLiteral("al"), 99, false), 0);
  EXPECT_EQ(d->FindItem(QStringLiteral("q"), 0, true), -1);
  d->SpeedButton_ReportClick();
  d->DetailsView->setFocus();
  for (const QChar ch : QStringLiteral("te")) {
    QKeyEvent press(QEvent::KeyPress, ch == QLatin1Char('t') ? Qt::Key_T : Qt::Key_E, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(d->DetailsView, &press);
  }
  EXPECT_EQ(selected(), QStringLiteral("Test2.txt"));
  EXPECT_EQ(field(), QStringLiteral("Test2.txt"));
}

TEST_F(FileDialogTest, BackStopsAtTheRootAndSelectsTheFolderJustLeft) {
  mkdir(QStringLiteral("Alpha"));
  mkdir(QStringLiteral("Zeta/inner"));
  setup();
  EXPECT_FALSE(d->SpeedButton_Back->isEnabled());
  select(QStringLiteral("Zeta"));
  d->lstvwVirtualListDblClick();
  EXPECT_EQ(d->CurrentFolder, folder + QStringLiteral("/Zeta"));
  EXPECT_EQ(d->Edit_Pfad->text(), folder + QStringLiteral("/Zeta"));
  EXPECT_TRUE(d->SpeedButton_Back->isEnabled());
  EXPECT_EQ(selected(), QStringLiteral("inner"));
  EXPECT_TRUE(d->lstvwVirtualListKeyDown(Qt::Key_Backspace, Qt::NoModifier));
  EXPECT_EQ(d->CurrentFolder, folder);
  EXPECT_EQ(selected(), QStringLiteral("Zeta"));
  EXPECT_FALSE(d->SpeedButton_Back->isEnabled());
  d->SpeedButton_BackClick();
  EXPECT_EQ(d->CurrentFolder, folder);
}

TEST_F(FileDialogTest, BackWithoutARootClimbsToComputerAndStaysThere) {
  FileDialogRequest r = request();
  r.Places = {{QStringLiteral("Daten"), folder, QString()}};
  d->Prepare(r);
  for (int guard = 0; guard < 64 && d->CurrentFolder != platform::kComputerFolder; ++guard) d->SpeedButton_BackClick();
  EXPECT_EQ(d->CurrentFolder, platform::kComputerFolder);
  EXPECT_EQ(d->Edit_Pfad->text(), QStringLiteral("Computer"));
  EXPECT_FALSE(d->SpeedButton_Back->isEnabled());
  EXPECT_EQ(selected(), QStringLiteral("/"));
}

TEST_F(FileDialogTest, RefreshKeepsTheSelectionByName) {
  for (const char* n : {"a.txt", "b.txt", "c.txt"}) touch(QString::fromUtf8(n));
  setup();
  select(QStringLiteral("b.txt"));
  touch(QStringLiteral("aa.txt"));
  d->SpeedButton_RefreshClick();
  EXPECT_EQ(selected(), QStringLiteral("b.txt"));
  QFile::remove(folder + QStringLiteral("/b.txt"));
  d->SpeedButton_RefreshClick();
  EXPECT_EQ(selected(), QStringLiteral("a.txt"));
}

TEST_F(FileDialogTest, BrowseEntryPicksBelowItsRootAndCancelKeepsTheFolder) {
  mkdir(QStringLiteral("unten"));
  FileDialogRequest r = request();
  r.BrowsePlaces = {{QStringLiteral("Suche"), folder, folder + QStringLiteral("/unten")}};
  d->Prepare(r);
  QString pickedRoot;
  QString answer;
  d->PickFolder = [&](const QString& root) {
    pickedRoot = root;
    return answer;
  };
  d->SpeedButton_BrowseClick();  // one entry: opened at once
  EXPECT_EQ(pickedRoot, folder);
  EXPECT_EQ(d->CurrentFolder, folder);
  EXPECT_EQ(d->GetRootFolder(), folder + QStringLiteral("/unten"));
  answer = folder + QStringLiteral("/unten");
  d->BrowseClick(0);
  EXPECT_EQ(d->CurrentFolder, folder + QStringLiteral("/unten"));
  EXPECT_EQ(d->windowTitle(), QStringLiteral("Öffnen Gruppe - Suche"));
}

TEST_F(FileDialogTest, ResultByMode) {
  touch(QStringLiteral("Bild.JPG"));
  struct Case {
    unsigned char mode;
    const char* typed;
    QString expected;
  } cases[] = {{1, "abc.txt", folder + QStringLiteral("/abc.gw5")},
               {1, "abc", folder + QStringLiteral("/abc.gw5")},
               {2, "", QString()},
               {7, "", QString()}};
  for (const Case& c : cases) {
    FileDialogRequest r = request(c.mode, 0x3FF7F, QStringLiteral("gw5"));
    r.Extensions = {QStringLiteral("*")};
    d->Prepare(r);
    d->show();
    d->Edit_FileName->setText(QString::fromUtf8(c.typed));
    EXPECT_EQ(d->SpeedButton_OK->isVisible(), c.mode <= 1) << int(c.mode);
    d->SpeedButton_OKClick();
    d->SpeedButton_AbbrechenClick();
    EXPECT_EQ(d->result(), TForm_FileDialog::kResultCancel);
    EXPECT_EQ(d->GetFileName(), c.expected) << int(c.mode);
  }
  // Open mode: the list shows the extension in lower case, the result names the file on disk.
  setup(0, 0x3FF7F, QStringLiteral("*"));
  d->show();
  select(QStringLiteral("Bild.jpg"));
  EXPECT_TRUE(d->lstvwVirtualListKeyDown(Qt::Key_Return, Qt::NoModifier));
  EXPECT_EQ(d->result(), TForm_FileDialog::kResultOk);
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(d->GetFileName(), folder + QStringLiteral("/Bild.JPG"));
  d->show();
  EXPECT_TRUE(d->lstvwVirtualListKeyDown(Qt::Key_Escape, Qt::NoModifier));
  EXPECT_EQ(d->result(), TForm_FileDialog::kResultCancel);
}

TEST_F(FileDialogTest, ShowSelectsTheDefaultNameAndBrowseModeClearsTheField) {
  for (const char* n : {"a.gw5", "test.gw5"}) touch(QString::fromUtf8(n));
  setup(1, 0x3FF7F, QStringLiteral("gw5"), QStringLiteral("test"));
  d->show();
  EXPECT_EQ(selected(), QStringLiteral("test.gw5"));
  EXPECT_EQ(field(), QStringLiteral("test.gw5"));
  d->SpeedButton_AbbrechenClick();
  setup(2, 0x3FF7F, QStringLiteral("gw5"));
  d->show();
  EXPECT_EQ(field(), QString());
  EXPECT_EQ(d->ItemIndex(), -1);
  EXPECT_FALSE(d->SpeedButton_OK->isVisible());
  d->SpeedButton_AbbrechenClick();
}

// A save offers the name it was given, never that of another file that a
// listing selects first or that begins like it: Enter would replace that file.
TEST_F(FileDialogTest, SaveOffersItsOwnNameAndEnterSavesUnderIt) {
  touch(QStringLiteral("Abc.gw5"));
  touch(QStringLiteral("Tag12.gw5"));
  mkdir(QStringLiteral("Tag3"));
  struct Case {
    const char* given;
    const char* offered;
    const char* selected;  // empty: nothing
  } cases[] = {
      {"Neu", "Neu.gw5", ""},                 // not in the folder
      {"Tag1", "Tag1.gw5", ""},               // begins another file's name
      {"Tag3", "Tag3.gw5", ""},               // a folder of its name
      {"/alt/Ordner/Neu", "Neu.gw5", ""},     // from a folder that is gone
      {"tag12.GW5", "Tag12.gw5", "Tag12.gw5"},  // its own file is there
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    setup(1, 0x3FF7F, QStringLiteral("gw5"), QString::fromUtf8(c.given));
    d->show();
    EXPECT_EQ(field().toStdString(), c.offered);
    EXPECT_EQ(selected().toStdString(), c.selected);
    EXPECT_TRUE(d->SpeedButton_OK->isEnabled());
    EXPECT_TRUE(d->lstvwVirtualListKeyDown(Qt::Key_Return, Qt::NoModifier));
    EXPECT_EQ(d->result(), TForm_FileDialog::kResultOk);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->GetFileName().toStdString(), (folder + QLatin1Char('/') + QString::fromUtf8(c.offered)).toStdString());
  }
  // The user's own choice of a file in the list still counts.
  setup(1, 0x3FF7F, QStringLiteral("gw5"), QStringLiteral("Neu"));
  d->show();
  select(QStringLiteral("Abc.gw5"));
  EXPECT_EQ(field(), QStringLiteral("Abc.gw5"));
  EXPECT_TRUE(d->lstvwVirtualListKeyDown(Qt::Key_Return, Qt::NoModifier));
  EXPECT_EQ(d->GetFileName(), folder + QStringLiteral("/Abc.gw5"));
}

// A save asks for a name: the dialog shows with the keys going to the name
// field and the offered name selected, so what the user types replaces it,
// and Return saves under what the field holds, as "Speichern" does.
TEST_F(FileDialogTest, SaveTakesTheTypedNameAndReturnInTheFieldSaves) {
  touch(QStringLiteral("Tag12.gw5"));
  touch(QStringLiteral("Neu.gw5"));
  mkdir(QStringLiteral("Tag3"));
  struct Case {
    const char* offered;  // the name the save was given
    const char* typed;
    const char* saved;  // empty: the dialog stays open
  } const cases[] = {
      {"Neu", "Tag1", "Tag1.gw5"},         // the new name typed at once
      {"Neu", "Tag12", "Tag12.gw5"},       // another file's: the caller asks about replacing it
      {"Tag12", "Tag2.txt", "Tag2.gw5"},   // its own file listed and selected; the extension is the save's
      {"Tag3", "Tag30", "Tag30.gw5"},      // a folder of the offered name
      {"", "Tag4", "Tag4.gw5"},            // nothing offered
      {"Neu", "", ""},                     // nothing to save under: Return does nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    setup(1, 0x3FF7F, QStringLiteral("gw5"), QString::fromUtf8(c.offered));
    d->show();
    QApplication::setActiveWindow(d.get());
    ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(d->Edit_FileName));
    EXPECT_EQ(d->Edit_FileName->selectedText(), d->Edit_FileName->text());
    if (*c.typed) QTest::keyClicks(d->Edit_FileName, QString::fromUtf8(c.typed));
    else QTest::keyClick(d->Edit_FileName, Qt::Key_Backspace);
    EXPECT_EQ(field().toStdString(), c.typed);
    QTest::keyClick(d->Edit_FileName, Qt::Key_Return);
    if (!*c.saved) {
      EXPECT_TRUE(d->isVisible());
      d->SpeedButton_AbbrechenClick();
      continue;
    }
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->result(), TForm_FileDialog::kResultOk);
    EXPECT_EQ(d->GetFileName().toStdString(), (folder + QLatin1Char('/') + QString::fromUtf8(c.saved)).toStdString());
  }
  // The keypad's Enter is Return too.
  setup(1, 0x3FF7F, QStringLiteral("gw5"), QStringLiteral("Neu"));
  d->show();
  QTest::keyClick(d->Edit_FileName, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(d->GetFileName(), folder + QStringLiteral("/Neu.gw5"));
}

// Return in the name field goes the way of "Speichern": a name the dialog
// cannot save under is said, and the dialog stays with the field for a
// correction.
TEST_F(FileDialogTest, ReturnInTheFieldRefusesWhatSpeichernRefuses) {
  platform::ScopedMessageRecorder rec;
  setup(1, 0x3FF7F, QStringLiteral("gw5"), QStringLiteral("Neu"));
  d->show();
  QApplication::setActiveWindow(d.get());
  QTest::keyClicks(d->Edit_FileName, QStringLiteral("../Tag1"));
  QTest::keyClick(d->Edit_FileName, Qt::Key_Return);
  EXPECT_TRUE(d->isVisible());
  ASSERT_EQ(rec.boxes().size(), 1u);
  EXPECT_EQ(rec.boxes()[0].kind, platform::MessageKind::Error);
  EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(d->Edit_FileName));
  d->SpeedButton_AbbrechenClick();
}

// The ordinary roads beside the keys: in a save the user may still pick a
// file or a folder in the list with the mouse and click "Speichern"; an open
// keeps its keys in the list, where Return moves into a folder and opens a
// file, and a click on "Öffnen" opens the file chosen.
TEST_F(FileDialogTest, MouseAndListRoadsOfOpenAndSave) {
  touch(QStringLiteral("Abc.gw5"));
  mkdir(QStringLiteral("unten"));
  ASSERT_TRUE(testsupport::writeFile(folder + QStringLiteral("/unten/Innen.gw5"), "x"));
  auto clickRow = [this](const QString& name) {
    const int i = int(names().indexOf(name));
    ASSERT_GE(i, 0) << name.toStdString();
    QListView* view = d->ListView;
    const QRect r = view->visualRect(view->model()->index(i, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
  };
  auto doubleClickRow = [this](const QString& name) {
    const int i = int(names().indexOf(name));
    ASSERT_GE(i, 0) << name.toStdString();
    QListView* view = d->ListView;
    const QPoint at = view->visualRect(view->model()->index(i, 0)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  };

  // Save: a file picked by mouse, then "Speichern".
  setup(1, 0x3FF7F, QStringLiteral("gw5"), QStringLiteral("Neu"));
  d->SpeedButton_ListClick();
  d->show();
  QApplication::setActiveWindow(d.get());
  clickRow(QStringLiteral("Abc.gw5"));
  EXPECT_EQ(field(), QStringLiteral("Abc.gw5"));
  QTest::mouseClick(d->SpeedButton_OK, Qt::LeftButton);
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(d->GetFileName(), folder + QStringLiteral("/Abc.gw5"));

  // Save: into a folder by a double click, then the name clicked into the field.
  setup(1, 0x3FF7F, QStringLiteral("gw5"), QStringLiteral("Neu"));
  d->show();
  QApplication::setActiveWindow(d.get());
  doubleClickRow(QStringLiteral("unten"));
  EXPECT_EQ(d->CurrentFolder, folder + QStringLiteral("/unten"));
  EXPECT_TRUE(d->isVisible());
  QTest::mouseClick(d->Edit_FileName, Qt::LeftButton);
  d->Edit_FileName->selectAll();
  QTest::keyClicks(d->Edit_FileName, QStringLiteral("Tag5"));
  QTest::mouseClick(d->SpeedButton_OK, Qt::LeftButton);
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(d->GetFileName(), folder + QStringLiteral("/unten/Tag5.gw5"));

  // Open: the keys are the list's.
  setup(0, 0x3FF7F, QStringLiteral("gw5"));
  d->show();
  QApplication::setActiveWindow(d.get());
  QWidget* list = QApplication::focusWidget();
  ASSERT_TRUE(list == d->ListView || list == d->DetailsView);
  select(QStringLiteral("unten"));
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_EQ(d->CurrentFolder, folder + QStringLiteral("/unten"));
  EXPECT_TRUE(d->isVisible());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);  // the first file, selected by the listing
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(d->result(), TForm_FileDialog::kResultOk);
  EXPECT_EQ(d->GetFileName(), folder + QStringLiteral("/unten/Innen.gw5"));

  // Open: a file picked by mouse, then "Öffnen".
  setup(0, 0x3FF7F, QStringLiteral("gw5"));
  d->show();
  QApplication::setActiveWindow(d.get());
  clickRow(QStringLiteral("Abc.gw5"));
  QTest::mouseClick(d->SpeedButton_OK, Qt::LeftButton);
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(d->GetFileName(), folder + QStringLiteral("/Abc.gw5"));
}

// In an open the name field only shows the file chosen; Return there is
// "Öffnen" as well, and does nothing while no file is chosen.
TEST_F(FileDialogTest, ReturnInTheOpenDialogsNameFieldOpensTheFileChosen) {
  touch(QStringLiteral("Abc.gw5"));
  mkdir(QStringLiteral("unten"));
  setup(0, 0x3FF7F, QStringLiteral("gw5"));
  d->show();
  QApplication::setActiveWindow(d.get());
  select(QStringLiteral("unten"));
  QTest::mouseClick(d->Edit_FileName, Qt::LeftButton);
  QTest::keyClick(d->Edit_FileName, Qt::Key_Return);
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(d->CurrentFolder, folder);
  select(QStringLiteral("Abc.gw5"));
  QTest::keyClick(d->Edit_FileName, Qt::Key_Return);
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(d->result(), TForm_FileDialog::kResultOk);
  EXPECT_EQ(d->GetFileName(), folder + QStringLiteral("/Abc.gw5"));
}

TEST_F(FileDialogTest, ViewButtonsSwitchTheList) {
  setup();
  d->SpeedButton_ReportClick();
  EXPECT_EQ(d->lstvwVirtualList->currentWidget(), static_cast<QWidget*>(d->DetailsView));
  d->SpeedButton_IconsClick();
  EXPECT_EQ(d->ViewStyleShown(), TForm_FileDialog::ViewIcons);
  FileDialogRequest r = request();
  r.ViewStyle = 3;
  d->Prepare(r);
  EXPECT_TRUE(d->SpeedButton_Report->isChecked());
  // Without a view asked, the one last chosen stays.
  d->Prepare(request());
  EXPECT_EQ(d->ViewStyleShown(), TForm_FileDialog::ViewReport);
}

TEST_F(FileDialogTest, ListKeysNeedExactlyCtrlAndAnEnabledButton) {
  touch(QStringLiteral("a.txt"));
  setup(0, 0x7F);
  int printed = 0;
  QObject::connect(d.get(), &TForm_FileDialog::printRequested, d.get(), [&printed] { ++printed; });
  EXPECT_TRUE(d->lstvwVirtualListKeyDown(Qt::Key_P, Qt::ControlModifier));
  EXPECT_EQ(printed, 1);
  EXPECT_FALSE(d->lstvwVirtualListKeyDown(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier));
  EXPECT_EQ(printed, 1);
  // Copy is not allowed by the mask: Ctrl+C does nothing.
  select(QStringLiteral("a.txt"));
  EXPECT_TRUE(d->lstvwVirtualListKeyDown(Qt::Key_C, Qt::ControlModifier));
  EXPECT_FALSE(QFileInfo::exists(d->ClipboardFolder + QStringLiteral("a.txt")));
}

// What is typed while the list has the focus reaches the view shown, in
// every view: the stack around the views takes no keys.
TEST_F(FileDialogTest, KeysTypedIntoTheListReachTheViewShown) {
  touch(QStringLiteral("a.txt"));
  touch(QStringLiteral("b.txt"));
  setup();
  d->show();
  QApplication::setActiveWindow(d.get());
  struct Case {
    std::function<void()> view;
    QWidget* shown;
    const char* name;
  } const cases[] = {{[&] { d->SpeedButton_ReportClick(); }, d->DetailsView, "a.txt"},
                     {[&] { d->SpeedButton_IconsClick(); }, d->ListView, "b.txt"}};
  for (const Case& c : cases) {
    c.view();
    d->lstvwVirtualList->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), c.shown);
    select(QString::fromLatin1(c.name));
    QKeyEvent cut(QEvent::KeyPress, Qt::Key_X, Qt::ControlModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &cut);
    EXPECT_FALSE(exists(QString::fromLatin1(c.name))) << c.name;
  }
}

// Save mode: what is typed into the name field either names a file the
// dialog may write, or the operator is told why not and the dialog stays.
TEST_F(FileDialogTest, SaveTakesAFullPathOnlyWhereItMaySaveAndSaysWhyNot) {
  platform::ScopedMessageRecorder rec;
  mkdir(QStringLiteral("unten"));
  const QString outside = tmp.path() + QStringLiteral("/Anders");
  QDir().mkpath(outside);
  struct Case {
    const char* what;
    bool computer;  // the dialog shows "Computer" (root Computer)
    QString typed;
    QString result;  // empty: refused, with a message
  };
  const Case cases[] = {
      {"full path from Computer", true, folder + "/unten/Export.zgw5", folder + "/unten/Export.zgw5"},
      {"full path, missing folder", true, folder + "/fehlt/Export.zgw5", QString()},
      {"bare name in Computer", true, "Export.zgw5", QString()},
      {"full path inside the root", false, folder + "/unten/E.zgw5", folder + "/unten/E.zgw5"},
      {"full path outside the root", false, outside + "/E.zgw5", QString()},
      {"relative path", false, "../E.zgw5", QString()},
      {"bare name", false, "E", folder + "/E.zgw5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rec.clear();
    if (c.computer) {
      FileDialogRequest r = request(1, 0x3FF7F, QStringLiteral("zgw5"));
      r.Title = QStringLiteral("Exportieren");
      r.Places = {{QStringLiteral("Arbeitsplatz"), platform::kComputerFolder}};
      d->Prepare(r);
    } else {
      setup(1, 0x3FF7F, QStringLiteral("zgw5"));
    }
    d->show();
    d->Edit_FileName->setText(c.typed);
    d->SpeedButton_OKClick();
    if (c.result.isEmpty()) {
      EXPECT_TRUE(d->isVisible()) << "closed without a usable path";
      ASSERT_EQ(rec.boxes().size(), 1u);
      EXPECT_EQ(rec.boxes()[0].kind, platform::MessageKind::Error);
      d->SpeedButton_AbbrechenClick();
    } else {
      EXPECT_FALSE(d->isVisible());
      EXPECT_EQ(d->result(), TForm_FileDialog::kResultOk);
      EXPECT_EQ(QDir::cleanPath(d->GetFileName()), QDir::cleanPath(c.result));
      EXPECT_TRUE(rec.boxes().empty());
    }
  }
}

// The program creates this window at start; its toolbar and item pictures are
// read when it is first shown, and are there from then on.
TEST_F(FileDialogTest, ToolbarPicturesAreThereOnceTheWindowShows) {
  const std::vector<QToolButton*> buttons = {
      d->SpeedButton_Back,   d->SpeedButton_Home,   d->SpeedButton_Browse, d->SpeedButton_Refresh, d->SpeedButton_Icons,
      d->SpeedButton_List,   d->SpeedButton_Report, d->SpeedButton_Delete, d->SpeedButton_Cut,     d->SpeedButton_Copy,
      d->SpeedButton_Insert, d->SpeedButton_Rename, d->SpeedButton_MakeDir};
  for (QToolButton* b : buttons) EXPECT_TRUE(b->icon().isNull()) << b->objectName().toStdString();
  EXPECT_FALSE(d->ListView->model()->index(0, 0).data(Qt::DecorationRole).isValid());
  d->show();
  for (QToolButton* b : buttons) EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString();
  EXPECT_FALSE(d->Image_ChangeSize->pixmap().isNull());
  ASSERT_GT(d->ItemCount(), 0);
  EXPECT_FALSE(d->ListView->model()->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
  d->hide();
  d->show();
  for (QToolButton* b : buttons) EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString();
  d->hide();
}
