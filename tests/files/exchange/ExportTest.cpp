#include "ExchangeFixture.h"

#include "common/SyncTrace.h"
#include "files/Thread_ExportGruppe.h"

using exchangetest::entryNames;
using exchangetest::ExchangeFixture;

namespace {

class ExportTest : public ExchangeFixture {
 protected:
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
    const QString name = QStringLiteral("G") + QString::fromLatin1(c.version).mid(1, 2);
    const QString file = writeGroup(QString::fromLatin1(c.version), name, c.count);
    const QString target = root.path() + QStringLiteral("/") + name + QStringLiteral(".zgw5");
    ASSERT_EQ(write(file, target), 1);
    QStringList expected{name + QStringLiteral(".gw5")};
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
    QDir(groups).removeRecursively();
    QDir().mkpath(groups);
  }
}

TEST_F(ExportTest, ThreadExportsTheSavedGroupAndShowsProgress) {
  groupPath = writeGroup(QStringLiteral("V06.00"), QStringLiteral("G"), 3);
  archive = root.path() + QStringLiteral("/G.zgw5");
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
  if (testsupport::inTracedRun()) {
    Thread_ExportGruppe t(true, ui());
    t.Resume();
    ASSERT_TRUE(t.WaitFor(10000));
    return;
  }
  EXPECT_EQ(testsupport::missingSyncs(testsupport::traceFileSteps(), QStringLiteral("G.zgw5")), "");
}

TEST_F(ExportTest, ThreadFailureGivesTheErrorBeepOnly) {
  struct Case {
    const char* what;
    bool group;
  } cases[] = {{"no group file", false}, {"bad group file", true}};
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
    EXPECT_TRUE(recorder.boxes().empty());
  }
}

}  // namespace
