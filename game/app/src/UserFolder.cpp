#include <string>

#include "fennicks/app/CrashReport.h"
#include "fennicks/app/GameApplication.h"
#include "game/core/Paths.h"
#include "windows.h"

namespace fennicks::game {
namespace {

bool folderDone = false;
// The longest name the game itself puts in the folder; profile files check
// their own paths.
constexpr std::string_view kLongestFixedName = "LastCrash.log";

}  // namespace

void InitUserFolder() {
  if (folderDone) return;
  folderDone = true;
  char shell[MAX_PATH] = "";
  std::string folder;
  if (SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, shell))) {
    folder = shell;
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    // Each step is used only when the whole path fits; a folder too long for
    // the names that go into it is refused like a failed lookup.
    std::string studio = JoinPath(folder, "KestrumGames\\");
    if (!studio.empty()) CreateDirectoryA(studio.c_str(), nullptr);
    std::string game = studio.empty() ? std::string() : JoinPath(studio, "Fennicks\\");
    if (!game.empty()) CreateDirectoryA(game.c_str(), nullptr);
    folder = !game.empty() && !JoinPath(game, kLongestFixedName).empty() ? game : std::string();
  }
  appDataFolder = folder.empty() ? ".\\" : folder;
  SetCrashReportPath(JoinPath(appDataFolder, "LastCrash.log").c_str());
}

void ResetUserFolderForTests() {
  folderDone = false;
  appDataFolder = ".\\";
}

}  // namespace fennicks::game
