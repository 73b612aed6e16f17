// Byte streams: a disk file, or one member of a pak archive read in place.
#pragma once
#include <cstdint>
#include <memory>

#include "kengine/core/KString.h"

namespace KEngine {

class KStream {
 public:
  virtual ~KStream() = default;
  // Count of bytes read or written, -1 on failure.
  virtual std::int64_t Read(void* buffer, std::int64_t n) = 0;
  virtual std::int64_t Write(const void* buffer, std::int64_t n) = 0;
  // Absolute; returns the resulting position.
  virtual std::int64_t Seek(std::int64_t position) = 0;
  virtual std::int64_t Tell() = 0;
  virtual std::int64_t Size() = 0;
  virtual bool IsEOF() = 0;
};

// A file opened with the runtime's low-level calls, without newline translation.
class KDiskStream final : public KStream {
 public:
  KDiskStream(int fd, std::int64_t size) : fd_(fd), size_(size) {}
  ~KDiskStream() override;
  KDiskStream(const KDiskStream&) = delete;
  KDiskStream& operator=(const KDiskStream&) = delete;

  std::int64_t Read(void* buffer, std::int64_t n) override;
  std::int64_t Write(const void* buffer, std::int64_t n) override;
  std::int64_t Seek(std::int64_t position) override;
  std::int64_t Tell() override;
  std::int64_t Size() override { return size_; }  // measured at open
  bool IsEOF() override;

 private:
  int fd_;
  std::int64_t size_;
};

// One member of a pak archive. Every member of an archive shares its disk stream
// and repositions it before each read, so reads of members may interleave.
class KPakStream final : public KStream {
 public:
  KPakStream(std::shared_ptr<KDiskStream> archive, std::uint32_t offset, std::uint32_t size)
      : archive_(std::move(archive)), offset_(offset), size_(size) {}

  // -1 at or past the member's end, for a null buffer or n = 0.
  std::int64_t Read(void* buffer, std::int64_t n) override;
  std::int64_t Write(const void*, std::int64_t) override { return -1; }
  // Clamped to 0 .. size.
  std::int64_t Seek(std::int64_t position) override;
  std::int64_t Tell() override { return position_; }
  std::int64_t Size() override { return size_; }
  bool IsEOF() override { return position_ >= size_; }

 private:
  std::shared_ptr<KDiskStream> archive_;
  std::uint32_t offset_;
  std::uint32_t size_;
  std::int64_t position_ = 0;
};

enum KDiskOpenMode : int {
  kOpenRead = 0,
  kOpenWrite = 1,   // create or truncate
  kOpenAppend = 2,  // create or open; every write goes to the end
};

// Any other mode reads. Null when the file cannot be opened.
std::unique_ptr<KDiskStream> OpenDiskFile(const KString& path, int mode);

}  // namespace KEngine
