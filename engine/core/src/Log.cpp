#include "kengine/core/Log.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>

#include "crt/codepage.h"
#include "kengine/core/KString.h"

namespace KEngine {

std::int32_t lastError = 0;

namespace {

// Held as a std::string: the log must work before, and without, the arena.
std::string logPath;

// Formats into a 4 KB buffer, or exactly as much as it takes when longer:
// a message is never cut nor written past its buffer.
std::string FormatMessage(const char* format, va_list args) {
  char local[4096];
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(local, sizeof local, format, args);
  std::string out;
  if (n >= 0 && static_cast<std::size_t>(n) < sizeof local) {
    out.assign(local, static_cast<std::size_t>(n));
  } else if (n >= 0) {
    out.resize(static_cast<std::size_t>(n));
    std::vsnprintf(out.data(), out.size() + 1, format, again);
  }
  va_end(again);
  return out;
}

// Converted where it is written: everything the game hands the log (names,
// paths, texts) is in the code page, and a person reads the file on this host.
void Append(const std::string& message) {
  if (logPath.empty()) {
    lastError = 1;
    return;
  }
  HANDLE file = CreateFileA(logPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;  // a log that cannot be opened loses the message
  SetFilePointer(file, 0, nullptr, FILE_END);
  std::string text;
  text.reserve(message.size() + 16);
  for (char c : crt::CodePageToUtf8(message)) {
    if (c == '\n') text += '\r';
    text += c;
  }
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

void VLog(const char* format, va_list args) {
  if (format == nullptr || format[0] == 0) return;
  Append(FormatMessage(format, args));
}

}  // namespace

void StartLog(const char* path) {
  logPath = path ? path : "";
  if (!logPath.empty()) DeleteFileA(logPath.c_str());
}

void Log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  VLog(format, args);
  va_end(args);
}

bool LogError(std::int32_t code, const char* format, ...) {
  lastError = code;
  va_list args;
  va_start(args, format);
  VLog(format, args);
  va_end(args);
  return code == 0;
}

}  // namespace KEngine
