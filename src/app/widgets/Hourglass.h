#pragma once
// The wait cursor for the time of a scope (none when `on` is false).
#include <QGuiApplication>

class Hourglass {
 public:
  explicit Hourglass(bool on = true) : on_(on) {
    if (on_) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~Hourglass() {
    if (on_) QGuiApplication::restoreOverrideCursor();
  }
  Hourglass(const Hourglass&) = delete;
  Hourglass& operator=(const Hourglass&) = delete;

 private:
  bool on_;
};
