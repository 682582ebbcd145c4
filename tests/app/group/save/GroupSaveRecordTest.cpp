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
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <map>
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

// A group whose name starts as a save's working names do would take another
// group's working files for its own: "journal~G" G's record, "old~G" G's
// set-aside texts, ".~H" H's new group file. With G's save cut off and not
// yet settled, such a group opens without touching anything, its save is
// refused with a box, and G's save is still settled whole afterwards.
TEST_F(GroupSaveRecords, AGroupNamedLikeAWorkingFileLeavesAnotherGroupsSaveAlone) {
  const QByteArray former = testsupport::readFile(folder + "G_1.w56");
  // G's save, cut off after its first text stepped aside for the new one.
  put(".~G.gw5", groupFile("G", {"G_1.w56", "G_2.w56"}));
  put(".~journal~G.gw5", kHead + "G\n2\n1 G_1.w56\n1 G_2.w56\n-\n");
  ASSERT_TRUE(QFile::rename(folder + "G_1.w56", folder + ".~old~G_1.w56"));
  put("G_1.w56", "new text of G");
  put(".~G_2.w56", "new text of G");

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
  put(".~journal~H.gw5", kHead + "H\n1\n1 H_1.w56\n-\n");
  put(".~H.gw5", groupFile("H", {"H_1.w56"}));
  const QStringList refused{folder + ".~journal~X.gw5", other + ".~journal~Y.gw5", other + ".~journal~Z.gw5"};

  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE(testing::Message() << "start " << start);
    recorder.clear();
    groupsave::SettleGroupSavesAtStart({folder, other, root.path() + "/GROUPS/", folder});
    const auto boxes = recorder.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, platform::MessageKind::Warning);
    for (const QString& r : refused) {
      EXPECT_EQ(boxes[0].text.count(QDir::toNativeSeparators(r)), 1) << r.toStdString();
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

}  // namespace
