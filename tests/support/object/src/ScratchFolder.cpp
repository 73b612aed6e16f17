/*
 * Creates a unique temporary directory, makes it the current one for the object's lifetime, then
 * restores the old one and deletes the folder. The current directory belongs to the whole process,
 * so nested folders must be destroyed in reverse order.
 */
#include "fixture/ScratchFolder.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>
#include <string>

namespace fixture {

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "fennicks-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so pattern then holds the real path.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  previous_ = std::filesystem::current_path();
  std::filesystem::current_path(path_);
}

ScratchFolder::~ScratchFolder() {
  // Passing an error code keeps these filesystem calls from throwing in a destructor.
  std::error_code ec;
  std::filesystem::current_path(previous_, ec);
  std::filesystem::remove_all(path_, ec);
}

void ScratchFolder::Write(std::string_view relative, std::string_view bytes) const {
  std::string rel(relative);
  for (char& c : rel)
    if (c == '\\') c = '/';
  const std::filesystem::path full = path_ / rel;
  std::filesystem::create_directories(full.parent_path());
  std::ofstream out(full, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + full.string());
}

}  // namespace fixture
