#include "fennicks/app/ProcessGuard.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "game/core/Paths.h"
#include "win32/fileapi.h"
#include "win32/signalquit.h"

namespace fennicks::game {
namespace {

int lockFd = -1;
std::string lockedPath;

// The quit message wakes the main loop wherever it is, waiting on a minimised
// window too, and ends it as the player's Quit does.
void OnQuitSignal(int) { win32::PostQuitMessageFromSignal(0); }

// The lock file's host path; empty when the folder's paths do not fit.
std::string InstanceLockPath(const std::string& folder) {
  const std::string path = JoinPath(folder, "Game.lock");
  return path.empty() ? path : win32::ResolveWindowsPath(path);
}

}  // namespace

bool TakeInstanceLock(const std::string& folder) {
  const std::string path = InstanceLockPath(folder);
  if (path.empty()) return true;  // no folder of our own: nothing shared to guard
  if (lockFd >= 0 && path == lockedPath) return true;
  ReleaseInstanceLock();
  // An advisory record lock: it cannot go stale, since it ends with the
  // process however it is killed, and it belongs to this process alone, so a
  // child that a library forks (the X11 message box) never keeps it.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return true;  // a folder we cannot write: profiles cannot be saved either
  struct flock whole = {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  if (::fcntl(fd, F_SETLK, &whole) != 0) {
    ::close(fd);
    return false;
  }
  // The holder's process id, for a person looking at the file.
  char pid[32];
  const int n = std::snprintf(pid, sizeof pid, "%ld\n", static_cast<long>(::getpid()));
  if (::ftruncate(fd, 0) == 0 && n > 0) (void)!::write(fd, pid, static_cast<std::size_t>(n));
  lockFd = fd;
  lockedPath = path;
  return true;
}

void ReleaseInstanceLock() {
  if (lockFd < 0) return;
  ::close(lockFd);
  lockFd = -1;
  lockedPath.clear();
}

void InstallQuitSignals() {
  struct sigaction action = {};
  action.sa_handler = &OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

void RestoreDefaultQuitSignals() {
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
}

}  // namespace fennicks::game
