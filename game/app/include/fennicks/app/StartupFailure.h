// A start-up that fails ends the program before any window shows: the player
// learns why on stderr and, where a display exists, in a message box.
#pragma once

namespace fennicks::game {

// Prints the reason and the full path of the folder that holds the logs on
// stderr, and shows the same text in an error box over `owner` (may be null).
// A box that cannot be shown is reported on stderr and in the log.
void ReportStartupFailure(const char* reason, void* owner);

}  // namespace fennicks::game
