#include "app/AppFixture.h"
#include "app/FullDiskFixture.h"
#include "common/MainWindowAccess.h"

#include "app/widgets/ClickLabel.h"
#include "app/group/UnitAuswahl.h"
#include "common/SmallDisk.h"
#include "platform/DiskRoom.h"
#include "model/GroupFile.h"
#include "platform/DataRoot.h"
#include "platform/TextList.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QDataStream>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QKeyEvent>
#include <QTimer>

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

// ------------------------------------------------------- a disk without room
//
// The groups on a memory file system that only a child process sees
// (common/SmallDisk.h); the child reports what the window showed and what
// stayed on the disk.

// The reason of a failed save's box for a disk without room, in German and
// English, its last lines.
const QRegularExpression kNoRoom(QStringLiteral("\n\nNicht genug freier Speicherplatz in \"(.+)\": (\\d+) Bytes nötig\\.\n"
                                                "Not enough free disk space in \"\\1\": \\2 bytes needed\\.$"));
// The same for a disk whose count of files is used up: no figure.
QString noFilesReason(const QString& folder) {
  const QString shown = QDir::toNativeSeparators(folder);
  return QStringLiteral("\n\nAuf \"%1\" können keine weiteren Dateien angelegt werden.\n"
                        "No more files can be created on \"%1\".")
      .arg(shown);
}

class GroupSaveFullDiskTest : public FullDiskFixture<GroupCommandsTest> {
 protected:
  // Everything below the folder, folders marked with "/".
  static QStringList names(const QString& folder) {
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      it.next();
      out << QDir(folder).relativeFilePath(it.filePath()) + (it.fileInfo().isDir() ? "/" : "");
    }
    out.sort();
    return out;
  }
  // The room the box names, or -1.
  static qint64 named(const QString& box, QString* folder = nullptr) {
    const QRegularExpressionMatch m = kNoRoom.match(box);
    if (!m.hasMatch()) return -1;
    if (folder) *folder = m.captured(1);
    return m.captured(2).toLongLong();
  }
  // It paints nothing (the painter's helpers stay behind), and the group is
  // made (rendered) beforehand.
  void runOnDisk(const std::function<void(QDataStream&)>& work, testsupport::DiskKind kind = testsupport::DiskKind::Memory) {
    const qint64 size = kind == testsupport::DiskKind::Memory ? 1 << 20 : 2 << 20;
    runOnSmallDisk(size, kind, 120, [&](QDataStream& out) {
      for (QWidget* w : QApplication::topLevelWidgets()) w->hide();
      work(out);
    });
  }

  // The working files of the group's print texts, as their tooltips show them.
  QStringList textFiles() const {
    QStringList files;
    for (int k = 0; k < g->CountUsedSlots(); ++k) {
      const int s = g->FindSlotOfIndex(k);
      files << (s < 0 ? QString() : g->Thumbnails[s]->GetFilePath() + "|" + g->Thumbnails[s]->toolTip());
    }
    return files;
  }

};

// "Speichern unter..." into a folder of its own on a full disk: a box says
// why, naming the folder chosen and the room the save needs there; the
// header and the file name stay the group's own, the folder made for the
// save goes again, the older group stays whole, and the group stays marked
// unsaved. With the room named free, "Speichern" saves the group under its
// own name, where it reads back.
TEST_F(GroupSaveFullDiskTest, SaveAsOntoAFullDiskSaysWhyAndLeavesTheGroupAsItWas) {
  const QString groups = mount.path() + "/Gruppen";
  const QString own = groups + "/G.gw5";
  mainWindow(m).NewGroup();
  g->AddPrintText();
  runOnDisk([&](QDataStream& out) {
    QDir().mkpath(groups);
    if (mainWindow(m).SaveGroupFile(own, 0, 0) != 0) return;
    // A change of the group file: a password.
    g->GroupPassword = QStringLiteral("Egg42");
    mainWindow(m).SpeedButton_DrucktextgruppeSpeichern()->show();
    const QByteArray before = testsupport::readFile(own);
    const QStringList namesBefore = names(groups);
    const QStringList textsBefore = textFiles();
    if (!leaveFree(0)) return;

    recorder.clear();
    recorder.setAnswer(MessageAnswer::Yes);
    chooseInDialog(groups + "/Probe.gw5");
    mainWindow(m).DrucktextgruppeSpeichernSpeichernUnterClick(m);
    out << boxTexts() << mainWindow(m).Label_Gruppenname()->text() << mainWindow(m).Label_Gruppenname()->toolTip()
        << g->GetGroupPath() << saveMarked() << mainWindow(m).PathTable().value(0)
        << (names(groups) == namesBefore) << (testsupport::readFile(own) == before) << textsBefore << textFiles();

    // Still full: "Speichern" says so too; then the room it names.
    recorder.clear();
    mainWindow(m).DrucktextgruppeSpeichernSpeichernClick(m);
    const QStringList full = boxTexts();
    out << full << saveMarked();
    const qint64 room = named(full.value(0));
    if (room < 0 || !leaveFree(room)) return;
    recorder.clear();
    mainWindow(m).DrucktextgruppeSpeichernSpeichernClick(m);
    groupfile::GroupFile read;
    out << boxTexts() << saveMarked() << int(groupfile::Read(own, read)) << read.count << read.password << room;
  });
  QDataStream in(report);
  QStringList boxes, full, after;
  QString header, tip, path, recent, password;
  bool marked = false, namesKept = false, fileKept = false, markedFull = false, markedAfter = true;
  int readStatus = -1, count = 0;
  qint64 room = -1;
  QStringList textsBefore, textsAfter;
  in >> boxes >> header >> tip >> path >> marked >> recent >> namesKept >> fileKept >> textsBefore >> textsAfter;
  ASSERT_EQ(in.status(), QDataStream::Ok) << "the child stopped early";
  EXPECT_EQ(header.toStdString(), "G.gw5");
  EXPECT_EQ(textsAfter, textsBefore) << "the print texts keep their names after the failed save";
  EXPECT_EQ(tip.toStdString(), own.toStdString());
  EXPECT_EQ(path.toStdString(), own.toStdString());
  EXPECT_TRUE(marked);
  EXPECT_NE(recent, groups + "/Probe/Probe.gw5");
  EXPECT_TRUE(namesKept) << "no folder of the group's own, nor anything else, stays";
  EXPECT_TRUE(fileKept);
  ASSERT_EQ(boxes.size(), 2) << boxes.join("\n----\n").toStdString();
  EXPECT_EQ(boxes[0], QStringLiteral("Daten in einem Ordner speichern?"));
  EXPECT_TRUE(boxes[1].startsWith(QStringLiteral("Die Daten können nicht gespeichert werden"))) << boxes[1].toStdString();
  QString folderNamed;
  EXPECT_GT(named(boxes[1], &folderNamed), 0) << boxes[1].toStdString();
  EXPECT_EQ(folderNamed, QDir::toNativeSeparators(groups)) << "the folder chosen, not the one made for the save";

  in >> full >> markedFull >> after >> markedAfter >> readStatus >> count >> password >> room;
  ASSERT_EQ(in.status(), QDataStream::Ok) << "the child stopped early";
  ASSERT_EQ(full.size(), 1) << full.join("\n----\n").toStdString();
  EXPECT_GT(room, 0) << full[0].toStdString();
  EXPECT_TRUE(markedFull);
  EXPECT_TRUE(after.isEmpty()) << after.join("\n----\n").toStdString();
  EXPECT_FALSE(markedAfter);
  EXPECT_EQ(readStatus, int(groupfile::Status::Ok));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(password, QStringLiteral("Egg42"));
}

// "Speichern" with less room than the save needs, block by block up to the
// room the box names: every failure names the same room in the group's
// folder, leaves every file of the folder as it was and the group marked
// unsaved; and with that room free, the save succeeds.
TEST_F(GroupSaveFullDiskTest, EveryShortfallIsToldAndTheRoomNamedIsEnough) {
  const QString groups = mount.path() + "/Gruppen";
  const QString own = groups + "/G.gw5";
  mainWindow(m).NewGroup();
  g->AddPrintText();
  g->AddPrintText();
  runOnDisk([&](QDataStream& out) {
    QDir().mkpath(groups);
    if (mainWindow(m).SaveGroupFile(own, 0, 0) != 0) return;
    g->GroupPassword = QStringLiteral("Egg42");
    const QByteArray before = testsupport::readFile(own);
    const QStringList namesBefore = names(groups);
    const qint64 block = platform::RoomAt(groups).block;
    qint64 room = -1;
    for (qint64 free = 0; free < (1 << 20); free += block) {
      if (!leaveFree(free)) return;
      recorder.clear();
      mainWindow(m).SpeedButton_DrucktextgruppeSpeichern()->show();
      mainWindow(m).DrucktextgruppeSpeichernSpeichernClick(m);
      const bool saved = !saveMarked();
      out << free << saved << boxTexts();
      if (saved) break;
      out << (testsupport::readFile(own) == before) << (names(groups) == namesBefore);
      if (room < 0) room = named(boxTexts().value(0));
      if (room < 0) return;
      if (free >= room) break;  // reported as a failure at the named room
    }
    groupfile::GroupFile read;
    out << qint64(-1) << room << int(groupfile::Read(own, read)) << read.count << read.password;
  });
  QDataStream in(report);
  qint64 room = -1;
  int runs = 0;
  bool saved = false;
  for (;;) {
    qint64 free = 0;
    in >> free;
    ASSERT_EQ(in.status(), QDataStream::Ok) << "the child stopped early";
    if (free < 0) break;
    QStringList boxes;
    in >> saved >> boxes;
    ++runs;
    SCOPED_TRACE(testing::Message() << free << " bytes free");
    if (saved) {
      EXPECT_TRUE(boxes.isEmpty());
      break;
    }
    bool fileKept = false, namesKept = false;
    in >> fileKept >> namesKept;
    ASSERT_EQ(boxes.size(), 1);
    QString folderNamed;
    const qint64 n = named(boxes[0], &folderNamed);
    EXPECT_GT(n, free) << boxes[0].toStdString();
    if (room < 0) room = n;
    EXPECT_EQ(n, room) << "the same save needs the same room";
    EXPECT_EQ(folderNamed, QDir::toNativeSeparators(groups));
    EXPECT_TRUE(fileKept);
    EXPECT_TRUE(namesKept);
  }
  if (saved) {
    qint64 end = 0;
    in >> end;
  }
  qint64 roomSent = -1;
  int readStatus = -1, count = 0;
  QString password;
  in >> roomSent >> readStatus >> count >> password;
  EXPECT_TRUE(saved) << "with " << room << " bytes free, as named";
  EXPECT_GT(runs, 1);
  EXPECT_EQ(readStatus, int(groupfile::Status::Ok));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(password, QStringLiteral("Egg42"));
}

// Ctrl+S as a keyboard sends it, each key with its time. The S's release
// comes as soon as events are let through: while its press still runs the
// save, when the save lets them through; `releaseLate`, only after the
// press is through, as from a slow hand.
static void ctrlS(QWidget* focus, ulong& time, bool releaseLate = false) {
  auto key = [focus](QEvent::Type type, int k, Qt::KeyboardModifiers mods, ulong at) {
    QKeyEvent e(type, k, mods, k == Qt::Key_S ? QStringLiteral("\x13") : QString());
    e.setTimestamp(at);
    QApplication::sendEvent(focus, &e);
  };
  key(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier, time += 10);
  const ulong pressed = time += 10, released = time += 10;
  bool releasedAlready = false;
  auto release = [&] {
    if (releasedAlready) return;
    releasedAlready = true;
    key(QEvent::KeyRelease, Qt::Key_S, Qt::ControlModifier, released);
  };
  QObject releaser;
  if (!releaseLate) QTimer::singleShot(0, &releaser, release);
  key(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier, pressed);
  release();
  key(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier, time += 10);
}

// One Ctrl+S on the group page saves once: on a full disk one box says why,
// however the key's release comes; so do the save's other roads, the menu's
// "Speichern" and the header's button. With room, one Ctrl+S saves.
TEST_F(GroupSaveFullDiskTest, OneCtrlSSavesOnce) {
  const QString groups = mount.path() + "/Gruppen";
  const QString own = groups + "/G.gw5";
  mainWindow(m).SpeedButton_GruppenClick(nullptr);
  mainWindow(m).NewGroup();
  g->AddPrintText();
  // Where the keys go: a control that passes them up to its parents.
  QWidget* focus = mainWindow(m).Label_Gruppenname();
  runOnDisk([&](QDataStream& out) {
    QDir().mkpath(groups);
    if (mainWindow(m).SaveGroupFile(own, 0, 0) != 0) return;
    g->GroupPassword = QStringLiteral("Egg42");
    mainWindow(m).SpeedButton_DrucktextgruppeSpeichern()->show();
    if (!leaveFree(0)) return;
    ulong time = 1000;
    const std::function<void()> roads[] = {
        [&] { ctrlS(focus, time); },
        [&] { ctrlS(focus, time, true); },
        [&] { m->findChild<QAction*>(QStringLiteral("DrucktextgruppeSpeichernSpeichern"))->trigger(); },
        [&] { mainWindow(m).SpeedButton_DrucktextgruppeSpeichernClick(m); },
    };
    for (const auto& road : roads) {
      recorder.clear();
      road();
      out << boxTexts() << saveMarked();
    }
    const qint64 room = named(boxTexts().value(0));
    if (room < 0 || !leaveFree(room)) return;
    recorder.clear();
    ctrlS(focus, time);
    groupfile::GroupFile read;
    out << boxTexts() << saveMarked() << int(groupfile::Read(own, read)) << read.password;
  });
  QDataStream in(report);
  for (const char* road : {"Ctrl+S", "Ctrl+S released after the save", "the menu", "the button"}) {
    SCOPED_TRACE(road);
    QStringList boxes;
    bool marked = false;
    in >> boxes >> marked;
    ASSERT_EQ(in.status(), QDataStream::Ok) << "the child stopped early";
    ASSERT_EQ(boxes.size(), 1) << boxes.join("\n----\n").toStdString();
    EXPECT_GT(named(boxes[0]), 0) << boxes[0].toStdString();
    EXPECT_TRUE(marked);
  }
  QStringList boxes;
  bool marked = true;
  int readStatus = -1;
  QString password;
  in >> boxes >> marked >> readStatus >> password;
  ASSERT_EQ(in.status(), QDataStream::Ok) << "the child stopped early";
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join("\n----\n").toStdString();
  EXPECT_FALSE(marked);
  EXPECT_EQ(readStatus, int(groupfile::Status::Ok));
  EXPECT_EQ(password, QStringLiteral("Egg42"));
}

// "Speichern unter..." with Ja to a folder of the group's own that cannot be
// made: a file of that name in its place, a disk without a block for it, a
// disk that can make no more files. The save fails with a box that names
// the file chosen and the cause (the room the whole save needs, when bytes
// are what is missing); nothing is written anywhere, and the group, its
// header and its print texts keep their names. With the room named free,
// the same save goes through.
TEST_F(GroupSaveFullDiskTest, SaveAsIntoAFolderThatCannotBeMadeSavesNothing) {
  enum class Block { FileInItsPlace, NoFiles, NoRoom };
  const Block cases[] = {Block::FileInItsPlace, Block::NoFiles, Block::NoRoom};
  const QString groups = mount.path() + "/Gruppen";
  const QString own = groups + "/G.gw5";
  const QString chosen = groups + "/Probe/Probe.gw5";
  mainWindow(m).NewGroup();
  g->AddPrintText();
  // One disk for all the cases, one after the other: each leaves the disk
  // as it found it.
  runOnDisk([&](QDataStream& out) {
    QDir().mkpath(groups);
    if (mainWindow(m).SaveGroupFile(own, 0, 0) != 0) return;
    g->GroupPassword = QStringLiteral("Egg42");
    for (const Block block : cases) {
      mainWindow(m).SpeedButton_DrucktextgruppeSpeichern()->show();
      if (block == Block::FileInItsPlace && !testsupport::writeFile(groups + "/Probe", "kein Ordner")) return;
      if (block == Block::NoFiles && !testsupport::takeAllFilesOn(mount.path())) return;
      if (block == Block::NoRoom && !leaveFree(0)) return;
      const QByteArray before = testsupport::readFile(own);
      const QStringList namesBefore = names(groups);
      const QStringList textsBefore = textFiles();
      recorder.clear();
      recorder.setAnswer(MessageAnswer::Yes);
      chooseInDialog(groups + "/Probe.gw5");
      mainWindow(m).DrucktextgruppeSpeichernSpeichernUnterClick(m);
      const QStringList boxes = boxTexts();
      out << boxes << mainWindow(m).Label_Gruppenname()->text() << g->GetGroupPath() << saveMarked()
          << mainWindow(m).PathTable().value(0) << (names(groups) == namesBefore)
          << (testsupport::readFile(own) == before) << (textFiles() == textsBefore);
      if (block == Block::FileInItsPlace && !QFile::remove(groups + "/Probe")) return;
      if (block == Block::NoFiles)
        for (const QString& f : QDir(mount.path()).entryList({"nofile-*"}, QDir::Files))
          QFile::remove(mount.path() + "/" + f);
    }
    // The room named, the same save as goes through.
    const qint64 room = named(recorder.boxes().size() > 1 ? recorder.boxes()[1].text : QString());
    if (room < 0 || !leaveFree(room)) return;
    recorder.clear();
    chooseInDialog(groups + "/Probe.gw5");
    mainWindow(m).DrucktextgruppeSpeichernSpeichernUnterClick(m);
    groupfile::GroupFile read;
    out << boxTexts() << int(groupfile::Read(chosen, read)) << read.count;
  }, testsupport::DiskKind::Ext4);
  QDataStream in(report);
  for (const Block block : cases) {
    SCOPED_TRACE(testing::Message() << "case " << int(block));
    QStringList boxes;
    QString header, path, recent;
    bool marked = false, namesKept = false, fileKept = false, textsKept = false;
    in >> boxes >> header >> path >> marked >> recent >> namesKept >> fileKept >> textsKept;
    ASSERT_EQ(in.status(), QDataStream::Ok) << "the child stopped early";
    ASSERT_EQ(boxes.size(), 2) << boxes.join("\n----\n").toStdString();
    EXPECT_EQ(boxes[0], QStringLiteral("Daten in einem Ordner speichern?"));
    const QString shownChosen = QDir::toNativeSeparators(chosen);
    EXPECT_TRUE(boxes[1].startsWith(QStringLiteral("Die Daten können nicht gespeichert werden (Fehler -21):\n") +
                                    shownChosen + "\n\nThe data cannot be saved (error -21):\n" + shownChosen + "\n\n"))
        << boxes[1].toStdString();
    switch (block) {
      case Block::FileInItsPlace:
        EXPECT_TRUE(boxes[1].endsWith(
            QStringLiteral("\n\nDer Ordner \"%1\" kann nicht angelegt werden: an seiner Stelle liegt eine Datei "
                           "dieses Namens.\nThe folder \"%1\" cannot be created: a file of that name is in its place.")
                .arg(QDir::toNativeSeparators(groups + "/Probe"))))
            << boxes[1].toStdString();
        break;
      case Block::NoFiles: EXPECT_TRUE(boxes[1].endsWith(noFilesReason(groups))) << boxes[1].toStdString(); break;
      case Block::NoRoom: {
        QString folderNamed;
        EXPECT_GT(named(boxes[1], &folderNamed), 0) << boxes[1].toStdString();
        EXPECT_EQ(folderNamed, QDir::toNativeSeparators(groups));
        break;
      }
    }
    EXPECT_EQ(header.toStdString(), "G.gw5");
    EXPECT_EQ(path, own);
    EXPECT_TRUE(marked);
    EXPECT_NE(recent, chosen);
    EXPECT_TRUE(namesKept) << "nothing written beside the group, nor a folder";
    EXPECT_TRUE(fileKept);
    EXPECT_TRUE(textsKept) << "the print texts keep their names";
  }
  QStringList after;
  int readStatus = -1, count = 0;
  in >> after >> readStatus >> count;
  ASSERT_EQ(in.status(), QDataStream::Ok) << "the child stopped before the save with the room named";
  EXPECT_EQ(after, QStringList{QStringLiteral("Daten in einem Ordner speichern?")});
  EXPECT_EQ(readStatus, int(groupfile::Status::Ok));
  EXPECT_EQ(count, 2);
}

// "Speichern" on a disk that can make no more files, though bytes are free:
// the box says so, with no figure, as freeing bytes would not help; nothing
// changes. With files given back, the save goes through.
TEST_F(GroupSaveFullDiskTest, ADiskWithoutFilesLeftIsToldAsSuch) {
  const QString groups = mount.path() + "/Gruppen";
  const QString own = groups + "/G.gw5";
  mainWindow(m).NewGroup();
  g->AddPrintText();
  runOnDisk([&](QDataStream& out) {
    QDir().mkpath(groups);
    if (mainWindow(m).SaveGroupFile(own, 0, 0) != 0) return;
    g->GroupPassword = QStringLiteral("Egg42");
    g->AddPrintText();
    if (!testsupport::takeAllFilesOn(mount.path())) return;
    const QByteArray before = testsupport::readFile(own);
    const QStringList namesBefore = names(groups);
    const QStringList textsBefore = textFiles();
    recorder.clear();
    mainWindow(m).SpeedButton_DrucktextgruppeSpeichern()->show();
    mainWindow(m).DrucktextgruppeSpeichernSpeichernClick(m);
    out << boxTexts() << saveMarked() << (names(groups) == namesBefore) << (testsupport::readFile(own) == before)
        << (textFiles() == textsBefore) << platform::RoomAt(groups).free;
    for (const QString& f : QDir(mount.path()).entryList({"nofile-*"}, QDir::Files)) QFile::remove(mount.path() + "/" + f);
    recorder.clear();
    mainWindow(m).DrucktextgruppeSpeichernSpeichernClick(m);
    groupfile::GroupFile read;
    out << boxTexts() << saveMarked() << int(groupfile::Read(own, read)) << read.count;
  }, testsupport::DiskKind::Ext4);
  QDataStream in(report);
  QStringList boxes, after;
  bool marked = false, namesKept = false, fileKept = false, textsKept = false, markedAfter = true;
  qint64 free = -1;
  int readStatus = -1, count = 0;
  in >> boxes >> marked >> namesKept >> fileKept >> textsKept >> free >> after >> markedAfter >> readStatus >> count;
  ASSERT_EQ(in.status(), QDataStream::Ok) << "the child stopped early";
  ASSERT_EQ(boxes.size(), 1) << boxes.join("\n----\n").toStdString();
  EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("Die Daten können nicht gespeichert werden (Fehler "))) << boxes[0].toStdString();
  EXPECT_TRUE(boxes[0].endsWith(noFilesReason(groups))) << boxes[0].toStdString();
  EXPECT_GT(free, 256 * 1024) << "bytes were free all along";
  EXPECT_TRUE(marked);
  EXPECT_TRUE(namesKept);
  EXPECT_TRUE(fileKept);
  EXPECT_TRUE(textsKept);
  EXPECT_TRUE(after.isEmpty()) << after.join("\n----\n").toStdString();
  EXPECT_FALSE(markedAfter);
  EXPECT_EQ(readStatus, int(groupfile::Status::Ok));
  EXPECT_EQ(count, 3);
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
