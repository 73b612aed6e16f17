// Shell folders. The common and per-user application data folders are the XDG
// data folder: $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share, with the account's home from the password database when
// HOME is unset. The answer is the host path in the code page without loss
// (crt::HostToCodePage); the system appends Windows path parts to it, which
// the file functions resolve.
#pragma once
#include <string>

#include "win32/windef.h"

inline constexpr int CSIDL_APPDATA = 0x001A;
inline constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
inline constexpr int CSIDL_COMMON_APPDATA = 0x0023;
inline constexpr int CSIDL_FLAG_CREATE = 0x8000;
inline constexpr int CSIDL_FLAG_DONT_VERIFY = 0x4000;
inline constexpr DWORD SHGFP_TYPE_CURRENT = 0;

#ifndef S_OK
#define S_OK ((HRESULT)0)
#endif
#ifndef E_FAIL
#define E_FAIL ((HRESULT)0x80004005u)
#endif
#ifndef E_INVALIDARG
#define E_INVALIDARG ((HRESULT)0x80070057u)
#endif
#ifndef SUCCEEDED
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
#endif

// Writes the folder into `path` (MAX_PATH characters with the terminator).
// With CSIDL_FLAG_CREATE a missing folder is created with its parents; with
// CSIDL_FLAG_DONT_VERIFY (and without the create flag) the folder is named
// whether it exists or not, and nothing is made: a caller can check the
// paths it will build before anything exists. E_FAIL when no folder can be
// named, it does not fit (nothing is made then), or it is missing and cannot
// be made (or, without either flag, is missing); E_INVALIDARG for any other
// folder id.
HRESULT SHGetFolderPathA(HWND owner, int folder, HANDLE token, DWORD flags, LPSTR path);

namespace win32 {

// The folder that the last SHGetFolderPathA on this thread found but could
// not hand over because its form in the code page does not fit `path`, in
// that form (a Windows path the file functions resolve, of any length), so
// that the caller can name it; empty after any other outcome.
std::string ShellFolderTooLong();

}  // namespace win32
