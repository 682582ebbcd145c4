/*
 * Checks the layer that presents the file system as a tree with a "Computer" folder above "/".
 * Text goes through parse, which yields a normalised path or nothing; the other functions derive
 * names, parents, depth and listings from such paths. Tests that need files build them in a
 * temporary folder, while those on the tree's top and the special folders use the machine's own.
 */
#include "common/TempDir.h"
#include "platform/FsNamespace.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace fsn = platform::fsnamespace;

TEST(FsNamespace, ParsingAndDisplayForms) {
  QTemporaryDir tmp;
  const QString a = tmp.path() + QStringLiteral("/A.Old");
  QDir().mkpath(a);
  // Separators and a trailing separator are normalised; missing paths, relative
  // paths and unknown class identifiers do not parse.
  EXPECT_EQ(fsn::parse(a + QStringLiteral("\\")).value_or(QString()), a);
  // The root is the one path whose closing separator must survive normalising.
  EXPECT_EQ(fsn::parse(QStringLiteral("/")).value_or(QString()), QStringLiteral("/"));
  for (const QString& bad : {QString(), QStringLiteral("relative/x"), tmp.path() + QStringLiteral("/missing"),
                             QStringLiteral("::{00000000-0000-0000-0000-000000000000}")})
    EXPECT_FALSE(fsn::parse(bad).has_value()) << bad.toStdString();
  // The two forms treat an unknown name differently: parsingForm hands it back unchanged,
  // displayForm gives an empty string.
  EXPECT_EQ(fsn::parsingForm(QStringLiteral("nowhere")), QStringLiteral("nowhere"));
  EXPECT_EQ(fsn::displayForm(QStringLiteral("nowhere")), QString());
  // Identifiers are matched without regard to case, and the result is the constant's own spelling.
  EXPECT_EQ(fsn::parse(platform::kComputerFolder.toLower()).value_or(QString()), platform::kComputerFolder);
  EXPECT_EQ(fsn::displayForm(platform::kComputerFolder), QStringLiteral("Computer"));
  // The display form cuts the extension even for a folder, so "A.Old" shows as "A". displayName
  // with 1 gives the full path, with 2 the last part including its extension.
  EXPECT_EQ(fsn::displayForm(a), QStringLiteral("A"));
  EXPECT_EQ(fsn::displayName(a, 1), a);
  EXPECT_EQ(fsn::displayName(a, 2), QStringLiteral("A.Old"));
}

TEST(FsNamespace, NamesAndExtensions) {
  struct Case {
    const char* name;
    const char* ext;
    const char* base;
  } cases[] = {
      {"archive.tar.gz", ".gz", "archive.tar"}, {"Bild.JPG", ".jpg", "Bild"}, {"README", "", "README"},
      {"/x/y.d/README", "", "/x/y.d/README"},   {"a.", ".", "a"},             {"C", "", "C"},
  };
  // The extension begins at the last dot behind the last slash, so the dot in "/x/y.d/README" does
  // not count. It is lower-cased, while the base keeps its spelling. "a." has the extension "."
  // and not an empty one.
  for (const Case& c : cases) {
    EXPECT_EQ(fsn::extensionOf(QString::fromUtf8(c.name)), QString::fromUtf8(c.ext)) << c.name;
    EXPECT_EQ(fsn::withoutExtension(QString::fromUtf8(c.name)), QString::fromUtf8(c.base)) << c.name;
  }
}

TEST(FsNamespace, DepthAndParentStopBelowTheTop) {
  EXPECT_EQ(fsn::depth(platform::kComputerFolder), 1);
  // The top is its own parent, so a loop that climbs with parentOf must stop there by itself.
  EXPECT_EQ(fsn::parentOf(platform::kComputerFolder), platform::kComputerFolder);
  EXPECT_EQ(fsn::depth(QStringLiteral("/")), 2);
  EXPECT_EQ(fsn::parentOf(QStringLiteral("/")), platform::kComputerFolder);
  EXPECT_EQ(fsn::parentOf(QStringLiteral("/home")), QStringLiteral("/"));
  EXPECT_EQ(fsn::parentOf(QStringLiteral("/home/u/a")), QStringLiteral("/home/u"));
  // Computer is 1 and "/" is 2; "home", "u" and "a" add one each.
  EXPECT_EQ(fsn::depth(QStringLiteral("/home/u/a")), 5);
}

TEST(FsNamespace, ComputerListsTheRootAndHomeAndSpecialFoldersResolve) {
  QList<platform::FsEntry> entries;
  ASSERT_TRUE(fsn::list(platform::kComputerFolder, fsn::kListFolders | fsn::kListFiles, entries));
  ASSERT_FALSE(entries.isEmpty());
  EXPECT_EQ(entries[0].path, QStringLiteral("/"));
  EXPECT_TRUE(std::all_of(entries.begin(), entries.end(), [](const platform::FsEntry& e) { return e.isFolder; }));
  const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  EXPECT_EQ(fsn::documentsFolder(), QDir::cleanPath(docs));
  EXPECT_EQ(fsn::desktopFolder(),
            QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)));
  // The documents folder may be missing on a build machine, and parse refuses paths that do not
  // exist, so this holds only where it is present.
  if (QFileInfo(docs).isDir())
    EXPECT_EQ(fsn::parse(platform::kDocumentsFolder).value_or(QString()), QDir::cleanPath(docs));
}

TEST(FsNamespace, ListingFlagsAndFailure) {
  QTemporaryDir tmp;
  testsupport::writeFile(tmp.path() + QStringLiteral("/f.txt"), "x");
  testsupport::writeFile(tmp.path() + QStringLiteral("/.hidden"), "x");
  QDir().mkpath(tmp.path() + QStringLiteral("/sub"));
  // Sorted here because the order of the listing is not what these checks are about.
  auto namesOf = [&](unsigned flags) {
    QList<platform::FsEntry> entries;
    EXPECT_TRUE(fsn::list(tmp.path(), flags, entries));
    QStringList n;
    for (const auto& e : entries) n << e.name;
    n.sort();
    return n;
  };
  // The flags add up: 0x20 asks for folders, 0x40 for files, and 0xE0 adds 0x80, which lets hidden
  // entries in.
  EXPECT_EQ(namesOf(0x60), (QStringList{"f.txt", "sub"}));
  EXPECT_EQ(namesOf(0x20), (QStringList{"sub"}));
  EXPECT_EQ(namesOf(0x40), (QStringList{"f.txt"}));
  EXPECT_EQ(namesOf(0xE0), (QStringList{".hidden", "f.txt", "sub"}));
  QList<platform::FsEntry> none;
  EXPECT_FALSE(fsn::list(tmp.path() + QStringLiteral("/missing"), 0x60, none));
  EXPECT_TRUE(none.isEmpty());
}

TEST(FsNamespace, NameOrderIsCaseBlindAndNumeric) {
  // As plain text "a10" would come first, since '1' sorts before '2'; compared as numbers, 2 is
  // less than 10. The next line would likewise fail by character code, where 'B' comes before 'a'.
  EXPECT_LT(fsn::compareNames(QStringLiteral("a2"), QStringLiteral("a10")), 0);
  EXPECT_LT(fsn::compareNames(QStringLiteral("apfel"), QStringLiteral("Birne")), 0);
  EXPECT_EQ(fsn::compareNames(QStringLiteral("abc"), QStringLiteral("abc")), 0);
  EXPECT_GT(fsn::compareNames(QStringLiteral("Zeta"), QStringLiteral("alpha")), 0);
}

TEST(FsNamespace, NameOnDiskFindsAnEntryThatDiffersInCase) {
  QTemporaryDir tmp;
  testsupport::writeFile(tmp.path() + QStringLiteral("/Bild.JPG"), "x");
  EXPECT_EQ(fsn::nameOnDisk(tmp.path(), QStringLiteral("Bild.jpg")), QStringLiteral("Bild.JPG"));
  EXPECT_EQ(fsn::nameOnDisk(tmp.path(), QStringLiteral("Bild.JPG")), QStringLiteral("Bild.JPG"));
  // A name without a match comes back unchanged, so the result can also serve for a file yet to be
  // created.
  EXPECT_EQ(fsn::nameOnDisk(tmp.path(), QStringLiteral("neu.txt")), QStringLiteral("neu.txt"));
}
