// A hostile archive as the game meets it: a file of the data folder, loaded
// with the others, then every member it accepted looked up by its name (and
// in other letter case), opened, read through its stream in pieces with seeks
// between them, and listed. Each member's bytes must be the archive's bytes at
// the member's offset: the file itself is the oracle.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <string>
#include <vector>

#include "fuzz/ScratchFolder.h"
#include "kengine/core/Log.h"
#include "kengine/fs/Pak.h"

namespace {

// A folder of its own holding "Data/Fuzz.pak"; absolute, so that the
// fuzzer's working folder (where it writes what it finds) stays as it is.
const std::string& DataFolder() {
  static fuzz::ScratchFolder root;
  static const std::string folder = (root.Path() / "Data").string();
  return folder;
}

std::string Swapped(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    c = std::isupper(static_cast<unsigned char>(c)) ? char(std::tolower(static_cast<unsigned char>(c)))
                                                    : char(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::filesystem::path HostPath(std::string_view windowsPath) {
  std::string path(windowsPath);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::string Lower(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    KEngine::StartLog("");
    return true;
  }();
  (void)ready;
  std::filesystem::create_directories(DataFolder());
  FILE* f = std::fopen((DataFolder() + "/Fuzz.pak").c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  const KEngine::KString folder{std::string_view(DataFolder())};
  KEngine::LoadPakFiles(folder);
  std::vector<std::uint8_t> buffer;
  for (const KEngine::KPakMember& m : KEngine::PakMembers()) {
    if (m.offset > size || m.size > size - m.offset) std::abort();
    // Lookups ignore ASCII letter case and read names up to their terminator;
    // of two equal names the first in table order wins.
    const std::string swapped = Swapped(m.name.c_str());
    const KEngine::KPakMember* found = KEngine::FindPakMember(KEngine::KString(std::string_view(swapped)));
    if (found == nullptr || Lower(found->name.c_str()) != Lower(swapped) ||
        (found != &m && &m < found))
      std::abort();
    std::unique_ptr<KEngine::KPakStream> stream = KEngine::OpenPakMember(m.name);
    if (!stream || stream->Size() != found->size) std::abort();
    // Read in pieces whose sizes come from the member's own bytes, then again
    // from the middle after a seek.
    buffer.assign(found->size, 0);
    std::size_t got = 0;
    std::size_t piece = 1;
    while (got < buffer.size()) {
      const std::int64_t n = stream->Read(buffer.data() + got, static_cast<std::int64_t>(std::min(piece, buffer.size() - got)));
      if (n <= 0) std::abort();
      got += static_cast<std::size_t>(n);
      piece = piece * 3 + 1;
    }
    if (!stream->IsEOF() || stream->Read(buffer.data(), 1) != -1) std::abort();
    if (!buffer.empty() && std::memcmp(buffer.data(), data + found->offset, buffer.size()) != 0) std::abort();
    const std::int64_t middle = static_cast<std::int64_t>(found->size / 2);
    if (stream->Seek(middle) != middle || stream->Tell() != middle) std::abort();
    if (stream->Seek(-5) != 0 || stream->Seek(std::int64_t{found->size} + 7) != found->size) std::abort();
  }
  std::vector<KEngine::KString> listing;
  for (const char* extension : {"", "txt", ".XML", "lvl"}) {
    KEngine::ListFiles(folder, listing, KEngine::KString(extension));
    // Each name is a member or an entry of the disk folder.
    for (const KEngine::KString& name : listing)
      if (KEngine::FindPakMember(name) == nullptr && !std::filesystem::exists(HostPath(name.View()))) std::abort();
  }
  KEngine::UnloadPakFiles();
  return 0;
}
