#pragma once
// Serving the user-interface thread from a test: its events and the steps
// worker threads hand to it, until a condition holds or the time is up.
#include "platform/GuiDispatch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

namespace testsupport {

// Runs the event loop (and synchronised steps) until done() or the bound;
// false when the bound was reached first.
inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    platform::serveGuiJobs();
    QThread::msleep(1);
  }
  return true;
}

}  // namespace testsupport
