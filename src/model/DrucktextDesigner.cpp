// The designer: modes, cursors, inserting elements with a click, carrying
// them with the mouse on a snap grid, aligning, nudging and deleting them.
// The frame stays widget-free; a view feeds it positions and buttons and
// shows the cursors it stores.
#include <QPainter>

#include <algorithm>

#include "model/DrucktextUnit.h"
#include "platform/Fonts.h"
#include "platform/MessageService.h"

namespace {

// Truncates toward zero, as the grid always has: -7 on a 12 grid is 0.
// A grid of 0 would divide by zero; it means no snapping.
int snap(int v, int g) { return g == 0 ? v : (v / g) * g; }

// Fallback for a frame without an EditorLink. It is static because callers keep a reference to it.
const TDesignerEditorLink& defaultEditorLink() {
  static const TDesignerEditorLink link;
  return link;
}

// The font of every newly inserted element.
void setInsertFont(TElementFont& f) {
  // An insert reuses the first invisible slot, whose font may stem from an earlier element, so the
  // fields are set here one by one.
  f.Charset = 1;
  f.Color = drucktext::clBlack;
  f.Name = QStringLiteral("Arial");
  f.Pitch = 0;
  f.Size = 26;
  f.Style = 0;
  f.Width = 15;
  f.Escapement = 0;
  f.Orientation = 0;
  f.Quality = 3;
}

QString defaultDateParameter() {
  struct_DATUM_PARAMETER p;
  p.Format = QStringLiteral("dd.mm.yyyy");
  // In the date engine 0xA2 is kDay02, 0xC2 is kMonth02 and 0xD3 is kYear4; 0x2E is the literal
  // dot between them.
  const QChar codes[] = {QChar(0xA2), QChar(0x2E), QChar(0xC2), QChar(0x2E), QChar(0xD3)};
  // The length is passed because the array has no terminating zero.
  p.Codes = QString(codes, 5);
  p.Change = 0;
  p.OffsetDays = 0;
  p.RelativeFlag = 0;
  for (int i = 0; i < 7; ++i) p.WeekdayNames[i] = QString::number(i + 1);
  // Padded to two digits with zeros, so March becomes "03".
  for (int i = 0; i < 12; ++i) p.MonthNames[i] = QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
  return dates::BuildDateParameterString(p);
}

// A placeholder picture: the text's extent in the element's font, the text
// drawn at the top-left corner, optionally blacked out whole.
void drawPlaceholder(TImage& im, const QString& text, bool fillBlack) {
  const QFont font = im.Font.ToQFont();
  const QSize ext = platform::fonts::TextExtent(font, text);
  im.Width = ext.width();
  im.Height = ext.height();
  im.SetPictureSize(im.Width, im.Height);
  if (im.Picture.isNull()) return;
  {
    QPainter painter(&im.Picture);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(0, platform::fonts::Ascent(font)), text);
  }
  // Filling hides the text just drawn, which then serves only to give the block its size.
  if (fillBlack) im.Picture.fill(Qt::black);
  else drucktext::SettleTwoColours(im.Picture, qRgb(255, 255, 255), qRgb(0, 0, 0));
}

}  // namespace

// Values other than 20 to 70 in steps of ten fall back to mode 10. Mode is stored first because
// the visibility of Image_Schutz and ApplyModeCursors depend on it. Deselect makes sure that no
// element stays selected across a change of mode.
void TFrame_Drucktext::SetMode(int mode) {
  switch (mode) {
    case 20: case 30: case 40: case 50: case 60: case 70: Mode = static_cast<std::int8_t>(mode); break;
    default: Mode = 10; break;
  }
  HideCrosshair();
  Image_Schutz.Visible = Mode == 10 || Mode == 70;
  GuideColour = drucktext::clSilver;
  Image_Raster.Visible = true;
  Deselect();
  ApplyModeCursors();
  SetRaster(GridX, GridY, RasterX, RasterY);
}

void TFrame_Drucktext::ApplyModeCursors() {
  using namespace drucktext;
  struct Row {
    bool clickable;
    TCursor element, background, protection, cover, outside;
  };
  Row r;
  switch (Mode) {
    case 20: r = {false, crNo, crCross, crCross, crCross, crNo}; break;
    case 30: r = {true, crHandPoint, crNo, crNo, crDefault, crNo}; break;
    case 40: r = {true, crSizeAll, crNo, crNo, crSizeAll, crNo}; break;
    case 50: r = {true, crHandPoint, crNo, crNo, crDefault, crNo}; break;
    case 60: r = {true, crHelp, crNo, crNo, crDefault, crNo}; break;
    case 70: r = {false, crNo, crNo, crNo, crNo, crNo}; break;
    default: r = {false, crHandPoint, crDefault, crDefault, crHandPoint, crNo}; break;
  }
  // Invisible slots are set too, so an element inserted later already has the cursor and the
  // enabled state of the mode.
  for (TImage& im : Image_Objekt) {
    im.Enabled = r.clickable;
    im.Cursor = r.element;
  }
  Panel_Hintergrund.Cursor = r.background;
  Image_Schutz.Cursor = r.protection;
  Image_Abdeckung.Cursor = r.cover;
  Shape_DruckbereichOff.Cursor = r.outside;
}

// dx and dy give the grab point relative to the element's bottom-right corner: (0, 0) holds it by
// that corner, while a grab inside the element gives negative values. Image_AbdeckungMouseMove
// subtracts them again.
void TFrame_Drucktext::PickUpSelected(int dx, int dy) {
  if (!SelectedImage) return;
  SelectedImage->Transparent = true;
  SelectedImage->TransparentColor = drucktext::clWhite;
  DrawMark();
  GrabOffsetX = dx;
  GrabOffsetY = dy;
  ShowCover();
}

// On each axis 20 means the near edge, 30 the centre and 40 the far edge; other values leave that
// axis alone. The result is not snapped to the grid.
int TFrame_Drucktext::AlignElement(int horizontal, int vertical) {
  if (!SelectedImage) return -1;
  TImage& im = *SelectedImage;
  const int pw = PrintWidth(), h = PrintHeight;
  switch (horizontal) {
    case 20: im.Left = 0; break;
    // Both halves are truncated separately: a print width of 401 and an element of 100 give 200 -
    // 50 = 150.
    case 30: im.Left = pw / 2 - im.Width / 2; break;
    case 40: im.Left = pw - im.Width; break;
    default: break;
  }
  switch (vertical) {
    case 20: im.Top = 0; break;
    case 30: im.Top = h / 2 - im.Height / 2; break;
    case 40: im.Top = h - im.Height; break;
    default: break;
  }
  return 0;
}

int TFrame_Drucktext::MoveElementBy(int dx, int dy) {
  if (!SelectedImage) return -1;
  TImage& im = *SelectedImage;
  // Sums in 64 bits: a huge step must clamp, not wrap round.
  std::int64_t left = static_cast<std::int64_t>(im.Left) + dx;
  std::int64_t top = static_cast<std::int64_t>(im.Top) + dy;
  // At least 5 units of the element stay inside the limits, so it can still be reached. An element
  // 100 wide may go left as far as -95.
  left = std::max<std::int64_t>(left, 5 - im.Width);
  left = std::min<std::int64_t>(left, drucktext::CanvasWidth - 5);
  top = std::max<std::int64_t>(top, 5 - im.Height);
  top = std::min<std::int64_t>(top, PrintHeight - 5);
  im.Left = static_cast<int>(left);
  im.Top = static_cast<int>(top);
  return 0;
}

void TFrame_Drucktext::Panel_HintergrundMouseDown(drucktext::TMouseButton button, int x, int y) {
  if (button != drucktext::mbLeft || Mode != 20) return;
  // Looks for the first invisible slot. n counts from 1, so MaxElements + 1 means that the slots
  // are used up.
  int n = 1;
  while (n <= MaxElements && Image_Objekt[n - 1].Visible) ++n;
  if (n > MaxElements) {
    Deselect();
    return;
  }
  Deselect();
  TImage& im = Image_Objekt[n - 1];
  QString& par = ElementParameters[n - 1];
  // The render functions and the barcode callback work on the selection, so it has to point at the
  // new slot before the switch.
  SelectedImage = &im;
  SelectedParameter = &par;
  markDrawn_ = false;
  // Kept because the date limit below can still refuse the insert after Tag has been overwritten.
  const int oldTag = im.Tag;
  im.Tag = InsertKind;
  const TDesignerEditorLink& editor = EditorLink ? *EditorLink : defaultEditorLink();

  switch (InsertKind) {
    case KindText:
    case KindNumberedText:
      // An empty default is replaced by one blank, so the element does not start with an empty
      // string.
      par = editor.NewTextDefault.isEmpty() ? QStringLiteral(" ") : editor.NewTextDefault;
      setInsertFont(im.Font);
      RenderTextElement();
      break;
    case KindDate:
    case KindNumberedDate:
      // Four date elements are the limit, matching the four display slots of RenderDateTexts. The
      // check comes before the parameter and the font are written, so putting Tag back is enough
      // to undo the insert.
      if (DateCount > 3) {
        im.Tag = oldTag;  // the print text stays exactly as it was
        platform::ShowMessage(platform::MessageKind::Information, editor.DateLimitMessage, platform::kAppCaption);
        Deselect();
        return;
      }
      par = defaultDateParameter();
      setInsertFont(im.Font);
      RenderDateElement(nullptr);
      break;
    case KindBitmap:
      par = QStringLiteral("[GRAFIK]");
      setInsertFont(im.Font);
      drawPlaceholder(im, par, true);
      break;
    case KindBarcode:
      par = QStringLiteral("[CODE]");
      setInsertFont(im.Font);
      drawPlaceholder(im, par, false);
      if (editor.InitBarcodeDefaults) editor.InitBarcodeDefaults(*this);
      // The setter marks what it stores; the element is marked again when it
      // is picked up below.
      if (SelectedImage == &im && markDrawn_) DrawMark();
      break;
    default:
      im.Visible = true;
      PickUpSelected(0, 0);
      return;
  }
  // The barcode window may have dropped the selection; the element is then
  // placed all the same, without being carried.
  im.Top = snap(y - im.Height, GridY);
  // The bottom-right corner goes to the click and the top-left corner is then snapped: x = 100,
  // width 30 and grid 12 give 70, then 60.
  im.Left = snap(x - im.Width, GridX);
  im.Visible = true;
  // The callback receives the whole frame and can change the selection. Setting it again makes
  // PickUpSelected carry this element.
  if (SelectedImage != &im) {
    SelectedImage = &im;
    SelectedParameter = &par;
    markDrawn_ = false;
  }
  PickUpSelected(0, 0);
}

void TFrame_Drucktext::_ObjektXXMouseDown(TImage* sender, drucktext::TMouseButton button, int x, int y) {
  if (button != drucktext::mbLeft) return;
  int n = 0;
  // The position in Image_Objekt also selects the entry in ElementParameters, so the sender is
  // looked up by address. n stays 0 for an unknown or invisible sender, and the click then only
  // deselects.
  for (int i = 1; i <= MaxElements; ++i)
    if (sender == &Image_Objekt[i - 1] && Image_Objekt[i - 1].Visible) n = i;
  Deselect();
  if (n == 0) return;
  SelectedImage = &Image_Objekt[n - 1];
  SelectedParameter = &ElementParameters[n - 1];
  markDrawn_ = false;
  switch (Mode) {
    case 10:
    case 20:
      Deselect();
      break;
    case 30:
    case 40:
    case 50:
      // An element 100 wide clicked at x = 30 gets the offset -70. Modes 30 and 50 pick it up as
      // well, but the mouse moves it only in mode 40.
      PickUpSelected(x - SelectedImage->Width, y - SelectedImage->Height);
      break;
    case 60: {
      // Tag holds the kind in its last two digits and the element number above them: 302 is kind
      // 2, number 3. The number is released first, while the selection still gives access to Tag.
      const int kind = SelectedImage->Tag % 100;
      if (kind == KindNumberedText || kind == KindNumberedDate)
        RemoveElementNumber(kind, SelectedImage->Tag / 100);
      DeleteSelectedElement();
      break;
    }
    default:
      break;
  }
}

void TFrame_Drucktext::Image_AbdeckungMouseMove(int x, int y) {
  if (!SelectedImage || (Mode != 20 && Mode != 40)) return;
  ShowCrosshair();
  TImage& im = *SelectedImage;
  // Undoes the grab offset so that the grabbed point stays under the mouse, apart from snapping.
  // With offset -70, width 100 and the mouse at 230, left is 230 + 70 - 100 = 200, on a 12 grid
  // 192. The crosshair follows this snapped corner, not the mouse.
  const int t = snap(y - GrabOffsetY - im.Height, GridY);
  const int l = snap(x - GrabOffsetX - im.Width, GridX);
  Shape_FadenkreuzX.Top = t;
  Shape_FadenkreuzY.Left = l;
  im.Top = t;
  im.Left = l;
}

// A left click on the cover puts the element down. Its position was already stored by the last
// move, so the coordinates are not needed; the selection is dropped before Update runs.
void TFrame_Drucktext::Image_AbdeckungMouseDown(drucktext::TMouseButton button, int, int) {
  if (button != drucktext::mbLeft) return;
  HideCrosshair();
  Deselect();
  Update();
}
