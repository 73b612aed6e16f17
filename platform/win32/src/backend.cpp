// The choice between headless and the registered back-end.
#include "win32/backend.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace win32 {
namespace {

// Headless is a valid outcome and leaves active null, so chosen must record separately that the
// decision has been made.
struct Choice {
  Backend* (*make)() = nullptr;
  bool chosen = false;
  std::unique_ptr<Backend> active;
};

Choice& TheChoice() {
  static Choice choice;
  return choice;
}

bool Set(const char* name) { return name != nullptr && *name != 0; }

}  // namespace

// Must run before the first ActiveBackend call; that call settles the choice, and a later
// registration changes nothing.
void RegisterBackend(Backend* (*make)()) { TheChoice().make = make; }

Backend* ActiveBackend() {
  Choice& c = TheChoice();
  if (!c.chosen) {
    c.chosen = true;
    const char* video = std::getenv("FENNICKS_VIDEO");
    // A non-empty FENNICKS_VIDEO overrides the display variables: any value except "sdl" means
    // headless, even where DISPLAY is set.
    bool wanted = Set(video) ? std::strcmp(video, "sdl") == 0
                             : Set(std::getenv("DISPLAY")) || Set(std::getenv("WAYLAND_DISPLAY"));
    if (wanted && c.make != nullptr) c.active.reset(c.make());
  }
  return c.active.get();
}

}  // namespace win32
