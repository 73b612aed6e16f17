#include "fennicks/app/ProcessGuard.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <csignal>
#include <cstdio>
#include <string_view>

#include "game/core/Paths.h"
#include "win32/fileapi.h"
#include "win32/signalquit.h"

namespace fennicks::game {
namespace {

int lockFd = -1;
std::string lockedPath;

// The lock file's text: the holder's process id on the first line, for a
// person looking at it, and its window's id once it has one.
constexpr std::string_view kWindowLine = "window ";

std::string LockText(std::uint64_t hostWindow) {
  std::string text = std::to_string(static_cast<long>(::getpid())) + "\n";
  if (hostWindow != 0) text += std::string(kWindowLine) + std::to_string(hostWindow) + "\n";
  return text;
}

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
  const std::string text = LockText(0);
  if (::ftruncate(fd, 0) == 0) (void)!::write(fd, text.data(), text.size());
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

void RecordInstanceWindow(std::uint64_t hostWindow) {
  if (lockFd < 0 || hostWindow == 0) return;
  // Written over the old text in one call, then cut to length: a reader
  // meanwhile sees the process id line at least, and a window line whole or
  // not at all (it must end in a line break).
  const std::string text = LockText(hostWindow);
  if (::pwrite(lockFd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()))
    (void)!::ftruncate(lockFd, static_cast<off_t>(text.size()));
}

std::uint64_t InstanceWindow(const std::string& folder) {
  const std::string path = InstanceLockPath(folder);
  if (path.empty()) return 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return 0;
  // The holder writes two short lines; anything longer is not its.
  char buffer[128];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  if (n <= 0 || static_cast<std::size_t>(n) == sizeof buffer) return 0;
  const std::string_view text(buffer, static_cast<std::size_t>(n));
  const std::size_t line = text.find('\n');
  if (line == std::string_view::npos) return 0;
  std::string_view window = text.substr(line + 1);
  if (!window.starts_with(kWindowLine) || !window.ends_with('\n')) return 0;
  window = window.substr(kWindowLine.size(), window.size() - kWindowLine.size() - 1);
  // Decimal digits only: no sign, no space, no leading zero.
  if (window.empty() || window.size() > 19 || window.front() == '0' ||
      window.find_first_not_of("0123456789") != std::string_view::npos)
    return 0;
  std::uint64_t id = 0;
  const auto [end, error] = std::from_chars(window.data(), window.data() + window.size(), id);
  return error == std::errc() && end == window.data() + window.size() ? id : 0;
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
