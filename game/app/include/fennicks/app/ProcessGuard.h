// What the game needs from the process it runs in: one instance per user
// folder, and the terminal's stop signals ending it as the player's Quit does.
#pragma once
#include <string>

namespace fennicks::game {

// Takes the lock file in the given folder (a path as the game writes it) and
// keeps it for the process's life; the system drops it when the process ends,
// however it ends. False when another process holds it. Taking the lock of the
// same folder again is a no-op; another folder's lock replaces it.
bool TakeInstanceLock(const std::string& folder);
void ReleaseInstanceLock();

// SIGINT and SIGTERM post the quit message: the main loop ends, minimised or
// not, and the shutdown saves as after the player's Quit.
void InstallQuitSignals();
// Back to ending the process at once: for waits that no frame follows, such
// as the box that reports a failed start-up.
void RestoreDefaultQuitSignals();

}  // namespace fennicks::game
