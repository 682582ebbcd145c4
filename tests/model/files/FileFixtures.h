/*
 * Builds print texts by way of the frame's own setters and compares two such frames part by part.
 * Each put helper selects one numbered element, places its image, calls the setter for its kind
 * and deselects again. The fill functions set print parameters first and elements next, and run
 * the three checksum updates last, when nothing changes any more. A frame filled this way can then
 * be held against another one with sameText.
 */
#pragma once
// Print texts for the file tests: one with every element kind, one with two
// dates, and a comparison that says which part of two texts differs.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QString>

#include <ostream>

#include "model/DateEngine.h"
#include "model/DrucktextUnit.h"

// GoogleTest finds this by the namespace of its argument, so it has to stay global like QString
// itself; inside filefixtures it would not be picked up, and failures would not show the quoted
// text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace filefixtures {

// RIVEZU50_TEST_DATA has to be a string literal, since it is joined with "/files/" at compile
// time. The name is appended as it stands.
inline QString data(const QString& name) { return QStringLiteral(RIVEZU50_TEST_DATA "/files/") + name; }

// The element setters take no element number, so both pointers must name the same element n before
// one is called.
inline void select(TFrame_Drucktext& f, int n) {
  f.Deselect();
  f.SelectedImage = f.GetElementImage(n);
  f.SelectedParameter = f.GetElementParameter(n);
}

// Position and font name are set on the image before SetTextElement runs, while size and
// escapement go in as arguments.
inline void putText(TFrame_Drucktext& f, int n, const QString& text, int left, int top, int size = 20,
                    int escapement = 0, const QString& font = QStringLiteral("Arial")) {
  select(f, n);
  f.GetElementImage(n)->Left = left;
  f.GetElementImage(n)->Top = top;
  f.GetElementImage(n)->Font.Name = font;
  f.SetTextElement(text, escapement, -1, size);
  f.Deselect();
}

inline void putDate(TFrame_Drucktext& f, int n, const struct_DATUM_PARAMETER& p, int left, int top, int size = 16) {
  select(f, n);
  f.GetElementImage(n)->Left = left;
  f.GetElementImage(n)->Top = top;
  f.GetElementImage(n)->Font.Name = QStringLiteral("Arial");
  f.SetDateElement(-1, size, p);
  f.Deselect();
}

// A picture with a few shapes in colours, so that black-and-white reduction shows.
inline QImage shapes(int w, int h) {
  QImage pic(w, h, QImage::Format_RGB32);
  // A new QImage has undefined pixels, so without the fill the area around the ellipse would
  // differ from run to run.
  pic.fill(Qt::white);
  QPainter p(&pic);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0x80, 0));
  p.drawEllipse(QRect(2, 2, w - 4, h - 4));
  p.setBrush(QColor(0xE0, 0xE0, 0xE0));
  // Drawn last, so it covers the upper left of the ellipse. For 60 x 40 the ellipse measures 56 x
  // 36 and this grey block 20 x 20.
  p.drawRect(0, 0, w / 3, h / 2);
  return pic;
}

inline void putBitmap(TFrame_Drucktext& f, int n, const QImage& pic, int left, int top) {
  select(f, n);
  f.GetElementImage(n)->Left = left;
  f.GetElementImage(n)->Top = top;
  f.SetBitmapElement(pic, 0);
  f.Deselect();
}

inline void putBarcode(TFrame_Drucktext& f, int n, int left, int top) {
  QImage bars(40, 60, QImage::Format_RGB32);
  bars.fill(Qt::white);
  // Plain stripes that encode nothing: columns 0, 3, 6 up to 39 give 14 bars, black in rows 0 to
  // 49 above ten white rows.
  for (int x = 0; x < 40; x += 3)
    for (int y = 0; y < 50; ++y) bars.setPixel(x, y, qRgb(0, 0, 0));
  select(f, n);
  f.GetElementImage(n)->Left = left;
  f.GetElementImage(n)->Top = top;
  // The digits form a valid EAN-13: 20 + 3 * 23 = 89, so the check digit is 1.
  f.SetBarcodeElement(bars, 0, "EAN-13", "0", "50", "1", "2.0", "1", "4006381333931", "2", "4", "2", "0", "0");
  f.Deselect();
}

// Date "Mo 10.03.26"-like: weekday name, day, month and two-digit year.
inline struct_DATUM_PARAMETER weekdayDate() {
  struct_DATUM_PARAMETER p = dates::NewDateElementParameter();
  p.Format = QStringLiteral("ww dd.mm.yy");
  // Follows Format group by group, one code for each of ww, dd, mm and yy with the same separators
  // between; change both together. The leading QString() makes every + a string concatenation.
  p.Codes = QString() + dates::CodeChar(dates::kWeekdayName) + QLatin1Char(' ') + dates::CodeChar(dates::kDay02) +
            QLatin1Char('.') + dates::CodeChar(dates::kMonth02) + QLatin1Char('.') + dates::CodeChar(dates::kYear2);
  const char* names[7] = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
  for (int i = 0; i < 7; ++i) p.WeekdayNames[i] = QString::fromLatin1(names[i]);
  p.OffsetDays = 2;
  p.RelativeFlag = 1;
  p.Change = 10;
  return p;
}

// Every element kind, in slots 2, 4, 5, 9, 12, 13 and 20.
inline void fillEveryKind(TFrame_Drucktext& f) {
  f.SetPrintParameters(15, 900, 30, 40, 3, 10, 55, 66, 5, 800, 20, 10, 2);
  f.SetParametersY(12, 34, 56, 4);
  f.SetDateOffsetFlag(1);
  f.SetDateOffset(-3);
  // The euro sign lies outside Latin-1 but inside Windows-1252, so text stored in the wrong
  // character set comes back changed.
  putText(f, 2, QStringLiteral("Bio-Eier äöü €"), 5, 3, 20);
  putText(f, 4, QStringLiteral("Gedreht"), 250, 0, 12, 900, QStringLiteral("DejaVu Sans"));
  select(f, 5);
  f.GetElementImage(5)->Left = 300;
  f.GetElementImage(5)->Top = 40;
  f.SetNumberedTextElement(QStringLiteral("Stall 7"), 0, -1, 14, 2);
  f.Deselect();
  putDate(f, 9, dates::NewDateElementParameter(), 400, 10);
  putDate(f, 12, weekdayDate(), 400, 50, 20);
  // Tag holds 100 plus the kind. Overwriting it turns the date just placed into a numbered one,
  // and sameText compares this value as the kind.
  f.GetElementImage(12)->Tag = 100 + TFrame_Drucktext::KindNumberedDate;
  putBitmap(f, 13, shapes(60, 40), 600, 30);
  putBarcode(f, 20, 700, 10);
  f.UpdatePixelChecksum();
  f.UpdateParameterChecksum();
  f.UpdateChecksums();
}

// The two-date text of the download golden files.
inline void fillTwoDates(TFrame_Drucktext& f) {
  f.SetPrintParameters(20, 500, 10, 30, 1, 0, 40, 50, 20, 500, 10, 30, 1);
  putText(f, 1, QStringLiteral("Rivezu"), 2, 2, 22);
  putDate(f, 3, dates::NewDateElementParameter(), 150, 5, 14);
  putDate(f, 6, weekdayDate(), 150, 55, 18);
  putBitmap(f, 8, shapes(30, 30), 450, 60);
  f.SetDateOffset(5);
  f.UpdatePixelChecksum();
  f.UpdateParameterChecksum();
  f.UpdateChecksums();
}

// Compares everything a file carries; returns the first difference found.
inline ::testing::AssertionResult sameText(TFrame_Drucktext& a, TFrame_Drucktext& b) {
  // Element numbers start at 1, so 0 means that no element is named. The result can be streamed
  // into further, as the two loops below do.
  const auto fail = [](const char* what, int n = 0) {
    return ::testing::AssertionFailure() << what << (n ? " of element " : "") << (n ? std::to_string(n) : "");
  };
  if (a.PrintHeight != b.PrintHeight || a.ColourMode != b.ColourMode) return fail("height or colour mode");
  if (a.FastEdit != b.FastEdit || a.DateOffset != b.DateOffset) return fail("date block");
  // Both arrays need the same order and exactly the 17 entries the loop runs over. The reported
  // index counts from 0: #0 is LeadIn, #13 is LeadInY.
  const std::int32_t pa[] = {a.LeadIn, a.PrintLength, a.Spacing, a.LeadOut, a.PrintCount, a.Orientation,
                             a.WaitLeft, a.WaitRight, a.LeadIn2, a.PrintLength2, a.Spacing2, a.LeadOut2,
                             a.PrintCount2, a.LeadInY, a.SpacingY, a.LeadOutY, a.PrintCountY};
  const std::int32_t pb[] = {b.LeadIn, b.PrintLength, b.Spacing, b.LeadOut, b.PrintCount, b.Orientation,
                             b.WaitLeft, b.WaitRight, b.LeadIn2, b.PrintLength2, b.Spacing2, b.LeadOut2,
                             b.PrintCount2, b.LeadInY, b.SpacingY, b.LeadOutY, b.PrintCountY};
  for (int i = 0; i < 17; ++i)
    if (pa[i] != pb[i]) return fail("print parameter") << " #" << i << ": " << pa[i] << " vs " << pb[i];
  for (int i = 0; i < 10; ++i)
    if (a.IdentWords[i] != b.IdentWords[i]) return fail("ident word") << " " << i;
  for (int n = 1; n <= TFrame_Drucktext::MaxElements; ++n) {
    const TImage& x = *a.GetElementImage(n);
    const TImage& y = *b.GetElementImage(n);
    if (x.Visible != y.Visible) return fail("visibility", n);
    // For an element hidden in both texts, nothing else counts, so leftovers in an unused slot
    // make no difference.
    if (!x.Visible) continue;
    if (x.Tag != y.Tag) return fail("kind", n);
    if (x.Left != y.Left || x.Top != y.Top || x.Width != y.Width || x.Height != y.Height) return fail("bounds", n);
    if (!(x.Font == y.Font)) return fail("font", n);
    if (*a.GetElementParameter(n) != *b.GetElementParameter(n)) return fail("parameter string", n);
    // Brought to one format first, so that colours and size decide and not the way the pixels are
    // stored.
    if (x.Picture.convertToFormat(QImage::Format_RGB32) != y.Picture.convertToFormat(QImage::Format_RGB32))
      return fail("pixels", n);
  }
  return ::testing::AssertionSuccess();
}

}  // namespace filefixtures
