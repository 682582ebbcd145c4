/*
 * Checks colour conversion, modifier matching, window centring and the bounded stopping of worker
 * threads. The first three compare helper results with fixed or recomputed values. The shutdown
 * test runs real threads through a small worker class whose loop can honour or ignore the stop
 * request, so both outcomes of a bounded wait are seen.
 */
#include "platform/ThreadShutdown.h"
#include "platform/WindowHelpers.h"
#include "platform/WorkerThread.h"

#include <QWidget>

#include <atomic>
#include <gtest/gtest.h>

using namespace platform;

TEST(WindowHelpers, ColoursFromBgrValues) {
  struct Case {
    quint32 bgr;
    QColor colour;
  };
  // Red sits in the lowest byte: 0x00804020 gives red 0x20, green 0x40 and blue 0x80.
  const Case cases[] = {{0x000000FF, QColor(255, 0, 0)},
                        {0x0000FF00, QColor(0, 255, 0)},
                        {0x00FF0000, QColor(0, 0, 255)},
                        {0x00C0C0C0, QColor(192, 192, 192)},
                        {0x00804020, QColor(0x20, 0x40, 0x80)}};
  for (const Case& c : cases) {
    EXPECT_EQ(colourFromBgr(c.bgr), c.colour) << std::hex << c.bgr;
    // The way back must leave the top byte 0, although these colours are opaque.
    EXPECT_EQ(bgrFromColour(c.colour), c.bgr) << std::hex << c.bgr;
  }
  // A channel below the step stops at 0.
  EXPECT_EQ(loweredColour(QColor(240, 20, 27), 27), QColor(213, 0, 0));
}

TEST(WindowHelpers, ModifiersMustMatchExactly) {
  EXPECT_TRUE(modifiersAre(Qt::ControlModifier, Qt::ControlModifier));
  // The keypad flag is ignored; an extra Shift or Alt is not.
  EXPECT_TRUE(modifiersAre(Qt::ControlModifier | Qt::KeypadModifier, Qt::ControlModifier));
  EXPECT_FALSE(modifiersAre(Qt::ControlModifier | Qt::ShiftModifier, Qt::ControlModifier));
  EXPECT_FALSE(modifiersAre(Qt::ControlModifier | Qt::AltModifier, Qt::ControlModifier));
  EXPECT_TRUE(modifiersAre(Qt::NoModifier, Qt::NoModifier));
  EXPECT_FALSE(modifiersAre(Qt::ShiftModifier, Qt::NoModifier));
}

TEST(WindowHelpers, CentringRoundsHalvesTowardZero) {
  QWidget main;
  main.setGeometry(-101, 10, 801, 601);
  QWidget box;
  box.resize(300, 101);
  centreOver(&box, &main);
  const QRect m = main.frameGeometry();
  // Each width is halved separately as an integer: without frames, -101 + 400 - 150 = 149.
  EXPECT_EQ(box.frameGeometry().left(), m.left() + m.width() / 2 - box.frameGeometry().width() / 2);
  EXPECT_EQ(box.frameGeometry().top(), m.top() + m.height() / 2 - box.frameGeometry().height() / 2);
}

namespace {

class Looper : public WorkerThread {
 public:
  explicit Looper(bool obey) : WorkerThread("Looper"), obey_(obey) {}
  // Atomic because the test thread sets it while the worker polls it.
  std::atomic<bool> release{false};

 protected:
  void Execute() override {
    while (!(obey_ && Terminated()) && !release.load()) msleep(2);
  }

 private:
  bool obey_;
};

}  // namespace

TEST(ThreadShutdown, StopsRegisteredThreadsWithinTheBound) {
  Looper obeying(true);
  Looper stubborn(false);
  RegisterForShutdown(&obeying);
  RegisterForShutdown(&stubborn);
  obeying.Resume();
  stubborn.Resume();
  // One thread ignores the request: the wait ends at its bound and says so.
  EXPECT_EQ(StopRegisteredThreads(200), 1);
  EXPECT_TRUE(obeying.isFinished());
  EXPECT_TRUE(stubborn.isRunning());
  // Without this the loop would never end, as this thread ignores termination.
  stubborn.release = true;
  EXPECT_EQ(StopRegisteredThreads(2000), 0);
  {
    // A destroyed thread leaves the list by itself.
    Looper shortLived(true);
    // Registered but never resumed; a leftover entry would point to a destroyed object.
    RegisterForShutdown(&shortLived);
  }
  EXPECT_EQ(StopRegisteredThreads(100), 0);
}
