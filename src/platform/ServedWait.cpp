#include "platform/ServedWait.h"

#include "platform/GuiDispatch.h"
#include "platform/MessageService.h"
#include "platform/WorkerThread.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <thread>
#include <vector>

namespace platform {
namespace {

// How often a served wait looks at its condition: short against the waits
// it serves (a thread's last step), long enough to cost nothing.
constexpr int kServedWaitLookMs = 5;

bool isUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::Close:
      return true;
    default:
      return false;
  }
}

// A box (a modal window) or a menu or list opened from one.
bool takesAnswer(const QWindow* window) {
  if (window->modality() != Qt::NonModal || window->type() == Qt::Popup) return true;
  for (const QWidget* w : QApplication::topLevelWidgets())
    if (w->windowHandle() == window) return w->isModal() || w->windowType() == Qt::Popup;
  return false;
}

// The windows on screen when each running served wait or held command
// began (and for a held command those it shows meanwhile); input aimed at
// any of them is dropped while one of those runs.
class InputHold : public QObject {
 public:
  static InputHold& instance() {
    // Owned by the application object once made, so that it goes with it.
    static QPointer<InputHold> hold;
    if (!hold) {
      hold = new InputHold;
      if (QCoreApplication* app = QCoreApplication::instance()) hold->setParent(app);
    }
    return *hold;
  }

  // later: the windows shown meanwhile are held too, but for a box (a
  // modal window) and the menus and lists that open from one.
  void push(bool later = false) {
    Level level;
    level.later = later;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->windowHandle()) level.shown.emplace_back(w->windowHandle());
    for (QWindow* w : QGuiApplication::topLevelWindows())
      if (w->isVisible()) level.shown.emplace_back(w);
    // First among the application's filters, so that no other one (a
    // window's key preview) acts on what is dropped. It stays installed:
    // installed again while first, it changes nothing in the list that Qt
    // may be walking for the event being handled now.
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
    levels_.push_back(std::move(level));
  }

  void pop() { levels_.pop_back(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (levels_.empty()) return false;
    QWindow* target = nullptr;
    if (event->type() == QEvent::Shortcut) {
      // A shortcut is served before its key reaches any window, and comes
      // as the program's own event: it belongs to the window the key went to.
      target = QGuiApplication::focusWindow();
    } else {
      // Otherwise only what comes from the user (the window system): a close
      // or a key that the program sends itself meanwhile goes through.
      if (!event->spontaneous() || !isUserInput(event->type())) return false;
      target = qobject_cast<QWindow*>(watched);
      if (auto* w = qobject_cast<QWidget*>(watched)) target = w->window()->windowHandle();
    }
    if (!target || !held(target, event->type())) return false;
    event->ignore();
    return true;
  }

 private:
  bool held(const QWindow* window, QEvent::Type type) const {
    for (const auto& level : levels_) {
      for (const auto& w : level.shown)
        if (w == window) return true;
      // A window shown meanwhile is the command's own, and the command
      // closes it itself: a window's close comes as the window system's.
      if (level.later && type != QEvent::Close && !takesAnswer(window)) return true;
    }
    return false;
  }

  struct Level {
    std::vector<QPointer<QWindow>> shown;
    bool later = false;
  };
  std::vector<Level> levels_;
};

struct HoldScope {
  HoldScope() { InputHold::instance().push(); }
  ~HoldScope() { InputHold::instance().pop(); }
  HoldScope(const HoldScope&) = delete;
  HoldScope& operator=(const HoldScope&) = delete;
};

}  // namespace

ServedWaitEnd WaitServingWindow(const std::function<bool()>& done, int timeoutMs) {
  if (done()) return ServedWaitEnd::Done;
  const QDeadlineTimer deadline =
      timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs);
  if (!isGuiThread() || !qobject_cast<QApplication*>(QCoreApplication::instance())) {
    for (;;) {
      if (isGuiThread()) serveGuiJobs();
      if (done()) return ServedWaitEnd::Done;
      if (deadline.hasExpired()) return ServedWaitEnd::TimedOut;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // Once the end has begun nothing is waited for on the window thread: the
  // end's own bounded wait takes the threads over.
  if (MessageBoxesEnded()) return ServedWaitEnd::ProgramEnds;

  HoldScope hold;
  QEventLoop loop;
  bool cameToAnEnd = false;
  QTimer look;
  look.setInterval(kServedWaitLookMs);
  QObject::connect(&look, &QTimer::timeout, &loop, [&] {
    serveGuiJobs();
    if (done() || deadline.hasExpired()) {
      cameToAnEnd = true;
      loop.quit();
    }
  });
  look.start();
  // A loop that ends without being asked to here was ended by the program's
  // end (every loop of the thread is told to end); one started after that
  // request returns at once.
  loop.exec();
  look.stop();
  if (!cameToAnEnd) return done() ? ServedWaitEnd::Done : ServedWaitEnd::ProgramEnds;
  return done() ? ServedWaitEnd::Done : ServedWaitEnd::TimedOut;
}

ServedWaitEnd WaitForThreadServingWindow(WorkerThread& thread, int timeoutMs) {
  if (QThread::currentThread() == &thread) return ServedWaitEnd::TimedOut;
  if (!isGuiThread()) return thread.WaitFor(timeoutMs) ? ServedWaitEnd::Done : ServedWaitEnd::TimedOut;
  // A thread that frees itself may be deleted by the events served here.
  const QPointer<WorkerThread> alive(&thread);
  return WaitServingWindow([&alive] { return !alive || alive->wait(QDeadlineTimer(0)); }, timeoutMs);
}

HeldInput::HeldInput() {
  if (!isGuiThread() || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  InputHold::instance().push(true);
  held_ = true;
}

HeldInput::~HeldInput() {
  if (!held_) return;
  // A wait meanwhile that served all but the user's input left it waiting:
  // taken now, while the hold still drops it, it is never served after.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  InputHold::instance().pop();
}

}  // namespace platform
