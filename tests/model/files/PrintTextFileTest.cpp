// The print-text file: the exact bytes of a cleared text, round trips of every
// element kind, hand-written files of older versions, refusals, damaged
// files and failed writes.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

#include "FileFixtures.h"
#include "common/TempDir.h"
#include "common/UnreadableFiles.h"
#include "model/DrucktextFile.h"
#include "model/DrucktextUnit.h"
#include "model/UnitZipUnzip.h"
#include "platform/MessageService.h"

using namespace filefixtures;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

class PrintTextFile : public ::testing::Test {
 protected:
  void SetUp() override { dates::SetTodayOverride(QDate(2026, 3, 10)); }
  void TearDown() override { dates::SetTodayOverride(QDate()); }
  QString path(const QString& name) const { return dir.filePath(name); }
  QTemporaryDir dir;
};

TEST_F(PrintTextFile, ClearedTextWritesTheHeaderBlocksOnly) {
  TFrame_Drucktext f;
  ASSERT_EQ(f.SaveToFile(path("a.w56")), 0);
  EXPECT_EQ(readFile(path("a.w56")), readFile(data("cleared.w56")));
  EXPECT_EQ(f.GetFilePath(), path("a.w56"));

  TFrame_Drucktext back;
  ASSERT_EQ(back.LoadFromFile(data("cleared.w56")), 0);
  EXPECT_TRUE(sameText(f, back));
  EXPECT_EQ(back.GetFilePath(), data("cleared.w56"));
}

TEST_F(PrintTextFile, EveryElementKindRoundTrips) {
  for (int colourMode : {1, 3}) {
    SCOPED_TRACE(colourMode);
    TFrame_Drucktext f;
    if (colourMode == 3) f.SetPrintHeight(1800, 100, 3);
    fillEveryKind(f);
    ASSERT_EQ(f.SaveToFile(path("all.w57")), 0);

    TFrame_Drucktext back;
    ASSERT_EQ(back.LoadFromFile(path("all.w57")), 0);
    EXPECT_EQ(back.GetFileVersion(), 17);
    // Elements come back packed into slots 1, 2, 3, ...: compare through a copy
    // of the source written and read the same way, and check the packing.
    EXPECT_EQ(back.GetElementImage(1)->Tag, TFrame_Drucktext::KindText);
    EXPECT_EQ(back.GetElementImage(3)->Tag, 200 + TFrame_Drucktext::KindNumberedText);
    EXPECT_EQ(back.GetElementImage(5)->Tag, 100 + TFrame_Drucktext::KindNumberedDate);
    EXPECT_EQ(back.GetElementImage(6)->Tag, TFrame_Drucktext::KindBitmap);
    EXPECT_EQ(back.GetElementImage(7)->Tag, TFrame_Drucktext::KindBarcode);
    EXPECT_FALSE(back.GetElementImage(8)->Visible);
    EXPECT_EQ(*back.GetElementParameter(1), QStringLiteral("Bio-Eier äöü €"));

    // Saved again, the file is the same byte for byte, and a third load equals the second.
    ASSERT_EQ(back.SaveToFile(path("again.w57")), 0);
    EXPECT_EQ(readFile(path("again.w57")), readFile(path("all.w57")));
    TFrame_Drucktext third;
    ASSERT_EQ(third.LoadFromFile(path("again.w57")), 0);
    EXPECT_TRUE(sameText(back, third));

    // Element by element the loaded text equals the source, shifted into
    // consecutive slots.
    const int source[] = {2, 4, 5, 9, 12, 13, 20};
    for (int i = 0; i < 7; ++i) {
      SCOPED_TRACE(source[i]);
      const TImage& s = *f.GetElementImage(source[i]);
      const TImage& l = *back.GetElementImage(i + 1);
      EXPECT_EQ(l.Tag, s.Tag);
      EXPECT_EQ(QRect(l.Left, l.Top, l.Width, l.Height), QRect(s.Left, s.Top, s.Width, s.Height));
      EXPECT_TRUE(l.Font == s.Font);
      EXPECT_EQ(*back.GetElementParameter(i + 1), *f.GetElementParameter(source[i]));
      // The file keeps pictures in black and white, also where a three-colour
      // text shows them in colour.
      QImage expected = s.Picture.convertToFormat(QImage::Format_RGB32);
      if (s.Tag == TFrame_Drucktext::KindBitmap || s.Tag == TFrame_Drucktext::KindBarcode)
        drucktext::ReduceToMonochrome(expected);
      EXPECT_EQ(l.Picture.convertToFormat(QImage::Format_RGB32), expected);
    }
    for (int w = 0; w < 10; ++w) EXPECT_EQ(back.IdentWords[w], f.IdentWords[w]) << w;
    EXPECT_EQ(back.FastEdit, 1);
    EXPECT_EQ(back.DateOffset, -3);
    EXPECT_EQ(back.WaitRight, 66);
    EXPECT_EQ(back.PrintCount2, 2);
    EXPECT_EQ(back.PrintCountY, 4);
    EXPECT_EQ(back.Orientation, 10);
    EXPECT_EQ(back.ColourMode, colourMode);
  }
}

TEST_F(PrintTextFile, ColouredBitmapOfAThreeColourTextIsStoredBlackAndWhite) {
  TFrame_Drucktext f;
  f.SetPrintHeight(1800, 100, 3);
  putBitmap(f, 1, shapes(20, 10), 0, 0);
  ASSERT_NE(f.GetElementImage(1)->Picture.pixel(10, 5) & 0xFFFFFF, 0u);  // green in memory
  ASSERT_EQ(f.SaveToFile(path("c.w57")), 0);
  TFrame_Drucktext back;
  ASSERT_EQ(back.LoadFromFile(path("c.w57")), 0);
  const QImage& p = back.GetElementImage(1)->Picture;
  for (int y = 0; y < p.height(); ++y)
    for (int x = 0; x < p.width(); ++x) {
      const QRgb c = p.pixel(x, y) & 0xFFFFFF;
      ASSERT_TRUE(c == 0 || c == 0xFFFFFF) << x << "," << y;
    }
  EXPECT_EQ(p.pixel(10, 5) & 0xFFFFFF, 0u);
}

TEST_F(PrintTextFile, EmptyParameterStringIsWrittenAsLengthZeroAndAnEmptyLine) {
  TFrame_Drucktext f;
  putBitmap(f, 1, shapes(4, 2), 0, 0);
  ASSERT_EQ(f.SaveToFile(path("b.w56")), 0);
  const QByteArray bytes = readFile(path("b.w56"));
  // ... escapement, width, "0", "", then the two pixel rows.
  EXPECT_TRUE(bytes.contains("\r\n0\r\n0\r\n0\r\n\r\n")) << bytes.toStdString();
  TFrame_Drucktext back;
  ASSERT_EQ(back.LoadFromFile(path("b.w56")), 0);
  EXPECT_TRUE(back.GetElementImage(1)->Visible);
  EXPECT_EQ(*back.GetElementParameter(1), QString());
}

// Hand-written files of older versions.
TEST_F(PrintTextFile, Version5FillsWhatTheVersionLacks) {
  TFrame_Drucktext f;
  ASSERT_EQ(f.LoadFromFile(data("v05.w56")), 0);
  EXPECT_EQ(f.GetFileVersion(), 5);
  const std::uint32_t words[10] = {11, 22, 33, 44, 55, 66, 0, 0, 0, 0};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(f.IdentWords[i], words[i]) << i;
  EXPECT_EQ(f.LeadIn, 120);
  EXPECT_EQ(f.PrintLength, 400);
  EXPECT_EQ(f.Spacing, 50);
  EXPECT_EQ(f.LeadOut, 30);
  EXPECT_EQ(f.PrintCount, 2);
  EXPECT_EQ(f.LeadIn2, 120);
  EXPECT_EQ(f.PrintLength2, 400);
  EXPECT_EQ(f.Spacing2, 50);
  EXPECT_EQ(f.LeadOut2, 30);
  EXPECT_EQ(f.PrintCount2, 2);
  EXPECT_EQ(f.PrintCountY, 1);
  EXPECT_EQ(f.LeadInY, 0);
  EXPECT_EQ(f.WaitLeft, 0);
  EXPECT_EQ(f.FastEdit, 0);
  EXPECT_EQ(f.DateOffset, 0);
  const TImage& im = *f.GetElementImage(1);
  ASSERT_TRUE(im.Visible);
  EXPECT_EQ(im.Tag, 30);
  EXPECT_EQ(QRect(im.Left, im.Top, im.Width, im.Height), QRect(10, 20, 3, 2));
  EXPECT_EQ(im.Font.Width, 0);
  // White stays white; black and the green pixel print black in one colour.
  EXPECT_EQ(im.Picture.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(im.Picture.pixel(1, 0) & 0xFFFFFF, 0u);
  EXPECT_EQ(im.Picture.pixel(2, 0) & 0xFFFFFF, 0u);
  EXPECT_EQ(im.Picture.pixel(2, 1) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_FALSE(f.GetElementImage(2)->Visible);
}

TEST_F(PrintTextFile, Version10TakesTheTenthsAndDropsTheMillimetres) {
  TFrame_Drucktext f;
  ASSERT_EQ(f.LoadFromFile(data("v10.w56")), 0);
  EXPECT_EQ(f.LeadIn, 150);
  EXPECT_EQ(f.PrintLength, 500);
  EXPECT_EQ(f.Spacing, 20);
  EXPECT_EQ(f.LeadOut, 10);
  EXPECT_EQ(f.PrintCount, 3);
  EXPECT_EQ(f.Orientation, 10);
  EXPECT_EQ(f.LeadInY, 7);
  EXPECT_EQ(f.SpacingY, 8);
  EXPECT_EQ(f.LeadOutY, 9);
  EXPECT_EQ(f.PrintCountY, 2);
  EXPECT_EQ(f.WaitLeft, 0);
  EXPECT_EQ(f.WaitRight, 0);
  EXPECT_EQ(f.PrintLength2, 500);
  EXPECT_EQ(f.IdentWords[9], 10u);
  const TImage& im = *f.GetElementImage(1);
  EXPECT_EQ(im.Tag, 311);
  EXPECT_EQ(im.Font.Name, QStringLiteral("DejaVu Sans"));
  EXPECT_EQ(im.Font.Escapement, 900);
  EXPECT_EQ(im.Font.Orientation, 900);
  EXPECT_EQ(im.Font.Width, 7);
  EXPECT_EQ(im.Font.Size, 12);
  EXPECT_EQ(im.Font.Style, 1);
  EXPECT_EQ(im.Font.Pitch, 2);
  EXPECT_EQ(*f.GetElementParameter(1), QStringLiteral("Ei"));
}

TEST_F(PrintTextFile, Version12TakesTheWaitPositionsButHasNoDateBlock) {
  TFrame_Drucktext f;
  ASSERT_EQ(f.LoadFromFile(data("v12.w56")), 0);
  EXPECT_EQ(f.WaitLeft, 25);
  EXPECT_EQ(f.WaitRight, 35);
  EXPECT_EQ(f.FastEdit, 0);
  EXPECT_EQ(f.DateOffset, 0);
  EXPECT_EQ(f.PrintHeight, 100);
  EXPECT_EQ(f.ColourMode, 3);
  EXPECT_EQ(f.PrintLength, 300);
  EXPECT_FALSE(f.GetElementImage(1)->Visible);
}

TEST_F(PrintTextFile, Version13ReadsTheDateBlockAndColourPixels) {
  TFrame_Drucktext f;
  ASSERT_EQ(f.LoadFromFile(data("v13.w56")), 0);
  EXPECT_EQ(f.FastEdit, 1);
  EXPECT_EQ(f.DateOffset, 5);
  EXPECT_EQ(f.GetElementImage(1)->Tag, 20);
  EXPECT_EQ(f.DateCount, 1);
  struct_DATUM_PARAMETER p;
  ASSERT_EQ(f.ParseDateParameter(*f.GetElementParameter(1), p), 0);
  EXPECT_EQ(dates::CodesToBytes(p.Codes), QByteArray("\xA2.\xC2.\xD3"));
  EXPECT_EQ(p.RelativeFlag, 1);
  const TImage& bar = *f.GetElementImage(2);
  EXPECT_EQ(bar.Tag, 40);
  EXPECT_EQ(bar.Picture.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(bar.Picture.pixel(1, 0) & 0xFFFFFF, 0u);
}

TEST_F(PrintTextFile, Version14ReadsOneDigitPerPixelAndCopiesTheSecondSet) {
  TFrame_Drucktext f;
  ASSERT_EQ(f.LoadFromFile(data("v14.w56")), 0);
  EXPECT_EQ(f.DateOffset, -2);
  EXPECT_EQ(f.LeadIn, 25);
  EXPECT_EQ(f.PrintLength, 505);
  EXPECT_EQ(f.PrintCountY, 3);
  EXPECT_EQ(f.WaitLeft, 11);
  EXPECT_EQ(f.WaitRight, 12);
  EXPECT_EQ(f.LeadIn2, 25);
  EXPECT_EQ(f.PrintLength2, 505);
  EXPECT_EQ(f.Spacing2, 15);
  EXPECT_EQ(f.LeadOut2, 35);
  EXPECT_EQ(f.PrintCount2, 4);
  const TImage& im = *f.GetElementImage(1);
  // Transparency 0 in the file: elements are always transparent.
  EXPECT_TRUE(im.Transparent);
  const QRgb expected[2][4] = {{0xFFFFFF, 0, 0, 0}, {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(im.Picture.pixel(x, y) & 0xFFFFFF, expected[y][x]) << x << "," << y;
}

TEST_F(PrintTextFile, VersionsOutsideFiveToSeventeenAreRefusedWithTheirMessage) {
  struct Case {
    const char* first;
    int code;
    const char* message;
  } cases[] = {
      {"00000004", 4, "Version des Drucktextes ist veraltet und wird nicht unterstützt."},
      {"00000001", 4, "Version des Drucktextes ist veraltet und wird nicht unterstützt."},
      {"00000012", 6, "Version des Drucktextes wird nicht unterstützt."},
      {"00000000", 6, "Version des Drucktextes wird nicht unterstützt."},
      {"FFFFFFFF", 6, "Version des Drucktextes wird nicht unterstützt."},
      {"Version", 3, nullptr},
      {"", 3, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    platform::ScopedMessageRecorder boxes;
    ASSERT_TRUE(writeFile(path("v.w56"), QByteArray(c.first) + "\r\n"));
    TFrame_Drucktext f;
    putText(f, 1, "alt", 0, 0);
    f.SetFilePath("/somewhere/old.w56");
    EXPECT_EQ(f.LoadFromFile(path("v.w56")), c.code);
    EXPECT_EQ(f.GetFileVersion(), 17);
    EXPECT_EQ(f.GetFilePath(), QString());
    EXPECT_FALSE(f.GetElementImage(1)->Visible);
    const auto shown = boxes.boxes();
    if (c.message) {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].text, QString::fromUtf8(c.message));
      EXPECT_EQ(shown[0].kind, platform::MessageKind::Error);
      EXPECT_EQ(shown[0].caption, QStringLiteral("Rivezu50 - Redad AG"));
    } else {
      EXPECT_TRUE(shown.empty());
    }
  }
}

QString windowTextOf(int index) { return index == 19 ? QStringLiteral("Version not supported.") : QString(); }

TEST_F(PrintTextFile, RefusalTextComesFromTheMainWindowTable) {
  platform::ScopedMessageRecorder boxes;
  drucktext::SetWindowTextSource(&windowTextOf);
  ASSERT_TRUE(writeFile(path("v.w56"), "00000012\r\n"));
  TFrame_Drucktext f;
  EXPECT_EQ(f.LoadFromFile(path("v.w56")), 6);
  drucktext::SetWindowTextSource(nullptr);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Version not supported."));
}

// Damaged files: the load fails with the block's code, the text is left
// cleared, and nothing overflows or is allocated from the file's numbers.
TEST_F(PrintTextFile, DamagedFilesFailWithACodeAndLeaveTheTextCleared) {
  TFrame_Drucktext source;
  fillEveryKind(source);
  ASSERT_EQ(source.SaveToFile(path("good.w56")), 0);
  const QByteArray good = readFile(path("good.w56"));
  const QByteArray header = readFile(data("cleared.w56"));
  const QByteArray version = "00000011\r\n\r\n";
  const QByteArray idents = "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n\r\n";
  const QByteArray heightBlock = "1800\r\n104\r\n1\r\n\r\n";
  const QByteArray dateBlock = "0\r\n0\r\n\r\n";
  QByteArray params;
  for (int v : {0, 40, 0, 0, 1, 0, 0, 400, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 400, 0, 0, 1})
    params += QByteArray::number(v) + "\r\n";
  const QByteArray headerUpToParams = version + idents + heightBlock + dateBlock;
  // One bitmap record with the given bounds, lengths and pixel rows.
  const auto record = [](const QByteArray& bounds, const QByteArray& nameLength, const QByteArray& name,
                         const QByteArray& rest) {
    return "30\r\n" + bounds + "1\r\n1\r\n1\r\n00000000\r\n0\r\n26\r\n0\r\n" + nameLength + "\r\n" + name + "\r\n" + rest;
  };
  const QByteArray okRest = "0\r\n0\r\n0\r\n\r\n10\r\n01\r\n\r\n";
  struct Case {
    const char* name;
    QByteArray bytes;
    int code;
  } cases[] = {
      {"missing file", QByteArray(), 2},
      {"ident words cut short", version + "1\r\n2\r\n3\r\n", 5},
      {"ident word not a number", version + "1\r\nzwei\r\n", 5},
      {"ident word above 32 bits", version + "4294967296\r\n" + idents, 5},
      {"height block missing", version + idents, 7},
      {"absurd height", version + idents + "1800\r\n100000\r\n1\r\n\r\n" + dateBlock + params, 7},
      {"negative height", version + idents + "1800\r\n-104\r\n1\r\n\r\n" + dateBlock + params, 7},
      {"date block cut", version + idents + heightBlock + "1\r\n", 8},
      {"parameters cut", headerUpToParams + "0\r\n40\r\n", 9},
      {"number beyond 32 bits", headerUpToParams + "0\r\n40\r\n0\r\n0\r\n1\r\n0\r\n0\r\n99999999999\r\n", 9},
      {"absurd print length", headerUpToParams + QByteArray(params).replace("\r\n400\r\n", "\r\n2000000000\r\n"), 9},
      {"record cut in the bounds", header + "30\r\n1\r\n2\r\n", 11},
      {"record cut in the pixels", header + record("0\r\n0\r\n2\r\n2\r\n", "5", "Arial", "0\r\n0\r\n0\r\n\r\n10\r\n"), 11},
      {"pixel that is no digit", header + record("0\r\n0\r\n2\r\n1\r\n", "5", "Arial", "0\r\n0\r\n0\r\n\r\n1x\r\n"), 11},
      {"name shorter than its length", header + record("0\r\n0\r\n2\r\n1\r\n", "50", "Arial", ""), 11},
      {"negative picture width", header + record("0\r\n0\r\n-2\r\n1\r\n", "5", "Arial", okRest), 12},
      {"picture taller than allowed", header + record("0\r\n0\r\n2000\r\n12001\r\n", "5", "Arial", okRest), 12},
      {"picture of too many pixels", header + record("0\r\n0\r\n12000\r\n241\r\n", "5", "Arial", okRest), 12},
      {"huge picture", header + record("0\r\n0\r\n2000000000\r\n2000000000\r\n", "5", "Arial", okRest), 12},
      {"left at the int limit", header + record("2147483647\r\n0\r\n2\r\n2\r\n", "5", "Arial", okRest), 12},
      {"top at the int limit", header + record("0\r\n-2147483648\r\n2\r\n2\r\n", "5", "Arial", okRest), 12},
      {"negative name length", header + record("0\r\n0\r\n2\r\n1\r\n", "-5", "Arial", okRest), 12},
      {"name length over the buffer", header + record("0\r\n0\r\n2\r\n1\r\n", "1000", QByteArray(1000, 'A'), okRest), 12},
      {"good file with its last record cut", good.left(good.size() - 40), 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::ScopedMessageRecorder boxes;
    const QString p = path("bad.w56");
    QFile::remove(p);
    if (!c.bytes.isNull()) ASSERT_TRUE(writeFile(p, c.bytes));
    TFrame_Drucktext f;
    putText(f, 4, "vorher", 0, 0);
    EXPECT_EQ(f.LoadFromFile(p), c.code);
    EXPECT_FALSE(f.GetElementImage(1)->Visible);
    EXPECT_FALSE(f.GetElementImage(4)->Visible);
    EXPECT_EQ(f.GetFilePath(), QString());
    EXPECT_EQ(f.PrintLength, 400);
    EXPECT_EQ(f.IdentWords[1], 0xA08EEBA2u);
  }
  // The record of a good bitmap with those bounds loads: the cases above fail
  // for the damage alone.
  TFrame_Drucktext f;
  ASSERT_TRUE(writeFile(path("ok.w56"), header + record("0\r\n0\r\n2\r\n2\r\n", "5", "Arial", okRest)));
  EXPECT_EQ(f.LoadFromFile(path("ok.w56")), 0);
  EXPECT_EQ(f.GetElementImage(1)->Picture.pixel(1, 1) & 0xFFFFFF, 0u);
}

// A file past the bound, or no plain file at all, cannot be opened: nothing
// of it is read (the largest is refused from its size) and the text stays
// cleared.
TEST_F(PrintTextFile, FilesPastTheBoundAndNoFilesCannotBeOpened) {
  TFrame_Drucktext source;
  fillEveryKind(source);
  ASSERT_EQ(source.SaveToFile(path("good.w56")), 0);
  const QByteArray good = readFile(path("good.w56"));
  for (const testsupport::UnreadableCase& c : testsupport::unreadableCases()) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.place(path("big.w56"), good, drucktext::kMaxFileBytes));
    TFrame_Drucktext f;
    putText(f, 4, "vorher", 0, 0);
    EXPECT_EQ(f.LoadFromFile(path("big.w56")), drucktext::LoadCannotOpen);
    EXPECT_FALSE(f.GetElementImage(4)->Visible);
    EXPECT_EQ(f.GetFilePath(), QString());
  }
}

// Element offsets well off the canvas, and any escapement, still load, lay
// out and compose without a signed overflow.
TEST_F(PrintTextFile, ExtremePositionsAndAnglesLoadAndRender) {
  for (const auto& [left, top, angle] : {std::tuple{-1000000, 1000000, 2147483647},
                                         std::tuple{1000000, -1000000, -2147483647 - 1},
                                         std::tuple{-11995, 0, 1801}}) {
    SCOPED_TRACE(testing::Message() << left << " " << top << " " << angle);
    TFrame_Drucktext source;
    putText(source, 1, "Ei", left, top, 20, angle);
    putText(source, 2, "sichtbar", 0, 0);
    ASSERT_EQ(source.SaveToFile(path("far.w56")), 0);
    TFrame_Drucktext f;
    ASSERT_EQ(f.LoadFromFile(path("far.w56")), 0);
    EXPECT_EQ(f.GetElementImage(1)->Left, left);
    EXPECT_EQ(f.GetElementImage(1)->Font.Escapement, angle);
    const QImage composed = f.RenderToImage(0);
    EXPECT_EQ(f.RenderToImage(1).size(), composed.size());
    EXPECT_FALSE(composed.isNull());
  }
  const drucktext::TextLayout wrapped = drucktext::ComputeTextLayout(100, 30, 2147483647);
  EXPECT_GE(wrapped.W, -130);
  EXPECT_LE(wrapped.W, 130);
}

TEST_F(PrintTextFile, LineBreaksBetweenNumbersDoNotMatter) {
  TFrame_Drucktext source;
  fillEveryKind(source);
  ASSERT_EQ(source.SaveToFile(path("crlf.w56")), 0);
  QByteArray lf = readFile(path("crlf.w56"));
  lf.replace("\r\n", "\n");
  ASSERT_TRUE(writeFile(path("lf.w56"), lf));
  TFrame_Drucktext a, b;
  ASSERT_EQ(a.LoadFromFile(path("crlf.w56")), 0);
  ASSERT_EQ(b.LoadFromFile(path("lf.w56")), 0);
  EXPECT_TRUE(sameText(a, b));
}

TEST_F(PrintTextFile, FailedSaveKeepsTheOldFileAndThePath) {
  TFrame_Drucktext f;
  ASSERT_EQ(f.SaveToFile(path("keep.w56")), 0);
  const QByteArray before = readFile(path("keep.w56"));

  // A folder that does not exist: the file cannot be created.
  EXPECT_EQ(f.SaveToFile(path("no/such/folder/x.w56")), 2);
  EXPECT_EQ(f.GetFilePath(), path("keep.w56"));

  // A full disk, played by a file-size limit: the write fails half way.
  putBitmap(f, 1, shapes(300, 100), 0, 0);
  struct rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int result = f.SaveToFile(path("keep.w56"));
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(result, 2);
  EXPECT_EQ(readFile(path("keep.w56")), before);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.w56"});
}

TEST_F(PrintTextFile, ElementsKeepTheirNumbersWhenTheyMoveUpIntoFreeSlots) {
  TFrame_Drucktext f;
  select(f, 3);
  f.SetNumberedTextElement("drei", 0, -1, 12, 2);
  f.Deselect();
  select(f, 7);
  f.SetNumberedTextElement("sieben", 0, -1, 12, 1);
  f.Deselect();
  ASSERT_EQ(f.SaveToFile(path("n.w56")), 0);
  TFrame_Drucktext back;
  ASSERT_EQ(back.LoadFromFile(path("n.w56")), 0);
  EXPECT_EQ(back.GetElementImage(1)->Tag, 211);
  EXPECT_EQ(back.GetElementImage(2)->Tag, 111);
  EXPECT_EQ(*back.GetElementParameter(2), QStringLiteral("sieben"));
  EXPECT_FALSE(back.GetElementImage(3)->Visible);
  EXPECT_FALSE(back.GetElementImage(7)->Visible);
}

}  // namespace

namespace {

TEST_F(PrintTextFile, SaveZippedPacksTheFileLastSavedOrLoaded) {
  testsupport::ScopedDataRoot root;
  TFrame_Drucktext f;
  EXPECT_EQ(f.SaveZipped(path("x.ZIP")), -2);  // never saved or loaded
  EXPECT_EQ(f.SaveZipped(QString()), -1);
  fillEveryKind(f);
  ASSERT_EQ(f.SaveToFile(path("DT001.w56")), 0);
  const QByteArray saved = readFile(path("DT001.w56"));
  putText(f, 30, "nicht gespeichert", 0, 0);  // only in memory: not packed

  ASSERT_EQ(f.SaveZipped(path("DT001.ZIP")), 0);
  TForm_ZipUnzip zu;
  QString entry;
  EXPECT_EQ(zu.GetSingleEntryName(path("DT001.ZIP"), QString(), entry), 1);
  EXPECT_EQ(entry, QStringLiteral("DT001.w56"));
  ASSERT_EQ(zu.Unzip(path("DT001.ZIP"), path("out"), QString()), 0);
  EXPECT_EQ(readFile(path("out/DT001.w56")), saved);

  EXPECT_EQ(f.SaveZipped(path("none/DT001.ZIP")), -4);
  // The temporary folder cannot be made: a file stands in its place.
  ASSERT_TRUE(QDir(root.path() + "/TMP/DrucktextZipUnzip").removeRecursively());
  ASSERT_TRUE(writeFile(root.path() + "/TMP/DrucktextZipUnzip", "x"));
  EXPECT_EQ(f.SaveZipped(path("DT002.ZIP")), -3);
}

}  // namespace

namespace {

TEST_F(PrintTextFile, MutatedFilesLoadOrFailCleanly) {
  // Cut and flipped copies of a good file: every load either succeeds or
  // fails with a code and an empty text; none crashes or runs away.
  TFrame_Drucktext source;
  fillEveryKind(source);
  ASSERT_EQ(source.SaveToFile(path("good.w56")), 0);
  const QByteArray good = readFile(path("good.w56"));
  std::uint32_t seed = 12345;
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFFFF; };
  platform::ScopedMessageRecorder boxes;
  TFrame_Drucktext f;
  for (int round = 0; round < 300; ++round) {
    QByteArray bytes = good;
    if (round % 3 == 0) {
      bytes.truncate(static_cast<qsizetype>(next() % bytes.size()));
    } else {
      for (int k = 0; k < 1 + round % 4; ++k) {
        const qsizetype at = next() % bytes.size();
        const char choices[] = {'0', '9', '-', '\n', ' ', 'x', '\xA2', '\0'};
        bytes[at] = choices[next() % sizeof choices];
      }
    }
    ASSERT_TRUE(writeFile(path("m.w56"), bytes));
    const int r = f.LoadFromFile(path("m.w56"));
    ASSERT_GE(r, 0) << round;
    ASSERT_LE(r, 12) << round;
    if (r != 0) {
      ASSERT_FALSE(f.GetElementImage(1)->Visible) << round;
      ASSERT_EQ(f.GetFilePath(), QString()) << round;
    }
  }
}

}  // namespace

namespace {

// The element limit holds where elements are made and where they are drawn:
// the set operations refuse a picture beyond it and leave the element as it
// was; a text element that only draws larger here than where it was made
// (other fonts) is cut to the limit, so that its file still reads back.
TEST_F(PrintTextFile, NoElementPictureBeyondTheLimitIsMadeOrWritten) {
  TFrame_Drucktext f;
  f.SelectedImage = f.GetElementImage(1);
  f.SelectedParameter = f.GetElementParameter(1);
  ASSERT_TRUE(f.SetTextElement(QStringLiteral("ABC"), 0, -1, 24));
  const QSize made(f.GetElementImage(1)->Width, f.GetElementImage(1)->Height);
  EXPECT_FALSE(f.SetTextElement(QStringLiteral("ABC"), 0, -1, 1000));
  EXPECT_FALSE(f.SetTextElement(QString(999, QLatin1Char('W')), 0, -1, 24));
  EXPECT_FALSE(f.SetBitmapElementSized(QImage(10, 10, QImage::Format_RGB32), 1839, 1839, 450));
  EXPECT_EQ(*f.GetElementParameter(1), QStringLiteral("ABC"));
  EXPECT_EQ(QSize(f.GetElementImage(1)->Width, f.GetElementImage(1)->Height), made);
  EXPECT_EQ(f.GetElementImage(1)->Font.Size, 24);
  f.Deselect();

  // Straight into the element, as a file from another machine gives it.
  TImage& im = *f.GetElementImage(2);
  im.Visible = true;
  im.Tag = TFrame_Drucktext::KindText;
  im.Font.Size = 24;
  *f.GetElementParameter(2) = QString(999, QLatin1Char('W'));
  f.Update();
  EXPECT_TRUE(drucktext::ElementPictureFits(im.Width, im.Height)) << im.Width << " x " << im.Height;
  ASSERT_EQ(f.SaveToFile(path("cut.w56")), 0);
  TFrame_Drucktext back;
  EXPECT_EQ(back.LoadFromFile(path("cut.w56")), 0);
}

}  // namespace
