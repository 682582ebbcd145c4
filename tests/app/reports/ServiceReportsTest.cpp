// The service page's two reports: page sequences, progress and the state
// they leave behind.
#include "app/main/UnitMessage.h"
#include "common/MainWindowAccess.h"
#include "app/reports/PrintTarget.h"
#include "app/service/page/ServicePageFixture.h"
#include "platform/WindowHelpers.h"

#include <QTabWidget>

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

}  // namespace
