/*
 * Makes a uniquely named temporary folder the working directory; the destructor goes back before
 * removing it and ignores errors, as throwing there could end the program.
 */
#include "fixtures/fs/ScratchFolder.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace fixtures {

ScratchFolder::ScratchFolder() : previous_(std::filesystem::current_path()) {
  std::string pattern = (std::filesystem::temp_directory_path() / "fennicks-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  std::filesystem::current_path(path_);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace fixtures
