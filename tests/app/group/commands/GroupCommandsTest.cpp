#include "app/AppFixture.h"
#include "common/MainWindowAccess.h"

#include "app/widgets/ClickLabel.h"
#include "app/group/UnitAuswahl.h"
#include "platform/DataRoot.h"
#include "platform/TextList.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QToolButton>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>

using namespace apptest;
using platform::BeepKind;
using platform::MessageAnswer;
namespace pi = platform::PathIndex;

namespace {

class GroupCommandsTest : public AppFixture {
 protected:
  void SetUp() override {
    start();
    m = Form_Main;
    g = mainWindow(m).FrameAuswahl();
    mainWindow(m).PasswordQuery() = [this](const QString& title, const QString& prompt, QString& answer) {
      queries.append(title + QLatin1Char('|') + prompt);
      if (answers.empty()) return false;  // Cancel
      answer = answers.front();
      answers.pop_front();
      return true;
    };
    recorder.clear();
  }

  // The next file dialog answers OK with this path (and root, when given),
  // or Cancel for an empty path.
  void chooseInDialog(const QString& path, const QString& root = QString()) {
    mainWindow(m).ShowFileDialog() = [this, path, root](const FileDialogRequest&) {
      ++dialogShown;
      dialogRoot = Form_FileDialog->RootFolder;
      dialogFileName = Form_FileDialog->FileName;
      if (path.isEmpty()) return FileDialogResult::cancelled();
      return FileDialogResult::choice(path, root.isEmpty() ? Form_FileDialog->RootFolder : root);
    };
  }

  bool saveMarked() const { return !mainWindow(m).SpeedButton_DrucktextgruppeSpeichern()->isHidden(); }
  bool enabled(const char* name) const { return m->findChild<QAction*>(QString::fromLatin1(name))->isEnabled(); }
  int errorBeeps() const {
    int n = 0;
    for (BeepKind b : recorder.beeps()) n += b == BeepKind::Error;
    return n;
  }
  QString folder(int entry) const { return mainWindow(m).PathTable().value(entry); }

  // A saved group of type 0 with one print text, at path; the window is
  // left with that group open and no unsaved mark.
  void makeSavedGroup(const QString& path) {
    mainWindow(m).NewGroup();
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_EQ(mainWindow(m).SaveGroupFile(path, 0, 0), 0);
    mainWindow(m).SpeedButton_DrucktextgruppeSpeichern()->hide();
  }

  TForm_Main* m = nullptr;
  TFrame_Auswahl* g = nullptr;
  std::deque<QString> answers;
  QStringList queries;
  int dialogShown = 0;
  QString dialogRoot, dialogFileName;
};

// ------------------------------------------------------------ write protection

TEST_F(GroupCommandsTest, SwitchingOnAskesForANewPasswordOnlyWhenTheGroupHasNone) {
  mainWindow(m).NewGroup();
  mainWindow(m).SpeedButton_DrucktextgruppeSpeichern()->hide();

  // An empty entry leaves the group open and beeps; Cancel likewise.
  answers = {QString()};
  mainWindow(m).Lock_OnClick(m);
  mainWindow(m).Lock_OnClick(m);
  EXPECT_EQ(g->Locked, 0);
  EXPECT_TRUE(g->GroupPassword.isEmpty());
  EXPECT_EQ(errorBeeps(), 2);
  EXPECT_FALSE(saveMarked());
  EXPECT_EQ(queries.value(0), QStringLiteral("Schreibschutz aktivieren|Passwort:"));

  answers = {QStringLiteral("Egg42")};
  mainWindow(m).Lock_OnClick(m);
  EXPECT_EQ(g->Locked, 1);
  EXPECT_EQ(g->GroupPassword, QStringLiteral("Egg42"));
  EXPECT_TRUE(saveMarked()) << "a new password is a change of the group file";
  EXPECT_EQ(mainWindow(m).Panel_Unten5()->text(), QStringLiteral("R"));
  EXPECT_TRUE(g->SpeedButton_Schutz->isChecked());
  EXPECT_FALSE(enabled("Lock_On"));
  EXPECT_TRUE(enabled("Lock_Off"));
  EXPECT_FALSE(enabled("Lock_Entfernen"));

  // Off with the password, then on again: no second query, old password kept,
  // and neither switch marks the group unsaved.
  mainWindow(m).SpeedButton_DrucktextgruppeSpeichern()->hide();
  answers = {QStringLiteral("Egg42")};
  mainWindow(m).Lock_OffClick(m);
  ASSERT_EQ(g->Locked, 0);
  EXPECT_EQ(mainWindow(m).Panel_Unten5()->text(), QStringLiteral("R/W"));
  EXPECT_TRUE(enabled("Lock_On"));
  EXPECT_FALSE(enabled("Lock_Off"));
  EXPECT_TRUE(enabled("Lock_Entfernen"));
  const int asked = int(queries.size());
  mainWindow(m).Lock_OnClick(m);
  EXPECT_EQ(g->Locked, 1);
  EXPECT_EQ(int(queries.size()), asked);
  EXPECT_EQ(g->GroupPassword, QStringLiteral("Egg42"));
  EXPECT_FALSE(saveMarked());
}

TEST_F(GroupCommandsTest, SwitchingOffAcceptsOnlyExactPasswordOrTheMasterValues) {
  struct Case {
    const char* entry;
    bool opens;
  };
  const Case cases[] = {
      {"Egg42", true}, {"egg42", false}, {"Egg42 ", false}, {"", false}, {"dotter", true}, {"4711081550", true},
      {"Dotter", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    mainWindow(m).NewGroup();
    g->GroupPassword = QStringLiteral("Egg42");
    g->Locked = 1;
    recorder.clear();
    answers = {QString::fromUtf8(c.entry)};
    mainWindow(m).Lock_OffClick(m);
    EXPECT_EQ(g->Locked, c.opens ? 0 : 1);
    EXPECT_EQ(errorBeeps(), c.opens ? 0 : 1);
    EXPECT_TRUE(recorder.boxes().empty()) << "a wrong password is answered by the beep only";
  }
  // Cancel keeps the protection.
  recorder.clear();
  answers.clear();
  mainWindow(m).Lock_OffClick(m);
  EXPECT_EQ(g->Locked, 1);
  EXPECT_EQ(errorBeeps(), 1);
}

TEST_F(GroupCommandsTest, RemovingThePasswordAsksForItAndMarksTheGroupUnsaved) {
  mainWindow(m).NewGroup();
  mainWindow(m).SpeedButton_DrucktextgruppeSpeichern()->hide();
  g->GroupPassword = QStringLiteral("Egg42");
  g->Locked = 0;

  answers = {QStringLiteral("wrong")};
  mainWindow(m).Lock_EntfernenClick(m);
  EXPECT_EQ(g->GroupPassword, QStringLiteral("Egg42"));
  EXPECT_EQ(errorBeeps(), 1);
  EXPECT_FALSE(saveMarked());
  EXPECT_EQ(queries.value(0), QStringLiteral("Schreibschutz entfernen|Passwort:"));

  answers = {QStringLiteral("4711081550")};
  mainWindow(m).Lock_EntfernenClick(m);
  EXPECT_TRUE(g->GroupPassword.isEmpty());
  EXPECT_EQ(g->Locked, 0);
  EXPECT_EQ(mainWindow(m).Panel_Unten5()->text(), QStringLiteral("R/W"));
  EXPECT_FALSE(enabled("Lock_Entfernen"));
  EXPECT_TRUE(enabled("Lock_On"));
  EXPECT_TRUE(saveMarked());

  // Without a password there is nothing to ask.
  const int asked = int(queries.size());
  mainWindow(m).Lock_EntfernenClick(m);
  EXPECT_EQ(int(queries.size()), asked);
  EXPECT_EQ(errorBeeps(), 1);
}

TEST_F(GroupCommandsTest, ProtectedGroupKeepsItsPasswordThroughSaveAndOpen) {
  const QString path = folder(pi::PathGroups) + QStringLiteral("Locked.gw5");
  mainWindow(m).NewGroup();
  answers = {QStringLiteral("Egg42")};
  mainWindow(m).Lock_OnClick(m);
  ASSERT_EQ(mainWindow(m).SaveGroupFile(path, 0, 0), 0);
  mainWindow(m).DrucktextgruppeSchliessenJaClick(m);
  EXPECT_EQ(g->Locked, 0);
  EXPECT_TRUE(g->GroupPassword.isEmpty());
  EXPECT_EQ(mainWindow(m).Panel_Unten5()->text(), QStringLiteral("R/W"));

  ASSERT_EQ(mainWindow(m).OpenGroupFile(path, 0, 0), 0);
  EXPECT_EQ(g->Locked, 1);
  EXPECT_EQ(g->GroupPassword, QStringLiteral("Egg42"));
  EXPECT_EQ(mainWindow(m).Panel_Unten5()->text(), QStringLiteral("R"));
}

// -------------------------------------------------------------- group commands

TEST_F(GroupCommandsTest, CloseAndNewSetNameMarkAndSlots) {
  mainWindow(m).NewGroup();
  EXPECT_EQ(mainWindow(m).Label_Gruppenname()->text(), QStringLiteral("Neu"));
  EXPECT_TRUE(saveMarked());
  EXPECT_EQ(g->CountUsedSlots(), 1);
  EXPECT_TRUE(enabled("BearbeitenHinzufgenDrucktext"));

  g->GroupPassword = QStringLiteral("x");
  g->Locked = 1;
  mainWindow(m).DrucktextgruppeSchliessenNeinClick(m);
  EXPECT_EQ(g->Locked, 1);
  mainWindow(m).DrucktextgruppeSchliessenJaClick(m);
  EXPECT_EQ(mainWindow(m).Label_Gruppenname()->text(), QStringLiteral("Daten"));
  EXPECT_TRUE(mainWindow(m).Label_Gruppenname()->toolTip().isEmpty());
  EXPECT_FALSE(saveMarked());
  EXPECT_EQ(g->CountUsedSlots(), 0);
  EXPECT_EQ(g->Locked, 0);
  EXPECT_TRUE(g->GroupPassword.isEmpty());
  EXPECT_TRUE(g->GetGroupPath().isEmpty());
}

TEST_F(GroupCommandsTest, SaveOfANewGroupGoesToSaveAsAndCanMakeAFolderOfItsOwn) {
  mainWindow(m).NewGroup();
  const QString chosen = folder(pi::PathGroups) + QStringLiteral("G.gw5");
  const QString inOwnFolder = folder(pi::PathGroups) + QStringLiteral("G/G.gw5");
  chooseInDialog(chosen);
  recorder.setAnswer(MessageAnswer::Yes);
  mainWindow(m).DrucktextgruppeSpeichernSpeichernClick(m);
  EXPECT_EQ(dialogShown, 1);
  EXPECT_EQ(dialogFileName, QStringLiteral("Neu.gw5")) << "the default name comes from the group name";
  EXPECT_EQ(Form_FileDialog->DialogTitle, QStringLiteral("Speichern Daten"));
  EXPECT_EQ(Form_FileDialog->HomeEntries[0].Caption, QStringLiteral("Rivezu50"));
  EXPECT_TRUE(Form_FileDialog->HomeEntries[1].Caption.isEmpty());
  ASSERT_EQ(recorder.boxes().size(), 1u);
  EXPECT_EQ(recorder.boxes()[0].text, QStringLiteral("Daten in einem Ordner speichern?"));
  EXPECT_TRUE(QFileInfo(inOwnFolder).isFile());
  EXPECT_FALSE(QFileInfo::exists(chosen));
  EXPECT_EQ(g->GetGroupPath(), inOwnFolder);
  EXPECT_EQ(mainWindow(m).PathTable().value(0), inOwnFolder);
  EXPECT_FALSE(saveMarked());

  // Onto an existing file: no question, saved over in place.
  recorder.clear();
  mainWindow(m).SpeedButton_DrucktextgruppeSpeichern()->show();
  chooseInDialog(inOwnFolder);
  mainWindow(m).DrucktextgruppeSpeichernSpeichernUnterClick(m);
  EXPECT_TRUE(recorder.boxes().empty());
  EXPECT_EQ(g->GetGroupPath(), inOwnFolder);
  EXPECT_FALSE(saveMarked());

  // "Speichern" of a group with a file saves without a dialog.
  mainWindow(m).SpeedButton_DrucktextgruppeSpeichern()->show();
  mainWindow(m).SpeedButton_DrucktextgruppeSpeichernClick(m);
  EXPECT_EQ(dialogShown, 2);
  EXPECT_FALSE(saveMarked());
}

TEST_F(GroupCommandsTest, SaveAsAnswersNoOrCancelAndKeepsTheMarkWhenTheSaveFails) {
  mainWindow(m).NewGroup();
  // Cancel changes nothing.
  chooseInDialog(QString());
  mainWindow(m).DrucktextgruppeSpeichernSpeichernUnterClick(m);
  EXPECT_TRUE(saveMarked());
  EXPECT_TRUE(g->GetGroupPath().isEmpty());

  // No: saved at the chosen path.
  const QString chosen = folder(pi::PathGroups) + QStringLiteral("Plain.gw5");
  chooseInDialog(chosen);
  recorder.setAnswer(MessageAnswer::No);
  mainWindow(m).DrucktextgruppeSpeichernSpeichernUnterClick(m);
  EXPECT_TRUE(QFileInfo(chosen).isFile());
  EXPECT_FALSE(QFileInfo::exists(folder(pi::PathGroups) + QStringLiteral("Plain")));

  // A folder in the way of the chosen file: the own folder cannot be made,
  // the save fails, and the group stays marked unsaved and out of the list.
  const QString blocker = folder(pi::PathGroups) + QStringLiteral("Blocker");
  testsupport::writeFile(blocker, QByteArray("x"));
  mainWindow(m).SpeedButton_DrucktextgruppeSpeichern()->show();
  chooseInDialog(blocker + QStringLiteral("/Inner.gw5"));
  recorder.setAnswer(MessageAnswer::Yes);
  mainWindow(m).DrucktextgruppeSpeichernSpeichernUnterClick(m);
  EXPECT_TRUE(saveMarked());
  EXPECT_NE(mainWindow(m).PathTable().value(0), blocker + QStringLiteral("/Inner.gw5"));
}

// The program's end, coming while a box is open: it ends the boxes and
// closes that box, which then answers a question No that nobody chose.
class EndAtTheQuestion : public platform::MessageService {
 public:
  platform::MessageAnswer show(platform::MessageKind kind, const QString&, const QString&) override {
    ++asked;
    platform::EndMessageBoxes();
    return platform::asksYesNo(kind) ? MessageAnswer::No : MessageAnswer::Ok;
  }
  void beep(BeepKind) override {}
  int asked = 0;
};

using GroupCommandsDeathTest = GroupCommandsTest;

// The end leaves an unsaved group unsaved: neither a folder of its own nor
// the chosen place gets it. The end is for good, so the case runs in a child.
TEST_F(GroupCommandsDeathTest, SaveAsWritesNothingWhenTheEndClosesTheFolderQuestion) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        mainWindow(m).NewGroup();
        const QString groups = folder(pi::PathGroups);
        chooseInDialog(groups + QStringLiteral("G.gw5"));
        EndAtTheQuestion end;
        platform::MessageService::setInstance(&end);
        mainWindow(m).DrucktextgruppeSpeichernSpeichernUnterClick(m);
        const QStringList written = QDir(groups).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString& name : written) std::fprintf(stderr, "written: %s\n", qPrintable(name));
        // No exit clean-up under the windows the fixture still holds.
        std::fflush(nullptr);
        std::_Exit(end.asked == 1 && dialogShown == 1 && written.isEmpty() && saveMarked() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A name the save's working files begin with is refused with a box before
// anything is asked or written, and the dialog comes again.
TEST_F(GroupCommandsTest, SaveAsRefusesANameOfTheSavesWorkingFilesAndAsksAgain) {
  mainWindow(m).NewGroup();
  const QString groups = folder(pi::PathGroups);
  QStringList choices{groups + QStringLiteral("journal~G.gw5"), groups + QStringLiteral("Old~G.gw5"),
                      groups + QStringLiteral("G.gw5")};
  mainWindow(m).ShowFileDialog() = [&](const FileDialogRequest&) {
    ++dialogShown;
    dialogFileName = Form_FileDialog->FileName;
    if (choices.isEmpty()) return FileDialogResult::cancelled();
    return FileDialogResult::choice(choices.takeFirst(), Form_FileDialog->RootFolder);
  };
  recorder.setAnswer(MessageAnswer::No);
  mainWindow(m).DrucktextgruppeSpeichernSpeichernUnterClick(m);
  EXPECT_EQ(dialogShown, 3);
  EXPECT_EQ(dialogFileName, QStringLiteral("Old~G.gw5")) << "the refused name is offered again to be changed";
  QStringList refusals;
  for (const auto& b : recorder.boxes())
    if (b.kind == platform::MessageKind::Error) refusals << b.text;
  ASSERT_EQ(refusals.size(), 2);
  EXPECT_TRUE(refusals[0].contains(QStringLiteral("'journal~G'")));
  EXPECT_TRUE(refusals[1].contains(QStringLiteral("'Old~G'")));
  EXPECT_TRUE(QFileInfo(groups + QStringLiteral("G.gw5")).isFile());
  EXPECT_EQ(QDir(groups).entryList({QStringLiteral("*~*")}, QDir::Files | QDir::Hidden | QDir::Dirs), QStringList());
  EXPECT_EQ(g->GetGroupPath(), groups + QStringLiteral("G.gw5"));
  EXPECT_FALSE(saveMarked());
}

// Answers the questions in turn, and records them as the fixture's recorder
// does; after the last answer it answers as that recorder would.
class AnswersInTurn : public platform::MessageRecorder {
 public:
  explicit AnswersInTurn(std::deque<MessageAnswer> answers)
      : previous_(&platform::MessageService::instance()), answers_(std::move(answers)) {
    platform::MessageService::setInstance(this);
  }
  ~AnswersInTurn() override { platform::MessageService::setInstance(previous_); }
  MessageAnswer show(platform::MessageKind kind, const QString& text, const QString& caption) override {
    const MessageAnswer a = MessageRecorder::show(kind, text, caption);
    if (!platform::asksYesNo(kind) || answers_.empty()) return a;
    const MessageAnswer next = answers_.front();
    answers_.pop_front();
    return next;
  }

 private:
  platform::MessageService* previous_;
  std::deque<MessageAnswer> answers_;
};

// A save that would replace another group asks first, with No as the
// default; No goes back to the dialog and writes nothing. The new group is
// "Neu", the name every new group is offered.
TEST_F(GroupCommandsTest, SaveAsAsksBeforeReplacingAnotherGroup) {
  const QString dir = folder(pi::PathGroups);
  auto snapshot = [&] {
    std::map<QString, QByteArray> files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString f = it.next();
      files[f] = testsupport::readFile(f);
    }
    return files;
  };
  struct Case {
    const char* what;
    QString existing;  // the group of three texts already there
    QString chosen;    // what the dialog answers
    std::deque<MessageAnswer> answers;
  };
  const QString flat = dir + QStringLiteral("Neu.gw5");
  const QString own = dir + QStringLiteral("Neu/Neu.gw5");
  const Case cases[] = {
      {"its file chosen", flat, flat, {}},
      {"its own folder after Ja to the folder question", own, flat, {MessageAnswer::Yes}},
      {"a name that differs only in case", flat, dir + QStringLiteral("neu.gw5"), {}},
      {"its own folder under a name that differs only in case", own, dir + QStringLiteral("NEU.gw5"), {MessageAnswer::Yes}},
  };
  for (const Case& c : cases) {
    for (const MessageAnswer replace : {MessageAnswer::No, MessageAnswer::Yes}) {
      SCOPED_TRACE(std::string(c.what) + (replace == MessageAnswer::Yes ? ", Ja" : ", Nein"));
      QDir(dir).removeRecursively();
      QDir().mkpath(QFileInfo(c.existing).absolutePath());
      mainWindow(m).NewGroup();
      g->AddPrintText();
      g->AddPrintText();
      ASSERT_EQ(mainWindow(m).SaveGroupFile(c.existing, 0, 0), 0);
      const auto before = snapshot();
      mainWindow(m).NewGroup();
      mainWindow(m).ClearRecentGroups();
      dialogShown = 0;
      // The dialog again after No, then Cancel.
      mainWindow(m).ShowFileDialog() = [&](const FileDialogRequest& request) {
        dialogFileName = request.DefaultFileName;
        return ++dialogShown == 1 ? FileDialogResult::choice(c.chosen, dir) : FileDialogResult::cancelled();
      };
      std::deque<MessageAnswer> answers = c.answers;
      answers.push_back(replace);
      AnswersInTurn boxes(answers);

      mainWindow(m).DrucktextgruppeSpeichernSpeichernClick(m);
      ASSERT_EQ(boxes.boxes().size(), answers.size());
      const auto question = boxes.boxes().back();
      EXPECT_EQ(question.kind, platform::MessageKind::QuestionDefaultNo);
      EXPECT_EQ(question.text, QStringLiteral("'Neu.gw5' besteht bereits. Ersetzen?"));
      EXPECT_EQ(question.caption, QStringLiteral("Rivezu50 - Redad AG"));
      if (replace == MessageAnswer::No) {
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(dialogShown, 2);
        EXPECT_EQ(dialogFileName, QFileInfo(c.chosen).fileName()) << "the dialog offers the name chosen";
        EXPECT_TRUE(g->GetGroupPath().isEmpty());
        EXPECT_TRUE(saveMarked());
        EXPECT_EQ(mainWindow(m).CountRecentGroups(), 0);
      } else {
        EXPECT_EQ(dialogShown, 1);
        EXPECT_EQ(g->GetGroupPath(), c.existing);
        EXPECT_FALSE(saveMarked());
        EXPECT_EQ(mainWindow(m).PathTable().value(0), c.existing);
        EXPECT_NE(snapshot(), before);
        EXPECT_EQ(QDir(QFileInfo(c.existing).absolutePath()).entryList({"*.w56"}, QDir::Files).size(), 1)
            << "the new group of one text in place of the three";
      }
      if (c.chosen != c.existing) EXPECT_FALSE(QFileInfo::exists(c.chosen)) << "no second group beside it";
    }
  }
}

// Saving the open group to its own file again asks nothing, neither by
// "Speichern" nor by "Speichern unter...".
TEST_F(GroupCommandsTest, SavingTheOpenGroupAgainAsksNothing) {
  const QString path = folder(pi::PathGroups) + QStringLiteral("Own/Own.gw5");
  makeSavedGroup(path);
  mainWindow(m).CloseGroup();
  ASSERT_EQ(mainWindow(m).OpenGroupFile(path, 0, 0), 0);
  recorder.clear();
  g->AddPrintText();
  mainWindow(m).SpeedButton_DrucktextgruppeSpeichern()->show();
  chooseInDialog(QString());
  mainWindow(m).DrucktextgruppeSpeichernSpeichernClick(m);
  EXPECT_EQ(dialogShown, 0);
  EXPECT_FALSE(saveMarked());
  mainWindow(m).SpeedButton_DrucktextgruppeSpeichern()->show();
  // The same file by another spelling of its path.
  chooseInDialog(folder(pi::PathGroups) + QStringLiteral("Own/../Own/Own.gw5"));
  mainWindow(m).DrucktextgruppeSpeichernSpeichernUnterClick(m);
  EXPECT_EQ(dialogShown, 1);
  EXPECT_TRUE(recorder.boxes().empty());
  EXPECT_FALSE(saveMarked());
  EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList({"*.w56"}, QDir::Files).size(), 2);
}

TEST_F(GroupCommandsTest, SaveAsOffersOnlyTheFolderOfTheGroupType) {
  struct Case {
    int type;
    const char* caption;
    int entry;
  };
  const Case cases[] = {{10, "Rivezu50 VOR1-50 Daravevi", pi::PathGroupsVor1},
                        {50, "Devovuza50 1S2K", pi::PathGroupsDevovuza},
                        {40, "Vizoza50 2S2K", pi::PathGroupsVizoza2S2K}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    mainWindow(m).NewGroup();
    g->GroupType = c.type;
    chooseInDialog(QString());
    mainWindow(m).DrucktextgruppeSpeichernSpeichernUnterClick(m);
    EXPECT_EQ(Form_FileDialog->HomeEntries[0].Caption, QString::fromUtf8(c.caption));
    EXPECT_EQ(QDir::cleanPath(Form_FileDialog->HomeEntries[0].Path), QDir::cleanPath(folder(c.entry)));
    EXPECT_EQ(QDir::cleanPath(Form_FileDialog->BrowseEntries[0].Root), QDir::cleanPath(folder(c.entry)));
  }
  // An unknown type ends the command before the dialog.
  dialogShown = 0;
  g->GroupType = 7;
  mainWindow(m).DrucktextgruppeSpeichernSpeichernUnterClick(m);
  EXPECT_EQ(dialogShown, 0);
}

TEST_F(GroupCommandsTest, OpenShowsTheGroupFoldersAndRemembersTheFile) {
  const QString path = folder(pi::PathGroupsVizoza2S2K) + QStringLiteral("Four.gw5");
  makeSavedGroup(path);
  mainWindow(m).CloseGroup();
  g->GroupType = 40;
  chooseInDialog(path);
  mainWindow(m).DrucktextgruppeLadenLadenClick(m);
  EXPECT_EQ(Form_FileDialog->DialogTitle, QStringLiteral("Öffnen Daten"));
  EXPECT_EQ(QDir(dialogRoot).absolutePath(), QDir(folder(pi::PathGroupsVizoza2S2K)).absolutePath());
  EXPECT_EQ(Form_FileDialog->HomeEntries[5].Caption, QStringLiteral("Devovuza50 1S2K"));
  EXPECT_TRUE(Form_FileDialog->HomeEntries[6].Caption.isEmpty()) << "no DATA folder, no \"Alte Daten\"";
  EXPECT_EQ(Form_FileDialog->ExtensionList2[0], QStringLiteral(".gw5"));
  EXPECT_EQ(mainWindow(m).Label_Gruppenname()->text(), QStringLiteral("Four.gw5"));
  EXPECT_EQ(g->GetGroupPath(), path);
  EXPECT_EQ(mainWindow(m).PathTable().value(0), path);
  EXPECT_FALSE(saveMarked());
  EXPECT_TRUE(g->SpeedButton_Speichern->isEnabled());
}

TEST_F(GroupCommandsTest, GroupFromOldDataIsNotRememberedAndMustBeSavedElsewhere) {
  const QString data = folder(pi::PathOldData);
  const QString path = data + QStringLiteral("Old.gw5");
  makeSavedGroup(path);
  mainWindow(m).CloseGroup();
  chooseInDialog(path, data);
  mainWindow(m).DrucktextgruppeLadenLadenClick(m);
  EXPECT_EQ(Form_FileDialog->HomeEntries[6].Caption, QStringLiteral("-"));
  EXPECT_EQ(Form_FileDialog->HomeEntries[7].Caption, QStringLiteral("Alte Daten"));
  EXPECT_EQ(QDir::cleanPath(Form_FileDialog->HomeEntries[7].Root), QDir::cleanPath(data));
  EXPECT_TRUE(Form_FileDialog->HomeEntries[8].Caption.isEmpty());
  EXPECT_EQ(g->CountUsedSlots(), 1);
  EXPECT_TRUE(g->GetGroupPath().isEmpty());
  EXPECT_TRUE(saveMarked());
  EXPECT_NE(mainWindow(m).PathTable().value(0), path);

  // "Speichern" now asks for a new file.
  chooseInDialog(QString());
  mainWindow(m).DrucktextgruppeSpeichernSpeichernClick(m);
  EXPECT_EQ(dialogShown, 2);
}

TEST_F(GroupCommandsTest, UnsavedChangesAreOnlyDroppedAfterYes) {
  const QString path = folder(pi::PathGroups) + QStringLiteral("Other.gw5");
  makeSavedGroup(path);
  mainWindow(m).NewGroup();  // unsaved
  chooseInDialog(path);
  recorder.setAnswer(MessageAnswer::No);
  mainWindow(m).DrucktextgruppeLadenLadenClick(m);
  EXPECT_EQ(dialogShown, 0);
  ASSERT_EQ(recorder.boxes().size(), 1u);
  EXPECT_EQ(recorder.boxes()[0].text, QStringLiteral("Daten sind noch nicht gespeichert.\n\nFortfahren?"));
  EXPECT_EQ(mainWindow(m).Label_Gruppenname()->text(), QStringLiteral("Neu"));

  mainWindow(m).PushRecentGroup(path);
  mainWindow(m).OeffnenLastClick(0);
  EXPECT_EQ(mainWindow(m).Label_Gruppenname()->text(), QStringLiteral("Neu"));

  recorder.setAnswer(MessageAnswer::Yes);
  mainWindow(m).OeffnenLastClick(0);
  EXPECT_EQ(mainWindow(m).Label_Gruppenname()->text(), QStringLiteral("Other.gw5"));
  EXPECT_FALSE(saveMarked());
}

// A group that cannot be loaded, whether its group file or one of its print
// texts is damaged, is reported, is not open afterwards, and no later save
// touches its files: the folder stays byte for byte as it was.
TEST_F(GroupCommandsTest, DamagedGroupIsReportedAndItsFilesStayAsTheyWere) {
  const QString dir = folder(pi::PathGroups) + QStringLiteral("Kept/");
  const QString path = dir + QStringLiteral("Kept.gw5");
  auto snapshot = [&] {
    std::map<QString, QByteArray> files;
    for (const QFileInfo& f : QDir(dir).entryInfoList(QDir::Files)) files[f.fileName()] = testsupport::readFile(f.filePath());
    return files;
  };
  struct Case {
    const char* damage;
    std::function<void()> apply;
    bool viaRecentList;
  };
  auto printText = [&] {
    for (const QFileInfo& f : QDir(dir).entryInfoList({"*.w56"}, QDir::Files)) return f.filePath();
    return QString();
  };
  const Case cases[] = {
      {"group file cut short", [&] { testsupport::writeFile(path, testsupport::readFile(path).left(20)); }, false},
      {"print text overwritten", [&] { testsupport::writeFile(printText(), QByteArray(64, '\xff')); }, false},
      {"print text missing", [&] { QFile::remove(printText()); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damage);
    QDir(dir).removeRecursively();
    mainWindow(m).NewGroup();
    g->AddPrintText();
    QDir().mkpath(dir);
    ASSERT_EQ(mainWindow(m).SaveGroupFile(path, 0, 0), 0);
    ASSERT_FALSE(printText().isEmpty());
    mainWindow(m).PushRecentGroup(path);
    mainWindow(m).CloseGroup();
    c.apply();
    const auto before = snapshot();
    recorder.clear();

    if (c.viaRecentList) {
      mainWindow(m).OeffnenLastClick(0);
    } else {
      chooseInDialog(path);
      mainWindow(m).DrucktextgruppeLadenLadenClick(m);
    }
    ASSERT_EQ(recorder.boxes().size(), 1u);
    EXPECT_EQ(recorder.boxes()[0].kind, platform::MessageKind::Error);
    EXPECT_TRUE(recorder.boxes()[0].text.contains(path)) << recorder.boxes()[0].text.toStdString();
    EXPECT_TRUE(g->GetGroupPath().isEmpty());
    EXPECT_EQ(mainWindow(m).Label_Gruppenname()->text(), QStringLiteral("Daten"));
    EXPECT_FALSE(g->SpeedButton_Speichern->isEnabled()) << "a group is open";

    // Whatever the operator does next, the damaged group's files stay.
    chooseInDialog(QString());
    mainWindow(m).DrucktextgruppeSpeichernSpeichernClick(m);
    mainWindow(m).DrucktextgruppeSpeichernSpeichernUnterClick(m);
    EXPECT_EQ(snapshot(), before);
  }
}

TEST_F(GroupCommandsTest, FailedOpenIsNotRemembered) {
  const QString bad = folder(pi::PathGroups) + QStringLiteral("Broken.gw5");
  testsupport::writeFile(bad, QByteArray("not a group\r\n"));
  chooseInDialog(bad);
  mainWindow(m).DrucktextgruppeLadenLadenClick(m);
  EXPECT_EQ(dialogShown, 1);
  EXPECT_NE(mainWindow(m).PathTable().value(0), bad);
  EXPECT_GE(errorBeeps(), 1);
}

// --------------------------------------------------------------- recent groups

TEST_F(GroupCommandsTest, RecentListMovesToTopDropsOldestAndIgnoresMissingFiles) {
  const QString dir = folder(pi::PathGroups);
  QStringList files;
  for (int i = 0; i < 11; ++i) {
    files << dir + QStringLiteral("R%1.gw5").arg(i);
    testsupport::writeFile(files.last(), QByteArray("x"));
  }
  mainWindow(m).ClearRecentGroups();
  for (int i = 0; i < 10; ++i) mainWindow(m).PushRecentGroup(files[i]);
  EXPECT_EQ(mainWindow(m).CountRecentGroups(), 10);
  EXPECT_EQ(mainWindow(m).PathTable().value(0), files[9]);

  // Entry 3 (R6) to the top; the others keep their order.
  mainWindow(m).PushRecentGroup(files[6]);
  EXPECT_EQ(mainWindow(m).PathTable().mid(0, 5), (QStringList{files[6], files[9], files[8], files[7], files[5]}));
  EXPECT_EQ(mainWindow(m).CountRecentGroups(), 10);

  mainWindow(m).PushRecentGroup(files[10]);
  EXPECT_EQ(mainWindow(m).PathTable().value(0), files[10]);
  EXPECT_FALSE(mainWindow(m).PathTable().mid(0, 10).contains(files[0]));

  const QStringList before = mainWindow(m).PathTable().mid(0, 10);
  mainWindow(m).PushRecentGroup(dir + QStringLiteral("Missing.gw5"));
  EXPECT_EQ(mainWindow(m).PathTable().mid(0, 10), before);

  // Names that differ only in case are different files.
  const QString upper = dir + QStringLiteral("R2.GW5");
  testsupport::writeFile(upper, QByteArray("x"));
  mainWindow(m).PushRecentGroup(upper);
  EXPECT_EQ(mainWindow(m).PathTable().value(0), upper);
  EXPECT_TRUE(mainWindow(m).PathTable().mid(0, 10).contains(files[2]));

  mainWindow(m).RemoveRecentGroup(files[6]);
  EXPECT_FALSE(mainWindow(m).PathTable().mid(0, 10).contains(files[6]));
  EXPECT_EQ(mainWindow(m).CountRecentGroups(), 9);
  EXPECT_TRUE(mainWindow(m).PathTable().value(9).isEmpty());

  QFile::remove(files[10]);
  EXPECT_EQ(mainWindow(m).CountRecentGroups(), 8);
  EXPECT_EQ(mainWindow(m).PathTable().mid(0, 3), (QStringList{upper, files[9], files[8]})) << "a vanished file leaves no gap";
}

TEST_F(GroupCommandsTest, RecentFileOfAnotherSizeGivesAnEmptyListAndClearingSavesIt) {
  const QString file = folder(pi::PathGroups) + QStringLiteral("A.gw5");
  testsupport::writeFile(file, QByteArray("x"));
  const QString ini = folder(pi::PathConfig) + QStringLiteral("Rivezu50_4.ini");
  for (int lines : {9, 11, 10}) {
    SCOPED_TRACE(lines);
    QStringList l(lines, QString());
    l[0] = file;
    ASSERT_TRUE(platform::saveTextList(ini, l));
    mainWindow(m).LoadRecentGroups();
    EXPECT_EQ(mainWindow(m).CountRecentGroups(), lines == 10 ? 1 : 0);
  }
  mainWindow(m).OeffnenLoeschenClick(m);
  EXPECT_EQ(mainWindow(m).CountRecentGroups(), 0);
  QStringList saved;
  ASSERT_TRUE(platform::loadTextList(ini, saved));
  EXPECT_EQ(saved, QStringList(10, QString()));
}

}  // namespace
