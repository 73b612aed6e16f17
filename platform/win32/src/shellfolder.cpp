#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "crt/codepage.h"
#include "win32/shellapi.h"

namespace {

// The folder the last lookup on this thread could not hand over, in the code page.
thread_local std::string tooLong;

// $HOME, else the account's home in the password database, as a login
// shell would set it.
std::string Home() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? std::size_t(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  return found != nullptr && found->pw_dir != nullptr ? found->pw_dir : std::string();
}

std::string DataHome() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  const std::string home = Home();
  if (home.empty() || home[0] != '/') return {};
  return home + "/.local/share";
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

namespace win32 {

std::string ShellFolderTooLong() { return tooLong; }

}  // namespace win32

HRESULT SHGetFolderPathA(HWND, int folder, HANDLE, DWORD, LPSTR path) {
  tooLong.clear();
  if (path == nullptr) return E_INVALIDARG;
  path[0] = '\0';
  const int id = folder & ~(CSIDL_FLAG_CREATE | CSIDL_FLAG_DONT_VERIFY);
  if (id != CSIDL_APPDATA && id != CSIDL_LOCAL_APPDATA && id != CSIDL_COMMON_APPDATA) return E_INVALIDARG;
  std::string dir = DataHome();
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (dir.empty()) return E_FAIL;
  // Checked before anything is made: a folder that cannot be handed over is
  // of no use to the caller.
  const std::string named = crt::HostToCodePage(dir);
  if (named.size() >= MAX_PATH) {
    tooLong = named;
    return E_FAIL;
  }
  const bool create = (folder & CSIDL_FLAG_CREATE) != 0;
  if (create || (folder & CSIDL_FLAG_DONT_VERIFY) == 0) {
    struct stat st{};
    const bool exists = stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (!exists && (!create || !MakeFolders(dir))) return E_FAIL;
  }
  std::memcpy(path, named.c_str(), named.size() + 1);
  return S_OK;
}
