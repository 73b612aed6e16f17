/*
 * Keeps a registry in memory that stands in for the Windows one, with HKEY_LOCAL_MACHINE as its
 * only root. A call turns its handle into a path with BasePath, appends the subkey with Join, and
 * looks the result up in the key set or the value map; create and open then issue a new handle.
 * All state sits in one Registry behind a mutex that is not recursive, so the helpers taking a
 * Registry& expect the caller to hold it. The testing functions fill, reset and inspect the same
 * state.
 */
#include "wine/registry.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace wine {

// A handle stores only its key's path, so two handles to one key share its values, and neither
// holds the values themselves.
struct HKEY__ {
  std::string path;  // lower case, backslash separated, no leading backslash
};

namespace {

struct Value {
  DWORD type;
  std::string bytes;
};

struct Registry {
  std::mutex lock;
  std::set<std::string> keys;
  std::map<std::string, std::map<std::string, Value>> values;  // key path -> lower-case name -> value
  std::set<std::unique_ptr<HKEY__>> handles;
  bool failCreate = false;
};

Registry& Reg() {
  static Registry registry;
  return registry;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Only the subkey is lowered and stripped of outer backslashes; the base must already be in stored
// form. Base "software" with "\Wine\" gives "software\wine", and an empty subkey gives the base
// itself.
std::string Join(std::string_view base, std::string_view sub) {
  std::string s = Lower(sub);
  while (!s.empty() && s.front() == '\\') s.erase(s.begin());
  while (!s.empty() && s.back() == '\\') s.pop_back();
  if (base.empty()) return s;
  if (s.empty()) return std::string(base);
  return std::string(base) + "\\" + s;
}

// Resolves a parent handle to its path; false for an unknown handle.
bool BasePath(Registry& r, HKEY key, std::string* path) {
  if (key == HKEY_LOCAL_MACHINE) {
    path->clear();
    return true;
  }
  // The caller's key is only compared with the live handles and not dereferenced, so a closed or
  // made-up handle is reported instead of read.
  for (const auto& h : r.handles) {
    if (h.get() == key) {
      *path = h->path;
      return true;
    }
  }
  return false;
}

// Adds the key and each of its ancestors, so that every level can be opened. For "a\b\c" it
// inserts "a", "a\b" and "a\b\c"; at the last step `pos` is npos and substr takes the whole path.
void AddKeyChain(Registry& r, const std::string& path) {
  std::size_t pos = 0;
  while (true) {
    pos = path.find('\\', pos);
    r.keys.insert(path.substr(0, pos));
    if (pos == std::string::npos) break;
    ++pos;
  }
}

// Each call makes a separate handle, even for a key already open, and each needs its own
// RegCloseKey. The raw pointer is taken before the move because the set owns the object
// afterwards.
HKEY NewHandle(Registry& r, const std::string& path) {
  auto handle = std::make_unique<HKEY__>();
  handle->path = path;
  HKEY raw = handle.get();
  r.handles.insert(std::move(handle));
  return raw;
}

}  // namespace

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM, void*, HKEY* result,
                     DWORD* disposition) {
  Registry& r = Reg();
  std::lock_guard guard(r.lock);
  std::string base;
  if (result == nullptr || !BasePath(r, key, &base)) return ERROR_INVALID_HANDLE;
  if (r.failCreate) return ERROR_ACCESS_DENIED;
  std::string path = Join(base, subKey ? subKey : "");
  // Must be read before AddKeyChain, which inserts the path and would make every key look as if it
  // had existed.
  bool existed = r.keys.count(path) != 0;
  AddKeyChain(r, path);
  *result = NewHandle(r, path);
  if (disposition) *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
  return ERROR_SUCCESS;
}

LONG RegOpenKeyA(HKEY key, LPCSTR subKey, HKEY* result) {
  Registry& r = Reg();
  std::lock_guard guard(r.lock);
  std::string base;
  if (result == nullptr || !BasePath(r, key, &base)) return ERROR_INVALID_HANDLE;
  std::string path = Join(base, subKey ? subKey : "");
  if (r.keys.count(path) == 0) return ERROR_FILE_NOT_FOUND;
  *result = NewHandle(r, path);
  return ERROR_SUCCESS;
}

// With null data the call only reports type and size. With a buffer that is too small it writes
// the needed size, copies nothing and returns ERROR_MORE_DATA; the type has been written by then.
// A null name reads the value stored under the empty name.
LONG RegQueryValueExA(HKEY key, LPCSTR name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
  Registry& r = Reg();
  std::lock_guard guard(r.lock);
  std::string path;
  if (!BasePath(r, key, &path)) return ERROR_INVALID_HANDLE;
  auto k = r.values.find(path);
  if (k == r.values.end()) return ERROR_FILE_NOT_FOUND;
  auto v = k->second.find(Lower(name ? name : ""));
  if (v == k->second.end()) return ERROR_FILE_NOT_FOUND;
  if (type) *type = v->second.type;
  DWORD needed = static_cast<DWORD>(v->second.bytes.size());
  if (data != nullptr) {
    if (size == nullptr) return ERROR_INVALID_HANDLE;
    if (*size < needed) {
      *size = needed;
      return ERROR_MORE_DATA;
    }
    std::memcpy(data, v->second.bytes.data(), needed);
  }
  if (size) *size = needed;
  return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  Registry& r = Reg();
  std::lock_guard guard(r.lock);
  std::string path;
  if (!BasePath(r, key, &path)) return ERROR_INVALID_HANDLE;
  std::string bytes = data ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
  r.values[path][Lower(name ? name : "")] = Value{type, std::move(bytes)};
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
  Registry& r = Reg();
  std::lock_guard guard(r.lock);
  for (auto it = r.handles.begin(); it != r.handles.end(); ++it) {
    if (it->get() == key) {
      r.handles.erase(it);
      return ERROR_SUCCESS;
    }
  }
  return ERROR_INVALID_HANDLE;
}

namespace testing {

// Open handles are left alone and keep their paths, so OpenRegistryHandles still counts them after
// a reset.
void ResetRegistry() {
  Registry& r = Reg();
  std::lock_guard guard(r.lock);
  r.keys.clear();
  r.values.clear();
  r.failCreate = false;
}

void SetRegistryValue(std::string_view path, std::string_view name, std::string_view bytes, DWORD type) {
  Registry& r = Reg();
  std::lock_guard guard(r.lock);
  std::string p = Join("", path);
  AddKeyChain(r, p);
  r.values[p][Lower(name)] = Value{type, std::string(bytes)};
}

void FailRegistryCreate(bool fail) {
  Registry& r = Reg();
  std::lock_guard guard(r.lock);
  r.failCreate = fail;
}

int OpenRegistryHandles() {
  Registry& r = Reg();
  std::lock_guard guard(r.lock);
  return static_cast<int>(r.handles.size());
}

}  // namespace testing

}  // namespace wine
