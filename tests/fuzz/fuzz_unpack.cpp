// libFuzzer target for the unpacker of packed raster files, which reads what
// printers send back. Built by tests/fuzz/CMakeLists.txt, run by
// scripts/sanitize.sh.
#include "model/RasterFile.h"

#include <QBuffer>

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One block on its own, in an exact-size heap buffer.
  std::vector<std::uint8_t> block(data, data + std::min<std::size_t>(size, kLzBlockInput + 1));
  std::vector<std::uint8_t> out(kLzBlockInput);
  const int n = LzExpandBlock(block.data(), static_cast<int>(block.size()), out.data());
  if (n > kLzBlockInput || n < -1) std::abort();

  // The whole stream of blocks, and the run unpackers.
  QByteArray in(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  for (int method = 1; method <= 3; ++method) {
    if (method != 3 && size > 600) continue;  // counts of up to 65535 per triple
    QBuffer src(&in);
    src.open(QIODevice::ReadOnly);
    QByteArray produced;
    QBuffer dst(&produced);
    dst.open(QIODevice::WriteOnly);
    std::uint32_t crc = 0;
    const qint64 r = method == 1 ? UnpackRle8(src, dst, crc) : method == 2 ? UnpackRle16(src, dst, crc) : UnpackLz(src, dst);
    if (r >= 0 && r != produced.size()) std::abort();
  }
  return 0;
}
