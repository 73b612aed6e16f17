/*
 * Carries the Windows library calls over to dlopen, dlsym and dlclose. LoadLibraryA turns a module
 * name into a .so file name, finds it in the program's own folder without regard to case, and
 * loads it by its path there. When it refuses, it leaves the reason in a per-thread string for
 * LoadLibraryFailure; a later success does not clear that string.
 */
#include "win32/libloader.h"

#include <dirent.h>
#include <dlfcn.h>
#include <strings.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "crt/codepage.h"
#include "programfolder.h"

namespace {

// The file name a module name stands for, or empty when the name is refused.
std::string FileNameFor(std::string_view name) {
  if (name.empty() || name.find_first_of("/\\") != std::string_view::npos) return {};
  if (name == "." || name == "..") return {};
  constexpr std::string_view dll = ".dll";
  // "Sound.DLL" becomes "Sound.so" and "sound" becomes "sound.so". The size test is strict, so a
  // bare ".dll" is not cut down to an empty name.
  if (name.size() > dll.size() &&
      strncasecmp(name.data() + name.size() - dll.size(), dll.data(), dll.size()) == 0) {
    name.remove_suffix(dll.size());
  }
  return std::string(name) + ".so";
}

// The match for `wanted` in `folder`, without regard to case; empty when none.
std::string FindInFolder(const std::string& folder, const std::string& wanted) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return {};
  std::string found;
  while (dirent* entry = readdir(dir.get())) {
    // Without an exact match, the last case-folded one in directory order is returned.
    if (strcasecmp(entry->d_name, wanted.c_str()) == 0) {
      found = entry->d_name;
      if (found == wanted) break;  // an exact match wins over a case-folded one
    }
  }
  return found;
}

thread_local std::string failure;

HMODULE Refuse(std::string why) {
  failure = std::move(why);
  return nullptr;
}

}  // namespace

namespace win32 {

// Still gives a path when the file does not exist, built from the wanted name.
std::string ModuleFilePath(LPCSTR name) {
  if (name == nullptr) return {};
  const std::string wanted = FileNameFor(name);
  const std::string folder = win32::detail::ProgramHostFolder();
  if (wanted.empty() || folder.empty()) return {};
  const std::string found = FindInFolder(folder, wanted);
  return crt::HostToCodePage(folder + "/" + (found.empty() ? wanted : found));
}

std::string LoadLibraryFailure() { return failure; }

}  // namespace win32

HMODULE LoadLibraryA(LPCSTR name) {
  if (name == nullptr) return Refuse("no module name");
  const std::string wanted = FileNameFor(name);
  if (wanted.empty()) return Refuse("a module name with a folder part is not looked up");
  const std::string folder = win32::detail::ProgramHostFolder();
  if (folder.empty()) return Refuse("the program's folder is unknown");
  const std::string found = FindInFolder(folder, wanted);
  if (found.empty()) return Refuse("no such file");
  const std::string path = folder + "/" + found;
  // RTLD_NOW makes an unresolved symbol fail here instead of at its first call; RTLD_LOCAL keeps
  // the module's symbols out of the lookups of modules loaded later.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    // The loader's message names host files.
    const char* why = dlerror();
    return Refuse(why != nullptr ? crt::HostToCodePage(why) : "the system loader refused it");
  }
  return static_cast<HMODULE>(module);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  if (module == nullptr || name == nullptr) return nullptr;
  // Windows callers may pass an ordinal in place of a name, as a pointer value below 0x10000. It
  // must not be read as a string, so it is refused before dlsym.
  if (reinterpret_cast<std::uintptr_t>(name) < 0x10000) return nullptr;
  return reinterpret_cast<FARPROC>(dlsym(module, name));
}

BOOL FreeLibrary(HMODULE module) {
  if (module == nullptr) return FALSE;
  return dlclose(module) == 0 ? TRUE : FALSE;
}
