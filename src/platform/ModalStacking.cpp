#include "platform/ModalStacking.h"

#include <QApplication>
#include <QGuiApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdint>
#include <dlfcn.h>

namespace platform {
namespace {

// Qt's raise does not restack a top-level window on X when no window
// manager runs; the request goes to the server directly through the xcb
// library the X platform has already loaded (nothing to link, and nothing
// happens on other platforms).
void raiseOnServer(QWidget* w) {
  w->raise();
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection() || !w->windowHandle()) return;
  static void* lib = dlopen("libxcb.so.1", RTLD_NOW | RTLD_NOLOAD);
  if (!lib) return;
  struct Cookie {
    unsigned int sequence;
  };
  using Configure = Cookie (*)(void*, std::uint32_t, std::uint16_t, const void*);
  using Flush = int (*)(void*);
  static auto configure = reinterpret_cast<Configure>(dlsym(lib, "xcb_configure_window"));
  static auto flush = reinterpret_cast<Flush>(dlsym(lib, "xcb_flush"));
  if (!configure || !flush) return;
  const std::uint16_t kStackMode = 64;   // XCB_CONFIG_WINDOW_STACK_MODE
  const std::uint32_t kAbove[] = {0};    // XCB_STACK_MODE_ABOVE
  configure(x11->connection(), std::uint32_t(w->winId()), kStackMode, kAbove);
  flush(x11->connection());
}

bool isModalWindow(const QWidget* w) { return w->isWindow() && w->windowModality() != Qt::NonModal; }

class ModalStacker : public QObject {
 public:
  explicit ModalStacker(QWidget* main) : QObject(main), main_(main) { qApp->installEventFilter(this); }
  ~ModalStacker() override {
    if (qApp) qApp->removeEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A window that is mapped or uncovered may now lie above the modal one.
    if (event->type() == QEvent::Expose && watched->isWindowType()) {
      // Menus, drop-down lists and tool tips belong above the modal window.
      const Qt::WindowType type = static_cast<QWindow*>(watched)->type();
      if (type != Qt::Popup && type != Qt::ToolTip && QApplication::activeModalWidget()) scheduleRestack();
      return false;
    }
    if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    if (!w->isWindow() || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip) return false;
    if (isModalWindow(w) && w != main_) adopt(w);
    scheduleRestack();
    return false;
  }

 private:
  // The window the operator worked in when the modal one opened.
  QWidget* opener(QWidget* w) const {
    if (QWidget* p = w->parentWidget()) return p->window();
    QWidget* active = QApplication::activeWindow();
    if (active && active != w && active->isVisible()) return active;
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != w && modal->isVisible()) return modal;
    return main_ && main_->isVisible() ? main_.data() : nullptr;
  }

  void adopt(QWidget* w) {
    QWidget* by = opener(w);
    if (!by && main_) by = main_;
    if (!by || by == w) return;
    // Shown before its opener has a native window: create it, so the link
    // can be made now.
    if (!by->windowHandle()) by->winId();
    if (!w->windowHandle()) w->winId();
    QWindow* own = w->windowHandle();
    if (own && !own->transientParent() && by->windowHandle() != own) own->setTransientParent(by->windowHandle());
    if (qobject_cast<QMessageBox*>(w) && by->isVisible()) {
      // A box belongs over the window it speaks about, not in the screen's
      // centre; its size is final only after its own show handling.
      QPointer<QWidget> box(w);
      QPointer<QWidget> over(by);
      QTimer::singleShot(0, this, [box, over] {
        if (!box || !over || !box->isVisible()) return;
        const QRect o = over->frameGeometry();
        const QSize s = box->frameGeometry().size();
        box->move(o.left() + (o.width() - s.width()) / 2, o.top() + (o.height() - s.height()) / 2);
      });
    }
  }

  void scheduleRestack() {
    if (pending_) return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] { restack(); });
  }

  // Only the innermost modal window is raised: raising one already on top
  // uncovers nothing, so this settles at once.
  void restack() {
    pending_ = false;
    QWidget* top = QApplication::activeModalWidget();
    if (!top || !top->isVisible() || QApplication::activePopupWidget()) return;
    raiseOnServer(top);
    if (QApplication::activeWindow() != top) top->activateWindow();
  }

  QPointer<QWidget> main_;
  bool pending_ = false;
};

}  // namespace

void KeepModalWindowsOnTop(QWidget* mainWindow) {
  if (mainWindow) new ModalStacker(mainWindow);
}

}  // namespace platform
