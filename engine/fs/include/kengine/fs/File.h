// File objects for loaders and writers: a path on disk or in a pak archive
// (KTextFile) or a growable memory buffer (KMemoryFile). Text is written with
// CR LF line ends and read back with LF.
#pragma once
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "kengine/core/KString.h"
#include "kengine/fs/Stream.h"

namespace KEngine {

enum KFileMode : std::uint32_t {
  kFileAppend = 1,      // OpenWrite appends instead of truncating
  kFileStructured = 2,  // WriteText indents brace blocks with tabs
};

class KFile {
 public:
  virtual ~KFile() = default;
  virtual bool OpenWrite(std::uint32_t mode) = 0;
  virtual bool OpenRead() = 0;
  virtual void Close() = 0;
  virtual std::int64_t Read(void* buffer, std::int64_t n) = 0;
  virtual std::int64_t Write(const void* buffer, std::int64_t n) = 0;
  // Stores at most n characters and a terminator (the buffer holds n + 1 bytes);
  // CR LF is read as LF. Returns the count of characters stored.
  virtual std::int64_t ReadText(char* buffer, std::int64_t n) = 0;
  // length 0: up to the terminator. LF is written as CR LF.
  virtual void WriteText(const char* text, std::int64_t length) = 0;
  virtual std::int64_t Size() = 0;
  virtual bool IsEOF() = 0;
  virtual std::int64_t Tell() = 0;
  virtual bool Seek(std::int64_t position) = 0;
};

class KTextFile final : public KFile {
 public:
  KTextFile() = default;
  explicit KTextFile(const KString& path) : path_(path) {}

  // Empty path: lastError 1. Opens the disk file only.
  bool OpenWrite(std::uint32_t mode) override;
  // Empty path: lastError 1. The disk file first, then the pak member of that path.
  bool OpenRead() override;
  void Close() override { stream_.reset(); }
  std::int64_t Read(void* buffer, std::int64_t n) override;
  std::int64_t Write(const void* buffer, std::int64_t n) override;
  std::int64_t ReadText(char* buffer, std::int64_t n) override;
  void WriteText(const char* text, std::int64_t length) override;
  std::int64_t Size() override { return stream_ ? stream_->Size() : 0; }
  bool IsEOF() override { return stream_ ? stream_->IsEOF() : true; }
  std::int64_t Tell() override { return stream_ ? stream_->Tell() : 0; }
  bool Seek(std::int64_t position) override;

  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Lists the folder's disk files with the extension, then its pak members, and
  // makes the first the current path. None: lastError 4, false.
  bool FindFirst(const KString& folder, const KString& extension);
  // The next listed path; past the end: lastError 4, false, the path unchanged.
  bool FindNext();

  KString GetPath() const { return path_; }
  void SetPath(const KString& path) { path_ = path; }
  bool IsOpen() const { return stream_ != nullptr; }

 private:
  void WriteStructured(const char* text);

  KString path_;
  std::unique_ptr<KStream> stream_;
  std::uint32_t mode_ = 0;
  bool lineStart_ = false;
  std::int32_t indentation_ = 0;
  std::vector<KString> listing_;
  std::uint32_t listingIndex_ = 0;
};

class KMemoryFile final : public KFile {
 public:
  KMemoryFile() = default;
  KMemoryFile(const KMemoryFile&) = delete;
  KMemoryFile& operator=(const KMemoryFile&) = delete;

  bool OpenWrite(std::uint32_t mode) override;
  bool OpenRead() override;  // the position is kept
  void Close() override {}
  std::int64_t Read(void* buffer, std::int64_t n) override;
  // -1 (lastError 2) when the buffer cannot grow to hold the bytes.
  std::int64_t Write(const void* buffer, std::int64_t n) override;
  std::int64_t ReadText(char* buffer, std::int64_t n) override;
  void WriteText(const char* text, std::int64_t length) override;
  std::int64_t Size() override { return size_; }
  bool IsEOF() override { return position_ >= size_; }
  std::int64_t Tell() override { return position_; }
  // Beyond the end: lastError 1, false.
  bool Seek(std::int64_t position) override;

  std::uint32_t Capacity() const { return capacity_; }

 private:
  struct FreeDeleter {
    void operator()(char* p) const;
  };
  bool Reserve(std::uint64_t needed);

  std::uint32_t growthStep_ = 0;
  std::uint32_t capacity_ = 0;
  std::uint32_t size_ = 0;
  std::uint32_t position_ = 0;
  std::unique_ptr<char, FreeDeleter> buffer_;
};

// Whether a data file can be had through the usual lookup (the disk file
// first, then the pak member of that path).
enum class DataFileStatus : std::int32_t {
  kFound = 0,
  kNotFound = 1,    // neither a disk file nor a pak member of that path
  kUnreadable = 2,  // it exists but cannot be opened or read whole
};
// Files larger than this are refused as unreadable rather than allocated.
inline constexpr std::int64_t kMaxDataFileSize = std::int64_t{1} << 28;
DataFileStatus ProbeDataFile(const KString& path);
// The whole file into `bytes` (emptied on failure).
DataFileStatus ReadDataFile(const KString& path, std::vector<std::uint8_t>& bytes);

}  // namespace KEngine
