// The member checksum: the standard reflected CRC-32 register (polynomial
// 0xEDB88320) started with all bits set and taken without the final inversion.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "kengine/fs/Pak.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KENGINE_CRC_CLMUL 1
#endif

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

std::uint32_t Crc32Tables(std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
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

#ifdef KENGINE_CRC_CLMUL
// Carry-less multiplication folding of the reflected polynomial, four 128-bit
// lanes at a time, then a Barrett reduction to 32 bits. n is a multiple of 16,
// at least 64. The constants are x^k mod P for the fold distances, and the
// reduction pair (floor(x^64 / P), P), all bit-reflected.
#define KENGINE_CLMUL_TARGET __attribute__((target("pclmul,sse4.1")))

KENGINE_CLMUL_TARGET inline __m128i load(const std::uint8_t* q) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
}

KENGINE_CLMUL_TARGET inline __m128i fold(__m128i x, __m128i k, __m128i next) {
  const __m128i lo = _mm_clmulepi64_si128(x, k, 0x00);
  const __m128i hi = _mm_clmulepi64_si128(x, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(lo, hi), next);
}

KENGINE_CLMUL_TARGET std::uint32_t Crc32Clmul(std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
  __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = load(p + 16);
  __m128i x3 = load(p + 32);
  __m128i x4 = load(p + 48);
  p += 64;
  n -= 64;
  const __m128i k64 = _mm_set_epi64x(0x00000001c6e41596, 0x0000000154442bd4);
  for (; n >= 64; n -= 64, p += 64) {
    x1 = fold(x1, k64, load(p));
    x2 = fold(x2, k64, load(p + 16));
    x3 = fold(x3, k64, load(p + 32));
    x4 = fold(x4, k64, load(p + 48));
  }
  const __m128i k16 = _mm_set_epi64x(0x00000000ccaa009e, 0x00000001751997d0);
  x1 = fold(x1, k16, x2);
  x1 = fold(x1, k16, x3);
  x1 = fold(x1, k16, x4);
  for (; n >= 16; n -= 16, p += 16) x1 = fold(x1, k16, load(p));

  // 128 to 64 bits, appending 32 zero bits.
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(k16, x1, 0x01));
  const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);
  const __m128i k5 = _mm_set_epi64x(0, 0x0000000163cd6124);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 4), _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k5, 0x00));
  // Barrett reduction to 32 bits.
  const __m128i poly = _mm_set_epi64x(0x00000001f7011641, 0x00000001db710641);
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), poly, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), poly, 0x00);
  return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, t), 1));
}

bool HaveClmul() {
  static const bool have = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return have;
}
#endif

}  // namespace

std::uint32_t PakCrc32Update(std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
#ifdef KENGINE_CRC_CLMUL
  if (n >= 64 && HaveClmul()) {
    const std::size_t bulk = n & ~std::size_t{15};
    crc = Crc32Clmul(crc, p, bulk);
    p += bulk;
    n -= bulk;
  }
#endif
  return Crc32Tables(crc, p, n);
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
