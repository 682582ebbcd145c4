// The frames inside the started program: the font chooser, the file dialog
// and the paint editor reached through the main window's modal seams.
#include "app/AppFixture.h"
#include "common/MainWindowAccess.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>

#include "FrameHelpers.h"
#include "app/editors/UnitBearbeitenBild.h"
#include "app/editors/UnitBearbeitenDatum.h"
#include "app/editors/UnitBearbeitenText.h"
#include "app/editors/UnitFont.h"
#include "app/editors/UnitPaint.h"
#include "files/TForm_FileDialog.h"
#include "platform/DataRoot.h"
#include "platform/Fonts.h"

namespace {

// The program's frame of a class, or a new one on the main window.
template <typename Frame>
Frame* programFrame() {
  // Needs a started program, since Form_Main is used at once. A new frame becomes a child of
  // Form_Main, which deletes it, and a later call finds it instead of making another.
  if (Frame* f = Form_Main->findChild<Frame*>()) return f;
  return new Frame(Form_Main);
}

// Starts the whole program for each test and plays the user from code. A frame's button handler
// asks the main window for a modal window; the function a test has put into that seam works the
// window's controls and returns the result the frame then acts on.
class FramesInProgram : public apptest::AppFixture {
 protected:
  void SetUp() override { start(); }
  TFrame_Drucktext text;
  // Counts the calls of the seam, so a Cancel test cannot pass merely because the button opened
  // nothing.
  int modalShown = 0;

  // The font chooser as the user leaves it: bold ticked, then OK or Cancel.
  void answerFontChooser(bool ok) {
    // Replaces the previous answer. ok is captured by value, so a test calls answerFontChooser
    // again to switch from Cancel to OK.
    mainWindow().ShowModal() = [this, ok](QWidget* w) {
      ++modalShown;
      // Other modal windows are left untouched and answered with 0, though they still count in
      // modalShown.
      if (w != Form_Font) return 0;
      // No real window is shown, so FormShow is called by hand, before the box is ticked, as the
      // user could tick it only afterwards.
      Form_Font->FormShow();
      Form_Font->CheckBox_Bolt->setChecked(true);
      if (ok) Form_Font->BitBtn_OKClick();
      else Form_Font->BitBtn_CancelClick();
      return Form_Font->result();
    };
  }
};

}  // namespace

TEST_F(FramesInProgram, FontChooserOkChangesTheElementAndCancelLeavesIt) {
  TFrame_BearbeitenText* frame = programFrame<TFrame_BearbeitenText>();
  frame->Text = &text;
  TImage& im = frametest::placeText(text, 1, QStringLiteral("Egg"), 0, 14);
  frame->ShowElement();
  // A copy, not a reference, so that it still holds the old font after the chooser has run.
  const TElementFont before = im.Font;
  const QString summary = frame->GroupBox_Schriftart->title();
  EXPECT_EQ(summary, QStringLiteral("Schrift (Arial, Standard)"));

  // Cancel goes first, while the element still has the font and summary saved above.
  answerFontChooser(false);
  frame->SpeedButton_SchriftartClick();
  EXPECT_EQ(modalShown, 1);
  EXPECT_EQ(im.Font, before);
  EXPECT_EQ(frame->GroupBox_Schriftart->title(), summary);

  answerFontChooser(true);
  frame->SpeedButton_SchriftartClick();
  EXPECT_EQ(im.Font.Style, platform::fonts::StyleBold);
  EXPECT_EQ(im.Font.Size, 14);  // the chooser has no size
  EXPECT_EQ(frame->GroupBox_Schriftart->title(), QStringLiteral("Schrift (Arial, Fett)"));
  // The sample comes from the element's own text, which the frame passes on to the chooser.
  EXPECT_EQ(Form_Font->Panel_Vorschau->text(), QStringLiteral("Egg"));
}

TEST_F(FramesInProgram, DateFrameTakesTheChosenFontOnOkOnly) {
  TFrame_BearbeitenDatum* frame = programFrame<TFrame_BearbeitenDatum>();
  frame->Text = &text;
  frametest::place(text, 1, TFrame_Drucktext::KindDate, QString());
  struct_DATUM_PARAMETER p;
  p.Format = QStringLiteral("F");
  p.Codes = QString(QChar(0xA0));
  // SetDateElement names no slot and works on the selected element, so place() has to come before
  // it.
  text.SetDateElement(-1, 12, p);
  frame->ShowElement();
  // Taken after ShowElement, so that only a change made by the chooser can make the comparison
  // fail.
  const TElementFont before = text.SelectedImage->Font;
  answerFontChooser(false);
  frame->SpeedButton_SchriftartClick();
  EXPECT_EQ(text.SelectedImage->Font, before);
  answerFontChooser(true);
  frame->SpeedButton_SchriftartClick();
  EXPECT_EQ(text.SelectedImage->Font.Style, platform::fonts::StyleBold);
  EXPECT_EQ(frame->GroupBox_Schriftart->title(), QStringLiteral("Schrift (Arial, Fett)"));
}

TEST_F(FramesInProgram, OpeningAPictureFileMakesItBlackAndWhite) {
  TFrame_BearbeitenBild* frame = programFrame<TFrame_BearbeitenBild>();
  frame->Text = &text;
  frametest::place(text, 1, TFrame_Drucktext::KindBitmap, QString());
  text.SetBitmapElement(frametest::halfWhite(10, 10), 0);
  frame->ShowElement();
  // Moves the angle away from 0, so that the reset after loading can be seen.
  frame->Edit_GrafikWinkel->setText(QStringLiteral("30"));

  // The file names are appended directly, so the folder has to end in a separator.
  const QString folder = mainWindow().PathTable().value(platform::PathIndex::PathBmp);
  QImage colour(40, 20, QImage::Format_RGB32);
  // The right half is brighter on average than the left, about 176 against 140, yet it is the one
  // expected to turn black. Its blue of 127 decides, while all channels of the left half are 130
  // or more.
  colour.fill(qRgb(200, 200, 127));
  for (int x = 0; x < 20; ++x)
    for (int y = 0; y < 20; ++y) colour.setPixel(x, y, qRgb(130, 140, 150));
  ASSERT_TRUE(colour.save(folder + QStringLiteral("logo.bmp"), "BMP"));
  ASSERT_TRUE(testsupport::writeFile(folder + QStringLiteral("broken.jpg"), "no picture"));

  QString chosen;
  QString caption;
  QStringList offered;
  // Captures by reference: setting chosen later changes the answer of this same function, and an
  // empty chosen means Cancel. The caption and extensions are read during the call, when the frame
  // has set them for its request.
  mainWindow().ShowFileDialog() = [&](const FileDialogRequest&) {
    caption = Form_FileDialog->windowTitle();
    offered.clear();
    for (const QString& e : Form_FileDialog->ExtensionList1)
      if (!e.isEmpty()) offered << e;
    if (chosen.isEmpty()) return FileDialogResult::cancelled();
    return FileDialogResult::choice(chosen);
  };

  // Cancel changes nothing.
  const QImage before = text.SelectedPictureWithoutMark();
  frame->SpeedButton_LadenClick();
  EXPECT_TRUE(caption.startsWith(QStringLiteral("Öffnen Grafik"))) << caption.toStdString();
  EXPECT_FALSE(offered.contains(QStringLiteral(".wmf")));
  EXPECT_TRUE(offered.contains(QStringLiteral(".jpg")));
  EXPECT_EQ(text.SelectedPictureWithoutMark(), before);

  chosen = folder + QStringLiteral("logo.bmp");
  frame->SpeedButton_LadenClick();
  const QImage loaded = text.SelectedPictureWithoutMark();
  ASSERT_EQ(loaded.size(), QSize(40, 20));
  // The or sets alpha to 255 as qRgb does, so only the colour is compared, whatever the picture's
  // format.
  EXPECT_EQ(loaded.pixel(5, 5) | 0xFF000000u, qRgb(255, 255, 255));  // (130, 140, 150)
  EXPECT_EQ(loaded.pixel(30, 5) | 0xFF000000u, qRgb(0, 0, 0));        // (200, 200, 127)
  EXPECT_EQ(frame->Edit_Breite->text(), QStringLiteral("40"));
  EXPECT_EQ(frame->Edit_GrafikWinkel->text(), QStringLiteral("0"));
  // Starts at -1, so a 0 afterwards shows that the call wrote the value.
  int e = -1;
  text.GetElementEscapement(e);
  EXPECT_EQ(e, 0);

  // An unreadable file leaves the element empty and the fields as they were.
  chosen = folder + QStringLiteral("broken.jpg");
  frame->SpeedButton_LadenClick();
  EXPECT_EQ(text.SelectedImage->Width, 0);
  // Still the 40 of logo.bmp loaded before. The failure is silent as well: no box is recorded.
  EXPECT_EQ(frame->Edit_Breite->text(), QStringLiteral("40"));
  EXPECT_TRUE(recorder.boxes().empty());
}

TEST_F(FramesInProgram, PaintEditorResultReplacesThePictureOnlyOnOk) {
  TFrame_BearbeitenBild* frame = programFrame<TFrame_BearbeitenBild>();
  frame->Text = &text;
  frametest::place(text, 1, TFrame_Drucktext::KindBitmap, QString());
  const QImage original = frametest::halfWhite(12, 6);
  text.SetBitmapElement(original, 0);
  frame->ShowElement();
  bool ok = false;
  QImage handed;
  // ok is captured by reference here, so setting it to true below is enough to switch the answer.
  mainWindow().ShowModal() = [&](QWidget* w) {
    if (w != Form_Paint) return 0;
    // Copied before the inversion; QImage shares its data until one side is changed, so handed
    // keeps the picture as it arrived.
    handed = Form_Paint->Picture();
    // Runs in both rounds, so Cancel has a real change to throw away.
    Form_Paint->SpeedButton_InvertierenClick();
    if (ok) Form_Paint->BitBtn_OKClick();
    else Form_Paint->BitBtn_CancelClick();
    return Form_Paint->result();
  };
  frame->SpeedButton_PaintClick();
  // The editor got the picture without the selection mark.
  EXPECT_EQ(handed, original.convertToFormat(handed.format()));
  // QImage compares formats as well as pixels, so both sides are brought to the same one.
  EXPECT_EQ(text.SelectedPictureWithoutMark(), original.convertToFormat(QImage::Format_RGB32));

  ok = true;
  frame->SpeedButton_PaintClick();
  QImage inverted = original.convertToFormat(QImage::Format_RGB32);
  // The white left half turns black and the black right half white, so the result cannot be
  // mistaken for the original.
  inverted.invertPixels();
  EXPECT_EQ(text.SelectedPictureWithoutMark().convertToFormat(QImage::Format_RGB32), inverted);
}
