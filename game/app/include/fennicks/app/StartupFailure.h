// A start-up that fails ends the program before any window shows: the player
// learns why on stderr and, where a display exists, in a message box.
#pragma once
#include <cstdint>

namespace fennicks::game {

// Prints the reason and the full path of the folder that holds the logs on
// stderr, and shows the same text in an error box over `owner` (may be null),
// or else over another program's window by the machine's id (`hostOwner`,
// 0 for none). A box that cannot be shown is reported on stderr and in the log.
void ReportStartupFailure(const char* reason, void* owner, std::uint64_t hostOwner = 0);

}  // namespace fennicks::game
