/*
 * Keeps a file's contents in one heap block, with a single position shared by reads and writes.
 * Every write passes through Reserve, which enlarges the block before bytes are copied in. The
 * methods keep position_ <= size_ <= capacity_, so the bytes up to size_ have all been written.
 */
#include <cstdlib>
#include <cstring>
#include <string>

#include "kengine/core/Log.h"
#include "kengine/fs/File.h"
#include "LineEnds.h"

namespace KEngine {

namespace {
constexpr std::uint32_t kDefaultGrowthStep = 1024;
}

void KMemoryFile::FreeDeleter::operator()(char* p) const { std::free(p); }

bool KMemoryFile::OpenWrite(std::uint32_t mode) {
  if (growthStep_ == 0) growthStep_ = kDefaultGrowthStep;
  // Append only moves the position here, once; a later Seek makes writes overwrite earlier bytes.
  if (mode & kFileAppend) Seek(size_);
  lastError = 0;
  return true;
}

bool KMemoryFile::OpenRead() {
  if (growthStep_ == 0) growthStep_ = kDefaultGrowthStep;
  lastError = 0;
  return true;
}

std::int64_t KMemoryFile::Read(void* buffer, std::int64_t n) {
  if (!buffer_ || !buffer || n <= 0 || position_ >= size_) return 0;
  const std::uint32_t count = static_cast<std::uint32_t>(std::min<std::int64_t>(n, size_ - position_));
  std::memcpy(buffer, buffer_.get() + position_, count);
  position_ += count;
  return count;
}

// The capacity grows in whole growth steps to the first multiple that holds the
// bytes. A file written before any open takes the default step.
bool KMemoryFile::Reserve(std::uint64_t needed) {
  if (needed <= capacity_) return true;
  if (growthStep_ == 0) growthStep_ = kDefaultGrowthStep;
  // Rounds the shortfall up to whole steps: with capacity 1024, step 1024 and 3000 bytes needed,
  // 2999 / 1024 gives 2 steps and a capacity of 3072.
  const std::uint64_t steps = (needed - capacity_ + growthStep_ - 1) / growthStep_;
  const std::uint64_t grown = capacity_ + steps * growthStep_;
  if (grown > UINT32_MAX) return false;
  char* moved = static_cast<char*>(std::realloc(buffer_.get(), static_cast<std::size_t>(grown)));
  // After a failed realloc the old block is still valid and still owned by buffer_.
  if (!moved) return false;
  (void)buffer_.release();
  buffer_.reset(moved);
  capacity_ = static_cast<std::uint32_t>(grown);
  return true;
}

std::int64_t KMemoryFile::Write(const void* data, std::int64_t n) {
  if (!data || n <= 0) return 0;
  if (!Reserve(std::uint64_t{position_} + static_cast<std::uint64_t>(n))) {
    lastError = 2;
    return -1;
  }
  std::memcpy(buffer_.get() + position_, data, static_cast<std::size_t>(n));
  position_ += static_cast<std::uint32_t>(n);
  if (position_ > size_) size_ = position_;
  return n;
}

std::int64_t KMemoryFile::ReadText(char* buffer, std::int64_t n) {
  if (!buffer || n <= 0) return 0;
  std::int64_t stored = 0;
  const char* data = buffer_.get();
  while (stored < n && position_ < size_) {
    const char c = data[position_++];
    // Only a CR directly before an LF is dropped; a lone CR is stored as it is.
    if (c == '\r' && position_ < size_ && data[position_] == '\n') {
      ++position_;
      buffer[stored++] = '\n';
    } else {
      buffer[stored++] = c;
    }
  }
  // The terminator comes after up to n characters, so the buffer needs room for n + 1.
  buffer[stored] = '\0';
  return stored;
}

void KMemoryFile::WriteText(const char* text, std::int64_t length) {
  if (!text) return;
  const std::string out = ToCrLf(text, length);
  Write(out.data(), static_cast<std::int64_t>(out.size()));
}

bool KMemoryFile::Seek(std::int64_t position) {
  // The end itself is a valid position, but nothing beyond it, so a write can't leave a gap.
  if (position < 0 || position > size_) {
    lastError = 1;
    return false;
  }
  position_ = static_cast<std::uint32_t>(position);
  lastError = 0;
  return true;
}

}  // namespace KEngine
