#include "FrameThinning.h"

#include <utility>

#include "game/core/GameState.h"
#include "kengine/render/RenderDevice.h"

namespace e2e {
namespace {

using namespace KEngine;

class ThinningDevice final : public RenderDevice {
 public:
  ThinningDevice(RenderDevice* inner, std::int32_t n) : inner_(inner), n_(n) {}
  const char* GetInfo(std::int32_t what) override { return inner_->GetInfo(what); }
  std::int32_t GetModeCount() override { return inner_->GetModeCount(); }
  bool GetMode(std::int32_t index, KVideoMode* mode) override { return inner_->GetMode(index, mode); }
  bool Init(KAppParams* params, const char* logPath) override { return inner_->Init(params, logPath); }
  void Release() override {
    inner_->Release();
    delete this;
  }
  void Update(float seconds) override { inner_->Update(seconds); }
  bool SetMode(std::int32_t w, std::int32_t h, std::int32_t d, std::int32_t z, std::int32_t f) override {
    return inner_->SetMode(w, h, d, z, f);
  }
  bool IsFullscreen() override { return inner_->IsFullscreen(); }
  void SetGamma(float gamma) override { inner_->SetGamma(gamma); }
  void Render(Camera* c, RenderLayers* l, RenderSettings* s, KUnknownPtr<RenderViewport> v, RenderOverlay* o) override {
    if (fennicks::game::gameState == fennicks::game::kNotInLevel || ++skipped_ >= n_) {
      skipped_ = 0;
      inner_->Render(c, l, s, std::move(v), o);
    }
  }
  KUnknownPtr<RenderViewport> CreateViewport(KAppParams* params) override { return inner_->CreateViewport(params); }
  KUnknownPtr<RenderTexture> CreateTexture(std::int32_t w, std::int32_t h, std::int32_t f, std::int32_t u,
                                           std::int32_t z) override {
    return inner_->CreateTexture(w, h, f, u, z);
  }
  KUnknownPtr<RenderTexture> LoadTexture(const char* name) override { return inner_->LoadTexture(name); }
  KUnknownPtr<RenderMaterial> CreateMaterial(std::int32_t kind, const RenderMaterialDesc* desc) override {
    return inner_->CreateMaterial(kind, desc);
  }
  KUnknownPtr<RenderGeometry> CreateGeometry(std::int32_t k, std::int32_t v, std::int32_t t, std::int32_t f,
                                             std::int32_t z) override {
    return inner_->CreateGeometry(k, v, t, f, z);
  }
  void GetStats(RenderStats* stats) override { inner_->GetStats(stats); }

 private:
  RenderDevice* inner_;
  std::int32_t n_;
  std::int32_t skipped_ = 0;
};

}  // namespace

void DrawEveryNthLevelFrame(std::int32_t n) { renderDevice = new ThinningDevice(renderDevice, n); }

}  // namespace e2e
