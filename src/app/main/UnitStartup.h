#pragma once
// The start-up sequence: loads everything the main window's constructor may
// not touch, step by step on the GUI thread, then makes the window opaque.
#include "platform/WorkerThread.h"

class Thread_Startup : public platform::WorkerThread {
  Q_OBJECT
 public:
  static constexpr int kStepCount = 11;
  // The flag only mirrors how every starter creates it: the thread runs
  // once Resume is called.
  explicit Thread_Startup(bool createSuspended = true);
  // The main window calls this when it has become visible: a waiting
  // start-up begins at once instead of at its next look.
  static void MainWindowShown();

 protected:
  void Execute() override;
  // Runs step 1..11 (on the GUI thread).
  virtual void RunStep(int step);
  // Cursor back and window to the front; runs even after a failed step.
  virtual void FinalStep();

 private:
  bool cursorSet_ = false;
};
