#pragma once
// Key preview for a window: the handler sees every key pressed anywhere in
// the window before the focused control, exactly once, and never takes it
// away from that control.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <Qt>

#include <deque>
#include <functional>

namespace platform {

class KeyPreview : public QObject {
  Q_OBJECT
 public:
  using Handler = std::function<void(int key, Qt::KeyboardModifiers modifiers)>;
  // Lives as long as the window (it is its child).
  KeyPreview(QWidget* window, Handler handler);
  ~KeyPreview() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
  Handler handler_;
  // The presses lately seen, to know each again while it travels to the
  // parents. More than one can be on its way at once: a handler that opens a
  // modal window runs an event loop in which the next press is delivered
  // whole before the one that opened it goes on to the parents.
  struct Seen {
    const QEvent* event = nullptr;
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    quint64 timestamp = 0;
    bool autoRepeat = false;
    QPointer<QWidget> receiver;
  };
  static constexpr int kSeenKept = 16;
  std::deque<Seen> seen_;  // newest first
};

// Ctrl+P (exactly Ctrl) and F1 (no modifier) for a dialog.
void InstallDialogKeys(QWidget* dialog, std::function<void()> onCtrlP, std::function<void()> onF1);

}  // namespace platform
