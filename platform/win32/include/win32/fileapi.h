// Files as the system calls them. Names are Windows paths in the system code
// page: backslashes become slashes and each component is matched without
// regard to case against the folder's entries (ResolveWindowsPath). Host names
// enter the code page without loss (crt::HostToCodePage): what the system is
// handed as a name reaches the same host file when it hands it back.
#pragma once
#include <string>
#include <string_view>

#include "win32/kernelobject.h"
#include "win32/windef.h"

namespace win32 {

// The host path for a Windows path (system code page). Each component is the
// host name it spells (crt::CodePageToHost) when that exists, else the
// folder's entry whose code-page form matches it without regard to case
// (crt::SameNameIgnoringCase: letters folded, escaped bytes exact); the first
// missing component and the rest are kept as spelt, so that a file can be
// created. "." and ".." are kept as they are; the path stays relative when it is.
std::string ResolveWindowsPath(std::string_view windowsPath);

// The same file as a person would paste it into a shell: the host path made
// absolute from the current folder, resolved as above, with '/' separators
// and no ".", ".." or doubled separators; a folder has no trailing '/'.
// Returned in the code page (crt::HostToCodePage), as text of the system:
// whatever writes it out for a person converts it (crt::CodePageToUtf8).
// Empty for an empty path.
std::string HostPathToShow(std::string_view windowsPath);

// The host file descriptor behind a file handle, or -1.
int FileDescriptor(HANDLE file);

}  // namespace win32

inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD GENERIC_WRITE = 0x40000000u;
inline constexpr DWORD FILE_SHARE_READ = 1;
inline constexpr DWORD FILE_SHARE_WRITE = 2;
inline constexpr DWORD FILE_SHARE_DELETE = 4;
inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;
inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x2;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
inline constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;
inline constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
inline constexpr DWORD FILE_BEGIN = 0;
inline constexpr DWORD FILE_CURRENT = 1;
inline constexpr DWORD FILE_END = 2;

using LPDWORD = DWORD*;
using PLONG = LONG*;
struct SECURITY_ATTRIBUTES;

HANDLE WINAPI CreateFileA(LPCSTR name, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                          DWORD disposition, DWORD flags, HANDLE templateFile);
BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, void* overlapped);
BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, void* overlapped);
DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method);
DWORD WINAPI GetFileSize(HANDLE file, LPDWORD sizeHigh);
BOOL WINAPI FlushFileBuffers(HANDLE file);
BOOL WINAPI DeleteFileA(LPCSTR name);
DWORD WINAPI GetFileAttributesA(LPCSTR name);
BOOL WINAPI CreateDirectoryA(LPCSTR name, SECURITY_ATTRIBUTES* security);
BOOL WINAPI RemoveDirectoryA(LPCSTR name);

inline constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
inline constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;
// Renames within one volume; with MOVEFILE_REPLACE_EXISTING an existing target is
// replaced in one step, so readers see either the old file or the new one.
BOOL WINAPI MoveFileExA(LPCSTR existing, LPCSTR target, DWORD flags);
