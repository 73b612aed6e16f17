// Whole data files through the usual lookup, telling a missing file from one
// that is there but cannot be read.
#include <new>

#include "kengine/fs/File.h"
#include "kengine/fs/Pak.h"
#include "windows.h"

namespace KEngine {
namespace {

// Any disk entry of that name: a folder where a file is expected is there but
// cannot be read either.
bool DiskEntryExists(const KString& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Why an open failed: the file is there (a disk file the process may not read,
// or a damaged pak member) or it is not.
DataFileStatus OpenFailure(const KString& path) {
  return DiskEntryExists(path) || FindPakMember(path) != nullptr ? DataFileStatus::kUnreadable
                                                                : DataFileStatus::kNotFound;
}

bool IsFolder(const KString& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

DataFileStatus ProbeDataFile(const KString& path) {
  if (path.IsEmpty()) return DataFileStatus::kNotFound;
  KTextFile file(path);
  if (!file.OpenRead()) return OpenFailure(path);
  // A folder may open, but gives no bytes.
  std::uint8_t probe = 0;
  const std::int64_t size = file.Size();
  const bool readable =
      !IsFolder(path) && size >= 0 && size <= kMaxDataFileSize && (size == 0 || file.Read(&probe, 1) == 1);
  file.Close();
  return readable ? DataFileStatus::kFound : DataFileStatus::kUnreadable;
}

DataFileStatus ReadDataFile(const KString& path, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  if (path.IsEmpty()) return DataFileStatus::kNotFound;
  KTextFile file(path);
  if (!file.OpenRead()) return OpenFailure(path);
  const std::int64_t size = file.Size();
  DataFileStatus status = DataFileStatus::kUnreadable;
  if (!IsFolder(path) && size >= 0 && size <= kMaxDataFileSize) {
    try {
      bytes.resize(static_cast<std::size_t>(size));
      if (size == 0 || file.Read(bytes.data(), size) == size) status = DataFileStatus::kFound;
    } catch (const std::bad_alloc&) {
    }
  }
  file.Close();
  if (status != DataFileStatus::kFound) bytes.clear();
  return status;
}

}  // namespace KEngine
