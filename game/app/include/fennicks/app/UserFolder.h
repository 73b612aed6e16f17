// The application data folder: "KestrumGames\Fennicks\" under the common
// application data folder, or the current folder ".\" when that cannot be had.
// It holds "Game.log", "Render.log", "LastCrash.log" and the profiles.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace fennicks::game {

inline constexpr std::size_t kPathSize = 260;  // terminator included
// The longest name the game appends to the folder itself.
inline constexpr std::string_view kLongestUserFileName = "LastCrash.log";

// Fills the folder once; later calls do nothing. A folder that would leave no
// room for the game's own file names is refused like a failed lookup.
void InitUserFolder();
// The folder, ending with a backslash.
const char* UserFolder();
// The folder followed by `name`; false, and `out` untouched, when the whole
// path would not fit in kPathSize characters with its terminator.
bool UserFilePath(std::string_view name, std::string& out);
// Forgets the folder (tests only: the process keeps one folder for its run).
void ResetUserFolderForTests();

}  // namespace fennicks::game
