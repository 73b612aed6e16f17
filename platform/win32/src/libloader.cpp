#include "win32/libloader.h"

#include <dirent.h>
#include <dlfcn.h>
#include <strings.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace {

std::string ProgramFolder() {
  std::string path(4096, '\0');
  ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) return {};
  path.resize(static_cast<std::size_t>(n));
  auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The file name a module name stands for, or empty when the name is refused.
std::string FileNameFor(std::string_view name) {
  if (name.empty() || name.find_first_of("/\\") != std::string_view::npos) return {};
  if (name == "." || name == "..") return {};
  constexpr std::string_view dll = ".dll";
  if (name.size() > dll.size() &&
      strncasecmp(name.data() + name.size() - dll.size(), dll.data(), dll.size()) == 0) {
    name.remove_suffix(dll.size());
  }
  return std::string(name) + ".so";
}

}  // namespace

HMODULE LoadLibraryA(LPCSTR name) {
  if (name == nullptr) return nullptr;
  std::string wanted = FileNameFor(name);
  std::string folder = ProgramFolder();
  if (wanted.empty() || folder.empty()) return nullptr;

  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return nullptr;
  std::string found;
  while (dirent* entry = readdir(dir.get())) {
    if (strcasecmp(entry->d_name, wanted.c_str()) == 0) {
      found = entry->d_name;
      if (found == wanted) break;  // an exact match wins over a case-folded one
    }
  }
  if (found.empty()) return nullptr;
  std::string path = folder + "/" + found;
  return static_cast<HMODULE>(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  if (module == nullptr || name == nullptr) return nullptr;
  if (reinterpret_cast<std::uintptr_t>(name) < 0x10000) return nullptr;
  return reinterpret_cast<FARPROC>(dlsym(module, name));
}

BOOL FreeLibrary(HMODULE module) {
  if (module == nullptr) return FALSE;
  return dlclose(module) == 0 ? TRUE : FALSE;
}
