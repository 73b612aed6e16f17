#include "game/core/Video.h"

namespace fennicks::game {

std::vector<VideoMode> videoModes;
std::int32_t desktopWidth = 0;
std::int32_t desktopHeight = 0;
KEngine::KUnknownPtr<KEngine::RenderViewport> viewport;
KEngine::Camera camera;
ViewScale pixelToView;
ViewScale guiScale;
GuiScaleHook guiScaleHook = nullptr;
ViewChangedHook viewChangedHook = nullptr;
KEngine::KAppParams* appParams = nullptr;

bool CreateGameWindow(KEngine::KAppParams* params) {
  appParams = params;
  return false;
}
bool EnumerateVideoModes() { return false; }
int CompareVideoModes(const VideoMode&, const VideoMode&) { return 0; }
void SortVideoModes(std::vector<VideoMode>&) {}
bool FindVideoMode(VideoMode&) { return false; }
bool SetVideoMode(std::int32_t, std::int32_t, bool, std::int32_t) { return false; }
void SetBrightness(float) {}

}  // namespace fennicks::game
