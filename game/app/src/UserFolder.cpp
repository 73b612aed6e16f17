#include "fennicks/app/UserFolder.h"

#include <cstring>

#include "fennicks/app/CrashReport.h"
#include "windows.h"

namespace fennicks::game {
namespace {

char folder[kPathSize] = ".\\";
bool folderDone = false;

// Appends `part` when the result (terminator included) still fits.
bool Append(std::string& path, std::string_view part) {
  if (part.size() >= kPathSize || path.size() > kPathSize - 1 - part.size()) return false;
  path.append(part);
  return true;
}

}  // namespace

void InitUserFolder() {
  if (folderDone) return;
  folderDone = true;
  char shell[MAX_PATH] = "";
  std::string path;
  bool ok = SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, shell));
  if (ok) {
    path = shell;
    if (path.empty() || path.back() != '\\') ok = Append(path, "\\");
    ok = ok && Append(path, "KestrumGames\\");
    if (ok) CreateDirectoryA(path.c_str(), nullptr);
    ok = ok && Append(path, "Fennicks\\");
    if (ok) CreateDirectoryA(path.c_str(), nullptr);
    // Every file the game puts here must fit too.
    ok = ok && path.size() + kLongestUserFileName.size() < kPathSize;
  }
  if (!ok) path = ".\\";
  std::memcpy(folder, path.c_str(), path.size() + 1);
  std::string report;
  if (UserFilePath("LastCrash.log", report)) SetCrashReportPath(report.c_str());
}

const char* UserFolder() { return folder; }

bool UserFilePath(std::string_view name, std::string& out) {
  std::string path = folder;
  if (!Append(path, name)) return false;
  out = std::move(path);
  return true;
}

void ResetUserFolderForTests() {
  folderDone = false;
  std::strcpy(folder, ".\\");
}

}  // namespace fennicks::game
