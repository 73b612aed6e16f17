// Sound natives: the effects cache, the owner sprite's sounds and ducking the
// music.
#include "WorldNatives.h"
#include "kengine/script/Program.h"
#include "kengine/sound/Music.h"
#include "kengine/sound/SoundSystem.h"
#include "kengine/sprite/Sprite.h"

namespace KEngine::level {

namespace {

std::uint32_t PreloadSoundNative(KThread* t, KObject*) {
  GetSoundCacheEntry(StringArg(t, 1));
  return 4;
}

// name[, volume]: the volume is the last argument when there is one.
template <bool WithVolume, bool Looped, std::uint32_t Index>
std::uint32_t PlaySoundNative(KThread* t, KObject* owner) {
  // Arguments count from the end, so a trailing volume moves the name from position 1 to position
  // 2.
  constexpr std::uint32_t nameArg = WithVolume ? 2 : 1;
  const KString name = StringArg(t, nameArg);
  const float volume = WithVolume ? FloatArg(t, 1) : 1.0f;
  if (KSprite* s = OwnerAs<KSprite>(owner, Index, "a sprite")) s->PlaySound(name, volume, Looped);
  // Four bytes for each argument: 4 for a name alone, 8 with a volume. The answer is the same when
  // the owner is not a sprite.
  return 4 * nameArg;
}

std::uint32_t StopLoopSoundsNative(KThread*, KObject* owner) {
  if (KSprite* s = OwnerAs<KSprite>(owner, 152, "a sprite")) s->StopLoopedSounds();
  return 0;
}

constexpr float kDuckLevel = 0.95f;

std::uint32_t DuckMusicNative(KThread* t, KObject*) {
  // The limit itself still ducks: 0.5 and 0.95 hold the music down, 1.0 releases it.
  if (FloatArg(t, 1) <= kDuckLevel)
    DuckMusicAndHold();
  else
    ReleaseMusicDuck();
  return 4;
}

std::uint32_t GetSoundLengthNative(KThread* t, KObject*) {
  const KString name = StringArg(t, 1);
  // The name is the last argument and the result pointer stands before it; the 8 returned below
  // covers both.
  StoreResult(t, 2, GetSoundLength(name));
  return 8;
}

}  // namespace

void RegisterSoundNatives() {
  Script::RegisterNative(149, &PreloadSoundNative);
  // The template's index only feeds the log line in OwnerAs, so it has to be kept equal to the
  // registered one.
  Script::RegisterNative(150, &PlaySoundNative<false, false, 150>);
  Script::RegisterNative(151, &PlaySoundNative<false, true, 151>);
  Script::RegisterNative(152, &StopLoopSoundsNative);
  Script::RegisterNative(153, &PlaySoundNative<true, false, 153>);
  Script::RegisterNative(154, &PlaySoundNative<true, true, 154>);
  Script::RegisterNative(155, &DuckMusicNative);
  Script::RegisterNative(156, &GetSoundLengthNative);
}

}  // namespace KEngine::level
