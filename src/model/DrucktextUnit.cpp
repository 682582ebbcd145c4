/*
 * Holds the state of one print text: a fixed set of element slots, each a picture with a parameter
 * string, plus the print parameters, ident words and display texts. Update is the hub. It takes
 * the selection back, recounts and redraws every visible slot and fills the display texts, and
 * most parameter setters end in it. Elements are edited through one shared selection: a lookup
 * points it at a slot, and the setters check the size of the new picture, store the data, draw it
 * and add a focus mark. That mark sits in the element's own pixels, so markDrawn_ must match the
 * picture whenever one is replaced, copied or composed.
 */
#include "model/DrucktextFile.h"
#include "model/DrucktextUnit.h"

#include <QPainter>

#include "model/ProgramCrc.h"
#include "platform/Fonts.h"
#include "platform/HeapTuning.h"

namespace {

// Pads but does not cut. Barcode fields must fit their widths, because GetBarcodeParameter accepts
// only a string of the exact total length.
QString padRight(const QString& s, int width) { return s.leftJustified(width, QLatin1Char(' '), false); }

// Lengths are kept in tenths of a millimetre: 405 gives "40.5 mm". The 64-bit argument takes the
// totals of FillDisplayTexts.
QString mm(std::int64_t tenths) { return QString::asprintf("%.1f mm", static_cast<double>(tenths) * 0.1); }

}  // namespace

// ---------------------------------------------------------------------------
// Life cycle

TFrame_Drucktext::TFrame_Drucktext(void*) {
  Panel_Nummer.Name = QStringLiteral("Panel_Nummer");
  Panel_Nummer.Caption = QStringLiteral("00.0");
  Panel_Nummer.Width = 35;
  Panel_Rahmen.Name = QStringLiteral("Panel_Rahmen");
  Panel_Hintergrund.Name = QStringLiteral("Panel_Hintergrund");
  Panel_Hintergrund.Color = drucktext::clWhite;
  Shape_DruckbereichOff.Name = QStringLiteral("Shape_DruckbereichOff");
  Shape_DruckbereichOff.BrushColor = drucktext::clInfoBk;
  Shape_DruckbereichOff.PenColor = drucktext::clSilver;
  Shape_FadenkreuzX.Name = QStringLiteral("Shape_FadenkreuzX");
  Shape_FadenkreuzY.Name = QStringLiteral("Shape_FadenkreuzY");
  Shape_FadenkreuzX.Enabled = Shape_FadenkreuzY.Enabled = false;
  Image_Raster.Name = QStringLiteral("Image_Raster");
  Image_Raster.Transparent = true;
  Image_Abdeckung.Name = QStringLiteral("Image_Abdeckung");
  Image_Abdeckung.Transparent = true;
  Image_Schutz.Name = QStringLiteral("Image_Schutz");
  Image_Schutz.Transparent = true;
  // The slots are made invisible before the setters below run, because those call Update, which
  // walks over all slots.
  for (int n = 1; n <= MaxElements; ++n) {
    TImage& im = Image_Objekt[n - 1];
    im.Name = QStringLiteral("Image_Objekt%1").arg(n, 2, 10, QLatin1Char('0'));
    im.Visible = false;
    im.Transparent = true;
    im.SetPictureSize(10, 10);
  }
  SetMode(10);
  SetInsertKind(10);
  SetMargins(4, 4, 4);
  // Has to come before ClearPrintText, which picks the ident word of an empty text by the colour
  // mode set here.
  SetPrintHeight(1800, 104, 1);
  SetRaster(1, 1, 1, 1);
  SetCrosshairColors(drucktext::clGray, drucktext::clGray);
  SetCrosshairVisible(0, 0);
  HideCrosshair();
  ClearPrintText();
  HideCover();
}

// Leaves an all-white picture of the given size in 32-bit format, so earlier pixels are lost in
// either case. Negative sides count as 0, and a side of 0 leaves a null picture.
void TImage::SetPictureSize(int w, int h) {
  // Every update sizes the canvas pictures again: a picture of the size
  // already is only made white, not allocated anew.
  if (Picture.isNull() || Picture.width() != std::max(w, 0) || Picture.height() != std::max(h, 0) ||
      Picture.format() != QImage::Format_RGB32) {
    Picture = QImage(std::max(w, 0), std::max(h, 0), QImage::Format_RGB32);
    platform::AdviseFreshHeap();
  }
  Picture.fill(drucktext::ToRgb(drucktext::clWhite));
}

// ---------------------------------------------------------------------------
// Whole print text

void TFrame_Drucktext::ClearPrintText() { clearPrintText(true); }

// Puts parameters, elements and ident words back to those of an empty text. With update false
// nothing is redrawn, and counters, canvas and display texts wait for the caller's next Update.
void TFrame_Drucktext::clearPrintText(bool update) {
  // Lengths are in tenths of a millimetre, so the default print length is 40.0 mm.
  LeadIn = 0, PrintLength = 400, Spacing = 0, LeadOut = 0, PrintCount = 1;
  Orientation = 0;
  WaitLeft = 0, WaitRight = 0;
  LeadIn2 = 0, PrintLength2 = 400, Spacing2 = 0, LeadOut2 = 0, PrintCount2 = 1;
  LeadInY = 0, SpacingY = 0, LeadOutY = 0, PrintCountY = 1;
  SetFilePath(QString());
  clearElements(update);
  IdentWords[0] = 0;
  // Word 1 of an empty text is stored without composing anything; these are
  // the values texts have always carried, and the printer compares them.
  IdentWords[1] = ColourMode == 3 ? 0xEBCA72F7u : 0xA08EEBA2u;
  for (int i = 2; i < 10; ++i) IdentWords[i] = 0;
  // Word 0 is folded from the parameters, so this must follow their reset above.
  UpdateParameterChecksum();
  SetCurrentFileVersion();
  DateUsageFlag1 = 0;
  DateUsageFlag2 = 0;
}

void TFrame_Drucktext::ClearElements() { clearElements(true); }

// Deselect comes first, while the selected picture still holds its mark; FreeSlot then replaces
// the pictures. Update runs last so that it sees only empty slots.
void TFrame_Drucktext::clearElements(bool update) {
  Deselect();
  FastEdit = 0;
  DateOffset = 0;
  TextCount = DateCount = BitmapCount = BarcodeCount = MissingFontCount = 0;
  for (int n = 1; n <= MaxElements; ++n) FreeSlot(n);
  SelectedImage = nullptr;
  SelectedParameter = nullptr;
  markDrawn_ = false;
  if (update) Update();
}

// n must lie in 1..MaxElements; it is not checked here. Font and position stay as they were, and
// the selection is left to the caller.
void TFrame_Drucktext::FreeSlot(int n) {
  TImage& im = Image_Objekt[n - 1];
  im.Visible = false;
  im.Tag = 0;
  im.Width = 10;
  im.Height = 10;
  im.SetPictureSize(10, 10);
  im.Transparent = true;
  im.TransparentColor = drucktext::clWhite;
  ElementParameters[n - 1].clear();
}

// Makes the target show the same print text. Deselect and Update come first so that the copied
// pictures are current and carry no focus mark.
void TFrame_Drucktext::CopyTo(TFrame_Drucktext* target) {
  if (!target || target == this) return;
  Deselect();
  Update();
  target->SetFilePath(FilePath);
  target->Panel_Nummer.Caption = Panel_Nummer.Caption;
  // Height and colour mode are set without a redraw. CopyDateOffsetTo below ends in the target's
  // Update, which needs both of them and the copied elements already in place.
  target->PrintHeight = PrintHeight;
  target->ColourMode = ColourMode;
  CopyElementsTo(target);
  CopyDateOffsetTo(target);
  CopyParametersTo(target);
}

void TFrame_Drucktext::SetFilePath(const QString& path) {
  FilePath = path;
  Image_Abdeckung.Hint.clear();
  Image_Schutz.Hint.clear();
}

// Any colour mode other than 3 makes Update blacken text and reduce stored bitmaps and barcodes to
// black and white. Their colours do not return when the mode goes back to 3.
void TFrame_Drucktext::SetPrintHeight(int, int height, std::uint8_t colourMode) {
  PrintHeight = height;
  ColourMode = colourMode;
  Update();
}

// Redraws at once, because the offset is added to relative dates and so changes what they show.
void TFrame_Drucktext::SetDateOffset(int days) {
  DateOffset = days;
  Update();
}

// An argument of -1 leaves its field unchanged, so -1 itself cannot be set this way. Ident word 0
// is not renewed here; that takes a call of UpdateParameterChecksum.
void TFrame_Drucktext::SetPrintParameters(int leadIn, int printLength, int spacing, int leadOut, int printCount,
                                          std::uint8_t orientation, int waitLeft, int waitRight, int leadIn2,
                                          int printLength2, int spacing2, int leadOut2, int printCount2) {
  auto set = [](std::int32_t& field, int v) {
    if (v != -1) field = v;
  };
  set(LeadIn, leadIn);
  set(PrintLength, printLength);
  set(Spacing, spacing);
  set(LeadOut, leadOut);
  set(PrintCount, printCount);
  // The orientation comes as an unsigned byte, in which -1 reads as 255.
  if (orientation != 255) Orientation = static_cast<std::int8_t>(orientation);
  set(WaitLeft, waitLeft);
  set(WaitRight, waitRight);
  set(LeadIn2, leadIn2);
  set(PrintLength2, printLength2);
  set(Spacing2, spacing2);
  set(LeadOut2, leadOut2);
  set(PrintCount2, printCount2);
  Update();
}

void TFrame_Drucktext::SetParametersY(int leadInY, int spacingY, int leadOutY, int printCountY) {
  if (leadInY != -1) LeadInY = leadInY;
  if (spacingY != -1) SpacingY = spacingY;
  if (leadOutY != -1) LeadOutY = leadOutY;
  if (printCountY != -1) PrintCountY = printCountY;
  Update();
}

// Folds the parameters into ident word 0. The order and the repeated values are part of the word:
// any change here gives unchanged texts a new word, and the printer's no longer matches.
void TFrame_Drucktext::UpdateParameterChecksum() {
  std::uint32_t crc = Crc32Init(0);
  // Some lengths go in twice, as whole millimetres and in tenths. The division drops the rest, so
  // 405 is folded as 40 and again as 405.
  const std::int32_t values[] = {
      LeadIn / 10, PrintLength / 10, Spacing / 10, LeadOut / 10, PrintCount, Orientation, LeadInY / 10,
      LeadIn, PrintLength, Spacing, LeadOut, PrintCount, Orientation,
      LeadInY, SpacingY, LeadOutY, PrintCountY, WaitLeft, WaitRight,
      LeadIn2, PrintLength2, Spacing2, LeadOut2, PrintCount2};
  for (std::int32_t v : values) Crc32UpdateWord(crc, static_cast<std::uint32_t>(v));
  IdentWords[0] = crc;
}

// Recomputes everything derived from the elements and parameters. The counters start from 0
// because RedrawElement only adds to them, and Deselect must precede the loop, which uses the
// selection for its own work.
void TFrame_Drucktext::Update() {
  TextCount = DateCount = BitmapCount = BarcodeCount = MissingFontCount = 0;
  Deselect();
  DrawCanvas();
  // FillDisplayTexts normally writes only entries 0 to 19, so the entries from 20 on keep this
  // dash unless something else fills them.
  for (int i = 0; i < 20; ++i) DisplayTexts[i].clear();
  for (int i = 20; i < 32; ++i) DisplayTexts[i] = QStringLiteral("-");
  DateUsageFlag1 = 0;
  DateUsageFlag2 = 0;
  inUpdate_ = true;
  for (int n = 1; n <= MaxElements; ++n) RedrawElement(n);
  inUpdate_ = false;
  FillDisplayTexts();
}

// The render methods work on the selected element, so each slot is selected for the time of its
// drawing and the selection is emptied afterwards. Called on its own, this would lose the user's
// selection and leave its mark in the pixels.
void TFrame_Drucktext::RedrawElement(int n) {
  TImage* im = GetElementImage(n);
  QString* par = GetElementParameter(n);
  if (!im || !par || !im->Visible) return;
  switch (im->Tag % 100) {
    case KindText:
    case KindNumberedText:
      // Outside colour mode 3 the stored font colour itself is overwritten, not just the drawn
      // one.
      if (ColourMode != 3) im->Font.Color = drucktext::clBlack;
      SelectedImage = im, SelectedParameter = par, markDrawn_ = false;
      RenderTextElement();
      ++TextCount;
      break;
    case KindDate:
    case KindNumberedDate:
      if (ColourMode != 3) im->Font.Color = drucktext::clBlack;
      SelectedImage = im, SelectedParameter = par, markDrawn_ = false;
      // Only a date that could be drawn is counted.
      if (RenderDateElement(nullptr) == 0) ++DateCount;
      break;
    case KindBitmap:
      // Works on the stored picture in place, as bitmaps and barcodes have no source from which
      // they could be drawn again.
      if (ColourMode != 3) drucktext::ReduceToMonochrome(im->Picture);
      ++BitmapCount;
      break;
    case KindBarcode:
      if (ColourMode != 3) drucktext::ReduceToMonochrome(im->Picture);
      ++BarcodeCount;
      break;
    default:
      break;
  }
  SelectedImage = nullptr;
  SelectedParameter = nullptr;
  markDrawn_ = false;
}

void TFrame_Drucktext::FillDisplayTexts() {
  // A lead-in of -1 marks the parameters as unknown; then every entry shows "?", those from 20 on
  // included.
  if (LeadIn == -1) {
    for (QString& t : DisplayTexts) t = QStringLiteral("?");
    return;
  }
  // 64-bit sums: a print count from a file must not overflow into a wrong total.
  const auto total = [](std::int64_t count, std::int64_t length, std::int64_t in, std::int64_t spacing,
                        std::int64_t out) { return count * length + in + (count - 1) * spacing + out; };
  DisplayTexts[0] = mm(LeadIn);
  DisplayTexts[1] = mm(PrintLength);
  DisplayTexts[2] = mm(Spacing);
  DisplayTexts[3] = mm(LeadOut);
  DisplayTexts[4] = QString::number(PrintCount);
  DisplayTexts[5] = Orientation != 0 ? QStringLiteral("180°") : QStringLiteral("0°");
  DisplayTexts[6] = mm(WaitLeft);
  DisplayTexts[7] = mm(WaitRight);
  // Prints, the gaps between them and both ends added up: 3 prints of 400 with lead-in 50, spacing
  // 100 and lead-out 20 give 1200 + 50 + 200 + 20 = 1470, shown as "147.0 mm".
  DisplayTexts[8] = mm(total(PrintCount, PrintLength, LeadIn, Spacing, LeadOut));
  DisplayTexts[9] = mm(LeadIn2);
  DisplayTexts[10] = mm(PrintLength2);
  DisplayTexts[11] = mm(Spacing2);
  DisplayTexts[12] = mm(LeadOut2);
  DisplayTexts[13] = QString::number(PrintCount2);
  DisplayTexts[14] = mm(total(PrintCount2, PrintLength2, LeadIn2, Spacing2, LeadOut2));
  DisplayTexts[15] = mm(LeadInY);
  DisplayTexts[16] = mm(SpacingY);
  DisplayTexts[17] = mm(LeadOutY);
  DisplayTexts[18] = QString::number(PrintCountY);
  // In Y no print length is added, only the spacings and both ends: a count of 3, spacing 200,
  // lead-in 50 and lead-out 30 give 480, "48.0 mm". The cast makes the product 64 bits wide.
  DisplayTexts[19] = mm((static_cast<std::int64_t>(PrintCountY) - 1) * SpacingY + LeadInY + LeadOutY);
}

// ---------------------------------------------------------------------------
// Copying between frames

void TFrame_Drucktext::CopyElementsTo(TFrame_Drucktext* target) {
  // The source pictures are copied as they stand, so a mark drawn in the source goes along; CopyTo
  // deselects first for that reason.
  if (!target || target == this) return;
  // The target's pictures are replaced, and with them any mark on its
  // selected element: removing that mark later would damage the new picture.
  target->markDrawn_ = false;
  for (int n = 1; n <= MaxElements; ++n)
    CopyElement(target->GetElementImage(n), target->GetElementParameter(n), GetElementParameter(n),
                GetElementImage(n));
  // Words 1 to 9 describe the elements and travel with them. Word 0 belongs to the parameters and
  // is handled by the parameter copies.
  for (int i = 1; i < 10; ++i) target->IdentWords[i] = IdentWords[i];
}

// Copies all that makes up an element but not the image's Name, which belongs to the slot.
void TFrame_Drucktext::CopyElement(TImage* targetImage, QString* targetParameter, const QString* sourceParameter,
                                   const TImage* sourceImage) {
  if (!targetImage || !targetParameter || !sourceParameter || !sourceImage) return;
  targetImage->Tag = sourceImage->Tag;
  targetImage->Left = sourceImage->Left;
  targetImage->Top = sourceImage->Top;
  targetImage->Width = sourceImage->Width;
  targetImage->Height = sourceImage->Height;
  targetImage->Visible = sourceImage->Visible;
  targetImage->Transparent = sourceImage->Transparent;
  targetImage->TransparentColor = sourceImage->TransparentColor;
  *targetParameter = *sourceParameter;
  // A deep copy gives the target pixels of its own, so marks and redraws in one frame do not show
  // in the other.
  targetImage->Picture = sourceImage->Picture.copy();
  targetImage->Font = sourceImage->Font;
}

// SetDateOffset ends in Update, so the target is redrawn here and loses its selection.
void TFrame_Drucktext::CopyDateOffsetTo(TFrame_Drucktext* target) {
  if (!target) return;
  target->SetDateOffsetFlag(FastEdit);
  target->SetDateOffset(DateOffset);
}

// Sets the fields directly and does not redraw; the target's display texts and canvas follow at
// its next Update.
void TFrame_Drucktext::CopyParametersTo(TFrame_Drucktext* target) {
  if (!target) return;
  CopyParametersXTo(target);
  target->LeadInY = LeadInY, target->SpacingY = SpacingY, target->LeadOutY = LeadOutY,
  target->PrintCountY = PrintCountY;
  // Must come last: CopyParametersXTo has just folded word 0 while the target still had its old Y
  // values.
  target->IdentWords[0] = IdentWords[0];
}

void TFrame_Drucktext::CopyParametersXTo(TFrame_Drucktext* target) {
  if (!target) return;
  target->LeadIn = LeadIn, target->PrintLength = PrintLength, target->Spacing = Spacing,
  target->LeadOut = LeadOut, target->PrintCount = PrintCount, target->Orientation = Orientation;
  target->WaitLeft = WaitLeft, target->WaitRight = WaitRight;
  target->LeadIn2 = LeadIn2, target->PrintLength2 = PrintLength2, target->Spacing2 = Spacing2,
  target->LeadOut2 = LeadOut2, target->PrintCount2 = PrintCount2;
  // Word 0 covers the X and Y parameters together, so it is folded anew from the copied X values
  // and the target's own Y values.
  target->UpdateParameterChecksum();
}

void TFrame_Drucktext::CopyWaitPositionsTo(TFrame_Drucktext* target) {
  if (!target) return;
  target->WaitLeft = WaitLeft, target->WaitRight = WaitRight;
  target->UpdateParameterChecksum();
}

void TFrame_Drucktext::CopyParametersYTo(TFrame_Drucktext* target) {
  if (!target) return;
  target->LeadInY = LeadInY, target->SpacingY = SpacingY, target->LeadOutY = LeadOutY,
  target->PrintCountY = PrintCountY;
  target->UpdateParameterChecksum();
}

// ---------------------------------------------------------------------------
// Lookup and numbering

TImage* TFrame_Drucktext::GetElementImage(int n) {
  // Slots count from 1. Any other number gives null, which the callers here test for.
  return n >= 1 && n <= MaxElements ? &Image_Objekt[n - 1] : nullptr;
}

QString* TFrame_Drucktext::GetElementParameter(int n) {
  return n >= 1 && n <= MaxElements ? &ElementParameters[n - 1] : nullptr;
}

// A Tag holds number * 100 + kind. The result is -2 if the slot holds no visible element of this
// kind, and -1 if its number lies outside 1..30.
int TFrame_Drucktext::GetElementNumber(int kind, int n) {
  const TImage* im = GetElementImage(n);
  if (!im || !im->Visible || im->Tag % 100 != kind) return -2;
  const int number = im->Tag / 100;
  return number >= 1 && number <= 30 ? number : -1;
}

int TFrame_Drucktext::GetMaxElementNumber(int kind) {
  // Starting at 0 swallows the negative results of GetElementNumber, so 0 means that no element of
  // this kind has a valid number.
  int best = 0;
  for (int n = 1; n <= MaxElements; ++n) best = std::max(best, GetElementNumber(kind, n));
  return best;
}

// Both elements are looked up before either Tag changes, otherwise one just renumbered could be
// found again. If one is missing, nothing changes.
void TFrame_Drucktext::SwapElementNumbers(int kind, int a, int b) {
  TImage* first = nullptr;
  TImage* second = nullptr;
  for (TImage& im : Image_Objekt) {
    if (!im.Visible || im.Tag % 100 != kind) continue;
    if (!first && im.Tag / 100 == a) first = &im;
    else if (!second && im.Tag / 100 == b) second = &im;
  }
  if (!first || !second) return;
  first->Tag = b * 100 + kind;
  second->Tag = a * 100 + kind;
}

// Takes the number away from one element and closes the gap. The element itself stays, with number
// 0: removing 2 from 1, 2, 3, 4 leaves 1, 0, 2, 3.
void TFrame_Drucktext::RemoveElementNumber(int kind, int number) {
  TImage* found = nullptr;
  for (TImage& im : Image_Objekt)
    if (im.Visible && im.Tag % 100 == kind && im.Tag / 100 == number) {
      found = &im;
      break;
    }
  if (!found) return;
  found->Tag = kind;
  for (TImage& im : Image_Objekt)
    if (&im != found && im.Visible && im.Tag % 100 == kind && im.Tag / 100 > number) im.Tag -= 100;
}

// Numbered kinds are found by the number in their Tag, the others as the n-th visible one in slot
// order. A miss leaves nothing selected and returns 0. No mark is drawn here, and one on the
// former selection is not taken out, so Deselect has to come before.
int TFrame_Drucktext::SelectElementOfKind(int kind, int n) {
  bool ok = false;
  switch (kind) {
    case KindText: case KindNumberedText: case KindBitmap: case KindBarcode: ok = n >= 1 && n <= 30; break;
    // Dates stop at 4, as there are four pairs of date ident words.
    case KindDate: case KindNumberedDate: ok = n >= 1 && n <= 4; break;
    default: break;
  }
  const auto clear = [this] {
    SelectedImage = nullptr;
    SelectedParameter = nullptr;
    markDrawn_ = false;
  };
  if (!ok) {
    clear();
    return 0;
  }
  const bool numbered = kind == KindNumberedText || kind == KindNumberedDate;
  int seen = 0;
  for (int i = 1; i <= MaxElements; ++i) {
    TImage& im = Image_Objekt[i - 1];
    if (!im.Visible || im.Tag % 100 != kind) continue;
    // seen advances only for kinds without numbers, because the conditional evaluates just one of
    // its branches.
    if (numbered ? im.Tag / 100 == n : ++seen == n) {
      SelectedImage = &im;
      SelectedParameter = &ElementParameters[i - 1];
      markDrawn_ = false;
      return 1;
    }
  }
  clear();
  return 0;
}

// ---------------------------------------------------------------------------
// Selection

void TFrame_Drucktext::DrawMark() {
  // The focus rectangle: every other pixel of the border, inverted, so that
  // drawing it twice restores the picture.
  if (!SelectedImage) return;
  QImage& p = SelectedImage->Picture;
  const int w = p.width(), h = p.height();
  if (w <= 0 || h <= 0) return;
  auto flip = [&p](int x, int y) {
    QRgb* line = reinterpret_cast<QRgb*>(p.scanLine(y));
    // Inverts the colour and leaves alpha alone. The picture must be in a 32-bit format for this
    // access.
    line[x] ^= 0x00FFFFFFu;
  };
  // Walks once around the border, taking each pixel a single time; a corner listed twice could be
  // inverted twice and so lose its mark. A 4 by 3 picture gives 4 + 2 + 3 + 1 = 10 pixels, of
  // which 5 are inverted.
  QList<QPoint> border;
  for (int x = 0; x < w; ++x) border.append({x, 0});
  for (int y = 1; y < h; ++y) border.append({w - 1, y});
  // In a picture one pixel high the bottom row is the top row again, and in one a single pixel
  // wide the left column is the right one; both are left out then.
  if (h > 1)
    for (int x = w - 2; x >= 0; --x) border.append({x, h - 1});
  if (w > 1)
    for (int y = h - 2; y >= 1; --y) border.append({0, y});
  for (int i = 0; i < border.size(); i += 2) flip(border[i].x(), border[i].y());
  // Each draw toggles the mark, so the flag flips with the pixels. A picture without pixels
  // returns earlier and keeps its flag.
  markDrawn_ = !markDrawn_;
}

// Although const, this changes the selected picture for a moment, so nothing else may read that
// picture meanwhile.
QImage TFrame_Drucktext::SelectedPictureWithoutMark() const {
  if (!SelectedImage) return QImage();
  if (!markDrawn_) return SelectedImage->Picture.copy();
  // Drawing the mark twice restores the picture: draw it once on a copy.
  TFrame_Drucktext* self = const_cast<TFrame_Drucktext*>(this);
  self->DrawMark();
  QImage copy = SelectedImage->Picture.copy();
  self->DrawMark();
  return copy;
}

// Puts the marked pixels back before the selection is dropped. A second call finds nothing
// selected and does no harm.
void TFrame_Drucktext::Deselect() {
  if (SelectedImage) {
    // Only a drawn mark is drawn again: an element selected by lookup
    // carries none, and a second draw would leave one in its pixels.
    if (markDrawn_) DrawMark();
    HideCover();
  }
  SelectedImage = nullptr;
  SelectedParameter = nullptr;
  markDrawn_ = false;
}

// The mark needs no removal, as FreeSlot discards the picture it is in. Counters keep their values
// until the next Update, and the numbers of other elements are not closed up; RemoveElementNumber
// does that.
void TFrame_Drucktext::DeleteSelectedElement() {
  if (!SelectedImage) return;
  // The selection points into Image_Objekt, so the distance from its start gives the slot number.
  const int n = static_cast<int>(SelectedImage - Image_Objekt) + 1;
  FreeSlot(n);
  SelectedImage = nullptr;
  SelectedParameter = nullptr;
  markDrawn_ = false;
}

// ---------------------------------------------------------------------------
// Setting the selected element

void TFrame_Drucktext::ApplyCharWidth(TElementFont& font, int charWidth) const {
  // A Width of 0 stands for the font's natural width. It must be cleared before measuring, or the
  // average would reflect the width set earlier. With a natural average of 12, asking for 12
  // stores 0 and asking for 15 stores 15.
  TElementFont natural = font;
  natural.Width = 0;
  const int avg = platform::fonts::AverageCharWidth(natural.ToQFont());
  font.Width = avg == charWidth ? 0 : charWidth;
}

// An argument of -1 keeps the current value. On false the element is untouched, because font and
// text are tried out on copies first.
bool TFrame_Drucktext::SetTextElement(const QString& text, int escapement, int charWidth, int size) {
  if (!SelectedImage) return false;
  // The element changes only when its new picture stays within the limit.
  TElementFont f = SelectedImage->Font;
  // The size must be set before ApplyCharWidth, whose average width depends on it.
  if (size != -1) f.Size = size;
  if (escapement != -1) f.Escapement = f.Orientation = escapement;
  f.Quality = 3;
  if (charWidth != -1) ApplyCharWidth(f, charWidth);
  // An empty text becomes one space, so that the element still has a width and can be seen and
  // selected.
  const QString parameter = text.isEmpty() ? QStringLiteral(" ") : text;
  const QSize picture = TextElementSize(f, parameter);
  if (!drucktext::ElementPictureFits(picture.width(), picture.height())) return false;
  SelectedImage->Visible = true;
  SelectedImage->Tag = KindText;
  *SelectedParameter = parameter;
  SelectedImage->Font = f;
  // Rendering makes a fresh picture and clears markDrawn_, so the DrawMark that follows draws a
  // mark rather than removing one.
  RenderTextElement();
  DrawMark();
  return true;
}

bool TFrame_Drucktext::SetNumberedTextElement(const QString& text, int escapement, int charWidth, int size,
                                              int number) {
  if (!SelectedImage) return false;
  // Has to be read before SetTextElement, which sets the Tag to a plain KindText and so drops the
  // number.
  const int keep = SelectedImage->Tag / 100;
  if (!SetTextElement(text, escapement, charWidth, size)) return false;
  SelectedImage->Tag = (number == -1 ? keep : number) * 100 + KindNumberedText;
  return true;
}

bool TFrame_Drucktext::SetNumberedText(const QString& text) { return SetNumberedTextElement(text, -1, -1, -1, -1); }

// Works like SetTextElement, but a date is always set upright, with escapement 0. Setting the Tag
// to KindDate also drops any number it had.
bool TFrame_Drucktext::SetDateElement(int charWidth, int size, struct_DATUM_PARAMETER p) {
  if (!SelectedImage) return false;
  TElementFont f = SelectedImage->Font;
  if (size != -1) f.Size = size;
  f.Escapement = f.Orientation = 0;
  f.Quality = 3;
  if (charWidth != -1) ApplyCharWidth(f, charWidth);
  const QSize picture = DateElementSize(f, p);
  if (!drucktext::ElementPictureFits(picture.width(), picture.height())) return false;
  SelectedImage->Visible = true;
  SelectedImage->Tag = KindDate;
  SelectedImage->Font = f;
  *SelectedParameter = dates::BuildDateParameterString(p);
  RenderDateElement(nullptr);
  DrawMark();
  return true;
}

// Text and dates are measured with the new font first and keep their old one if the picture would
// be too large. Other kinds are not redrawn here; at most their font record changes.
bool TFrame_Drucktext::SetElementFont(const TElementFont& font) {
  if (!SelectedImage) return false;
  TElementFont f = font;
  f.Quality = 3;
  QSize picture(0, 0);
  const int kind = SelectedImage->Tag % 100;
  if (kind == KindText || kind == KindNumberedText) {
    picture = TextElementSize(f, *SelectedParameter);
  } else if (kind == KindDate || kind == KindNumberedDate) {
    struct_DATUM_PARAMETER p;
    if (ParseDateParameter(*SelectedParameter, p) == 0) picture = DateElementSize(f, p);
  }
  if (!drucktext::ElementPictureFits(picture.width(), picture.height())) return false;
  SelectedImage->Font = f;
  switch (kind) {
    case KindText:
    case KindNumberedText:
      RenderTextElement();
      DrawMark();
      break;
    case KindDate:
    case KindNumberedDate:
      RenderDateElement(nullptr);
      DrawMark();
      break;
    default:
      break;
  }
  return true;
}

// Bitmaps and barcodes show no text from this font, but its escapement holds their rotation, which
// GetElementEscapement reads back. The remaining items get fixed values so that nothing stays from
// a text set in the slot before.
static void resetPictureFont(TElementFont& f, int escapement) {
  f = TElementFont();
  f.Charset = 1;
  f.Color = drucktext::clBlack;
  f.Name = QStringLiteral("Arial");
  f.Pitch = 0;
  f.Size = 26;
  f.Style = 0;
  f.Escapement = f.Orientation = escapement;
  f.Quality = 3;
}

static void drawInto(TImage& im, const QImage& picture, int w, int h) {
  im.Width = w;
  im.Height = h;
  // The picture starts out white, so see-through parts of the source come out white and
  // ComposeElement skips them.
  im.SetPictureSize(w, h);
  if (w <= 0 || h <= 0 || picture.isNull()) return;
  QPainter painter(&im.Picture);
  if (picture.size() == QSize(w, h)) painter.drawImage(0, 0, picture);
  else painter.drawImage(QRect(0, 0, w, h), picture);  // nearest neighbour: no smoothing hint
}

bool TFrame_Drucktext::SetBitmapElement(const QImage& picture, int escapement) {
  return SetBitmapElementSized(picture, picture.width(), picture.height(), escapement);
}

// The size is checked before anything changes. The escapement is only recorded; the picture is
// drawn as given and not turned here.
bool TFrame_Drucktext::SetBitmapElementSized(const QImage& picture, int width, int height, int escapement) {
  if (!SelectedImage || !drucktext::ElementPictureFits(width, height)) return false;
  SelectedImage->Visible = true;
  SelectedImage->Tag = KindBitmap;
  resetPictureFont(SelectedImage->Font, escapement);
  SelectedParameter->clear();
  drawInto(*SelectedImage, picture, width, height);
  // The marked pixels were wiped when the picture was made new. With the flag still set, DrawMark
  // would draw a mark but record it as removed.
  markDrawn_ = false;
  DrawMark();
  return true;
}

// Besides the finished picture, the barcode's settings are stored as one string of fixed-width
// fields, from which GetBarcodeParameter can split them again.
bool TFrame_Drucktext::SetBarcodeElement(const QImage& picture, int escapement, const QString& type,
                                         const QString& orientation, const QString& barHeight,
                                         const QString& module, const QString& ratio, const QString& checkDigit,
                                         const QString& digits, const QString& displayText,
                                         const QString& textAlignment, const QString& textPosition,
                                         const QString& textVSpacing, const QString& textHSpacing) {
  if (!SelectedImage || !drucktext::ElementPictureFits(picture.width(), picture.height())) return false;
  SelectedImage->Visible = true;
  SelectedImage->Tag = KindBarcode;
  resetPictureFont(SelectedImage->Font, escapement);
  const QString fields[12] = {type, orientation, barHeight, module, ratio, checkDigit,
                              digits, displayText, textAlignment, textPosition, textVSpacing, textHSpacing};
  QString s;
  // Eleven fields of 50 characters and the digits with 200 make 750 in all; the digits take
  // positions 300 to 499. GetBarcodeParameter relies on this same order and these widths.
  for (int i = 0; i < 12; ++i) s += padRight(fields[i], i == 6 ? 200 : 50);
  *SelectedParameter = s;
  drawInto(*SelectedImage, picture, picture.width(), picture.height());
  markDrawn_ = false;
  DrawMark();
  return true;
}

// ---------------------------------------------------------------------------
// Reading the selected element

int TFrame_Drucktext::GetBarcodeParameter(struct_BARCODE_PARAMETER& out) {
  // Without a selection out stays untouched, whereas a string of the wrong length gives defaults;
  // both return 1.
  if (!SelectedImage) return 1;
  const QString& s = *SelectedParameter;
  if (s.size() == 750) {
    int pos = 0;
    for (int i = 0; i < 12; ++i) {
      const int w = i == 6 ? 200 : 50;
      // Trimming takes off the padding, and with it any blanks the value itself began or ended
      // with.
      out.Fields[i] = s.mid(pos, w).trimmed();
      pos += w;
    }
    return 0;
  }
  // The bar height falls back to the height of the element's picture; the other defaults are
  // fixed.
  const QString defaults[12] = {QString(), QStringLiteral("0"), QString::number(SelectedImage->Height),
                                QStringLiteral("1"), QStringLiteral("2.0"), QStringLiteral("1"),
                                QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("4"),
                                QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("0")};
  for (int i = 0; i < 12; ++i) out.Fields[i] = defaults[i];
  return 1;
}

int TFrame_Drucktext::GetElementEscapement(int& out) {
  if (!SelectedImage) return 1;
  out = SelectedImage->Font.Escapement;
  return 0;
}

// Returns 0 with the width, 1 without a selection and 2 if the font gives no usable average; out
// is set only on 0.
int TFrame_Drucktext::GetElementCharWidth(int& out) {
  if (!SelectedImage) return 1;
  if (SelectedImage->Font.Width > 0) {
    out = SelectedImage->Font.Width;
    return 0;
  }
  // A stored Width of 0 means natural width, so the average is measured. Passing it back to a
  // setter makes ApplyCharWidth store 0 again.
  const int avg = platform::fonts::AverageCharWidth(SelectedImage->Font.ToQFont());
  if (avg > 0) {
    out = avg;
    return 0;
  }
  return 2;
}
