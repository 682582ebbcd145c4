/*
 * Paints a print-text frame in a widget and turns mouse positions into calls on the frame's
 * handlers. The frame holds all state; the view only borrows it and reads its geometry, visibility
 * and pictures at each paint and hit test. Painting goes from bottom to top and hit testing from
 * top to bottom over the same stacking order, so the two must be changed together. After a handler
 * has run, the view takes over a changed frame size or simply repaints.
 */
#include "editors/DrucktextView.h"

#include <QMouseEvent>
#include <QPainter>

#include "editors/BarcodeDefaults.h"
#include "platform/Fonts.h"

namespace {

// The element images' stacking, bottom to top, as the frame's form has it.
const std::array<int, TFrame_Drucktext::MaxElements>& elementZOrder() {
  static const auto order = [] {
    std::array<int, TFrame_Drucktext::MaxElements> o{};
    int i = 0;
    for (int block = 0; block < 6; ++block) {
      const int first = block * 5 + 1;
      // Even blocks run upwards and odd ones downwards: 1 to 5, then 10 to 6, then 11 to 15, then
      // 20 to 16 and so on. The loops write 30 numbers, so MaxElements must not be smaller.
      for (int k = 0; k < 5; ++k) o[i++] = block % 2 == 0 ? first + k : first + 4 - k;
    }
    return o;
  }();
  return order;
}

bool contains(int left, int top, int width, int height, const QPoint& p) {
  // Right and bottom edges are exclusive, so adjoining controls do not share a pixel and a control
  // of zero size is not hit.
  return p.x() >= left && p.y() >= top && p.x() < left + width && p.y() < top + height;
}

// Draws a picture whose transparent colour lets what lies below show.
void drawPicture(QPainter& painter, const TImage& im, int left, int top) {
  if (im.Picture.isNull()) return;
  if (!im.Transparent) {
    painter.drawImage(QPoint(left, top), im.Picture, QRect(0, 0, im.Width, im.Height));
    return;
  }
  QImage argb = im.Picture.convertToFormat(QImage::Format_ARGB32);
  // The alpha byte is masked off on both sides, so only the colour decides. A matching pixel
  // becomes 0, which is fully transparent in ARGB32.
  const QRgb key = drucktext::ToRgb(im.TransparentColor) & 0xFFFFFFu;
  bool any = false;
  for (int y = 0; y < argb.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(argb.scanLine(y));
    for (int x = 0; x < argb.width(); ++x) {
      if ((line[x] & 0xFFFFFFu) == key) line[x] = 0;
      else any = true;
    }
  }
  // A picture made up entirely of the transparent colour has nothing to show and is skipped.
  if (any) painter.drawImage(QPoint(left, top), argb, QRect(0, 0, im.Width, im.Height));
}

}  // namespace

DrucktextView::DrucktextView(TFrame_Drucktext* frame, QWidget* parent) : QWidget(parent), frame_(frame) {
  setObjectName(QStringLiteral("Frame_Drucktext"));
  // Without tracking, moves would arrive only while a button is held, and the cursor shape would
  // not follow the mouse.
  setMouseTracking(true);
  // Qt does not clear the background with this attribute, so paintEvent has to fill the whole
  // widget itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  if (frame_ && !frame_->EditorLink) frame_->EditorLink = &editors::DefaultEditorLink();
  Refresh();
}

QSize DrucktextView::sizeHint() const {
  return frame_ ? QSize(frame_->Width, frame_->Height) : QSize(558, 112);
}

QPoint DrucktextView::CanvasOrigin() const {
  if (!frame_) return {};
  // The canvas panel's position is relative to the surrounding panel, so both offsets add up.
  return {frame_->Panel_Rahmen.Left + frame_->Panel_Hintergrund.Left,
          frame_->Panel_Rahmen.Top + frame_->Panel_Hintergrund.Top};
}

void DrucktextView::Refresh() {
  if (frame_) resize(frame_->Width, frame_->Height);
  updateGeometry();
  update();
}

Qt::CursorShape DrucktextView::ToCursorShape(drucktext::TCursor cursor) {
  switch (cursor) {
    case drucktext::crHandPoint: return Qt::PointingHandCursor;
    case drucktext::crCross: return Qt::CrossCursor;
    case drucktext::crSizeAll: return Qt::SizeAllCursor;
    case drucktext::crHelp: return Qt::WhatsThisCursor;
    case drucktext::crNo: return Qt::ForbiddenCursor;
    default: return Qt::ArrowCursor;
  }
}

DrucktextView::Hit DrucktextView::HitAt(const QPoint& pos) const {
  Hit hit;
  if (!frame_) return hit;
  TFrame_Drucktext& f = *frame_;
  const TPanel& frame = f.Panel_Rahmen;
  // Canvas controls are reachable only inside this panel, just as painting clips them to it;
  // outside, only the number strip can be hit.
  if (!contains(frame.Left, frame.Top, frame.Width, frame.Height, pos)) {
    if (contains(f.Panel_Nummer.Left, f.Panel_Nummer.Top, f.Panel_Nummer.Width, f.Panel_Nummer.Height, pos))
      hit.Component = f.Panel_Nummer.Name, hit.Cursor = f.Panel_Nummer.Cursor;
    return hit;
  }
  const QPoint c = pos - CanvasOrigin();  // every control below lies on the canvas
  // Fills hit only when the image is visible, enabled and under the point; otherwise hit stays
  // untouched for the next candidate.
  auto image = [&hit, &c](const TImage& im) {
    if (!im.Visible || !im.Enabled || !contains(im.Left, im.Top, im.Width, im.Height, c)) return false;
    hit.Component = im.Name;
    hit.Local = c - QPoint(im.Left, im.Top);
    hit.Cursor = im.Cursor;
    return true;
  };
  // The protection is asked before the cover because it is painted last and lies on top.
  if (image(f.Image_Schutz) || image(f.Image_Abdeckung)) return hit;
  const auto& order = elementZOrder();
  // Runs against the painting order, so of overlapping elements the one seen on top gets the
  // click.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    TImage* el = f.GetElementImage(*it);
    if (image(*el)) {
      hit.Element = el;
      return hit;
    }
  }
  // The raster image and the crosshair lines are disabled; the mark of the
  // area outside the print width takes clicks, so nothing is inserted there.
  const TShape& off = f.Shape_DruckbereichOff;
  if (off.Visible && off.Enabled && contains(off.Left, off.Top, off.Width, off.Height, c)) {
    hit.Component = off.Name, hit.Local = c - QPoint(off.Left, off.Top), hit.Cursor = off.Cursor;
    return hit;
  }
  const TPanel& bg = f.Panel_Hintergrund;
  // Every other point within the frame panel counts as the canvas background, without a further
  // bounds check.
  hit.Component = bg.Name, hit.Local = c, hit.Cursor = bg.Cursor;
  return hit;
}

void DrucktextView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), frame_ ? drucktext::ToQColor(frame_->Color) : palette().window().color());
  if (!frame_) return;
  TFrame_Drucktext& f = *frame_;
  // Runs before the panels and images are read, so whatever it changes in them shows in this same
  // paint.
  f.PrepareCanvas();

  const TPanel& num = f.Panel_Nummer;
  const QRect numRect(num.Left, num.Top, num.Width, num.Height);
  painter.fillRect(numRect, drucktext::ToQColor(num.Color));
  QFont numFont = platform::fonts::MakeFont(QStringLiteral("Verdana"), 8, platform::fonts::StyleBold);
  // The pixel size replaces the point size given above and keeps the number's height independent
  // of the screen resolution.
  numFont.setPixelSize(11);
  painter.setFont(numFont);
  painter.setPen(Qt::black);
  painter.drawText(numRect, Qt::AlignCenter, num.Caption);

  const TPanel& frame = f.Panel_Rahmen;
  // The clip is set in view coordinates before the origin moves; everything painted afterwards
  // uses canvas coordinates.
  painter.setClipRect(QRect(frame.Left, frame.Top, frame.Width, frame.Height));
  painter.translate(CanvasOrigin());
  const TPanel& bg = f.Panel_Hintergrund;
  painter.fillRect(QRect(0, 0, bg.Width, bg.Height), drucktext::ToQColor(bg.Color));
  const TShape& off = f.Shape_DruckbereichOff;
  if (off.Visible) {
    painter.setPen(drucktext::ToQColor(off.PenColor));
    painter.setBrush(drucktext::ToQColor(off.BrushColor));
    // A one-pixel outline reaches one pixel beyond the rectangle given, so a width of 100 is
    // passed as 99 to cover 100 pixels.
    painter.drawRect(QRect(off.Left, off.Top, off.Width - 1, off.Height - 1));
  }
  if (f.Image_Raster.Visible) drawPicture(painter, f.Image_Raster, f.Image_Raster.Left, f.Image_Raster.Top);
  for (const TShape* line : {&f.Shape_FadenkreuzX, &f.Shape_FadenkreuzY}) {
    if (!line->Visible) continue;
    painter.setPen(drucktext::ToQColor(line->PenColor));
    // Both end points are drawn, hence the minus one: Left 5 with Width 10 covers 5 to 14. A width
    // below 1 still gives one pixel.
    if (line == &f.Shape_FadenkreuzX)
      painter.drawLine(line->Left, line->Top, line->Left + std::max(line->Width, 1) - 1, line->Top);
    else
      painter.drawLine(line->Left, line->Top, line->Left, line->Top + std::max(line->Height, 1) - 1);
  }
  for (int n : elementZOrder()) {
    const TImage* el = f.GetElementImage(n);
    if (el->Visible) drawPicture(painter, *el, el->Left, el->Top);
  }
  for (const TImage* overlay : {&f.Image_Abdeckung, &f.Image_Schutz})
    if (overlay->Visible) drawPicture(painter, *overlay, overlay->Left, overlay->Top);
}

static drucktext::TMouseButton toButton(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return drucktext::mbLeft;
    case Qt::RightButton: return drucktext::mbRight;
    default: return drucktext::mbMiddle;
  }
}

void DrucktextView::mousePressEvent(QMouseEvent* event) {
  if (!frame_) return;
  const Hit hit = HitAt(event->position().toPoint());
  const drucktext::TMouseButton button = toButton(event->button());
  TFrame_Drucktext& f = *frame_;
  // Hits on the protection, the number strip or the area outside the print width match no branch,
  // so the click has no effect there.
  if (hit.Element) f._ObjektXXMouseDown(hit.Element, button, hit.Local.x(), hit.Local.y());
  else if (hit.Component == f.Image_Abdeckung.Name) f.Image_AbdeckungMouseDown(button, hit.Local.x(), hit.Local.y());
  else if (hit.Component == f.Panel_Hintergrund.Name)
    f.Panel_HintergrundMouseDown(button, hit.Local.x(), hit.Local.y());
  afterHandler();
}

void DrucktextView::mouseMoveEvent(QMouseEvent* event) {
  if (!frame_) return;
  const Hit hit = HitAt(event->position().toPoint());
  if (hit.Component == frame_->Image_Abdeckung.Name) {
    frame_->Image_AbdeckungMouseMove(hit.Local.x(), hit.Local.y());
    afterHandler();
  }
  // The hit test is repeated because the handler may have moved or hidden controls, which would
  // make the first hit stale.
  setCursor(ToCursorShape(HitAt(event->position().toPoint()).Cursor));
}

void DrucktextView::afterHandler() {
  // Refresh resizes the widget and tells the layout, which is needed only when the handler changed
  // the frame's size.
  if (frame_ && size() != QSize(frame_->Width, frame_->Height)) Refresh();
  else update();
}
