// The runtime library's descriptor calls (crt/io.h). They live in the win32
// layer because they open Windows paths through its path resolver.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "crt/io.h"
#include "win32/fileapi.h"

namespace crt {

// Translates the runtime's flag bits into the host's one by one, since the two sets need not share
// values. Flags not tested here are dropped without an error.
int _open(const char* path, int flags, int permission) {
  if (!path || !path[0]) {
    errno = ENOENT;
    return -1;
  }
  int host = O_CLOEXEC;
  switch (flags & (_O_WRONLY | _O_RDWR)) {
    case _O_WRONLY: host |= O_WRONLY; break;
    case _O_RDWR: host |= O_RDWR; break;
    default: host |= O_RDONLY; break;
  }
  if (flags & _O_APPEND) host |= O_APPEND;
  if (flags & _O_CREAT) host |= O_CREAT;
  if (flags & _O_TRUNC) host |= O_TRUNC;
  if (flags & _O_EXCL) host |= O_EXCL;
  // Only the write permission matters: without _S_IWRITE a newly created file is read-only (0444).
  // The process umask can take away further bits, and an existing file keeps its mode.
  const mode_t mode = (permission & _S_IWRITE) ? 0644 : 0444;
  const std::string resolved = win32::ResolveWindowsPath(path);
  const int fd = ::open(resolved.c_str(), host, mode);
  if (fd < 0) return -1;
  // As on Windows, a folder is not a file that can be opened.
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    // Set after close, which could itself overwrite errno.
    errno = EACCES;
    return -1;
  }
  return fd;
}

int _read(int fd, void* buffer, unsigned int count) {
  // Repeats only when a signal interrupted the call before any byte moved. A short count goes back
  // to the caller as it is, with 0 at the end of the file.
  for (;;) {
    const ssize_t n = ::read(fd, buffer, count);
    if (n < 0 && errno == EINTR) continue;
    return static_cast<int>(n);
  }
}

int _write(int fd, const void* buffer, unsigned int count) {
  for (;;) {
    const ssize_t n = ::write(fd, buffer, count);
    if (n < 0 && errno == EINTR) continue;
    return static_cast<int>(n);
  }
}

std::int64_t _lseeki64(int fd, std::int64_t offset, int origin) {
  // Origins 1 and 2 are the current position and the end; every other value counts from the start.
  const int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
  return ::lseek(fd, static_cast<off_t>(offset), whence);
}

std::int64_t _telli64(int fd) { return ::lseek(fd, 0, SEEK_CUR); }

// Compares position with size and leaves the position alone: in a 10-byte file, position 9 gives 0
// and position 10 or beyond gives 1. A descriptor that cannot seek gives -1.
int _eof(int fd) {
  struct stat st;
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (at < 0 || ::fstat(fd, &st) != 0) return -1;
  return at >= st.st_size ? 1 : 0;
}

int _commit(int fd) { return ::fsync(fd) == 0 ? 0 : -1; }

int _close(int fd) { return ::close(fd) == 0 ? 0 : -1; }

int _unlink(const char* path) {
  if (!path || !path[0]) {
    errno = ENOENT;
    return -1;
  }
  return ::unlink(win32::ResolveWindowsPath(path).c_str()) == 0 ? 0 : -1;
}

}  // namespace crt
