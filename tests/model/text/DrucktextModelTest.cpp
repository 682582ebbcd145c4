// The print text as data: defaults, clearing, parameters, display texts,
// copying, lookup, numbering, selection and the element setters.
#include <gtest/gtest.h>

#include <QThread>

#include "TextFixtures.h"
#include "model/DrucktextUnit.h"

using namespace textfixtures;

namespace {

// Checks the print text as plain data: a frame is filled through its setters or the fixture
// helpers, then its public fields are read back. Element setters act on the selected slot, so a
// slot is selected first; slots count from 1 while ElementParameters counts from 0, so slot 3 is
// entry 2. A tag is number * 100 + kind, for example 211 for number 2 of kind 11. Display texts
// are derived and can lag behind the fields until Update runs. The table holds the first twenty
// texts of a new frame.
const char* const kNewDisplayTexts[20] = {
    "0.0 mm", "40.0 mm", "0.0 mm", "0.0 mm", "1", "0°", "0.0 mm", "0.0 mm", "40.0 mm", "0.0 mm",
    "40.0 mm", "0.0 mm", "0.0 mm", "1", "40.0 mm", "0.0 mm", "0.0 mm", "0.0 mm", "1", "0.0 mm"};

TEST(DrucktextModel, NewFrameIsAnEmptyOneColourText) {
  TFrame_Drucktext f;
  for (int n = 1; n <= 30; ++n) EXPECT_FALSE(f.GetElementImage(n)->Visible) << n;
  EXPECT_EQ(f.PrintLength, 400);
  EXPECT_EQ(f.PrintLength2, 400);
  EXPECT_EQ(f.PrintCount, 1);
  EXPECT_EQ(f.PrintCount2, 1);
  EXPECT_EQ(f.PrintCountY, 1);
  for (int v : {f.LeadIn, f.Spacing, f.LeadOut, int(f.Orientation), f.WaitLeft, f.WaitRight, f.LeadIn2, f.Spacing2,
                f.LeadOut2, f.LeadInY, f.SpacingY, f.LeadOutY})
    EXPECT_EQ(v, 0);
  EXPECT_EQ(f.PrintHeight, 104);
  EXPECT_EQ(f.ColourMode, 1);
  EXPECT_EQ(f.FileVersion, 17);
  EXPECT_EQ(f.Mode, 10);
  EXPECT_EQ(f.InsertKind, 10);
  // Word 0 folds the default parameters; word 1 is the stored constant.
  EXPECT_EQ(f.IdentWords[0], 0x7C0F8F60u);
  EXPECT_EQ(f.IdentWords[1], 0xA08EEBA2u);
  for (int i = 2; i < 10; ++i) EXPECT_EQ(f.IdentWords[i], 0u);
  // Lengths are kept in tenths of a millimetre, so 400 reads 40.0 mm. The last twelve entries
  // belong to the dates and show a dash while there is none.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(f.DisplayTexts[i], QString::fromUtf8(kNewDisplayTexts[i])) << i;
  for (int i = 20; i < 32; ++i) EXPECT_EQ(f.DisplayTexts[i], "-") << i;
  EXPECT_EQ(f.Width, 35 + 1800 + 4);
  EXPECT_EQ(f.Height, 104 + 8);
  // At 12 pixels per millimetre the 40.0 mm print ends at 480, and the shape covers the rest of
  // the 1800 wide canvas: 1800 - 480 + 1 = 1321.
  EXPECT_EQ(f.Shape_DruckbereichOff.Left, 480);
  EXPECT_EQ(f.Shape_DruckbereichOff.Width, 1321);
}

TEST(DrucktextModel, ClearingKeepsHeightAndColourMode) {
  TFrame_Drucktext f;
  f.SetPrintHeight(1800, 100, 3);
  putText(f, 3, "A", 0, 0);
  f.SetPrintParameters(10, 500, 20, 30, 2, 10, 1, 2, 3, 4, 5, 6, 7);
  f.SetFilePath("/x/y.w57");
  f.IdentWords[5] = 7;
  f.FileVersion = 9;
  f.ClearPrintText();
  EXPECT_EQ(f.PrintHeight, 100);
  EXPECT_EQ(f.ColourMode, 3);
  EXPECT_EQ(f.IdentWords[0], 0x7C0F8F60u);
  // Word 0 is back at a new frame's value because the parameters are at their defaults again. Word
  // 1 is not, as this text keeps height 100 and colour mode 3.
  EXPECT_EQ(f.IdentWords[1], 0xEBCA72F7u);
  EXPECT_EQ(f.IdentWords[5], 0u);
  EXPECT_EQ(f.FileVersion, 17);
  EXPECT_TRUE(f.GetFilePath().isEmpty());
  EXPECT_FALSE(f.GetElementImage(3)->Visible);
  EXPECT_TRUE(f.ElementParameters[2].isEmpty());
  EXPECT_EQ(f.TextCount, 0);
  EXPECT_EQ(f.PrintLength, 400);
}

TEST(DrucktextModel, MinusOneKeepsEveryParameterButStillUpdates) {
  TFrame_Drucktext f;
  // Order of the arguments: lead-in, length, spacing, lead-out, count, orientation, the two wait
  // positions, then lead-in, length, spacing, lead-out and count of the second set.
  f.SetPrintParameters(15, 500, 20, 30, 3, 0, 1, 2, 3, 4, 5, 6, 7);
  f.SetParametersY(11, 12, 13, 4);
  const std::uint32_t word0 = f.IdentWords[0];
  // A change behind the frame's back shows only at the next update.
  f.LeadOut = 99;
  EXPECT_EQ(f.DisplayTexts[3], "3.0 mm");
  // Orientation takes 255 for keep where the other parameters take -1. Nothing is set here, yet
  // the call still updates, which brings the 99 into the texts as 9.9 mm.
  f.SetPrintParameters(-1, -1, -1, -1, -1, 255, -1, -1, -1, -1, -1, -1, -1);
  f.SetParametersY(-1, -1, -1, -1);
  EXPECT_EQ(f.DisplayTexts[3], "9.9 mm");
  EXPECT_EQ(f.LeadIn, 15);
  EXPECT_EQ(f.PrintLength, 500);
  EXPECT_EQ(f.PrintCount, 3);
  EXPECT_EQ(f.Orientation, 0);
  EXPECT_EQ(f.PrintCount2, 7);
  EXPECT_EQ(f.LeadInY, 11);
  EXPECT_EQ(f.PrintCountY, 4);
  // Setting parameters never recomputes the stored ident word.
  EXPECT_EQ(f.IdentWords[0], word0);
  // X total 3*500 + 15 + 2*20 + 99, second set 7*4 + 3 + 6*5 + 6, Y total 3*12 + 11 + 13.
  EXPECT_EQ(f.DisplayTexts[8], "165.4 mm");
  // A row of n prints has n - 1 gaps, hence 2 * 20, 6 * 5 and 3 * 12 above. For this entry 28 + 3
  // + 30 + 6 = 67, shown as 6.7 mm.
  EXPECT_EQ(f.DisplayTexts[14], "6.7 mm");
  EXPECT_EQ(f.DisplayTexts[19], "6.0 mm");
  f.SetPrintParameters(-1, -1, -1, -1, -1, 10, -1, -1, -1, -1, -1, -1, -1);
  EXPECT_EQ(f.DisplayTexts[5], "180°");
}

TEST(DrucktextModel, UnavailableParametersShowQuestionMarks) {
  TFrame_Drucktext f;
  putText(f, 1, "x", 0, 0);
  f.SetPrintParameters(-1, -1, -1, -1, -1, 255, -1, -1, -1, -1, -1, -1, -1);
  // The field is written directly because the setter reads -1 as keep. One parameter at -1 is
  // enough to turn all 32 texts into question marks at the next update, the date entries included.
  f.LeadIn = -1;
  f.Update();
  for (int i = 0; i < 32; ++i) EXPECT_EQ(f.DisplayTexts[i], "?") << i;
}

// Everything CopyTo copies, compared field by field.
void expectSameText(TFrame_Drucktext& a, TFrame_Drucktext& b) {
  for (int n = 1; n <= 30; ++n) {
    const TImage& x = *a.GetElementImage(n);
    const TImage& y = *b.GetElementImage(n);
    EXPECT_EQ(x.Visible, y.Visible) << n;
    if (!x.Visible) continue;
    EXPECT_EQ(x.Tag, y.Tag) << n;
    EXPECT_EQ(QRect(x.Left, x.Top, x.Width, x.Height), QRect(y.Left, y.Top, y.Width, y.Height)) << n;
    EXPECT_EQ(x.Font, y.Font) << n;
    EXPECT_EQ(x.Picture, y.Picture) << n;
    EXPECT_EQ(*a.GetElementParameter(n), *b.GetElementParameter(n)) << n;
  }
  EXPECT_EQ(a.DateOffset, b.DateOffset);
  EXPECT_EQ(a.FastEdit, b.FastEdit);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a.IdentWords[i], b.IdentWords[i]) << i;
  EXPECT_EQ(a.GetFilePath(), b.GetFilePath());
  EXPECT_EQ(a.Panel_Nummer.Caption, b.Panel_Nummer.Caption);
  EXPECT_EQ(a.PrintHeight, b.PrintHeight);
  EXPECT_EQ(a.ColourMode, b.ColourMode);
  // The parameters arrive after the target's last update; its texts follow at the next one.
  b.Update();
  for (int i = 0; i < 32; ++i) EXPECT_EQ(a.DisplayTexts[i], b.DisplayTexts[i]) << i;
}

TEST(DrucktextModel, CopyToCopiesTheWholeTextButNotTheFileVersion) {
  TFrame_Drucktext src;
  src.SetPrintHeight(1800, 100, 3);
  putText(src, 2, "Eier", 10, 5);
  QImage pic(6, 4, QImage::Format_RGB32);
  pic.fill(Qt::red);
  putBitmap(src, 7, pic, 100, 20);
  src.SetPrintParameters(5, 600, 10, 20, 2, 10, 3, 4, 0, 700, 0, 0, 1);
  src.SetParametersY(1, 2, 3, 4);
  src.SetDateOffsetFlag(1);
  src.SetDateOffset(-3);
  src.SetFilePath("/g/G_1.w57");
  src.Panel_Nummer.Caption = "3.2";
  for (int i = 0; i < 10; ++i) src.IdentWords[i] = 0x1000u + i;

  TFrame_Drucktext dst;
  // An element that only the target has must be gone afterwards: the copy replaces the text and
  // does not merge.
  putText(dst, 9, "old", 0, 0);
  dst.FileVersion = 12;
  src.CopyTo(&dst);
  expectSameText(src, dst);
  EXPECT_EQ(dst.FileVersion, 12);
  EXPECT_EQ(dst.PrintLength, 600);
  EXPECT_EQ(dst.PrintCountY, 4);
  EXPECT_FALSE(dst.GetElementImage(9)->Visible);
  // The red bitmap survives in the three-colour copy.
  EXPECT_EQ(dst.GetElementImage(7)->Picture.pixel(0, 0), qRgb(255, 0, 0));
}

TEST(DrucktextModel, ParameterCopiesRecomputeWordZeroWithoutUpdating) {
  TFrame_Drucktext src, dst;
  src.SetPrintParameters(5, 600, 10, 20, 2, 10, 3, 4, 0, 700, 0, 0, 1);
  src.SetParametersY(1, 2, 3, 4);
  const std::uint32_t before = dst.IdentWords[0];
  src.CopyParametersXTo(&dst);
  // The copy recomputes the target's word, while the source still has the one of a new frame
  // because its setters do not touch it. That is why the source needs UpdateParameterChecksum
  // before the two can be compared below.
  EXPECT_NE(dst.IdentWords[0], before);
  EXPECT_EQ(dst.PrintLength, 600);
  EXPECT_EQ(dst.DisplayTexts[1], "40.0 mm");
  dst.Update();
  EXPECT_EQ(dst.DisplayTexts[1], "60.0 mm");
  EXPECT_EQ(dst.LeadInY, 0);
  src.CopyParametersYTo(&dst);
  EXPECT_EQ(dst.LeadInY, 1);
  // Once every parameter matches, so does word 0 of the source recomputed.
  src.UpdateParameterChecksum();
  EXPECT_EQ(dst.IdentWords[0], src.IdentWords[0]);
  // Wait positions alone.
  TFrame_Drucktext other;
  src.CopyWaitPositionsTo(&other);
  EXPECT_EQ(other.WaitLeft, 3);
  EXPECT_EQ(other.WaitRight, 4);
  EXPECT_EQ(other.PrintLength, 400);
}

TEST(DrucktextModel, EmptyTextBecomesOneSpace) {
  TFrame_Drucktext f;
  selectSlot(f, 1);
  f.SetTextElement("", -1, -1, -1);
  // An empty parameter string is what a freed slot holds, so a visible text element gets one space
  // instead.
  EXPECT_EQ(f.ElementParameters[0], " ");
  EXPECT_EQ(f.GetElementImage(1)->Tag, 10);
  EXPECT_TRUE(f.GetElementImage(1)->Visible);
}

// Texts in slots 4 and 9, numbered texts numbered 1, 2, 3 in slots 2, 5, 7.
class Numbered : public ::testing::Test {
 protected:
  void SetUp() override {
    putText(f, 4, "a", 0, 0);
    putText(f, 9, "b", 0, 0);
    const int slotNumbers[3] = {2, 5, 7};
    for (int i = 0; i < 3; ++i) {
      selectSlot(f, slotNumbers[i]);
      f.SetNumberedTextElement("n", -1, -1, -1, i + 1);
      f.Deselect();
    }
  }
  // Dividing by 100 drops the kind, so tag 211 gives 2 and an unnumbered tag 11 gives 0.
  std::vector<int> numbers() {
    return {f.GetElementImage(2)->Tag / 100, f.GetElementImage(5)->Tag / 100, f.GetElementImage(7)->Tag / 100};
  }
  TFrame_Drucktext f;
};

TEST_F(Numbered, SelectElementOfKind) {
  // n counts from 1, and slot 0 stands for no selection. The second plain text is in slot 9,
  // whereas n 0, a number past the last element, an absent kind and 31, more than there are slots,
  // must fail.
  struct Case {
    int kind, n, result, slot;
  } cases[] = {{20, 5, 0, 0}, {10, 0, 0, 0}, {10, 2, 1, 9}, {10, 1, 1, 4},  {11, 2, 1, 5},
               {11, 4, 0, 0}, {10, 3, 0, 0}, {99, 1, 0, 0}, {30, 31, 0, 0}, {21, 1, 0, 0}};
  for (const Case& c : cases) {
    selectSlot(f, 1);  // a stale selection must not survive a failed lookup
    EXPECT_EQ(f.SelectElementOfKind(c.kind, c.n), c.result) << c.kind << "," << c.n;
    EXPECT_EQ(f.SelectedImage, c.slot ? f.GetElementImage(c.slot) : nullptr) << c.kind << "," << c.n;
    EXPECT_EQ(f.SelectedParameter, c.slot ? f.GetElementParameter(c.slot) : nullptr);
  }
}

TEST_F(Numbered, NumbersStayWithoutGaps) {
  EXPECT_EQ(f.GetMaxElementNumber(11), 3);
  EXPECT_EQ(f.GetMaxElementNumber(10), 0);
  EXPECT_EQ(f.GetElementNumber(11, 5), 2);
  EXPECT_EQ(f.GetElementNumber(10, 4), -1);  // a plain text has no number
  // -2 means that the slot does not hold an element of the kind asked for, or does not exist, as
  // with 31; -1 means that the kind has no numbers.
  EXPECT_EQ(f.GetElementNumber(11, 4), -2);
  EXPECT_EQ(f.GetElementNumber(11, 31), -2);
  // No element has number 7, so nothing is swapped; giving 7 to the first element would leave a
  // gap.
  f.SwapElementNumbers(11, 1, 7);
  EXPECT_EQ(numbers(), (std::vector<int>{1, 2, 3}));
  f.SwapElementNumbers(11, 1, 3);
  EXPECT_EQ(numbers(), (std::vector<int>{3, 2, 1}));
  f.SwapElementNumbers(11, 1, 3);
  // Number 2 is taken from slot 5 and the higher number moves down, so 3 becomes 2. The element
  // itself stays, with the bare kind 11 as its tag.
  f.RemoveElementNumber(11, 2);
  EXPECT_EQ(numbers(), (std::vector<int>{1, 0, 2}));
  EXPECT_EQ(f.GetElementImage(5)->Tag, 11);
  EXPECT_EQ(f.GetMaxElementNumber(11), 2);
}

TEST_F(Numbered, NumberedTextKeepsItsNumberWithMinusOne) {
  selectSlot(f, 5);
  f.SetNumberedText("neu");
  EXPECT_EQ(f.GetElementImage(5)->Tag, 211);
  EXPECT_EQ(f.ElementParameters[4], "neu");
  f.SetTextElement("plain", -1, -1, -1);
  EXPECT_EQ(f.GetElementImage(5)->Tag, 10);
}

TEST(DrucktextModel, SelectionMarkComesAndGoesWithoutTrace) {
  TFrame_Drucktext f;
  TImage* im = putText(f, 1, "Mark", 0, 0);
  // A QImage copies on write, so this keeps the unmarked pixels when the mark is drawn into the
  // picture.
  const QImage clean = im->Picture;
  selectSlot(f, 1);
  f.SetTextElement("Mark", -1, -1, -1);
  EXPECT_NE(im->Picture, clean);
  f.Deselect();
  EXPECT_EQ(im->Picture, clean);
  // A lookup selects without marking, so deselecting must not draw one either.
  ASSERT_EQ(f.SelectElementOfKind(10, 1), 1);
  f.Deselect();
  EXPECT_EQ(im->Picture, clean);
  // Rendering the whole text removes a mark first.
  selectSlot(f, 1);
  f.SetTextElement("Mark", -1, -1, -1);
  im->Left = 0;
  const QImage composed = f.RenderToImage(0);
  // QImage counts a differing format as a difference, so both sides are converted to the same one.
  EXPECT_EQ(composed.copy(0, 0, clean.width(), clean.height()).convertToFormat(QImage::Format_RGB32),
            clean.convertToFormat(QImage::Format_RGB32));
}

TEST(DrucktextModel, PastingOverASelectedElementKeepsThePastedPixels) {
  TFrame_Drucktext src, dst;
  putText(src, 1, "neu", 0, 0);
  putText(dst, 1, "alt und lang", 0, 0);
  selectSlot(dst, 1);
  dst.SetTextElement("alt und lang", -1, -1, -1);  // selected and marked
  // The paste replaces a picture that still has its mark. If the target remembered that mark,
  // Deselect would try to remove it from the pasted pixels and change them.
  src.CopyElementsTo(&dst);
  dst.Deselect();
  EXPECT_EQ(dst.GetElementImage(1)->Picture, src.GetElementImage(1)->Picture);
}

TEST(DrucktextModel, DeleteFreesTheSlot) {
  TFrame_Drucktext f;
  putText(f, 6, "weg", 40, 3);
  selectSlot(f, 6);
  f.DeleteSelectedElement();
  const TImage* im = f.GetElementImage(6);
  EXPECT_FALSE(im->Visible);
  EXPECT_EQ(im->Tag, 0);
  EXPECT_EQ(im->Picture.size(), QSize(10, 10));
  EXPECT_TRUE(f.ElementParameters[5].isEmpty());
  EXPECT_EQ(f.SelectedImage, nullptr);
  f.Update();
  EXPECT_EQ(f.TextCount, 0);
}

TEST(DrucktextModel, BarcodeParameterString) {
  TFrame_Drucktext f;
  QImage bars(30, 20, QImage::Format_RGB32);
  bars.fill(Qt::black);
  selectSlot(f, 3);
  f.SetBarcodeElement(bars, 0, "EAN-13", "0", "80", "2", "2.0", "1", "000000000000", "2", "4", "2", "0", "0");
  EXPECT_EQ(f.ElementParameters[2].size(), 750);
  EXPECT_EQ(f.GetElementImage(3)->Tag, 40);
  EXPECT_EQ(f.GetElementImage(3)->Font.Size, 26);
  struct_BARCODE_PARAMETER p;
  ASSERT_EQ(f.GetBarcodeParameter(p), 0);
  const QString read[12] = {"EAN-13", "0", "80", "2", "2.0", "1", "000000000000", "2", "4", "2", "0", "0"};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(p.Fields[i], read[i]) << i;

  // The placeholder and an over-long digit string both read as the defaults.
  const QString defaults[12] = {"", "0", "20", "1", "2.0", "1", "0", "2", "4", "2", "0", "0"};
  f.ElementParameters[2] = "[CODE]";
  ASSERT_EQ(f.GetBarcodeParameter(p), 1);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(p.Fields[i], defaults[i]) << i;
  // 201 digits make the string longer than its usual 750 characters, so the reader falls back to
  // the defaults and returns 1 rather than cutting the number.
  f.SetBarcodeElement(bars, 0, "EAN-13", "0", "80", "2", "2.0", "1", QString(201, '1'), "2", "4", "2", "0", "0");
  EXPECT_GT(f.ElementParameters[2].size(), 750);
  ASSERT_EQ(f.GetBarcodeParameter(p), 1);
  EXPECT_EQ(p.Fields[6], "0");

  f.Deselect();
  // Without a selection the result is also 1, but the fields are left as they were, so the result
  // alone does not tell the two cases apart.
  p.Fields[0] = "untouched";
  EXPECT_EQ(f.GetBarcodeParameter(p), 1);
  EXPECT_EQ(p.Fields[0], "untouched");
}

TEST(DrucktextModel, ReadersWithoutSelection) {
  TFrame_Drucktext f;
  int v = 42;
  struct_DATUM_PARAMETER d;
  EXPECT_EQ(f.GetElementEscapement(v), 1);
  EXPECT_EQ(f.GetElementCharWidth(v), 1);
  EXPECT_EQ(f.GetDateParameter(d), 1);
  EXPECT_EQ(f.GetDateText(), QString());
  EXPECT_EQ(v, 42);
  EXPECT_EQ(f.GetElementImage(0), nullptr);
  EXPECT_EQ(f.GetElementParameter(31), nullptr);
}

TEST(DrucktextModel, CharacterWidthRule) {
  TFrame_Drucktext f;
  putText(f, 1, "Breite", 0, 0, 26);
  selectSlot(f, 1);
  int natural = 0;
  ASSERT_EQ(f.GetElementCharWidth(natural), 0);
  ASSERT_GT(natural, 0);
  // Asking for the natural width keeps the font's own width (0).
  f.SetTextElement("Breite", -1, natural, -1);
  EXPECT_EQ(f.GetElementImage(1)->Font.Width, 0);
  const int narrowWidth = f.GetElementImage(1)->Width;
  f.SetTextElement("Breite", -1, natural * 2, -1);
  EXPECT_EQ(f.GetElementImage(1)->Font.Width, natural * 2);
  int w = 0;
  EXPECT_EQ(f.GetElementCharWidth(w), 0);
  EXPECT_EQ(w, natural * 2);
  EXPECT_GT(f.GetElementImage(1)->Width, narrowWidth * 3 / 2);
}

TEST(DrucktextModel, ColourModeOneReducesBitmapsToBlackAndWhite) {
  // Exactly white stays white; everything else, light grey included, prints black.
  QImage pic(5, 1, QImage::Format_RGB32);
  const QRgb in[5] = {qRgb(255, 255, 255), qRgb(0xE0, 0xE0, 0xE0), qRgb(255, 0, 0), qRgb(254, 255, 255),
                      qRgb(0, 0, 0)};
  for (int x = 0; x < 5; ++x) pic.setPixel(x, 0, in[x]);
  for (int mode : {1, 3}) {
    TFrame_Drucktext f;
    f.SetPrintHeight(1800, mode == 3 ? 100 : 104, mode);
    putBitmap(f, 1, pic, 0, 0);
    f.Update();
    const QImage& out = f.GetElementImage(1)->Picture;
    for (int x = 0; x < 5; ++x) {
      // Mode 3 passes colours through. In mode 1 only x 0 stays white: (254, 255, 255) is a single
      // step away and already prints black.
      const QRgb expect = mode == 3 ? in[x] : (x == 0 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
      EXPECT_EQ(out.pixel(x, 0), expect) << "mode " << mode << " x " << x;
    }
    EXPECT_EQ(f.BitmapCount, 1);
  }
}

TEST(DrucktextModel, WorksOnAWorkerThread) {
  QImage onGui, onWorker;
  // Each call builds its own frame, so the two threads share no frame and must still produce
  // identical pixels.
  auto render = [](QImage& out) {
    TFrame_Drucktext f;
    putText(f, 1, "Thread 12", 5, 5, 20);
    putText(f, 2, "gedreht", 300, 0, 14, 900);
    out = f.RenderToImage(1);
  };
  render(onGui);
  QThread* t = QThread::create([&] { render(onWorker); });
  t->start();
  ASSERT_TRUE(t->wait(20000));
  delete t;
  ASSERT_FALSE(onGui.isNull());
  // Two blank images would be equal too, so the comparison below means something only if there is
  // ink.
  EXPECT_GT(countNonWhite(onGui), 100);
  EXPECT_EQ(onGui, onWorker);
}

}  // namespace
