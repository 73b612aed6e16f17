// Basic Windows types as a 64-bit Linux build sees them: 32-bit DWORD/LONG/BOOL,
// pointer-sized handles and message parameters.
#pragma once
#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using BOOL = int;
using INT = int;
using HRESULT = std::int32_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using WCHAR = char16_t;
using CHAR = char;
using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;
using LPCVOID = const void*;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using HANDLE = void*;

// Each use declares its own struct, so HWND, HMENU and the others are distinct pointer types and
// mixing them up fails to compile. The structs are never defined here, which leaves code able to
// copy and compare handles but not look inside. HANDLE, a plain void*, still accepts them all
// implicitly.
#define FENNICKS_DECLARE_HANDLE(name) \
  struct name##__;                    \
  using name = name##__*

FENNICKS_DECLARE_HANDLE(HWND);
FENNICKS_DECLARE_HANDLE(HINSTANCE);
FENNICKS_DECLARE_HANDLE(HICON);
FENNICKS_DECLARE_HANDLE(HCURSOR);
FENNICKS_DECLARE_HANDLE(HBRUSH);
FENNICKS_DECLARE_HANDLE(HMENU);
FENNICKS_DECLARE_HANDLE(HDC);
using HMODULE = HINSTANCE;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

// All bits set, so it is not null: a null test does not catch this failure value. It is const
// rather than constexpr because a constant expression may not contain reinterpret_cast.
inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));
inline constexpr DWORD MAX_PATH = 260;

#define WINAPI
#define CALLBACK
#ifndef APIENTRY  // GL's headers define it too
#define APIENTRY
#endif

struct POINT {
  LONG x;
  LONG y;
};

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
