// A mutator for Ogg files: after libFuzzer's own mutation, every complete
// page found in the bytes gets its checksum recomputed, so that the reader
// sees the mutated page instead of skipping it for a bad checksum.
#pragma once
#include <ogg/ogg.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace fuzz {

// Walks the bytes for "OggS" capture patterns; each page whose header, segment
// table and body fit gets its checksum set, and the walk goes on after it.
inline void FixOggPageChecksums(std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kHeader = 27;
  std::size_t at = 0;
  while (size >= kHeader && at <= size - kHeader) {
    if (std::memcmp(data + at, "OggS", 4) != 0) {
      ++at;
      continue;
    }
    const std::size_t segments = data[at + 26];
    const std::size_t headerLength = kHeader + segments;
    if (headerLength > size - at) return;
    std::size_t bodyLength = 0;
    for (std::size_t i = 0; i < segments; ++i) bodyLength += data[at + kHeader + i];
    if (bodyLength > size - at - headerLength) {
      ++at;
      continue;
    }
    ogg_page page;
    page.header = data + at;
    page.header_len = static_cast<long>(headerLength);
    page.body = data + at + headerLength;
    page.body_len = static_cast<long>(bodyLength);
    ogg_page_checksum_set(&page);
    at += headerLength + bodyLength;
  }
}

}  // namespace fuzz

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                              unsigned int) {
  size = LLVMFuzzerMutate(data, size, maxSize);
  fuzz::FixOggPageChecksums(data, size);
  return size;
}
