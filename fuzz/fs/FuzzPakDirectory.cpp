// Reads a hostile archive from memory, then opens and reads every member it
// accepted: nothing may be read outside the archive's bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kengine/fs/Pak.h"

namespace {

class MemoryStream final : public KEngine::KStream {
 public:
  MemoryStream(const std::uint8_t* data, std::size_t size) : data_(data), size_(static_cast<std::int64_t>(size)) {}
  std::int64_t Read(void* buffer, std::int64_t n) override {
    if (!buffer || n < 0) return -1;
    const std::int64_t count = std::clamp<std::int64_t>(size_ - position_, 0, n);
    if (count > 0) std::memcpy(buffer, data_ + position_, static_cast<std::size_t>(count));
    position_ += count;
    return count;
  }
  std::int64_t Write(const void*, std::int64_t) override { return -1; }
  std::int64_t Seek(std::int64_t p) override { return position_ = std::max<std::int64_t>(p, 0); }
  std::int64_t Tell() override { return position_; }
  std::int64_t Size() override { return size_; }
  bool IsEOF() override { return position_ >= size_; }

 private:
  const std::uint8_t* data_;
  std::int64_t size_;
  std::int64_t position_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The engine copies the bytes it is given; a private copy lets ASan see any overrun.
  std::vector<std::uint8_t> bytes(data, data + size);
  MemoryStream stream(bytes.data(), bytes.size());
  const int added = KEngine::ReadPakDirectory("Data\\", stream, 0);
  if (added > 0 && KEngine::PakMembers().size() != static_cast<std::size_t>(added)) std::abort();
  for (const KEngine::KPakMember& m : KEngine::PakMembers()) {
    if (m.offset > bytes.size() || m.size > bytes.size() - m.offset) std::abort();
    // A member's checksum was verified: its bytes must be readable in full.
    MemoryStream again(bytes.data(), bytes.size());
    if (KEngine::PakCrc32(again, m.offset, m.size) != KEngine::PakCrc32Update(0xFFFFFFFFu, bytes.data() + m.offset, m.size))
      std::abort();
  }
  KEngine::UnloadPakFiles();
  return 0;
}
