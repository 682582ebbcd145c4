// The group file: every version read, the writer's bytes, the bound on what
// a reader takes, and the program's readers of the file held to that bound.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/group/UnitAuswahl.h"
#include "app/printers/UnitFormular.h"
#include "common/TempDir.h"
#include "files/Thread_ExportGruppe.h"
#include "model/GroupFile.h"
#include "platform/MessageService.h"
#include "printers/Thread_DownloadDT.h"

#include <QDir>
#include <QFile>

#include <sys/resource.h>
#include <unistd.h>

#include <functional>
#include <vector>

namespace {

using groupfile::GroupFile;
using groupfile::Status;
using groupfile::Version;

// Ends every line with a break, the last one too, so a final "" in the list stands for one more,
// empty line. Characters outside Latin-1 do not survive toLatin1, which is why cases with such
// text spell out their bytes.
QByteArray crlf(const QStringList& lines) {
  QByteArray out;
  for (const QString& l : lines) out += l.toLatin1() + "\r\n";
  return out;
}

// Counts from 1: names(2) gives T1.w56 and T2.w56, and names(0) an empty list.
QStringList names(int n, const QString& stem = QStringLiteral("T")) {
  QStringList l;
  for (int i = 1; i <= n; ++i) l << QStringLiteral("%1%2.w56").arg(stem).arg(i);
  return l;
}

// Parse runs only on lines that were split without error; otherwise the status of the split is
// returned and g stays as it was.
Status parseBytes(const QByteArray& bytes, GroupFile& g) {
  QStringList lines;
  const Status s = groupfile::SplitLines(bytes, lines);
  return s == Status::Ok ? groupfile::Parse(lines, g) : s;
}

// V02.00 to V04.00 carry no summary values, so 490, 0 and 0 are expected with summaryRead true.
// V05.00 has one date value, which leaves dateUsage2 at 0.
TEST(GroupFileFormat, EveryVersionReadsItsOwnLines) {
  struct Case {
    const char* what;
    QByteArray bytes;
    Version version;
    int type, count;
    const char* name;
    int maxLength, d1, d2;
    // False when a summary line is no number. The file is still accepted: with "lang" as the
    // length, the length becomes 0 while 2 and 4 are read as usual.
    bool summaryRead;
    const char* password;
    QStringList texts;
  };
  // A V06.00 file has 10 head lines, one line per text and a closing line, so 12 for one text;
  // V05.00 has one head line less. In the row with mixed line ends, CR LF has to count as one
  // break and two LF in a row as an empty line, here the password. Otherwise the later lines would
  // shift and the count would not fit.
  const std::vector<Case> cases = {
      {"V02.00: type 0, 32 texts", crlf(QStringList{"V02.00", "a", "Alt", "c"} + names(32) + QStringList{""}),
       Version::V02, 0, 32, "Alt", 490, 0, 0, true, "", names(32)},
      {"V03.00", crlf(QStringList{"V03.00", "30", "Drei", "2"} + names(2) + QStringList{""}), Version::V03, 30, 2,
       "Drei", 490, 0, 0, true, "", names(2)},
      {"V03.00 with an unreadable type is type 0",
       crlf(QStringList{"V03.00", "?", "Drei", "1"} + names(1) + QStringList{""}), Version::V03, 0, 1, "Drei", 490, 0,
       0, true, "", names(1)},
      {"V04.00 password on the next-to-last line",
       crlf(QStringList{"V04.00", "40", "Vier", "2"} + names(2) + QStringList{"x", "pw4", "y"}), Version::V04, 40, 2,
       "Vier", 490, 0, 0, true, "pw4", names(2)},
      {"V05.00 two summary values",
       crlf(QStringList{"V05.00", "-", "10", "Fuenf", "2", "600", "3", "pw5", "-"} + names(2) + QStringList{"-"}),
       Version::V05, 10, 2, "Fuenf", 600, 3, 0, true, "pw5", names(2)},
      {"V06.00 three summary values",
       crlf(QStringList{"V06.00", "-", "20", "Sechs", "1", "550", "2", "4", "", "-"} + names(1) + QStringList{"-"}),
       Version::V06, 20, 1, "Sechs", 550, 2, 4, true, "", names(1)},
      {"V06.00 summary that is no number",
       crlf(QStringList{"V06.00", "-", "20", "S", "1", "lang", "2", "4", "", "-"} + names(1) + QStringList{"-"}),
       Version::V06, 20, 1, "S", 0, 2, 4, false, "", names(1)},
      {"LF and CR line ends, no final break",
       QByteArray("V06.00\n-\r50\nLF\r\n1\n0\n0\n0\n\n-\nA.w57\n-"), Version::V06, 50, 1, "LF", 0, 0, 0, true, "",
       QStringList{"A.w57"}},
      {"Windows-1252 text", QByteArray("V06.00\r\n-\r\n0\r\nEier \xE4\x80\r\n0\r\n0\r\n0\r\n0\r\n\x9C\r\n-\r\n-\r\n"),
       Version::V06, 0, 0, "Eier \u00E4\u20AC", 0, 0, 0, true, "\u0153", QStringList{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new object for each row, so that no value from the row before can pass for one that was
    // read.
    GroupFile g;
    ASSERT_EQ(parseBytes(c.bytes, g), Status::Ok);
    EXPECT_EQ(g.version, c.version);
    EXPECT_EQ(g.type, c.type);
    EXPECT_EQ(g.count, c.count);
    // The expected text is UTF-8, the file Windows-1252: byte 0x80 has to become the euro sign
    // and, in the password, 0x9C the ligature œ. Read as Latin-1, both would be control
    // characters.
    EXPECT_EQ(g.name, QString::fromUtf8(c.name));
    EXPECT_EQ(g.maxPrintLength, c.maxLength);
    EXPECT_EQ(g.dateUsage1, c.d1);
    EXPECT_EQ(g.dateUsage2, c.d2);
    EXPECT_EQ(g.summaryRead, c.summaryRead);
    EXPECT_EQ(g.password, QString::fromUtf8(c.password));
    EXPECT_EQ(g.texts, c.texts);
  }
}

// The rows fix which check comes first. For V03.00 with the count "zwei", four lines give
// BadLineCount, because even an empty group needs five; with five lines the count itself is
// refused. An unreadable type, taken as 0 in V03.00, is an error in V04.00.
TEST(GroupFileFormat, RefusalsInTheLoadersOrder) {
  struct Case {
    const char* what;
    QStringList lines;
    Status status;
    // Stays None only if the version line is not recognised; every later refusal still reports the
    // version found.
    Version version;
  };
  // Three counts need more than a comparison of lines. With -1 the sum 10 - 1 + 1 fits the 10
  // lines given, so a negative count has to be refused for itself. 2147483647 plus the fixed lines
  // would overflow an int. With 97 texts all 108 lines are there, so the limit on texts has to
  // refuse.
  const std::vector<Case> cases = {
      {"unknown version", QStringList{"V07.00", "-", "0", "G", "0", "0", "0", "0", "", "-", "-"},
       Status::UnknownVersion, Version::None},
      {"version with a blank", QStringList{"V06.00 ", "-", "0", "G", "0", "0", "0", "0", "", "-", "-"},
       Status::UnknownVersion, Version::None},
      {"empty file", QStringList{}, Status::UnknownVersion, Version::None},
      {"V02.00 with 36 lines", QStringList{"V02.00", "a", "G", "c"} + names(32), Status::BadLineCount, Version::V02},
      {"V02.00 with 38 lines", QStringList{"V02.00", "a", "G", "c"} + names(32) + QStringList{"", ""},
       Status::BadLineCount, Version::V02},
      {"V03.00 shorter than its shortest", QStringList{"V03.00", "0", "G", "zwei"}, Status::BadLineCount, Version::V03},
      {"V03.00 count no number", QStringList{"V03.00", "0", "G", "zwei", ""}, Status::BadCount, Version::V03},
      {"V03.00 one line too many", QStringList{"V03.00", "0", "G", "0", "", ""}, Status::BadLineCount, Version::V03},
      {"V04.00 type no number", QStringList{"V04.00", "x", "G", "0", "", "", ""}, Status::BadType, Version::V04},
      {"V06.00 without its count line", QStringList{"V06.00", "-", "0", "G"}, Status::BadLineCount, Version::V06},
      {"V06.00 count no number",
       QStringList{"V06.00", "-", "0", "G", "eins", "0", "0", "0", "", "-", "T1.w56", "-"}, Status::BadCount,
       Version::V06},
      {"V06.00 count negative", QStringList{"V06.00", "-", "0", "G", "-1", "0", "0", "0", "", "-"},
       Status::BadLineCount, Version::V06},
      {"V06.00 count at the int limit",
       QStringList{"V06.00", "-", "0", "G", "2147483647", "0", "0", "0", "", "-", "T1.w56", "-"},
       Status::BadLineCount, Version::V06},
      {"V06.00 with 97 texts and the lines for them",
       QStringList{"V06.00", "-", "0", "G", "97", "0", "0", "0", "", "-"} + names(97) + QStringList{"-"},
       Status::BadLineCount, Version::V06},
      {"V05.00 one line short", QStringList{"V05.00", "-", "0", "G", "1", "0", "0", "", "-", "T1.w56"},
       Status::BadLineCount, Version::V05},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GroupFile g;
    EXPECT_EQ(groupfile::Parse(c.lines, g), c.status);
    EXPECT_EQ(g.version, c.version);
    // A refused file must not leave part of its texts behind for a caller to use.
    if (c.status != Status::Ok) EXPECT_TRUE(g.texts.isEmpty());
  }
}

TEST(GroupFileFormat, WriterBytesAreExactAndReadBackTheSame) {
  GroupFile g;
  g.type = 30;
  g.name = QStringLiteral("Linie \u00C4");
  g.maxPrintLength = 612;
  g.dateUsage1 = 1;
  g.dateUsage2 = 2;
  g.password = QStringLiteral("geheim\u20AC");
  // The count is not set here, yet the file says 2 and back.count is 2: the writer takes it from
  // the number of texts.
  g.texts = QStringList{QStringLiteral("Linie \u00C4_1.w56"), QStringLiteral("Linie \u00C4_2.w57")};
  // A hex escape runs on as long as hex digits follow. Here a backslash or an underscore ends each
  // one; a digit or a letter from a to f right after it would be swallowed.
  const QByteArray expected("V06.00\r\n-\r\n30\r\nLinie \xC4\r\n2\r\n612\r\n1\r\n2\r\ngeheim\x80\r\n-\r\n"
                            "Linie \xC4_1.w56\r\nLinie \xC4_2.w57\r\n-\r\n");
  EXPECT_EQ(groupfile::Encode(g), expected);

  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("G.gw5"));
  ASSERT_TRUE(groupfile::Write(path, g));
  EXPECT_EQ(testsupport::readFile(path), expected);
  GroupFile back;
  ASSERT_EQ(groupfile::Read(path, back), Status::Ok);
  EXPECT_EQ(back.version, Version::V06);
  EXPECT_EQ(back.type, g.type);
  EXPECT_EQ(back.count, 2);
  EXPECT_EQ(back.name, g.name);
  EXPECT_EQ(back.maxPrintLength, 612);
  EXPECT_EQ(back.dateUsage1, 1);
  EXPECT_EQ(back.dateUsage2, 2);
  EXPECT_EQ(back.password, g.password);
  EXPECT_EQ(back.texts, g.texts);
  // Read again and written again, the file stays the same to the byte.
  EXPECT_EQ(groupfile::Encode(back), expected);

  // What would not read back is not written, and the file there stays.
  struct Refused {
    const char* what;
    std::function<void(GroupFile&)> change;
  };
  // A break inside a password or a name would turn one line into two and shift all that follow. In
  // the last row the password alone already fills the bound, so the other lines push the file over
  // it.
  const std::vector<Refused> refused = {
      {"97 print texts", [](GroupFile& f) { f.texts = names(97); }},
      {"a line break in the password", [](GroupFile& f) { f.password = QStringLiteral("a\r\nb"); }},
      {"a line break in a name", [](GroupFile& f) { f.texts[0] = QStringLiteral("A\n.w56"); }},
      {"more than the bound", [](GroupFile& f) { f.password = QString(groupfile::kMaxBytes, QLatin1Char('p')); }},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.what);
    // Each row changes a fresh copy, so exactly one thing is wrong with it.
    GroupFile bad = g;
    r.change(bad);
    EXPECT_TRUE(groupfile::Encode(bad).isEmpty());
    // Write has to refuse before it touches the target, since the file from the first part must
    // still hold the expected bytes.
    EXPECT_FALSE(groupfile::Write(path, bad));
    EXPECT_EQ(testsupport::readFile(path), expected);
  }
}

// The largest group the program writes reads back; the bound lies above it
// and refuses exactly the byte beyond.
TEST(GroupFileFormat, TheBoundFitsTheLargestGroupAndRefusesTheByteBeyond) {
  QTemporaryDir dir;
  GroupFile big;
  big.type = 50;
  big.name = QString(251, QLatin1Char('G'));
  big.password = QString(32767, QLatin1Char('p'));
  // Names as long as a file name can be.
  for (int k = 1; k <= groupfile::kMaxTexts; ++k) {
    // The tail is taken off the 255 characters, so every name has the same length: "_1.w56" leaves
    // 249 letters, "_10.w56" 248. The number keeps the names distinct.
    const QString tail = QStringLiteral("_%1.w56").arg(k);
    big.texts << QString(255 - tail.size(), QLatin1Char('G')) + tail;
  }
  const QString path = dir.filePath(QStringLiteral("big.gw5"));
  ASSERT_TRUE(groupfile::Write(path, big));
  EXPECT_LT(QFileInfo(path).size(), groupfile::kMaxBytes);
  GroupFile back;
  ASSERT_EQ(groupfile::Read(path, back), Status::Ok);
  EXPECT_EQ(back.texts, big.texts);
  EXPECT_EQ(back.password, big.password);

  // A valid file padded in its password to exactly the bound, and one byte more.
  GroupFile padded;
  padded.name = QStringLiteral("P");
  // The password line is there even when empty and each p takes one byte, so filling in the
  // missing number of letters hits the bound exactly.
  const qsizetype rest = groupfile::kMaxBytes - groupfile::Encode(padded).size();
  padded.password = QString(rest, QLatin1Char('p'));
  ASSERT_EQ(groupfile::Encode(padded).size(), groupfile::kMaxBytes);
  ASSERT_TRUE(groupfile::Write(path, padded));
  EXPECT_EQ(groupfile::Read(path, back), Status::Ok);
  EXPECT_EQ(back.password.size(), rest);
  // The extra byte is appended directly, because Write refuses anything above the bound.
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::Append));
  ASSERT_EQ(f.write("x", 1), 1);
  f.close();
  EXPECT_EQ(groupfile::Read(path, back), Status::TooLarge);
  // The read before had filled back with the padded file, so None shows that a refused read resets
  // the version.
  EXPECT_EQ(back.version, Version::None);
  QStringList lines;
  // SplitLines keeps the same bound for bytes that are already in memory.
  EXPECT_EQ(groupfile::SplitLines(testsupport::readFile(path), lines), Status::TooLarge);
  EXPECT_TRUE(lines.isEmpty());

  // Under the bound in bytes but with far more lines than any group file:
  // cut just past the most a group file has, which no count accepts.
  const QByteArray breaks = crlf(QStringList{"V06.00", "-", "0", "G", "0", "0", "0", "0", "", "-"}) +
                            QByteArray(100000, '\n');
  ASSERT_EQ(groupfile::SplitLines(breaks, lines), Status::Ok);
  // Of about 100,000 lines only one more than the permitted maximum is kept. That one is needed:
  // cut at exactly kMaxLines, the list could have the length of a full group.
  EXPECT_EQ(lines.size(), groupfile::kMaxLines + 1);
  EXPECT_EQ(groupfile::Parse(lines, back), Status::BadLineCount);

  EXPECT_EQ(groupfile::Read(dir.filePath(QStringLiteral("none.gw5")), back), Status::Unreadable);
  EXPECT_EQ(groupfile::Read(dir.path(), back), Status::Unreadable);
  // A pipe or a device in a group's place gives no wait and no endless read.
  const QString fifo = dir.filePath(QStringLiteral("fifo.gw5")), zero = dir.filePath(QStringLiteral("zero.gw5"));
  // With no writer at the other end, an ordinary open for reading would block here for good. The
  // link to /dev/zero is the opposite case: it opens at once, reports no size and never ends, so a
  // check of the size alone would let it through.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
  EXPECT_EQ(groupfile::Read(fifo, back), Status::Unreadable);
  EXPECT_EQ(groupfile::Read(zero, back), Status::Unreadable);
}

// The peak of the whole process, which never falls; Linux gives it in KiB. Only the difference
// between two calls says something about the code between them.
long maxRssKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// A huge group file (as an exchange archive or another installation can bring
// one) is refused by every reader of the program with that reader's code,
// without being read: its memory never shows in the process.
TEST(GroupFileReaders, AHugeFileIsRefusedBeforeItIsRead) {
  testsupport::ScopedDataRoot root;
  platform::ScopedMessageRecorder recorder;
  const QString folder = root.path() + QStringLiteral("/GROUPS/");
  QDir().mkpath(folder);
  const QString path = folder + QStringLiteral("G.gw5");
  // A valid head, then 64 MiB that take no disk (a sparse file).
  ASSERT_TRUE(testsupport::writeFile(
      path, crlf(QStringList{"V06.00", "-", "0", "G", "1", "0", "0", "0", "", "-", "G_1.w56", "-"})));
  // Growing the file this way leaves a hole that reads as zeros: 64 << 20 is 67,108,864 bytes. The
  // head stays valid, so a reader that looked at the first lines alone would accept the group.
  ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), 64LL << 20), 0);
  // The print text named in the group exists, so a missing text cannot be the reason for a
  // refusal.
  ASSERT_TRUE(testsupport::writeFile(folder + QStringLiteral("G_1.w56"), "not read"));

  TFrame_Auswahl panel;
  ASSERT_EQ(panel.Init(), 0);
  ASSERT_EQ(panel.SetWorkFolder(root.path() + QStringLiteral("/TMP/WORK/")), 0);

  struct Reader {
    const char* what;
    std::function<int()> read;
    // What this reader returns for a refusal: the status as a number for the model reader, -1 for
    // the download, the print form and the group load. For the export it is the number of lines
    // taken, which must be 0.
    int code;
  };
  // The lambdas hold path and panel by reference, so both have to outlive this list.
  const std::vector<Reader> readers = {
      {"model reader",
       [&] {
         GroupFile g;
         return static_cast<int>(groupfile::Read(path, g));
       },
       static_cast<int>(Status::TooLarge)},
      {"download",
       [&] {
         int t, n, l, d1, d2;
         QString text;
         return ReadGroupFileHeader(path, 0, t, n, l, d1, d2, &text);
       },
       -1},
      {"print form", [&] { return TForm_Formular::ReadGroupEntry(path, 0, nullptr, nullptr, nullptr); }, -1},
      {"export takes no lines",
       [&] {
         GroupExchangeUi ui;
         // The export gets the path through this callback. Prepare and Finish are called directly,
         // and the lines are counted after both.
         ui.GroupFilePath = [&] { return path; };
         Thread_ExportGruppe t(true, ui);
         t.Prepare();
         t.Finish(-1);
         return static_cast<int>(t.GroupLines.size());
       },
       0},
      {"group load", [&] { return panel.LoadGroup(path, 0, 0); }, -1},
  };
  // The peak only grows: a reader that read the file would hide the ones
  // after it, so the group load, which did the most with it, comes last.
  for (const Reader& r : readers) {
    SCOPED_TRACE(r.what);
    const long before = maxRssKiB();
    EXPECT_EQ(r.read(), r.code);
    // Reading the file would add at least 65,536 KiB. The limit of 16,384 KiB lies well below that
    // and still leaves room for ordinary allocations.
    EXPECT_LT(maxRssKiB() - before, 16 * 1024) << "KiB more at the peak";
  }
  // The refused group load must not leave any slot of the panel filled.
  EXPECT_EQ(panel.CountUsedSlots(), 0);
}

}  // namespace
