/*
 * Gives fuzz programs temporary folders on disk and puts bytes there as files. A ScratchFolder
 * owns one uniquely named directory from construction to destruction, when the whole tree is
 * removed. EnterFolder makes such a folder the current one for a scope. KeepArtifactsHere fixes
 * the artifact prefix to the folder current at its call, so it must run before EnterFolder if
 * artifacts are to outlive the scratch folder.
 */
#include "fuzz/ScratchFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace fuzz {

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "fennicks-fuzz-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real name only after this call.
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  root_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  // The error_code overload reports failure without throwing, which a destructor must not do.
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

void ScratchFolder::Write(std::string_view windowsPath, std::span<const std::uint8_t> bytes) const {
  std::string relative(windowsPath);
  // "a\b.bin" becomes "a/b.bin"; a POSIX system would take the backslash as part of one file name.
  for (char& c : relative)
    if (c == '\\') c = '/';
  const std::filesystem::path path = root_ / relative;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void ScratchFolder::Clear() const {
  for (const auto& entry : std::filesystem::directory_iterator(root_)) std::filesystem::remove_all(entry.path());
}

EnterFolder::EnterFolder(const ScratchFolder& folder) : saved_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (saved_ < 0 || chdir(folder.Path().c_str()) != 0) std::abort();
}

EnterFolder::~EnterFolder() {
  if (fchdir(saved_) != 0) std::abort();
  close(saved_);
}

void KeepArtifactsHere(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i)
    if (std::string_view((*argv)[i]).starts_with("-artifact_prefix=")) return;
  // Both are static because argv goes on pointing into them after the return.
  static std::string flag = "-artifact_prefix=" + std::filesystem::current_path().string() + "/";
  static std::vector<char*> args;
  args.assign(*argv, *argv + *argc);
  // Flags go before the corpus folders: libFuzzer reads every "-name=value" anywhere.
  args.push_back(flag.data());
  args.push_back(nullptr);
  *argv = args.data();
  *argc += 1;
}

ScratchFolder& ProgramFolder() {
  static ScratchFolder folder;
  return folder;
}

std::string WriteScratchFile(std::span<const std::uint8_t> bytes) {
  static const ScratchFolder folder;
  const std::string path = (folder.Path() / "input.bin").string();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return {};
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first in the condition, so a short write still closes the file, and a failed
  // final flush also yields the empty string.
  return std::fclose(f) == 0 && written ? path : std::string();
}

}  // namespace fuzz
