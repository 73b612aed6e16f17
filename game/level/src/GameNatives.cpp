// The game's natives that belong to the application: the screen fade, level
// completion, the lost life, the view rectangle, character switching, music
// ducking, the level index and score; the HUD's and loading screen's natives
// go through levelHooks().
//
// String arguments are engine string holders owned by the script program,
// which frees each holder it passed once the call returns; every native here
// only reads the text, as the engine's own string natives do. Freeing one
// here as well would free it twice.
#include <cmath>
#include <limits>
#include <vector>

#include "game/core/GameState.h"
#include "game/core/Music.h"
#include "game/core/Settings.h"
#include "game/core/Video.h"
#include "game/level/GameNatives.h"
#include "game/level/Level.h"
#include "game/level/MessageArgs.h"
#include "game/player/Player.h"
#include "game/ui/GameUiRoot.h"
#include "kengine/core/Log.h"
#include "kengine/script/NativeArgs.h"
#include "kengine/script/Program.h"
#include "kengine/script/Thread.h"

namespace fennicks::game {

namespace {

using KEngine::KObject;
using KEngine::Script::KThread;

// Every native of this file runs for a script object; a call without one is
// logged and does nothing.
bool HasOwner(const KObject* owner, std::uint32_t native) {
  if (owner == nullptr) KEngine::Log("Native %u: the calling object is missing.\n", native);
  return owner != nullptr;
}

// Argument k from the end; false (logged) when the stack does not hold it.
const std::byte* Arg(KThread* t, std::uint32_t k, std::uint32_t native) {
  const std::byte* slot = t->NativeArg(k);
  if (slot == nullptr) KEngine::Log("Native %u: missing arguments.\n", native);
  return slot;
}

// A missing string holder reads as empty text, so a hook called through here gets no null pointer
// for it.
const char* Text(const KEngine::KString* s) { return s != nullptr ? s->c_str() : ""; }

// Natives 303 and 304: (kind, seconds).
template <std::uint32_t Index, void (*Fade)(std::int32_t, float)>
std::uint32_t FadeNative(KThread* t, KObject* owner) {
  // Arguments are counted from the last one, so the kind, passed first, is number 2 and the
  // seconds are number 1.
  const std::byte* kind = Arg(t, 2, Index);
  const std::byte* seconds = Arg(t, 1, Index);
  if (HasOwner(owner, Index) && kind != nullptr && seconds != nullptr)
    Fade(KEngine::ArgInt(kind), KEngine::ArgFloat(seconds));
  // Four bytes for each argument, returned whether or not the fade was started; the other natives
  // follow the same rule, down to 0 for those without arguments.
  return 8;
}

// The argument list first, then the text id.
std::uint32_t HudShowMessageNative(KThread* t, KObject* owner) {
  const std::byte* list = Arg(t, 1, 310);
  const KEngine::KString* id = KEngine::Script::NativeStringArg(t, 2);
  if (!HasOwner(owner, 310) || list == nullptr || !levelHooks().hudShowMessage) return 8;
  // The hook receives a view of this vector, which dies when the native returns, so a hook must
  // not keep the span. The list is decoded only once the owner and the hook are known to be there.
  const std::vector<MessageValue> values = ReadMessageArgs(KEngine::LoadWord<KEngine::ScriptWord>(list));
  levelHooks().hudShowMessage(Text(id), values);
  return 8;
}

// The hook is chosen by a member pointer at compile time, which lets one body serve several
// natives while each instance is still a plain function that RegisterNative can take. Index only
// names the native in the log.
template <std::uint32_t Index, std::function<void(const char*)> LevelHooks::*Hook>
std::uint32_t TextNative(KThread* t, KObject* owner) {
  const KEngine::KString* id = KEngine::Script::NativeStringArg(t, 1);
  if (HasOwner(owner, Index) && levelHooks().*Hook) (levelHooks().*Hook)(Text(id));
  return 4;
}

template <std::uint32_t Index, std::function<void()> LevelHooks::*Hook>
std::uint32_t HookNative(KThread*, KObject* owner) {
  // The hook is looked up at each call, so one installed or replaced after registration takes
  // effect at once.
  if (HasOwner(owner, Index) && levelHooks().*Hook) (levelHooks().*Hook)();
  return 0;
}

std::uint32_t CompleteLevelNative(KThread*, KObject* owner) {
  if (HasOwner(owner, 311)) CompleteLevel();
  return 0;
}

std::uint32_t PlayerLostLifeNative(KThread* t, KObject* owner) {
  const std::byte* flag = Arg(t, 1, 324);
  if (!HasOwner(owner, 324) || flag == nullptr) return 4;
  // The five assignments set the overlay as FadeOverlayIn(3, 1.0f) would, a cover on layer 0
  // lasting one second, and mark the level as over.
  overlaySpeed = 1.0f;
  gameState = kLevelOver;
  overlayDirection = kOverlayCover;
  overlayLayer = 0;
  overlayKind = 1;
  // The lives are only read for the log; this native takes none away. 0 still counts as a life
  // lost with play going on, and only a negative number is the end of the game.
  if (const auto* player = dynamic_cast<const ClassPlayer*>(hero.Get()); player != nullptr) {
    const std::int32_t lives = player->Lifes();
    if (lives < 0) {
      KEngine::Log("Level %d: the hero lost its last life; the game is over.\n", gameSession.level);
    } else {
      KEngine::Log("Level %d: the hero lost a life; %d left.\n", gameSession.level, lives);
    }
  }
  // Called last, so the screen opens with the game state and overlay already set.
  if (levelHooks().openLostLife) levelHooks().openLostLife(KEngine::ArgInt(flag) != 0);
  return 4;
}

std::uint32_t GetViewRectNative(KThread* t, KObject* owner) {
  std::byte* lo = KEngine::Script::NativeReferenceArg(t, 2, 8);
  std::byte* hi = KEngine::Script::NativeReferenceArg(t, 1, 8);
  if (!HasOwner(owner, 325)) return 8;
  const KEngine::KVec2 view = ViewHalfSize();
  // Each corner is two 32-bit floats, x at offset 0 and y at 4, which is why 8 bytes were asked
  // for. With the camera at (100, 50) and a view of 1024 by 768, the corners are (-412, -334) and
  // (612, 434).
  KEngine::StoreWord(lo, camera.position.x - view.x);
  KEngine::StoreWord(lo + 4, camera.position.y - view.y);
  KEngine::StoreWord(hi, camera.position.x + view.x);
  KEngine::StoreWord(hi + 4, camera.position.y + view.y);
  return 8;
}

std::uint32_t SwitchCharacterNative(KThread* t, KObject* owner) {
  const std::byte* index = Arg(t, 4, 326);
  const std::byte* x = Arg(t, 3, 326);
  const std::byte* y = Arg(t, 2, 326);
  const std::byte* z = Arg(t, 1, 326);
  // One missing argument cancels the whole switch, so the hero is never placed by a partly read
  // position.
  if (HasOwner(owner, 326) && index && x && y && z)
    SwitchCharacter(KEngine::ArgInt(index), {KEngine::ArgFloat(x), KEngine::ArgFloat(y), KEngine::ArgFloat(z)});
  return 16;
}

std::uint32_t DuckMusicNative(KThread* t, KObject* owner) {
  const std::byte* seconds = Arg(t, 1, 327);
  if (HasOwner(owner, 327) && seconds != nullptr) DuckMusic(KEngine::ArgFloat(seconds));
  return 4;
}

std::uint32_t DuckMusicHoldNative(KThread*, KObject* owner) {
  if (HasOwner(owner, 328)) DuckMusicHold();
  return 0;
}

std::uint32_t UnduckMusicNative(KThread*, KObject* owner) {
  if (HasOwner(owner, 329)) UnduckMusic();
  return 0;
}

std::uint32_t GetLevelIndexNative(KThread* t, KObject* owner) {
  std::byte* out = KEngine::Script::NativeReferenceArg(t, 1, 4);
  // The type is spelled out so that exactly the four bytes requested above are written.
  if (HasOwner(owner, 330)) KEngine::StoreWord<std::int32_t>(out, gameSession.level);
  return 4;
}

std::uint32_t AddPlayerScoreNative(KThread* t, KObject* owner) {
  const std::byte* points = Arg(t, 1, 331);
  if (HasOwner(owner, 331) && points != nullptr) AddPlayerScore(KEngine::ArgInt(points));
  return 4;
}

std::uint32_t CountItemCollectedNative(KThread* t, KObject* owner) {
  const std::byte* flag = Arg(t, 1, 415);
  // Any value other than 0 counts as true.
  if (HasOwner(owner, 415) && flag != nullptr && levelHooks().countItemCollected)
    levelHooks().countItemCollected(KEngine::ArgInt(flag) != 0);
  return 4;
}

}  // namespace

// Kind 3 is kind 1 drawn on layer 0, while the others go on layer 1. A kind outside 0 to 3 keeps
// the picture already set and changes only the layer, direction and speed.
void FadeOverlayIn(std::int32_t kind, float seconds) {
  overlayDirection = kOverlayCover;
  if (kind == 3) {
    overlayLayer = 0;
    overlayKind = 1;
  } else {
    overlayLayer = 1;
    if (kind >= 0 && kind <= 2) overlayKind = kind;
  }
  // The speed is the share of the fade done per second: 0.5 seconds gives 2. Zero or negative
  // seconds would give no usable speed, so the fade jumps straight to fully covered.
  if (seconds > 0.0f) {
    overlaySpeed = 1.0f / seconds;
  } else {
    overlaySpeed = 1.0f;
    overlayFade = 1.0f;
  }
}

// The reverse of FadeOverlayIn, except that kind 3 has no case of its own: after a cover of kind 3
// it keeps kind 1 but moves it to layer 1.
void FadeOverlayOut(std::int32_t kind, float seconds) {
  overlayDirection = kOverlayUncover;
  overlayLayer = 1;
  if (kind >= 0 && kind <= 2) overlayKind = kind;
  if (seconds > 0.0f) {
    overlaySpeed = 1.0f / seconds;
  } else {
    overlaySpeed = 1.0f;
    // With no duration the overlay is gone at once, where FadeOverlayIn sets 1.
    overlayFade = 0.0f;
  }
}

KEngine::KVec2 ViewHalfSize() { return {camera.orthoWidth / 2.0f, camera.orthoHeight / 2.0f}; }

void AddPlayerScore(std::int32_t points) {
  auto* player = dynamic_cast<ClassPlayer*>(hero.Alive());
  if (player == nullptr) return;
  // Summed in double, which holds every 32-bit integer exactly, so the sum can pass the integer
  // range without overflowing and be tested before the cast.
  const double sum = static_cast<double>(player->score) +
                     static_cast<double>(points) * gameSettings.DifficultyFactor(gameSession.difficulty);
  // A factor from a damaged settings file must not make the cast undefined.
  if (!std::isfinite(sum) || sum >= 2147483648.0 || sum <= -2147483649.0) return;
  // The cast drops the fraction: a score of 100 plus 15 points at a factor of 1.5 is 122.5 and
  // becomes 122. The limits above allow for this, and a sum outside them leaves the score as it
  // was.
  player->score = static_cast<std::int32_t>(sum);
}

void RegisterLevelNatives() {
  using KEngine::Script::RegisterNative;
  // The number in the template must match the one registered, because the log messages name the
  // native by it.
  RegisterNative(303, &FadeNative<303, &FadeOverlayIn>);
  RegisterNative(304, &FadeNative<304, &FadeOverlayOut>);
  RegisterNative(310, &HudShowMessageNative);
  RegisterNative(311, &CompleteLevelNative);
  RegisterNative(314, &TextNative<314, &LevelHooks::hudShowModalTip>);
  RegisterNative(315, &TextNative<315, &LevelHooks::hudShowTip>);
  RegisterNative(316, &HookNative<316, &LevelHooks::hudHideTip>);
  RegisterNative(317, &HookNative<317, &LevelHooks::restartLevel>);
  RegisterNative(320, &HookNative<320, &LevelHooks::hudRefreshArtefacts>);
  RegisterNative(324, &PlayerLostLifeNative);
  RegisterNative(325, &GetViewRectNative);
  RegisterNative(326, &SwitchCharacterNative);
  RegisterNative(327, &DuckMusicNative);
  RegisterNative(328, &DuckMusicHoldNative);
  RegisterNative(329, &UnduckMusicNative);
  RegisterNative(330, &GetLevelIndexNative);
  RegisterNative(331, &AddPlayerScoreNative);
  RegisterNative(412, &HookNative<412, &LevelHooks::countEnemy>);
  RegisterNative(413, &HookNative<413, &LevelHooks::countEnemyKilled>);
  RegisterNative(414, &HookNative<414, &LevelHooks::countItem>);
  RegisterNative(415, &CountItemCollectedNative);
}

}  // namespace fennicks::game
