#include "fennicks/app/StartupFailure.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "fennicks/app/ProcessGuard.h"
#include "game/core/Paths.h"
#include "win32/fileapi.h"
#include "windows.h"

namespace fennicks::game {
namespace {

// The log folder as the player finds it on this machine: absolute, with the
// host's separators.
std::string HostLogFolder() {
  char full[4 * kMaxPath];
  const DWORD n = GetFullPathNameA(appDataFolder.c_str(), sizeof full, full, nullptr);
  const std::string windowsPath = n > 0 && n < sizeof full ? std::string(full, n) : appDataFolder;
  std::string host = std::filesystem::path(win32::ResolveWindowsPath(windowsPath)).lexically_normal().string();
  if (host.size() > 1 && host.back() == '/') host.pop_back();
  return host;
}

std::string StartupFailureText(const char* reason) {
  return std::string("Fennicks could not start: ") + (reason != nullptr ? reason : "start-up failed") +
         ".\nThe log files (Game.log, Render.log) are in " + HostLogFolder() + "\n";
}

}  // namespace

void ReportStartupFailure(const char* reason, void* owner) {
  const std::string text = StartupFailureText(reason);
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
  // The box waits for its button with no frame running to read the quit
  // flag; a start-up that failed made nothing the player would miss, so
  // Ctrl-C or a stop request ends it.
  RestoreDefaultQuitSignals();
  MessageBoxA(static_cast<HWND>(owner), text.c_str(), "Fennicks", MB_OK | MB_ICONERROR);
}

}  // namespace fennicks::game
