#pragma once
// The designer canvas on screen: paints a print-text frame as its form lays
// it out (number strip, canvas, raster, crosshair, elements, cover,
// protection) and hands mouse clicks and moves to the frame's handlers,
// addressed to the topmost control under the mouse that takes clicks.
#include <QPoint>
#include <QString>
#include <QWidget>

#include "model/DrucktextUnit.h"

class DrucktextView : public QWidget {
  Q_OBJECT
 public:
  // The frame is borrowed and must outlive the view. A frame without an
  // editor link gets the editor's default texts and barcode reset.
  explicit DrucktextView(TFrame_Drucktext* frame, QWidget* parent = nullptr);

  TFrame_Drucktext* Frame() const { return frame_; }

  // What lies under a point of the view, topmost first among the controls
  // that take clicks.
  struct Hit {
    QString Component;        // e.g. "Image_Schutz", "Image_Objekt07", "Panel_Hintergrund"; "" for none
    TImage* Element = nullptr;  // the element image when Component names one
    QPoint Local;             // position in the control's own coordinates
    drucktext::TCursor Cursor = drucktext::crDefault;
  };
  Hit HitAt(const QPoint& pos) const;
  // The view position of canvas pixel (0, 0).
  QPoint CanvasOrigin() const;
  // The frame changed from outside: take its size again and repaint.
  void Refresh();

  static Qt::CursorShape ToCursorShape(drucktext::TCursor cursor);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void afterHandler();
  TFrame_Drucktext* frame_;
};
