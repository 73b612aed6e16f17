// Sprite natives: the quad's target record and animation playback.
#include "WorldNatives.h"
#include "kengine/script/Program.h"
#include "kengine/sprite/Sprite.h"

namespace KEngine::level {

namespace {

// Script natives that act on their owner as a sprite. Each reads its arguments by slot, slot 1
// being the last, then asks OwnerSprite for the sprite and does its work only if that is not null.
// The getters store a result even without a sprite, so the script reads 0 then. The returned
// number is four bytes per slot used, the result's slot included, and is the same on every path.
KSprite* OwnerSprite(KObject* owner, std::uint32_t native) { return OwnerAs<KSprite>(owner, native, "a sprite"); }

// The first argument goes last in the record: arguments 1, 2, 3, 4 are stored as 2, 3, 4, 1.
std::uint32_t SetOwnerTargetNative(KThread* t, KObject* owner) {
  const float a = FloatArg(t, 4), b = FloatArg(t, 3), c = FloatArg(t, 2), d = FloatArg(t, 1);
  if (KSprite* s = OwnerSprite(owner, 105)) {
    s->quadNode.hasTarget = 1;
    s->quadNode.target[0] = b;
    s->quadNode.target[1] = c;
    s->quadNode.target[2] = d;
    s->quadNode.target[3] = a;
  }
  return 16;
}

// Drops only the flag; the four target values stay as they were.
std::uint32_t ClearOwnerTargetNative(KThread*, KObject* owner) {
  if (KSprite* s = OwnerSprite(owner, 106)) s->quadNode.hasTarget = 0;
  return 0;
}

// One body for two natives: Loop is handed to PlayClip, and Index is the native's number for
// OwnerSprite.
template <bool Loop, std::uint32_t Index>
std::uint32_t PlayAnimNative(KThread* t, KObject* owner) {
  const std::int32_t clip = IntArg(t, 1);
  // The cast turns a negative clip into a huge index: -1 becomes 4294967295.
  if (KSprite* s = OwnerSprite(owner, Index)) s->PlayClip(static_cast<std::uint32_t>(clip), Loop);
  return 4;
}

std::uint32_t SetAnimTimeNative(KThread* t, KObject* owner) {
  const float time = FloatArg(t, 1);
  // Written straight to the field, with no clamping or wrapping here.
  if (KSprite* s = OwnerSprite(owner, 122)) s->animTime = time;
  return 4;
}

std::uint32_t GetAnimTimeNative(KThread* t, KObject* owner) {
  const KSprite* s = OwnerSprite(owner, 123);
  StoreResult(t, 1, s ? s->animTime : 0.0f);
  return 4;
}

// Uses no slots, hence 0.
std::uint32_t NopNative(KThread*, KObject*) { return 0; }

std::uint32_t SetAnimSpeedNative(KThread* t, KObject* owner) {
  const float speed = FloatArg(t, 1);
  if (KSprite* s = OwnerSprite(owner, 125)) s->SetAnimSpeed(speed);
  return 4;
}

std::uint32_t GetAnimProgressNative(KThread* t, KObject* owner) {
  const KSprite* s = OwnerSprite(owner, 126);
  StoreResult(t, 1, s ? s->AnimProgress() : 0.0f);
  return 4;
}

std::uint32_t GetClipFrameCountNative(KThread* t, KObject* owner) {
  const std::int32_t clip = IntArg(t, 1);
  const KSprite* s = OwnerSprite(owner, 127);
  // The clip sits in slot 1 and the result in slot 2, which makes 8 bytes.
  StoreResult(t, 2, static_cast<std::int32_t>(s ? s->ClipFrameCount(clip) : 0));
  return 8;
}

// The clip's frame rate, under the same conditions as its frame count.
std::uint32_t GetClipInfoNative(KThread* t, KObject* owner) {
  const std::int32_t clip = IntArg(t, 1);
  const KSprite* s = OwnerSprite(owner, 128);
  const KSpriteAnim* a = s && s->animated ? s->anim.Alive() : nullptr;
  std::int32_t rate = 0;
  // With three clips, 0 to 2 give a rate, while -1 and 3 leave it at 0. The sign is tested before
  // the cast to unsigned.
  if (a && clip >= 0 && static_cast<std::uint32_t>(clip) < a->clips.Count())
    rate = static_cast<std::int32_t>(a->clips[static_cast<std::uint32_t>(clip)].frameRate);
  StoreResult(t, 2, rate);
  return 8;
}

}  // namespace

// Each index here must match the number its native passes to OwnerSprite; for 120 and 121 that is
// the template argument.
void RegisterAnimNatives() {
  Script::RegisterNative(105, &SetOwnerTargetNative);
  Script::RegisterNative(106, &ClearOwnerTargetNative);
  Script::RegisterNative(120, &PlayAnimNative<false, 120>);
  Script::RegisterNative(121, &PlayAnimNative<true, 121>);
  Script::RegisterNative(122, &SetAnimTimeNative);
  Script::RegisterNative(123, &GetAnimTimeNative);
  Script::RegisterNative(124, &NopNative);
  Script::RegisterNative(125, &SetAnimSpeedNative);
  Script::RegisterNative(126, &GetAnimProgressNative);
  Script::RegisterNative(127, &GetClipFrameCountNative);
  Script::RegisterNative(128, &GetClipInfoNative);
}

}  // namespace KEngine::level
