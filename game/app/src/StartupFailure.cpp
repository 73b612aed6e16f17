#include "fennicks/app/StartupFailure.h"

#include <cstdio>
#include <string>

#include "crt/codepage.h"
#include "fennicks/app/GameApplication.h"
#include "fennicks/app/ProcessGuard.h"
#include "game/core/Paths.h"
#include "kengine/core/Log.h"
#include "win32/backend.h"
#include "win32/fileapi.h"
#include "windows.h"

namespace fennicks::game {
namespace {

std::string StartupFailureText(const char* reason) {
  std::string text = std::string("Fennicks could not start: ") + (reason != nullptr ? reason : "start-up failed") + ".\n";
  // A user folder that cannot keep files holds no logs.
  if (UserFolderFailure().empty())
    text += "The log files (Game.log, Render.log) are in " + win32::HostPathToShow(appDataFolder) + "\n";
  return text;
}

// The terminal is the host's: code-page text goes out as UTF-8.
void Print(const std::string& text) {
  std::fputs(crt::CodePageToUtf8(text).c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace

void ReportStartupFailure(const char* reason, void* owner, std::uint64_t hostOwner) {
  const std::string text = StartupFailureText(reason);
  Print(text);
  // The box waits for its button with no frame running to read the quit
  // flag; a start-up that failed made nothing the player would miss, so
  // Ctrl-C or a stop request ends it.
  RestoreDefaultQuitSignals();
  const int pressed = owner == nullptr && hostOwner != 0
                          ? win32::MessageBoxOverHostWindow(hostOwner, text.c_str(), "Fennicks", MB_OK | MB_ICONERROR)
                          : MessageBoxA(static_cast<HWND>(owner), text.c_str(), "Fennicks", MB_OK | MB_ICONERROR);
  if (pressed != 0) return;
  // Without the box the terminal and the log are all the player has.
  // The back-end's reason is host text.
  const std::string why = "The error box could not be shown: " + crt::HostToCodePage(win32::MessageBoxFailure()) + ".\n";
  KEngine::Log("%s", why.c_str());
  Print(why);
}

}  // namespace fennicks::game
