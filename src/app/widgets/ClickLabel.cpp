/*
 * Turns mouse presses, entering and leaving into signals that other objects can connect to.
 */
#include "app/widgets/ClickLabel.h"

#include <QMouseEvent>

ClickLabel::ClickLabel(const char* name, QWidget* parent) : QLabel(parent) {
  setObjectName(QString::fromLatin1(name));
  setAlignment(Qt::AlignCenter);
}

void ClickLabel::mousePressEvent(QMouseEvent* event) {
  emit pressed(event->button());
  // An accepted press is not passed on to the parent widget.
  event->accept();
}

void ClickLabel::enterEvent(QEnterEvent* event) {
  QLabel::enterEvent(event);
  emit entered();
}

void ClickLabel::leaveEvent(QEvent* event) {
  QLabel::leaveEvent(event);
  emit left();
}
