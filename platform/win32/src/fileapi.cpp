/*
 * Implements the Windows file calls on POSIX descriptors. Names first pass through
 * ResolveWindowsPath, which converts separators and the code page and matches existing entries
 * without regard to case. CreateFileA wraps the opened descriptor in a kernel object, and the
 * handle-based calls get it back through FileDescriptor, which yields -1 for anything that is not
 * a file. Failures leave a Windows code in the last error, mostly translated from errno by Fail.
 */
#include "win32/fileapi.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <memory>

#include "crt/codepage.h"

namespace win32 {

namespace {

// Owns the descriptor: destroying the object closes it, so a number obtained from FileDescriptor
// must not be used after that.
struct FileObject final : KernelObject {
  explicit FileObject(int f) : fd(f) {}
  ~FileObject() override { ::close(fd); }
  int fd;
};

FileObject* AsFile(HANDLE h) { return dynamic_cast<FileObject*>(FromHandle(h)); }

DWORD ErrorFromErrno(int e) {
  switch (e) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_ACCESS_DENIED;
  }
}

// Always returns FALSE, so a BOOL function can set the error and return in one statement. Pass
// errno before another call can change it.
BOOL Fail(int e) {
  SetLastError(ErrorFromErrno(e));
  return FALSE;
}

// Uses lstat, so a symbolic link counts as existing even when its target does not.
bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The entry of `folder` whose name in the code page is `component` without
// regard to case; empty when there is none.
std::string FindEntry(const std::string& folder, std::string_view component) {
  // An empty folder means the current directory. The unique_ptr closes the listing on every return
  // path.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
  if (!dir) return {};
  while (dirent* entry = ::readdir(dir.get())) {
    std::string_view name(entry->d_name);
    if (crt::SameNameIgnoringCase(crt::HostToCodePage(name), component)) return std::string(name);
  }
  return {};
}

// The host name a component spells. An escape can spell any byte, but no
// entry's name holds '/' or NUL or is "." or ".." spelt with escapes: such a
// component names no entry, so its bytes are taken as characters, a name no
// listing hands out, rather than a path to some other file.
std::string HostName(std::string_view component) {
  std::string host = crt::CodePageToHost(component);
  const bool dots = host == "." || host == "..";
  // A component literally written "." or ".." passes, because there the host name equals the
  // component; only one that decodes to dots from something else is rejected.
  if (host.find_first_of(std::string_view("/\0", 2)) == std::string::npos && (!dots || host == component)) return host;
  host.clear();
  // Converting one byte at a time keeps an escape of several bytes from being recognised again.
  for (std::size_t i = 0; i < component.size(); ++i) host += crt::CodePageToHost(component.substr(i, 1));
  return host;
}

}  // namespace

// Builds the host path component by component, each looked up in the folder resolved so far. With
// data/maps on disk, "DATA\Maps\new.txt" becomes "data/maps/new.txt": the first two take the
// spelling found on disk, and the last, having no match, keeps its own. A path that does not exist
// is still returned, so that callers can create it.
std::string ResolveWindowsPath(std::string_view windowsPath) {
  const bool absolute = !windowsPath.empty() && (windowsPath[0] == '\\' || windowsPath[0] == '/');
  std::string out(absolute ? 1 : 0, '/');
  std::size_t i = absolute ? 1 : 0;
  // Cleared at the first component with no match. Nothing can exist below a missing folder, so the
  // rest is appended without further lookups.
  bool resolving = true;
  while (i <= windowsPath.size()) {
    std::size_t end = windowsPath.find_first_of("\\/", i);
    if (end == std::string_view::npos) end = windowsPath.size();
    std::string_view component = windowsPath.substr(i, end - i);
    i = end + 1;
    if (component.empty()) continue;  // doubled or trailing separators
    std::string host = HostName(component);
    // Taken before the separator is added, so it is still empty for the first component of a
    // relative path, which FindEntry reads as the current directory.
    std::string folder = out;
    if (!out.empty() && out.back() != '/') out += '/';
    std::string candidate = out;
    candidate += host;
    // An exact spelling wins over a case-insensitive match, which matters where two names differ
    // only in case. It also avoids listing the folder.
    if (resolving && component != "." && component != ".." && !Exists(candidate)) {
      std::string match = FindEntry(folder, component);
      if (match.empty()) resolving = false;
      else host = match;
    }
    out += host;
  }
  return out;
}

std::string HostPathToShow(std::string_view windowsPath) {
  if (windowsPath.empty()) return {};
  std::string host = ResolveWindowsPath(windowsPath);
  if (host.front() != '/') {
    std::error_code error;
    const std::filesystem::path here = std::filesystem::current_path(error);
    // If the current directory cannot be read, the path simply stays relative.
    if (!error) host = (here / host).string();
  }
  // Works on the text alone, so "a/../b" becomes "b" without consulting the disk or following
  // links.
  host = std::filesystem::path(host).lexically_normal().string();
  if (host.size() > 1 && host.back() == '/') host.pop_back();
  return crt::HostToCodePage(host);
}

int FileDescriptor(HANDLE file) {
  FileObject* f = AsFile(file);
  return f ? f->fd : -1;
}

}  // namespace win32

using win32::Fail;

// The unnamed parameters (sharing, security, attributes and template) have no effect.
HANDLE WINAPI CreateFileA(LPCSTR name, DWORD access, DWORD, SECURITY_ATTRIBUTES*, DWORD disposition, DWORD,
                          HANDLE) {
  if (name == nullptr || name[0] == 0) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  int flags = O_CLOEXEC;
  bool read = access & GENERIC_READ, write = access & GENERIC_WRITE;
  // With neither access bit set the file is opened for reading, since open needs one of the three
  // modes.
  flags |= read && write ? O_RDWR : (write ? O_WRONLY : O_RDONLY);
  switch (disposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
  }
  std::string path = win32::ResolveWindowsPath(name);
  int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) {
    Fail(errno);
    return INVALID_HANDLE_VALUE;
  }
  struct stat st;
  // The host lets a folder be opened for reading, so it has to be detected and refused afterwards.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  SetLastError(ERROR_SUCCESS);
  // The conversion to KernelObject* must come before the one to void*: a void* may only be cast
  // back to the pointer type it was made from.
  return static_cast<win32::KernelObject*>(new win32::FileObject(fd));
}

namespace {

// Moves `total` bytes with `step` (read or write), across short transfers and
// interruptions; `read` stops early at the end of the file.
template <class Step>
BOOL Transfer(HANDLE file, DWORD total, LPDWORD done, bool read, Step step) {
  // Cleared before the handle is checked, so the caller sees a defined count on every failure.
  if (done) *done = 0;
  int fd = win32::FileDescriptor(file);
  if (fd < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  DWORD moved = 0;
  while (moved < total) {
    ssize_t n = step(fd, moved, total - moved);
    if (n < 0 && errno == EINTR) continue;
    // End of file is a success with a short count: asking for 100 bytes of a 60-byte file gives
    // TRUE and 60.
    if (n == 0 && read) break;
    // A write that moves nothing is treated as an error, as otherwise the loop could run forever.
    // The bytes moved before it are still reported.
    if (n <= 0) {
      if (done) *done = moved;
      return Fail(n < 0 ? errno : EIO);
    }
    moved += static_cast<DWORD>(n);
  }
  if (done) *done = moved;
  return TRUE;
}

}  // namespace

BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, void*) {
  return Transfer(file, toRead, read, true, [buffer](int fd, DWORD at, DWORD n) {
    return ::read(fd, static_cast<char*>(buffer) + at, n);
  });
}

BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, void*) {
  return Transfer(file, toWrite, written, false, [buffer](int fd, DWORD at, DWORD n) {
    return ::write(fd, static_cast<const char*>(buffer) + at, n);
  });
}

DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method) {
  int fd = win32::FileDescriptor(file);
  if (fd < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_SET_FILE_POINTER;
  }
  // Without the high word the distance is a signed 32-bit value.
  off_t offset = distanceHigh ? static_cast<off_t>((static_cast<std::uint64_t>(static_cast<DWORD>(*distanceHigh)) << 32) |
                                                   static_cast<DWORD>(distance))
                              : distance;
  int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : -1;
  if (whence < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  off_t base = whence == SEEK_SET ? 0 : ::lseek(fd, 0, whence);
  // Refuses a target before the start of the file: from base 100, an offset of -100 lands on 0 but
  // -101 fails.
  if (base < 0 || (offset < 0 && -offset > base)) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  off_t at = ::lseek(fd, base + offset, SEEK_SET);
  if (at < 0) {
    Fail(errno);
    return INVALID_SET_FILE_POINTER;
  }
  if (distanceHigh) *distanceHigh = static_cast<LONG>(static_cast<std::uint64_t>(at) >> 32);
  // The low word of a valid position can equal INVALID_SET_FILE_POINTER, so a caller needs the
  // cleared last error to tell success from failure.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(at);
}

DWORD WINAPI GetFileSize(HANDLE file, LPDWORD sizeHigh) {
  int fd = win32::FileDescriptor(file);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_FILE_SIZE;
  }
  auto size = static_cast<std::uint64_t>(st.st_size);
  // The size is split into two words: 5 GiB (0x140000000) gives a high word of 1 and returns
  // 0x40000000. Without sizeHigh the upper part is lost.
  if (sizeHigh) *sizeHigh = static_cast<DWORD>(size >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size);
}

BOOL WINAPI FlushFileBuffers(HANDLE file) {
  int fd = win32::FileDescriptor(file);
  if (fd < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return ::fsync(fd) == 0 ? TRUE : Fail(errno);
}

BOOL WINAPI DeleteFileA(LPCSTR name) {
  if (name == nullptr || name[0] == 0) return Fail(ENOENT);
  std::string path = win32::ResolveWindowsPath(name);
  struct stat st;
  // Folders are refused here with access denied. Because lstat does not follow links, a link to a
  // folder is still deleted as a link.
  if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return Fail(EACCES);
  return ::unlink(path.c_str()) == 0 ? TRUE : Fail(errno);
}

DWORD WINAPI GetFileAttributesA(LPCSTR name) {
  if (name == nullptr || name[0] == 0) {
    Fail(ENOENT);
    return INVALID_FILE_ATTRIBUTES;
  }
  struct stat st;
  std::string path = win32::ResolveWindowsPath(name);
  if (::stat(path.c_str(), &st) != 0) {
    Fail(errno);
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : 0;
  // Looks at the owner's write bit, not at whether this process may write.
  if (!(st.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
  // FILE_ATTRIBUTE_NORMAL is only reported on its own, when no other attribute applies.
  return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

BOOL WINAPI CreateDirectoryA(LPCSTR name, SECURITY_ATTRIBUTES*) {
  if (name == nullptr || name[0] == 0) return Fail(ENOENT);
  std::string path = win32::ResolveWindowsPath(name);
  if (::mkdir(path.c_str(), 0755) == 0) return TRUE;
  // Handled apart because Fail would turn EEXIST into ERROR_FILE_EXISTS, the code for files.
  if (errno == EEXIST) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  return Fail(errno);
}

BOOL WINAPI RemoveDirectoryA(LPCSTR name) {
  if (name == nullptr || name[0] == 0) return Fail(ENOENT);
  std::string path = win32::ResolveWindowsPath(name);
  // rmdir removes only empty folders; a folder with entries in it fails and ends up as
  // ERROR_ACCESS_DENIED through the default translation.
  return ::rmdir(path.c_str()) == 0 ? TRUE : Fail(errno);
}
