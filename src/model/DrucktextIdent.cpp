// The ten ident words of a print text. The printer download compares them
// with the words the printer holds and sends only what changed, so each word
// folds exactly the data of one of the printer's files.
#include <QByteArray>

#include "model/DrucktextUnit.h"
#include "model/ProgramCrc.h"
#include "platform/TextList.h"

namespace {

// Every value goes in as a word (Crc32UpdateWord); callers widen signed bytes
// with their sign and unsigned bytes with zeros before.
void foldBytes(std::uint32_t& crc, const QByteArray& bytes) {
  for (char c : bytes) crc = Crc32Update(crc, static_cast<std::uint8_t>(c));
}

// The font items that words A and B share, from the character set to the
// logical font's width.
void foldFont(std::uint32_t& crc, const TElementFont& f) {
  Crc32UpdateWord(crc, f.Charset);
  Crc32UpdateWord(crc, f.Color);
  Crc32UpdateWord(crc, static_cast<std::uint32_t>(static_cast<std::int32_t>(f.Pitch)));
  Crc32UpdateWord(crc, static_cast<std::uint32_t>(f.Size));
  Crc32UpdateWord(crc, f.Style);
  foldBytes(crc, platform::encodeWindows1252(f.Name));
  crc = Crc32Update(crc, 0);
  Crc32UpdateWord(crc, static_cast<std::uint32_t>(f.Escapement));
  Crc32UpdateWord(crc, static_cast<std::uint32_t>(f.Width));
}

}  // namespace

int TFrame_Drucktext::UpdatePixelChecksum() {
  IdentWords[1] = 0;
  TImage work;
  LockCanvases();
  RenderStaticImage(work, 0);
  if (work.Picture.isNull()) {
    UnlockCanvases();
    return -1;
  }
  const QImage& img = work.Picture;
  const bool any = TextCount + DateCount + BitmapCount + BarcodeCount > 0;
  const int columns = any ? PrintWidth() : 1;
  std::uint32_t crc = Crc32Init(0);
  for (int x = 0; x < columns; ++x)
    for (int y = 0; y < PrintHeight; ++y) {
      // Pixels outside the picture are background, as on the printer.
      const TColor c = img.valid(x, y) ? drucktext::FromRgb(reinterpret_cast<const QRgb*>(img.constScanLine(y))[x]) : drucktext::clWhite;
      Crc32UpdateWord(crc, c);
    }
  IdentWords[1] = crc;
  UnlockCanvases();
  return 0;
}

int TFrame_Drucktext::UpdateChecksums() {
  for (int i = 2; i < 10; ++i) IdentWords[i] = 0;
  int pair = 0;
  for (int n = 1; n <= MaxElements && pair < 4; ++n)
    if (ComputeDateIdentPair(GetElementImage(n), GetElementParameter(n), IdentWords[2 + 2 * pair],
                             IdentWords[3 + 2 * pair]) == 0)
      ++pair;
  return pair;
}

int TFrame_Drucktext::ComputeDateIdentPair(TImage* image, QString* parameter, std::uint32_t& wordA,
                                           std::uint32_t& wordB) {
  wordA = 0;
  wordB = 0;
  if (!image || !parameter || !image->Visible) return 1;
  const int kind = image->Tag % 100;
  if (kind != KindDate && kind != KindNumberedDate) return 2;
  struct_DATUM_PARAMETER p;
  if (ParseDateParameter(*parameter, p) != 0) return 3;
  const TElementFont& f = image->Font;

  // Word A: what the date parameter file carries. The string is folded as
  // exactly 560 bytes; a shorter (540-character) string is filled with zero
  // bytes so that its word stays the same from run to run.
  std::uint32_t a = Crc32Init(0);
  QByteArray bytes = platform::encodeWindows1252(*parameter).left(dates::kParameterLength);
  bytes.append(QByteArray(dates::kParameterLength - bytes.size(), '\0'));
  foldBytes(a, bytes);
  const std::int32_t offset = p.OffsetDays + (p.RelativeFlag == 1 ? DateOffset : 0);
  Crc32UpdateWord(a, static_cast<std::uint32_t>(offset));
  Crc32UpdateWord(a, static_cast<std::uint32_t>(image->Left));
  foldFont(a, f);

  // Word B: what the character strip is drawn from.
  std::uint32_t b = Crc32Init(0);
  QString set;
  BuildDateCharacterSet(set, p);
  foldBytes(b, platform::encodeWindows1252(set).left(dates::kCharacterListLimit));
  Crc32UpdateWord(b, static_cast<std::uint32_t>(PrintHeight));
  Crc32UpdateWord(b, ColourMode);
  Crc32UpdateWord(b, static_cast<std::uint32_t>(image->Top));
  foldFont(b, f);

  wordA = a;
  wordB = b;
  return 0;
}
