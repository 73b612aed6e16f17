/*
 * Loads modules from shared libraries, counts references to them, and installs a display driver
 * built from one module's exports. LoadLibraryA opens the library and runs its entry point,
 * GetProcAddress looks up exports by name or ordinal, and FreeLibrary undoes the load at the last
 * reference. DRIVER_LoadDisplayDriver uses these to fill a DC_FUNCTIONS table kept in the shared
 * Loader. A recursive lock covers each operation, since they call one another.
 */
#include "wine/loader.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

namespace wine {

namespace {

// An HMODULE is the address of this record. The library handle is held once, however many
// references there are.
struct Module {
  void* library;
  const ModuleExports* exports;
  int references;
};

struct Loader {
  std::recursive_mutex lock;  // an entry point may load further modules
  std::map<void*, Module*> byLibrary;
  // A table with a fixed address, since the display driver setting points at it.
  DC_FUNCTIONS display{};
  HMODULE displayModule = nullptr;
};

Loader& L() {
  static Loader loader;
  return loader;
}

// Tries each folder of WINEDLLPATH in order, then the system's own search. For foo and the folders
// /a:/b that means /a/libfoo.so, /b/libfoo.so, then libfoo.so. Empty entries are skipped.
void* OpenLibrary(const std::string& name) {
  const std::string file = "lib" + name + ".so";
  if (const char* path = std::getenv("WINEDLLPATH")) {
    std::string folders(path);
    std::size_t start = 0;
    while (start <= folders.size()) {
      std::size_t end = folders.find(':', start);
      if (end == std::string::npos) end = folders.size();
      if (end > start) {
        const std::string folder = folders.substr(start, end - start);
        if (void* library = dlopen((folder + "/" + file).c_str(), RTLD_NOW | RTLD_LOCAL)) return library;
      }
      start = end + 1;
    }
  }
  return dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
}

Module* ModuleOf(HMODULE module) { return reinterpret_cast<Module*>(module); }

// Compares addresses without following the handle, so a stale or foreign value can be tested
// before ModuleOf is used.
bool Known(HMODULE module) {
  for (auto& [library, m] : L().byLibrary) {
    if (reinterpret_cast<HMODULE>(m) == module) return true;
  }
  return false;
}

}  // namespace

HMODULE LoadLibraryA(LPCSTR name) {
  if (name == nullptr || *name == '\0' || std::string(name).find('/') != std::string::npos) return nullptr;
  Loader& l = L();
  std::lock_guard guard(l.lock);
  void* library = OpenLibrary(name);
  if (library == nullptr) return nullptr;
  // dlopen returns the same handle for a library that is already open, so a match means a loaded
  // module; its entry point is not run again.
  if (auto it = l.byLibrary.find(library); it != l.byLibrary.end()) {
    dlclose(library);  // dlopen counted it again
    ++it->second->references;
    return reinterpret_cast<HMODULE>(it->second);
  }
  const auto* exports = static_cast<const ModuleExports*>(dlsym(library, "wine_module_exports"));
  if (exports == nullptr || exports->entry == nullptr) {
    dlclose(library);
    return nullptr;
  }
  auto* module = new Module{library, exports, 1};
  // Registered before the entry point runs, so that calls made from it with this handle pass
  // Known. If the entry point refuses, the record is taken out again.
  l.byLibrary[library] = module;
  if (!exports->entry(reinterpret_cast<HINSTANCE>(module), 1, nullptr)) {
    l.byLibrary.erase(library);
    delete module;
    dlclose(library);
    return nullptr;
  }
  return reinterpret_cast<HMODULE>(module);
}

void* GetProcAddress(HMODULE handle, LPCSTR name) {
  Loader& l = L();
  std::lock_guard guard(l.lock);
  if (name == nullptr || !Known(handle)) return nullptr;
  const Module* module = ModuleOf(handle);
  const auto word = reinterpret_cast<std::uintptr_t>(name);
  // A value this small is an ordinal, not a pointer. Ordinals start at 1: ordinal 1 reads
  // entries[0], and count is the last one accepted.
  if (word <= 0xFFFF) {
    if (word == 0 || word > module->exports->count) return nullptr;
    return module->exports->entries[word - 1].address;
  }
  // dlsym also searches the libraries the module depends on; an export is
  // only what the module itself defines.
  void* address = dlsym(module->library, name);
  // Two addresses lie in the same library when dladdr reports the same load base; the exports
  // table stands for the module.
  Dl_info where{}, home{};
  if (address == nullptr || dladdr(address, &where) == 0 || dladdr(module->exports, &home) == 0 ||
      where.dli_fbase != home.dli_fbase) {
    return nullptr;
  }
  return address;
}

BOOL FreeLibrary(HMODULE handle) {
  Loader& l = L();
  std::lock_guard guard(l.lock);
  if (!Known(handle)) return FALSE;
  Module* module = ModuleOf(handle);
  // Earlier calls only lower the count. The last one tells the entry point with 0, where loading
  // passed 1, while the code is still mapped.
  if (--module->references > 0) return TRUE;
  module->exports->entry(reinterpret_cast<HINSTANCE>(module), 0, nullptr);
  l.byLibrary.erase(module->library);
  dlclose(module->library);
  delete module;
  return TRUE;
}

const DC_FUNCTIONS* DRIVER_LoadDisplayDriver(LPCSTR name) {
  Loader& l = L();
  std::lock_guard guard(l.lock);
  HMODULE module = LoadLibraryA(name);
  if (module == nullptr) return nullptr;
  // Filled in a local table first, so a module that lacks an entry leaves the current driver as it
  // was.
  DC_FUNCTIONS f{};
  bool complete = true;
  auto resolve = [&](auto& slot, const char* entry) {
    void* address = GetProcAddress(module, entry);
    complete = complete && address != nullptr;
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(address);
  };
  resolve(f.pCreateDC, "CreateDC");
  resolve(f.pDeleteDC, "DeleteDC");
  resolve(f.pSelectObject, "SelectObject");
  resolve(f.pDeleteObject, "DeleteObject");
  resolve(f.pCreateBitmap, "CreateBitmap");
  resolve(f.pCreateDIBSection, "CreateDIBSection");
  if (!complete) {
    FreeLibrary(module);
    return nullptr;
  }
  // Comes after the new module has its reference, so reloading the same module does not drop its
  // count to zero. It also has to precede the assignment below, because unloading clears the
  // table.
  DRIVER_UnloadDisplayDriver();
  l.display = f;
  l.displayModule = module;
  DRIVER_SetDisplayDriver(&l.display);
  return &l.display;
}

void DRIVER_UnloadDisplayDriver() {
  Loader& l = L();
  std::lock_guard guard(l.lock);
  if (l.displayModule == nullptr) return;
  // A driver set by other means is left in place. The setting is withdrawn before the library
  // goes, as the table points into its code.
  if (DRIVER_GetDisplayDriver() == &l.display) DRIVER_SetDisplayDriver(nullptr);
  FreeLibrary(l.displayModule);
  l.displayModule = nullptr;
  l.display = {};
}

}  // namespace wine
