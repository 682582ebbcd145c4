/*
 * Holds a picture being edited pixel by pixel, with drawing tools, a copy buffer and a ring of
 * saved states for undo and redo. LoadPicture sets the picture and BeginEdit then starts an empty
 * history; if the ring cannot be had, drawing still works but without undo. Commands and tools
 * save the picture to the ring before they change it. A drag runs from MouseDown through MouseMove
 * to MouseUp, and shapes and selections are redrawn at each step from a snapshot taken at the
 * press, so previews leave no trace.
 */
#include "editors/PaintModel.h"

#include "platform/MessageService.h"

#include <QPainter>
#include <QPen>

#include <QPoint>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace editors {

namespace {

// The alpha byte is ignored, so white counts as white whatever its top byte holds.
bool isWhite(QRgb c) { return (c & 0x00FFFFFFu) == 0x00FFFFFFu; }

QImage newPicture(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  // The format leaves new pixels undefined, so they are filled here; a null image tells the caller
  // that memory ran out.
  if (!img.isNull()) img.fill(PaintModel::kWhite);
  return img;
}

}  // namespace

QImage ToMonochrome(const QImage& picture) {
  // Works on a copy, so the caller's picture stays as it is. Only pure white stays white: even the
  // lightest grey, FE FE FE, becomes black.
  QImage out = picture.format() == QImage::Format_RGB32 ? picture.copy() : picture.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < out.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) line[x] = isWhite(line[x]) ? PaintModel::kWhite : PaintModel::kBlack;
  }
  return out;
}

// ---------------------------------------------------------------------------
// The picture

int PaintModel::LoadPicture(const QImage& picture, bool focusRect) {
  if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) {
    platform::ShowMessage(platform::MessageKind::Error, QStringLiteral("No Image..."));
    return -10;
  }
  const int w = picture.width(), h = picture.height();
  // An oversized picture is refused without a message, unlike an empty one, and the picture held
  // so far stays in place.
  if (w > kMaxSide || h > kMaxSide) return -20;
  QImage img = newPicture(w, h);
  if (img.isNull()) return -20;
  {
    // Transparent pixels of the given picture show the white ground.
    QPainter painter(&img);
    if (!painter.isActive()) return -20;
    painter.drawImage(0, 0, picture);
  }
  if (focusRect) {
    // The dotted frame of a selected element: every other pixel of the border
    // inverted, the same walk the print text draws it with, so drawing it
    // again takes it off.
    auto flip = [&img](int x, int y) { reinterpret_cast<QRgb*>(img.scanLine(y))[x] ^= 0x00FFFFFFu; };
    int i = 0;
    // The counter runs on around the corners, so the dots keep their rhythm along the whole
    // border. On a 3 by 3 picture the eight steps flip exactly the four corners.
    auto step = [&](int x, int y) {
      if (i++ % 2 == 0) flip(x, y);
    };
    for (int x = 0; x < w; ++x) step(x, 0);
    for (int y = 1; y < h; ++y) step(w - 1, y);
    // In a picture of one row the bottom is the top row; walking it twice would flip pixels back.
    // The check on the width below does the same for a single column.
    if (h > 1)
      for (int x = w - 2; x >= 0; --x) step(x, h - 1);
    if (w > 1)
      for (int y = h - 2; y >= 1; --y) step(0, y);
  }
  img = ToMonochrome(img);
  if (img.isNull()) return -20;
  // Members change only after every step has succeeded, so a failed load keeps the old picture.
  // The undo ring is not touched here; BeginEdit resets it.
  picture_ = img;
  loaded_ = img;
  PictureWidth = w;
  PictureHeight = h;
  return 0;
}

// ---------------------------------------------------------------------------
// The undo ring

bool PaintModel::BeginEdit() {
  // Clears a history left from an earlier edit, whose slots may have another size.
  EndEdit();
  PictureWidth = picture_.width();
  PictureHeight = picture_.height();
  UndoFirst = UndoTop = UndoCurrent = 0;
  UndoEnabled = RedoEnabled = false;
  dragging_ = false;
  snapshot_ = QImage();
  // Four bytes for each pixel in every slot, multiplied in 64 bits because the product could
  // overflow an int.
  const std::int64_t bytes = std::int64_t(kRingSize) * PictureWidth * PictureHeight * 4;
  if (PictureWidth <= 0 || PictureHeight <= 0 || bytes > kRingBudgetBytes) return false;
  for (QImage& slot : ring_) {
    slot = newPicture(PictureWidth, PictureHeight);
    // One slot that cannot be made gives up the whole ring, so it is either complete or switched
    // off.
    if (slot.isNull()) {
      EndEdit();
      return false;
    }
  }
  ringAvailable_ = true;
  return true;
}

// Releases the ring, the snapshot and any running drag, but keeps the edited picture.
void PaintModel::EndEdit() {
  for (QImage& slot : ring_) slot = QImage();
  ringAvailable_ = false;
  dragging_ = false;
  snapshot_ = QImage();
}

void PaintModel::PushUndo() {
  if (!ringAvailable_) return;
  // FailNextSave makes a single save fail as if memory were short and is cleared right after it.
  QImage saved = FailNextSave ? QImage() : picture_.copy();
  FailNextSave = false;
  // A failed save only beeps and leaves the indexes alone; the caller still carries out its
  // change.
  if (saved.isNull()) {
    platform::Beep(platform::BeepKind::Error);
    return;
  }
  ring_[UndoCurrent] = saved;
  // The mask wraps the index and works only if kRingSize is a power of two: in a ring of 8, slot 7
  // is followed by (7 + 1) & 7 = 0.
  UndoCurrent = (UndoCurrent + 1) & (kRingSize - 1);
  // Moving the top to the current position drops all states that could have been redone.
  UndoTop = UndoCurrent;
  // Equal indexes mean an empty history, so a full ring gives up its oldest state. At most
  // kRingSize - 1 states are kept.
  if (UndoCurrent == UndoFirst) UndoFirst = (UndoFirst + 1) & (kRingSize - 1);
  UndoEnabled = true;
  RedoEnabled = false;
}

void PaintModel::UndoBwd() {
  if (!ringAvailable_ || UndoCurrent == UndoFirst) return;
  // After one edit, slot 0 holds the old picture and both indexes are 1. Undo saves the screen to
  // slot 1, which moves both to 2, then steps back twice and shows slot 0. UndoTop stays at 2, so
  // redo can reach slot 1.
  if (UndoCurrent == UndoTop) {
    // The picture on screen is not saved yet: save it so redo comes back to it.
    const int before = UndoTop;
    PushUndo();
    if (UndoTop == before) return;  // the save failed; stay where we are
    UndoCurrent = (UndoCurrent - 1) & (kRingSize - 1);
  }
  UndoCurrent = (UndoCurrent - 1) & (kRingSize - 1);
  picture_ = ring_[UndoCurrent].copy();
  UndoEnabled = UndoCurrent != UndoFirst;
  RedoEnabled = true;
}

void PaintModel::UndoFwd() {
  // The slot at UndoTop holds no saved state, so redo stops one before it.
  if (!ringAvailable_ || UndoCurrent == UndoTop || ((UndoCurrent + 1) & (kRingSize - 1)) == UndoTop) return;
  // Redo only moves through states saved already and leaves UndoTop where it is, so undo and redo
  // can alternate freely until the next PushUndo.
  UndoCurrent = (UndoCurrent + 1) & (kRingSize - 1);
  picture_ = ring_[UndoCurrent].copy();
  UndoEnabled = true;
  RedoEnabled = ((UndoCurrent + 1) & (kRingSize - 1)) != UndoTop;
}

// ---------------------------------------------------------------------------
// Whole-picture commands

void PaintModel::afterCommandSave() {
  // The whole-picture commands call this before touching a pixel, so the ring receives the state
  // from before the command.
  PushUndo();
  if (ringAvailable_) UndoEnabled = true;
}

void PaintModel::Invert() {
  afterCommandSave();
  for (int y = 0; y < picture_.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(picture_.scanLine(y));
    // Only exact black turns white and everything else turns black. Pixels drawn in another colour
    // therefore do not come back when the command is run twice.
    for (int x = 0; x < picture_.width(); ++x) line[x] = (line[x] & 0x00FFFFFFu) == 0 ? kWhite : kBlack;
  }
}

void PaintModel::RasterH() {
  afterCommandSave();
  // Whitens rows 1, 3, 5 and so on and keeps the even ones, so a second run changes nothing more.
  for (int y = 1; y < picture_.height(); y += 2)
    std::fill_n(reinterpret_cast<QRgb*>(picture_.scanLine(y)), picture_.width(), kWhite);
}

void PaintModel::RasterV() {
  afterCommandSave();
  for (int y = 0; y < picture_.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(picture_.scanLine(y));
    for (int x = 1; x < picture_.width(); x += 2) line[x] = kWhite;
  }
}

void PaintModel::Raster() {
  afterCommandSave();
  for (int y = 0; y < picture_.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(picture_.scanLine(y));
    // The start column alternates by row: row 0 loses columns 1, 3, 5 and row 1 loses 0, 2, 4.
    // Pixels with an even x + y stay, in a chessboard pattern.
    for (int x = (y + 1) % 2; x < picture_.width(); x += 2) line[x] = kWhite;
  }
}

void PaintModel::MirrorH() {
  // The mirrors belong to the ring: without it they are not offered.
  if (!ringAvailable_) return;
  afterCommandSave();
  // The picture as it was before the command; the same as the ring's newest
  // state, but still right when that save failed.
  picture_ = picture_.mirrored(true, false);
}

void PaintModel::MirrorV() {
  // Same condition as for MirrorH: without the ring the command does nothing.
  if (!ringAvailable_) return;
  afterCommandSave();
  picture_ = picture_.mirrored(false, true);
}

// ---------------------------------------------------------------------------
// Tools

bool PaintModel::SelectTool(int tool) {
  switch (tool) {
    case Einfuegen:
      // Pasting can be chosen only after something has been copied or cut; when refused, the
      // previous tool stays selected.
      if (!PasteEnabled) return false;
      [[fallthrough]];
    case Zeichnen:
    case Pinsel:
    case Linie:
    case Rechteck:
    case RechteckGefuellt:
    case Kreis:
    case KreisGefuellt:
    case Fuellen:
    case Kopieren:
    case Ausschneiden:
      tool_ = tool;
      return true;
    default:
      return false;
  }
}

void PaintModel::setPixel(int x, int y, QRgb colour) {
  // Coordinates outside the picture are dropped silently, so tools can draw shapes that reach past
  // the edge without clipping them first.
  if (x < 0 || y < 0 || x >= picture_.width() || y >= picture_.height()) return;
  reinterpret_cast<QRgb*>(picture_.scanLine(y))[x] = colour;
}

void PaintModel::drawLine(int x0, int y0, int x1, int y1, QRgb colour, int width) {
  if (width <= 1) {
    // Both end pixels belong to the line.
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    // Integer error stepping, with dy held negative. From (0,0) to (3,1) err starts at 3 - 1 = 2,
    // and the pixels set are (0,0), (1,0), (2,1) and (3,1).
    int err = dx + dy;
    for (;;) {
      setPixel(x0, y0, colour);
      if (x0 == x1 && y0 == y1) break;
      const int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x0 += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y0 += sy;
      }
    }
    return;
  }
  QPainter painter(&picture_);
  // Antialiasing would mix in intermediate colours at the edges; without it pixels take the draw
  // colour or stay as they were.
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(QColor::fromRgb(colour), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.drawLine(QPoint(x0, y0), QPoint(x1, y1));
}

void PaintModel::MouseDown(int x, int y, bool leftButton) {
  // The button fixes the colour for the whole drag, since later moves do not say which button is
  // held.
  drawColour_ = leftButton ? ForeColour : BackColour;
  dragging_ = false;
  snapshot_ = QImage();
  switch (tool_) {
    case Zeichnen:
    case Pinsel:
      PushUndo();
      // A one-pixel pen marks the pressed pixel at once, because MouseUp draws nothing when the
      // position has not changed.
      if (tool_ == Zeichnen || LineWidth == 1) setPixel(x, y, drawColour_);
      penX_ = x;
      penY_ = y;
      dragging_ = true;
      break;
    case Linie:
    case Rechteck:
    case RechteckGefuellt:
    case Kreis:
    case KreisGefuellt:
      PushUndo();
      dragStartX_ = x;
      dragStartY_ = y;
      // Every later step starts again from this copy, which is why the shape can shrink as well as
      // grow during the drag.
      snapshot_ = picture_.copy();
      dragging_ = true;
      drawShapeTo(x, y);
      break;
    case Fuellen:
      PushUndo();
      // The fill is finished at the press. No drag starts, so the following move and release are
      // ignored.
      floodFill(x, y, drawColour_);
      break;
    case Kopieren:
    case Ausschneiden:
      PushUndo();
      dragStartX_ = x;
      dragStartY_ = y;
      snapshot_ = picture_.copy();
      dragging_ = true;
      if (tool_ == Kopieren)
        copySelection(x, y);
      else
        cutSelection(x, y, false);
      break;
    case Einfuegen:
      // With an empty buffer the press does nothing and leaves no undo step behind.
      if (copy_.isNull()) break;
      PushUndo();
      snapshot_ = picture_.copy();
      dragging_ = true;
      pasteSelection(x, y, true);
      break;
    default:
      break;
  }
}

void PaintModel::MouseMove(int x, int y) {
  if (!dragging_) return;
  switch (tool_) {
    case Zeichnen:
    case Pinsel:
      // Joins the last position to the new one, so a fast mouse leaves no gaps between events.
      drawLine(penX_, penY_, x, y, drawColour_, tool_ == Zeichnen ? 1 : LineWidth);
      penX_ = x;
      penY_ = y;
      break;
    case Linie:
    case Rechteck:
    case RechteckGefuellt:
    case Kreis:
    case KreisGefuellt:
      drawShapeTo(x, y);
      break;
    case Kopieren:
      copySelection(x, y);
      break;
    case Ausschneiden:
      cutSelection(x, y, false);
      break;
    case Einfuegen:
      pasteSelection(x, y, true);
      break;
    default:
      break;
  }
}

void PaintModel::MouseUp(int x, int y) {
  if (!dragging_) return;
  switch (tool_) {
    case Zeichnen:
    case Pinsel:
      if (x != penX_ || y != penY_) drawLine(penX_, penY_, x, y, drawColour_, tool_ == Zeichnen ? 1 : LineWidth);
      break;
    case Linie:
    case Rechteck:
    case RechteckGefuellt:
    case Kreis:
    case KreisGefuellt:
      drawShapeTo(x, y);
      break;
    case Kopieren:
      copySelection(x, y);
      // Puts the untouched picture back, which removes the outline; only the copy buffer keeps a
      // result.
      picture_ = snapshot_;
      break;
    case Ausschneiden:
      // The release repeats the cut in its final form, erasing the area instead of outlining it.
      cutSelection(x, y, true);
      break;
    case Einfuegen:
      pasteSelection(x, y, false);
      break;
    default:
      break;
  }
  // The next press takes its own snapshot, so this memory can go now.
  snapshot_ = QImage();
  dragging_ = false;
}

void PaintModel::drawShapeTo(int x, int y) {
  picture_ = snapshot_.copy();
  const int x0 = dragStartX_, y0 = dragStartY_;
  if (tool_ == Linie) {
    drawLine(x0, y0, x, y, drawColour_, LineWidth);
    return;
  }
  const bool filled = tool_ == RechteckGefuellt || tool_ == KreisGefuellt;
  // Filled shapes ignore LineWidth, so their edge does not grow beyond the dragged box.
  const int width = filled ? 1 : LineWidth;
  // A click without movement would give a box without extent, so it is drawn as a single pixel.
  if (x == x0 && y == y0 && width == 1) {
    setPixel(x0, y0, drawColour_);
    return;
  }
  const int left = std::min(x0, x), right = std::max(x0, x);  // both inclusive
  const int top = std::min(y0, y), bottom = std::max(y0, y);
  // Built from two corner points, the rectangle includes both: a drag from column 2 to 5 is 4
  // pixels wide.
  const QRect box(QPoint(left, top), QPoint(right, bottom));
  const QColor colour = QColor::fromRgb(drawColour_);
  QPainter painter(&picture_);
  painter.setRenderHint(QPainter::Antialiasing, false);
  if (tool_ == RechteckGefuellt) {
    painter.fillRect(box, colour);
    return;
  }
  if (tool_ == Rechteck && width == 1) {
    // The painter must let go of the picture before setPixel writes to its memory directly.
    painter.end();
    for (int i = left; i <= right; ++i) {
      setPixel(i, top, drawColour_);
      setPixel(i, bottom, drawColour_);
    }
    for (int j = top; j <= bottom; ++j) {
      setPixel(left, j, drawColour_);
      setPixel(right, j, drawColour_);
    }
    return;
  }
  painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  painter.setBrush(filled ? QBrush(colour) : Qt::NoBrush);
  // An aliased outline of width 1 covers the box's pixels exactly; wider pens
  // are centred on it.
  const QRect path(left, top, right - left, bottom - top);
  if (tool_ == Rechteck)
    painter.drawRect(path);
  else
    painter.drawEllipse(path);
}

bool PaintModel::selectionRect(int x, int y, int& left, int& top, int& right, int& bottom) const {
  const int w = picture_.width(), h = picture_.height();
  if (w <= 0 || h <= 0) return false;
  // Dragging past any edge stops at the last column or row inside.
  auto clampX = [w](int v) { return std::clamp(v, 0, w - 1); };
  auto clampY = [h](int v) { return std::clamp(v, 0, h - 1); };
  const int x0 = clampX(dragStartX_), y0 = clampY(dragStartY_);
  x = clampX(x);
  y = clampY(y);
  left = std::min(x0, x);
  // The far edges are exclusive after clamping. In a picture 10 wide, a drag from 7 to 15 ends at
  // 9 and gives left 7, right 10, thus three columns. The result is at least one pixel in each
  // direction.
  right = std::max(x0, x) + 1;
  top = std::min(y0, y);
  bottom = std::max(y0, y) + 1;
  return true;
}

void PaintModel::dottedOutline(int left, int top, int right, int bottom, QRgb colour) {
  // right and bottom exclusive; every other pixel of the border.
  int i = 0;
  auto step = [&](int x, int y) {
    // The counter also advances for pixels outside the picture, which setPixel drops, so the dots
    // keep their spacing when an outline hangs over the edge.
    if (i++ % 2 == 0) setPixel(x, y, colour);
  };
  for (int x = left; x < right; ++x) step(x, top);
  for (int y = top + 1; y < bottom; ++y) step(right - 1, y);
  // Keeps a one-row area from being walked twice; the check on the width does the same for a
  // single column.
  if (bottom - top > 1)
    for (int x = right - 2; x >= left; --x) step(x, bottom - 1);
  if (right - left > 1)
    for (int y = bottom - 2; y > top; --y) step(left, y);
}

void PaintModel::copySelection(int x, int y) {
  picture_ = snapshot_.copy();
  int l, t, r, b;
  if (!selectionRect(x, y, l, t, r, b)) return;
  // Taken before the outline is drawn, so its dots do not end up in the buffer. This runs on every
  // move, and the last call decides what can be pasted.
  copy_ = picture_.copy(l, t, r - l, b - t);
  dottedOutline(l, t, r, b, kCopyOutline);
  PasteEnabled = true;
}

void PaintModel::cutSelection(int x, int y, bool final) {
  picture_ = snapshot_.copy();
  int l, t, r, b;
  if (!selectionRect(x, y, l, t, r, b)) return;
  // The area must be copied before it is erased or outlined below.
  copy_ = picture_.copy(l, t, r - l, b - t);
  if (final) {
    // Writes straight into the rows without setPixel's checks, which works because selectionRect
    // has clamped the area to the picture.
    for (int j = t; j < b; ++j) std::fill_n(reinterpret_cast<QRgb*>(picture_.scanLine(j)) + l, r - l, kWhite);
  } else {
    dottedOutline(l, t, r, b, kCutOutline);
  }
  PasteEnabled = true;
}

void PaintModel::pasteSelection(int x, int y, bool outline) {
  // The position is the buffer's upper left corner, so the pasted area follows the mouse; starting
  // from the snapshot removes it from its previous place.
  picture_ = snapshot_.copy();
  for (int j = 0; j < copy_.height(); ++j) {
    const QRgb* src = reinterpret_cast<const QRgb*>(copy_.constScanLine(j));
    for (int i = 0; i < copy_.width(); ++i) {
      // White pixels of the buffer are transparent when pasting transparently.
      if (Transparent && isWhite(src[i])) continue;
      // Parts hanging over the edge are dropped by setPixel, and the alpha byte is set to full.
      setPixel(x + i, y + j, src[i] | 0xFF000000u);
    }
  }
  if (outline) dottedOutline(x, y, x + copy_.width(), y + copy_.height(), kPasteOutline);
}

void PaintModel::floodFill(int x, int y, QRgb colour) {
  const int w = picture_.width(), h = picture_.height();
  if (x < 0 || y < 0 || x >= w || y >= h) return;
  // Gives direct access without a bounds check, so every use below has to keep its coordinates
  // inside the picture.
  auto at = [this](int px, int py) -> QRgb& { return reinterpret_cast<QRgb*>(picture_.scanLine(py))[px]; };
  const QRgb target = at(x, y);
  // If the area already has the colour, painted pixels would still match the target and the loop
  // would not end.
  if (target == colour) return;
  // Scan lines with an explicit stack: deep recursion would overflow on
  // large areas.
  std::vector<QPoint> stack{QPoint(x, y)};
  while (!stack.empty()) {
    const QPoint p = stack.back();
    stack.pop_back();
    int px = p.x();
    const int py = p.y();
    // Another run may have painted this point since it was put on the stack.
    if (at(px, py) != target) continue;
    while (px > 0 && at(px - 1, py) == target) --px;
    bool upAdded = false, downAdded = false;
    for (; px < w && at(px, py) == target; ++px) {
      at(px, py) = colour;
      if (py > 0) {
        const bool match = at(px, py - 1) == target;
        // Only the first pixel of each matching stretch is stacked: matches at columns 2 to 4 and
        // 7 to 8 add 2 and 7. The walk to the left above finds whatever lies before such a point.
        if (match && !upAdded) stack.emplace_back(px, py - 1);
        upAdded = match;
      }
      if (py < h - 1) {
        // Only direct neighbours above, below, left and right are followed, so the fill does not
        // slip through a diagonal gap in a line.
        const bool match = at(px, py + 1) == target;
        if (match && !downAdded) stack.emplace_back(px, py + 1);
        downAdded = match;
      }
    }
  }
}

}  // namespace editors
