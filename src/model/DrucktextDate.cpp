// Date elements: the picture of a date computed afresh at every update, sized
// to the widest value its format can take so that the layout does not shift
// from day to day.
#include <QPainter>

#include "model/DrucktextUnit.h"
#include "platform/Fonts.h"

namespace {

// What a date element shows and the room it takes: every field is given the
// width of its widest value.
struct DateLayout {
  QString built;
  int reserved = 0;
  int height = 0;
  bool plus50 = false;
};

// A field's room is the widest of its own text and its candidates, and reserved is the sum over
// the fields. For the codes 0xA2 . 0xC2 . 0xD3 that is five widths added up, the two dots
// included.
DateLayout layOutDate(const QFont& font, const struct_DATUM_PARAMETER& p, const QDate& date) {
  DateLayout l;
  for (const dates::DateField& field : dates::DateFields(p, date)) {
    l.built += field.text;
    // Starting from the field's own text keeps the room wide enough even when the candidate list
    // is empty or lacks this value.
    int widest = platform::fonts::TextWidth(font, field.text);
    for (const QString& c : field.candidates) widest = std::max(widest, platform::fonts::TextWidth(font, c));
    l.reserved += widest;
    if (field.plus50) l.plus50 = true;
  }
  l.height = platform::fonts::TextExtent(font, l.built).height();
  return l;
}

}  // namespace

// Measures through the same layout as RenderDateElement but needs no selection and draws nothing.
// The upright copy leaves the caller's font alone; the result is not cut by ClipToElementLimit.
QSize TFrame_Drucktext::DateElementSize(const TElementFont& font, const struct_DATUM_PARAMETER& p) const {
  TElementFont upright = font;
  upright.Escapement = upright.Orientation = 0;
  const DateLayout l = layOutDate(upright.ToQFont(), p, dates::ComputeDate(p, dates::Today(), DateOffset));
  return QSize(std::max(l.reserved, 0), std::max(l.height, 0));
}

int TFrame_Drucktext::ParseDateParameter(const QString& parameter, struct_DATUM_PARAMETER& record) {
  return dates::ParseDateParameter(parameter, record);
}

void TFrame_Drucktext::BuildDateCharacterSet(QString& result, const struct_DATUM_PARAMETER& parameter) {
  dates::BuildDateCharacterSet(result, parameter);
}

int TFrame_Drucktext::AddDateCharacter(QString& list, QChar character) {
  return dates::AddDateCharacter(list, character);
}

int TFrame_Drucktext::RenderDateElement(QString* text) {
  if (!SelectedImage || !SelectedParameter) {
    if (text) text->clear();
    return -1;
  }
  TImage& im = *SelectedImage;
  TElementFont& f = im.Font;
  const TColor background = ElementBackground(f);
  // f refers to the element's own font, so these settings stay in the element after the call.
  f.Quality = 3;
  f.Escapement = f.Orientation = 0;

  struct_DATUM_PARAMETER p;
  if (ParseDateParameter(*SelectedParameter, p) != 0) {
    if (text) text->clear();
    return -1;
  }
  // Read once, so that the printed date and the offset text below refer to the same day.
  const QDate today = dates::Today();
  const QDate date = dates::ComputeDate(p, today, DateOffset);
  const QFont font = f.ToQFont();

  const DateLayout l = layOutDate(font, p, date);
  const QString& built = l.built;
  const int reserved = l.reserved;
  if (l.plus50) DateUsageFlag1 = 1;
  const QSize size = drucktext::ClipToElementLimit(reserved, l.height);
  im.Width = size.width();
  im.Height = size.height();
  // With a width or height of 0 the image is null, and the drawing below is skipped while the
  // texts are still delivered.
  im.Picture = QImage(im.Width, im.Height, QImage::Format_RGB32);
  markDrawn_ = false;
  // Padding: the spaces fill the reserved width behind a shorter value. A
  // font without a visible space width would never get there; stop then.
  QString padded = built;
  // With 100 reserved, a text of 90 and a space of 4, the widths run 94, 98, 102 and the loop
  // ends. What passes the edge is only blank.
  int width = platform::fonts::TextWidth(font, padded);
  while (width < reserved) {
    padded += QLatin1Char(' ');
    const int next = platform::fonts::TextWidth(font, padded);
    if (next <= width) break;
    width = next;
  }
  if (!im.Picture.isNull()) {
    const QRgb bg = drucktext::ToRgb(background) | 0xFF000000u, ink = drucktext::ToRgb(f.Color) | 0xFF000000u;
    im.Picture.fill(bg);
    {
      // The inner block ends the painter before SettleTwoColours works on the pixels.
      QPainter painter(&im.Picture);
      painter.setRenderHint(QPainter::TextAntialiasing, false);
      painter.setFont(font);
      painter.setPen(QColor::fromRgb(ink));
      // The point given to drawText is the baseline, so the ascent puts the top of the text at row
      // 0.
      painter.drawText(QPointF(0, platform::fonts::Ascent(font)), padded);
    }
    drucktext::SettleTwoColours(im.Picture, bg, ink);
  }

  if (inUpdate_ && DateCount >= 0 && DateCount < 4) RenderDateTexts(p, today, DateCount);
  if (text) *text = padded.trimmed();
  return 0;
}

// Each kind of text has four slots: k = 2 writes 22, 26 and 30. k must stay within 0..3, as 4
// would overwrite the rule text of element 0.
void TFrame_Drucktext::RenderDateTexts(const struct_DATUM_PARAMETER& p, const QDate& today, int k) {
  DisplayTexts[20 + k] = p.Format;
  const QString rule = dates::ChangeRuleText(p.Change);
  if (!rule.isEmpty()) DisplayTexts[24 + k] = rule;
  if (p.Change == 90) DateUsageFlag2 = 1;
  DisplayTexts[28 + k] = dates::OffsetText(p, today, DateOffset);
}

// Asking for the text renders the element in full, so its picture is replaced as well.
QString TFrame_Drucktext::GetDateText() {
  if (!SelectedImage) return QString();
  QString text;
  if (RenderDateElement(&text) != 0) return QString();
  return text;
}

// Returns 0 when read, 1 without a selected element, 2 when the string is invalid; record then
// holds the defaults.
int TFrame_Drucktext::GetDateParameter(struct_DATUM_PARAMETER& record) {
  if (!SelectedImage) return 1;
  return ParseDateParameter(*SelectedParameter, record) == 0 ? 0 : 2;
}
