// Particle natives: the owner system's emission, and nothing else of it (a
// finished system stays finished).
#include "WorldNatives.h"
#include "kengine/particles/ParticleSystem.h"
#include "kengine/script/Program.h"

namespace KEngine::level {

namespace {

template <std::uint8_t Paused, std::uint32_t Index>
std::uint32_t EmissionNative(KThread*, KObject* owner) {
  if (auto* p = OwnerAs<KParticleSystem>(owner, Index, "a particle system")) p->emissionPaused = Paused;
  return 0;
}

}  // namespace

void RegisterParticleNatives() {
  Script::RegisterNative(170, &EmissionNative<0, 170>);
  Script::RegisterNative(171, &EmissionNative<1, 171>);
}

}  // namespace KEngine::level
