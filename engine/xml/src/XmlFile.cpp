// Loading from a loose file or a pak member, and saving so that a crash or a
// full disk never leaves a half-written document in place of the old one.
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "XmlWriter.h"
#include "crt/io.h"
#include "kengine/core/Log.h"
#include "kengine/fs/File.h"
#include "kengine/xml/Xml.h"

#include <windows.h>

#include "win32/fileapi.h"

using KEngine::KString;
using KEngine::lastError;

namespace {

// A path from the root is a file of the player's (profiles, in the user
// folder): shown as it can be pasted. A relative one is the game's own data
// name and stays as the game writes it.
std::string Shown(std::string_view path) {
  return !path.empty() && (path[0] == '/' || path[0] == '\\') ? win32::HostPathToShow(path) : std::string(path);
}

}  // namespace

// A missing file fails quietly; one that is there but cannot be used is logged.
bool LoadXmlFile(Utility::XmlRoot& root, const KString& path) {
  KEngine::KTextFile file(path);
  if (!file.OpenRead()) return false;
  const std::int64_t size = file.Size();
  std::string text;
  bool ok = size > 0;
  if (ok) {
    try {
      text.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
      lastError = 2;
      return false;
    }
    ok = file.Read(text.data(), size) == size;
  }
  file.Close();
  if (ok && ParseXml(root, text.data(), size)) return true;
  KEngine::LogError(1, "LoadXmlFile: '%s' is empty, unreadable or not an XML document.\n", Shown(path.View()).c_str());
  return false;
}

namespace {

// errno 0 is a short write that set no error: a full disk or a file size limit.
const char* Reason(int error) { return error != 0 ? std::strerror(error) : "no space left for the file"; }

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const int put = crt::_write(fd, bytes.data() + done, static_cast<unsigned>(std::min<std::size_t>(bytes.size() - done, 1u << 30)));
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace

// The document goes to "<path>.tmp" in the same folder; only when every byte is
// written and on the disk does it replace the old file, in one rename. A failure
// is logged with the step and the system's reason.
bool SaveXmlFile(const KString& path, const Utility::XmlNode* root) {
  if (path.IsEmpty()) {
    lastError = 1;
    return false;
  }
  const std::string text = FormatXmlDocument(root);
  const std::string temporary = std::string(path.View()) + ".tmp";
  errno = 0;
  const int fd = crt::_open(temporary.c_str(), crt::_O_WRONLY | crt::_O_CREAT | crt::_O_TRUNC | crt::_O_BINARY);
  if (fd < 0) {
    lastError = 1;
    const int error = errno;
    KEngine::Log("SaveXmlFile: can not create '%s': %s.\n", win32::HostPathToShow(temporary).c_str(), Reason(error));
    return false;
  }
  const char* failed = nullptr;
  const char* reason = nullptr;
  const auto step = [&](bool ok, const char* what) {
    if (!ok && failed == nullptr) {
      failed = what;
      reason = Reason(errno);
    }
  };
  errno = 0;
  step(WriteAll(fd, text), "write");
  step(crt::_commit(fd) == 0, "flush");
  step(crt::_close(fd) == 0, "close");
  if (failed == nullptr) {
    step(MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH), "replace");
    // The system keeps a read-only file as it is; the player made it so.
    if (failed != nullptr && GetLastError() == ERROR_ACCESS_DENIED) {
      const DWORD attributes = GetFileAttributesA(path.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        reason = "the file is read-only";
    }
  }
  if (failed != nullptr) {
    crt::_unlink(temporary.c_str());
    lastError = 1;
    KEngine::Log("SaveXmlFile: can not write '%s' (%s failed: %s).\n", win32::HostPathToShow(path.View()).c_str(), failed,
                 reason);
    return false;
  }
  return true;
}
