#pragma once
// A label that reports mouse presses, and the mouse entering and leaving it
// (the status panels and the "+"/"-" labels of the status bar).
#include <QLabel>

class ClickLabel : public QLabel {
  Q_OBJECT
 public:
  explicit ClickLabel(const char* name, QWidget* parent);

 signals:
  void pressed(Qt::MouseButton button);
  void entered();
  void left();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
};
