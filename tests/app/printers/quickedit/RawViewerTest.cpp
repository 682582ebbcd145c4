// The raw raster viewer against the simulated printer: the two rasters it
// fetches are drawn one above the other; a missing or damaged raster leaves
// the pictures white with the matching message.
#include "printers/download/DownloadFixture.h"
#include "app/printers/UnitUploadDT.h"
#include "model/RasterFile.h"
#include "platform/MessageService.h"
#include "platform/ThreadShutdown.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QThread>

#include <chrono>
#include <future>

namespace {

// A raster of 1800 columns with a shape that differs per seed.
QByteArray rasterBytes(int seed, QImage* drawn = nullptr) {
  QImage img(1800, 104, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.fillRect(10 * seed, 5, 300, 40 + seed, Qt::black);
  p.fillRect(1000, 60, 50 * seed, 30, Qt::black);
  p.end();
  QTemporaryDir dir;
  EXPECT_EQ(RasterFileWrite(img, 1800, dir.filePath("r")), 0);
  if (drawn) *drawn = img;
  return testsupport::readFile(dir.filePath("r"));
}

bool allWhite(const QImage& img) {
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) != 0xFFFFFFFFu) return false;
  return true;
}

// "Load from Printer", and the window's events served until its fetch has
// ended and the pictures are drawn or the failure told.
void upload(TForm_UploadDT& form) {
  form.SpeedButton_UploadClick();
  QElapsedTimer t;
  t.start();
  while (form.Fetching() && t.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  ASSERT_FALSE(form.Fetching()) << "the fetch still runs";
  QCoreApplication::processEvents();
}

class RawViewer : public DownloadTest {
 protected:
  void SetUp() override {
    startPrinter(false);
    ASSERT_EQ(t.ConnectPrinter(slot), 1);
  }
  platform::ScopedMessageRecorder boxes;
  TForm_UploadDT form;
};

TEST_F(RawViewer, DrawsBothRastersOneAboveTheOther) {
  QImage first, second;
  sim.setFile("DATA0\\DT001.R56", rasterBytes(1, &first));
  sim.setFile("DATA0\\DT002.R56", rasterBytes(3, &second));
  upload(form);
  EXPECT_TRUE(boxes.boxes().empty());
  EXPECT_EQ(form.BitmapDT1.copy(0, 0, 1800, 104), first.convertToFormat(form.BitmapDT1.format()));
  EXPECT_EQ(form.BitmapDT1.copy(0, 104, 1800, 104), second.convertToFormat(form.BitmapDT1.format()));
  EXPECT_TRUE(QFileInfo::exists(form.RawPath1));

  form.SpeedButton_ClearClick();
  EXPECT_TRUE(allWhite(form.BitmapDT1));
  upload(form);
  EXPECT_FALSE(allWhite(form.BitmapDT1));
  form.show();  // showing again clears
  EXPECT_TRUE(allWhite(form.BitmapDT1));
  form.hide();
}

// The window exists from the start; its pictures are made on first use.
TEST_F(RawViewer, PicturesAreMadeWhiteOnFirstUse) {
  EXPECT_TRUE(form.BitmapDT1.isNull());
  form.SpeedButton_ClearClick();
  EXPECT_EQ(form.BitmapDT1.size(), QSize(1800, 208));
  EXPECT_TRUE(allWhite(form.BitmapDT1));

  TForm_UploadDT drawn;
  QImage first;
  sim.setFile("DATA0\\DT001.R56", rasterBytes(1, &first));
  sim.setFile("DATA0\\DT002.R56", rasterBytes(3));
  ASSERT_EQ(drawn.FetchRasters(), 0);
  ASSERT_EQ(drawn.DrawRasters(), 0);
  EXPECT_EQ(drawn.BitmapDT1.copy(0, 0, 1800, 104), first.convertToFormat(drawn.BitmapDT1.format()));
}

TEST_F(RawViewer, MissingOrDamagedRastersLeaveWhiteAndSayWhy) {
  const QString fetchFailed = QStringLiteral("Upload nicht erfolgreich...     \n\n");
  const QString drawFailed = QStringLiteral("Darstellen nicht möglich...     \n\n");
  struct Case {
    const char* name;
    QByteArray first, second;  // "-" for a file the printer lacks
    QString message;
  };
  const QByteArray good = rasterBytes(2);
  const Case cases[] = {
      {"second missing", good, "-", fetchFailed},
      {"first missing", "-", good, fetchFailed},
      {"empty raster", good, "", drawFailed},
      {"broken column", good.left(13 * 700 + 5), good, drawFailed},
      {"second broken", good, good.left(12), drawFailed},
      // Larger than any raster: not taken from the printer at all (last:
      // the link closes the connection rather than take the rest).
      {"first too large", QByteArray(kMaxRasterFileBytes + 13, '\0'), good, fetchFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    sim.removeFile("DATA0\\DT001.R56");
    sim.removeFile("DATA0\\DT002.R56");
    if (c.first != "-") sim.setFile("DATA0\\DT001.R56", c.first);
    if (c.second != "-") sim.setFile("DATA0\\DT002.R56", c.second);
    upload(form);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, c.message);
    EXPECT_EQ(boxes.boxes()[0].kind, platform::MessageKind::Error);
    EXPECT_TRUE(allWhite(form.BitmapDT1));
    if (c.name == std::string("second missing")) {
      EXPECT_TRUE(QFileInfo::exists(form.RawPath1));
    }
  }
}

// On a serial line the printer sends a file's pairs until EOT: one that never
// sends it is cut off at the largest raster rather than read without end.
class RawViewerSerial : public DownloadTest {
 protected:
  void SetUp() override {
    startPrinter(true);
    ASSERT_EQ(t.ConnectPrinter(slot), 1);
  }
};

TEST_F(RawViewerSerial, ARasterWithoutEndIsCutOffAtTheLargestRaster) {
  sim.setCliReply("0");
  sim.setFile("DATA0\\DT001.R56", rasterBytes(1));
  sim.setFile("DATA0\\DT002.R56", rasterBytes(2));
  sim.addFault({"UPLOAD", printersim::FaultAction::Endless, 1, 1, "00"});
  TForm_UploadDT form;
  auto fetched = std::async(std::launch::async, [&] { return form.FetchRasters(); });
  const bool ended = fetched.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  EXPECT_TRUE(ended) << "still reading the endless raster";
  if (!ended) sim.stop();  // ends the stream, and with it the fetch
  EXPECT_EQ(fetched.get(), -1);
  EXPECT_FALSE(QFileInfo::exists(form.RawPath1));
}

// The fetch runs off the window thread: while a silent printer keeps it
// waiting the window takes events, refuses a second fetch and a clear, and
// the program's end stops it at once, with no box.
TEST_F(RawViewer, ASilentPrinterHoldsNeitherTheWindowNorTheEnd) {
  sim.setFile("DATA0\\DT001.R56", rasterBytes(1));
  sim.setFile("DATA0\\DT002.R56", rasterBytes(2));
  FormServiceEthernet().setDataReadTimeoutMs(30000);
  sim.clearLog();
  sim.setSilent(true);
  QElapsedTimer clicked;
  clicked.start();
  form.SpeedButton_UploadClick();
  EXPECT_LT(clicked.elapsed(), 1000) << "the click waited for the printer";
  EXPECT_TRUE(form.Fetching());
  EXPECT_FALSE(form.SpeedButton_Upload->isEnabled());
  EXPECT_FALSE(form.SpeedButton_Clear->isEnabled());
  auto asked = [&] {
    for (const QByteArray& line : sim.commandLog())
      if (line.startsWith("UPLOAD")) return true;
    return false;
  };
  QElapsedTimer t;
  t.start();
  while (!asked() && t.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  ASSERT_TRUE(asked()) << "the printer was never asked for the raster";
  form.SpeedButton_UploadClick();
  int uploads = 0;
  for (const QByteArray& line : sim.commandLog()) uploads += line.startsWith("UPLOAD") ? 1 : 0;
  EXPECT_EQ(uploads, 1) << "a second fetch was started";

  QElapsedTimer stop;
  stop.start();
  EXPECT_EQ(platform::StopRegisteredThreads(10000), 0);
  EXPECT_LT(stop.elapsed(), 3000) << "the end waited for the silent printer";
  QCoreApplication::processEvents();
  EXPECT_TRUE(boxes.boxes().empty());
  sim.setSilent(false);
}

// Whether the fetch's own thread still runs in this process: the window
// learns of its end only through its event queue, the system at once.
bool fetchThreadRuns() {
  const QString tasks = QStringLiteral("/proc/self/task");
  for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
    if (testsupport::readFile(tasks + '/' + task + QStringLiteral("/comm")).trimmed() == "FetchRasters") return true;
  return false;
}

bool waitForFetchThreadEnd(int ms, bool serveEvents) {
  QElapsedTimer t;
  t.start();
  for (;;) {
    if (!fetchThreadRuns()) return true;
    if (t.elapsed() >= ms) return false;
    if (serveEvents) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    else QThread::msleep(10);
  }
}

int uploadsAsked(const printersim::PrinterSim& sim) {
  int n = 0;
  for (const QByteArray& line : sim.commandLog()) n += line.startsWith("UPLOAD") ? 1 : 0;
  return n;
}

// A window closed during its fetch has nobody to show the pictures or the
// failure to: the close cuts the fetch at once, and no box comes later,
// neither from a printer that keeps the fetch waiting nor from a failure
// that was already on its way to the window when it closed. The window then
// fetches again as before.
TEST_F(RawViewer, ClosingTheWindowEndsItsFetchWithoutABox) {
  // Left to itself, the silent printer's fetch fails after this, well after
  // the close's bound; the fetch after it waits out what is owed of it.
  FormServiceEthernet().setDataReadTimeoutMs(5000);
  struct Case {
    const char* name;
    bool silent;  // else the second raster is missing: the fetch fails at once
  };
  const Case cases[] = {{"closed once the failure was on its way", false},
                        {"closed while the printer keeps the fetch waiting", true}};
  const QByteArray first = rasterBytes(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    sim.setFile("DATA0\\DT001.R56", first);
    sim.removeFile("DATA0\\DT002.R56");
    sim.clearLog();
    sim.setSilent(c.silent);
    form.show();
    form.SpeedButton_UploadClick();
    ASSERT_TRUE(form.Fetching());
    // Silent, the printer is asked for the first raster and keeps the fetch
    // waiting. Else the fetch asks for both and hands its failure on, which
    // the window has not yet taken when it is closed.
    const int asks = c.silent ? 1 : 2;
    QElapsedTimer asked;
    asked.start();
    while (uploadsAsked(sim) < asks && asked.elapsed() < 30000) QThread::msleep(10);
    ASSERT_EQ(uploadsAsked(sim), asks);
    if (!c.silent) ASSERT_TRUE(waitForFetchThreadEnd(30000, false)) << "the failing fetch did not end";
    QElapsedTimer closed;
    closed.start();
    EXPECT_TRUE(form.close());
    EXPECT_LT(closed.elapsed(), 1000) << "the close waited for the printer";
    EXPECT_TRUE(waitForFetchThreadEnd(3000, true)) << "the fetch ran on after the close";
    // The window takes the fetch's end (a box would be asked for there and
    // then) once it has served what the thread handed to it.
    QElapsedTimer settle;
    settle.start();
    while (form.Fetching() && settle.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(form.Fetching());
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text.toStdString();
    EXPECT_TRUE(form.SpeedButton_Upload->isEnabled());
    EXPECT_TRUE(form.SpeedButton_Clear->isEnabled());
    sim.setSilent(false);
  }

  // Opened again, it fetches and draws as before (over a new connection:
  // the cut fetch closed the one whose rest of the file could not be told
  // from what came after it).
  t.DisconnectPrinter();
  ASSERT_EQ(t.ConnectPrinter(slot), 1);
  QImage second;
  sim.setFile("DATA0\\DT002.R56", rasterBytes(3, &second));
  form.show();
  upload(form);
  EXPECT_TRUE(boxes.boxes().empty());
  EXPECT_EQ(form.BitmapDT1.copy(0, 104, 1800, 104), second.convertToFormat(form.BitmapDT1.format()));
  form.hide();
}

TEST_F(RawViewer, WithoutALinkTheFetchFails) {
  sim.setFile("DATA0\\DT001.R56", rasterBytes(1));
  sim.setFile("DATA0\\DT002.R56", rasterBytes(2));
  t.DisconnectPrinter();
  LinkKind = -1;
  upload(form);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Upload nicht erfolgreich...     \n\n"));
  EXPECT_EQ(form.FetchRasters(), -1);
}

}  // namespace
