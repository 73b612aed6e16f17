/*
 * Translates member positions into archive positions, so a reader sees only its own range of the
 * shared archive stream.
 */
#include <algorithm>

#include "kengine/fs/Stream.h"

namespace KEngine {

std::int64_t KPakStream::Read(void* buffer, std::int64_t n) {
  if (position_ >= size_ || !buffer || n <= 0) return -1;
  n = std::min<std::int64_t>(n, size_ - position_);
  const std::int64_t at = std::int64_t{offset_} + position_;
  // Sequential reads skip the seek because the archive already stands there.
  if (archive_->Tell() != at && archive_->Seek(at) != at) return -1;
  const std::int64_t got = archive_->Read(buffer, n);
  if (got > 0) position_ += got;
  return got;
}

std::int64_t KPakStream::Seek(std::int64_t position) {
  position_ = std::clamp<std::int64_t>(position, 0, size_);
  return position_;
}

}  // namespace KEngine
