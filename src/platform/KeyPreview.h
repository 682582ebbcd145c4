#pragma once
// Key preview for a window: the handler sees every key pressed anywhere in
// the window before the focused control, exactly once, and never takes it
// away from that control; none while the window is disabled.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <Qt>

#include <deque>
#include <functional>

class QKeyEvent;

namespace platform {

class KeyPreview : public QObject {
  Q_OBJECT
 public:
  using Handler = std::function<void(int key, Qt::KeyboardModifiers modifiers)>;
  // Lives as long as the window (it is its child).
  KeyPreview(QWidget* window, Handler handler);
  ~KeyPreview() override;

  // While held() answers true, the keys the operator presses in the window
  // wait instead of acting (neither the handler nor the focused control nor
  // a shortcut sees them); once it answers false they are delivered one
  // after the other in the order pressed, each as if it had just been
  // pressed. A key that opens a window (a dialog, a menu) makes the rest
  // wait until that window is shown, and they go to it; when none shows
  // within a bound they go where the focus is. Asked on every key and
  // every 10 ms while keys wait. Keys a program sends itself are never held.
  void HoldWhile(std::function<bool()> held);
  // Keys waiting now.
  int WaitingKeys() const { return int(waiting_.size()); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool hold(QKeyEvent* ke);
  void deliverWaiting();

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

  struct Waiting {
    bool press = true;
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    QString text;
    bool autoRepeat = false;
    ushort count = 1;
  };
  std::function<bool()> held_;
  std::deque<Waiting> waiting_;
  // A tick is queued (each is a timer of its own: the tick that delivers a
  // key opening a modal window is still running inside that window's loop,
  // and a timer whose tick runs does not fire again in there).
  bool tickQueued_ = false;
  void queueTick();
  // Above 0 while a waiting key is being delivered (its delivery can open a
  // modal window whose loop delivers the next one meanwhile).
  int delivering_ = 0;
  // From the first waiting key handed over to the last.
  bool replaying_ = false;
  // The window on top (a menu, else a modal window) when the delivery of
  // the waiting keys began: keys meant for the window go elsewhere only
  // when one of them has opened another.
  QPointer<QWidget> topBeforeDelivery_;
  // The window on top before the last key went out, and since when it is out.
  QPointer<QWidget> topBeforeLastKey_;
  qint64 lastKeyAtMs_ = 0;
};

// Ctrl+P (exactly Ctrl) and F1 (no modifier) for a dialog.
void InstallDialogKeys(QWidget* dialog, std::function<void()> onCtrlP, std::function<void()> onF1);

}  // namespace platform
