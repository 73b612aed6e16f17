// Xlib's own handler for a lost connection calls exit(), whose destructors
// (SDL's among them) then wait on the dead connection for ever: the program
// would hang instead of ending. Kept apart from SDL's headers, as Xlib's
// macros clash with the window layer's names.
#include "DisplayLost.h"

#include <X11/Xlib.h>
#include <unistd.h>

namespace win32sdl {
namespace {

int DisplayLost(Display*) {
  constexpr char kText[] = "The connection to the display was lost.\n";
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kText, sizeof kText - 1);
  _exit(1);
}

}  // namespace

void EndOnLostDisplay() { XSetIOErrorHandler(DisplayLost); }

}  // namespace win32sdl
