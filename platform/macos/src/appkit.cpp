/*
 * Keeps named images, open image windows, opened URLs and a log of display calls in one shared
 * object, and draws nothing itself. Display capture, fades, mode switches, menu bar and SDL window
 * calls append a line of text in call order, which DisplayCalls returns to tests. OpenURL reaches
 * outside the process: it runs a helper program and waits for it. Access to the shared object
 * takes its lock, which is not recursive.
 */
#include "mac/appkit.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

extern char** environ;

namespace mac {

struct NSWindow {
  std::string image;
  NSSize size;
};

namespace {

struct AppKit {
  std::mutex lock;
  std::map<std::string, NSSize> images;
  std::vector<std::unique_ptr<NSWindow>> windows;
  int windowsMade = 0;
  int attention = 0;
  std::string opener = "xdg-open";
  std::vector<NSString> urls;
  std::vector<std::string> calls;
};

AppKit& A() {
  static AppKit appKit;
  return appKit;
}

// Takes the lock itself, so a caller must not already hold it: one thread cannot lock a std::mutex
// twice.
void Record(std::string line) {
  std::lock_guard guard(A().lock);
  A().calls.push_back(std::move(line));
}

// Windows-1252 0x80-0x9F; the rest of the code page is Latin 1. Unassigned
// bytes map to the C1 control of the same value, as Core Foundation does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

std::optional<NSSize> ImageNamed(const std::string& name) {
  std::lock_guard guard(A().lock);
  auto it = A().images.find(name);
  if (it == A().images.end()) return std::nullopt;
  return it->second;
}

// The list owns the window. The returned pointer stays valid while the vector grows, because each
// window is its own heap object, until CloseWindow or ResetAppKit frees it.
NSWindow* ShowImageWindow(const std::string& image, NSSize size) {
  std::lock_guard guard(A().lock);
  A().windows.push_back(std::make_unique<NSWindow>(NSWindow{image, size}));
  ++A().windowsMade;
  return A().windows.back().get();
}

void CloseWindow(NSWindow* window) {
  std::lock_guard guard(A().lock);
  // A pointer that is not in the list, null included, matches nothing. windowsMade is left alone,
  // so it counts the windows shown since the last reset, closed or not.
  std::erase_if(A().windows, [&](auto& w) { return w.get() == window; });
}

void RequestUserAttention(int kind) {
  std::lock_guard guard(A().lock);
  if (kind == NSInformationalRequest) ++A().attention;
}

bool OpenURL(const NSString& url) {
  std::string program;
  {
    std::lock_guard guard(A().lock);
    A().urls.push_back(url);
    // The program name is copied so that the lock is free while the child runs. The URL is already
    // listed even if the launch below fails.
    program = A().opener;
  }
  // One extra byte holds the terminator. For a URL that cannot be converted the length is 0, and
  // GetCString then refuses it.
  std::vector<std::uint8_t> text(LengthOfBytes(url, NSUTF8StringEncoding) + 1);
  if (!GetCString(url, text, NSUTF8StringEncoding)) return false;
  char* argv[] = {program.data(), reinterpret_cast<char*>(text.data()), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  // Success needs a normal exit with status 0; a child killed by a signal counts as failure.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::optional<NSString> CFStringCreateWithCString(const char* text, std::uint32_t encoding) {
  if (text == nullptr) return std::nullopt;
  std::string_view bytes(text);
  if (encoding == kCFStringEncodingUTF8) {
    return StringWithBytes({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()},
                           NSUTF8StringEncoding);
  }
  if (encoding != kCFStringEncodingWindowsLatin1) return std::nullopt;
  NSString s;
  // Byte 0x85 takes entry 5, 0x2026, while 0x41 and 0xE9 lie outside the table's range and keep
  // their value.
  for (unsigned char b : bytes) s += (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : static_cast<char16_t>(b);
  return s;
}

void CGCaptureAllDisplays() { Record("capture all"); }
void CGDisplayCapture(CGDirectDisplayID) { Record("capture main"); }
void CGReleaseAllDisplays() { Record("release all"); }
void HideMenuBar() { Record("hide menu bar"); }
void ShowMenuBar() { Record("show menu bar"); }

void CGDisplayFade(CGDisplayFadeReservationToken, float seconds, float from, float to, bool wait) {
  char line[64];
  // With 0.5, 0, 1 and wait set, the line reads "fade 0.5 0 1 wait".
  std::snprintf(line, sizeof line, "fade %g %g %g%s", seconds, from, to, wait ? " wait" : "");
  Record(line);
}

CGDisplayMode CGDisplayBestModeForParameters(CGDirectDisplayID, int bitsPerPixel, int width, int height) {
  return {width, height, bitsPerPixel};
}

void CGDisplaySwitchToMode(CGDirectDisplayID, CGDisplayMode mode) {
  Record("switch " + std::to_string(mode.width) + "x" + std::to_string(mode.height) + "x" +
         std::to_string(mode.bitsPerPixel));
}

void OrderOutSDLWindow() { Record("order out"); }
void OrderFrontSDLWindow() { Record("order front"); }
void SetSDLWindowTopLeft(double x, double y) {
  // The casts drop the fraction toward zero, so 10.9 is logged as 10.
  Record("top left " + std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y)));
}

namespace testing {

void ResetAppKit() {
  std::lock_guard guard(A().lock);
  A().images.clear();
  A().windows.clear();
  A().windowsMade = 0;
  A().attention = 0;
  A().opener = "xdg-open";
  A().urls.clear();
  A().calls.clear();
}

void AddImage(const std::string& name, NSSize size) {
  std::lock_guard guard(A().lock);
  A().images[name] = size;
}

int OpenWindows() {
  std::lock_guard guard(A().lock);
  return static_cast<int>(A().windows.size());
}

int WindowsMade() {
  std::lock_guard guard(A().lock);
  return A().windowsMade;
}

int AttentionRequests() {
  std::lock_guard guard(A().lock);
  return A().attention;
}

void SetURLOpener(const std::string& program) {
  std::lock_guard guard(A().lock);
  A().opener = program;
}

std::vector<NSString> OpenedURLs() {
  std::lock_guard guard(A().lock);
  return A().urls;
}

std::vector<std::string> DisplayCalls() {
  std::lock_guard guard(A().lock);
  return A().calls;
}

}  // namespace testing

}  // namespace mac
