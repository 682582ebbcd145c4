// The language-file format without windows: line splitting and checksum over
// the bytes, the header checks and the walk over sections.
#include "language/LanguageFile.h"
#include "language/LanguageTargets.h"
#include "app/language/LanguageFileWriter.h"

#include <QComboBox>

#include <array>
#include <gtest/gtest.h>

using namespace language;

namespace {

// A table with two fixed sections and one text block; every setter logs.
struct Recorder {
  SectionTable table;
  QStringList log;
  std::array<QString, 8> block;
  // The setters capture this, so a Recorder has to stay where it was built: a copy's table would
  // still write to the log and block of the first one.
  Recorder() {
    table.add(QStringLiteral("[A]"), 2);
    table.add(QStringLiteral("[B]"), 1);
    table.target(QStringLiteral("[A]"), 1, [this](const QString& t) { log << QStringLiteral("A1=") + t; });
    table.target(QStringLiteral("[A]"), 2, [this](const QString& t) { log << QStringLiteral("A2=") + t; });
    table.target(QStringLiteral("[B]"), 1, [this](const QString& t) { log << QStringLiteral("B1=") + t; });
    // The hook logs an entry of its own, so a case can show that it runs after the section's last
    // line and not at all when the section is cut short.
    table.find(QStringLiteral("[A]"))->finished = [this] { log << QStringLiteral("A done"); };
    Section& t = table.addTextBlock(QStringLiteral("[T]"));
    // k indexes the array without a check, so it has to lie in 0 to 7. The first line after "[T]"
    // arrives with k = 0.
    t.blockField = [this](int k, const QString& text) { block[std::size_t(k)] = text; };
    // No walk in these tests writes this text, so a field that was emptied can be told from one
    // that was never touched.
    block.fill(QStringLiteral("old"));
  }
};

// One input with everything walk gives back. The counts stand in the order entries, unknown,
// comments, empty, and an unknown line adds to entries as well: "[a]" alone gives {1, 1, 0, 0}.
struct WalkCase {
  const char* what;
  QStringList lines;
  int result;
  QStringList log;
  Counts counts;
};

}  // namespace

TEST(LanguageWalk, BodyLinesAndSectionsAsTheFormatSays) {
  const QString end = QStringLiteral("END");
  // A section adds to entries only once it is complete, although its lines take effect one by one:
  // "[A]", "x" logs "A1=x", then runs out of lines and leaves entries at 0. The last line is not
  // examined as a body line, which is why END is not counted as unknown.
  const std::vector<WalkCase> cases = {
      {"a section applies its lines in order, untrimmed, and then finishes",
       {"[A]", "  one ", "two", end}, Result::Loaded, {"A1=  one ", "A2=two", "A done"}, {1, 0, 0, 0}},
      {"a name with a trailing blank is unknown; a line of blanks is empty",
       {"[A] ", "   ", end}, Result::Loaded, {}, {1, 1, 0, 1}},
      {"a tab before // still makes a comment; a single slash is unknown",
       {"\t// note", "/ note", end}, Result::Loaded, {}, {1, 1, 1, 0}},
      {"names are case-sensitive", {"[a]", end}, Result::Loaded, {}, {1, 1, 0, 0}},
      {"a name on the last line is never applied nor counted", {"", "[B]"}, Result::Loaded, {}, {0, 0, 0, 1}},
      {"the last line can be the last text of a section", {"[B]", "last"}, Result::Loaded, {"B1=last"}, {1, 0, 0, 0}},
      {"section lines are not examined: a name, comment or blank is taken as text",
       {"[A]", "[B]", "// x", "[B]", "", end}, Result::Loaded, {"A1=[B]", "A2=// x", "A done", "B1="}, {2, 0, 0, 0}},
      {"surplus lines after a section are walked as body lines",
       {"[B]", "b", "extra", end}, Result::Loaded, {"B1=b"}, {2, 1, 0, 0}},
      {"the same section twice: both are applied, in order",
       {"[B]", "first", "[B]", "second", end}, Result::Loaded, {"B1=first", "B1=second"}, {2, 0, 0, 0}},
      {"a section cut short by the end of the file: lines before the end stay applied",
       {"[B]", "b", "[A]", "only"}, Result::Truncated, {"B1=b", "A1=only"}, {1, 0, 0, 0}},
      {"a section name right before the last line that needs two lines",
       {"[A]", "x"}, Result::Truncated, {"A1=x"}, {0, 0, 0, 0}},
      {"an empty file walks nothing", {}, Result::Loaded, {}, {0, 0, 0, 0}},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.what);
    Recorder r;
    Counts counts;
    EXPECT_EQ(walk(c.lines, r.table, counts), c.result);
    // Comparing the whole log checks the order of the calls and also that no setter ran that
    // should not have.
    EXPECT_EQ(r.log, c.log);
    EXPECT_EQ(counts.entries, c.counts.entries);
    EXPECT_EQ(counts.unknown, c.counts.unknown);
    EXPECT_EQ(counts.comments, c.counts.comments);
    EXPECT_EQ(counts.empty, c.counts.empty);
  }
}

// The limit of eight matters as much as the blank line: the ninth line after "[T]" is a body line
// again, so a "[B]" standing there opens its section instead of becoming text.
TEST(LanguageWalk, TextBlocksEndAtABlankLineOrAfterEightLines) {
  {
    SCOPED_TRACE("eight lines, then a section name that is examined and applied");
    Recorder r;
    Counts counts;
    const QStringList lines{"[T]", "1", " 2 ", "3", "4", "5", "6", "7", "8", "[B]", "b", "END"};
    EXPECT_EQ(walk(lines, r.table, counts), Result::Loaded);
    EXPECT_EQ(r.block[1], QStringLiteral(" 2 "));
    EXPECT_EQ(r.block[7], QStringLiteral("8"));
    EXPECT_EQ(r.log, QStringList{"B1=b"});
    // A block is one entry however many lines it takes; "[B]" is the other.
    EXPECT_EQ(counts.entries, 2);
  }
  {
    SCOPED_TRACE("a blank line ends the block, is used up and not counted; the rest is emptied");
    Recorder r;
    Counts counts;
    const QStringList lines{"[T]", "one", " \t", "[B]", "b", "END"};
    EXPECT_EQ(walk(lines, r.table, counts), Result::Loaded);
    EXPECT_EQ(r.block[0], QStringLiteral("one"));
    for (std::size_t k = 1; k < 8; ++k) EXPECT_TRUE(r.block[k].isEmpty()) << k;
    EXPECT_EQ(counts.empty, 0);
    EXPECT_EQ(counts.entries, 2);
  }
  {
    SCOPED_TRACE("a block whose first line is blank has all eight fields empty");
    Recorder r;
    Counts counts;
    EXPECT_EQ(walk({"[T]", "", "END"}, r.table, counts), Result::Loaded);
    for (const QString& f : r.block) EXPECT_TRUE(f.isEmpty());
  }
  {
    SCOPED_TRACE("a block running past the end of the file");
    Recorder r;
    Counts counts;
    EXPECT_EQ(walk({"[T]", "one", "two"}, r.table, counts), Result::Truncated);
    // As in a plain section, what was read before the end stays written although the result is
    // Truncated.
    EXPECT_EQ(r.block[1], QStringLiteral("two"));
  }
}

TEST(LanguageChecksum, CountsTheBytesOfEveryLineButTheLastWhateverTheLineEnds) {
  // "Größe" is five bytes in Windows-1252 (seven in UTF-8).
  const QStringList lines{QStringLiteral("ab"), QStringLiteral("Größe"), QString(), QStringLiteral("not counted")};
  // The first three lines have 2 + 5 + 0 = 7 bytes, and that number is taken off the constant. The
  // result is written as eight upper-case hex digits, padded with zeros.
  const QString expected = QString::asprintf("%08X", unsigned(kChecksumConstant - 7u));
  // The sum has to be the same for one-byte and two-byte line breaks, so the breaks themselves
  // must not be counted.
  for (const QByteArray eol : {QByteArray("\r\n"), QByteArray("\r"), QByteArray("\n")}) {
    SCOPED_TRACE(eol.toHex().constData());
    QByteArray bytes;
    for (const QString& l : lines) bytes += platform::encodeWindows1252(l) + eol;
    const QStringList read = platform::splitTextLines(platform::decodeWindows1252(bytes));
    ASSERT_EQ(read.size(), 4) << "a final line break adds no line";
    EXPECT_EQ(checksumText(read), expected);
  }
}

TEST(LanguageHeader, ChecksInOrderAndRefusesShortFiles) {
  const QStringList good = langtest::fileLines({});
  // The lines go through bytes and back before the sum is taken, so sum belongs to the text as a
  // reader gets it.
  QStringList read = platform::splitTextLines(platform::decodeWindows1252(langtest::build(good)));
  const QString sum = checksumText(read);
  EXPECT_EQ(checkHeader(read, sum), 0);

  struct Case {
    const char* what;
    int line;
    QString value;
    int result;
  };
  const Case cases[] = {
      {"a blank after the program name", 5, QStringLiteral("Rivezu50 "), Result::WrongProgram},
      {"another program", 5, QStringLiteral("rivezu50"), Result::WrongProgram},
      {"lower-case digits", 4, sum.toLower(), Result::WrongChecksum},
      {"a blank after the digits", 4, sum + QLatin1Char(' '), Result::WrongChecksum},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QStringList l = read;
    l[c.line] = c.value;
    EXPECT_EQ(checkHeader(l, sum), c.result);
  }
  // Files that end inside the header: too short for line 5 gives -4; once
  // lines 4 and 5 pass, any file shorter than nine lines gives -4.
  for (int n = 0; n <= 9; ++n) {
    SCOPED_TRACE(n);
    // sum stays that of the full file, so cutting lines off cannot turn the result into
    // WrongChecksum.
    const QStringList l = read.mid(0, n);
    const int expected = n < 9 ? Result::Truncated : 0;
    EXPECT_EQ(checkHeader(l, sum), expected);
  }
  QStringList wrongProgram = read.mid(0, 7);
  wrongProgram[5] = QStringLiteral("Other");
  EXPECT_EQ(checkHeader(wrongProgram, sum), Result::WrongProgram);
}

TEST(LanguageTargets, ItemListsAreEmptiedOnceAndFilledInTurn) {
  // Combo boxes are widgets, so a QApplication has to exist before this test runs.
  QComboBox a;
  QComboBox b;
  a.addItems({"x", "y", "z"});
  b.addItem("w");
  std::vector<Finder> lists{[&]() -> QObject* { return &a; }, [&]() -> QObject* { return &b; }};
  // With true the setter empties each list before it adds, with false it only adds. The three old
  // items of a and the one of b are gone after the first call, and both lists end with two.
  items(lists, true)(QStringLiteral("one"));
  items(lists, false)(QStringLiteral("two"));
  for (QComboBox* c : {&a, &b}) {
    ASSERT_EQ(c->count(), 2);
    EXPECT_EQ(c->itemText(0), QStringLiteral("one"));
    EXPECT_EQ(c->itemText(1), QStringLiteral("two"));
  }
  // A missing list is passed over.
  items({[]() -> QObject* { return nullptr; }}, true)(QStringLiteral("x"));

  QString joinedText;
  // The two setters share state: first only holds its text back, and second hands over both texts
  // with an empty line between them.
  auto [first, second] = joined([&](const QString& t) { joinedText = t; });
  first(QStringLiteral("a"));
  EXPECT_TRUE(joinedText.isEmpty());
  second(QStringLiteral("b"));
  EXPECT_EQ(joinedText, QStringLiteral("a\n\nb"));
}
