/*
 * Packs groups into archives and reads the outcome back, on two levels. The first tests call
 * Thread_ExportGruppe::WriteArchive through a helper and look at its return code, 1 for success
 * and a negative number for a failure; the later ones run the whole thread. Both begin with
 * writeGroup, which puts a group file on the disk, and the thread tests set groupPath and archive
 * before they call ui(). The last test repeats one export in a child process while the free room
 * grows, and judges the child's report afterwards.
 */
#include "ExchangeFixture.h"

#include "common/SyncTrace.h"
#include "common/SmallDisk.h"
#include "files/Thread_ExportGruppe.h"
#include "platform/DiskRoom.h"

#include <QDataStream>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <random>

using exchangetest::entryNames;
using exchangetest::ExchangeFixture;

namespace {

class ExportTest : public ExchangeFixture {
 protected:
  // WriteArchive takes the group file's lines, not its path, so they are loaded here first; it
  // finds the group file again through the name among those lines, inside the groups folder.
  int write(const QString& groupFile, const QString& target) {
    QStringList lines;
    platform::loadTextList(groupFile, lines);
    return Thread_ExportGruppe::WriteArchive(groups, lines, target, tmp + QStringLiteral("ExportZipUnzip"));
  }
  // The group file with one of its lines (counted from 0) replaced.
  static QString withLine(const QString& groupFile, int index, const QString& text) {
    QStringList lines;
    platform::loadTextList(groupFile, lines);
    lines[index] = text;
    platform::saveTextList(groupFile, lines);
    return groupFile;
  }
};

TEST_F(ExportTest, EveryVersionPacksGroupFileThenPrintTextsInOrder) {
  struct Case {
    const char* version;
    int count;
  } cases[] = {{"V02.00", 32}, {"V03.00", 2}, {"V04.00", 3}, {"V05.00", 1}, {"V06.00", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    // "V02.00" gives "02" and so the group G02; a name for each version keeps the passes apart, as
    // nothing clears the folder between them.
    const QString name = QStringLiteral("G") + QString::fromLatin1(c.version).mid(1, 2);
    const QString file = writeGroup(QString::fromLatin1(c.version), name, c.count);
    const QString target = root.path() + QStringLiteral("/") + name + QStringLiteral(".zgw5");
    ASSERT_EQ(write(file, target), 1);
    QStringList expected{name + QStringLiteral(".gw5")};
    // Print texts count from 1: G03 with two texts must give G03.gw5, G03_1.w56, G03_2.w56, and
    // comparing whole lists checks the order as well.
    for (int k = 1; k <= c.count; ++k) expected << QStringLiteral("%1_%2.w56").arg(name).arg(k);
    EXPECT_EQ(entryNames(target), expected);
    EXPECT_FALSE(QFile::exists(target + QStringLiteral(".part")));
  }
}

TEST_F(ExportTest, ArchiveIsEncryptedWithTheArchivePassword) {
  const QString file = writeGroup(QStringLiteral("V06.00"), QStringLiteral("G"), 2);
  const QString target = root.path() + QStringLiteral("/G.zgw5");
  ASSERT_EQ(write(file, target), 1);
  const QString out = root.path() + QStringLiteral("/out/");
  EXPECT_NE(Form_ZipUnzip->Unzip(target, out, QStringLiteral("wrong")), 0);
  ASSERT_EQ(Form_ZipUnzip->Unzip(target, out, TForm_ZipUnzip::ArchivePassword()), 0);
  EXPECT_EQ(testsupport::readFile(out + QStringLiteral("G_2.w56")), QByteArray("text G_2.w56"));
  EXPECT_EQ(testsupport::readFile(out + QStringLiteral("G.gw5")), testsupport::readFile(file));
}

TEST_F(ExportTest, NamesDifferingInCaseFromTheDiskAreFound) {
  // In a V03.00 file the line at index 4 names the first print text. The spelling g_1.W56 does not
  // exist on a case-sensitive disk, and the entry must take the spelling found there, G_1.w56.
  const QString file =
      withLine(writeGroup(QStringLiteral("V03.00"), QStringLiteral("G"), 1), 4, QStringLiteral("g_1.W56"));
  const QString target = root.path() + QStringLiteral("/G.zgw5");
  ASSERT_EQ(write(file, target), 1);
  EXPECT_EQ(entryNames(target), (QStringList{QStringLiteral("G.gw5"), QStringLiteral("G_1.w56")}));
}

// Each failure leaves the archive that was there before untouched and no
// half-written archive beside it.
TEST_F(ExportTest, FailuresKeepThePreviousArchive) {
  struct Case {
    const char* what;
    const char* version;
    int count, extraLinesDelta;
    bool writeTexts;
    int line;  // the group file's line then replaced by text, or -1
    const char* text;
    int code;
  };
  // What a line index means depends on the version: index 4 is the count in V05.00 and V06.00 but
  // the first print text in V03.00, and index 3 holds the group's name. The count 2147483647
  // leaves no int above it, so adding even one line to it would overflow; the expected answer is
  // the same -22 as for a plain mismatch. A text outside the folder likewise gets the -23 of a
  // missing one.
  const Case cases[] = {
      {"line count does not match the count line", "V06.00", 3, 1, true, -1, "", -22},
      {"V02.00 line count", "V02.00", 32, -1, true, -1, "", -11},
      {"count not a number", "V05.00", 2, 0, true, 4, "zwei", -21},
      {"count at the int limit", "V06.00", 2, 0, true, 4, "2147483647", -22},
      {"unknown version", "V07.00", 2, 0, true, -1, "", -30},
      {"missing print text", "V04.00", 2, 0, false, -1, "", -23},
      {"print text outside the group folder", "V03.00", 1, 0, true, 4, "..\\secret.w56", -23},
      {"group file named by its name line missing", "V06.00", 1, 0, true, 3, "Other", -20},
  };
  // The file the case outside the group folder names: there to read, yet never to be packed.
  ASSERT_TRUE(testsupport::writeFile(root.path() + QStringLiteral("/secret.w56"), "secret"));
  const QString target = root.path() + QStringLiteral("/old.zgw5");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(testsupport::writeFile(target, "previous archive"));
    QString file = writeGroup(QString::fromLatin1(c.version), QStringLiteral("G"), c.count, c.extraLinesDelta,
                              c.writeTexts);
    if (c.line >= 0) file = withLine(file, c.line, QString::fromLatin1(c.text));
    EXPECT_EQ(write(file, target), c.code);
    EXPECT_EQ(testsupport::readFile(target), QByteArray("previous archive"));
    EXPECT_FALSE(QFile::exists(target + QStringLiteral(".part")));
    // Print texts left by an earlier case would make "missing print text" find its G_1.w56 and
    // G_2.w56 after all. The secret file lies above this folder and stays.
    QDir(groups).removeRecursively();
    QDir().mkpath(groups);
  }
}

TEST_F(ExportTest, ThreadExportsTheSavedGroupAndShowsProgress) {
  groupPath = writeGroup(QStringLiteral("V06.00"), QStringLiteral("G"), 3);
  archive = root.path() + QStringLiteral("/G.zgw5");
  // The thread starts only at Resume, so the connection below is in place before the first
  // progress value.
  Thread_ExportGruppe t(true, ui());
  int maxSeen = 0;
  QObject::connect(&progress, &QProgressBar::valueChanged, [&](int v) { maxSeen = std::max(maxSeen, v); });
  t.Resume();
  ASSERT_TRUE(t.WaitFor(10000));
  EXPECT_EQ(entryNames(archive).size(), 4);
  EXPECT_EQ(t.GroupFolder, groups);
  EXPECT_EQ(t.TempFolder, tmp + QStringLiteral("ExportZipUnzip"));
  EXPECT_EQ(label.text(), QStringLiteral("Exportieren Daten..."));
  EXPECT_EQ(progress.maximum(), 4);
  EXPECT_EQ(maxSeen, 4);
  EXPECT_TRUE(panel.isHidden());
  EXPECT_EQ(recorder.beeps(), std::vector<platform::BeepKind>{platform::BeepKind::Information});
  EXPECT_TRUE(recorder.boxes().empty());
}

// A power loss or a pulled stick right after the export must leave the older
// archive or the new one, never an empty file: the new one is on the disk
// before it takes the name, and the rename is on the disk after.
TEST_F(ExportTest, TheNewArchiveIsOnTheDiskBeforeItReplacesTheOlderOne) {
  groupPath = writeGroup(QStringLiteral("V06.00"), QStringLiteral("G"), 2);
  archive = root.path() + QStringLiteral("/G.zgw5");
  ASSERT_TRUE(testsupport::writeFile(archive, "previous archive"));
  // The body has two roles. In a traced run it only does the export and leaves; in the ordinary
  // run it exports nothing itself and examines the file steps that traceFileSteps returns.
  if (testsupport::inTracedRun()) {
    Thread_ExportGruppe t(true, ui());
    t.Resume();
    ASSERT_TRUE(t.WaitFor(10000));
    return;
  }
  EXPECT_EQ(testsupport::missingSyncs(testsupport::traceFileSteps(), QStringLiteral("G.zgw5")), "");
}

// A failed export says why in a box, besides the error beep: an operator on
// a loud shop floor does not hear the beep.
TEST_F(ExportTest, ThreadFailureSaysWhyInABox) {
  struct Case {
    const char* what;
    bool group;
    const char* cause;
  } cases[] = {{"no group file", false, "Die Gruppendatei kann nicht gelesen werden."},
               {"bad group file", true, "ist beschädigt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    recorder.clear();
    groupPath = c.group ? writeGroup(QStringLiteral("V06.00"), QStringLiteral("G"), 3, 2)
                        : groups + QStringLiteral("missing.gw5");
    archive = root.path() + QStringLiteral("/G.zgw5");
    Thread_ExportGruppe t(true, ui());
    t.Resume();
    ASSERT_TRUE(t.WaitFor(10000));
    EXPECT_FALSE(QFile::exists(archive));
    EXPECT_TRUE(panel.isHidden());
    EXPECT_EQ(recorder.beeps(), std::vector<platform::BeepKind>{platform::BeepKind::Error});
    ASSERT_EQ(recorder.boxes().size(), 1u);
    const QString text = recorder.boxes()[0].text;
    EXPECT_EQ(recorder.boxes()[0].kind, platform::MessageKind::Error);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Die Daten können nicht exportiert werden (Fehler "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(archive))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.cause))) << text.toStdString();
  }
}

// An export onto a disk without room for the archive, with less room block
// by block up to the room its box names: every failure says so, naming the
// archive's folder and the same room, and leaves the older archive as it was
// and nothing beside it; with that room free, the export succeeds. The
// archive's folder is a memory file system that only a child process sees.
TEST_F(ExportTest, EveryShortfallOfRoomIsToldAndTheRoomNamedIsEnough) {
  QTemporaryDir mount;
  ASSERT_TRUE(mount.isValid());
  groupPath = writeGroup(QStringLiteral("V06.00"), QStringLiteral("G"), 3);
  // Random bytes do not pack: the archive spans several blocks.
  std::mt19937 random(52);
  // These replace the short texts from writeGroup under the same names. Three times 20000 bytes
  // are 60000, about 15 blocks of 4096 bytes, and the fixed seed gives the same bytes in each run.
  for (int k = 1; k <= 3; ++k) {
    QByteArray bytes(20000, '\0');
    for (char& b : bytes) b = char(random());
    ASSERT_TRUE(testsupport::writeFile(groups + QStringLiteral("G_%1.w56").arg(k), bytes));
  }
  const QString folder = mount.path() + QStringLiteral("/Export");
  archive = folder + QStringLiteral("/G.zgw5");
  struct Run {
    qint64 free = 0;
    QStringList boxes;
    bool olderKept = false;
    QStringList beside;
    int entries = 0;
  };
  // The child only records and the parent judges: what the lambda changes in memory stays in the
  // child, so each pass is streamed into the byte array it returns. The disk holds 1 << 20 =
  // 1048576 bytes.
  const testsupport::SmallDiskRun run = testsupport::onSmallDisk(mount.path(), 1 << 20, [&] {
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    if (!QDir().mkpath(folder) || !testsupport::writeFile(archive, "previous archive")) return out;
    QString filler;
    const qint64 block = platform::RoomAt(folder).block;
    qint64 room = -1;
    for (qint64 free = 0; free < (1 << 20); free += block) {
      // The old filler goes first, as it would still occupy the room that the new one is measured
      // against. The first pass has none to remove.
      if ((!filler.isEmpty() && !QFile::remove(filler)) || !testsupport::leaveFreeOn(mount.path(), free, &filler))
        break;
      recorder.clear();
      Thread_ExportGruppe t(true, ui());
      t.Resume();
      if (!t.WaitFor(60000)) break;
      QStringList boxes;
      for (const auto& b : recorder.boxes()) boxes << b.text;
      // The order and types must match the reading side field by field; the cast gives the count
      // the width of Run::entries.
      stream << free << boxes << (testsupport::readFile(archive) == "previous archive")
             << QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
             << int(entryNames(archive).size());
      if (boxes.isEmpty()) break;
      static const QRegularExpression named(QStringLiteral(": (\\d+) Bytes nötig\\.\n"));
      // The first box sets the end of the loop. If it names 65000 bytes and a block has 4096, the
      // passes go 0, 4096 and so on to 65536, the first step at or above the room. Without a
      // number in the box captured(1) is empty, room becomes 0 and the loop stops.
      if (room < 0) room = named.match(boxes[0]).captured(1).toLongLong();
      if (room <= 0 || free >= room) break;
    }
    return out;
  });
  if (!run.skipped.isEmpty()) GTEST_SKIP() << run.skipped.toStdString();
  ASSERT_TRUE(run.failed.isEmpty()) << run.failed.toStdString();

  // Captures the archive, the folder and the room. The back references \2 and \3 demand that the
  // English sentence repeat the same folder and number as the German one.
  static const QRegularExpression noRoom(
      QStringLiteral("^Die Daten können nicht exportiert werden \\(Fehler -2\\d\\):\n([^\n]+)\n\n.*\n\nNicht genug freier "
                     "Speicherplatz in \"(.+)\": (\\d+) Bytes nötig\\.\n"
                     "Not enough free disk space in \"\\2\": \\3 bytes needed\\.$"),
      QRegularExpression::DotMatchesEverythingOption);
  QDataStream in(run.report);
  qint64 room = -1;
  std::vector<Run> runs;
  for (;;) {
    Run r;
    in >> r.free >> r.boxes >> r.olderKept >> r.beside >> r.entries;
    if (in.status() != QDataStream::Ok) break;
    runs.push_back(r);
  }
  ASSERT_GT(runs.size(), 1u) << "no failure, or the child stopped early: "
                            << (runs.empty() ? std::string() : runs[0].boxes.join("\n----\n").toStdString());
  for (const Run& r : runs) {
    SCOPED_TRACE(testing::Message() << r.free << " bytes free");
    if (r.boxes.isEmpty()) {
      EXPECT_EQ(r.entries, 4);
      EXPECT_EQ(r.beside, QStringList{QStringLiteral("G.zgw5")});
      continue;
    }
    ASSERT_EQ(r.boxes.size(), 1);
    const QRegularExpressionMatch m = noRoom.match(r.boxes[0]);
    ASSERT_TRUE(m.hasMatch()) << r.boxes[0].toStdString();
    EXPECT_EQ(m.captured(1), QDir::toNativeSeparators(archive));
    EXPECT_EQ(m.captured(2), QDir::toNativeSeparators(folder));
    const qint64 n = m.captured(3).toLongLong();
    EXPECT_GT(n, r.free);
    if (room < 0) room = n;
    EXPECT_EQ(n, room) << "the same export needs the same room";
    EXPECT_TRUE(r.olderKept);
    EXPECT_EQ(r.beside, QStringList{QStringLiteral("G.zgw5")});
  }
  // The child's passes are meant to end with the named room free or with an earlier success, so
  // the last run must show no box.
  EXPECT_TRUE(runs.back().boxes.isEmpty()) << "with " << room << " bytes free, as named";
}

}  // namespace
