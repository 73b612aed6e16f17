/*
 * Prepares a world for particle tests: it starts the log, loads the particle program, binds the
 * two script classes to their native systems and seeds the generator, so that each test starts
 * from the same draws. Tests then make systems, set their script variables by offset, and can use
 * R to work out what a given draw must have produced.
 */
#pragma once
// The world fixture with the particle classes bound to their native systems.
#include "WorldFixture.h"
#include "crt/rand.h"
#include "fixture/ParticleProgram.h"
#include "kengine/particles/GuiParticleSystem.h"
#include "kengine/particles/ParticleSystem.h"

namespace particletest {

using namespace KEngine;
using fixture::particles::gui;
using fixture::particles::world;

class ParticleFixture : public worldtest::WorldFixture {
 public:
  void SetUp() override {
    StartLog((folder.Path() / "test.log").c_str());
    Load(fixture::particles::MakeParticleProgram());
    // A fatal assertion inside Load returns from Load alone; this one ends SetUp as well.
    ASSERT_FALSE(HasFatalFailure()) << LogText();
    Bind("ClassParticleSystem", &MakeNativeObject<KParticleSystem>);
    Bind("ClassGuiParticleSystem", &MakeNativeObject<KGuiParticleSystem>);
    crt::srand(1);
  }
  void TearDown() override {
    DestroyGuiParticleSystems();
    WorldFixture::TearDown();
    KGuiParticleSystem::ForgetProgram();
    ShutdownParticleSystems();
  }
  KParticleSystemPtr MakeSystem() {
    KObjectPtr o = CreateObjectByClassName("ClassParticleSystem");
    o->SetName("ps");
    kept.push_back(o);
    return KParticleSystemPtr(dynamic_cast<KParticleSystem*>(o.Get()));
  }
  // Unlike MakeSystem, this does not add the object to kept, so a test can let go of its own
  // reference.
  KGuiParticleSystemPtr MakeGui(const char* name = "g") {
    KObjectPtr o = CreateObjectByClassName("ClassGuiParticleSystem");
    o->SetName(name);
    return KGuiParticleSystemPtr(dynamic_cast<KGuiParticleSystem*>(o.Get()));
  }
  static void SetF(const KObject& o, std::uint32_t at, std::initializer_list<float> values) {
    std::uint32_t k = 0;
    for (float f : values) StoreWord(Data(o) + at + 4 * k++, f);
  }
  static float F(const KObject& o, std::uint32_t at) { return LoadWord<float>(Data(o) + at); }
};

// The k-th draw r = rand / 32767 after srand(1), from the generator's rule
// x = x * 214013 + 2531011, rand = (x >> 16) & 0x7FFF (41, 18467, 6334, ...).
inline float R(int k) {
  // Unsigned arithmetic wraps modulo 2^32, as the rule needs. R(0) is 41 / 32767, about 0.00125.
  std::uint32_t x = 1;
  int value = 0;
  for (int i = 0; i <= k; ++i) {
    x = x * 214013u + 2531011u;
    value = static_cast<int>((x >> 16) & 0x7FFFu);
  }
  return static_cast<float>(value) / 32767.0f;
}

}  // namespace particletest
