// The main window, the renderer's display modes, the visible world area and
// the brightness.
#pragma once
#include <cstdint>
#include <vector>

#include "kengine/app/AppParams.h"
#include "kengine/core/Managed.h"
#include "kengine/render/Camera.h"
#include "kengine/render/RenderDevice.h"
#include "kengine/rendernode/RenderGlobals.h"

namespace fennicks::game {

using KEngine::VideoMode;

// The device's modes, sorted with CompareVideoModes.
extern std::vector<VideoMode> videoModes;
extern std::int32_t desktopWidth;
extern std::int32_t desktopHeight;
// The renderer viewport in windowed mode; null in full screen.
extern KEngine::KUnknownPtr<KEngine::RenderViewport> viewport;
// The run's one camera, handed to the renderer; its orthographic width and
// height are the visible world area (viewWidth x viewHeight).
using KEngine::camera;

struct ViewScale {
  float x = 1.0f;
  float y = 1.0f;
};
// viewWidth / pixel width and viewHeight / pixel height of the current mode.
extern ViewScale pixelToView;
// GUI units per window pixel, set with every mode (the same ratio as pixelToView).
extern ViewScale guiScale;

// Window size when the device lists no mode at all.
inline constexpr std::int32_t kDefaultWidth = 800;
inline constexpr std::int32_t kDefaultHeight = 600;

// Seams set by later modules: the GUI root takes the GUI scale; the level code
// updates the camera (dt 0.01) and fits the background after a mode change.
using GuiScaleHook = void (*)(float x, float y);
using ViewChangedHook = void (*)();
extern GuiScaleHook guiScaleHook;
extern ViewChangedHook viewChangedHook;

// Creates the main window (icon resource 104) and initialises the render device
// with <appDataFolder>Render.log; the window goes into params->mainWindow.
bool CreateGameWindow(KEngine::KAppParams* params);
// Start-up: reads the device's modes and sorts them; false (logged) when the
// device refuses one.
bool EnumerateVideoModes();
// Start-up, once the modes are listed: every loaded profile (and the guest)
// gets a mode it can be set to, logging each change. Full screen: a mode the
// list lacks takes the one FindVideoMode gives for it, a depth of 0 or less
// searching for any depth. A window keeps its size. Either way a size of 0 or
// less takes the default size; with no mode listed only that applies.
void FitProfileVideoModes();
// -1, 0 or 1: width, height, depth, then the fourth value, all unsigned.
int CompareVideoModes(const VideoMode& a, const VideoMode& b);
void SortVideoModes(std::vector<VideoMode>& modes);
// Replaces the request by a listed mode: the first not below it, else the first
// not below 800 x 600, else the last one. False, and the request untouched, when
// the list is empty.
bool FindVideoMode(VideoMode& request);
// Applies a mode to the window and the device (through appParams); false after
// a logged failure.
bool SetVideoMode(std::int32_t width, std::int32_t height, bool fullscreen, std::int32_t colorDepth);
// The start-up record CreateGameWindow received (null before).
extern KEngine::KAppParams* appParams;
// Brightness 0..1 to device gamma 0.2..1.8.
void SetBrightness(float brightness);

}  // namespace fennicks::game
