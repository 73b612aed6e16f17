// The checked little-endian reader every engine reader of untrusted bytes uses.
// A read past the end fails: it returns zero (or an empty span), moves nothing,
// and sets a sticky failure flag that the caller tests once at the end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace KEngine {

class ByteReader {
 public:
  ByteReader() = default;
  explicit ByteReader(std::span<const std::uint8_t> data) noexcept : data_(data) {}
  ByteReader(const void* data, std::size_t size) noexcept
      : data_(static_cast<const std::uint8_t*>(data), size) {}

  std::uint8_t U8() noexcept;
  std::uint16_t U16() noexcept;
  std::uint32_t U32() noexcept;
  std::int32_t I32() noexcept { return static_cast<std::int32_t>(U32()); }
  float F32() noexcept;
  std::span<const std::uint8_t> Bytes(std::size_t n) noexcept;
  std::string_view String(std::size_t n) noexcept;
  // Text up to a zero byte, which is consumed; fails when there is none.
  std::string_view CString() noexcept;
  bool Skip(std::size_t n) noexcept { return Take(n) != nullptr; }
  // Moves to an absolute position; a position past the end fails.
  bool Seek(std::size_t position) noexcept;

  std::size_t Position() const noexcept { return pos_; }
  std::size_t Size() const noexcept { return data_.size(); }
  std::size_t Remaining() const noexcept { return data_.size() - pos_; }
  bool Failed() const noexcept { return failed_; }
  bool Ok() const noexcept { return !failed_; }
  void Fail() noexcept { failed_ = true; }

 private:
  const std::uint8_t* Take(std::size_t n) noexcept;

  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
  bool failed_ = false;
};

}  // namespace KEngine
