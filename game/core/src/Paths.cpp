/*
 * Holds the data folder and joins paths without adding a separator; kMaxPath or more characters
 * give an empty string.
 */
#include "game/core/Paths.h"

namespace fennicks::game {

std::string appDataFolder = ".\\";

std::string JoinPath(std::string_view folder, std::string_view name) {
  if (folder.size() >= kMaxPath || name.size() >= kMaxPath - folder.size()) return {};
  std::string path(folder);
  path += name;
  return path;
}

}  // namespace fennicks::game
