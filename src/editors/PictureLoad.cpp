#include "editors/PictureLoad.h"

#include "model/DrucktextFile.h"
#include "platform/WholeFile.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>

namespace editors {

namespace {

// Enough for the largest picture a print text holds, decoded at 32 bits.
constexpr int kAllocationLimitMb = 64;
// A picture file is read only when it is a regular file; its size is bounded
// well above what a picture of that many decoded bytes takes on the disk.
constexpr qint64 kFileLimitBytes = qint64(2 * kAllocationLimitMb) << 20;

bool sizeFits(const QSize& s) {
  return s.width() > 0 && s.height() > 0 && drucktext::ElementPictureFits(s.width(), s.height());
}

}  // namespace

QStringList ReadablePictureExtensions() {
  // The offered kinds with the reader format each needs.
  struct Kind {
    const char* extension;
    const char* format;
  };
  static const Kind kinds[] = {{"dib", "bmp"},  {"jpg", "jpeg"}, {"jpeg", "jpeg"}, {"jpe", "jpeg"}, {"jfif", "jpeg"},
                               {"ico", "ico"},  {"emf", nullptr}, {"emz", nullptr}, {"wmf", nullptr}, {"wmz", nullptr}};
  const QList<QByteArray> readable = QImageReader::supportedImageFormats();
  QStringList out;
  for (const Kind& k : kinds)
    if (k.format && readable.contains(QByteArray(k.format))) out << QString::fromLatin1(k.extension);
  return out;
}

bool LoadPictureFile(const QString& path, QImage& out) {
  // Opened by rule, never by name: a FIFO named like a picture would make
  // the reader wait for a writer on the GUI thread.
  QFile file;
  if (platform::openRegularFile(path, kFileLimitBytes, file) != platform::ReadResult::Ok) return false;
  QImageReader reader(&file);
  reader.setDecideFormatFromContent(true);
  reader.setAllocationLimit(kAllocationLimitMb);
  reader.setAutoTransform(false);
  if (!reader.canRead()) return false;
  // Where the format tells its size up front, it is checked before any pixel
  // is decoded; the allocation limit bounds the others.
  const QSize announced = reader.size();
  if (announced.isValid() && !sizeFits(announced)) return false;
  QImage img = reader.read();
  if (img.isNull() || !sizeFits(img.size())) return false;
  out = img;
  return true;
}

QImage ToBlackAndWhiteOnLoad(const QImage& picture) {
  QImage out;
  if (picture.hasAlphaChannel()) {
    // Drawn onto a white picture: see-through parts stay white.
    out = QImage(picture.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.drawImage(0, 0, picture);
  } else {
    out = picture.convertToFormat(QImage::Format_RGB32);
  }
  const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
  for (int y = 0; y < out.height(); ++y) {
    QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const QRgb p = line[x];
      line[x] = qRed(p) >= 128 && qGreen(p) >= 128 && qBlue(p) >= 128 ? white : black;
    }
  }
  return out;
}

}  // namespace editors
