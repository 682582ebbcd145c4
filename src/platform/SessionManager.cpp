#include "platform/SessionManager.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QPointer>
#include <QSocketNotifier>

#include <X11/ICE/ICElib.h>
// libICE's words for its types, taken back: they clash with Qt's names in
// whatever is compiled after this file.
#undef Bool
#undef Status
#undef True
#undef False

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

// The session manager killed or crashed breaks the link, and libICE's own
// handler of a broken link exits the process: the display-loss end, with
// the display and the user still there. A broken link is no end of the
// session. The link's reading is then told of the error instead, the
// program goes on without a session manager, and its own close, a signal or
// the display going still end it as before. libICE ignores every later read
// and write of that link, so Qt's own close of it at the program's end
// writes nothing to the dead socket.
IceIOErrorHandler gPreviousIOErrorHandler = nullptr;
void onIceIOError(IceConn conn);

class SessionEndFilter : public QObject {
 public:
  SessionEndFilter(std::function<void()> callback, QObject* parent)
      : QObject(parent), callback_(std::move(callback)) {
    setObjectName(QStringLiteral("SessionManagerEnd"));
  }

  // Whether the broken link is the session manager's, met while reading it.
  bool takeBrokenLink(IceConn conn) {
    if (!readingLink_ || IceConnectionNumber(conn) != linkSocket_) return false;
    linkBroken_ = true;
    return true;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::SockAct: {
        if (readingLink_ || !isSessionManagerLink(watched)) return false;
        QPointer<QSocketNotifier> notifier = static_cast<QSocketNotifier*>(watched);
        readingLink_ = true;
        linkSocket_ = notifier->socket();
        linkBroken_ = false;
        watched->event(event);
        readingLink_ = false;
        // A dead socket stays readable: read again and again, it would keep
        // the program busy for ever. Qt still holds the link and closes it
        // at its own end.
        if (linkBroken_ && notifier) notifier->setEnabled(false);
        return true;
      }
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
  qintptr linkSocket_ = -1;
  bool linkBroken_ = false;
  bool ending_ = false;
};

SessionEndFilter* gFilter = nullptr;

// Returning marks the link broken: libICE's message handling then returns
// an I/O error to Qt, which lets it be. Any other ICE link's break goes to
// the handler that was there before.
void onIceIOError(IceConn conn) {
  if (gFilter && gFilter->takeBrokenLink(conn)) return;
  if (gPreviousIOErrorHandler) gPreviousIOErrorHandler(conn);
}

}  // namespace

bool OnSessionManagerEnd(std::function<void()> callback) {
  QCoreApplication* app = QCoreApplication::instance();
  if (gFilter || !app) return false;
  gFilter = new SessionEndFilter(std::move(callback), app);
  QObject::connect(gFilter, &QObject::destroyed, [] { gFilter = nullptr; });
  app->installEventFilter(gFilter);
  // Set once per process: a later application object finds it in place.
  const IceIOErrorHandler previous = IceSetIOErrorHandler(onIceIOError);
  if (previous != onIceIOError) gPreviousIOErrorHandler = previous;
  return true;
}

}  // namespace platform
