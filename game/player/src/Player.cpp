/*
 * Holds what the heroes have in common: key bindings, script variables, the extra life and the
 * speeches. The constructor looks up where the script members lie before anything uses them, and
 * the accessors then read and write the script's own data, so native code and script see the same
 * values. Update compares the score with the last frame's to award lives. The debug keys take
 * effect only when a caller runs HandleDebugActions.
 */
#include "game/player/Player.h"

#include "CoreLinks.h"
#include "ScriptMembers.h"
#include "game/core/Profiles.h"
#include "game/player/PlayerHooks.h"
#include "kengine/sound/SoundSystem.h"

namespace fennicks::game {

using detail::MemberKind;
using KEngine::KActionMap;

namespace {

using Members = ClassPlayer::Members;
constexpr detail::MemberSpec<Members> kMembers[] = {
    {"Lifes", MemberKind::Word, &Members::lifes},
    {"Actions", MemberKind::Word, &Members::actions},
    {"Sfx_SpeechAtBegin", MemberKind::Function, &Members::speechAtBegin},
    {"Sfx_SpeechAtEnd", MemberKind::Function, &Members::speechAtEnd},
    {"ToggleGodMode", MemberKind::Function, &Members::toggleGodMode},
    {"ToggleSpectator", MemberKind::Function, &Members::toggleSpectator},
};
detail::ClassCache playerMembers{kMembers};

// Fixed bindings, all held: mouse buttons, then both joystick blocks' sticks
// and hats. Joystick buttons are not bound.
struct FixedKey {
  std::int32_t key;
  std::int32_t action;
};
constexpr FixedKey kFixedKeys[] = {
    {256, kActionJump}, {257, kActionAttack},
    {261, kActionLeft}, {262, kActionRight}, {263, kActionUp}, {264, kActionDown},
    {268, kActionLeft}, {266, kActionRight}, {265, kActionUp}, {267, kActionDown},
    {301, kActionLeft}, {302, kActionRight}, {303, kActionUp}, {304, kActionDown},
    {308, kActionLeft}, {306, kActionRight}, {305, kActionUp}, {307, kActionDown},
};

// Must keep the order of the key arrays in ProfileKeys, since BindControls pairs them by index.
constexpr std::int32_t kProfileActions[6] = {kActionLeft, kActionRight, kActionUp,
                                             kActionDown, kActionAttack, kActionJump};

}  // namespace

ClassPlayer::ClassPlayer(KEngine::Script::KClass* cls, const char* name) : KSprite(cls, name) {
  members_ = playerMembers.For(*this);
  depthFactor = 1.0f;
  depthKey = 99;
  BindControls();
  // Without a sound system the pointer stays empty; Update still grants the life, silently.
  if (KEngine::soundSystem != nullptr)
    extraLifeSound = KEngine::soundSystem->LoadSound(KEngine::KString("Data\\Sound\\pickup_life.ogg"), 1);
}

ClassPlayer::~ClassPlayer() {
  extraLifeSound.reset();
  actionMap.Clear();
}

std::byte* ClassPlayer::ScriptData() const { return detail::InstanceData(*this); }

std::int32_t ClassPlayer::Lifes() const { return detail::ReadInt(ScriptData(), members_.lifes); }
void ClassPlayer::SetLifes(std::int32_t lifes) { detail::WriteInt(ScriptData(), members_.lifes, lifes); }
std::int32_t ClassPlayer::Actions() const { return detail::ReadInt(ScriptData(), members_.actions); }
void ClassPlayer::SetActions(std::int32_t actions) { detail::WriteInt(ScriptData(), members_.actions, actions); }

// Starts from an empty map, so it can be called again after the profile's keys change. Debug mode
// is read here too: the debug keys are bound only if it is already on at this call.
void ClassPlayer::BindControls() {
  actionMap.Clear();
  const detail::ProfileKeys keys = detail::CurrentProfileKeys();
  for (const std::int32_t* set : {keys.first, keys.second})
    for (int i = 0; i < 6; ++i)
      if (set[i] != kNoKey) actionMap.Bind(kProfileActions[i], KActionMap::kHeld, set[i]);
  for (const FixedKey& k : kFixedKeys) actionMap.Bind(k.action, KActionMap::kHeld, k.key);
  if (!PlayerDebugMode()) return;
  actionMap.Bind(kToggleSpectatorKey, KActionMap::kPressed, 'S');
  actionMap.Bind(kToggleGodModeKey, KActionMap::kPressed, 'I');
  for (int i = 0; i < kDebugDigitCount; ++i) {
    // Key '3' is i = 2 and sets bit 512; '0' comes last, with i = 9 and bit 65536.
    const std::int32_t key = i < 9 ? '1' + i : '0';
    actionMap.Bind(kFirstDebugDigit << i, KActionMap::kPressed, key);
  }
}

void ClassPlayer::HandleDebugActions(std::int32_t& actions) {
  if (!PlayerDebugMode()) return;
  if (actionMap.IsActive(kToggleSpectatorKey)) detail::CallScriptFunction(*this, members_.toggleSpectator);
  if (actionMap.IsActive(kToggleGodModeKey)) ToggleGodMode();
  // The bits are added to those the caller has already gathered, whereas the two toggles above run
  // their script functions at once.
  for (int i = 0; i < kDebugDigitCount; ++i)
    if (actionMap.IsActive(kFirstDebugDigit << i)) actions |= kFirstDebugDigit << i;
}

void ClassPlayer::Update(float dt) {
  // -1 means no frame has run yet. Taking over the score first keeps a hero who starts with, say,
  // 120000 points from being given a life for them.
  if (lastScore == -1) lastScore = score;
  // Compares whole blocks of 50000 points: going from 49900 to 50100 moves from block 0 to 1 and
  // earns a life, while 50100 to 50200 does not.
  if (score > lastScore && lastScore / kExtraLifePoints < score / kExtraLifePoints) {
    SetLifes(Lifes() + 1);
    if (extraLifeSound && KEngine::soundSystem != nullptr)
      KEngine::soundSystem->Play(extraLifeSound.get(), 1, 1.0f, KEngine::KSoundSystem::kAutoDelete);
  }
  lastScore = score;
  KSprite::Update(dt);
}

void ClassPlayer::SteerTowards(const float*) {}

void ClassPlayer::Sfx_SpeechAtBegin() { detail::CallScriptFunction(*this, members_.speechAtBegin); }
void ClassPlayer::Sfx_SpeechAtEnd() { detail::CallScriptFunction(*this, members_.speechAtEnd); }
void ClassPlayer::ToggleGodMode() { detail::CallScriptFunction(*this, members_.toggleGodMode); }

void ClassPlayer::PlaySpeechAtBegin() {
  const detail::LevelFacts level = detail::CurrentLevelFacts();
  // A level that begins a world gets no speech from here, nor does a run whose level has no entry.
  if (level.found && !level.isWorldBegin) Sfx_SpeechAtBegin();
}

// Only a rocket level that does not end a world has an end speech; the
// walking levels and the world ends leave it to their cut-scenes.
void ClassPlayer::PlaySpeechAtEnd() {
  const detail::LevelFacts level = detail::CurrentLevelFacts();
  if (level.found && !level.isWorldEnd && level.character == 4) Sfx_SpeechAtEnd();
}

}  // namespace fennicks::game
