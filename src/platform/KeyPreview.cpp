#include "platform/KeyPreview.h"

#include "platform/SteadyClock.h"
#include "platform/WindowHelpers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qtguiglobal.h>

// QtGui's entry for a key as the window system reports it: the key goes
// through the shortcuts and mnemonics first, then to the focused control of
// the window, exactly as one from the keyboard. (QtTest feeds its keys here.)
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString& text, bool autorep, ushort count);

namespace platform {

KeyPreview::KeyPreview(QWidget* window, Handler handler)
    : QObject(window), window_(window), handler_(std::move(handler)) {
  qApp->installEventFilter(this);
}

KeyPreview::~KeyPreview() {
  if (qApp) qApp->removeEventFilter(this);
}

namespace {

// How long the keys behind one that opened a window wait for it to show.
constexpr qint64 kOpenedWindowWaitMs = 3000;

// The window keys go to: an open menu, else the modal window on top.
QWidget* topWindow() {
  if (QWidget* popup = QApplication::activePopupWidget()) return popup;
  return QApplication::activeModalWidget();
}

// Shown: mapped, and for a window that takes the focus, holding it.
bool shownForKeys(QWidget* w) {
  QWindow* handle = w->windowHandle();
  if (!w->isVisible() || !handle || !handle->isExposed()) return false;
  return w->windowType() == Qt::Popup || QGuiApplication::focusWindow() == handle;
}

}  // namespace

void KeyPreview::HoldWhile(std::function<bool()> held) { held_ = std::move(held); }

void KeyPreview::queueTick() {
  if (tickQueued_) return;
  tickQueued_ = true;
  QTimer::singleShot(10, this, [this] {
    tickQueued_ = false;
    deliverWaiting();
  });
}

bool KeyPreview::hold(QKeyEvent* ke) {
  if (delivering_ > 0) return false;
  // A shortcut override is sent (not always as spontaneous) only for a key
  // on its way from the keyboard; a key event a program sends itself acts.
  if (ke->type() != QEvent::ShortcutOverride && !ke->spontaneous()) return false;
  // Once keys wait, every later one waits behind them, so the order holds
  // even in the moment the hold ends.
  if (waiting_.empty() && !(held_ && held_())) return false;
  if (ke->type() == QEvent::ShortcutOverride) {
    // Taken as the focused control's own: the shortcut (a button's mnemonic)
    // is not tried now, but when the press is delivered.
    ke->accept();
    return true;
  }
  waiting_.push_back({ke->type() == QEvent::KeyPress, ke->key(), ke->modifiers(), ke->text(), ke->isAutoRepeat(),
                      ushort(ke->count())});
  queueTick();
  return true;
}

void KeyPreview::deliverWaiting() {
  if (waiting_.empty()) {
    replaying_ = false;
    return;
  }
  if (!replaying_) {
    if (held_ && held_()) {
      queueTick();
      return;
    }
    replaying_ = true;
    topBeforeDelivery_ = topWindow();
    topBeforeLastKey_ = topBeforeDelivery_;
  }
  // The key before opened a window: the next ones are typed into it, so
  // they wait until it shows (a dialog is mapped a moment after it opens).
  QWidget* top = topWindow();
  const bool opened = top && top != topBeforeLastKey_;
  if (opened && !shownForKeys(top) && steadyNowMs() - lastKeyAtMs_ < kOpenedWindowWaitMs) {
    queueTick();
    return;
  }
  QWindow* target = nullptr;
  if (top && top != topBeforeDelivery_) {
    // Opened by a key before: there (mapped, if not yet given the focus),
    // or where the focus went if it never showed.
    QWindow* handle = top->windowHandle();
    target = top->isVisible() && handle && handle->isExposed() ? handle : QGuiApplication::focusWindow();
  }
  if (!target) target = window_->windowHandle();
  if (!target) {
    // No window to take the key yet: try again, as for a window not shown.
    queueTick();
    return;
  }
  // One key a tick, the next tick queued first: a key that opens a modal
  // window runs its loop inside this call, and the next one is delivered
  // from that loop.
  const Waiting k = waiting_.front();
  waiting_.pop_front();
  if (waiting_.empty()) replaying_ = false;
  else queueTick();
  topBeforeLastKey_ = top;
  lastKeyAtMs_ = steadyNowMs();
  ++delivering_;
  struct Done {
    int& n;
    ~Done() { --n; }
  } done{delivering_};
  qt_handleKeyEvent(target, k.press ? QEvent::KeyPress : QEvent::KeyRelease, k.key, k.modifiers, k.text,
                    k.autoRepeat, k.count);
}

bool KeyPreview::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) return false;
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w || w->window() != window_) return false;
  auto* ke = static_cast<QKeyEvent*>(event);
  // A release ends its press's delivery: a press met later at the same
  // address, with the same key and time (a synthetic one has none), is the
  // next press, not the former one met again. A release later than its
  // press can come while the press is still on its way to the parents (a
  // command it runs lets the window system's events through): the press is
  // still known there, and a next press would come later than the release,
  // so it is never taken for the former one.
  if (type == QEvent::KeyRelease)
    std::erase_if(seen_, [ke](const Seen& s) { return s.key == ke->key() && s.timestamp == ke->timestamp(); });
  if (hold(ke)) return true;
  if (type != QEvent::KeyPress) return false;
  // A disabled window takes no keys (a command that runs disabled it): the
  // application's filter still sees them, but they act on nothing.
  if (!window_->isEnabled()) return false;
  // A key the focused control ignores travels up to its parents as the same
  // event. The address alone does not tell that apart from the next press: a
  // keyboard sends Ctrl as a press of its own, and the letter that follows
  // may well be delivered in the same place. The same press is the same
  // event, with the same key, going to a parent of where it was seen.
  for (Seen& s : seen_) {
    const bool same = ke == s.event && ke->key() == s.key && ke->modifiers() == s.modifiers &&
                      ke->timestamp() == s.timestamp && ke->isAutoRepeat() == s.autoRepeat && s.receiver;
    // Met again where it was last seen: the application's filters changed
    // while the handler ran (a hold of the input installs one), and Qt
    // calls this filter once more for the same delivery.
    if (same && w == s.receiver) return false;
    if (same && w->isAncestorOf(s.receiver)) {
      s.receiver = w;
      return false;
    }
  }
  // Two live events never share an address: one seen before at this address
  // has been delivered and is gone.
  std::erase_if(seen_, [ke](const Seen& s) { return s.event == ke; });
  seen_.push_front({ke, ke->key(), ke->modifiers(), ke->timestamp(), ke->isAutoRepeat(), w});
  if (int(seen_.size()) > kSeenKept) seen_.pop_back();
  if (handler_) handler_(ke->key(), ke->modifiers());
  return false;
}

void InstallDialogKeys(QWidget* dialog, std::function<void()> onCtrlP, std::function<void()> onF1) {
  new KeyPreview(dialog, [onCtrlP = std::move(onCtrlP), onF1 = std::move(onF1)](int key, Qt::KeyboardModifiers m) {
    if (key == Qt::Key_P && modifiersAre(m, Qt::ControlModifier) && onCtrlP) onCtrlP();
    else if (key == Qt::Key_F1 && modifiersAre(m, Qt::NoModifier) && onF1) onF1();
  });
}

}  // namespace platform
