/*
 * Decodes little-endian values and strings from a byte span. Reads advance through Take, which
 * checks the bounds; the first overrun sets a sticky failure flag, after which reads give zero or
 * empty, so a caller can check once after a batch.
 */
#include "kengine/core/ByteReader.h"

#include <bit>
#include <cstring>

namespace KEngine {

const std::uint8_t* ByteReader::Take(std::size_t n) noexcept {
  // pos_ <= size always holds, so this cannot wrap.
  if (failed_ || n > data_.size() - pos_) {
    failed_ = true;
    return nullptr;
  }
  const std::uint8_t* p = data_.data() + pos_;
  pos_ += n;
  return p;
}

std::uint8_t ByteReader::U8() noexcept {
  const std::uint8_t* p = Take(1);
  return p ? p[0] : 0;
}

std::uint16_t ByteReader::U16() noexcept {
  const std::uint8_t* p = Take(2);
  return p ? static_cast<std::uint16_t>(p[0] | (p[1] << 8)) : 0;
}

std::uint32_t ByteReader::U32() noexcept {
  const std::uint8_t* p = Take(4);
  // The top byte is widened first because shifting an int left by 24 could reach its sign bit.
  return p ? p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24) : 0;
}

float ByteReader::F32() noexcept { return std::bit_cast<float>(U32()); }

std::span<const std::uint8_t> ByteReader::Bytes(std::size_t n) noexcept {
  const std::uint8_t* p = Take(n);
  return p ? std::span<const std::uint8_t>(p, n) : std::span<const std::uint8_t>();
}

std::string_view ByteReader::String(std::size_t n) noexcept {
  const std::uint8_t* p = Take(n);
  return p ? std::string_view(reinterpret_cast<const char*>(p), n) : std::string_view();
}

std::string_view ByteReader::CString() noexcept {
  if (failed_ || Remaining() == 0) {
    failed_ = true;
    return {};
  }
  const void* zero = std::memchr(data_.data() + pos_, 0, Remaining());
  if (zero == nullptr) {
    failed_ = true;
    return {};
  }
  std::size_t n = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - (data_.data() + pos_));
  std::string_view s = String(n);
  // Steps over the terminator, which the returned view leaves out.
  Take(1);
  return s;
}

// The end itself is a valid position; seeking back does not clear an earlier failure.
bool ByteReader::Seek(std::size_t position) noexcept {
  if (failed_ || position > data_.size()) {
    failed_ = true;
    return false;
  }
  pos_ = position;
  return true;
}

}  // namespace KEngine
