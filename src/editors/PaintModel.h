#pragma once
// The paint editor without its window: the black-and-white picture, the undo
// ring of 64 pictures, the whole-picture commands, the drawing tools and the
// rectangle selections with their copy buffer. All coordinates are picture
// pixels; the window divides mouse positions by its zoom before it calls in.
#include <QImage>
#include <QRgb>

#include <array>
#include <cstdint>

namespace editors {

class PaintModel {
 public:
  static constexpr int kRingSize = 64;
  // Pictures larger than this on either side are refused at loading: no
  // painter can draw on them.
  static constexpr int kMaxSide = 32767;
  // Memory the 64 ring pictures may take together; beyond it the ring is not
  // built and undo, redo and the mirrors are not available for that edit.
  static constexpr std::int64_t kRingBudgetBytes = std::int64_t(256) << 20;

  // Tool codes of the left bar.
  enum Tool {
    Zeichnen = 10,
    Pinsel = 20,
    Linie = 30,
    Rechteck = 40,
    RechteckGefuellt = 50,
    Kreis = 60,
    KreisGefuellt = 70,
    Fuellen = 80,
    Kopieren = 90,
    Ausschneiden = 100,
    Einfuegen = 110,
  };

  static constexpr QRgb kBlack = 0xFF000000u;
  static constexpr QRgb kWhite = 0xFFFFFFFFu;
  // Outline colours of the three selection tools while the button is held.
  static constexpr QRgb kCopyOutline = 0xFFA6CAF0u;
  static constexpr QRgb kCutOutline = 0xFFFF0000u;
  static constexpr QRgb kPasteOutline = 0xFF008000u;

  // ---- the picture
  // 0 done; -10 the picture has no size (null or empty; message shown);
  // -20 any other failure (too large to edit). With focusRect the dotted
  // selection frame that a selected element carries is drawn off again.
  int LoadPicture(const QImage& picture, bool focusRect);
  const QImage& Picture() const { return picture_; }
  QImage& Picture() { return picture_; }
  // The picture as handed to LoadPicture after its conversion; Cancel puts
  // it back.
  const QImage& LoadedPicture() const { return loaded_; }
  void RestoreLoaded() { picture_ = loaded_; }
  int PictureWidth = 0;
  int PictureHeight = 0;

  // ---- the undo ring
  // Builds the ring for a new edit (the window's show). False when it could
  // not be built: undo, redo and the mirrors are then not available.
  bool BeginEdit();
  // Frees the ring (the window's close).
  void EndEdit();
  bool RingAvailable() const { return ringAvailable_; }
  void PushUndo();
  void UndoBwd();
  void UndoFwd();
  bool UndoEnabled = false;
  bool RedoEnabled = false;
  int UndoFirst = 0;
  int UndoTop = 0;
  int UndoCurrent = 0;
  // A hook for tests: the next ring save fails as when memory runs out.
  bool FailNextSave = false;

  // ---- whole-picture commands (each saves into the ring first)
  void Invert();
  void RasterH();
  void RasterV();
  void Raster();
  void MirrorH();
  void MirrorV();

  // ---- tools
  // False (and no change) for the paste tool while nothing was copied.
  bool SelectTool(int tool);
  int CurrentTool() const { return tool_; }
  QRgb ForeColour = kBlack;
  QRgb BackColour = kWhite;
  int LineWidth = 1;
  bool Transparent = true;
  bool PasteEnabled = false;
  const QImage& CopyBuffer() const { return copy_; }

  // leftButton: the drawing colour is ForeColour, else BackColour.
  void MouseDown(int x, int y, bool leftButton);
  // Acts only within a drag begun by MouseDown.
  void MouseMove(int x, int y);
  void MouseUp(int x, int y);
  bool Dragging() const { return dragging_; }

 private:
  void drawLine(int x0, int y0, int x1, int y1, QRgb colour, int width);
  void setPixel(int x, int y, QRgb colour);
  void drawShapeTo(int x, int y);
  // Rectangle between the drag start and (x, y), both clamped into the
  // picture; returns false when the picture is empty.
  bool selectionRect(int x, int y, int& left, int& top, int& right, int& bottom) const;
  void dottedOutline(int left, int top, int right, int bottom, QRgb colour);
  void copySelection(int x, int y);
  void cutSelection(int x, int y, bool final);
  void pasteSelection(int x, int y, bool outline);
  void floodFill(int x, int y, QRgb colour);
  void afterCommandSave();

  QImage picture_;
  QImage loaded_;
  std::array<QImage, kRingSize> ring_;
  bool ringAvailable_ = false;

  int tool_ = Zeichnen;
  QImage copy_;
  QImage snapshot_;
  bool dragging_ = false;
  QRgb drawColour_ = kBlack;
  int penX_ = 0, penY_ = 0;
  int dragStartX_ = 0, dragStartY_ = 0;
};

// Pure white stays white, every other colour becomes black.
QImage ToMonochrome(const QImage& picture);

}  // namespace editors
