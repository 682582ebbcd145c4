/*
 * Checks where the program keeps its data, which folders it creates there and with which rights,
 * and how working files are named beside a target. Most tests put the data root into a temporary
 * folder, and one points RIVEZU50_HOME at a path that does not exist yet. The start folder derived
 * from the root goes into buildPathTable, which creates folders and returns their paths as a list
 * addressed by fixed positions.
 */
#include "common/TempDir.h"
#include "platform/DataRoot.h"
#include "platform/SingleInstance.h"
#include "platform/WorkingNames.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace platform;

TEST(DataRoot, FromEnvironment) {
  testsupport::ScopedDataRoot root;
  EXPECT_EQ(dataRoot(), QDir::cleanPath(root.path()));
  EXPECT_EQ(startFolder(), QDir::cleanPath(root.path()) + "/Rivezu50");
}

TEST(DataRoot, PathTableCreatesFolders) {
  testsupport::ScopedDataRoot root;
  const QString r = QDir::cleanPath(root.path()) + "/";
  QDir().mkpath(startFolder());
  const QStringList t = buildPathTable(startFolder());
  ASSERT_EQ(t.size(), 38);
  // The first ten positions are unused but must exist, since the other entries are found by
  // number.
  for (int i = 0; i <= 9; ++i) EXPECT_TRUE(t[i].isEmpty()) << i;
  EXPECT_EQ(t[PathIndex::PathDataRoot], r);
  EXPECT_EQ(t[PathIndex::PathProgram], r + "Rivezu50/");
  EXPECT_EQ(t[12], r + "Rivezu50/");
  EXPECT_EQ(t[PathIndex::PathConfig], r + "CONFIG/");
  EXPECT_EQ(t[PathIndex::PathGroupsVizoza1S2K], r + "GROUPS/Vizoza50 1S2K/");
  EXPECT_EQ(t[PathIndex::PathBrowser], r + "BROWSER/");
  EXPECT_EQ(t[PathIndex::PathOldData], r + "DATA/");
  // The old data folder is listed but not created, which is why the loop below leaves it out.
  EXPECT_FALSE(QFileInfo::exists(r + "DATA"));
  for (int i = 13; i <= 34; ++i) {
    if (i == PathIndex::PathOldData) continue;
    EXPECT_TRUE(t[i].endsWith('/')) << i;
    EXPECT_TRUE(QFileInfo(t[i]).isDir()) << i;
    EXPECT_TRUE(t[i].startsWith(r)) << i;
  }
  for (const char* sub : {"TEST/1", "SERVICE/1", "BMP/1", "LAYOUT/1"})
    EXPECT_TRUE(QFileInfo(r + sub).isDir()) << sub;
  EXPECT_TRUE(t[35].isEmpty());
  EXPECT_TRUE(t[36].isEmpty());
  EXPECT_TRUE(t[37].isEmpty());
}

TEST(DataRoot, OlderProductFoldersWithoutTrailingSlash) {
  testsupport::ScopedDataRoot root;
  const QString r = QDir::cleanPath(root.path()) + "/";
  // The folder must exist before the table is built: position 36 is filled only then, and without
  // the closing slash that the entries 13 to 34 carry.
  QDir().mkpath(r + "Reziza20/BMP");
  const QStringList t = buildPathTable(startFolder());
  EXPECT_EQ(t[36], r + "Reziza20/BMP");
  EXPECT_TRUE(t[37].isEmpty());
}

TEST(DataRoot, UncreatableFolderKeepsStartFolder) {
  testsupport::ScopedDataRoot root;
  const QString r = QDir::cleanPath(root.path()) + "/";
  // A file where a folder should be: the folder cannot be created.
  ASSERT_TRUE(testsupport::writeFile(r + "HELP", "x"));
  const QStringList t = buildPathTable(startFolder());
  // The entry falls back to the program's folder, so it still names a usable path, and the entries
  // after it are built as usual.
  EXPECT_EQ(t[PathIndex::PathHelp], r + "Rivezu50/");
  EXPECT_EQ(t[PathIndex::PathLanguage], r + "LANGUAGE/");
}

namespace {
// Owner, group and others (Qt's "user" bits only repeat the caller's).
QFileDevice::Permissions modeOf(const QString& path) {
  // The mask drops the 0x0700 bits: a folder with mode 0700 reads as 0x7700 and becomes 0x7000,
  // which equals kOwnerOnly.
  return QFileInfo(path).permissions() & QFileDevice::Permissions(0x7077);
}
const QFileDevice::Permissions kOwnerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
}  // namespace

TEST(DataRoot, TheRootAndTmpAreCreatedForTheOwnerOnly) {
  QTemporaryDir base;
  // Two levels are missing, "neu" and "Redad AG", so the check covers the parents made on the way
  // as well.
  qputenv("RIVEZU50_HOME", (base.path() + "/neu/Redad AG").toLocal8Bit());
  // The program's first step that needs the data root makes it.
  SingleInstance lock;
  ASSERT_TRUE(lock.acquire(dataRoot()));
  lock.release();
  ASSERT_TRUE(MakePrivatePath(startFolder()));
  const QStringList t = buildPathTable(startFolder());
  qunsetenv("RIVEZU50_HOME");
  const QString r = base.path() + "/neu/Redad AG";
  for (const QString& folder : {base.path() + "/neu", r, r + "/Rivezu50", r + "/TMP"})
    EXPECT_EQ(modeOf(folder), kOwnerOnly) << folder.toStdString() << " " << std::oct << int(modeOf(folder));
  EXPECT_EQ(t[PathIndex::PathTmp], r + "/TMP/");
}

TEST(WorkingNames, NewPrivateNamesBesideAPath) {
  QTemporaryDir dir;
  const QString target = dir.path() + "/Sicherung.bak50";
  // A file that already has the plain working name belongs to the user. The new names continue
  // with "neu-" and a varying part, so it keeps its content.
  ASSERT_TRUE(testsupport::writeFile(target + ".neu", "eigen"));
  const QString a = CreateFileBeside(target, "neu");
  const QString b = CreateFileBeside(target, "neu");
  const QString f = CreateFolderBeside(target, "neu");
  for (const QString& p : {a, b, f}) {
    ASSERT_FALSE(p.isEmpty());
    EXPECT_TRUE(QFileInfo(p).fileName().startsWith("Sicherung.bak50.neu-")) << p.toStdString();
    EXPECT_EQ(QFileInfo(p).absolutePath(), dir.path());
  }
  EXPECT_NE(a, b);
  EXPECT_TRUE(QFileInfo(a).isFile());
  EXPECT_EQ(QFileInfo(a).size(), 0);
  EXPECT_EQ(modeOf(a), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  EXPECT_TRUE(QFileInfo(f).isDir());
  EXPECT_EQ(modeOf(f), kOwnerOnly);
  EXPECT_EQ(testsupport::readFile(target + ".neu"), "eigen");
  // With no folder to create the file in, the result is an empty string.
  EXPECT_TRUE(CreateFileBeside(dir.path() + "/fehlt/x", "neu").isEmpty());
}
