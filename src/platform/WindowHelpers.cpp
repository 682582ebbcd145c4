/*
 * Colour, palette, modifier, placement and tag helpers that keep no state of their own; those
 * taking a widget or object pointer do nothing, or return 0, when it is null.
 */
#include "platform/WindowHelpers.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

#include <algorithm>

namespace platform {

QColor colourFromBgr(quint32 bgr) {
  // The top byte is ignored: 0x000080FF gives red 255, green 128, blue 0.
  return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

quint32 bgrFromColour(const QColor& colour) {
  // Alpha is dropped, so a translucent colour comes back opaque from colourFromBgr.
  return quint32(colour.red()) | (quint32(colour.green()) << 8) | (quint32(colour.blue()) << 16);
}

QColor loweredColour(const QColor& colour, int amount) {
  return QColor(std::max(0, colour.red() - amount), std::max(0, colour.green() - amount),
                std::max(0, colour.blue() - amount));
}

QColor buttonFaceColour() { return QApplication::palette().color(QPalette::Active, QPalette::Button); }

void setBackgroundColour(QWidget* widget, const QColor& colour) {
  if (!widget) return;
  // A palette set anew restyles and repaints the widget even when it shows
  // the same colour.
  if (widget->autoFillBackground() && widget->palette().isBrushSet(widget->palette().currentColorGroup(), QPalette::Window) &&
      widget->palette().color(QPalette::Window) == colour)
    return;
  // Changing a copy of the present palette keeps the widget's other colour roles.
  QPalette pal = widget->palette();
  pal.setColor(QPalette::Window, colour);
  widget->setPalette(pal);
  // A child widget does not paint its Window colour by itself without this flag.
  widget->setAutoFillBackground(true);
}

bool modifiersAre(Qt::KeyboardModifiers held, Qt::KeyboardModifiers wanted) {
  const Qt::KeyboardModifiers mask =
      Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
  return (held & mask) == (wanted & mask);
}

void centreOver(QWidget* window, const QWidget* over) {
  if (!window || !over) return;
  // Both sizes include the window frame: with over at left 100 and 801 wide, a window 300 wide
  // gets x = 100 + 400 - 150 = 350.
  const QRect o = over->frameGeometry();
  const QSize own = window->frameGeometry().size();
  // Integer division truncates toward zero, as the halves must.
  window->move(o.left() + o.width() / 2 - own.width() / 2, o.top() + o.height() / 2 - own.height() / 2);
}

void flashWindow(QWidget* window) {
  if (window) QApplication::alert(window, 500);
}

int tagOf(const QObject* object) { return object ? object->property("Tag").toInt() : 0; }

void setTag(QObject* object, int tag) {
  if (object) object->setProperty("Tag", tag);
}

}  // namespace platform
