// Low-level file calls of the runtime library over descriptors. Paths are
// Windows paths ("Data\Levels\a.lvl"), resolved on this machine without regard
// to case. Files are always binary: there is no newline translation. The calls
// are built into platform_win32, which owns the path resolver.
#pragma once
#include <cstdint>

namespace crt {

inline constexpr int _O_RDONLY = 0x0000;
inline constexpr int _O_WRONLY = 0x0001;
inline constexpr int _O_RDWR = 0x0002;
inline constexpr int _O_APPEND = 0x0008;
inline constexpr int _O_CREAT = 0x0100;
inline constexpr int _O_TRUNC = 0x0200;
inline constexpr int _O_EXCL = 0x0400;
inline constexpr int _O_BINARY = 0x8000;

inline constexpr int _S_IREAD = 0x0100;
inline constexpr int _S_IWRITE = 0x0080;


// A descriptor, or -1.
int _open(const char* path, int flags, int permission = _S_IREAD | _S_IWRITE);
int _read(int fd, void* buffer, unsigned int count);
int _write(int fd, const void* buffer, unsigned int count);
// origin: 0 start, 1 current, 2 end. The new position, or -1.
std::int64_t _lseeki64(int fd, std::int64_t offset, int origin);
std::int64_t _telli64(int fd);
// 1 at the end, 0 before it, -1 on error.
int _eof(int fd);
// Flushes the file's data to the disk; 0 on success.
int _commit(int fd);
int _close(int fd);
int _unlink(const char* path);

}  // namespace crt
