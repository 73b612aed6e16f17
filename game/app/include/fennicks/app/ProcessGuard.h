// What the game needs from the process it runs in: one instance per user
// folder, and the terminal's stop signals ending it as the player's Quit does.
#pragma once
#include <cstdint>
#include <string>

namespace fennicks::game {

// Takes the lock file in the given folder (a path as the game writes it) and
// keeps it for the process's life; the system drops it when the process ends,
// however it ends. False when another process holds it. Taking the lock of the
// same folder again is a no-op; another folder's lock replaces it.
bool TakeInstanceLock(const std::string& folder);
void ReleaseInstanceLock();

// The holder of the lock names its window (the machine's id of it) in the
// lock file, so that a second copy's box can be shown over it: a full-screen
// window hides any box that does not belong to it. Nothing without the lock.
void RecordInstanceWindow(std::uint64_t hostWindow);
// The window the lock's holder named in the lock file of `folder`; 0 when
// none is named or the file holds anything else. Only a number: whether it
// still names a window is the window layer's to find out.
std::uint64_t InstanceWindow(const std::string& folder);

// SIGINT and SIGTERM post the quit message: the main loop ends, minimised or
// not, and the shutdown saves as after the player's Quit.
void InstallQuitSignals();
// Back to ending the process at once: for waits that no frame follows, such
// as the box that reports a failed start-up.
void RestoreDefaultQuitSignals();

}  // namespace fennicks::game
