#include "platform/SessionManager.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QSocketNotifier>

#include <cstring>
#include <utility>

namespace platform {
namespace {

// Qt on X11 speaks XSMP through libSM and turns the session manager's "Die"
// into the very Quit event that QCoreApplication::quit() sends (both go
// through the platform's termination request). QApplication answers that
// event by closing every window: a window that asks, asks, and one that
// refuses (the main window with an unsaved group) drops the quit for good.
//
// The program's own quit (the main window's accepted close) must keep that
// way, so a Quit is the session's end only while the session manager's link
// is being read: Qt reads it in the slot of a socket notifier that belongs
// to its QSmSocketReceiver, and libSM calls the Die handler from there. The
// filter delivers that notifier's activation itself, so that it knows where
// the reading begins and ends.
constexpr const char* kLinkReader = "QSmSocketReceiver";

class SessionEndFilter : public QObject {
 public:
  SessionEndFilter(std::function<void()> callback, QObject* parent)
      : QObject(parent), callback_(std::move(callback)) {
    setObjectName(QStringLiteral("SessionManagerEnd"));
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::SockAct:
        if (readingLink_ || !isSessionManagerLink(watched)) return false;
        readingLink_ = true;
        watched->event(event);
        readingLink_ = false;
        return true;
      case QEvent::Quit:
        if (!ending_ && !readingLink_) return false;
        // Once the end has begun, no quit request reaches the windows: a
        // refusing close must not keep the program in a session that is gone.
        event->accept();
        if (!ending_) {
          ending_ = true;
          // Run from the event loop, once libSM has left its message
          // handling, which is not made to be entered again.
          QMetaObject::invokeMethod(this, callback_, Qt::QueuedConnection);
        }
        return true;
      default:
        return false;
    }
  }

 private:
  static bool isSessionManagerLink(QObject* watched) {
    const auto* notifier = qobject_cast<QSocketNotifier*>(watched);
    const QObject* owner = notifier ? notifier->parent() : nullptr;
    return owner && std::strcmp(owner->metaObject()->className(), kLinkReader) == 0;
  }

  std::function<void()> callback_;
  bool readingLink_ = false;
  bool ending_ = false;
};

SessionEndFilter* gFilter = nullptr;

}  // namespace

bool OnSessionManagerEnd(std::function<void()> callback) {
  QCoreApplication* app = QCoreApplication::instance();
  if (gFilter || !app) return false;
  gFilter = new SessionEndFilter(std::move(callback), app);
  QObject::connect(gFilter, &QObject::destroyed, [] { gFilter = nullptr; });
  app->installEventFilter(gFilter);
  return true;
}

}  // namespace platform
