#pragma once
// The 32-bit checksum that the printers compute over files and commands.
// It uses the MSB-first table of polynomial 0x04C11DB7 but indexes it with
// bits 8..15 of the register and has no final inversion, so no library CRC
// gives the same values. It must stay bit for bit as it is: the printer
// compares its own value with ours to skip files it already holds.
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>

namespace crc_detail {
constexpr std::array<std::uint32_t, 256> makeTable() {
  std::array<std::uint32_t, 256> t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i << 24;
    for (int k = 0; k < 8; ++k) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : (c << 1);
    t[i] = c;
  }
  return t;
}
}  // namespace crc_detail

inline constexpr std::array<std::uint32_t, 256> Crc32Table = crc_detail::makeTable();

// Start value of a register: start - 1. A fresh checksum passes 0.
constexpr std::uint32_t Crc32Init(std::uint32_t start) { return start - 1u; }

// One data byte folded into the register.
constexpr std::uint32_t Crc32Update(std::uint32_t crc, std::uint8_t byte) {
  return Crc32Table[((crc >> 8) ^ byte) & 0xFFu] ^ (crc << 8);
}

// A 32-bit value folded in as four bytes, least significant first; a signed
// value goes in as its two's complement.
constexpr void Crc32UpdateWord(std::uint32_t& crc, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) crc = Crc32Update(crc, static_cast<std::uint8_t>(v >> (8 * i)));
}

// Crc32Init(start) followed by one step per byte. Chaining passes the result
// of one block as the start of the next (which then starts from it minus 1).
std::uint32_t Crc32Block(std::uint32_t start, const void* bytes, std::size_t count);

// Folds the whole file into a fresh register. Returns the number of bytes
// read and stores the register in crc, or -1 (crc untouched) when the file
// cannot be opened or read.
std::int64_t Crc32File(const QString& path, std::uint32_t& crc);
