#include "common/TempDir.h"
#include "platform/DataRoot.h"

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
  for (int i = 0; i <= 9; ++i) EXPECT_TRUE(t[i].isEmpty()) << i;
  EXPECT_EQ(t[PathIndex::PathDataRoot], r);
  EXPECT_EQ(t[PathIndex::PathProgram], r + "Rivezu50/");
  EXPECT_EQ(t[12], r + "Rivezu50/");
  EXPECT_EQ(t[PathIndex::PathConfig], r + "CONFIG/");
  EXPECT_EQ(t[PathIndex::PathGroupsVizoza1S2K], r + "GROUPS/Vizoza50 1S2K/");
  EXPECT_EQ(t[PathIndex::PathBrowser], r + "BROWSER/");
  EXPECT_EQ(t[PathIndex::PathOldData], r + "DATA/");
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
  EXPECT_EQ(t[PathIndex::PathHelp], r + "Rivezu50/");
  EXPECT_EQ(t[PathIndex::PathLanguage], r + "LANGUAGE/");
}
