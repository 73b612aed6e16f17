// The application data folder and file names built on it.
#pragma once
#include <string>
#include <string_view>

namespace fennicks::game {

// Paths hold at most 259 characters and a terminator.
inline constexpr std::size_t kMaxPath = 260;

// The folder of the log, the profiles and the crash reports, ending in a
// backslash; ".\" until start-up fills it.
extern std::string appDataFolder;

// folder + name; empty when the result would not fit in kMaxPath (never cut short).
std::string JoinPath(std::string_view folder, std::string_view name);

}  // namespace fennicks::game
