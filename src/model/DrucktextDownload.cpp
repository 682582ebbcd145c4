// The files a printer prints from, written from a print text: the ident file,
// the parameter file, per date element a date parameter file and a character
// strip, the composed rasters and their packed forms. The printer download
// runs them on its own thread with a print text of its own.
#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <algorithm>

#include "model/DrucktextLines.h"
#include "model/DrucktextUnit.h"
#include "model/RasterFile.h"
#include "platform/Fonts.h"
#include "platform/TextList.h"
#include "platform/WholeFile.h"

using drucktext::lines::line;

namespace {

// Written beside the target and renamed over it, so that a reader on the
// other side never sees half a file. False when it cannot be written.
bool writeWhole(const QString& path, const QByteArray& bytes) { return platform::writeWholeFile(path, bytes); }

bool isDate(const TImage& im) {
  const int kind = im.Tag % 100;
  return kind == TFrame_Drucktext::KindDate || kind == TFrame_Drucktext::KindNumberedDate;
}

void removeBoth(const QString& a, const QString& b) {
  QFile::remove(a);
  QFile::remove(b);
}

// False when one of the files is still there afterwards.
template <std::size_t N>
bool removeAll(const std::array<QString, N>& paths) {
  bool gone = true;
  for (const QString& p : paths)
    if (!p.isEmpty() && !QFile::remove(p) && QFileInfo::exists(p)) gone = false;
  return gone;
}

}  // namespace

int TFrame_Drucktext::WriteIdentFile(const QString& path) {
  QByteArray out;
  for (std::uint32_t w : IdentWords) line(out, QByteArray::number(w, 16).toUpper().rightJustified(8, '0'));
  line(out, QByteArray("0000000A"));
  return writeWhole(path, out) ? 0 : -1;
}

int TFrame_Drucktext::WriteParameterFileX(const QString& path) {
  const long long values[] = {LeadIn / 10, PrintLength / 10, Spacing / 10, LeadOut / 10, PrintCount, Orientation,
                              LeadInY / 10, LeadIn, PrintLength, Spacing, LeadOut, PrintCount, Orientation,
                              LeadInY, SpacingY, LeadOutY, PrintCountY, WaitLeft, WaitRight,
                              LeadIn2, PrintLength2, Spacing2, LeadOut2, PrintCount2};
  QByteArray out;
  for (long long v : values) line(out, v);
  return writeWhole(path, out) ? 0 : -1;
}

int TFrame_Drucktext::WriteParameterFileY(const QString& path) {
  // The wait positions stand where the first layout has lead-in and lead-out.
  const long long values[] = {WaitLeft / 10, PrintLength / 10, Spacing / 10, WaitRight / 10, PrintCount,
                              Orientation, LeadInY / 10, WaitLeft, PrintLength, Spacing, WaitRight, PrintCount,
                              Orientation, LeadInY, SpacingY, LeadOutY, PrintCountY, WaitLeft, WaitRight,
                              LeadIn2, PrintLength2, Spacing2, LeadOut2, PrintCount2};
  QByteArray out;
  for (long long v : values) line(out, v);
  return writeWhole(path, out) ? 0 : -1;
}

int TFrame_Drucktext::WriteDateParameterFile(TImage* image, QString* parameter, const QString& path) {
  if (!image || !parameter || !image->Visible) return 1;
  if (!isDate(*image)) return 2;
  if (path.isEmpty()) return -1;
  struct_DATUM_PARAMETER p;
  if (ParseDateParameter(*parameter, p) != 0) {
    // The file is left empty, so that no earlier element's parameters stay
    // behind under this number.
    return writeWhole(path, QByteArray()) ? -2 : -1;
  }
  QString set;
  BuildDateCharacterSet(set, p);
  const QFont font = image->Font.ToQFont();

  QByteArray out;
  line(out, dates::CodesToBytes(p.Codes));
  line(out, static_cast<long long>(static_cast<std::int8_t>(p.Change)));
  line(out, static_cast<long long>(p.OffsetDays) + (p.RelativeFlag == 1 ? DateOffset : 0));
  line(out, image->Left);
  line(out, image->Width);
  // Every character of the set counts, the blank after each one included:
  // the strip is drawn from the same string.
  const QByteArray setBytes = platform::encodeWindows1252(set);
  line(out, setBytes.size());
  line(out, setBytes);
  for (QChar c : set) line(out, platform::fonts::TextWidth(font, QString(c)));
  for (const QString& name : p.WeekdayNames) line(out, name);
  for (const QString& name : p.MonthNames) line(out, name);
  line(out, p.Format);
  return writeWhole(path, out) ? 0 : -1;
}

int TFrame_Drucktext::WriteDateElementFiles(const std::array<QString, 4>& paths) {
  // The download takes a file that is there for a date element of this text:
  // one left from another text under the same number must not be.
  if (!removeAll(paths)) return -1;
  int written = 0;
  for (int n = 1; n <= MaxElements && written < 4; ++n) {
    const int r = WriteDateParameterFile(GetElementImage(n), GetElementParameter(n), paths[written]);
    if (r == 0) {
      ++written;
    } else if (r == -1) {
      // Skipping it would give the next element its number and the printer
      // one date element too few, with the download reported done.
      removeAll(paths);
      return -1;
    }
  }
  // An unreadable element leaves its number's file empty when no later
  // element took the number; it is no date element to send.
  for (int k = written; k < 4; ++k) QFile::remove(paths[k]);
  return written;
}

int TFrame_Drucktext::WriteDateRasterFile(TImage* image, QString* parameter, const QString& path) {
  if (!image || !parameter || !image->Visible) return 1;
  if (!isDate(*image)) return 2;
  struct_DATUM_PARAMETER p;
  if (ParseDateParameter(*parameter, p) != 0) return -1;

  QString set;
  BuildDateCharacterSet(set, p);
  const TElementFont& f = image->Font;
  const QFont font = f.ToQFont();
  const int textWidth = platform::fonts::TextWidth(font, set);
  // Only the first w + 1 columns of the strip are written, so the work image
  // is made just that wide; a set wider than 12000 columns is not cut off.
  QImage work(std::max(textWidth + 1, 1), PrintHeight, QImage::Format_RGB32);
  if (work.isNull()) return -2;
  LockCanvases();
  const QRgb white = qRgb(255, 255, 255), ink = drucktext::ToRgb(f.Color) | 0xFF000000u;
  work.fill(white);
  {
    QPainter painter(&work);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setFont(font);
    painter.setPen(QColor::fromRgb(ink));
    painter.drawText(QPointF(1, image->Top + platform::fonts::Ascent(font)), set);
  }
  drucktext::SettleTwoColours(work, white, ink);
  if (ColourMode != 3) drucktext::ReduceToMonochrome(work);
  const int result = RasterFileWrite(work, textWidth + 1, path) == 0 ? 0 : -3;
  UnlockCanvases();
  return result;
}

int TFrame_Drucktext::WriteElementBitmapFiles(const std::array<QString, 4>& stripPaths,
                                              const std::array<QString, 4>& packedPaths) {
  // As with the parameter files: no strip of another text may stay under a
  // number this text does not write.
  removeAll(stripPaths);
  removeAll(packedPaths);
  int written = 0;
  for (int n = 1; n <= MaxElements && written < 4; ++n)
    if (WriteDateRasterFile(GetElementImage(n), GetElementParameter(n), stripPaths[written]) == 0) ++written;
  // The failure codes tell how many strips there were and which one failed.
  static constexpr int kFailure[5][4] = {{0, 0, 0, 0}, {-1, 0, 0, 0}, {-2, -3, 0, 0}, {-11, -12, -13, 0},
                                         {-21, -22, -23, -24}};
  int result = written;
  for (int k = 0; k < written; ++k)
    if (RasterFilePack(stripPaths[k], packedPaths[k]) < 0) result = kFailure[written][k];
  return result;
}

namespace {

// Writes the composed picture and its packed form. Codes: write failure,
// pack failure; both targets are gone after any failure.
int writeRasterPair(const TImage& work, int columns, const QString& rasterPath, const QString& packedPath,
                    int writeFailure, int packFailure) {
  if (RasterFileWrite(work.Picture, columns, rasterPath) != 0) {
    removeBoth(rasterPath, packedPath);
    return writeFailure;
  }
  if (RasterFilePack(rasterPath, packedPath) < 0) {
    removeBoth(rasterPath, packedPath);
    return packFailure;
  }
  return 0;
}

}  // namespace

int TFrame_Drucktext::WritePrintImageFiles(const QString& rasterPath, const QString& packedPath) {
  removeBoth(rasterPath, packedPath);
  TImage work;
  LockCanvases();
  RenderToImage(work, 0);
  // A print length of 0 gives a picture without columns, which is no failure:
  // the one column of an empty text is then white.
  if (work.Picture.isNull() && PrintWidth() > 0) {
    UnlockCanvases();
    removeBoth(rasterPath, packedPath);
    return -1;
  }
  const bool any = TextCount + DateCount + BitmapCount + BarcodeCount > 0;
  const int result = writeRasterPair(work, any ? PrintWidth() : 1, rasterPath, packedPath, any ? -3 : -2, -4);
  UnlockCanvases();
  return result;
}

int TFrame_Drucktext::WritePrintImageFilesStatic(const QString& rasterPath, const QString& packedPath) {
  removeBoth(rasterPath, packedPath);
  TImage work;
  LockCanvases();
  RenderStaticImage(work, 0);
  if (work.Picture.isNull()) {
    UnlockCanvases();
    removeBoth(rasterPath, packedPath);
    return -1;
  }
  const bool any = TextCount + DateCount + BitmapCount + BarcodeCount > 0;
  const int result = writeRasterPair(work, any ? PrintWidth() : 1, rasterPath, packedPath, -2, -3);
  UnlockCanvases();
  return result;
}
