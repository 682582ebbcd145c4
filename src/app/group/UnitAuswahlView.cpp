// The group panel's pictures and arrangement: how a print text becomes what
// its slot shows (the print image or the print run its parameters lay out),
// the view, zoom and group-type changes with the conversion of the print
// texts that a new type asks for, and the per-type layouts with the status
// fields of the main window.
#include "app/group/UnitAuswahl.h"

#include "app/group/UnitFrameDrucktext.h"
#include "app/group/UnitFrameParameter.h"
#include "platform/SaveFailure.h"
#include "platform/WindowHelpers.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// Summary lengths are tenths of a millimetre; pictures have 12 pixels per
// millimetre, the fraction dropped.
std::int64_t px(int tenths) { return std::int64_t(tenths) * 12 / 10; }

// A run whose parameters come from a damaged file could ask for a control
// wider than the window system allows at the largest zoom (400 %); beyond
// this size, or with a negative length, the slot shows its print image.
// The editor's largest run is about 400 000 pixels long.
constexpr std::int64_t kMaxRunPixels = 1 << 21;

// The run pictures of the whole panel hold at most RunPixelBudget pixels.
// Within it each is drawn at full size; a group that needs more is drawn at
// the zoom in use, or coarser where even that does not fit. The control
// stretches its picture to the zoomed size either way.
constexpr double kPanelPixelBudget = TFrame_Auswahl::RunPixelBudget;

struct RunGeometry {
  std::int64_t leadIn, print, spacing, leadOut, count;
  std::int64_t width() const { return print * count + leadIn + spacing * (count - 1) + leadOut; }
  bool drawable() const {
    for (std::int64_t v : {leadIn, print, spacing, leadOut})
      if (v < 0 || v > kMaxRunPixels) return false;
    return count <= kMaxRunPixels && width() >= 1 && width() <= kMaxRunPixels;
  }
};

// A stored print count below 1 counts as 1; drawing stores it so (measuring
// for the budget does not).
RunGeometry runOf(const TFrameDrucktext* t) {
  return {px(t->LeadIn), px(t->PrintLength), px(t->Spacing), px(t->LeadOut), std::max(t->PrintCount, 1)};
}

// Each band covers one column (or row) more than its size; the next band
// paints over it.
void fillBand(QPainter& p, std::int64_t from, std::int64_t size, std::int64_t across, TColor colour, bool horizontal,
              int y = 0) {
  const QColor c = platform::colourFromBgr(colour);
  if (horizontal) p.fillRect(QRect(int(from), y, int(size + 1), int(across + 1)), c);
  else p.fillRect(QRect(0, int(from), int(across + 1), int(size + 1)), c);
}

// The run strip of geometry g, h rows high, with `image` in each print band,
// painted at row y of the painter's (logical) coordinates and clipped to its
// own rows.
void paintStrip(QPainter& painter, const RunGeometry& g, int h, const QImage& image, int y,
                const std::array<TColor, 7>& colours) {
  painter.save();
  painter.setClipRect(QRect(0, y, int(g.width()), h), Qt::IntersectClip);
  std::int64_t x = 0;
  fillBand(painter, x, g.leadIn, h, colours[0], true, y);
  x += g.leadIn;
  for (std::int64_t i = 0; i < g.count; ++i) {
    fillBand(painter, x, g.print, h, colours[1], true, y);
    painter.drawImage(QPoint(int(x), y), image);
    x += g.print;
    if (i == g.count - 1) break;
    fillBand(painter, x, g.spacing, h, colours[2], true, y);
    x += g.spacing;
  }
  fillBand(painter, x, g.leadOut, h, colours[3], true, y);
  painter.restore();
}

// What the run view draws for a slot: the run of parameter slot p with the
// picture of slot s, plain (X), below the Y lead-in band of p (XLeadY), or
// in rows with the Y parameters of s (XY).
enum class RunKind { None, X, XLeadY, XY };
struct RunPlan {
  RunKind kind = RunKind::None;
  int p = -1, s = -1;
};

RunPlan runPlan(const TFrame_Auswahl& g, int s) {
  const int c = g.Thumbnails[s]->GetIndex();
  const auto member = [&](int back) { return g.FindSlotOfIndex(c - back); };
  switch (g.GroupType) {
    case 0: return {RunKind::X, s, s};
    case 10: return {RunKind::XY, s, s};
    case 20: return {RunKind::XLeadY, s, s};
    case 30:
      if (c < 0) return {};
      return c % 2 == 0 ? RunPlan{RunKind::XLeadY, s, s} : RunPlan{RunKind::X, member(1), s};
    case 40:
      if (c < 0) return {};
      switch (c % 4) {
        case 0: return {RunKind::XLeadY, s, s};
        case 1: return {RunKind::X, member(1), s};
        case 2: return {RunKind::XLeadY, member(2), s};
        default: return {RunKind::X, member(3), s};
      }
    case 50:
      if (c < 0) return {};
      return c % 2 == 0 ? RunPlan{RunKind::X, s, s} : RunPlan{RunKind::X, member(1), s};
    default: return {};
  }
}

// Height of the Y rows of slot s (XY), from its stored Y parameters.
std::int64_t rowsHeight(const TFrameDrucktext* t, int h0) {
  const std::int64_t count = std::max(t->PrintCountY, 1);
  return px(t->LeadInY) + count * h0 + px(t->SpacingY) * (count - 1) + px(t->LeadOutY);
}

bool yDrawable(const TFrameDrucktext* t) {
  for (int v : {t->LeadInY, t->SpacingY, t->LeadOutY})
    if (px(v) < 0 || px(v) > kMaxRunPixels) return false;
  return t->PrintCountY <= kMaxRunPixels;
}

// The logical size of the run picture of parameter slot p drawn with the
// picture of slot s; empty when the slot shows its print image instead.
QSize runSize(const TFrame_Auswahl& g, RunKind kind, int p, int s) {
  if (kind == RunKind::None || p < 0 || s < 0) return {};
  const TFrameDrucktext* tp = g.Thumbnails[p];
  const RunGeometry geometry = runOf(tp);
  const int h0 = g.SlotBitmaps[s].height();
  if (!geometry.drawable() || h0 < 1 || g.SlotBitmaps[p].height() < 1) return {};
  std::int64_t height = h0;
  if (kind == RunKind::XLeadY) {
    const std::int64_t leadInY = px(tp->LeadInY);
    height = leadInY < 0 || leadInY > kMaxRunPixels ? 0 : h0 + leadInY;
  }
  if (kind == RunKind::XY) height = yDrawable(tp) ? rowsHeight(tp, h0) : 0;
  if (height < 1 || height > kMaxRunPixels) return {};
  return QSize(int(geometry.width()), int(height));
}

QSize runPictureSize(const TFrame_Auswahl& g, int s) {
  const RunPlan plan = runPlan(g, s);
  return runSize(g, plan.kind, plan.p, plan.s);
}

// How the budget is shared: every run picture at full size while they all
// fit; else at the zoom in use (never finer than full size) while that
// fits; else each picture gets at most `pixels`, chosen so that the panel
// stays within the budget: small runs keep their display size and only the
// largest ones are drawn coarser.
double panelRunBudget(const TFrame_Auswahl& g, double& cap) {
  constexpr double kAll = std::numeric_limits<double>::infinity();
  cap = 1.0;
  if (g.View != 1) return kAll;
  std::vector<double> sizes;
  double total = 0;
  for (int i = 0; i < TFrame_Auswahl::SlotCount; ++i) {
    const int s = g.FindSlotOfIndex(i);
    if (s < 0) break;
    const QSize size = runPictureSize(g, s);
    sizes.push_back(double(size.width()) * size.height());
    total += sizes.back();
  }
  if (total <= kPanelPixelBudget) return kAll;
  if (g.Zoom > 0 && g.Zoom < 100) cap = g.Zoom / 100.0;
  for (double& d : sizes) d *= cap * cap;
  std::sort(sizes.begin(), sizes.end());
  double below = 0;  // pixels of the pictures smaller than the cap tried
  for (std::size_t k = 0; k < sizes.size(); ++k) {
    const double pixels = (kPanelPixelBudget - below) / double(sizes.size() - k);
    if (sizes[k] > pixels) return pixels;
    below += sizes[k];
  }
  return kAll;
}

// The scale of one run picture of that logical size under the budget.
double runScaleFor(QSize size, double cap, double pixels) {
  const double logical = double(size.width()) * size.height();
  if (logical <= 0 || pixels >= logical * cap * cap) return cap;
  return std::sqrt(pixels / logical);
}

// Sizes the thumbnail of slot s for a run picture of logical size w x h at
// the scale and sets the painter up to draw in logical coordinates on it.
void beginRunPicture(TFrameDrucktext* t, int w, int h, double scale, int zoom, QPainter& painter) {
  t->SetImageSize(w, h, scale);
  t->SetZoom(zoom);
  QImage& picture = t->Bitmap();
  painter.begin(&picture);
  if (picture.width() != w || picture.height() != h)
    painter.scale(double(picture.width()) / w, double(picture.height()) / h);
}

// The picture turned by 180 degrees (QImage::mirrored goes pixel by pixel).
QImage turned(const QImage& source) {
  if (source.isNull()) return source;
  const QImage in = source.format() == QImage::Format_RGB32 ? source : source.convertToFormat(QImage::Format_RGB32);
  QImage out(in.size(), QImage::Format_RGB32);
  if (out.isNull()) return in.mirrored(true, true);
  const int w = in.width(), h = in.height();
  for (int y = 0; y < h; ++y) {
    const auto* from = reinterpret_cast<const QRgb*>(in.constScanLine(y));
    std::reverse_copy(from, from + w, reinterpret_cast<QRgb*>(out.scanLine(h - 1 - y)));
  }
  return out;
}

QString groupTypeName(int type) {
  switch (type) {
    case 0: return QStringLiteral("Rivezu50");
    case 10: return QStringLiteral("Rivezu50 VOR1-50 Daravevi");
    case 20: return QStringLiteral("Vizoza50 1S1K");
    case 30: return QStringLiteral("Vizoza50 1S2K");
    case 40: return QStringLiteral("Vizoza50 2S2K");
    case 50: return QStringLiteral("Devovuza50 1S2K");
    default: return QString();
  }
}

// The caption of a control of the editor page, so that a language file that
// translates the editor reaches the parameter panels too; the panel's own
// German text while there is no editor to ask.
QString editorCaption(const TFrame_Auswahl& g, const char* name, const QString& fallback) {
  return g.EditorCaption ? g.EditorCaption(QString::fromLatin1(name), fallback) : fallback;
}

void setLabel(TFrameParameter* p, const QString& name, const QString& text) { p->SetText(name, text); }

// A caption label takes the editor's word for it, where the editor has one.
void setCaption(const TFrame_Auswahl& g, TFrameParameter* p, const char* name) {
  const QString n = QString::fromLatin1(name);
  p->SetText(n, editorCaption(g, name, p->Text(n)));
}

void setLabelColour(TFrameParameter* p, const char* name, TColor colour) {
  QLabel* l = p->Value(QString::fromLatin1(name));
  if (!l) return;
  QPalette pal = l->palette();
  pal.setColor(QPalette::Window, platform::colourFromBgr(colour));
  l->setPalette(pal);
}

}  // namespace

// ------------------------------------------------------------- slot refresh

int TFrame_Auswahl::StoreSlotFromWorkFrame(int s) { return storeSlot(s, false); }

int TFrame_Auswahl::storeSlot(int s, bool justLoaded) {
  if (s < 0 || s >= SlotCount) return -1;
  try {
    TFrame_Drucktext* f = WorkFrames[0].get();
    TFrameDrucktext* t = Thumbnails[s];
    // Rendering refreshes the frame's display texts and date-usage flags, so
    // the summary is taken after it: a parameter copy leaves them stale. A
    // load has just refreshed them, and its elements are drawn already.
    RenderImage = justLoaded ? f->ComposeImage(0) : f->RenderToImage(0);
    SlotBitmaps[s] = RenderImage;
    // The turned copy is made when a turned text's run is drawn.
    SlotBitmapsRotated[s] = QImage();
    t->FileVersion = f->GetFileVersion();
    t->DateUsageFlag1 = f->GetDateUsageFlag1();
    t->DateUsageFlag2 = f->GetDateUsageFlag2();
    t->LeadIn = f->LeadIn;
    t->PrintLength = f->PrintLength;
    t->Spacing = f->Spacing;
    t->LeadOut = f->LeadOut;
    t->PrintCount = f->PrintCount;
    t->Orientation = f->Orientation;
    t->LeadIn2 = f->LeadIn2;
    t->PrintLength2 = f->PrintLength2;
    t->Spacing2 = f->Spacing2;
    t->LeadOut2 = f->LeadOut2;
    t->PrintCount2 = f->PrintCount2;
    t->LeadInY = f->LeadInY;
    t->SpacingY = f->SpacingY;
    t->LeadOutY = f->LeadOutY;
    t->PrintCountY = f->PrintCountY;
    for (int i = 0; i < 32; ++i) t->DisplayTexts[i] = f->DisplayTexts[i];
    t->Used = true;
    t->setEnabled(true);
    ParameterPanels[s]->setEnabled(true);
    t->SetFilePath(f->GetFilePath());
    RefreshSlotImage(s);
    update();
    return 0;
  } catch (...) {
    update();
    return -1;
  }
}

TFrame_Auswahl::DeferSlotDrawing::DeferSlotDrawing(TFrame_Auswahl& g, bool redraw) : g_(g), redraw_(redraw) {
  ++g_.drawingDeferred_;
}

TFrame_Auswahl::DeferSlotDrawing::~DeferSlotDrawing() {
  if (--g_.drawingDeferred_ == 0 && redraw_) g_.RefreshAllSlotImages();
}

void TFrame_Auswahl::RefreshAllSlotImages() {
  if (drawingDeferred_ > 0) return;
  runPixels_ = panelRunBudget(*this, runScale_);
  scaleFixed_ = true;
  for (int i = 0; i < SlotCount; ++i) {
    const int s = FindSlotOfIndex(i);
    if (s < 0) break;
    RefreshSlotImage(s);
  }
  scaleFixed_ = false;
}

void TFrame_Auswahl::RefreshSlotImage(int s) {
  if (s < 0 || s >= SlotCount || drawingDeferred_ > 0) return;
  if (View != 1) {
    ShowSlotPrintImage(s);
    return;
  }
  if (!scaleFixed_) {
    // A slot that grew may take the panel over its budget: then every slot
    // is drawn again at the smaller scale.
    double cap = 1.0;
    const double pixels = panelRunBudget(*this, cap);
    if (cap < runScale_ || pixels < runPixels_) {
      RefreshAllSlotImages();
      return;
    }
    runScale_ = cap;
    runPixels_ = pixels;
  }
  switch (GroupType) {
    case 0: ShowSlotRunX(s, s); break;
    case 10: ShowSlotRunXY(s); break;
    case 20: ShowSlotRunXLeadY(s, s); break;
    case 30: ShowSlotRunPair(s); break;
    case 40: ShowSlotRunSet(s); break;
    case 50: ShowSlotRunPairX(s); break;
    default: break;
  }
}

const QImage& TFrame_Auswahl::RotatedSlotBitmap(int s) {
  static const QImage none;
  if (s < 0 || s >= SlotCount) return none;
  // The turned rendering places every pixel at the point mirrored in both
  // axes of the same picture; mirroring costs a copy, rendering again a
  // second pass of text measurement and drawing.
  if (SlotBitmapsRotated[s].isNull()) SlotBitmapsRotated[s] = turned(SlotBitmaps[s]);
  return SlotBitmapsRotated[s];
}

void TFrame_Auswahl::ShowSlotPrintImage(int s) {
  if (s < 0 || s >= SlotCount) return;
  TFrameDrucktext* t = Thumbnails[s];
  const QImage& src = SlotBitmaps[s];
  if (src.isNull()) return;
  // The slot's own bitmap, shared rather than copied.
  t->ShowPicture(src);
  t->SetZoom(Zoom);
  update();
}

int TFrame_Auswahl::DrawRunStrip(int p, int s, QImage& bitmap) {
  if (p < 0 || s < 0 || p >= SlotCount || s >= SlotCount) return -1;
  TFrameDrucktext* tp = Thumbnails[p];
  if (tp->PrintCount < 1) tp->PrintCount = 1;
  const RunGeometry g = runOf(tp);
  const int h = SlotBitmaps[p].height();
  if (!g.drawable() || h < 1) return -1;
  bitmap = QImage(int(g.width()), h, QImage::Format_RGB32);
  if (bitmap.isNull()) return -1;
  bitmap.fill(Qt::white);
  QPainter painter(&bitmap);
  paintStrip(painter, g, h, tp->Orientation == 0 ? SlotBitmaps[s] : RotatedSlotBitmap(s), 0, PreviewColours);
  return 0;
}

void TFrame_Auswahl::ShowSlotRunX(int p, int s) {
  if (p < 0 || s < 0 || p >= SlotCount || s >= SlotCount) return;
  TFrameDrucktext* tp = Thumbnails[p];
  if (tp->PrintCount < 1) tp->PrintCount = 1;
  const QSize size = runSize(*this, RunKind::X, p, s);
  if (size.isEmpty()) {
    ShowSlotPrintImage(s);
    return;
  }
  TFrameDrucktext* t = Thumbnails[s];
  QPainter painter;
  beginRunPicture(t, size.width(), size.height(), runScaleFor(size, runScale_, runPixels_), Zoom, painter);
  paintStrip(painter, runOf(tp), SlotBitmaps[p].height(), tp->Orientation == 0 ? SlotBitmaps[s] : RotatedSlotBitmap(s),
             0, PreviewColours);
  painter.end();
  t->Image_Drucktext->update();
  update();
}

void TFrame_Auswahl::ShowSlotRunXLeadY(int p, int s) {
  if (p < 0 || s < 0 || p >= SlotCount || s >= SlotCount) return;
  TFrameDrucktext* tp = Thumbnails[p];
  if (tp->PrintCount < 1) tp->PrintCount = 1;
  const QSize size = runSize(*this, RunKind::XLeadY, p, s);
  if (size.isEmpty()) {
    ShowSlotPrintImage(s);
    return;
  }
  const int leadInY = int(px(tp->LeadInY));
  TFrameDrucktext* t = Thumbnails[s];
  QPainter painter;
  beginRunPicture(t, size.width(), size.height(), runScaleFor(size, runScale_, runPixels_), Zoom, painter);
  fillBand(painter, 0, leadInY, size.width(), PreviewColours[4], false);
  paintStrip(painter, runOf(tp), SlotBitmaps[p].height(), tp->Orientation == 0 ? SlotBitmaps[s] : RotatedSlotBitmap(s),
             leadInY, PreviewColours);
  painter.end();
  t->Image_Drucktext->update();
  update();
}

void TFrame_Auswahl::ShowSlotRunXY(int s) {
  if (s < 0 || s >= SlotCount) return;
  TFrameDrucktext* t = Thumbnails[s];
  if (t->PrintCountY < 1) t->PrintCountY = 1;
  if (t->PrintCount < 1) t->PrintCount = 1;
  const QSize size = runSize(*this, RunKind::XY, s, s);
  if (size.isEmpty()) {
    ShowSlotPrintImage(s);
    return;
  }
  const int h0 = SlotBitmaps[s].height();
  const int w = size.width();
  const int leadIn = int(px(t->LeadInY)), spacing = int(px(t->SpacingY)), leadOut = int(px(t->LeadOutY));
  const int count = t->PrintCountY;
  const double scale = runScaleFor(size, runScale_, runPixels_);
  // One strip at the picture's scale, stacked in rows.
  StripBitmap = QImage(TFrameDrucktext::ScaledLength(w, scale), TFrameDrucktext::ScaledLength(h0, scale),
                       QImage::Format_RGB32);
  if (StripBitmap.isNull()) return;
  StripBitmap.fill(Qt::white);
  {
    QPainter strip(&StripBitmap);
    strip.scale(double(StripBitmap.width()) / w, double(StripBitmap.height()) / h0);
    paintStrip(strip, runOf(t), SlotBitmaps[s].height(), t->Orientation == 0 ? SlotBitmaps[s] : RotatedSlotBitmap(s),
               0, PreviewColours);
  }
  QPainter painter;
  beginRunPicture(t, w, size.height(), scale, Zoom, painter);
  int y = 0;
  fillBand(painter, y, leadIn, w, PreviewColours[4], false);
  y += leadIn;
  for (int i = 0; i < count; ++i) {
    painter.drawImage(QRect(0, y, w, h0), StripBitmap);
    y += h0;
    if (i == count - 1) break;
    fillBand(painter, y, spacing, w, PreviewColours[5], false);
    y += spacing;
  }
  fillBand(painter, y, leadOut, w, PreviewColours[6], false);
  painter.end();
  t->Image_Drucktext->update();
  update();
}

void TFrame_Auswahl::ShowSlotRunPair(int s) {
  if (s < 0 || s >= SlotCount) return;
  const int c = Thumbnails[s]->GetIndex();
  if (c < 0) return;
  if (c % 2 == 0) ShowSlotRunXLeadY(s, s);
  else ShowSlotRunX(FindSlotOfIndex(c - 1), s);
}

void TFrame_Auswahl::ShowSlotRunSet(int s) {
  if (s < 0 || s >= SlotCount) return;
  const int c = Thumbnails[s]->GetIndex();
  if (c < 0) return;
  switch (c % 4) {
    case 0: ShowSlotRunXLeadY(s, s); break;
    case 1: ShowSlotRunX(FindSlotOfIndex(c - 1), s); break;
    case 2: ShowSlotRunXLeadY(FindSlotOfIndex(c - 2), s); break;
    default: ShowSlotRunX(FindSlotOfIndex(c - 3), s); break;
  }
}

void TFrame_Auswahl::ShowSlotRunPairX(int s) {
  if (s < 0 || s >= SlotCount) return;
  const int c = Thumbnails[s]->GetIndex();
  if (c < 0) return;
  if (c % 2 == 0) ShowSlotRunX(s, s);
  else ShowSlotRunX(FindSlotOfIndex(c - 1), s);
}

// ------------------------------------------------------- view and group type

namespace {

// The print texts a group-type change rewrites. A text whose file refuses
// the write keeps its slot as the file holds it; the first refusal is told
// in the group save's words, the rest of a full disk's would only repeat it.
struct Rewrites {
  bool told = false;
  bool save(TFrame_Drucktext* f) {
    const QString path = f->GetFilePath();
    int error = 0;
    if (f->SaveToFile(path, &error) == 0) return true;
    if (!told) {
      told = true;
      platform::ShowSaveFailure(platform::SaveFailureCode(error), path,
                                platform::WriteFailureCause(error, path, {f->PrintTextBytes().size()}));
    }
    return false;
  }
};

// Saves the work frame to its own file, reads it back and stores the slot,
// so that the slot shows exactly what the file now holds.
void saveReloadStore(TFrame_Auswahl& g, int slot, Rewrites& out) {
  TFrame_Drucktext* f = g.WorkFrames[0].get();
  const QString path = f->GetFilePath();
  if (!out.save(f)) return;
  if (f->LoadFromFile(path) != 0) return;
  g.StoreSlotFromWorkFrame(slot);
}

bool loadInto(TFrame_Auswahl& g, int frame, int slot) {
  return slot >= 0 && g.WorkFrames[frame]->LoadFromFile(g.Thumbnails[slot]->GetFilePath()) == 0;
}

// Print texts of one unit (members 0..u-1 from index k); false when member 0
// or 1 is missing. Members beyond 1 of an incomplete last set are -1.
bool unitSlots(const TFrame_Auswahl& g, int first, int u, int (&out)[4]) {
  for (int m = 0; m < 4; ++m) out[m] = m < u ? g.FindSlotOfIndex(first + m) : -1;
  return out[0] >= 0 && out[1] >= 0;
}

// A group of type 0 becomes pairs or sets: where a pair's two print texts
// differ, the second one's lead-in and lead-out become the first one's wait
// positions, and the others then take all of the first one's parameters.
void convertFromSingles(TFrame_Auswahl& g, int u, Rewrites& out) {
  TFrame_Drucktext* first = g.WorkFrames[1].get();
  TFrame_Drucktext* work = g.WorkFrames[0].get();
  for (int k = 0; k < TFrame_Auswahl::SlotCount; k += u) {
    int s[4];
    if (!unitSlots(g, k, u, s)) break;
    if (!loadInto(g, 1, s[0]) || !loadInto(g, 0, s[1])) continue;
    bool firstChanged = false;
    if (first->IdentWords[0] != work->IdentWords[0]) {
      first->SetPrintParameters(-1, -1, -1, -1, -1, 255, work->LeadIn, work->LeadOut, -1, -1, -1, -1, -1);
      first->UpdateParameterChecksum();
      // The partners take the first text's parameters only as its file holds them.
      if (!out.save(first)) continue;
      firstChanged = true;
      first->CopyParametersTo(work);
      if (out.save(work)) g.StoreSlotFromWorkFrame(s[1]);
    }
    if (u == 4) {
      for (int m = 2; m < 4; ++m) {
        if (!loadInto(g, 0, s[m])) continue;
        if (work->IdentWords[0] == first->IdentWords[0]) continue;
        first->CopyParametersTo(work);
        if (out.save(work)) g.StoreSlotFromWorkFrame(s[m]);
      }
    }
    if (firstChanged && loadInto(g, 0, s[0])) g.StoreSlotFromWorkFrame(s[0]);
  }
}

// Every other member of a unit takes the first member's parameters where its
// parameter checksum differs.
void alignUnits(TFrame_Auswahl& g, int u, Rewrites& out) {
  TFrame_Drucktext* first = g.WorkFrames[1].get();
  TFrame_Drucktext* work = g.WorkFrames[0].get();
  for (int k = 0; k < TFrame_Auswahl::SlotCount; k += u) {
    int s[4];
    if (!unitSlots(g, k, u, s)) break;
    if (!loadInto(g, 1, s[0])) continue;
    for (int m = 1; m < u; ++m) {
      if (!loadInto(g, 0, s[m])) continue;
      if (work->IdentWords[0] == first->IdentWords[0]) continue;
      first->CopyParametersTo(work);
      if (out.save(work)) g.StoreSlotFromWorkFrame(s[m]);
    }
  }
}

// Resets the Y parameters that the group type does not use; the stored
// summaries tell which print texts need it, so only those are loaded.
void resetY(TFrame_Auswahl& g, bool keepLeadIn, Rewrites& out) {
  TFrame_Drucktext* work = g.WorkFrames[0].get();
  for (int i = 0; i < TFrame_Auswahl::SlotCount; ++i) {
    const int s = g.FindSlotOfIndex(i);
    if (s < 0) break;
    const TFrameDrucktext* t = g.Thumbnails[s];
    const bool clean = t->SpacingY == 0 && t->LeadOutY == 0 && t->PrintCountY == 1 && (keepLeadIn || t->LeadInY == 0);
    if (clean || !loadInto(g, 0, s)) continue;
    work->SetParametersY(keepLeadIn ? -1 : 0, 0, 0, 1);
    work->UpdateParameterChecksum();
    saveReloadStore(g, s, out);
  }
}

// The print texts of the group as the new type needs them; false for a type
// outside the six.
bool convertForType(TFrame_Auswahl& g, int type, int previous) {
  const auto was = [previous](std::initializer_list<int> types) {
    for (int t : types)
      if (t == previous) return true;
    return false;
  };
  Rewrites out;
  if (previous == 0 && (type == 30 || type == 40)) convertFromSingles(g, TFrame_Auswahl::UnitSize(type), out);
  switch (type) {
    case 0:
      if (!was({0, 50})) resetY(g, false, out);
      return true;
    case 10: return true;
    case 20:
      if (!was({20, 30, 40})) resetY(g, true, out);
      return true;
    case 30:
    case 40:
      if (!was({20, 30, 40})) resetY(g, true, out);
      if (previous != type) alignUnits(g, TFrame_Auswahl::UnitSize(type), out);
      return true;
    case 50:
      if (!was({0, 50})) resetY(g, false, out);
      if (previous != 50) alignUnits(g, 2, out);
      return true;
    default: return false;
  }
}

}  // namespace

void TFrame_Auswahl::SetView(int view, int groupType, int parameterView, int dateView) {
  try {
    if (view >= 0) View = view;
    if (groupType >= 0) {
      PreviousGroupType = GroupType;
      GroupType = groupType;
    }
    if (parameterView >= 0) ParameterView = parameterView;
    if (dateView >= 0) DateView = dateView;
    HideAllSlots();
    {
      // The print texts the conversion stores are drawn below, once.
      DeferSlotDrawing converting(*this, false);
      if (!convertForType(*this, GroupType, PreviousGroupType)) return;
    }
    // The conversion is done once: a later zoom or view change must not
    // rewrite the group's print texts behind the user's back.
    PreviousGroupType = GroupType;
    RefreshAllSlotImages();
    emit groupTypeShown(GroupType);
    LayoutSlots();
  } catch (...) {
  }
}

void TFrame_Auswahl::SetZoom(int percent) {
  try {
    Zoom = percent;
    SetView(-1, -1, -1, -1);
  } catch (...) {
  }
}

// ------------------------------------------------------------------ layouts

namespace {

struct TypeLayout {
  int unit;
  int parameterCode, dateCode;
};

bool typeLayout(int type, TypeLayout& out) {
  switch (type) {
    case 0: out = {1, 1, 1}; return true;
    case 10: out = {1, 2, 2}; return true;
    case 20: out = {1, 3, 3}; return true;
    case 30: out = {2, 4, 4}; return true;
    case 40: out = {4, 5, 5}; return true;
    case 50: out = {2, 1, 4}; return true;
    default: return false;
  }
}

// Writes the unit's values into the parameter panel of its first member.
void fillPanel(TFrame_Auswahl& g, TFrameParameter* p, const int* members, int unit) {
  const int type = g.GroupType;
  const TFrameDrucktext* t = g.Thumbnails[members[0]];
  const QString* d = t->DisplayTexts;
  const QString dash = QStringLiteral("-");
  const QString tab = editorCaption(g, "TabSheet_Parameter", QStringLiteral("Parameter"));
  const QString total = QStringLiteral("Gesamtlänge");
  const auto title = [&](const char* axis, const QString& length) {
    return QStringLiteral("%1 %2 (%3 %4)").arg(tab, QString::fromLatin1(axis), total, length);
  };

  setLabel(p, QStringLiteral("Panel_ShowParameterXTitel"), title("X", d[8]));
  for (const char* name : {"Label_Vorlauf", "Label_DrucktextLaenge", "Label_Abstand", "Label_Anzahl", "Label_Nachlauf",
                           "Label_Lage", "Label_WartepositionLinks", "Label_WartepositionRechts"})
    setCaption(g, p, name);
  setLabel(p, QStringLiteral("Label_VorlaufWert"), d[0]);
  setLabel(p, QStringLiteral("Label_DrucktextLaengeWert"), d[1]);
  setLabel(p, QStringLiteral("Label_AbstandWert"), d[2]);
  setLabel(p, QStringLiteral("Label_AnzahlWert"), d[4]);
  setLabel(p, QStringLiteral("Label_NachlaufWert"), d[3]);
  setLabel(p, QStringLiteral("Label_LageWert"), d[5]);
  const bool waits = type != 0 && type != 10;
  setLabel(p, QStringLiteral("Label_WartepositionLinksWert"), waits ? d[6] : dash);
  setLabel(p, QStringLiteral("Label_WartepositionRechtsWert"), waits ? d[7] : dash);

  if (unit == 1) {
    setLabel(p, QStringLiteral("Panel_ShowParameterX2Titel"), title("X", d[14]));
    for (const char* name :
         {"Label_Vorlauf2", "Label_DrucktextLaenge2", "Label_Abstand2", "Label_Anzahl2", "Label_Nachlauf2"})
      setCaption(g, p, name);
    setLabel(p, QStringLiteral("Label_Vorlauf2Wert"), d[9]);
    setLabel(p, QStringLiteral("Label_DrucktextLaenge2Wert"), d[10]);
    setLabel(p, QStringLiteral("Label_Abstand2Wert"), d[11]);
    setLabel(p, QStringLiteral("Label_Anzahl2Wert"), d[13]);
    setLabel(p, QStringLiteral("Label_Nachlauf2Wert"), d[12]);
  }

  setLabel(p, QStringLiteral("Panel_ShowParameterYTitel"), title("Y", d[19]));
  for (const char* name : {"Label_VorlaufZ", "Label_AbstandZ", "Label_AnzahlZ", "Label_NachlaufZ"})
    setCaption(g, p, name);
  QString y[4] = {dash, dash, dash, dash};  // Vorlauf, Abstand, Anzahl, Nachlauf
  if (type == 10) y[0] = d[15], y[1] = d[16], y[2] = d[18], y[3] = d[17];
  else if (type == 20 || type == 30 || type == 40) y[0] = d[15];
  setLabel(p, QStringLiteral("Label_VorlaufZWert"), y[0]);
  setLabel(p, QStringLiteral("Label_AbstandZWert"), y[1]);
  setLabel(p, QStringLiteral("Label_AnzahlZWert"), y[2]);
  setLabel(p, QStringLiteral("Label_NachlaufZWert"), y[3]);

  setLabel(p, QStringLiteral("Panel_ShowDatumTitel"), QStringLiteral("Datum Objekte"));
  for (const char* name : {"Label_Format", "Label_Wechsel"})
    setCaption(g, p, name);
  setLabel(p, QStringLiteral("Label_Datierung"),
           QStringLiteral("Datum + ") + editorCaption(g, "Label_Offset", QStringLiteral("Offset:")));
  for (int c = 0; c < 4; ++c) {
    const TFrameDrucktext* member = c < unit ? g.Thumbnails[members[c]] : nullptr;
    for (int r = 0; r < 4; ++r) {
      const QString n = QString::number(4 * c + r + 1);
      setLabel(p, QStringLiteral("Label_FormatWert") + n, member ? member->DisplayTexts[20 + r] : dash);
      setLabel(p, QStringLiteral("Label_WechselWert") + n, member ? member->DisplayTexts[24 + r] : dash);
      setLabel(p, QStringLiteral("Label_DatierungWert") + n, member ? member->DisplayTexts[28 + r] : dash);
    }
  }

  const bool preview = g.View == 1 || g.View == 2;
  const TColor white = 0xFFFFFF;
  const auto& c = g.PreviewColours;
  const auto pick = [&](int value, TColor colour) { return preview && value != 0 ? colour : white; };
  setLabelColour(p, "Label_VorlaufWert", pick(t->LeadIn, c[0]));
  setLabelColour(p, "Label_AbstandWert", pick(t->Spacing, c[2]));
  setLabelColour(p, "Label_NachlaufWert", pick(t->LeadOut, c[3]));
  for (const char* name : {"Label_DrucktextLaengeWert", "Label_AnzahlWert", "Label_LageWert"})
    setLabelColour(p, name, preview ? c[1] : white);
  setLabelColour(p, "Label_VorlaufZWert", pick(t->LeadInY, c[4]));
  setLabelColour(p, "Label_AbstandZWert", pick(t->SpacingY, c[5]));
  setLabelColour(p, "Label_NachlaufZWert", pick(t->LeadOutY, c[6]));
}

}  // namespace

void TFrame_Auswahl::LayoutSlots() {
  try {
    TypeLayout type{};
    if (!typeLayout(GroupType, type)) return;
    const int u = type.unit;
    const bool panels = ParameterView > 0 || DateView > 0;
    int y = TopMargin;
    int right = 0;
    const auto place = [&](int slot, const QString& caption, int top, int bottom, int x, int atY) {
      TFrameDrucktext* t = Thumbnails[slot];
      t->SetNumberText(caption);
      t->SetMargins(top, bottom, 4);
      t->move(x, atY);
      t->show();
      right = std::max(right, x + t->width());
      return t;
    };
    try {
      for (int k = 0; k * u < SlotCount; ++k) {
        int members[4] = {-1, -1, -1, -1};
        bool complete = true;
        for (int m = 0; m < u; ++m) {
          members[m] = FindSlotOfIndex(k * u + m);
          complete = complete && members[m] >= 0;
        }
        if (!complete) break;
        const bool turned = View == 0 && Thumbnails[members[0]]->Orientation != 0;
        const auto caption = [&](int m) {
          return u == 1 ? QString::number(k + 1) : QStringLiteral("%1.%2").arg(k + 1).arg(m + 1);
        };
        if (u == 1) {
          y += place(members[0], caption(0), 4, 4, LeftMargin, y)->height();
        } else if (u == 2) {
          const int upper = turned ? 1 : 0;
          y += place(members[upper], caption(upper), 4, 0, LeftMargin, y)->height();
          y += place(members[1 - upper], caption(1 - upper), 0, 4, LeftMargin, y)->height();
        } else {
          // Top left, bottom left, top right, bottom right.
          static const int straight[4] = {0, 1, 2, 3};
          static const int reversed[4] = {3, 2, 1, 0};
          const int* at = turned ? reversed : straight;
          TFrameDrucktext* topLeft = place(members[at[0]], caption(at[0]), 4, 0, LeftMargin, y);
          const int lowerY = y + topLeft->height();
          TFrameDrucktext* bottomLeft = place(members[at[1]], caption(at[1]), 0, 4, LeftMargin, lowerY);
          const int rightX = LeftMargin + topLeft->width() + 10;
          place(members[at[2]], caption(at[2]), 4, 0, rightX, y);
          place(members[at[3]], caption(at[3]), 0, 4, rightX, lowerY);
          y = lowerY + bottomLeft->height();
        }
        for (int m = 1; m < u; ++m) ParameterPanels[members[m]]->hide();
        TFrameParameter* p = ParameterPanels[members[0]];
        if (panels) {
          p->SetLayout(ParameterView > 0 ? type.parameterCode : 0, DateView > 0 ? type.dateCode : 0);
          p->move(LeftMargin, y);
          fillPanel(*this, p, members, u);
          p->show();
          right = std::max(right, LeftMargin + p->width());
          y += p->height() + 2 * Spacing;
        } else {
          p->hide();
          y += Spacing;
        }
        update();
      }
    } catch (...) {
    }
    slotArea_->resize(std::max(right + LeftMargin, 1), std::max(y, 1));

    {
      const int n = CountUsedSlots();
      emit statusTextChanged(1, groupTypeName(GroupType));
      QString status;
      if (GroupType == 30 || GroupType == 40) {
        status = n == 0 ? QStringLiteral("0.0 / 0.0")
                        : QStringLiteral("?.? / %1.%2").arg(n / u).arg(u);
      } else {
        status = n == 0 ? QStringLiteral("0 / 0") : QStringLiteral("? / %1").arg(n);
      }
      emit statusTextChanged(2, status);
    }
    // Shown before the current print text is chosen again, so that it can be
    // scrolled into view.
    ScrollBox_Auswahl->show();
    if (CurrentSlot >= 0) SetCurrentSlot(CurrentSlot);
  } catch (...) {
  }
}
