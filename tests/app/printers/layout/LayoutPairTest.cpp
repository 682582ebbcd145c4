// A layout file and its picture are saved as one: after any failed step
// both are as they were, and no working file stays beside them.
#include "app/main/SavesAtStart.h"
#include "app/printers/LayoutFile.h"
#include "common/LiveProcess.h"
#include "common/SmallDisk.h"
#include "common/SyncTrace.h"
#include "common/TempDir.h"
#include "platform/MessageService.h"
#include "platform/TextList.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QDataStream>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <map>
#include <optional>
#include <random>
#include <string>

#include <unistd.h>

using namespace layoutfile;

namespace {

LayoutPositions moved() {
  LayoutPositions p = DefaultPositions();
  p.Left[3] = 777;
  p.Width[0] = 640;
  return p;
}

class LayoutPairTest : public ::testing::Test {
 protected:
  void TearDown() override { SetLayoutSaveFault(nullptr); }
  QString file(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
  QStringList names() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }
  // "Stall.ly5" and "Stall.jpg" as an earlier save left them.
  void earlier() {
    ASSERT_TRUE(WriteLayoutFile(file("Stall.ly5"), DefaultPositions()));
    ASSERT_TRUE(testsupport::writeFile(file("Stall.jpg"), "the earlier picture"));
    oldLayout = testsupport::readFile(file("Stall.ly5"));
  }
  // Every name and record under `from` given to `to` instead.
  void rename(const QByteArray& from, const QByteArray& to) {
    for (const QString& n : names()) {
      QByteArray bytes = testsupport::readFile(file(n));
      if (n.startsWith(".~journal~")) ASSERT_TRUE(testsupport::writeFile(file(n), bytes.replace(from, to)));
      if (n.toUtf8().contains(from)) ASSERT_TRUE(QFile::rename(file(n), file(QString::fromUtf8(n.toUtf8().replace(from, to)))));
    }
  }
  QTemporaryDir dir;
  QByteArray oldLayout;
  const QByteArray newPicture = QByteArray("\xFF\xD8 the new picture", 18);
};

TEST_F(LayoutPairTest, AFailureAtAnyStepLeavesBothFilesAsTheyWere) {
  struct Case {
    const char* what;
    LayoutSaveStep step;
    bool withPicture;
    const char* failedFile;
  };
  const Case cases[] = {
      {"layout not written", LayoutSaveStep::WriteLayout, true, "Stall.ly5"},
      {"picture not written", LayoutSaveStep::WritePicture, true, "Stall.jpg"},
      {"record not written", LayoutSaveStep::WriteRecord, true, "Stall.ly5"},
      {"earlier layout not set aside", LayoutSaveStep::SetAsideLayout, true, "Stall.ly5"},
      {"earlier picture not set aside", LayoutSaveStep::SetAsidePicture, true, "Stall.jpg"},
      {"layout not placed", LayoutSaveStep::PlaceLayout, true, "Stall.ly5"},
      {"picture not placed after the layout", LayoutSaveStep::PlacePicture, true, "Stall.jpg"},
      {"earlier picture not removed after the layout", LayoutSaveStep::SetAsidePicture, false, "Stall.jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    earlier();
    const QStringList before = names();
    SetLayoutSaveFault([&](LayoutSaveStep step) { return step == c.step ? ENOSPC : 0; });
    LayoutSaveFailure failure;
    EXPECT_FALSE(WriteLayoutWithPicture(file("Stall.ly5"), moved(), c.withPicture ? &newPicture : nullptr, &failure));
    EXPECT_EQ(failure.error, ENOSPC);
    EXPECT_EQ(failure.file, file(c.failedFile));
    EXPECT_EQ(testsupport::readFile(file("Stall.ly5")), oldLayout);
    EXPECT_EQ(testsupport::readFile(file("Stall.jpg")), "the earlier picture");
    EXPECT_EQ(names(), before) << "a working file stays";

    SetLayoutSaveFault(nullptr);
    ASSERT_TRUE(WriteLayoutWithPicture(file("Stall.ly5"), moved(), c.withPicture ? &newPicture : nullptr));
    LayoutPositions back;
    ASSERT_EQ(ReadLayoutFile(file("Stall.ly5"), back), ReadResult::Ok);
    EXPECT_EQ(back, moved());
    if (c.withPicture)
      EXPECT_EQ(testsupport::readFile(file("Stall.jpg")), newPicture);
    else
      EXPECT_FALSE(QFile::exists(file("Stall.jpg")));
    EXPECT_EQ(names().size(), c.withPicture ? 2 : 1);
  }
}

TEST_F(LayoutPairTest, ANewLayoutWhosePictureCannotBePlacedLeavesNeither) {
  SetLayoutSaveFault([](LayoutSaveStep step) { return step == LayoutSaveStep::PlacePicture ? EIO : 0; });
  EXPECT_FALSE(WriteLayoutWithPicture(file("Neu.ly5"), moved(), &newPicture));
  EXPECT_TRUE(names().isEmpty()) << names().join(", ").toStdString();
}

// A real full disk, met at the picture: the layout file took its room, the
// picture found none. Both stay the earlier ones, and the failure names the
// picture and the bytes the save wrote.
TEST_F(LayoutPairTest, ADiskThatFillsAtThePictureKeepsTheEarlierPair) {
  QTemporaryDir mount;
  std::mt19937 random(5);
  QByteArray big(256 * 1024, '\0');
  for (char& b : big) b = char(random());
  const testsupport::SmallDiskRun run = testsupport::onSmallDisk(mount.path(), 1 << 20, [&] {
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    const QString layout = mount.path() + "/Stall.ly5", picture = mount.path() + "/Stall.jpg";
    const bool earlier = WriteLayoutFile(layout, DefaultPositions()) && testsupport::writeFile(picture, "alt");
    const QByteArray before = testsupport::readFile(layout);
    // Room for the layout file's working copy and a little more.
    const bool filled = testsupport::leaveFreeOn(mount.path(), 32 * 1024);
    LayoutSaveFailure failure;
    const bool saved = WriteLayoutWithPicture(layout, moved(), &big, &failure);
    stream << earlier << filled << saved << failure.error << failure.file << qint64(failure.pictureBytes)
           << (testsupport::readFile(layout) == before) << testsupport::readFile(picture)
           << QDir(mount.path()).entryList(QDir::Files | QDir::Hidden);
    return out;
  });
  if (!run.skipped.isEmpty()) GTEST_SKIP() << run.skipped.toStdString();
  ASSERT_TRUE(run.failed.isEmpty()) << run.failed.toStdString();
  QDataStream in(run.report);
  bool earlier = false, filled = false, saved = true, layoutKept = false;
  int error = 0;
  QString failed;
  qint64 pictureBytes = 0;
  QByteArray picture;
  QStringList left;
  in >> earlier >> filled >> saved >> error >> failed >> pictureBytes >> layoutKept >> picture >> left;
  ASSERT_TRUE(earlier && filled);
  EXPECT_FALSE(saved);
  EXPECT_EQ(error, ENOSPC);
  EXPECT_EQ(failed, mount.path() + "/Stall.jpg");
  EXPECT_EQ(pictureBytes, big.size());
  EXPECT_TRUE(layoutKept);
  EXPECT_EQ(picture, "alt");
  left.removeAll("Stall.ly5");
  left.removeAll("Stall.jpg");
  EXPECT_EQ(left.size(), 1) << "beside the filler: " << left.join(", ").toStdString();
}

// Both the failed step and the way back fail (a disk that turns read-only):
// the failure says the former pair is not back and names the record left,
// from which the next start puts it back.
TEST_F(LayoutPairTest, AWayBackThatFailsLeavesTheRecordAndTheStartPutsTheFormerPairBack) {
  struct Case {
    const char* what;
    bool earlierPair;
    bool withPicture;
    LayoutSaveStep failed, back;
    const char* failedFile;
  };
  const Case cases[] = {
      {"picture not placed, layout not put back", true, true, LayoutSaveStep::PlacePicture,
       LayoutSaveStep::PutBackLayout, "Stall.jpg"},
      {"picture not placed, picture not put back", true, true, LayoutSaveStep::PlacePicture,
       LayoutSaveStep::PutBackPicture, "Stall.jpg"},
      {"layout not placed, picture not put back", true, false, LayoutSaveStep::PlaceLayout,
       LayoutSaveStep::PutBackPicture, "Stall.ly5"},
      {"new name: picture not placed, new layout not removed", false, true, LayoutSaveStep::PlacePicture,
       LayoutSaveStep::PutBackLayout, "Stall.jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const QString& n : names()) QFile::remove(file(n));
    if (c.earlierPair) earlier();
    const QStringList before = names();
    SetLayoutSaveFault([&](LayoutSaveStep step) { return step == c.failed || step == c.back ? EROFS : 0; });
    LayoutSaveFailure failure;
    EXPECT_FALSE(WriteLayoutWithPicture(file("Stall.ly5"), moved(), c.withPicture ? &newPicture : nullptr, &failure));
    EXPECT_EQ(failure.error, EROFS);
    EXPECT_EQ(failure.file, file(c.failedFile));
    EXPECT_FALSE(failure.formerKept);
    EXPECT_EQ(failure.record, file(".~journal~Stall.ly5"));
    EXPECT_TRUE(QFile::exists(failure.record));

    SetLayoutSaveFault(nullptr);
    EXPECT_EQ(RecoverLayoutSave(file("Stall.ly5")), LayoutRecovery::RolledBack);
    EXPECT_EQ(names(), before);
    if (c.earlierPair) {
      EXPECT_EQ(testsupport::readFile(file("Stall.ly5")), oldLayout);
      EXPECT_EQ(testsupport::readFile(file("Stall.jpg")), "the earlier picture");
    }
    EXPECT_EQ(RecoverLayoutSave(file("Stall.ly5")), LayoutRecovery::Nothing);
  }
}

// What the start clears: in LAYOUT and every folder below it, the working
// files of layouts, pictures and records (and of Startup.ini at the top) of
// a process that no longer runs; nothing of another name. The number of a
// process that cannot run now stands for one that has ended.
TEST_F(LayoutPairTest, TheStartRemovesWhatCutOffLayoutWritesLeftAtEveryLevel) {
  platform::ScopedMessageRecorder messages;
  const QStringList removed = {"Stall.ly5.~999999999-1",     "Stall.jpg.~999999999-2",
                               "Startup.ini.~999999999-3",   "1/Halle.LY5.~999999999-4",
                               "1/Halle.jpg.~999999999-5",   "1/2/.~journal~Tief.ly5.~999999999-6"};
  const QStringList kept = {"Stall.JPG.~999999999-7",  // a name no save writes
                            "Notiz.txt.~999999999-8", "1/Startup.ini.~999999999-9", "Stall.ly5",
                            "1/Halle.jpg.~999999999", "1/Halle.jpg.alt"};
  for (const QString& n : removed + kept) ASSERT_TRUE(testsupport::writeFile(file(n), "x"));
  EXPECT_TRUE(SettleLayoutFilesAtStart(dir.path()).isEmpty());
  for (const QString& n : removed) EXPECT_FALSE(QFile::exists(file(n))) << n.toStdString();
  for (const QString& n : kept) EXPECT_TRUE(QFile::exists(file(n))) << n.toStdString();
  EXPECT_TRUE(messages.boxes().empty());
}

// A record as a save writes it: for each file whether a former one was
// there, the new bytes (none: the file goes), its working name and its name.
struct RecordedFile {
  bool had;
  QByteArray bytes;
  QString working, name;
};
QByteArray recordOf(const std::vector<RecordedFile>& files, const QByteArray& kind = "LAYOUT") {
  QByteArray t = "RIVEZU50 FILE SET SAVE 1\n" + kind + "\n" + QByteArray::number(qint64(files.size())) + "\n";
  for (const RecordedFile& f : files) {
    t += f.had ? "1 " : "0 ";
    t += f.working.isEmpty()
             ? QByteArray("- -")
             : QByteArray::number(f.bytes.size()) + " " +
                   QCryptographicHash::hash(f.bytes, QCryptographicHash::Sha256).toHex();
    t += "\n" + (f.working.isEmpty() ? QByteArray("-") : f.working.toUtf8()) + "\n" + f.name.toUtf8() + "\n";
  }
  return t + "-\n";
}

// Every entry below the folder with what it holds (a link: where it points).
std::map<std::string, std::string> snapshot(const QString& folder) {
  std::map<std::string, std::string> seen;
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    const QFileInfo f = it.fileInfo();
    seen[it.filePath().toStdString()] = (f.isSymLink() ? "-> " + f.symLinkTarget().toUtf8()
                                         : f.isDir()   ? QByteArray("folder")
                                                       : testsupport::readFile(it.filePath()))
                                            .toStdString();
  }
  return seen;
}

// A record that cannot be read or does not name its own layout's files is
// not acted on: it and every file it names stay, the start names it, and the
// layout is not saved over it.
TEST_F(LayoutPairTest, ARecordThatIsNotItsLayoutsOwnIsLeftAloneAndNamed) {
  const QByteArray newLayout = "new layout";
  const auto record = [&](const char* layout, const char* picture, const char* workingLayout,
                          const char* workingPicture) {
    return recordOf({{true, newLayout, workingLayout, layout}, {true, "new picture", workingPicture, picture}});
  };
  struct Case {
    const char* what;
    QByteArray text;
  };
  const Case cases[] = {
      {"another layout", record("Halle.ly5", "Halle.jpg", "Halle.ly5.~999999999-1", "Halle.jpg.~999999999-2")},
      {"another picture", record("Stall.ly5", "Halle.jpg", "Stall.ly5.~999999999-1", "Halle.jpg.~999999999-2")},
      {"a working name of another file",
       record("Stall.ly5", "Stall.jpg", "Stall.ly5.~999999999-1", "Stall.ly5.~999999999-2")},
      {"a name that is no working name", record("Stall.ly5", "Stall.jpg", "Stall.ly5", "Stall.jpg.~999999999-2")},
      {"another kind", recordOf({{true, newLayout, "Stall.ly5.~999999999-1", "Stall.ly5"},
                                 {true, "new picture", "Stall.jpg.~999999999-2", "Stall.jpg"}},
                                "SETTINGS")},
      {"the earlier format, without checksums",
       QByteArray("RIVEZU50 LAYOUT SAVE 1\nStall.ly5\nStall.jpg\n1 Stall.ly5.~999999999-1\n1 "
                  "Stall.jpg.~999999999-2\n-\n")},
      {"cut short", record("Stall.ly5", "Stall.jpg", "Stall.ly5.~999999999-1", "Stall.jpg.~999999999-2").left(70)},
      {"too large", QByteArray(32768, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const QString& n : names()) QFile::remove(file(n));
    earlier();
    // A cut-off save would have left these beside the record.
    ASSERT_TRUE(testsupport::writeFile(file("Stall.ly5.~999999999-1"), newLayout));
    ASSERT_TRUE(testsupport::writeFile(file(".~old~Stall.jpg"), "set aside"));
    ASSERT_TRUE(testsupport::writeFile(file(".~journal~Stall.ly5"), c.text));
    const QStringList before = names();
    platform::ScopedMessageRecorder messages;
    EXPECT_EQ(SettleLayoutFilesAtStart(dir.path()), QStringList{file(".~journal~Stall.ly5")});
    EXPECT_EQ(names(), before);
    ASSERT_EQ(messages.boxes().size(), 1u);
    EXPECT_TRUE(messages.boxes().front().text.contains(file(".~journal~Stall.ly5")));
    LayoutSaveFailure failure;
    EXPECT_FALSE(WriteLayoutWithPicture(file("Stall.ly5"), moved(), &newPicture, &failure));
    EXPECT_EQ(failure.record, file(".~journal~Stall.ly5"));
    EXPECT_TRUE(failure.formerKept);
    EXPECT_EQ(names(), before);
    EXPECT_EQ(testsupport::readFile(file("Stall.ly5")), oldLayout);
  }
}

// An older version's record (no checksums), left by a kill after its layout
// took its name and before its picture did: the start leaves it alone, says
// that it comes from an older version and names the working file that holds
// the new picture; done as the box says, the next start is quiet and the
// new pair stays.
TEST_F(LayoutPairTest, AnOlderVersionsRecordIsNamedWithTheFileThatHoldsTheNewPicture) {
  earlier();
  ASSERT_TRUE(QFile::rename(file("Stall.ly5"), file(".~old~Stall.ly5")));
  ASSERT_TRUE(QFile::rename(file("Stall.jpg"), file(".~old~Stall.jpg")));
  ASSERT_TRUE(WriteLayoutFile(file("Stall.ly5"), moved()));
  ASSERT_TRUE(testsupport::writeFile(file("Stall.jpg.~999999999-2"), newPicture));
  ASSERT_TRUE(testsupport::writeFile(
      file(".~journal~Stall.ly5"),
      "RIVEZU50 LAYOUT SAVE 1\nStall.ly5\nStall.jpg\n1 Stall.ly5.~999999999-1\n1 Stall.jpg.~999999999-2\n-\n"));
  const QStringList before = names();
  {
    platform::ScopedMessageRecorder messages;
    EXPECT_EQ(SettleLayoutFilesAtStart(dir.path()), QStringList{file(".~journal~Stall.ly5")});
    EXPECT_EQ(names(), before);
    ASSERT_EQ(messages.boxes().size(), 1u);
    const QString text = messages.boxes().front().text;
    EXPECT_TRUE(text.contains("älteren Version")) << text.toStdString();
    EXPECT_FALSE(text.contains("nicht von diesem Programm")) << text.toStdString();
    EXPECT_TRUE(text.contains(file(".~journal~Stall.ly5")));
    EXPECT_TRUE(text.contains(file("Stall.jpg.~999999999-2"))) << text.toStdString();
  }
  // What the box asks for.
  ASSERT_TRUE(QFile::rename(file("Stall.jpg.~999999999-2"), file("Stall.jpg")));
  for (const char* n : {".~journal~Stall.ly5", ".~old~Stall.ly5", ".~old~Stall.jpg"}) ASSERT_TRUE(QFile::remove(file(n)));
  platform::ScopedMessageRecorder messages;
  EXPECT_TRUE(SettleLayoutFilesAtStart(dir.path()).isEmpty());
  EXPECT_TRUE(messages.boxes().empty());
  EXPECT_EQ(testsupport::readFile(file("Stall.jpg")), newPicture);
  LayoutPositions back;
  ASSERT_EQ(ReadLayoutFile(file("Stall.ly5"), back), ReadResult::Ok);
  EXPECT_EQ(back, moved());
}

// A record the program wrote, for files that are no longer the ones it
// wrote (copied in with a LAYOUT folder, or changed by hand), and entries
// under the save's working names that belong to no record: the start acts
// on nothing of them, and names them.
TEST_F(LayoutPairTest, TheStartActsOnNoRecordNorFileItDidNotWriteAndNamesThem) {
  const QByteArray own = QByteArray::number(qint64(::getpid())) + "-";
  const QByteArray live = QByteArray::number(qint64(::getppid())) + "-";
  struct Case {
    const char* what;
    bool earlierPair;
    const char* layout;
    std::function<void()> change;
    const char* named;
    bool onlyAsSuperuser = false;
  };
  const Case cases[] = {
      {"no former file, and the user's layout in the new one's place", false, "Alt.ly5",
       [&] { ASSERT_TRUE(testsupport::writeFile(file("Alt.ly5"), "the user's layout")); }, ".~journal~Alt.ly5"},
      {"Startup.ini named", false, "X.ly5",
       [&] {
         QFile::remove(file("X.ly5"));
         rename("X.", "Startup.");
         rename("Startup.ly5", "Startup.ini");
         rename(own, live);
         ASSERT_TRUE(testsupport::writeFile(file("Startup.ini"), "the user's startup"));
       },
       ".~journal~Startup.ini"},
      {"notes named", false, "X.ly5",
       [&] {
         QFile::remove(file("X.ly5"));
         rename("X.", "notes.");
         rename("notes.ly5", "notes.txt");
         rename(own, live);
         ASSERT_TRUE(testsupport::writeFile(file("notes.txt"), "the user's notes"));
       },
       ".~journal~notes.txt"},
      {"a set-aside link", true, "Stall.ly5",
       [&] {
         QFile::remove(file(".~old~Stall.ly5"));
         ASSERT_TRUE(QFile::link(file("Stall.jpg"), file(".~old~Stall.ly5")));
       },
       ".~journal~Stall.ly5"},
      {"working files of a process that runs", true, "Stall.ly5", [&] { rename(own, live); }, ".~journal~Stall.ly5"},
      {"a working file that is not the new one", true, "Stall.ly5",
       [&] {
         for (const QString& n : names())
           if (n.startsWith("Stall.jpg.~")) ASSERT_TRUE(testsupport::writeFile(file(n), "something else"));
       },
       ".~journal~Stall.ly5"},
      {"another user's files", true, "Stall.ly5",
       [&] {
         for (const QString& n : names())
           ASSERT_EQ(::lchown(QFile::encodeName(file(n)).constData(), 4242, 4242), 0) << n.toStdString();
       },
       ".~journal~Stall.ly5", true},
      {"a record under a working name", false, nullptr,
       [&] { ASSERT_TRUE(testsupport::writeFile(file(".~journal~.~Stall.ly5"), "RIVEZU50")); },
       ".~journal~.~Stall.ly5"},
      {"a set-aside file without a record", true, nullptr,
       [&] { ASSERT_TRUE(testsupport::writeFile(file(".~old~Stall.ly5"), "whose?")); }, ".~old~Stall.ly5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.onlyAsSuperuser && ::geteuid() != 0) continue;  // only the superuser gives a file away
    QDir(dir.path()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(dir.path()));
    if (c.earlierPair) earlier();
    if (c.layout) {
      // A save whose picture could not take its name, nor the layout go
      // back: its record stays, with a working file and the new layout.
      SetLayoutSaveFault([](LayoutSaveStep step) {
        return step == LayoutSaveStep::PlacePicture || step == LayoutSaveStep::PutBackLayout ? EROFS : 0;
      });
      LayoutSaveFailure failure;
      ASSERT_FALSE(WriteLayoutWithPicture(file(c.layout), moved(), &newPicture, &failure));
      ASSERT_FALSE(failure.formerKept);
      SetLayoutSaveFault(nullptr);
    }
    c.change();
    if (HasFatalFailure()) return;
    const auto before = snapshot(dir.path());
    platform::ScopedMessageRecorder messages;
    EXPECT_TRUE(SettleLayoutFilesAtStart(dir.path()).contains(file(c.named)));
    EXPECT_EQ(snapshot(dir.path()), before);
    EXPECT_EQ(messages.boxes().size(), 1u);
    if (!messages.boxes().empty())
      EXPECT_TRUE(messages.boxes().front().text.contains(file(c.named))) << messages.boxes().front().text.toStdString();
  }
}

// A save cut off with its record (here by a way back that failed) whose
// process number a process that started later has taken since (after a
// restart, or on a busy machine): the start settles it, and so does the
// next save of the layout. A save whose writer still runs (started before
// it wrote the record) is left alone by both.
TEST_F(LayoutPairTest, ACutSaveWhoseProcessNumberIsGivenAgainIsSettled) {
  const QByteArray own = QByteArray::number(qint64(::getpid())) + "-";
  struct Case {
    const char* what;
    bool writerRuns, atStart;
  };
  const Case cases[] = {
      {"number given again, the start", false, true},
      {"number given again, the next save", false, false},
      {"writer still running, the start", true, true},
      {"writer still running, the next save", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(dir.path()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(dir.path()));
    earlier();
    std::optional<testsupport::LiveProcess> writer;
    if (c.writerRuns) writer.emplace();
    SetLayoutSaveFault([](LayoutSaveStep step) {
      return step == LayoutSaveStep::PlacePicture || step == LayoutSaveStep::PutBackLayout ? EROFS : 0;
    });
    LayoutSaveFailure failure;
    ASSERT_FALSE(WriteLayoutWithPicture(file("Stall.ly5"), moved(), &newPicture, &failure));
    ASSERT_FALSE(failure.formerKept);
    SetLayoutSaveFault(nullptr);
    std::optional<testsupport::LiveProcess> later;
    if (!c.writerRuns) later.emplace();
    const testsupport::LiveProcess& holder = c.writerRuns ? *writer : *later;
    ASSERT_TRUE(holder.running());
    rename(own, QByteArray::number(holder.pid()) + "-");
    if (HasFatalFailure()) return;
    if (!c.writerRuns)
      for (const QString& n : names()) ASSERT_TRUE(testsupport::writtenEarlier(file(n), 3600));
    const auto before = snapshot(dir.path());
    platform::ScopedMessageRecorder messages;

    if (c.writerRuns) {
      if (c.atStart) {
        EXPECT_TRUE(SettleLayoutFilesAtStart(dir.path()).contains(file(".~journal~Stall.ly5")));
      } else {
        EXPECT_FALSE(WriteLayoutWithPicture(file("Stall.ly5"), moved(), &newPicture));
      }
      EXPECT_EQ(snapshot(dir.path()), before) << "the running save's files are as it left them";
      continue;
    }
    if (c.atStart) {
      EXPECT_EQ(SettleLayoutFilesAtStart(dir.path()), QStringList{});
      EXPECT_EQ(testsupport::readFile(file("Stall.ly5")), oldLayout);
      EXPECT_EQ(testsupport::readFile(file("Stall.jpg")), "the earlier picture");
    } else {
      EXPECT_TRUE(WriteLayoutWithPicture(file("Stall.ly5"), moved(), &newPicture));
      EXPECT_EQ(testsupport::readFile(file("Stall.jpg")), newPicture);
      EXPECT_NE(testsupport::readFile(file("Stall.ly5")), oldLayout);
    }
    EXPECT_EQ(names(), (QStringList{"Stall.jpg", "Stall.ly5"}));
    EXPECT_TRUE(messages.boxes().empty());
  }
}

// A folder named like a record is no record: named, and nothing in it or
// beside it changes.
TEST_F(LayoutPairTest, AFolderNamedLikeARecordIsNamed) {
  earlier();
  ASSERT_TRUE(QDir().mkpath(file(".~journal~Stall.ly5/inner")));
  ASSERT_TRUE(testsupport::writeFile(file(".~journal~Stall.ly5/inner/x"), "x"));
  // What the start would remove in a layout folder of its own.
  ASSERT_TRUE(testsupport::writeFile(file(".~journal~Stall.ly5/Halle.ly5.~999999999-1"), "not entered"));
  ASSERT_TRUE(testsupport::writeFile(file(".~journal~Stall.ly5/inner/Halle.jpg.~999999999-2"), "not entered"));
  ASSERT_TRUE(QDir().mkpath(file(".~old~Halle.ly5")));
  ASSERT_TRUE(testsupport::writeFile(file(".~old~Halle.ly5/Halle.ly5.~999999999-1"), "not entered"));
  const auto before = snapshot(dir.path());
  platform::ScopedMessageRecorder messages;
  EXPECT_EQ(SettleLayoutFilesAtStart(dir.path()), (QStringList{file(".~journal~Stall.ly5"), file(".~old~Halle.ly5")}));
  EXPECT_EQ(snapshot(dir.path()), before);
  ASSERT_EQ(messages.boxes().size(), 1u);
}

// An entry of the register stays until its save is seen settled: a folder
// not there, or there and empty (where a disk is mounted that is away now),
// keeps it. In a folder that is there the start acts only on the save's own
// record and the working names of the process that saved; a working name of
// another process, or one an entry of the earlier form (no process) cannot
// claim, stays.
TEST_F(LayoutPairTest, TheRegisterKeepsASaveUntilItIsSeenSettledAndTouchesOnlyItsOwnWorkingNames) {
  const QString config = file("CONFIG");
  ASSERT_TRUE(QDir().mkpath(config));
  const QString list = config + "/" + mainwindow::SaveRegisterName();
  const QByteArray user = "the user's layout";
  struct Case {
    const char* what;
    const char* process;  // null: an entry of the earlier form
    bool folder;
    QStringList files;  // in the folder before the start
    bool entryKept;
    QStringList after;  // in the folder after it
  };
  const Case cases[] = {
      {"a folder not there", "999999998", false, {}, true, {}},
      {"an empty folder, a disk away", "999999998", true, {}, true, {}},
      {"an empty folder, an entry of the earlier form", nullptr, true, {}, true, {}},
      {"the layout, no record", "999999998", true, {"Export.ly5"}, false, {"Export.ly5"}},
      {"the save's own working files, no record", "999999998", true,
       {"Export.ly5.~999999998-1", "Export.jpg.~999999998-2", ".~journal~Export.ly5.~999999998-3"}, false, {}},
      {"another process's working file", "999999998", true, {"Export.ly5", "Export.ly5.~999999999-1"}, false,
       {"Export.ly5", "Export.ly5.~999999999-1"}},
      {"a working file beside an entry of the earlier form", nullptr, true,
       {"Export.ly5", "Export.ly5.~999999999-1"}, false, {"Export.ly5", "Export.ly5.~999999999-1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString folder = file("Stick");
    QDir(folder).removeRecursively();
    if (c.folder) ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& n : c.files) ASSERT_TRUE(testsupport::writeFile(folder + "/" + n, user));
    const QByteArray entry = QByteArray("LAYOUT\t") + (c.process ? QByteArray(c.process) + "\t" : QByteArray()) +
                             (folder + "/Export.ly5").toUtf8() + "\n";
    ASSERT_TRUE(testsupport::writeFile(list, entry));
    platform::ScopedMessageRecorder messages;
    EXPECT_TRUE(mainwindow::SettleSavesAtStart(file("LAYOUT"), config).isEmpty());
    fileset::SetRegister(QString());
    EXPECT_EQ(testsupport::readFile(list), c.entryKept ? entry : QByteArray());
    QStringList after = QDir(folder).entryList(QDir::Files | QDir::Hidden), expected = c.after;
    after.sort();
    expected.sort();
    EXPECT_EQ(after.join(", ").toStdString(), expected.join(", ").toStdString());
    EXPECT_TRUE(messages.boxes().empty());
    QFile::remove(list);
  }
}

// A register far longer than any the program leaves (the same save named
// again and again, many saves): each start settles a bounded share, the
// rest first at the next start; no entry is lost on the way, and each save
// named many times is one entry.
TEST_F(LayoutPairTest, ALongRegisterIsSettledInBoundedSharesOverStarts) {
  const QString config = file("CONFIG"), away = file("Away"), here = file("Here");
  ASSERT_TRUE(QDir().mkpath(config));
  ASSERT_TRUE(QDir().mkpath(away));
  ASSERT_TRUE(QDir().mkpath(here));
  const QString list = config + "/" + mainwindow::SaveRegisterName();
  QByteArray text;
  for (int i = 0; i < 100; ++i) {
    // A save in a folder that holds nothing of it: kept.
    text += ("LAYOUT\t999999998\t" + away + QString("/A%1.ly5\n").arg(i)).toUtf8();
    // A save whose layout is there without a record: settled.
    ASSERT_TRUE(testsupport::writeFile(here + QString("/H%1.ly5").arg(i), "layout"));
    text += ("LAYOUT\t999999998\t" + here + QString("/H%1.ly5\n").arg(i)).toUtf8();
  }
  for (int i = 0; i < 300; ++i) text += ("LAYOUT\t999999998\t" + away + "/A0.ly5\n").toUtf8();
  ASSERT_TRUE(testsupport::writeFile(list, text));
  const auto entries = [&] {
    QStringList e = QString::fromUtf8(testsupport::readFile(list)).split('\n', Qt::SkipEmptyParts);
    e.sort();
    return e;
  };
  platform::ScopedMessageRecorder messages;
  int starts = 0;
  for (; starts < 10; ++starts) {
    mainwindow::SettleSavesAtStart(file("LAYOUT"), config);
    fileset::SetRegister(QString());
    if (entries().size() == 100) break;
  }
  EXPECT_GT(starts, 0) << "one start settled all 200 saves";
  EXPECT_LT(starts, 10);
  QStringList left = entries();
  ASSERT_EQ(left.size(), 100);
  for (const QString& e : left) EXPECT_TRUE(e.contains(away + "/A")) << e.toStdString();
  EXPECT_EQ(left.removeDuplicates(), 0);
  EXPECT_TRUE(messages.boxes().empty());
}

// An export to a disk that is away at the next start, its mount folder
// left empty: the entry stays, and the start once the disk is back settles
// the save.
TEST_F(LayoutPairTest, AnExportToADiskAwayAtTheStartIsSettledWhenTheDiskIsBack) {
  const QString config = file("CONFIG"), stick = file("Stick"), disk = file("Disk");
  ASSERT_TRUE(QDir().mkpath(config));
  ASSERT_TRUE(QDir().mkpath(stick));
  ASSERT_TRUE(QDir().mkpath(disk));
  const QString list = config + "/" + mainwindow::SaveRegisterName();
  // The save on the disk: the new layout placed, the picture not, nor the
  // way back; its record stays. Written as the program wrote the register.
  ASSERT_TRUE(WriteLayoutFile(disk + "/Export.ly5", DefaultPositions()));
  ASSERT_TRUE(testsupport::writeFile(disk + "/Export.jpg", "the earlier picture"));
  SetLayoutSaveFault([](LayoutSaveStep step) {
    return step == LayoutSaveStep::PlacePicture || step == LayoutSaveStep::PutBackLayout ? EROFS : 0;
  });
  ASSERT_FALSE(WriteLayoutWithPicture(disk + "/Export.ly5", moved(), &newPicture));
  SetLayoutSaveFault(nullptr);
  ASSERT_TRUE(QFile::exists(disk + "/.~journal~Export.ly5"));
  const QByteArray entry = ("LAYOUT\t" + stick + "/Export.ly5\n").toUtf8();
  ASSERT_TRUE(testsupport::writeFile(list, entry));

  platform::ScopedMessageRecorder messages;
  EXPECT_TRUE(mainwindow::SettleSavesAtStart(file("LAYOUT"), config).isEmpty());
  fileset::SetRegister(QString());
  EXPECT_EQ(testsupport::readFile(list), entry);

  // The disk is back.
  ASSERT_TRUE(QDir().rmdir(stick));
  ASSERT_TRUE(QDir().rename(disk, stick));
  EXPECT_TRUE(mainwindow::SettleSavesAtStart(file("LAYOUT"), config).isEmpty());
  fileset::SetRegister(QString());
  EXPECT_FALSE(QFile::exists(list));
  QStringList left = QDir(stick).entryList(QDir::Files | QDir::Hidden);
  left.sort();
  EXPECT_EQ(left.join(", ").toStdString(), "Export.jpg, Export.ly5");
  EXPECT_EQ(testsupport::readFile(stick + "/Export.jpg"), "the earlier picture");
  EXPECT_TRUE(messages.boxes().empty());
}

// Many records left alone deep below the data root: the start's box says
// first what to do, then names a few records by their paths from the data
// root, short enough to show each record's own name, and how many more.
TEST_F(LayoutPairTest, ManyRecordsLeftAloneKeepTheBoxWithinTheScreen) {
  testsupport::ScopedDataRoot root;
  const QString deep = root.path() + "/LAYOUT/" + QString("Halle Nord Stallungen Reihe ").repeated(6) + "/Eier";
  ASSERT_TRUE(QDir().mkpath(deep));
  for (int i = 0; i < 40; ++i)
    ASSERT_TRUE(testsupport::writeFile(deep + QString("/.~journal~L%1.ly5").arg(i, 2, 10, QLatin1Char('0')), "x"));
  platform::ScopedMessageRecorder messages;
  EXPECT_EQ(SettleLayoutFilesAtStart(root.path() + "/LAYOUT").size(), 40);
  ASSERT_EQ(messages.boxes().size(), 1u);
  const QString text = messages.boxes().front().text;
  const QStringList lines = text.split('\n');
  EXPECT_LE(lines.size(), 16) << text.toStdString();
  EXPECT_TRUE(lines.front().contains("entfernen Sie die Aufzeichnung")) << text.toStdString();
  EXPECT_TRUE(text.contains("37 weitere")) << text.toStdString();
  EXPECT_FALSE(text.contains(root.path())) << text.toStdString();
  int named = 0;
  for (const QString& line : lines) {
    if (!line.contains(".~journal~")) continue;
    ++named;
    EXPECT_LE(line.size(), 100) << line.toStdString();
    EXPECT_TRUE(line.startsWith("LAYOUT/")) << line.toStdString();
    EXPECT_TRUE(line.endsWith(".ly5") && line.contains("/.~journal~L")) << line.toStdString();
  }
  EXPECT_GE(named, 1);
}

namespace {

// The test program run again as a helper that saves a layout in the folder
// its environment names; under strace, which kills it at one of its calls.
class KilledSave {
 public:
  // True when killed; else the helper's exit status in `code`.
  bool run(const QString& folder, const QString& mode, const QString& calls, int k, int& code) {
    const testsupport::InjectedRun r = testsupport::runHelperUnderStrace(
        "LayoutSaveHelper.DISABLED_SaveTheLayout", QString("%1:signal=KILL:when=%2").arg(calls).arg(k),
        {{"RIVEZU50_LAYOUT_FOLDER", folder}, {"RIVEZU50_LAYOUT_SAVE", mode}, {"RIVEZU50_SAVE_REGISTER", register_}},
        60000);
    output_ = r.errors;
    code = r.code;
    return r.killed;
  }
  QByteArray output() const { return output_; }
  // The register of saves in progress the helper keeps, as the program does.
  void setRegister(const QString& file) { register_ = file; }

 private:
  QByteArray output_;
  QString register_;
};

const QByteArray kKilledPicture = QByteArray("\xFF\xD8 the new picture", 18);

}  // namespace

// What the helper does: the save of "Stall.ly5" with its picture, or
// without one ("bare").
TEST(LayoutSaveHelper, DISABLED_SaveTheLayout) {
  const QString folder = qEnvironmentVariable("RIVEZU50_LAYOUT_FOLDER");
  ASSERT_FALSE(folder.isEmpty());
  const bool bare = qEnvironmentVariable("RIVEZU50_LAYOUT_SAVE") == "bare";
  fileset::SetRegister(qEnvironmentVariable("RIVEZU50_SAVE_REGISTER"));
  ASSERT_TRUE(WriteLayoutWithPicture(folder + "/Stall.ly5", moved(), bare ? nullptr : &kKilledPicture));
}

// Killed at every rename, unlink, link and sync of a save, in LAYOUT or
// exported elsewhere, then started twice: each time the pair is whole, both
// new or both old, and no working file is left in the folder, nor an entry
// in the register.
TEST(LayoutSaveKilled, AKillAtEveryStepLeavesTheWholePairAfterEachOfTwoStarts) {
  KilledSave helper;
  if (!testsupport::straceUsable()) GTEST_SKIP() << "strace is missing or may not trace";
  platform::ScopedMessageRecorder messages;  // a start's message would be a fault here
  QTemporaryDir root;
  const QString config = root.path() + "/CONFIG";
  ASSERT_TRUE(QDir().mkpath(config));
  ASSERT_TRUE(QDir().mkpath(root.path() + "/LAYOUT"));
  helper.setRegister(config + "/" + mainwindow::SaveRegisterName());
  QString folder;
  const auto at = [&](const char* name) { return folder + "/" + name; };
  const QByteArray oldLayout = platform::textListBytes(LayoutFileLines(DefaultPositions()));
  const QByteArray newLayout = platform::textListBytes(LayoutFileLines(moved()));
  struct Case {
    const char* what;
    bool earlierPair;
    const char* mode;
    QStringList calls;
    const char* folder = "LAYOUT/1";
  };
  const QStringList renames{"rename,renameat,renameat2", "unlink,unlinkat"};
  // The record's link and the syncs only set the points between the steps
  // the renames and removals mark; once is enough for them.
  const Case cases[] = {
      {"over an earlier pair", true, "picture", renames + QStringList{"link,linkat", "fsync,fdatasync"}},
      {"under a new name", false, "picture", renames},
      {"without a picture over an earlier pair", true, "bare", renames},
      {"exported over an earlier pair", true, "picture",
       renames + QStringList{"link,linkat", "fsync,fdatasync"}, "Export"},
      {"exported under a new name", false, "picture", renames, "Export"},
  };
  int recordsLeft = 0;
  for (const Case& c : cases) {
    folder = root.path() + "/" + c.folder;
    for (const QString& calls : c.calls) {
      for (int k = 1;; ++k) {
        SCOPED_TRACE(std::string(c.what) + ", " + calls.toStdString() + " killed at its call " + std::to_string(k));
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        if (c.earlierPair) {
          ASSERT_TRUE(testsupport::writeFile(at("Stall.ly5"), oldLayout));
          ASSERT_TRUE(testsupport::writeFile(at("Stall.jpg"), "the earlier picture"));
        }
        int code = -1;
        const bool killed = helper.run(folder, c.mode, calls, k, code);
        const QStringList after = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        if (after.contains(".~journal~Stall.ly5")) ++recordsLeft;
        for (int start = 1; start <= 2; ++start) {
          SCOPED_TRACE("start " + std::to_string(start));
          EXPECT_TRUE(mainwindow::SettleSavesAtStart(root.path() + "/LAYOUT", config).isEmpty());
          fileset::SetRegister(QString());
          EXPECT_EQ(QDir(config).entryList(QDir::Files | QDir::Hidden), QStringList{});
          QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
          const QByteArray layout = testsupport::readFile(at("Stall.ly5"));
          const bool isNew = layout == newLayout;
          QStringList whole;
          if (isNew) {
            whole << "Stall.ly5";
            if (std::string(c.mode) == "picture") {
              whole << "Stall.jpg";
              EXPECT_EQ(testsupport::readFile(at("Stall.jpg")), kKilledPicture);
            }
          } else if (c.earlierPair) {
            whole << "Stall.jpg" << "Stall.ly5";
            EXPECT_EQ(layout, oldLayout);
            EXPECT_EQ(testsupport::readFile(at("Stall.jpg")), "the earlier picture");
          }
          whole.sort();
          left.sort();
          EXPECT_EQ(left, whole) << (isNew ? "new" : "old") << " layout, files: " << left.join(", ").toStdString();
        }
        if (!killed) {
          ASSERT_EQ(code, 0) << helper.output().toStdString();
          EXPECT_EQ(testsupport::readFile(at("Stall.ly5")), newLayout);
          break;
        }
        if (HasFailure()) return;
        ASSERT_LT(k, 60) << "the helper never ran through";
      }
    }
  }
  // The kills reached the steps between the first rename and the last.
  EXPECT_GT(recordsLeft, 5);
  EXPECT_TRUE(messages.boxes().empty());
}

}  // namespace
