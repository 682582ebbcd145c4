// The print-head window with nothing of the main window but its environment
// and the engine it is handed: it takes its place and colour from the
// environment, posts its jobs to that engine and stays locked only while an
// engine runs to end the job.
#include "app/service/ServiceEngineLink.h"
#include "app/service/Unitservicedruckkopf50.h"
#include "common/FakeMainServices.h"
#include "common/Pump.h"
#include "service/ServiceJobs.h"

#include <QSignalSpy>
#include <QToolButton>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

class FakeEngine : public ServiceEngineLink {
 public:
  bool running = true;
  QList<int> posted;
  bool Running() const override { return running; }
  bool Post(int code) override {
    if (!running) return false;
    posted << code;
    return true;
  }
};

class PrintHeadAlone : public ::testing::Test {
 protected:
  void SetUp() override {
    // The page's launchers are not installed: jobs go to the engine handed over.
    oldPostJobCode = ServiceDialog::PostJobCode;
    ServiceDialog::PostJobCode = nullptr;
    w.SetEngine(engine);
    w.SetTag(3);
    w.FormShow();
  }
  void TearDown() override { ServiceDialog::PostJobCode = oldPostJobCode; }
  bool unlocksWithin(int ms) {
    return testsupport::pumpUntil([this] { return !w.Locked(); }, ms);
  }

  testsupport::FakeMainServices env;
  std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
  TFormServiceDruckkopf50 w;
  std::function<bool(ServiceDialog*, int)> oldPostJobCode;
};

TEST_F(PrintHeadAlone, TakesPlaceAndColourFromTheEnvironment) {
  const QColor c = env.formColour;
  EXPECT_EQ(ServiceDialog::ColourOf(w.BottomPanel), quint32(c.red() | (c.green() << 8) | (c.blue() << 16)));
  // Centred over the environment's window.
  const QRect host = env.Window()->geometry();
  EXPECT_EQ(w.x(), host.x() + host.width() / 2 - w.width() / 2);
  EXPECT_EQ(w.y(), host.y() + host.height() / 2 - w.height() / 2);
}

TEST_F(PrintHeadAlone, EachStartPostsItsJobForTheHeadAndLocksUntilTheEngineEnds) {
  namespace job = service::job;
  struct Case {
    const char* what;
    std::function<void()> start;
    int code;
  };
  const Case cases[] = {
      {"info", [&] { w.SpeedButton_InfoStartClick(); }, job::ForHead(job::HeadCheck, 3)},
      {"nozzle test", [&] { w.SpeedButton_DruesentestStartClick(); }, job::ForHead(job::NozzleTest, 3)},
      {"cleaning 2", [&] { w.SpeedButton_StartReinigungClick(2); }, job::ForHead(job::CleanStage2, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine->running = true;
    engine->posted.clear();
    c.start();
    EXPECT_EQ(engine->posted, QList<int>{c.code});
    EXPECT_TRUE(w.Locked());
    // The engine goes without reporting the end: the window frees itself.
    engine->running = false;
    EXPECT_TRUE(unlocksWithin(3000));
  }
}

TEST_F(PrintHeadAlone, WithoutARunningEngineNothingIsPostedAndTheWindowStaysUsable) {
  engine->running = false;
  w.SpeedButton_InfoStartClick();
  EXPECT_TRUE(engine->posted.isEmpty());
  EXPECT_FALSE(w.Locked());
  EXPECT_TRUE(w.SpeedButton_InfoStart->isEnabled());
}

// The service page's type field of the head is stale once a head check
// starts; the window says so for the head it serves, and only for 1..8.
TEST_F(PrintHeadAlone, AHeadCheckAnnouncesItsHead) {
  QSignalSpy started(&w, &TFormServiceDruckkopf50::headCheckStarted);
  w.SpeedButton_InfoStartClick();
  ASSERT_EQ(started.count(), 1);
  EXPECT_EQ(started.at(0).at(0).toInt(), 3);
  engine->running = false;
  ASSERT_TRUE(unlocksWithin(3000));
  engine->running = true;
  w.SetTag(9);
  w.SpeedButton_InfoStartClick();
  EXPECT_EQ(started.count(), 1);
}

}  // namespace
