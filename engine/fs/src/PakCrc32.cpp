// The member checksum: the standard reflected CRC-32 register (polynomial
// 0xEDB88320) started with all bits set and taken without the final inversion.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "kengine/fs/Pak.h"

namespace KEngine {

namespace {

// Slicing by eight: table k advances a byte that lies k bytes before the end of
// an 8-byte block.
using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr CrcTables MakeTables() {
  CrcTables t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    t[0][i] = c;
  }
  for (std::size_t k = 1; k < 8; ++k)
    for (std::uint32_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  return t;
}

constexpr CrcTables kTables = MakeTables();

std::uint32_t Load32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

constexpr std::uint32_t kChunk = 4u << 20;  // members are checked in pieces of 4 MiB

}  // namespace

std::uint32_t PakCrc32Update(std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
  const auto& t = kTables;
  for (; n >= 8; n -= 8, p += 8) {
    const std::uint32_t lo = Load32(p) ^ crc;
    const std::uint32_t hi = Load32(p + 4);
    crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
          t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
  }
  for (; n > 0; --n, ++p) crc = t[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
  return crc;
}

std::uint32_t PakCrc32(KStream& stream, std::uint32_t offset, std::uint32_t length) {
  const std::int64_t saved = stream.Tell();
  std::uint32_t crc = 0xFFFFFFFFu;
  if (stream.Seek(offset) == offset) {
    std::vector<std::uint8_t> buffer(std::min(length, kChunk));
    std::uint32_t left = length;
    while (left > 0) {
      const std::int64_t got = stream.Read(buffer.data(), std::min<std::uint32_t>(left, kChunk));
      if (got <= 0) break;
      crc = PakCrc32Update(crc, buffer.data(), static_cast<std::size_t>(got));
      left -= static_cast<std::uint32_t>(got);
    }
  }
  stream.Seek(saved);
  return crc;
}

}  // namespace KEngine
