// Rendered print texts compared with reviewed pictures in tests/data/text.
// RIVEZU50_WRITE_GOLDEN=1 rewrites the pictures (look at them before committing).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>

#include "TextFixtures.h"
#include "model/DrucktextUnit.h"

using namespace textfixtures;

namespace {

// Builds four print texts through TFrame_Drucktext, renders them and compares the result pixel by
// pixel with stored PNG files, or overwrites those files when RIVEZU50_WRITE_GOLDEN is set. The
// kGoldens table pairs a file name with a builder function and the tests loop over it, so another
// picture needs a builder and a row there. A second comparison renders the same table in a child
// process under a different font DPI, which shows any dependence of the layout on the screen.
QString goldenPath(const QString& name) { return QStringLiteral(RIVEZU50_TEST_DATA "/text/") + name + ".png"; }

// Painting order matters: the green ellipse covers part of the grey half and the blue rectangle
// covers part of the ellipse. Antialiasing stays off, QPainter's default for shapes, so the
// picture holds four flat colours with hard edges.
QImage colourfulPicture() {
  QImage pic(48, 36, QImage::Format_RGB32);
  pic.fill(Qt::white);
  QPainter p(&pic);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xE0, 0xE0, 0xE0));  // light grey: prints in one colour
  p.drawRect(0, 0, 24, 36);
  p.setBrush(QColor(0, 0x80, 0));
  p.drawEllipse(QRect(10, 4, 28, 28));
  p.setBrush(QColor(0, 0, 0xFF));
  p.drawRect(30, 24, 18, 12);
  return pic;
}

QImage textPicture() {
  TFrame_Drucktext f;
  f.SetPrintParameters(-1, 1000, -1, -1, -1, 255, -1, -1, -1, -1, -1, -1, -1);
  putText(f, 1, QStringLiteral("Rivezu 50"), 5, 4, 26);
  putText(f, 2, QStringLiteral("Eier Nr. 0815 äöü"), 250, 10, 14, 0, "DejaVu Sans");
  // Filled by hand because putText has no argument for the font style. Position and font are set
  // before SetTextElement, the order putText keeps too.
  selectSlot(f, 3);
  f.GetElementImage(3)->Left = 250;
  f.GetElementImage(3)->Top = 50;
  f.GetElementImage(3)->Font.Name = "Times New Roman";
  f.GetElementImage(3)->Font.Style = 1;
  f.SetTextElement(QStringLiteral("Bio-Freiland"), 0, -1, 20);
  f.Deselect();
  return f.RenderToImage(0);
}

QImage rotatedPicture() {
  TFrame_Drucktext f;
  f.SetPrintParameters(-1, 1000, -1, -1, -1, 255, -1, -1, -1, -1, -1, -1, -1);
  putText(f, 1, "Hoch 900", 5, 0, 12, 900, "DejaVu Sans");
  putText(f, 2, "Runter", 60, 0, 12, -900, "DejaVu Sans");
  putText(f, 3, "Kopf 1800", 120, 10, 16, 1800, "DejaVu Sans");
  putText(f, 4, "Schräg", 300, 0, 16, 450, "DejaVu Sans");
  putText(f, 5, "Dreh", 450, 20, 16, -300, "DejaVu Sans");
  return f.RenderToImage(0);
}

QImage bitmapPicture() {
  TFrame_Drucktext f;
  putBitmap(f, 1, colourfulPicture(), 10, 10);
  selectSlot(f, 2);
  f.GetElementImage(2)->Left = 100;
  f.GetElementImage(2)->Top = 5;
  // 96 is twice the picture's 48 and 90 is 2.5 times its 36, so the two sides are stretched by
  // different factors.
  f.SetBitmapElementSized(colourfulPicture(), 96, 90, 0);
  f.Deselect();
  putText(f, 3, "turned", 250, 30, 20);
  return f.RenderToImage(1);  // the whole text turned by 180 degrees
}

QImage threeColourPicture() {
  TFrame_Drucktext f;
  f.SetPrintHeight(1800, 100, 3);
  putBitmap(f, 1, colourfulPicture(), 10, 10);
  selectSlot(f, 2);
  f.GetElementImage(2)->Left = 80;
  f.GetElementImage(2)->Top = 20;
  // The low byte holds red and the high one blue, the reverse of Qt's QRgb order.
  f.GetElementImage(2)->Font.Color = 0x000000FF;  // red
  f.SetTextElement("Rot", 0, -1, 26);
  f.Deselect();
  selectSlot(f, 3);
  f.GetElementImage(3)->Left = 200;
  f.GetElementImage(3)->Top = 50;
  f.GetElementImage(3)->Font.Color = 0x00FF0000;  // blue
  f.SetTextElement("Blau", 0, -1, 20);
  f.Deselect();
  return f.RenderToImage(0);
}

struct Golden {
  const char* name;
  std::function<QImage()> render;
};
const Golden kGoldens[] = {{"text", textPicture},
                           {"rotated", rotatedPicture},
                           {"bitmap", bitmapPicture},
                           {"threecolour", threeColourPicture}};

// Counts pixels whose colour differs, ignoring alpha. Pictures of unequal size give -1, so a
// caller must test for 0 and not for a positive count; a picture that failed to load has size 0 by
// 0 and ends up there too.
int differingPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += (a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF);
  return n;
}

TEST(Golden, RenderedTextsMatchTheReviewedPictures) {
  const bool write = qEnvironmentVariableIsSet("RIVEZU50_WRITE_GOLDEN");
  for (const Golden& g : kGoldens) {
    // Both sides are brought to RGB32, since a loaded PNG may come back in another pixel format
    // than the rendered picture.
    const QImage actual = g.render().convertToFormat(QImage::Format_RGB32);
    if (write) {
      ASSERT_TRUE(actual.save(goldenPath(g.name))) << g.name;
      continue;
    }
    const QImage expected = QImage(goldenPath(g.name)).convertToFormat(QImage::Format_RGB32);
    // A missing or unreadable picture ends the whole test here, so later table rows are not
    // compared.
    ASSERT_FALSE(expected.isNull()) << g.name;
    const int diff = differingPixels(expected, actual);
    if (diff != 0) actual.save(QDir::temp().filePath(QStringLiteral("golden-%1-actual.png").arg(g.name)));
    // EXPECT lets the loop go on, so one run reports the differences of several pictures.
    EXPECT_EQ(diff, 0) << g.name << " (actual picture saved in the temporary folder)";
  }
}

// Run by the next test in a child process with another font DPI.
TEST(Golden, DISABLED_ChildRender) {
  const QString dir = qEnvironmentVariable("RIVEZU50_CHILD_RENDER_DIR");
  // Fails at once when the test is started by hand without the directory that the parent hands
  // over.
  ASSERT_FALSE(dir.isEmpty());
  for (const Golden& g : kGoldens) ASSERT_TRUE(g.render().save(dir + "/" + g.name + ".png"));
}

TEST(Golden, SamePixelsWhateverTheScreenDpi) {
  QTemporaryDir dir;
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Qt reads this variable while the application object is set up, so changing it in the running
  // test would come too late; hence the child process.
  env.insert("QT_FONT_DPI", "144");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("RIVEZU50_CHILD_RENDER_DIR", dir.path());
  child.setProcessEnvironment(env);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_also_run_disabled_tests", "--gtest_filter=Golden.DISABLED_ChildRender"});
  ASSERT_TRUE(child.waitForFinished(60000));
  // A gtest program exits with a nonzero code when an assertion failed, so a failed save in the
  // child is noticed here.
  ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
  for (const Golden& g : kGoldens) {
    const QImage there(dir.path() + "/" + g.name + ".png");
    EXPECT_EQ(differingPixels(g.render(), there), 0) << g.name;
  }
}

}  // namespace
