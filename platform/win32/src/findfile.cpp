/*
 * Lists a folder of the POSIX host for the Windows find calls. FindFirstFileA does all the
 * directory work in one go: it splits the pattern into folder and mask, reads and filters the
 * folder, sorts the records and keeps them in a heap object whose pointer becomes the handle.
 * FindNextFileA only steps through that stored list, so files added or removed later do not show,
 * and FindClose frees it.
 */
#include "win32/findfile.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "crt/codepage.h"
#include "win32/fileapi.h"
#include "win32/kernelobject.h"

namespace win32 {
namespace {

struct FindObject final : KernelObject {
  std::vector<WIN32_FIND_DATAA> entries;
  // Index of the record to hand out next; it starts at 1 once FindFirstFileA has returned record
  // 0.
  std::size_t next = 0;
};

unsigned char Lower(char c) { return crt::CodePageToLower(static_cast<unsigned char>(c)); }

// Windows wildcards: "*" any run, "?" any one character; "*.*" is every name.
bool WildcardMatch(std::string_view mask, std::string_view name) {
  if (mask == "*.*") mask = "*";
  // starM is the place of the last "*" seen and starN the name position where its run currently
  // ends. On a mismatch the run grows by one character and matching resumes after the star. With
  // "a*c" and "abcc", the star first takes "b", the mask then ends one character early, and the
  // retry with "bc" matches.
  std::size_t m = 0, n = 0, starM = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    // The star is tested first; otherwise a literal "*" in a host name would use it up as a single
    // character.
    if (m < mask.size() && mask[m] == '*') {
      starM = m++;
      starN = n;
    } else if (m < mask.size() && (mask[m] == '?' || Lower(mask[m]) == Lower(name[n]))) {
      ++m;
      ++n;
    } else if (starM != std::string_view::npos) {
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

// Compares in upper case, which places "_" (95) after "B" (66), so "ab" comes before "a_". Names
// that differ only in case can coexist on the host; strcmp then settles their order.
int NtfsOrder(const WIN32_FIND_DATAA& a, const WIN32_FIND_DATAA& b) {
  auto upper = [](char c) {
    unsigned char l = Lower(c);
    return l >= 'a' && l <= 'z' ? static_cast<unsigned char>(l - 32) : l;
  };
  const char* x = a.cFileName;
  const char* y = b.cFileName;
  for (; *x && *y; ++x, ++y)
    if (upper(*x) != upper(*y)) return upper(*x) < upper(*y) ? -1 : 1;
  if (*x || *y) return *x ? 1 : -1;
  return std::strcmp(a.cFileName, b.cFileName);
}

// 100-nanosecond intervals since 1601.
FILETIME ToFileTime(const struct timespec& t) {
  // 11644473600 is the number of seconds from 1601 to 1970, so a Unix time of 0 becomes
  // 116444736000000000 ticks.
  const std::uint64_t ticks = (static_cast<std::uint64_t>(t.tv_sec) + 11644473600ull) * 10000000ull +
                              static_cast<std::uint64_t>(t.tv_nsec) / 100;
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

}  // namespace
}  // namespace win32

HANDLE WINAPI FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data) {
  using namespace win32;
  if (!pattern || !data || !pattern[0]) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  const std::string_view text(pattern);
  // "saves\*.dat" splits into "saves\" and "*.dat". The folder keeps its separator, so "\*.dat"
  // yields "\" and is not mistaken for a pattern without a folder.
  const std::size_t cut = text.find_last_of("\\/");
  const std::string_view folder = cut == std::string_view::npos ? std::string_view() : text.substr(0, cut + 1);
  const std::string_view mask = cut == std::string_view::npos ? text : text.substr(cut + 1);
  std::string hostFolder = folder.empty() ? std::string(".") : ResolveWindowsPath(folder);
  if (hostFolder.empty()) hostFolder = "/";

  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(hostFolder.c_str()), ::closedir);
  if (!dir) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  auto search = std::make_unique<FindObject>();
  while (dirent* entry = ::readdir(dir.get())) {
    // The name the system can hand back to reach this entry; one too long for
    // the record could not be opened by its name either.
    const std::string name = crt::HostToCodePage(entry->d_name);
    if (name.size() >= MAX_PATH || !WildcardMatch(mask, name)) continue;
    WIN32_FIND_DATAA found{};
    std::memcpy(found.cFileName, name.c_str(), name.size() + 1);
    struct stat st;
    // The host path is built from the raw entry name, since the converted one may have other
    // bytes.
    const std::string host = hostFolder + "/" + entry->d_name;
    // stat follows links, so a link to a folder counts as a folder. A dangling link fails here and
    // is still listed, with zero size and times.
    if (::stat(host.c_str(), &st) == 0) {
      found.dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
      if (!(st.st_mode & S_IWUSR)) found.dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
      const auto size = static_cast<std::uint64_t>(st.st_size);
      found.nFileSizeHigh = static_cast<DWORD>(size >> 32);
      found.nFileSizeLow = static_cast<DWORD>(size);
      found.ftCreationTime = ToFileTime(st.st_ctim);
      found.ftLastAccessTime = ToFileTime(st.st_atim);
      found.ftLastWriteTime = ToFileTime(st.st_mtim);
    } else {
      found.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
    }
    search->entries.push_back(found);
  }
  // A pattern that ends in a separator has an empty mask, which matches no name, so it ends here
  // too.
  if (search->entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::sort(search->entries.begin(), search->entries.end(),
            [](const WIN32_FIND_DATAA& a, const WIN32_FIND_DATAA& b) { return NtfsOrder(a, b) < 0; });
  *data = search->entries[0];
  search->next = 1;
  SetLastError(ERROR_SUCCESS);
  // The cast to the base comes before the type is lost in the handle, because FromHandle gives
  // back a KernelObject pointer.
  return static_cast<KernelObject*>(search.release());
}

BOOL WINAPI FindNextFileA(HANDLE handle, WIN32_FIND_DATAA* data) {
  auto* search = dynamic_cast<win32::FindObject*>(win32::FromHandle(handle));
  if (!search || !data) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (search->next >= search->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *data = search->entries[search->next++];
  return TRUE;
}

BOOL WINAPI FindClose(HANDLE handle) {
  auto* search = dynamic_cast<win32::FindObject*>(win32::FromHandle(handle));
  if (!search) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  delete search;
  return TRUE;
}
