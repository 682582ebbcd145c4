#pragma once
// Helpers for driving the service dialogs without a modal loop: show the
// window, press a button, read the result.
#include "app/service/ServiceDialog.h"
#include "app/service/AccessLevel.h"
#include "app/service/UnitServiceModus.h"
#include "app/service/ServicePageUi.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

#include <gtest/gtest.h>

namespace dialogtest {

// Sets the access level for the scope (the level is program-wide).
class ScopedLevel {
 public:
  explicit ScopedLevel(int level) : old_(accesslevel::Current) {
    accesslevel::Current = level;
  }
  ~ScopedLevel() { accesslevel::Current = old_; }

 private:
  int old_;
};

// Shows the window as the service page would (not modally, so the test can
// act on it) and processes the show.
inline void open(ServiceDialog& d) {
  d.setResult(0);
  d.show();
  QApplication::processEvents();
}

// Presses OK; the window's result (0 when it stayed open).
inline int pressOk(ServiceDialog& d) {
  d.BitBtn_OK->click();
  QApplication::processEvents();
  return d.isVisible() ? 0 : d.result();
}

inline void key(QWidget* target, int key, Qt::KeyboardModifiers m = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, m);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, m);
  QApplication::sendEvent(target, &release);
  QApplication::processEvents();
}

}  // namespace dialogtest
