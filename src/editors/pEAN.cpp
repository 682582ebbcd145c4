// The four EAN symbols: EAN-13, EAN-8 and the add-ons EAN-5 and EAN-2.
#include "editors/pCheck.h"
#include "editors/pUPC.h"

namespace barcode {

namespace {

// A digit's value; MakeData is public, so a stray character counts as 0
// rather than indexing outside the tables.
int at(const QString& s, int i) { return i < s.size() && IsDigit(s.at(i)) ? s.at(i).unicode() - '0' : 0; }

// Parity of digits 2 to 7 of an EAN-13 by its first digit.
const char* const kEan13Parity[10] = {"AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB",
                                      "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA"};
// Parity of the five add-on digits by their check value.
const char* const kEan5Parity[10] = {"BBAAA", "BABAA", "BAABA", "BAAAB", "ABBAA",
                                     "AABBA", "AAABB", "ABABA", "ABAAB", "AABAB"};

// Any parity letter other than A selects set B.
QString digitIn(char set, int d) { return set == 'A' ? EanDigitA(d) : EanDigitB(d); }

// Gates the digit layout. The callers fill the definition first and return this result, so d holds
// values even when the answer is false.
bool shown(const QString& full, TDisplayText display, TTextAlignment alignment) {
  return !full.isEmpty() && alignment == taCustom && display != dtNone;
}

}  // namespace

// The base class supplies the filled and checked text; its pattern is empty and goes to dummy. At
// ratio 2 the symbol is 3 + 42 + 5 + 42 + 3 = 95 modules wide.
QString TBarcode_EAN13::MakeData(const QString& text, bool autoCheck, QString& pattern) {
  QString dummy;
  const QString full = TBarcode_UPC::MakeData(text, autoCheck, dummy);
  pattern = QStringLiteral("505");
  // The first digit has no bars of its own; it shows in the choice of sets for the next six. A
  // leading 4 gives ABAABB, so digits 2, 4 and 5 use set A and digits 3, 6 and 7 set B.
  const char* parity = kEan13Parity[at(full, 0)];
  for (int i = 1; i <= 6; ++i) pattern += digitIn(parity[i - 1], at(full, i));
  pattern += QStringLiteral("05050");
  for (int i = 7; i <= 12; ++i) pattern += EanDigitC(at(full, i));
  pattern += QStringLiteral("505");
  return full;
}

bool TBarcode_EAN13::GetCustomAlignmentDefine(const QString& full, TDisplayText display, TTextAlignment alignment,
                                              TCustomAlignmentDefine& d) {
  d = TCustomAlignmentDefine();
  d.LeftText = full.left(1);
  d.Group1Text = full.mid(1, 6);
  d.Group2Text = full.mid(7, 6);
  d.RightText = ShowQuietZoneMark() ? QStringLiteral(">") : QString();
  d.Mode = 1;
  d.LeftGuard = 3;
  // Six digits take 42 modules. The 43rd is the outer space of the centre pattern 05050, which
  // leaves its bar, space, bar as the 3 guard modules, and the sum stays 95.
  d.Group1Modules = 43;
  d.CenterGuard = 3;
  d.Group2Modules = 43;
  d.RightGuard = 3;
  return shown(full, display, alignment);
}

// No digit is hidden in the parity here: the left four use set A throughout and the right four set
// C.
QString TBarcode_EAN8::MakeData(const QString& text, bool autoCheck, QString& pattern) {
  QString dummy;
  const QString full = TBarcode_UPC::MakeData(text, autoCheck, dummy);
  pattern = QStringLiteral("505");
  for (int i = 0; i < 4; ++i) pattern += EanDigitA(at(full, i));
  pattern += QStringLiteral("05050");
  for (int i = 4; i < 8; ++i) pattern += EanDigitC(at(full, i));
  pattern += QStringLiteral("505");
  return full;
}

bool TBarcode_EAN8::GetCustomAlignmentDefine(const QString& full, TDisplayText display, TTextAlignment alignment,
                                             TCustomAlignmentDefine& d) {
  d = TCustomAlignmentDefine();
  // All eight digits stand under the bars, so the left text is just the optional mark; when it is
  // empty, no left quiet zone is reserved.
  d.LeftText = ShowQuietZoneMark() ? QStringLiteral("<") : QString();
  d.Group1Text = full.left(4);
  d.Group2Text = full.mid(4, 4);
  d.RightText = ShowQuietZoneMark() ? QStringLiteral(">") : QString();
  d.Mode = 1;
  d.LeftGuard = 3;
  // Four digits of 7 modules plus one outer space of the centre pattern; 3 + 29 + 3 + 29 + 3 = 67
  // modules in all.
  d.Group1Modules = 29;
  d.CenterGuard = 3;
  d.Group2Modules = 29;
  d.RightGuard = 3;
  return shown(full, display, alignment);
}

// The autoCheck flag is ignored and no check digit joins the text; the check value shows solely in
// the parity.
QString TBarcode_EAN5::MakeData(const QString& text, bool, QString& pattern) {
  const QString full = SetBarcodeLength(5, text, QLatin1Char('0'));
  // For 52495 this is 3 * (5 + 4 + 5) + 9 * (2 + 9) = 141, so check is 1 and the parity BABAA.
  const int check = (3 * (at(full, 0) + at(full, 2) + at(full, 4)) + 9 * (at(full, 1) + at(full, 3))) % 10;
  const char* parity = kEan5Parity[check];
  pattern = QStringLiteral("506");
  for (int i = 0; i < 5; ++i) {
    // A one-module space and bar separate neighbouring digits; the start pattern 506 already ends
    // in a bar, so none goes before the first digit.
    if (i > 0) pattern += QStringLiteral("05");
    pattern += digitIn(parity[i], at(full, i));
  }
  return full;
}

bool TBarcode_EAN5::GetCustomAlignmentDefine(const QString& full, TDisplayText display, TTextAlignment alignment,
                                             TCustomAlignmentDefine& d) {
  d = TCustomAlignmentDefine();
  d.Group1Text = full;
  d.RightText = ShowQuietZoneMark() ? QStringLiteral(">") : QString();
  // Mode 0 has one text group and no left text, so GetQuietZonesWidth reserves at most a right
  // zone, and the clear step leaves the bars alone.
  d.Mode = 0;
  d.LeftGuard = 3;
  return shown(full, display, alignment);
}

QString TBarcode_EAN2::MakeData(const QString& text, bool, QString& pattern) {
  const QString full = SetBarcodeLength(2, text, QLatin1Char('0'));
  static const char* const kParity[4] = {"AA", "AB", "BA", "BB"};
  // The two-digit number mod 4 picks the sets: 53 leaves 1, so 5 is drawn in set A and 3 in set B.
  const char* parity = kParity[(at(full, 0) * 10 + at(full, 1)) % 4];
  pattern = QStringLiteral("506") + digitIn(parity[0], at(full, 0)) + QStringLiteral("05") +
            digitIn(parity[1], at(full, 1));
  return full;
}

// Same layout as the five-digit add-on: one group, with a right zone just for the mark.
bool TBarcode_EAN2::GetCustomAlignmentDefine(const QString& full, TDisplayText display, TTextAlignment alignment,
                                             TCustomAlignmentDefine& d) {
  d = TCustomAlignmentDefine();
  d.Group1Text = full;
  d.RightText = ShowQuietZoneMark() ? QStringLiteral(">") : QString();
  d.Mode = 0;
  d.LeftGuard = 3;
  return shown(full, display, alignment);
}

}  // namespace barcode
