#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "win32/fileapi.h"

namespace {

// EEXIST from a replacing rename is a non-empty folder in the way, which
// Windows refuses as access denied.
DWORD MoveError(int e, bool replacing) {
  if (e == EEXIST && !replacing) return ERROR_ALREADY_EXISTS;
  return e == ENOENT ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED;
}

// Without MOVEFILE_REPLACE_EXISTING an existing target is never replaced, not
// even one that appears between a check and the rename: the kernel refuses it.
// A file system without RENAME_NOREPLACE gets a hard link, which refuses an
// existing name as well, and the old name is then removed.
bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  if (::unlink(from.c_str()) == 0) return true;
  const int error = errno;
  ::unlink(to.c_str());  // one name for the file, as before the move
  errno = error;
  return false;
}

// A file without the owner's write permission is read-only, as
// GetFileAttributesA reports it. The bits are read rather than left to the
// kernel, which lets root replace anything.
bool IsReadOnlyFile(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR);
}

}  // namespace

BOOL WINAPI MoveFileExA(LPCSTR existing, LPCSTR target, DWORD flags) {
  if (!existing || !existing[0] || !target || !target[0]) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  const std::string from = win32::ResolveWindowsPath(existing);
  const std::string to = win32::ResolveWindowsPath(target);
  struct stat st;
  if (::lstat(from.c_str(), &st) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  const bool replacing = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
  // Windows never replaces a read-only file: it stays as it is.
  if (replacing && IsReadOnlyFile(to)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  const bool moved = replacing ? ::rename(from.c_str(), to.c_str()) == 0 : RenameWithoutReplacing(from, to);
  if (!moved) {
    SetLastError(MoveError(errno, replacing));
    return FALSE;
  }
  if (flags & MOVEFILE_WRITE_THROUGH) {
    // The rename itself reaches the disk with its folder.
    const std::size_t slash = to.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : to.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      ::fsync(fd);
      ::close(fd);
    }
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}
