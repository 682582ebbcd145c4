#include "platform/KeyPreview.h"

#include "platform/WindowHelpers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace platform {

KeyPreview::KeyPreview(QWidget* window, Handler handler)
    : QObject(window), window_(window), handler_(std::move(handler)) {
  qApp->installEventFilter(this);
}

KeyPreview::~KeyPreview() {
  if (qApp) qApp->removeEventFilter(this);
}

bool KeyPreview::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w || w->window() != window_) return false;
  if (type == QEvent::KeyRelease) return false;
  auto* ke = static_cast<QKeyEvent*>(event);
  // A key the focused control ignores travels up to its parents as the same
  // event. The address alone does not tell that apart from the next press: a
  // keyboard sends Ctrl as a press of its own, and the letter that follows
  // may well be delivered in the same place. The same press is the same
  // event, with the same key, going to a parent of where it was seen.
  for (Seen& s : seen_) {
    const bool travelling = ke == s.event && ke->key() == s.key && ke->modifiers() == s.modifiers &&
                            ke->timestamp() == s.timestamp && ke->isAutoRepeat() == s.autoRepeat && s.receiver &&
                            w != s.receiver && w->isAncestorOf(s.receiver);
    if (travelling) {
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
