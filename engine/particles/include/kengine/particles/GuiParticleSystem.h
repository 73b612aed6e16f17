// GUI particle systems: screen-space particle effects of the script class
// "ClassGuiParticleSystem", made from prefabs, updated by the GUI's update and
// drawn on the overlay canvas after the widgets. Systems nest: a system
// attached to another follows its parent's screen position.
#pragma once
#include <cstdint>

#include "kengine/core/KArray.h"
#include "kengine/core/KList.h"
#include "kengine/object/KObject.h"
#include "kengine/render/RenderDevice.h"

namespace KEngine {

struct KGuiParticle {
  KGuiParticle* nextFree = nullptr;
  std::uint8_t dead = 0;
  float t = 0.0f;
  float rate = 0.0f;
  float mass = 0.0f;
  std::int32_t cell = 0;
  float color[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  float x = 0.0f, y = 0.0f;
  float vx = 0.0f, vy = 0.0f;
  float rotation = 0.0f;
  float angularVelocity = 0.0f;
  float size = 0.0f;
  float sizeSpeed = 0.0f;
  // Handed to the canvas as it is: texture rectangle (u, v, width, height),
  // quad rectangle, screen position, turn matrix.
  CanvasSprite sprite{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  float finalColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};

struct KGuiParticleCell {
  float u, v, width, height;
};

class KGuiParticleSystem : public KObject {
 public:
  KGuiParticleSystem(Script::KClass* cls, const char* name);
  // Destroys the child systems and leaves the list the system is in.
  ~KGuiParticleSystem() override;

  void Init() override;
  // May destroy the system (a finished system whose particles are gone): the
  // caller holds a handle across the call.
  void Update(float dt) override;
  // A GUI particle child also joins the child list (leaving any other list).
  bool Attach(KObjectPtr child) override;
  bool Detach(KObjectPtr child) override;
  virtual void Emit();
  virtual void UpdateParticle(KGuiParticle* p, float dt);
  virtual void Start();
  virtual void Stop();

  // One canvas call per live particle, then the child systems.
  void Render(RenderCanvas* canvas);

  struct Properties {
    std::int32_t* coordsType;
    float* emitDelay;
    float* emitterLifetime;
    std::int32_t* blendMode;
    std::int32_t* numUSubdivs;
    std::int32_t* numVSubdivs;
    std::int32_t* bRandomSubdiv;
    std::int32_t* animStart;
    std::int32_t* animEnd;
    float* lifetime;         // [2]
    float* mass;             // [2]
    float* size;             // [2]
    float* sizeSpeed;        // [2]
    float* rotation;         // [2]
    float* angularVelocity;  // [2]
    float* emitPosition;     // [2][2]
    float* velocity;         // [2][2]
    float* color;            // [2][4]
    std::int32_t* bFadeByAlpha;
    std::int32_t* bFadeIn;
    std::int32_t* bFadeOut;
    float* fadeInEndTime;
    float* fadeOutStartTime;
    float* acceleration;     // x, y
    float* positionOnScreen; // x, y
  };
  const Properties& Props() const { return props_; }

  // The class of "ClassGuiParticleSystem", found once.
  static Script::KClass* StaticClass();
  static bool IsGuiParticleClass(const Script::KClass* cls);
  static void ForgetProgram();

  KManagedListLink<KGuiParticleSystem> listLink;
  float parentOffset[2] = {0.0f, 0.0f};
  float screenPosition[2] = {0.0f, 0.0f};
  std::uint8_t finished = 0;
  float emitterAge = 0.0f;
  std::uint8_t unlimited = 0;
  std::uint8_t burst = 0;
  float emissionTimer = 0.0f;
  std::uint8_t rotating = 0;
  std::uint8_t spinning = 0;
  KUnknownPtr<RenderMaterial> material;
  KGuiParticle* freeHead = nullptr;
  KArray<KGuiParticle> particles{32};
  KArray<KGuiParticleCell> cells{1};
  std::int32_t frameBase = 0;
  std::int32_t frameCount = 0;
  KManagedList<KGuiParticleSystem, &KGuiParticleSystem::listLink> children;
  std::uint8_t emitting = 1;

 private:
  void BindProperties();
  void SetCell(KGuiParticle& p, std::int32_t cell);
  // The canvas part of a particle from its state, without stepping it.
  void Present(KGuiParticle& p);
  void Turn(KGuiParticle& p);

  Properties props_{};
  struct Fallback {
    std::int32_t ints[10] = {};
    float floats[40] = {};
  } fallback_;
};

using KGuiParticleSystemPtr = KUnknownPtr<KGuiParticleSystem>;
using GuiParticleList = KManagedList<KGuiParticleSystem, &KGuiParticleSystem::listLink>;

// The top-level systems, with counted links.
extern GuiParticleList GuiParticleSystems;

// A clone of the named prefab, initialised and listed; null when there is no
// such prefab or it is of another class.
KGuiParticleSystemPtr CreateGuiParticleSystem(const char* name);
void UpdateGuiParticleSystems(float dt);
void RenderGuiParticleSystems(RenderCanvas* canvas);
void DestroyGuiParticleSystems();
// out: listed systems, pool entries, emitting systems, their live particles.
void GetGuiParticleStats(std::int32_t out[4]);

}  // namespace KEngine
