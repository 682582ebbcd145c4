/*
 * Runs the printers' checksum over a memory block or a whole file, one byte at a time through the
 * header's step, so both give the same value for the same bytes.
 */
#include "model/ProgramCrc.h"

#include <QFile>

std::uint32_t Crc32Block(std::uint32_t start, const void* bytes, std::size_t count) {
  std::uint32_t crc = Crc32Init(start);
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  for (std::size_t i = 0; i < count; ++i) crc = Crc32Update(crc, p[i]);
  return crc;
}

std::int64_t Crc32File(const QString& path, std::uint32_t& crc) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  std::uint32_t reg = Crc32Init(0);
  std::int64_t total = 0;
  char buf[65536];
  for (;;) {
    const qint64 n = f.read(buf, sizeof buf);
    if (n < 0) return -1;  // a read error is not a checksum of a shorter file
    // An empty file ends here with 0 bytes and the register at 0xFFFFFFFF.
    if (n == 0) break;
    for (qint64 i = 0; i < n; ++i) reg = Crc32Update(reg, static_cast<std::uint8_t>(buf[i]));
    total += n;
  }
  crc = reg;
  return total;
}
