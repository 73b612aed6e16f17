// Animation playback: the clip time, the shown frame and its texture
// rectangle, tags as attachment points, and the debug crosses at the tags.
// A clip without frames (and an animation without clips) plays as no
// animation: nothing is shown, the end flag is set, and nothing divides by
// the frame count.
#include <cmath>

#include "SpriteData.h"
#include "kengine/sprite/Sprite.h"

namespace KEngine {
namespace {

// A time taken into [0, n): the remainder with the time's sign, moved up by n
// when negative. A remainder so small that adding n rounds to n, and a NaN,
// become 0.
float ReduceTime(float time, std::uint32_t n) {
  const float frames = static_cast<float>(n);
  float t = std::fmod(time, frames);
  if (t < 0.0f) t += frames;
  return t >= 0.0f && t < frames ? t : 0.0f;
}

}  // namespace

void KSprite::SetEndOfAnim() { sprite::WriteInt(Data(), vars_.endOfAnim, 1); }

void KSprite::MoveAnimTime(float dt) {
  const KSpriteAnim* a = animated ? anim.Alive() : nullptr;
  if (a == nullptr) return;
  const std::uint32_t clips = a->clips.Count();
  const KSpriteAnimClip* c = clips ? &a->clips[clip % clips] : nullptr;
  if (c == nullptr || c->frameCount == 0) {
    SetEndOfAnim();
    animTime = 0.0f;
    return;
  }
  animTime += static_cast<float>(c->frameRate) * dt * speed;
  const float n = static_cast<float>(c->frameCount);
  // Past the end also for a negative time (tested as such) and a NaN; what
  // lies beyond the end is dropped.
  if (!(animTime >= 0.0f) || animTime >= n) {
    SetEndOfAnim();
    animTime = loop ? 0.0f : n - 1.0f;
  }
}

void KSprite::SetAnimFrame(std::uint32_t clipIndex, float time) {
  const KSpriteAnim* a = animated ? anim.Alive() : nullptr;
  if (a == nullptr) return;
  const std::uint32_t clips = a->clips.Count();
  if (clips == 0 || a->clips[clipIndex % clips].frameCount == 0) {
    // Nothing to show: the quad loses its frame once.
    if (clips) clip = clipIndex % clips;
    animTime = 0.0f;
    if (lastAppliedFrame < 0 && lastAppliedClip == clip && quadNode.material.IsNull()) return;
    lastAppliedClip = clip;
    lastAppliedFrame = -1;
    shownFrame = 0;
    quadNode.SetMaterial(nullptr);
    transformDirty = true;
    return;
  }
  clip = clipIndex % clips;
  const KSpriteAnimClip& c = a->clips[clip];
  const std::uint32_t n = c.frameCount;
  const float t = ReduceTime(time, n);
  animTime = t;
  const auto frame = static_cast<std::int32_t>(t);
  if (!transformDirty && clip == lastAppliedClip && frame == lastAppliedFrame) return;
  lastAppliedClip = clip;
  lastAppliedFrame = frame;
  shownFrame = backward ? static_cast<std::uint32_t>(static_cast<float>(n) - 1.0f - t) : static_cast<std::uint32_t>(frame);

  const KSpriteAnimFrame& f = c.frames[shownFrame];
  quadNode.SetMaterial(f.material);
  if (const RenderTexture* texture = f.texture.Alive()) {
    const float w = static_cast<float>(texture->GetWidth()), h = static_cast<float>(texture->GetHeight());
    float u = f.source[0] / w, v = f.source[1] / h, du = f.source[2] / w, dv = f.source[3] / h;
    if (flipHorizontal) {
      u += du;
      du = -du;
    }
    if (flipVertical) {
      v += dv;
      dv = -dv;
    }
    // The quad's lower edge shows the frame's bottom row.
    quadNode.texRect[0] = u;
    quadNode.texRect[1] = v + dv;
    quadNode.texRect[2] = u + du;
    quadNode.texRect[3] = v;
  }
  transformDirty = true;
}

void KSprite::PlayClip(std::uint32_t clipIndex, bool looping) {
  clip = clipIndex;
  animTime = 0.0f;
  sprite::WriteInt(Data(), vars_.endOfAnim, 0);
  loop = looping;
}

void KSprite::SetAnimSpeed(float v) {
  speed = std::fabs(v);
  backward = v < 0.0f;
}

float KSprite::AnimProgress() const {
  const KSpriteAnim* a = animated ? anim.Alive() : nullptr;
  const std::uint32_t clips = a ? a->clips.Count() : 0;
  if (clips == 0) return 0.0f;
  const std::uint32_t n = a->clips[clip % clips].frameCount;
  return n ? animTime / static_cast<float>(n) : 0.0f;
}

std::uint32_t KSprite::ClipFrameCount(std::int32_t clipIndex) const {
  const KSpriteAnim* a = animated ? anim.Alive() : nullptr;
  if (a == nullptr || clipIndex < 0 || static_cast<std::uint32_t>(clipIndex) >= a->clips.Count()) return 0;
  return a->clips[static_cast<std::uint32_t>(clipIndex)].frameCount;
}

// Tags ------------------------------------------------------------------------

const KSpriteAnimFrame* KSprite::TagFrame() const {
  const KSpriteAnim* a = animated ? anim.Alive() : nullptr;
  const std::uint32_t clips = a ? a->clips.Count() : 0;
  if (clips == 0) return nullptr;
  const KSpriteAnimClip& c = a->clips[clip % clips];
  if (c.frameCount == 0) return nullptr;
  // The forward frame, also while playing backward.
  return &c.frames[static_cast<std::uint32_t>(ReduceTime(animTime, c.frameCount))];
}

KVec2 KSprite::TagPosition(std::int32_t tag) const {
  const KSpriteAnimFrame* f = TagFrame();
  if (f == nullptr || f->tags == nullptr || tag < 0 || static_cast<std::uint32_t>(tag) >= anim->tagNames.Count())
    return {};
  return f->tags[tag];
}

void KSprite::GetAttachmentPoint(KVec3& out, const char* tagName) {
  out = {};
  const KSpriteAnim* a = animated ? anim.Alive() : nullptr;
  if (a == nullptr) return;
  const std::int32_t tag = a->FindTag(tagName);
  if (tag < 0) return;
  const KVec2 p = TagPosition(tag);
  // The point stays local: the horizontal flip, scale and angle come with LocalToWorld.
  out = {p.x, flipVertical ? -p.y : p.y, 0.0f};
}

void KSprite::BuildTagMarkers() {
  tagMarkerCount = anim->tagNames.Count();
  if (tagMarkerCount == 0) return;
  tagMarkers = std::make_unique<KLineNode[]>(tagMarkerCount);
  for (std::uint32_t i = 0; i < tagMarkerCount; ++i) {
    KLineNode& m = tagMarkers[i];
    m.SetSegmentCount(2);
    m.SetSegment(0, {-5.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f}, 1.0f, 0.0f, 0.0f, 1.0f);
    m.SetSegment(1, {0.0f, -5.0f, 0.0f}, {0.0f, 5.0f, 0.0f}, 1.0f, 0.0f, 0.0f, 1.0f);
  }
}

void KSprite::PlaceTagMarkers() {
  if (tagMarkerCount == 0) return;
  float rows[9];
  EulerToMatrix(rows, 0.0f, 0.0f, angle);
  for (std::uint32_t i = 0; i < tagMarkerCount; ++i) {
    KLineNode& m = tagMarkers[i];
    const KVec2 tag = TagPosition(static_cast<std::int32_t>(i));
    float x = tag.x * scale, y = tag.y * scale;
    if (flipHorizontal) x = -x;
    if (flipVertical) y = -y;
    if (angle != 0.0f) {
      const KVec2 r = sprite::Rotate(x, y, angle);
      x = r.x;
      y = r.y;
    }
    m.SetRotation(rows);
    m.SetPosition({quadNode.position.x + x, quadNode.position.y + y, quadNode.position.z});
    if (ShowDebugMarkers) {
      m.Show();
    } else {
      m.Hide();
    }
  }
}

}  // namespace KEngine
