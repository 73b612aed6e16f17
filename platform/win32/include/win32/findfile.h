// Folder listing: FindFirstFileA / FindNextFileA / FindClose. The folder part of
// the pattern is resolved without regard to case; the name part may hold the
// wildcards "*" and "?" and matches without regard to case. Entries come in name
// order, letters compared as capitals, as an NTFS volume lists them. Each name
// is the entry's host name in the code page without loss (crt::HostToCodePage),
// so it opens that entry; an entry whose name does not fit cFileName is not listed.
#pragma once
#include "win32/windef.h"

#ifndef FENNICKS_FILETIME_DEFINED
#define FENNICKS_FILETIME_DEFINED
struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
#endif

struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];
};

// INVALID_HANDLE_VALUE when nothing matches (ERROR_FILE_NOT_FOUND) or the folder
// does not exist (ERROR_PATH_NOT_FOUND).
HANDLE WINAPI FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data);
// FALSE with ERROR_NO_MORE_FILES after the last entry.
BOOL WINAPI FindNextFileA(HANDLE search, WIN32_FIND_DATAA* data);
BOOL WINAPI FindClose(HANDLE search);
