// The host's registry: keys by path (names compared without regard to case),
// values as typed byte strings kept exactly as they were set, so that a value
// without a terminator can be stored and read back as such.
#pragma once
#include <string_view>

#include "win32/windef.h"

namespace wine {

struct HKEY__;
using HKEY = HKEY__*;
using REGSAM = DWORD;

inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u));

inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_ACCESS_DENIED = 5;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_MORE_DATA = 234;

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;

inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_OPTION_VOLATILE = 1;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM access,
                     void* security, HKEY* result, DWORD* disposition);
LONG RegOpenKeyA(HKEY key, LPCSTR subKey, HKEY* result);
// Copies the value's bytes as stored; a buffer that is too small gives
// ERROR_MORE_DATA with the needed size.
LONG RegQueryValueExA(HKEY key, LPCSTR name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LONG RegCloseKey(HKEY key);

namespace testing {
// Removes every key and value; open handles stay valid but see empty keys.
void ResetRegistry();
// Stores a value under HKEY_LOCAL_MACHINE\path, creating the keys on the way;
// the bytes are kept as given (a REG_SZ written this way has no terminator
// unless `bytes` holds one).
void SetRegistryValue(std::string_view path, std::string_view name, std::string_view bytes, DWORD type = REG_SZ);
// While set, RegCreateKeyExA fails with ERROR_ACCESS_DENIED.
void FailRegistryCreate(bool fail);
// Handles returned and not yet closed.
int OpenRegistryHandles();
}  // namespace testing

}  // namespace wine
