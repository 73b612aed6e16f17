// A render device that hands every call to another (the plug-in's), for test
// devices that change only one or two answers. Release releases the inner
// device and deletes this one, as the application's shutdown expects.
#pragma once
#include <utility>

#include "kengine/render/RenderDevice.h"

namespace gametest {

// Every override passes its arguments on unchanged and returns the inner device's answer. A
// derived class overrides the call it wants to change and calls the version here for the cases it
// leaves alone. Instances must come from new, since Release ends with delete this.
class ForwardingDevice : public KEngine::RenderDevice {
 public:
  // The inner device must not be null: no override checks it before calling through.
  explicit ForwardingDevice(KEngine::RenderDevice* inner) : inner_(inner) {}

  const char* GetInfo(std::int32_t what) override { return inner_->GetInfo(what); }
  std::int32_t GetModeCount() override { return inner_->GetModeCount(); }
  bool GetMode(std::int32_t index, KEngine::KVideoMode* mode) override { return inner_->GetMode(index, mode); }
  bool Init(KEngine::KAppParams* params, const char* logPath) override { return inner_->Init(params, logPath); }
  // The inner device goes first, because inner_ can't be read once this object is deleted. The
  // virtual destructor lets the delete destroy the derived part too. Callers must not touch the
  // device afterwards.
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
  // The viewport handle arrives by value and is moved on, so v is not to be used after the inner
  // call.
  void Render(KEngine::Camera* c, KEngine::RenderLayers* l, KEngine::RenderSettings* s,
              KEngine::KUnknownPtr<KEngine::RenderViewport> v, KEngine::RenderOverlay* o) override {
    inner_->Render(c, l, s, std::move(v), o);
  }
  // The viewport is the inner device's own and isn't wrapped, so calls made on it bypass this
  // class. The same holds for the textures, materials and geometry created below.
  KEngine::KUnknownPtr<KEngine::RenderViewport> CreateViewport(KEngine::KAppParams* params) override {
    return inner_->CreateViewport(params);
  }
  KEngine::KUnknownPtr<KEngine::RenderTexture> CreateTexture(std::int32_t w, std::int32_t h, std::int32_t f,
                                                              std::int32_t u, std::int32_t z) override {
    return inner_->CreateTexture(w, h, f, u, z);
  }
  KEngine::KUnknownPtr<KEngine::RenderTexture> LoadTexture(const char* name) override {
    return inner_->LoadTexture(name);
  }
  KEngine::KUnknownPtr<KEngine::RenderMaterial> CreateMaterial(std::int32_t kind,
                                                                const KEngine::RenderMaterialDesc* desc) override {
    return inner_->CreateMaterial(kind, desc);
  }
  KEngine::KUnknownPtr<KEngine::RenderGeometry> CreateGeometry(std::int32_t k, std::int32_t v, std::int32_t t,
                                                                std::int32_t f, std::int32_t z) override {
    return inner_->CreateGeometry(k, v, t, f, z);
  }
  void GetStats(KEngine::RenderStats* stats) override { inner_->GetStats(stats); }

 protected:
  // Only Release deletes a device; derived devices go through this one.
  virtual ~ForwardingDevice() = default;

 private:
  // The destructor leaves this pointer alone; the inner device is let go only through Release.
  KEngine::RenderDevice* inner_;
};

}  // namespace gametest
