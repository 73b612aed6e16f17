// Ending the program's message loop from a POSIX signal handler, as a Windows
// program's console handler would post its quit message.
// Not part of the Windows interface; windows.h does not include it.
#pragma once

namespace win32 {

// PostQuitMessage for a signal handler: async-signal-safe, from any thread.
// The queue then answers WM_QUIT with `exitCode` after the messages already
// posted, and a wait for a message ends: at once headless, and within the
// back-end's polling step (100 ms) while it waits on the machine.
void PostQuitMessageFromSignal(int exitCode);

}  // namespace win32
