// A save record beside a group file is trusted only for that group's own
// files: a record that names another group, lists a file the save never
// makes, or stands for a group that is not there is left as it is and
// touches nothing. A damaged or hostile record (a huge count, a pipe, an
// endless device) is refused quickly at the start, without reading past a
// bound, and the operator is told the name of each such record once.
#include <gtest/gtest.h>

#include "app/group/UnitAuswahl.h"
#include "common/TempDir.h"
#include "model/GroupSaveJournal.h"
#include "platform/MessageService.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QByteArray kHead = "RIVEZU50 GROUP SAVE 1\n";

class GroupSaveRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = root.path() + "/GROUPS/Rivezu50/";
    layOut();
  }
  void layOut() {
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    // Two groups of this folder, G and H, as a save leaves them.
    put("G.gw5", groupFile("G", {"G_1.w56", "G_2.w56"}));
    const QByteArray text = testsupport::readFile(QStringLiteral(RIVEZU50_TEST_DATA "/files/v14.w56"));
    ASSERT_FALSE(text.isEmpty());
    put("G_1.w56", text);
    put("G_2.w56", text);
    put("H.gw5", groupFile("H", {"H_1.w56"}));
    put("H_1.w56", text);
  }

  static QByteArray groupFile(const QString& name, const QStringList& texts) {
    QByteArray out = "V06.00\r\n-\r\n0\r\n" + name.toUtf8() + "\r\n" + QByteArray::number(texts.size()) +
                     "\r\n490\r\n0\r\n0\r\n\r\n-\r\n";
    for (const QString& t : texts) out += t.toUtf8() + "\r\n";
    return out + "-\r\n";
  }
  void put(const QString& name, const QByteArray& bytes) { ASSERT_TRUE(testsupport::writeFile(folder + name, bytes)); }

  // A save of the group begun as the program begins it: its new group file,
  // then its record; each new print text holds `text` (in `source`).
  std::unique_ptr<groupsave::GroupSaveJournal> begun(const QString& group, const QStringList& texts,
                                                     const QByteArray& text) {
    EXPECT_TRUE(testsupport::writeFile(source(), text));
    auto j = std::make_unique<groupsave::GroupSaveJournal>(folder + group + ".gw5", texts);
    EXPECT_TRUE(testsupport::writeFile(j->newGroupFile(), groupFile(group, texts)));
    EXPECT_TRUE(j->begin(QStringList(qsizetype(texts.size()), source())));
    return j;
  }
  QString source() const { return root.path() + "/source.w56"; }

  // Every entry of the folder with what it holds (a link: where it points),
  // as plain strings so that a failure shows which file changed.
  std::map<std::string, std::string> snapshot() const {
    std::map<std::string, std::string> out;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                         QDir::NoDotAndDotDot))
      out[f.fileName().toStdString()] = f.isSymLink() ? "-> " + f.symLinkTarget().toStdString()
                                        : f.isFile()  ? testsupport::readFile(f.filePath()).left(40).toStdString()
                                                      : std::string("(not a file)");
    return out;
  }

  testsupport::ScopedDataRoot root;
  platform::ScopedMessageRecorder recorder;
  QString folder;
};

// Records that are not their group's own: none of them is acted on, neither
// when its group is opened or saved nor at the start.
TEST_F(GroupSaveRecords, ARecordActsOnlyOnItsOwnGroupsFiles) {
  struct Case {
    const char* what;
    const char* group;  // the group file the record stands beside
    QByteArray record;
    QStringList more;   // files of the cut-off save, or of nobody, beside it
  } cases[] = {
      {"a record of a missing group, named after another group", "X", kHead + "G\n0\n-\n", {}},
      {"a record of a missing group", "X", kHead + "X\n0\n-\n", {"X_1.w56"}},
      {"a record of a missing group with its new group file gone too", "X", kHead + "X\n1\n1 X_1.w56\n-\n",
       {"X_1.w56", ".~old~X_1.w56"}},
      {"a name line of another group", "H", kHead + "G\n1\n0 H_1.w56\n-\n", {}},
      {"a name line that differs from the group's in case", "H", kHead + "h\n0\n-\n", {"h_1.w56"}},
      {"an entry that is another group's file", "H", kHead + "H\n1\n0 G.gw5\n-\n", {".~H.gw5"}},
      {"an entry that is another group's text", "H", kHead + "H\n1\n0 G_1.w56\n-\n", {".~H.gw5"}},
      {"an entry that is no print text", "H", kHead + "H\n2\n1 H_1.w56\n0 H.gw5\n-\n", {".~H.gw5"}},
      {"an entry numbered out of its place", "H", kHead + "H\n1\n0 H_2.w56\n-\n", {".~H.gw5", "H_2.w56"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString group = folder + c.group + ".gw5";
    const QString record = folder + ".~journal~" + c.group + ".gw5";
    put(QFileInfo(record).fileName(), c.record);
    for (const QString& f : c.more) put(f, "of nobody: " + f.toUtf8());
    const auto before = snapshot();

    EXPECT_EQ(groupsave::RecoverGroupSave(group), groupsave::Recovery::Refused);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(groupsave::RecoverGroupSavesBelow(root.path() + "/GROUPS").join(' ').toStdString(),
              record.toStdString());
    EXPECT_EQ(snapshot(), before);
    if (QFileInfo(group).isFile()) {
      // The group opens as it stands; a save would run over the record.
      TFrame_Auswahl panel;
      ASSERT_EQ(panel.Init(), 0);
      ASSERT_EQ(panel.SetWorkFolder(root.path() + "/TMP/" + QString::fromUtf8(c.what).replace(' ', '_') + "/"), 0);
      ASSERT_EQ(panel.LoadGroup(group, 0, 0), 0);
      EXPECT_EQ(panel.SaveGroup(group, 0, 0), -10);
      EXPECT_EQ(snapshot(), before);
    }
    for (const QString& f : c.more) QFile::remove(folder + f);
    QFile::remove(record);
  }
}

// Every entry below GROUPS with what it holds, sub-folders included.
std::map<std::string, std::string> tree(const QString& top) {
  std::map<std::string, std::string> out;
  QDirIterator it(top, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    const QFileInfo f = it.fileInfo();
    out[f.filePath().mid(top.size()).toStdString()] =
        f.isSymLink() ? "-> " + f.symLinkTarget().toStdString()
        : f.isFile()  ? testsupport::readFile(f.filePath()).toHex().left(80).toStdString()
                      : std::string("(folder)");
  }
  return out;
}

// Records of the older form (before checksums) that do not fit the files
// beside them, as one copied in with a group folder from another computer
// brings them: the new group file does not list the record's texts, so they
// are not a save's the record stands for, and none of them is acted on. Each
// is named by its path from the data root, at the start, when its group is
// opened and when it is saved.
TEST_F(GroupSaveRecords, AnOlderRecordThatDoesNotFitItsFilesIsLeftAlone) {
  const QByteArray older = "RIVEZU50 GROUP SAVE 1\n";
  const QByteArray text = testsupport::readFile(QStringLiteral(RIVEZU50_TEST_DATA "/files/v14.w56"));
  struct Case {
    const char* what;
    QString sub, group;
    QStringList texts;
    QByteArray record;
    QStringList more;     // working files of the save beside the group
    QStringList newList;  // the texts ".~GROUP.gw5" lists, when there is one
  } cases[] = {
      {"a record naming only the first of three texts", "", "T", {"T_1.w56", "T_2.w57", "T_3.w56"},
       older + "T\n1\n1 T_1.w56\n-\n", {}, {}},
      {"a record naming no text, in a sub-folder", "Kunde/", "S",
       {"S_1.w56", "S_2.w56", "S_3.w57", "S_4.w56", "S_5.w56"}, older + "S\n0\n-\n", {}, {}},
      {"a record beside a new group file that is none", "", "U", {"U_1.w56", "U_2.w57", "U_3.w56"},
       older + "U\n2\n1 U_1.w56\n0 U_2.w57\n-\n", {".~U.gw5", ".~U_2.w57", ".~old~U_1.w56"}, {}},
      {"a record beside a new group file of three texts", "", "V", {"V_1.w56", "V_2.w57", "V_3.w56"},
       older + "V\n2\n0 V_1.w56\n0 V_2.w57\n-\n", {}, {"V_1.w56", "V_2.w57", "V_3.w56"}},
  };
  const QString groups = root.path() + "/GROUPS";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString at = folder + c.sub;
    QDir().mkpath(at);
    const QString group = at + c.group + ".gw5";
    ASSERT_TRUE(testsupport::writeFile(group, groupFile(c.group, c.texts)));
    for (const QString& t : c.texts) ASSERT_TRUE(testsupport::writeFile(at + t, text));
    for (const QString& f : c.more) ASSERT_TRUE(testsupport::writeFile(at + f, "new " + f.toUtf8()));
    if (!c.newList.isEmpty())
      ASSERT_TRUE(testsupport::writeFile(at + ".~" + c.group + ".gw5", groupFile(c.group, c.newList)));
    const QString record = at + ".~journal~" + c.group + ".gw5";
    ASSERT_TRUE(testsupport::writeFile(record, c.record));
    const auto before = tree(groups);
    const QString fromRoot = QDir::toNativeSeparators(record.mid(root.path().size() + 1));
    const auto named = [&](const QString& words) {
      EXPECT_TRUE(words.startsWith("Solange eine Aufzeichnung")) << words.toStdString();
      EXPECT_EQ(words.count(fromRoot), 1) << words.toStdString();
    };

    EXPECT_EQ(groupsave::RecoverGroupSave(group), groupsave::Recovery::Refused);
    EXPECT_EQ(tree(groups), before);
    for (int start = 1; start <= 2; ++start) {
      recorder.clear();
      groupsave::SettleGroupSavesAtStart({groups});
      EXPECT_EQ(tree(groups), before) << "start " << start;
      ASSERT_EQ(recorder.boxes().size(), 1u);
      named(recorder.boxes()[0].text);
    }
    // Opened by the user: told; saved: refused with the same names.
    TFrame_Auswahl panel;
    ASSERT_EQ(panel.Init(), 0);
    ASSERT_EQ(panel.SetWorkFolder(root.path() + "/TMP/" + c.group + "/"), 0);
    recorder.clear();
    ASSERT_EQ(panel.LoadGroup(group, 1, 0), 0);
    EXPECT_EQ(panel.CountUsedSlots(), c.texts.size());
    ASSERT_EQ(recorder.boxes().size(), 1u);
    EXPECT_EQ(recorder.boxes()[0].kind, platform::MessageKind::Warning);
    named(recorder.boxes()[0].text);
    EXPECT_EQ(panel.SaveGroup(group, 0, 0), -10);
    named(panel.SaveFailure());
    EXPECT_EQ(tree(groups), before);
    QDir(at).removeRecursively();
    layOut();
  }
}

// Records of the current form that do not fit the files beside them: a
// group folder copied in with a record of another version of its files,
// or one changed since. Each file a settling would remove or replace must
// hold what the save wrote, and be a plain file of this user; else nothing
// is touched and the record is named.
TEST_F(GroupSaveRecords, ARecordWhoseFilesAreNotTheSavesOwnChangesNothing) {
  using Journal = groupsave::GroupSaveJournal;
  struct Case {
    const char* what;
    QStringList texts;  // the new version's print texts
    std::function<void(Journal&)> lay;  // from the begun save to what lies on disk
  } cases[] = {
      {"finished, by the record, but the group file is not the new one", {"G_1.w56"},
       [](Journal& j) { QFile::remove(j.newGroupFile()); }},
      {"finished, but a new print text is not the save's", {"G_1.w56", "G_2.w56"},
       [&](Journal& j) {
         ASSERT_TRUE(j.copyText(0, source()) && j.copyText(1, source()));
         ASSERT_TRUE(j.setAside(0) && j.setAside(1) && j.place(0) && j.place(1) && j.replaceGroupFile());
         ASSERT_TRUE(testsupport::writeFile(j.finalOf(1), "changed since"));
       }},
      {"undone, but the placed text its former one would replace is not the save's", {"G_1.w56"},
       [&](Journal& j) {
         ASSERT_TRUE(j.copyText(0, source()) && j.setAside(0) && j.place(0));
         ASSERT_TRUE(testsupport::writeFile(j.finalOf(0), "changed since"));
       }},
      {"undone, but a text without a former one is not the save's", {"G_1.w56", "G_2.w56", "G_3.w56"},
       [&](Journal&) { put("G_3.w56", "of somebody"); }},
      {"a waiting print text that is a link", {"G_1.w56"},
       [&](Journal& j) { ASSERT_EQ(::symlink(QFile::encodeName(source()).constData(), QFile::encodeName(j.tempOf(0)).constData()), 0); }},
      {"a record that is a link", {"G_1.w56"},
       [&](Journal& j) {
         ASSERT_TRUE(QFile::rename(j.recordFile(), root.path() + "/record"));
         ASSERT_TRUE(QFile::link(root.path() + "/record", j.recordFile()));
       }},
      {"a record of a save that runs now", {"G_1.w56"},
       [&](Journal& j) {
         QList<QByteArray> lines = testsupport::readFile(j.recordFile()).split('\n');
         lines[2] = QByteArray::number(qint64(::getppid()));
         ASSERT_TRUE(testsupport::writeFile(j.recordFile(), lines.join('\n')));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto save = begun("G", c.texts, "new text of G");
    c.lay(*save);
    const auto before = snapshot();
    EXPECT_EQ(groupsave::RecoverGroupSave(folder + "G.gw5"), groupsave::Recovery::Refused);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(groupsave::RecoverGroupSavesBelow(root.path() + "/GROUPS").join(' ').toStdString(),
              save->recordFile().toStdString());
    EXPECT_EQ(snapshot(), before);
    layOut();
  }
}

// A group whose name starts as a save's working names do would take another
// group's working files for its own: "journal~G" G's record, "old~G" G's
// set-aside texts, ".~H" H's new group file. With G's save cut off and not
// yet settled, such a group opens without touching anything, its save is
// refused with a box, and G's save is still settled whole afterwards.
TEST_F(GroupSaveRecords, AGroupNamedLikeAWorkingFileLeavesAnotherGroupsSaveAlone) {
  const QByteArray former = testsupport::readFile(folder + "G_1.w56");
  // G's save, cut off after its first text stepped aside for the new one.
  {
    const auto save = begun("G", {"G_1.w56", "G_2.w56"}, "new text of G");
    ASSERT_TRUE(save->copyText(0, source()));
    ASSERT_TRUE(save->copyText(1, source()));
    ASSERT_TRUE(save->setAside(0));
    ASSERT_TRUE(save->place(0));
  }

  for (const QString name : {"journal~G", "old~G", "Journal~G", "OLD~G", ".~H"}) {
    SCOPED_TRACE(name.toStdString());
    const QString group = folder + name + ".gw5";
    // A hidden group cannot be opened (its texts are not copied): H is saved
    // under that name.
    const bool hidden = name.startsWith('.');
    if (!hidden) {
      put(name + ".gw5", groupFile(name, {name + "_1.w56"}));
      put(name + "_1.w56", former);
    }
    const auto before = snapshot();

    EXPECT_EQ(groupsave::RecoverGroupSave(group), groupsave::Recovery::Nothing);
    EXPECT_EQ(snapshot(), before);
    TFrame_Auswahl panel;
    ASSERT_EQ(panel.Init(), 0);
    ASSERT_EQ(panel.SetWorkFolder(root.path() + "/TMP/W" + QString(name).replace('.', '_') + "/"), 0);
    ASSERT_EQ(panel.LoadGroup(hidden ? folder + "H.gw5" : group, 0, 0), 0);
    EXPECT_EQ(snapshot(), before);
    recorder.clear();
    EXPECT_NE(panel.SaveGroup(group, 0, 0), 0);
    EXPECT_EQ(snapshot(), before);
    ASSERT_EQ(recorder.boxes().size(), 1u);
    EXPECT_EQ(recorder.boxes()[0].kind, platform::MessageKind::Error);
    EXPECT_TRUE(recorder.boxes()[0].text.contains("'" + name + "'"));
    QFile::remove(group);
    QFile::remove(folder + name + "_1.w56");
  }
  // G is settled as its save left it: back to its former texts.
  EXPECT_EQ(groupsave::RecoverGroupSave(folder + "G.gw5"), groupsave::Recovery::RolledBack);
  EXPECT_EQ(testsupport::readFile(folder + "G_1.w56"), former);
  EXPECT_EQ(testsupport::readFile(folder + "G_2.w56"), former);
  EXPECT_EQ(QDir(folder).entryList({".~*"}, QDir::Files | QDir::Hidden), QStringList());
}

// The start settles the records in a child process that has a few seconds:
// a reader that waits on a pipe, reads an endless device or overflows its
// count kills the child, not the test.
int settledInChild(const QString& group, const QString& below, const QString& record) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::alarm(5);
    const bool refused = groupsave::RecoverGroupSave(group) == groupsave::Recovery::Refused;
    const bool listed = groupsave::RecoverGroupSavesBelow(below) == QStringList{record};
    ::_exit(refused && listed ? 0 : 1);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

TEST_F(GroupSaveRecords, AHostileRecordIsRefusedWithoutReadingPastABound) {
  QByteArray tooMany = kHead + "G\n97\n";
  for (int i = 1; i <= 97; ++i) tooMany += "0 G_" + QByteArray::number(i) + ".w56\n";
  tooMany += "-\n";
  struct Case {
    const char* what;
    QByteArray record;  // written as the record unless it is a pipe or a link
    enum { File, Pipe, EndlessDevice } kind = File;
  } cases[] = {
      {"the largest int as its count", kHead + "G\n2147483647\n-\n"},
      {"a count past 64 bits", kHead + "G\n99999999999999999999\n-\n"},
      {"a negative count", kHead + "G\n-2147483648\n-\n"},
      {"more texts than a group holds", tooMany},
      {"more bytes than any record", kHead + "G\n0\n-\n" + QByteArray(1 << 20, '-')},
      {"a pipe", {}, Case::Pipe},
      {"a link to an endless device", {}, Case::EndlessDevice},
  };
  ASSERT_EQ(cases[0].record.size(), 37);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString record = folder + ".~journal~G.gw5";
    const QByteArray path = QFile::encodeName(record);
    if (c.kind == Case::Pipe) ASSERT_EQ(::mkfifo(path.constData(), 0600), 0);
    else if (c.kind == Case::EndlessDevice) ASSERT_EQ(::symlink("/dev/zero", path.constData()), 0);
    else put(".~journal~G.gw5", c.record);
    const auto before = snapshot();

    const int status = settledInChild(folder + "G.gw5", root.path() + "/GROUPS", record);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << "the record was not refused";
    EXPECT_EQ(snapshot(), before);
    ::unlink(path.constData());
  }
}

// What the program runs at its start: each record that is refused is named
// in one message, however many folders lead to it; a record of the group's
// own save is settled and not named.
TEST_F(GroupSaveRecords, TheStartNamesEachRefusedRecordOnce) {
  const QString other = root.path() + "/GROUPS/Vizoza50 2S2K/";
  QDir().mkpath(other);
  put(".~journal~X.gw5", kHead + "G\n0\n-\n");
  ASSERT_TRUE(testsupport::writeFile(other + ".~journal~Y.gw5", kHead + "Y\n2147483647\n-\n"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(other + ".~journal~Z.gw5").constData(), 0600), 0);
  // A genuine record of H: its save was cut off before its group file moved.
  begun("H", {"H_1.w56"}, "new text of H");
  const QStringList refused{folder + ".~journal~X.gw5", other + ".~journal~Y.gw5", other + ".~journal~Z.gw5"};

  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE(testing::Message() << "start " << start);
    recorder.clear();
    groupsave::SettleGroupSavesAtStart({folder, other, root.path() + "/GROUPS/", folder});
    const auto boxes = recorder.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, platform::MessageKind::Warning);
    EXPECT_TRUE(boxes[0].text.startsWith("Solange eine Aufzeichnung")) << boxes[0].text.toStdString();
    for (const QString& r : refused) {
      // By its path from the data root.
      EXPECT_EQ(boxes[0].text.count(QDir::toNativeSeparators(r.mid(root.path().size() + 1))), 1)
          << r.toStdString();
      EXPECT_TRUE(QFileInfo(r).exists() || QFileInfo(r).isSymLink()) << "the record stays";
    }
    EXPECT_FALSE(boxes[0].text.contains(QStringLiteral("~journal~H.gw5")));
    EXPECT_FALSE(QFileInfo::exists(folder + ".~journal~H.gw5"));
    EXPECT_FALSE(QFileInfo::exists(folder + ".~H.gw5"));
  }
  for (const QString& r : refused) QFile::remove(r);
  recorder.clear();
  groupsave::SettleGroupSavesAtStart({folder, other});
  EXPECT_TRUE(recorder.boxes().empty()) << "nothing to tell";
}

// The boxes about records left alone stay within the screen however many
// there are and however many texts a record lists: what to do first, then
// the first records by their paths from the data root, and how many more.
TEST_F(GroupSaveRecords, TheBoxesAboutRecordsLeftAloneAreBounded) {
  const auto expectBounded = [&](const QString& text) {
    const QStringList lines = text.split('\n');
    EXPECT_LE(lines.size(), 16) << text.toStdString();
    EXPECT_TRUE(lines.front().contains("entfernen Sie die Aufzeichnung")) << text.toStdString();
    EXPECT_FALSE(text.contains(root.path())) << text.toStdString();
    // No line longer than the instruction's own: a long line wraps in the box.
    for (const QString& line : lines) EXPECT_LE(line.size(), 240) << line.toStdString();
  };
  // A record of 96 texts beside a new group file that lists other texts,
  // every working file of its save there.
  QStringList texts, listed;
  QByteArray record = kHead + "G\n96\n";
  for (int i = 1; i <= 96; ++i) {
    const QString name = QStringLiteral("G_%1.w56").arg(i);
    texts << name;
    if (i < 96) listed << name;
    record += "1 " + name.toUtf8() + "\n";
    put(".~" + name, "new");
    put(".~old~" + name, "former");
  }
  put(".~journal~G.gw5", record + "-\n");
  put(".~G.gw5", groupFile("G", listed));
  const auto before = snapshot();
  EXPECT_EQ(groupsave::RecoverGroupSave(folder + "G.gw5"), groupsave::Recovery::Refused);
  TFrame_Auswahl panel;
  ASSERT_EQ(panel.Init(), 0);
  ASSERT_EQ(panel.SetWorkFolder(root.path() + "/TMP/W/"), 0);
  recorder.clear();
  ASSERT_EQ(panel.LoadGroup(folder + "G.gw5", 1, 0), 0);
  ASSERT_EQ(recorder.boxes().size(), 1u);
  expectBounded(recorder.boxes()[0].text);
  EXPECT_EQ(panel.SaveGroup(folder + "G.gw5", 0, 0), -10);
  expectBounded(panel.SaveFailure());
  EXPECT_EQ(snapshot(), before);

  // Forty records left alone at one start, each beside a group of its own.
  for (int i = 0; i < 40; ++i) {
    const QString sub = root.path() + QStringLiteral("/GROUPS/Rivezu50/Kunde %1/").arg(i);
    QDir().mkpath(sub);
    ASSERT_TRUE(testsupport::writeFile(sub + "K.gw5", groupFile("K", {"K_1.w56"})));
    ASSERT_TRUE(testsupport::writeFile(sub + "K_1.w56", "text"));
    ASSERT_TRUE(testsupport::writeFile(sub + ".~journal~K.gw5", kHead + "K\n0\n-\n"));
  }
  recorder.clear();
  groupsave::SettleGroupSavesAtStart({root.path() + "/GROUPS"});
  ASSERT_EQ(recorder.boxes().size(), 1u);
  const QString text = recorder.boxes()[0].text;
  expectBounded(text);
  EXPECT_TRUE(text.contains("38 weitere")) << text.toStdString();
}

}  // namespace
