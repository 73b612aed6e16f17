// The Mac user interface the driver's main thread drives: named images and the
// borderless splash window, the user's attention, the shared workspace opening
// URLs, Core Foundation strings in Windows Latin 1, and the display calls behind
// minimising out of fullscreen (captures, menu bar, fades, mode switches, the
// SDL window ordered out and in).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mac/carbon.h"
#include "mac/cgl.h"
#include "mac/cocoa.h"

namespace mac {

struct NSSize {
  double width, height;
};
// NSImage imageNamed: (the size of a bundle image, nullopt when there is none).
std::optional<NSSize> ImageNamed(const std::string& name);

struct NSWindow;
// A borderless buffered window of the image's size with an image view of it,
// centred and in front.
NSWindow* ShowImageWindow(const std::string& image, NSSize size);
void CloseWindow(NSWindow* window);

inline constexpr int NSInformationalRequest = 10;
void RequestUserAttention(int kind);

// NSWorkspace openURL: hands the URL to the system's opener as one argument,
// never through a shell; false when the opener cannot be started.
bool OpenURL(const NSString& url);

inline constexpr std::uint32_t kCFStringEncodingWindowsLatin1 = 0x0500;
inline constexpr std::uint32_t kCFStringEncodingUTF8 = 0x08000100;
// CFStringCreateWithCString (nullopt for an encoding not known here or bytes
// that are not valid in it).
std::optional<NSString> CFStringCreateWithCString(const char* text, std::uint32_t encoding);

// Display services.
void CGCaptureAllDisplays();
void CGDisplayCapture(CGDirectDisplayID display);
void CGReleaseAllDisplays();
void HideMenuBar();
void ShowMenuBar();
// Blends towards black (1.0) or back (0.0) over the given seconds.
void CGDisplayFade(CGDisplayFadeReservationToken token, float seconds, float from, float to, bool wait);
struct CGDisplayMode {
  int width, height, bitsPerPixel;
};
CGDisplayMode CGDisplayBestModeForParameters(CGDirectDisplayID display, int bitsPerPixel, int width, int height);
void CGDisplaySwitchToMode(CGDirectDisplayID display, CGDisplayMode mode);
// The SDL window: ordered out, brought to the front, its top-left corner moved.
void OrderOutSDLWindow();
void OrderFrontSDLWindow();
void SetSDLWindowTopLeft(double x, double y);

namespace testing {
void ResetAppKit();
void AddImage(const std::string& name, NSSize size);
// Splash windows shown and not closed, and made in all.
int OpenWindows();
int WindowsMade();
int AttentionRequests();
// The program OpenURL starts (default "xdg-open"), given the URL as its only argument.
void SetURLOpener(const std::string& program);
std::vector<NSString> OpenedURLs();
// Every display call above, in order, as short lines ("capture all", "fade 0 1 wait", ...).
std::vector<std::string> DisplayCalls();
}  // namespace testing

}  // namespace mac
