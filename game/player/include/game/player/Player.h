// ClassPlayer, the native class of "ClassPlayer": the base of both heroes. It
// adds to the sprite what the camera follows, the score with its extra life
// every 50000 points, the key bindings of the current profile, the mouse
// steering direction and the entry points of the hero's script speeches.
// How a hero moves is its script's business (or the rocket's own).
#pragma once
#include <cstdint>
#include <memory>

#include "kengine/input/KActionMap.h"
#include "kengine/sprite/Sprite.h"

namespace KEngine {
class KSound;
}

namespace fennicks::game {

// Action ids of the hero's bindings and, as bits, its script variable "Actions".
enum PlayerAction : std::int32_t {
  kActionLeft = 1,
  kActionRight = 2,
  kActionUp = 4,
  kActionDown = 8,
  kActionAttack = 16,
  kActionJump = 32,
  kSteeredVertically = 64,  // never bound: marks Up or Down that came from mouse steering
  kFirstDebugDigit = 128,   // keys "1" to "9" then "0" under -debug: 128 << 0 .. 128 << 9
  kDebugDigitCount = 10,
  kToggleSpectatorKey = -1,
  kToggleGodModeKey = -2,
};

inline constexpr std::int32_t kExtraLifePoints = 50000;

class ClassPlayer : public KEngine::KSprite {
 public:
  ClassPlayer(KEngine::Script::KClass* cls, const char* name);
  ~ClassPlayer() override;

  // Extra life, then the sprite update.
  void Update(float dt) override;
  // Mouse steering towards a world point; nothing here.
  virtual void SteerTowards(const float point[2]);

  // Rebinds actionMap from the current profile (and the fixed and debug keys).
  void BindControls();

  // The hero's script functions, run synchronously when the class has them.
  void Sfx_SpeechAtBegin();
  void Sfx_SpeechAtEnd();
  void ToggleGodMode();
  // The speeches at the start and end of the level, by the level entry's rules.
  void PlaySpeechAtBegin();
  void PlaySpeechAtEnd();

  std::int32_t Lifes() const;
  void SetLifes(std::int32_t lifes);
  std::int32_t Actions() const;
  void SetActions(std::int32_t actions);

  float camOffsetX = 0.0f;
  float camOffsetY = 0.0f;
  float camDeadZoneY = 0.0f;
  std::int32_t score = 0;
  KEngine::KActionMap actionMap;
  std::int32_t steerX = 0;  // -1 left, 0 none, 1 right
  std::int32_t steerY = 0;  // -1 down, 0 none, 1 up
  std::int32_t lastScore = -1;
  std::unique_ptr<KEngine::KSound> extraLifeSound;
  bool godModeCheatUsed = false;

  // Where the base's script members lie in this object's class.
  struct Members {
    std::int32_t lifes = -1, actions = -1;
    std::int32_t speechAtBegin = -1, speechAtEnd = -1, toggleGodMode = -1, toggleSpectator = -1;
  };
  const Members& PlayerMembers() const { return members_; }

 protected:
  std::byte* ScriptData() const;
  // Under -debug: the spectator and god-mode keys run their script functions
  // and each active debug digit adds its bit to `actions`.
  void HandleDebugActions(std::int32_t& actions);

 private:
  Members members_;
};

}  // namespace fennicks::game
