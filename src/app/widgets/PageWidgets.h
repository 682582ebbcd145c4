#pragma once
// Small widget helpers shared by the printer, counters and service pages: colours
// given as 0x00BBGGRR words, the tick and arrow pictures of their menus and
// row buttons, and the mode buttons that lie on a coloured shape.
#include "app/widgets/WindowColours.h"
#include "platform/WindowHelpers.h"

#include <QColor>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QToolButton>
#include <QWidget>

#include <functional>

namespace pagewidgets {

// The height of a row of the pages' tables (printers, counters).
inline constexpr int kRowHeight = 21;

// The look of the row buttons that lie over their labels: no panel and no
// frame in any state, only their picture or text. One style object serves
// every such button; a style sheet per button would be parsed and applied
// for each of the hundreds of them the pages create at start.
QStyle* flatButtonStyle();

// A frame of a solid colour around a see-through inside, that lets the mouse
// through (the layout view's markers).
class FrameBox : public QWidget {
 public:
  FrameBox(QWidget* parent, const QColor& colour, int width);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor colour_;
  int width_;
};

using wincolour::bgr;

// A widget under the object name the language file and the tests find it by.
template <typename T>
T* named(QWidget* parent, const QString& name) {
  auto* w = new T(parent);
  w->setObjectName(name);
  return w;
}

inline QToolButton* button(QWidget* parent, const QString& name, const QString& caption) {
  auto* b = named<QToolButton>(parent, name);
  b->setText(caption);
  return b;
}

inline QLabel* label(QWidget* parent, const QString& name, const QString& caption) {
  auto* l = named<QLabel>(parent, name);
  l->setText(caption);
  return l;
}

inline void setLabelColour(QLabel* l, quint32 colour) {
  // Rows are refreshed many times a second: a colour that is already shown
  // costs nothing (a new palette would restyle and repaint the label).
  const QVariant shown = l->property("Colour");
  if (shown.isValid() && shown.toUInt() == colour && l->autoFillBackground() &&
      l->palette().color(QPalette::Window) == bgr(colour))
    return;
  platform::setBackgroundColour(l, bgr(colour));
  l->setProperty("Colour", colour);
}

inline QPixmap drawnPixmap(const std::function<void(QPainter&)>& draw) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing, false);
  draw(p);
  return pm;
}

inline QPixmap tickPixmap(bool ticked) {
  return drawnPixmap([ticked](QPainter& p) {
    p.setPen(Qt::black);
    p.drawRect(2, 2, 11, 11);
    if (ticked) {
      p.drawLine(4, 8, 7, 11);
      p.drawLine(7, 11, 12, 4);
    }
  });
}

inline QPixmap arrowPixmap() {
  return drawnPixmap([](QPainter& p) {
    p.setPen(Qt::black);
    p.setBrush(Qt::black);
    const QPoint tri[3] = {QPoint(4, 6), QPoint(12, 6), QPoint(8, 10)};
    p.drawPolygon(tri, 3);
  });
}

// A button over its coloured shape.
inline QToolButton* shapedButton(QWidget* parent, const char* shapeName, const char* name, const QString& caption,
                                 QWidget*& shape) {
  shape = new QWidget(parent);
  shape->setObjectName(QString::fromLatin1(shapeName));
  shape->setAutoFillBackground(true);
  platform::setBackgroundColour(shape, platform::buttonFaceColour());
  auto* l = new QHBoxLayout(shape);
  l->setContentsMargins(3, 3, 3, 3);
  auto* b = new QToolButton(shape);
  b->setObjectName(QString::fromLatin1(name));
  b->setText(caption);
  b->setAutoRaise(true);
  b->setMinimumSize(48, 28);
  l->addWidget(b);
  return b;
}

inline QLabel* newLabel(QWidget* parent, const QString& name, const QString& text = QString()) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  return l;
}

}  // namespace pagewidgets
