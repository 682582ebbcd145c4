// libFuzzer target for raster files and packed files as whole files: the
// raster reader and the unpacker that reads files back from printers.
#include "FuzzSupport.h"
#include "model/RasterFile.h"

#include <QGuiApplication>
#include <QImage>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::EnsureApp<QGuiApplication>();
  QImage img(40, 104, QImage::Format_RGB32);
  img.fill(Qt::white);
  for (int y = 0; y < 104; y += 3) img.setPixel(y % 40, y, 0xFF000000u);
  const QString raw = fuzz::ScratchPath(QStringLiteral("seed.r56"));
  if (RasterFileWrite(img, 40, raw) == 0) {
    fuzz::WriteSeed(QStringLiteral("raster.r56"), fuzz::ReadAll(raw));
    const QString packed = fuzz::ScratchPath(QStringLiteral("seed.zp"));
    for (int mode : {1, 2, 3}) {
      const qint64 r = mode == 1 ? PackRle8(0, raw, packed) : mode == 2 ? PackRle16(0, raw, packed) : PackLz(0, raw, packed);
      if (r >= 0) fuzz::WriteSeed(QStringLiteral("packed%1.zp").arg(mode), fuzz::ReadAll(packed));
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Messages().clear();
  const QString path = fuzz::WriteInput(data, size, QStringLiteral("input.r56"));
  for (int columns : {1, 40, 1800}) {
    QImage image;
    (void)RasterFileRead(path, image, columns);
  }
  // The run unpackers take counts of up to 65535 per triple and have no
  // output bound yet: larger inputs would spend the run writing.
  if (size <= 600) (void)RasterFileUnpack(path, fuzz::ScratchPath(QStringLiteral("unpacked")));
  return 0;
}
