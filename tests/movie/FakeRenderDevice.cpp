/*
 * Records each request and draw for tests to read back. CreateTexture logs its arguments even when
 * told to fail, while CreateMaterial logs only what it accepts. Both hand the caller a counted
 * pointer, and the newest texture also stays reachable through a raw one.
 */
#include "FakeRenderDevice.h"

namespace movie_test {

std::uint32_t* FakeTexture::Lock(const std::int32_t*, std::int32_t* pitch) {
  if (refuseLock) return nullptr;
  ++locked;
  // A 64-wide texture reports 320 bytes here although its rows lie 256 apart, so a writer that
  // steps by this pitch lands on the wrong pixels.
  if (pitch) *pitch = width * 4 + 64;  // a pitch the player must not use
  return pixels.data();
}

void FakeCanvas::DrawQuads(KEngine::RenderMaterial* material, const float* rgba, std::int32_t count, const float* q) {
  for (std::int32_t i = 0; i < count; ++i) {
    // One colour serves the whole call; quad i reads eight floats from q[i * 8], so the second
    // starts at q[8].
    Quad r{material, {rgba[0], rgba[1], rgba[2], rgba[3]}, {}};
    for (int k = 0; k < 8; ++k) r.quad[k] = q[i * 8 + k];
    quads.push_back(r);
  }
}

KEngine::KUnknownPtr<KEngine::RenderTexture> FakeRenderDevice::CreateTexture(std::int32_t width, std::int32_t height,
                                                                             std::int32_t format, std::int32_t usage,
                                                                             std::int32_t) {
  textureRequests.push_back({width, height, format, usage});
  if (failTexture) return {};
  auto t = KEngine::MakeManaged<FakeTexture>(width, height);
  // Counted here because FakeTexture's constructor does not count itself.
  ++FakeTexture::live;
  lastTexture = t.Get();
  return t;
}

KEngine::KUnknownPtr<KEngine::RenderMaterial> FakeRenderDevice::CreateMaterial(std::int32_t kind,
                                                                               const KEngine::RenderMaterialDesc* d) {
  if (kind != 2 || d == nullptr || failMaterial) return {};
  const std::uint32_t stages = d->stages.Count();
  materials.push_back({d->flags, d->alphaRef, {d->fogColor[0], d->fogColor[1], d->fogColor[2], d->fogColor[3]},
                       stages, stages ? d->stages[0].blendMode : 0, stages ? d->stages[0].texture.Get() : nullptr});
  return KEngine::MakeManaged<FakeMaterial>(stages ? d->stages[0].texture : nullptr);
}

}  // namespace movie_test
