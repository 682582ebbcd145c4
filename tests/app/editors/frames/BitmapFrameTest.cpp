// The bitmap element frame and picture loading: black and white on load,
// proportional sizes, turning, and files that must be refused.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCheckBox>
#include <QFile>
#include <QImageWriter>
#include <QLineEdit>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "FrameHelpers.h"
#include "app/editors/UnitBearbeitenBild.h"
#include "common/FifoRelease.h"
#include "common/TempDir.h"
#include "editors/PictureLoad.h"

namespace {

// The frame works on text through a plain pointer. Text is declared first and so is destroyed
// after the frame.
struct BitmapFrame : ::testing::Test {
  TFrame_Drucktext text;
  TFrame_BearbeitenBild frame{nullptr};
  int changes = 0;
  void SetUp() override {
    frame.Text = &text;
    frame.OnChanged = [this] { ++changes; };
  }
  // Puts a bitmap element into slot 1 and gives it the picture. Call frame.ShowElement()
  // afterwards, since the frame takes its fields and ratio from the element at that point.
  TImage& placePicture(const QImage& picture, int escapement = 0) {
    TImage& im = frametest::place(text, 1, TFrame_Drucktext::KindBitmap, QString());
    text.SetBitmapElement(picture, escapement);
    return im;
  }
  // Reads the picture from the text, not from the frame, and without the selection mark, which
  // would otherwise disturb pixel comparisons.
  QImage element() const { return text.SelectedPictureWithoutMark(); }
};

}  // namespace

TEST(PictureLoad, BlackAndWhiteRuleOfALoadedPicture) {
  struct Case {
    QRgb in;
    QRgb out;
  };
  const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
  // A pixel turns white only if each of its channels is at least 128. (127, 255, 255) is bright on
  // average but still becomes black because of its red value.
  const Case cases[] = {{qRgb(200, 200, 127), black}, {qRgb(128, 128, 128), white}, {qRgb(255, 0, 0), black},
                        {qRgb(127, 255, 255), black}, {qRgb(200, 200, 200), white}, {white, white},
                        {black, black}};
  QImage img(int(std::size(cases)), 1, QImage::Format_RGB32);
  for (int i = 0; i < img.width(); ++i) img.setPixel(i, 0, cases[i].in);
  const QImage out = editors::ToBlackAndWhiteOnLoad(img);
  // The alpha byte is forced to FF on both sides so that only the colour is compared.
  for (int i = 0; i < img.width(); ++i)
    EXPECT_EQ(out.pixel(i, 0) | 0xFF000000u, cases[i].out | 0xFF000000u) << std::hex << cases[i].in;
  // See-through pixels count as white ground.
  QImage clear(2, 1, QImage::Format_ARGB32);
  // Transparent pixels carry the colour 0, 0, 0, so a rule looking at the colour alone would make
  // them black.
  clear.fill(Qt::transparent);
  EXPECT_EQ(editors::ToBlackAndWhiteOnLoad(clear).pixel(0, 0), white | 0xFF000000u);
}

TEST(PictureLoad, ReadsPicturesAndRefusesBrokenAndAbsurdFiles) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString good = dir.path() + QStringLiteral("/logo.bmp");
  ASSERT_TRUE(frametest::halfWhite(30, 20).save(good, "BMP"));
  QImage img;
  ASSERT_TRUE(editors::LoadPictureFile(good, img));
  EXPECT_EQ(img.size(), QSize(30, 20));

  // A BMP header announcing 60000 x 60000 pixels with no pixels behind it.
  QByteArray bmp(54, '\0');
  // BMP numbers are stored with the lowest byte first: 60000 is EA60 in hex and is written as 60
  // EA 00 00.
  auto put32 = [&bmp](int at, qint32 v) {
    for (int i = 0; i < 4; ++i) bmp[at + i] = char((v >> (8 * i)) & 0xFF);
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  // 54 bytes are the 14-byte file header plus the 40-byte info header, so file size and pixel
  // offset are equal and no pixel data follows. At 24 bits the announced picture would need about
  // 10.8 GB.
  put32(2, 54);
  put32(10, 54);
  put32(14, 40);
  put32(18, 60000);
  put32(22, 60000);
  bmp[26] = 1;
  bmp[28] = 24;
  const QString huge = dir.path() + QStringLiteral("/huge.bmp");
  const QString garbage = dir.path() + QStringLiteral("/garbage.jpg");
  const QString wide = dir.path() + QStringLiteral("/wide.png");
  ASSERT_TRUE(testsupport::writeFile(huge, bmp));
  ASSERT_TRUE(testsupport::writeFile(garbage, "not a picture at all"));
  // Readable, but more than a print text can hold.
  QImage tooWide(13000, 2, QImage::Format_Mono);
  tooWide.fill(1);
  ASSERT_TRUE(tooWide.save(wide, "PNG"));
  for (const QString& path : QStringList{huge, garbage, wide, dir.path() + QStringLiteral("/missing.bmp")}) {
    // The target starts as a 3 x 3 picture to prove that a failed load leaves the caller's picture
    // alone.
    QImage out(3, 3, QImage::Format_RGB32);
    EXPECT_FALSE(editors::LoadPictureFile(path, out)) << path.toStdString();
    EXPECT_EQ(out.size(), QSize(3, 3));
  }
}

TEST(PictureLoad, ASpecialFileNamedLikeAPictureIsRefusedWithoutWaiting) {
  // A FIFO would make an open for reading wait for a writer.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString fifo = dir.path() + QStringLiteral("/Rohr.bmp");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  QImage out(3, 3, QImage::Format_RGB32);
  // Set up before the load, so that a reader stuck on the FIFO is let go instead of hanging the
  // test. stop() returning true means that this was necessary.
  testsupport::FifoRelease release({fifo});
  EXPECT_FALSE(editors::LoadPictureFile(fifo, out));
  EXPECT_FALSE(release.stop()) << "the reader waited on the FIFO";
  EXPECT_EQ(out.size(), QSize(3, 3));
}

TEST(PictureLoad, OffersOnlyKindsThisPlatformReads) {
  const QStringList kinds = editors::ReadablePictureExtensions();
  for (const char* metafile : {"emf", "emz", "wmf", "wmz"}) EXPECT_FALSE(kinds.contains(QLatin1String(metafile)));
  EXPECT_TRUE(kinds.contains(QStringLiteral("dib")));
  EXPECT_TRUE(kinds.contains(QStringLiteral("jpg")));
}

TEST_F(BitmapFrame, ProportionalSizesAreClampedAtTheLimit) {
  placePicture(frametest::halfWhite(200, 100));
  frame.ShowElement();
  ASSERT_DOUBLE_EQ(frame.SizeRatio, 2.0);
  struct Case {
    const char* height;
    const char* shownHeight;
    int width;
  };
  // The width is height times 2. For 700 the width would be 1400, over the limit of 1200, so the
  // height comes back as 600; 0 is raised to 1, which gives width 2.
  for (const Case& c : {Case{"100", "100", 200}, Case{"50", "50", 100}, Case{"700", "600", 1200},
                        Case{"0", "1", 2}}) {
    frame.Edit_Hoehe->setText(QString::fromLatin1(c.height));
    EXPECT_EQ(frame.Edit_Hoehe->text(), QString::fromLatin1(c.shownHeight)) << c.height;
    EXPECT_EQ(frame.UpDown_Breite->Position(), c.width) << c.height;
    EXPECT_EQ(element().size(), QSize(c.width, QString::fromLatin1(c.shownHeight).toInt())) << c.height;
  }
  // The width side: divided by the ratio; beyond 1200 the height is clamped
  // and the width follows.
  frame.CheckBox_Proportional->setChecked(false);
  // With the box cleared the two sides move independently. Ticking it again takes the ratio from
  // the current size, 10 / 100 = 0.1.
  frame.UpDown_Hoehe->SetPosition(100);
  frame.UpDown_Breite->SetPosition(10);
  EXPECT_EQ(element().size(), QSize(10, 100));
  frame.CheckBox_Proportional->setChecked(true);  // ratio 0.1
  // 200 / 0.1 asks for a height of 2000. That is cut to 1200, and the width becomes 1200 * 0.1 =
  // 120.
  frame.Edit_Breite->setText(QStringLiteral("200"));
  EXPECT_EQ(frame.UpDown_Hoehe->Position(), 1200);
  EXPECT_EQ(frame.Edit_Breite->text(), QStringLiteral("120"));
  EXPECT_GT(changes, 0);
}

TEST_F(BitmapFrame, TurningStartsFromTheScaledPictureEveryTime) {
  const QImage original = frametest::halfWhite(100, 50);
  placePicture(original);
  frame.ShowElement();
  struct Case {
    const char* angle;
    QSize size;
    int escapement;
  };
  // Sizes are the bounding box of the turned 100 x 50 picture, rounded up: at 45 degrees 150 *
  // 0.7071 = 106.07 gives 107, at 30 degrees 111.6 x 93.3 gives 112 x 94. Escapement counts tenths
  // of a degree, and -180 is stored as 1800.
  for (const Case& c : {Case{"90", QSize(50, 100), 900}, Case{"45", QSize(107, 107), 450},
                        Case{"-180", QSize(100, 50), 1800}, Case{"30", QSize(112, 94), 300}}) {
    frame.Edit_GrafikWinkel->setText(QString::fromLatin1(c.angle));
    EXPECT_EQ(element().size(), c.size) << c.angle;
    int e = 0;
    text.GetElementEscapement(e);
    EXPECT_EQ(e, c.escapement) << c.angle;
  }
  EXPECT_EQ(frame.Edit_GrafikWinkel->text(), QStringLiteral("30"));
  frame.Edit_GrafikWinkel->setText(QStringLiteral("0"));
  // After four turns, angle 0 must give the first picture pixel for pixel, which fails if turns
  // are applied on top of each other. The format is matched first because QImage equality depends
  // on it.
  EXPECT_EQ(element(), original.convertToFormat(element().format()));
  // A quarter turn keeps every pixel: back and forth gives the picture again.
  frame.Edit_GrafikWinkel->setText(QStringLiteral("90"));
  // Showing the element again makes the frame start from the turned picture, so going to 0 has to
  // turn that one back.
  frame.ShowElement();  // the element now stands at 90
  frame.Edit_GrafikWinkel->setText(QStringLiteral("0"));
  EXPECT_EQ(element(), original.convertToFormat(element().format()));
}

TEST_F(BitmapFrame, EmptyFieldsAreRedAndWriteNothing) {
  placePicture(frametest::halfWhite(40, 20));
  frame.ShowElement();
  for (QLineEdit* e : {frame.Edit_Hoehe, frame.Edit_Breite, frame.Edit_GrafikWinkel}) {
    // The counter is read anew for each field, so a single write caused by emptying that field is
    // noticed.
    const int before = changes;
    e->setText(QString());
    EXPECT_TRUE(framefields::IsRed(e)) << e->objectName().toStdString();
    EXPECT_EQ(changes, before);
    EXPECT_EQ(element().size(), QSize(40, 20));
  }
  frame.Edit_GrafikWinkel->setText(QStringLiteral("-"));
  EXPECT_TRUE(framefields::IsRed(frame.Edit_GrafikWinkel));
}

TEST_F(BitmapFrame, TheLargestPictureTheFrameMakesIsReadBackFromTheFile) {
  placePicture(frametest::halfWhite(1200, 1200));
  frame.ShowElement();
  frame.Edit_GrafikWinkel->setText(QStringLiteral("45"));
  // 2400 * 0.7071 = 1697.06, rounded up to 1698. The text's file reader has to accept this size
  // although the frame's fields end at 1200.
  ASSERT_EQ(element().size(), QSize(1698, 1698));
  QTemporaryDir dir;
  const QString path = dir.path() + QStringLiteral("/big.w57");
  ASSERT_EQ(text.SaveToFile(path), 0);
  // A fresh text is used so that the sizes can come only from the file.
  TFrame_Drucktext back;
  ASSERT_EQ(back.LoadFromFile(path), 0);
  EXPECT_EQ(back.Image_Objekt[0].Width, 1698);
  EXPECT_EQ(back.Image_Objekt[0].Height, 1698);
}
