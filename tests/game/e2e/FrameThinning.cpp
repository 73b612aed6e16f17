/*
 * Wraps the current render device so that one in n level frames reaches it, while frames outside a
 * level pass straight through.
 */
#include "FrameThinning.h"

#include <utility>

#include "ForwardingDevice.h"
#include "game/core/GameState.h"

namespace e2e {
namespace {

using namespace KEngine;

class ThinningDevice final : public gametest::ForwardingDevice {
 public:
  ThinningDevice(RenderDevice* inner, std::int32_t n) : ForwardingDevice(inner), n_(n) {}
  void Render(Camera* c, RenderLayers* l, RenderSettings* s, KUnknownPtr<RenderViewport> v, RenderOverlay* o) override {
    // Outside a level the count also restarts, so with n = 15 a level's first fourteen frames are
    // skipped.
    if (fennicks::game::gameState == fennicks::game::kNotInLevel || ++skipped_ >= n_) {
      skipped_ = 0;
      ForwardingDevice::Render(c, l, s, std::move(v), o);
    }
  }

 private:
  std::int32_t n_;
  std::int32_t skipped_ = 0;
};

}  // namespace

void DrawEveryNthLevelFrame(std::int32_t n) { renderDevice = new ThinningDevice(renderDevice, n); }

}  // namespace e2e
