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

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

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
// session. libICE meets it in a read of the link or in a write, which Qt
// makes while reading the link (its answer to a save) or not (its setup of
// the link at the start, its close at the end); in every case the handler
// below only notes the link, libICE then ignores every later read and write
// of it, and the call that met it returns an I/O error, which Qt lets be.
// The program goes on without a session manager; its own close, a signal or
// the display going still end it as before. Qt's XSMP is the only user of
// ICE in this program, so every ICE link is the session manager's: none is
// left to libICE's handler. (The write's SIGPIPE is kept from ending the
// process where signals are set, see TerminationSignals.)
//
// The sockets of the links found broken, on the GUI thread, where Qt speaks
// XSMP. A broken link keeps its socket until Qt closes it at its own end
// (or libSM at once, when the link broke in its setup: Qt then reads none).
std::vector<qintptr> gBrokenLinks;

bool isBrokenLink(qintptr socket) {
  return std::find(gBrokenLinks.begin(), gBrokenLinks.end(), socket) != gBrokenLinks.end();
}

void onIceIOError(IceConn conn) {
  const qintptr socket = IceConnectionNumber(conn);
  if (!isBrokenLink(socket)) gBrokenLinks.push_back(socket);
}

class SessionEndFilter : public QObject {
 public:
  SessionEndFilter(std::function<void()> callback, QObject* parent)
      : QObject(parent), callback_(std::move(callback)) {
    setObjectName(QStringLiteral("SessionManagerEnd"));
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::SockAct: {
        if (readingLink_ || !isSessionManagerLink(watched)) return false;
        QPointer<QSocketNotifier> notifier = static_cast<QSocketNotifier*>(watched);
        const qintptr socket = notifier->socket();
        if (!isBrokenLink(socket)) {
          readingLink_ = true;
          watched->event(event);
          readingLink_ = false;
        }
        // A dead socket stays readable: read again and again, it would keep
        // the program busy for ever. Qt still holds the link and closes it
        // at its own end.
        if (notifier && isBrokenLink(socket)) notifier->setEnabled(false);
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
  GoOnWithoutSessionManagerWhenItBreaks();
  return true;
}

// Set once per process: a later application object finds it in place.
void GoOnWithoutSessionManagerWhenItBreaks() { IceSetIOErrorHandler(onIceIOError); }

}  // namespace platform
