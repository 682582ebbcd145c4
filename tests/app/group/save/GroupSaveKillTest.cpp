// A group save stopped dead (the process killed at any moment) leaves a
// group that opens whole after the recovery the program runs at its start or
// when it opens the group: all texts of the former version or all of the new
// one, never a mix, and no working files of the save in the folder.
#include <gtest/gtest.h>

#include "GroupSaveFiles.h"
#include "app/group/UnitAuswahl.h"
#include "common/LiveProcess.h"
#include "common/Shards.h"
#include "common/TempDir.h"
#include "model/GroupSaveJournal.h"
#include "platform/MessageService.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <random>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using Step = TFrame_Auswahl::SaveStep;
using groupsave::lengths;
using groupsave::setLength;

// Lists as one line each, so that a failure shows which files and texts.
std::string text(const QStringList& list) { return list.join(QLatin1Char(' ')).toStdString(); }

std::string numbered(int first, int count) {
  QStringList out;
  for (int i = 0; i < count; ++i) out << QString::number(first + i);
  return text(out);
}

class GroupSaveKill : public groupsave::GroupFolderTest {
 protected:
  static std::string filesOf(int count) {
    QStringList out{"G.gw5"};
    for (int i = 1; i <= count; ++i) out << QStringLiteral("G_%1.w56").arg(i);
    out.sort();
    return text(out);
  }
  QStringList folderList() const {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  }
  std::string folderFiles() const { return text(folderList()); }

  // The group opened as the version of texts first, first + 1, ... and the
  // folder holds that version's files and nothing else.
  void expectVersion(const std::string& opened, int first, int count) {
    EXPECT_EQ(opened, numbered(first, count));
    EXPECT_EQ(folderFiles(), filesOf(count));
    if (!settled.empty()) EXPECT_EQ(settled, filesOf(count)) << "as the start left it";
    // A second start finds nothing to settle and nothing to name.
    EXPECT_EQ(text(groupsave::RecoverGroupSavesBelow(root.path() + "/GROUPS")), "");
    EXPECT_EQ(folderFiles(), filesOf(count)) << "as a second start left it";
  }

  // The former version on disk: texts 500, 501, ...
  void saveFormer(int count) {
    for (const QString& f : folderList()) QFile::remove(folder + f);
    auto g = panel();
    g->SetView(-1, 0, -1, -1);
    ASSERT_EQ(g->AppendEmptyPrintTexts(count), 0);
    for (int i = 0; i < count; ++i) setLength(*g, i, 500 + i);
    ASSERT_EQ(g->SaveGroup(folder + "G.gw5", 0, 0), 0);
  }
  // The former version opened and changed into the new one: texts 700, 701, ...
  std::unique_ptr<TFrame_Auswahl> changed(int count) {
    auto g = panel();
    EXPECT_EQ(g->LoadGroup(folder + "G.gw5", 0, 0), 0);
    if (count > g->CountUsedSlots()) EXPECT_EQ(g->AppendEmptyPrintTexts(count - g->CountUsedSlots()), 0);
    while (g->CountUsedSlots() > count) {
      g->SelectPrintText(g->CountUsedSlots() - 1);
      EXPECT_EQ(g->RemoveCurrent(), 0);
    }
    for (int i = 0; i < count; ++i) setLength(*g, i, 700 + i);
    return g;
  }

  // Saves in a child process, killed at the step (when given) or after the
  // delay; returns how the child ended.
  int saveInChild(TFrame_Auswahl& g, std::function<bool(Step, int)> killAt, int delayMicros) {
    const pid_t child = ::fork();
    if (child == 0) {
      TFrame_Auswahl::SaveFault = [&](Step step, int index) {
        if (killAt && killAt(step, index)) ::raise(SIGKILL);
        return false;
      };
      ::_exit(g.SaveGroup(folder + "G.gw5", 0, 0) == 0 ? 0 : 1);
    }
    if (child < 0) return -1;
    if (delayMicros >= 0) {
      ::usleep(useconds_t(delayMicros));
      ::kill(child, SIGKILL);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
  }

  // Settles the folder the way the program does (at its start, or only when
  // it opens the group) and opens the group: returns its texts' lengths.
  // The folder as the start-up left it is kept in `settled`.
  std::string reopen(bool startUp) {
    settled.clear();
    if (startUp) {
      // The save's own record is never one to leave alone.
      EXPECT_EQ(text(groupsave::RecoverGroupSavesBelow(root.path() + "/GROUPS")), "");
      settled = folderFiles();
    }
    auto reader = panel();
    if (reader->LoadGroup(folder + "G.gw5", 0, 0) != 0) return "not loadable";
    return text(lengths(*reader));
  }

  std::string settled;
};

// The sweeps of kills, each split into shards that run side by side: every
// kill of a sweep is taken by exactly one shard.
class GroupSaveKillSweep : public GroupSaveKill, public testing::WithParamInterface<testsupport::Shard> {};
RIVEZU50_SHARDED_SUITE(GroupSaveKillSweep);

TEST_P(GroupSaveKillSweep, AKillAtEveryStepLeavesTheFormerOrTheNewGroupWhole) {
  const testsupport::Shard shard = GetParam();
  int step = 0;  // the kills of both scenarios and both rounds, counted for the shards
  // Growing gives print texts without a former file, shrinking leaves a
  // former one over that the finished save removes.
  struct Scenario {
    int former, next;
  } scenarios[] = {{2, 3}, {3, 2}};
  for (const Scenario& sc : scenarios) {
    struct Kill {
      Step step;
      int index;
      bool saved;  // the new version is the one to open
    };
    std::vector<Kill> kills{{Step::WriteGroupFile, 0, false}, {Step::WriteRecord, 0, false}};
    for (int j = 0; j < sc.next; ++j) kills.push_back({Step::CopyText, j, false});
    for (int j = 0; j < std::min(sc.former, sc.next); ++j) kills.push_back({Step::SetAside, j, false});
    for (int j = 0; j < sc.next; ++j) kills.push_back({Step::PlaceText, j, false});
    kills.push_back({Step::ReplaceGroupFile, 0, false});
    kills.push_back({Step::CleanUp, 0, true});
    for (size_t k = 0; k < kills.size(); ++k) {
      if (!shard.owns(step++)) continue;
      const Kill& kill = kills[k];
      const bool startUp = k % 2 == 0;
      SCOPED_TRACE(testing::Message() << sc.former << " -> " << sc.next << " texts, killed at step "
                                      << int(kill.step) << " index " << kill.index
                                      << (startUp ? ", recovered at start" : ", recovered at open"));
      saveFormer(sc.former);
      auto g = changed(sc.next);
      const int status = saveInChild(
          *g, [&](Step step, int index) { return step == kill.step && index == kill.index; }, -1);
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child reached the step";

      const std::string opened = reopen(startUp);
      if (kill.saved) expectVersion(opened, 700, sc.next);
      else expectVersion(opened, 500, sc.former);
    }
    // Saved again straight after the kill, by the panel that still holds
    // the changes: the save settles the cut one first and then succeeds.
    for (const Kill& kill : kills) {
      if (!shard.owns(step++)) continue;
      SCOPED_TRACE(testing::Message() << sc.former << " -> " << sc.next << " texts, killed at step "
                                      << int(kill.step) << " index " << kill.index << ", then saved again");
      saveFormer(sc.former);
      auto g = changed(sc.next);
      saveInChild(*g, [&](Step step, int index) { return step == kill.step && index == kill.index; }, -1);
      ASSERT_EQ(g->SaveGroup(folder + "G.gw5", 0, 0), 0);
      EXPECT_EQ(folderFiles(), filesOf(sc.next));
      EXPECT_EQ(reopen(false), numbered(700, sc.next));
    }
  }
}

TEST_P(GroupSaveKillSweep, RandomKillsDuringTheSaveLeaveTheFormerOrTheNewGroupWhole) {
  const testsupport::Shard shard = GetParam();
  const int former = 12, next = 15;
  // How long a whole save takes here bounds the random moments.
  saveFormer(former);
  qint64 full = 0;
  {
    auto g = changed(next);
    QElapsedTimer clock;
    clock.start();
    const int status = saveInChild(*g, {}, -1);
    full = clock.nsecsElapsed() / 1000;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(reopen(false), numbered(700, next));
  }
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> moment(0, int(full + full / 5));
  for (int k = 0; k < 60; ++k) {
    if (!shard.owns(k)) continue;
    saveFormer(former);
    auto g = changed(next);
    const int delay = moment(random);
    const bool startUp = k % 2 == 0;
    SCOPED_TRACE(testing::Message() << shard << ", seed " << seed << ", kill " << k << " after " << delay << " of " << full
                                    << " us" << (startUp ? ", recovered at start" : ", recovered at open"));
    saveInChild(*g, {}, delay);
    const std::string opened = reopen(startUp);
    if (opened == numbered(700, next)) expectVersion(opened, 700, next);
    else expectVersion(opened, 500, former);
  }
}

// A kill between a whole-file write and its rename leaves the write's scratch
// file ("NAME.~PID-N"); the recovery removes those of the group's save, the
// record's included, whether it runs at the start or when the group opens.
TEST_F(GroupSaveKill, ScratchFilesOfCutOffWritesAreRemoved) {
  struct Case {
    const char* what;
    QStringList left;
    bool startUp;
  };
  const Case cases[] = {
      {"the record's write", {".~journal~G.gw5.~4242-7", ".~G.gw5"}, false},
      {"the record's write, at the start", {".~journal~G.gw5.~4242-7", ".~G.gw5"}, true},
      {"the new group file's write", {".~G.gw5.~4242-1"}, true},
      {"a new print text's write", {".~G.gw5", ".~G_2.w56.~4242-3"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    saveFormer(2);
    for (const QString& f : c.left) ASSERT_TRUE(testsupport::writeFile(folder + f, "cut off"));
    expectVersion(reopen(c.startUp), 500, 2);
  }
}

// A save cut off (killed once its first new text had taken its name) whose
// process number a process that started later has taken since (after a
// restart, numbers start low again; a busy machine gives them again at any
// time): the start, the opening of the group and its next save each settle
// the cut save. A record whose writer still runs (another of the program's
// processes, started before it wrote the record) is left alone by each.
TEST_F(GroupSaveKill, ACutSaveWhoseProcessNumberIsGivenAgainIsSettled) {
  enum class Then { Start, Open, Save };
  struct Case {
    const char* what;
    bool writerRuns;
    Then then;
  };
  const Case cases[] = {
      {"number given again, the start", false, Then::Start},
      {"number given again, the group opened", false, Then::Open},
      {"number given again, the group saved", false, Then::Save},
      {"writer still running, the start", true, Then::Start},
      {"writer still running, the group opened", true, Then::Open},
      {"writer still running, the group saved", true, Then::Save},
  };
  const QString record = folder + ".~journal~G.gw5";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    saveFormer(2);
    auto g = changed(3);
    std::optional<testsupport::LiveProcess> writer;
    if (c.writerRuns) writer.emplace();
    const int status = saveInChild(*g, [](Step step, int index) { return step == Step::PlaceText && index == 1; }, -1);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ASSERT_TRUE(QFileInfo::exists(record));
    std::optional<testsupport::LiveProcess> later;
    if (!c.writerRuns) later.emplace();
    const testsupport::LiveProcess& holder = c.writerRuns ? *writer : *later;
    ASSERT_TRUE(holder.running());
    // The record names that process as its writer.
    QList<QByteArray> lines = testsupport::readFile(record).split('\n');
    ASSERT_GT(lines.size(), 2);
    lines[2] = QByteArray::number(holder.pid());
    ASSERT_TRUE(testsupport::writeFile(record, lines.join('\n')));
    // A cut save left before the process under its number started.
    if (!c.writerRuns)
      for (const QString& f : folderList()) ASSERT_TRUE(testsupport::writtenEarlier(folder + f, 3600));

    const std::string before = folderFiles();
    if (c.writerRuns) {
      switch (c.then) {
        case Then::Start:
          EXPECT_EQ(text(groupsave::RecoverGroupSavesBelow(root.path() + "/GROUPS")), record.toStdString());
          break;
        case Then::Open:
          EXPECT_NE(panel()->LoadGroup(folder + "G.gw5", 0, 0), 0);
          break;
        case Then::Save:
          EXPECT_EQ(g->SaveGroup(folder + "G.gw5", 0, 0), -10);
          break;
      }
      EXPECT_EQ(folderFiles(), before) << "the running save's files are as it left them";
      continue;
    }
    switch (c.then) {
      case Then::Start:
      case Then::Open:
        expectVersion(reopen(c.then == Then::Start), 500, 2);
        break;
      case Then::Save:
        ASSERT_EQ(g->SaveGroup(folder + "G.gw5", 0, 0), 0);
        EXPECT_EQ(folderFiles(), filesOf(3));
        EXPECT_EQ(reopen(false), numbered(700, 3));
        break;
    }
  }
}

// A record that cannot be trusted is left alone: nothing is restored, removed
// or renamed from it, inside the folder or outside it, and a new save of the
// group is refused rather than overwrite what that record may still need.
TEST_F(GroupSaveKill, ARecordThatCannotBeReadChangesNothing) {
  saveFormer(2);
  testsupport::writeFile(root.path() + "/outside.w56", "keep");
  const QByteArray head = "RIVEZU50 GROUP SAVE 1\nG\n";
  const QByteArray records[] = {
      "",
      "some other file\n",
      head + "1\n0 G_1.w56\n",                   // cut short
      head + "2\n0 G_1.w56\n-\n",                // fewer names than it says
      head + "1\n0 ../outside.w56\n-\n",         // a name outside the folder
      head + "1\n2 G_1.w56\n-\n",                // neither 0 nor 1
      head + "-3\n-\n",
  };
  for (const QByteArray& record : records) {
    SCOPED_TRACE(record.toStdString());
    ASSERT_TRUE(testsupport::writeFile(folder + ".~journal~G.gw5", record));
    const std::string before = folderFiles();
    EXPECT_EQ(groupsave::RecoverGroupSave(folder + "G.gw5"), groupsave::Recovery::Refused);
    EXPECT_EQ(groupsave::RecoverGroupSavesBelow(root.path() + "/GROUPS").join(' ').toStdString(),
              (folder + ".~journal~G.gw5").toStdString());
    EXPECT_EQ(folderFiles(), before);
    EXPECT_EQ(testsupport::readFile(root.path() + "/outside.w56"), "keep");
    auto g = changed(3);
    EXPECT_EQ(g->SaveGroup(folder + "G.gw5", 0, 0), -10);
    EXPECT_EQ(folderFiles(), before);
  }
  QFile::remove(folder + ".~journal~G.gw5");
  EXPECT_EQ(reopen(true), numbered(500, 2));
}

}  // namespace
