#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "win32/shellapi.h"

namespace {

std::string DataHome() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return {};
  return std::string(home) + "/.local/share";
}

// mkdir -p; true when the folder exists afterwards.
bool MakeFolders(const std::string& path) {
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (!part.empty() && mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

HRESULT SHGetFolderPathA(HWND, int folder, HANDLE, DWORD, LPSTR path) {
  if (path == nullptr) return E_INVALIDARG;
  path[0] = '\0';
  const int id = folder & ~CSIDL_FLAG_CREATE;
  if (id != CSIDL_APPDATA && id != CSIDL_LOCAL_APPDATA && id != CSIDL_COMMON_APPDATA) return E_INVALIDARG;
  std::string dir = DataHome();
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (dir.empty() || dir.size() >= MAX_PATH) return E_FAIL;
  struct stat st{};
  const bool exists = stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  if (!exists && ((folder & CSIDL_FLAG_CREATE) == 0 || !MakeFolders(dir))) return E_FAIL;
  std::memcpy(path, dir.c_str(), dir.size() + 1);
  return S_OK;
}
