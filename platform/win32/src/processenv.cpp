/*
 * Answers path questions from the host: the program's own file through /proc/self/exe, the working
 * folder through getcwd. Both are converted to the code page before they reach a caller's buffer,
 * while ProgramHostPath and ProgramHostFolder return host bytes. EnterProgramFolder and
 * SetCurrentDirectoryA change the folder of the whole process, which GetCurrentDirectoryA and
 * relative names in GetFullPathNameA then follow.
 */
#include "win32/processenv.h"

#include <unistd.h>
#include <climits>
#include <cstring>
#include <string>
#include "crt/codepage.h"
#include "programfolder.h"
#include "win32/fileapi.h"

namespace {

// Copies into a caller's buffer: the length when it fits, else the size needed.
DWORD CopyOut(const std::string& text, DWORD size, LPSTR buffer) {
  // For a text of 5 characters, a size of 6 returns 5 and a size of 5 returns 6, so a result below
  // the size means success.
  if (buffer == nullptr || text.size() + 1 > size) return static_cast<DWORD>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::string CurrentFolder() {
  char path[PATH_MAX];
  return getcwd(path, sizeof path) ? crt::HostToCodePage(path) : std::string();
}

}  // namespace

namespace win32 {
namespace detail {

std::string ProgramHostPath() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
  // readlink cuts silently and adds no terminator, so a completely filled buffer is treated as a
  // cut path.
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof path) return {};
  return std::string(path, static_cast<std::size_t>(n));
}

std::string ProgramHostFolder() {
  const std::string program = ProgramHostPath();
  const std::size_t slash = program.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : program.substr(0, slash);
}

}  // namespace detail

bool EnterProgramFolder() {
  const std::string folder = detail::ProgramHostFolder();
  return !folder.empty() && chdir(folder.c_str()) == 0;
}

}  // namespace win32

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
  if (module != nullptr || buffer == nullptr || size == 0) return 0;
  const std::string name = crt::HostToCodePage(win32::detail::ProgramHostPath());
  if (name.empty()) return 0;
  // One byte is kept for the terminator: a name of 10 characters with a size of 8 is cut to 7, and
  // 7 is returned.
  const DWORD length = name.size() < size - 1 ? static_cast<DWORD>(name.size()) : size - 1;
  std::memcpy(buffer, name.data(), length);
  buffer[length] = '\0';
  return length;
}

DWORD GetFullPathNameA(LPCSTR name, DWORD size, LPSTR buffer, LPSTR* filePart) {
  if (name == nullptr || *name == '\0') return 0;
  std::string full = name;
  if (!IsSeparator(full[0])) {
    std::string folder = CurrentFolder();
    if (folder.empty()) return 0;
    full = folder + "/" + full;
  }
  const DWORD result = CopyOut(full, size, buffer);
  if (filePart != nullptr) {
    *filePart = nullptr;
    // A path that ends in a separator has no file part, so the pointer stays null.
    if (result < size && !IsSeparator(full.back())) {
      const auto cut = full.find_last_of("/\\");
      *filePart = buffer + (cut == std::string::npos ? 0 : cut + 1);
    }
  }
  return result;
}

BOOL SetCurrentDirectoryA(LPCSTR path) {
  if (path == nullptr || *path == '\0') return FALSE;
  return chdir(win32::ResolveWindowsPath(path).c_str()) == 0 ? TRUE : FALSE;
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
  const std::string folder = CurrentFolder();
  if (folder.empty()) return 0;
  return CopyOut(folder, size, buffer);
}
