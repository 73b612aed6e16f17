/*
 * Wraps a runtime file descriptor as a byte stream. OpenDiskFile opens the descriptor, measures
 * the file and hands both to a KDiskStream, which closes the descriptor when destroyed. Reads,
 * writes and seeks share the descriptor's single position.
 */
#include <algorithm>
#include <climits>

#include "crt/io.h"
#include "kengine/fs/Stream.h"

namespace KEngine {

KDiskStream::~KDiskStream() { crt::_close(fd_); }

// The runtime's calls take int counts: larger requests go in pieces.
std::int64_t KDiskStream::Read(void* buffer, std::int64_t n) {
  // A zero count succeeds even with a null buffer; a null buffer with another count, or a negative
  // count, fails.
  if (!buffer || n <= 0) return n == 0 ? 0 : -1;
  auto* out = static_cast<char*>(buffer);
  std::int64_t done = 0;
  while (done < n) {
    const unsigned piece = static_cast<unsigned>(std::min<std::int64_t>(n - done, INT_MAX));
    const int got = crt::_read(fd_, out + done, piece);
    // Bytes already read are reported before the error; -1 means that nothing was read.
    if (got < 0) return done > 0 ? done : -1;
    if (got == 0) break;
    done += got;
  }
  return done;
}

std::int64_t KDiskStream::Write(const void* buffer, std::int64_t n) {
  if (!buffer || n <= 0) return n == 0 ? 0 : -1;
  const auto* in = static_cast<const char*>(buffer);
  std::int64_t done = 0;
  while (done < n) {
    const unsigned piece = static_cast<unsigned>(std::min<std::int64_t>(n - done, INT_MAX));
    const int put = crt::_write(fd_, in + done, piece);
    // Zero also ends the loop, which would otherwise repeat without progress.
    if (put <= 0) return done > 0 ? done : -1;
    done += put;
  }
  return done;
}

std::int64_t KDiskStream::Seek(std::int64_t position) { return crt::_lseeki64(fd_, position, 0); }

std::int64_t KDiskStream::Tell() { return crt::_telli64(fd_); }

bool KDiskStream::IsEOF() { return crt::_eof(fd_) != 0; }

std::unique_ptr<KDiskStream> OpenDiskFile(const KString& path, int mode) {
  int flags = crt::_O_BINARY;
  switch (mode) {
    case kOpenWrite: flags |= crt::_O_WRONLY | crt::_O_CREAT | crt::_O_TRUNC; break;
    case kOpenAppend: flags |= crt::_O_WRONLY | crt::_O_CREAT | crt::_O_APPEND; break;
    default: flags |= crt::_O_RDONLY; break;
  }
  const int fd = crt::_open(path.c_str(), flags, crt::_S_IREAD | crt::_S_IWRITE);
  if (fd < 0) return nullptr;
  // Origin 2 is the end, so the resulting position is the size.
  const std::int64_t size = crt::_lseeki64(fd, 0, 2);
  if (size < 0 || crt::_lseeki64(fd, 0, 0) != 0) {
    // No stream owns the descriptor yet.
    crt::_close(fd);
    return nullptr;
  }
  return std::make_unique<KDiskStream>(fd, size);
}

}  // namespace KEngine
