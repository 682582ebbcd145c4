// The service page's two reports: page sequences, progress and the state
// they leave behind.
#include "app/main/UnitMessage.h"
#include "common/MainWindowAccess.h"
#include "app/reports/PrintTarget.h"
#include "app/service/page/ServicePageFixture.h"
#include "platform/WindowHelpers.h"

#include <QTabWidget>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Notes the progress panel's text as each page arrives.
class ProgressRecordingTarget : public reports::RecordingTarget {
 public:
  bool DrawImage(const QRect& rect, const QImage& image) override {
    progress << (FormMessage ? FormMessage->PanelMain->text() : QString());
    return RecordingTarget::DrawImage(rect, image);
  }
  QStringList progress;
};

class ServiceReports : public servicepagetest::ServicePageFixture {
 protected:
  void useRecorder(int copies) {
    target = std::make_shared<ProgressRecordingTarget>();
    target->values = reports::PrinterValues{300, 300, 2480, 3508};
    mainWindow().PrintDialog() = [this, copies](int& c) {
      c = copies;
      marks.append(platform::tagOf(Form_Main->findChild<QAction*>(QStringLiteral("PrintScreen"))));
      return std::static_pointer_cast<reports::PrintTarget>(target);
    };
  }
  static QStringList percents(std::initializer_list<int> values) {
    QStringList out;
    for (int v : values) out << QStringLiteral("Wird ausgeführt... %1 %").arg(v);
    return out;
  }
  std::shared_ptr<ProgressRecordingTarget> target;
  QList<int> marks;
};

const QRgb kFramePurple = qRgb(0x80, 0x00, 0x80);

// The window's picture on a page: what its purple frame holds. (The page's
// large title comes out a shade apart now and then.)
QImage windowPicture(const QImage& page) {
  const QRgb purple = kFramePurple;
  int left = page.width(), top = page.height(), right = -1, bottom = -1;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      if (page.pixel(x, y) == purple) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  return right < 0 ? QImage() : page.copy(QRect(QPoint(left, top), QPoint(right, bottom)));
}

// Pixels of text and lines drawn in black or nearly so (the frame's purple
// left out).
int darkPixels(const QImage& picture) {
  int n = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb c = picture.pixel(x, y);
      if (c != kFramePurple && qGray(c) < 80) ++n;
    }
  return n;
}

int tabOf(QWidget* w) { return w->findChild<QTabWidget*>(QStringLiteral("PageControl_Kommunikation"))->currentIndex(); }

TEST_F(ServiceReports, PcPartPrintsEightPagesAndReturnsToTheFirstPage) {
  startProgram();
  mainWindow().SpeedButton_ServiceClick(Form_Main);
  ASSERT_EQ(s->GetViewMode(), 0);
  useRecorder(1);
  mainWindow().PrintRapportClick(Form_Main);
  EXPECT_EQ(marks, QList<int>{1});
  ASSERT_EQ(target->jobs.size(), 1u);
  EXPECT_EQ(target->jobs[0].pages.size(), 8u);
  EXPECT_TRUE(target->jobs[0].ended);
  // Named in the queue after the report's button and the part.
  EXPECT_EQ(target->jobs[0].title, QStringLiteral("Rapport - PC"));
  EXPECT_EQ(target->progress, percents({12, 25, 37, 50, 62, 75, 87, 100}));
  EXPECT_EQ(s->ActivePage(), 5);
  // The connection window kept the last tab under the mark; a user opening it
  // later starts on the first.
  EXPECT_EQ(tabOf(FormServiceComPort), 2);
  EXPECT_FALSE(FormServiceComPort->isVisible());
  EXPECT_EQ(platform::tagOf(Form_Main->findChild<QAction*>(QStringLiteral("PrintScreen"))), 0);
  EXPECT_TRUE(Form_Main->isEnabled());
  EXPECT_TRUE(recorder.boxes().empty());
}

TEST_F(ServiceReports, PrinterPartPrintsThirteenPagesPerCopy) {
  startProgram();
  printerOnSim(0, "A");
  openPrinterPart();
  ASSERT_TRUE(apptest::pumpUntil([&] { return s->GetViewMode() == 1; }));
  useRecorder(2);
  mainWindow().PrintRapportClick(Form_Main);
  ASSERT_EQ(target->jobs.size(), 2u);
  for (const auto& job : target->jobs) {
    EXPECT_EQ(job.pages.size(), 13u);
    EXPECT_TRUE(job.ended);
    EXPECT_EQ(job.title, QStringLiteral("Rapport - ") + mainWindow().Label_ObenElse()->text());
    EXPECT_TRUE(job.title.startsWith(QStringLiteral("Rapport - Einstellen - "))) << job.title.toStdString();
  }
  // The first page of the second copy: (13 + 1) * 100 / 26.
  EXPECT_EQ(target->progress.value(13), percents({53}).front());
  EXPECT_EQ(target->progress.value(25), percents({100}).front());
  EXPECT_EQ(s->ActivePage(), 0);
  EXPECT_EQ(tabOf(FormServiceKommunikation), 1);
  EXPECT_TRUE(Form_Main->isEnabled());

  // A page that fails in the second copy drops that job only, with a box.
  target->jobs.clear();
  target->failJob = 1;
  target->failPage = 4;
  recorder.clear();
  mainWindow().PrintRapportClick(Form_Main);
  ASSERT_EQ(target->jobs.size(), 2u);
  EXPECT_TRUE(target->jobs[0].ended);
  EXPECT_TRUE(target->jobs[1].aborted);
  ASSERT_EQ(recorder.boxes().size(), 1u);
  EXPECT_EQ(recorder.boxes()[0].kind, platform::MessageKind::Error);
  EXPECT_EQ(platform::tagOf(Form_Main->findChild<QAction*>(QStringLiteral("PrintScreen"))), 0);
}

// The report command disables the main window while its report runs. The
// pages still show the main window's pages as the user sees them outside the
// run: their texts as dark as in the report printed with the window enabled.
// (They used to show the pages greyed out, without a single dark pixel, the
// printer's values unreadable on paper.) The values themselves may change
// from one report to the next as the printer's answers come in.
TEST_F(ServiceReports, MainWindowPagesShowTheirOwnColours) {
  startProgram();
  // The printer's values come from the engine's poll. The fixture's short
  // waits run out now and then on a busy machine, and a value read in vain
  // shows "?": fewer dark pixels that have nothing to do with colours.
  // (The hook outlives this body: the page keeps it until the tear-down.)
  const auto engine = std::make_shared<service::Thread_XCOM*>(nullptr);
  s->PrepareEngine = [engine, shortWaits = s->PrepareEngine](platform::WorkerThread* t) {
    shortWaits(t);
    auto* e = static_cast<service::Thread_XCOM*>(t);
    e->Timings.exchangeMs = e->Timings.storeMs = e->Timings.storeLongMs = 10000;
    *engine = e;
  };
  servicepagetest::setNetworkReadTimeoutMs(10000);
  // A page change cuts the poll short, and the report changes pages: two more
  // passes with the page left alone hold one whole poll, every value read.
  const auto wholePoll = [&] {
    service::Thread_XCOM* e = *engine;
    if (!e) return;
    const int passes = e->Passes.load() + 2;
    ASSERT_TRUE(apptest::pumpUntil([&] { return e->Passes.load() >= passes; }, 60000));
  };
  printerOnSim(0, "A");
  struct Case {
    const char* what;
    std::function<void()> open;
    std::function<void()> report;  // the same report with the window enabled
    size_t pages;
    std::vector<size_t> mainPages;  // from 1
  } const cases[] = {
      {"PC part", [&] { mainWindow().SpeedButton_ServiceClick(Form_Main); },
       [&] { mainWindow().PrintPcPagesReport(); }, 8, {1, 5, 6, 7}},
      {"printer part",
       [&] {
         openPrinterPart();
         ASSERT_TRUE(apptest::pumpUntil([&] { return s->GetViewMode() == 1; }));
       },
       [&] { mainWindow().PrintPrinterSettingsReport(); }, 13, {1, 8, 9, 12}},
  };
  QAction* mark = Form_Main->findChild<QAction*>(QStringLiteral("PrintScreen"));
  // The report command's printing mark, without its disabling.
  const auto enabledRun = [&](const Case& c) {
    platform::setTag(mark, 1);
    useRecorder(1);
    c.report();
    platform::setTag(mark, 0);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.open();
    // Once through every page, so that each has read the printer's values.
    enabledRun(c);
    wholePoll();
    useRecorder(1);
    mainWindow().PrintRapportClick(Form_Main);
    ASSERT_EQ(target->jobs.size(), 1u);
    const std::vector<reports::RecordingTarget::Page> printed = target->jobs[0].pages;
    ASSERT_EQ(printed.size(), c.pages);
    ASSERT_TRUE(Form_Main->isEnabled());
    enabledRun(c);
    ASSERT_EQ(target->jobs.size(), 1u);
    const std::vector<reports::RecordingTarget::Page>& seen = target->jobs[0].pages;
    ASSERT_EQ(seen.size(), printed.size());
    for (size_t p : c.mainPages) {
      const int dark = darkPixels(windowPicture(printed[p - 1].image));
      const int enabled = darkPixels(windowPicture(seen[p - 1].image));
      EXPECT_GT(enabled, 0) << "page " << p;
      EXPECT_GE(dark * 10, enabled * 9) << "page " << p << ": " << dark << " dark pixels, with the window enabled " << enabled;
    }
    EXPECT_TRUE(recorder.boxes().empty());
  }
}

}  // namespace
