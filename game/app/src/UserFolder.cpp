#include <unistd.h>

#include <cstdio>
#include <string>

#include "crt/codepage.h"
#include "fennicks/app/CrashReport.h"
#include "fennicks/app/GameApplication.h"
#include "game/core/Paths.h"
#include "win32/fileapi.h"
#include "windows.h"

namespace fennicks::game {
namespace {

bool folderDone = false;
std::string folderFailure;
bool inCurrentFolder = false;
// The longest name the game itself puts in the folder; profile files check
// their own paths.
constexpr std::string_view kLongestFixedName = "LastCrash.log";
// The game's folder within the shell's data folder.
constexpr const char kStudioFolder[] = "KestrumGames\\";
constexpr const char kGameFolder[] = "Fennicks\\";

std::string WithoutTrailingSeparator(std::string path) {
  if (path.size() > 1 && path.back() == '\\') path.pop_back();
  return path;
}

bool IsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(WithoutTrailingSeparator(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Files can be made in the folder (the log, the lock, the profiles).
bool Writable(const std::string& folder) {
  return access(win32::ResolveWindowsPath(folder).c_str(), W_OK | X_OK) == 0;
}

// Why the game's folder is not there after it was asked for: a file where one
// of its folders belongs, or the system refused to make it.
std::string WhyNoFolder(const std::string& studio, const std::string& game) {
  std::string why = "no user folder could be made at " + win32::HostPathToShow(game);
  for (const std::string* part : {&studio, &game}) {
    const std::string path = WithoutTrailingSeparator(*part);
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      return why + ":\nthe file " + win32::HostPathToShow(path) + " is in the way";
  }
  return why;
}

}  // namespace

void InitUserFolder() {
  if (folderDone) return;
  folderDone = true;
  char shell[MAX_PATH] = "";
  std::string folder, studio, tooLong;
  // Nothing is made, the shell's folder included, unless the whole path fits
  // with the longest name the game puts in the folder: the folder is named
  // first, and made once the path is known to fit.
  if (SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_DONT_VERIFY, nullptr, SHGFP_TYPE_CURRENT,
                                 shell))) {
    folder = shell;
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    studio = folder + kStudioFolder;
    const std::string game = studio + kGameFolder;
    folder.clear();
    if (JoinPath(game, kLongestFixedName).empty()) {
      tooLong = game;
    } else if (SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr,
                                          SHGFP_TYPE_CURRENT, shell))) {
      CreateDirectoryA(studio.c_str(), nullptr);
      CreateDirectoryA(game.c_str(), nullptr);
      folder = game;
    }
  } else if (const std::string found = win32::ShellFolderTooLong(); !found.empty()) {
    tooLong = found + "\\" + kStudioFolder + kGameFolder;
  }
  if (!tooLong.empty()) {
    // The folder is there, or could be, but the game cannot name its files:
    // start-up ends, and no folder stands in for it. Its paths do not fit, so
    // nothing is written (no log, no lock, no crash report).
    appDataFolder = tooLong;
    SetCrashReportPath("");
    // The path on a line of its own: the error box does not wrap.
    folderFailure = "the path of the user folder is too long for the game:\n" + win32::HostPathToShow(tooLong) +
                    "\n(XDG_DATA_HOME can name a shorter folder)";
    return;
  }
  inCurrentFolder = folder.empty();
  appDataFolder = inCurrentFolder ? ".\\" : folder;
  SetCrashReportPath(JoinPath(appDataFolder, "LastCrash.log").c_str());
  // A folder that cannot keep files keeps nothing: start-up ends rather than
  // play a game that is never saved.
  const std::string shown = win32::HostPathToShow(appDataFolder);
  if (inCurrentFolder && !Writable(appDataFolder)) {
    folderFailure = "no user data folder was found, and the current folder " + shown + " cannot be written";
  } else if (inCurrentFolder) {
    std::fprintf(stderr, "fennicks: no user data folder was found; the log and profiles are kept in %s\n",
                 crt::CodePageToUtf8(shown).c_str());
    std::fflush(stderr);
  } else if (!IsFolder(appDataFolder)) {
    folderFailure = WhyNoFolder(studio, appDataFolder);
  } else if (!Writable(appDataFolder)) {
    folderFailure = "the user folder " + shown + " cannot be written";
  }
}

const std::string& UserFolderFailure() { return folderFailure; }

bool UserFolderIsCurrentFolder() { return inCurrentFolder; }

void ResetUserFolderForTests() {
  folderDone = false;
  folderFailure.clear();
  inCurrentFolder = false;
  appDataFolder = ".\\";
}

}  // namespace fennicks::game
