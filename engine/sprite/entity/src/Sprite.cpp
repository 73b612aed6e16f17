// The sprite: construction, Init, the per-frame update, the quad's transform
// and the entity operations it overrides.
#include "kengine/sprite/Sprite.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <tuple>
#include <utility>

#include "SpriteData.h"
#include "TouchGrid.h"
#include "kengine/core/Log.h"
#include "kengine/material/KMaterial.h"
#include "kengine/render/RenderLayers.h"
#include "kengine/script/NativeArgs.h"
#include "kengine/script/Program.h"
#include "kengine/script/Thread.h"

namespace KEngine {

using sprite::Rotate;

bool DebugMarkers = false;
bool ShowDebugMarkers = false;

namespace {

// Stays null when the program has no such class, so the next GetSpriteClass searches again; only a
// successful lookup is kept.
Script::KClass* spriteClass = nullptr;
KSpriteEvent onSpawn{"OnSpawn"};

}  // namespace

// The values written equal the fields' own initial values. The setters return early when nothing
// changes, so a field and its variable that started out different could stay different.
KSprite::KSprite(Script::KClass* cls, const char* name) : KEntity(cls, name), vars_(sprite::SpriteVarsOf(*this)) {
  std::byte* data = Data();
  // The variables match the fields until the object's text is read.
  sprite::WriteInt(data, vars_.endOfAnim, 0);
  sprite::WriteFloat(data, vars_.angle, 0.0f);
  sprite::WriteFloat(data, vars_.scale, 1.0f);
  sprite::WriteInt(data, vars_.flipHorizontal, 0);
  sprite::WriteInt(data, vars_.flipVertical, 0);
}

KSprite::~KSprite() {
  // The grid drops its record first, while the sprite's volumes and touch entry are still intact.
  sprite::RemoveFromTouchGrid(*this);
  mainVolume.reset();
  mainMarker.reset();
  compoundVolumes.Free();
  compoundTags.Free();
  compoundMarkers.Free();
  tagMarkers.reset();
  tagMarkerCount = 0;
  // The slots must still exist here, because this deletes the looped channels and hands the others
  // on as orphans; only then may the struct that holds them go.
  ReleaseSoundSlots();
  sounds.reset();
  anim.Reset();
  // The quad node goes last with the members: it unlinks from its render list.
}

std::byte* KSprite::Data() const { return InstanceData(); }

Script::KClass* KSprite::GetSpriteClass() {
  if (spriteClass == nullptr) spriteClass = Script::KClass::Find("ClassSprite");
  return spriteClass;
}

// Walks from the class itself up through its bases, so the sprite class counts as its own match. A
// null class, or a program without the sprite class, gives false.
bool KSprite::IsSpriteClass(const Script::KClass* cls) {
  const Script::KClass* sprite = GetSpriteClass();
  if (sprite == nullptr) return false;
  for (const Script::KClass* c = cls; c != nullptr; c = c->base)
    if (c == sprite) return true;
  return false;
}

// Class pointers, function slots and variable offsets all belong to the loaded program. They are
// dropped together, since any one of them kept would index into the next program's tables.
void KSprite::ForgetProgram() {
  spriteClass = nullptr;
  onSpawn = KSpriteEvent{"OnSpawn"};
  sprite::ForgetTouchEvents();
  sprite::ForgetSpriteVars();
}

Script::KThread* KSprite::EventThread(KSpriteEvent& event) {
  Script::KThread* thread = Instance().Alive();
  // A raiser without a live thread or class does not use up the single lookup. Once it has run,
  // its result stands for all sprites, found or not, until the event is reset.
  if (!event.looked && thread != nullptr && thread->cls != nullptr) {
    event.looked = true;
    event.slot = thread->cls->FindFunctionSlot(event.name);
  }
  if (event.slot < 0 || thread == nullptr) return nullptr;
  // The slot was found in the first raiser's class: another class may leave
  // it empty, and arguments pushed for no function would stay on the stack.
  const auto slot = static_cast<std::size_t>(event.slot);
  if (slot >= thread->functionTable.size() || thread->functionTable[slot] == nullptr) return nullptr;
  return thread;
}

// False also covers a script call that threw: the exception is logged here and goes no further, so
// raising an event cannot unwind the caller's update.
bool KSprite::RaiseEvent(KSpriteEvent& event, const char* format, ...) {
  Script::KThread* thread = EventThread(event);
  if (thread == nullptr) return false;
  try {
    if (format != nullptr) {
      va_list args;
      va_start(args, format);
      Script::KThread::PushArgsV(thread, format, args);
      va_end(args);
    }
    return thread->CallFunction(event.slot);
  } catch (const Exception& e) {
    Log("%s.\n", e.GetMessage().c_str());
    return false;
  }
}

bool KSprite::RaiseObjectEvent(KSpriteEvent& event, Script::KThread* other) {
  Script::KThread* thread = EventThread(event);
  if (thread == nullptr) return false;
  try {
    Script::KThread::PushObject(thread, other);
    return thread->CallFunction(event.slot);
  } catch (const Exception& e) {
    Log("%s.\n", e.GetMessage().c_str());
    return false;
  }
}

// Init ----------------------------------------------------------------------

void KSprite::Init() {
  // Destroyed during its children's Init or by its material's failed build
  // (see KEntity::Init): it stops there.
  const KSpritePtr self(this);
  KEntity::Init();
  if (!self.IsAlive()) return;
  // The image comes before the transform, which needs the still image's size or the animation's
  // first frame.
  LoadImage();
  if (!self.IsAlive()) return;
  std::byte* data = Data();
  SetAngle(sprite::ReadFloat(data, vars_.angle, 0.0f));
  SetScale(sprite::ReadFloat(data, vars_.scale, 1.0f));
  SetFlipHorizontal(sprite::ReadInt(data, vars_.flipHorizontal) != 0);
  SetFlipVertical(sprite::ReadInt(data, vars_.flipVertical) != 0);
  // Called without looking at the dirty flag: a still sprite whose variables hold the defaults
  // passes every setter above without setting it, yet its corners and radius have never been
  // computed.
  UpdateTransform();
  BuildMainVolume();
  BuildCompoundVolumes();
  if (animated && anim.IsAlive() && DebugMarkers) BuildTagMarkers();
  // OnSpawn comes before the first update and may play a sound: it must hear
  // the attenuation of where the sprite starts.
  UpdateSoundVolume();
}

void KSprite::LoadImage() {
  const std::byte* data = Data();
  const KString* material =
      data && vars_.material >= 0 ? Script::FindStringHolder(LoadWord<ScriptWord>(data + vars_.material)) : nullptr;
  const char* name = material ? material->c_str() : "";
  // The extension decides, case and all: "x.SA" is a material name.
  const char* dot = std::strrchr(name, '.');
  if (dot != nullptr && std::strcmp(dot + 1, "sa") == 0) {
    animated = true;
    anim = GetSpriteAnim(name);
    // No frame has been applied yet, so this cannot take the early return for an unchanged frame,
    // and the first frame's material reaches the quad. If the animation did not load, the call
    // returns at once and the sprite has no size.
    SetAnimFrame(0, 0.0f);
    return;
  }
  animated = false;
  const KSpritePtr self(this);
  KUnknownPtr<RenderMaterial> built = KMaterial::GetMaterial(name);
  if (!self.IsAlive()) return;
  quadNode.SetMaterial(std::move(built));
  // Without a live material the size stays 0 by 0 and the texture rectangle keeps its full 0 to 1
  // range, which also avoids dividing by a zero size.
  if (RenderMaterial* m = quadNode.material.Alive()) {
    imageWidth = m->GetWidth();
    imageHeight = m->GetHeight();
    // Half a texel in on every side, so that filtering never reaches past the image.
    umin = 0.5f / static_cast<float>(imageWidth);
    // For a width of 64, umin is 0.0078125 and umax 0.9921875.
    umax = 1.0f - 0.5f / static_cast<float>(imageWidth);
    vmin = 0.5f / static_cast<float>(imageHeight);
    vmax = 1.0f - 0.5f / static_cast<float>(imageHeight);
  }
}

// Update --------------------------------------------------------------------

void KSprite::Update(float dt) {
  // The clip time moves first, so tag positions read later in this update already belong to the
  // new time. The quad itself gets its frame only at SetAnimFrame below.
  MoveAnimTime(dt);
  KEntity::Update(dt);
  // Such a sprite skips depth, volumes, touches, script variables and sound; only a pending
  // transform is still applied. Its clip time has already moved.
  if (destroyed || isStatic) {
    if (transformDirty) UpdateTransform();
    return;
  }
  RefreshDepth();
  UpdateMainVolume();
  UpdateCompoundVolumes();
  PlaceTagMarkers();
  UpdateTouches();
  // Applied after the touch tests, so what the script changed shows in this
  // frame's drawing.
  std::byte* data = Data();
  SetFlipHorizontal(sprite::ReadInt(data, vars_.flipHorizontal) != 0);
  SetFlipVertical(sprite::ReadInt(data, vars_.flipVertical) != 0);
  // Must follow the flips: a changed flip sets the dirty flag, which makes SetAnimFrame rebuild
  // the texture rectangle even when the frame is the same. It must also precede UpdateTransform,
  // which takes the corners from the frame applied here.
  SetAnimFrame(clip, animTime);
  // The current value is the fallback, so a class without the variable keeps what native code set.
  SetAngle(sprite::ReadFloat(data, vars_.angle, angle));
  SetScale(sprite::ReadFloat(data, vars_.scale, scale));
  if (data && vars_.color >= 0) {
    float rgba[4];
    std::memcpy(rgba, data + vars_.color, sizeof rgba);
    SetColor(rgba);
  }
  // This switches the quad node only. CollectRenderItems tests the entity's own flag, so the debug
  // markers do not follow this variable.
  if (sprite::ReadInt(data, vars_.hidden) != 0) {
    quadNode.Hide();
  } else {
    quadNode.Show();
  }
  // One call after all the setters, so several changes in a frame cost one recomputation.
  if (transformDirty) UpdateTransform();
  UpdateSoundVolume();
}

// Transform -----------------------------------------------------------------

void KSprite::SetAngle(float degrees) {
  if (degrees == angle) return;
  float rows[9];
  EulerToMatrix(rows, 0.0f, 0.0f, degrees);
  quadNode.SetRotation(rows);
  angle = degrees;
  sprite::WriteFloat(Data(), vars_.angle, degrees);
}

void KSprite::SetScale(float s) {
  if (s == scale) return;
  scale = s;
  // Written back because Update reads the variable every frame: otherwise a scale set from native
  // code would be undone at the next update.
  sprite::WriteFloat(Data(), vars_.scale, s);
  transformDirty = true;
}

void KSprite::SetFlipHorizontal(bool flip) {
  if (flip == flipHorizontal) return;
  flipHorizontal = flip;
  sprite::WriteInt(Data(), vars_.flipHorizontal, flip ? 1 : 0);
  transformDirty = true;
}

void KSprite::SetFlipVertical(bool flip) {
  if (flip == flipVertical) return;
  flipVertical = flip;
  sprite::WriteInt(Data(), vars_.flipVertical, flip ? 1 : 0);
  transformDirty = true;
}

void KSprite::UpdateTransform() {
  const KVec2 io = sprite::ReadVec2(Data(), vars_.imageOffset);
  const float s = scale;
  float* c = quadNode.corners;
  const KSpriteAnim* a = animated ? anim.Alive() : nullptr;
  if (a != nullptr && lastAppliedFrame >= 0) {
    // The shown frame of the applied clip: both are set together and stay
    // inside the animation.
    const float* q = a->clips[lastAppliedClip].frames[shownFrame].quad;
    float x0 = q[0] + io.x, x1 = q[2] + io.x, y0 = q[1] + io.y, y1 = q[3] + io.y;
    // Mirrors about the sprite's origin with the image offset included, and swaps the ends so that
    // x0 stays the smaller: -10 to 30 becomes -30 to 10. The texture side of the flip was done in
    // SetAnimFrame.
    if (flipHorizontal) std::tie(x0, x1) = std::pair(-x1, -x0);
    if (flipVertical) std::tie(y0, y1) = std::pair(-y1, -y0);
    c[0] = x0 * s;
    c[1] = y0 * s;
    c[2] = x1 * s;
    c[3] = y1 * s;
  } else {
    // Also reached by an animated sprite with no live animation or no applied frame. Its image
    // size is 0, so the corners collapse onto the scaled offset and the radius becomes 0.
    const float halfW = static_cast<float>(imageWidth) / 2.0f, halfH = static_cast<float>(imageHeight) / 2.0f;
    c[0] = (io.x - halfW) * s;
    c[1] = (io.y - halfH) * s;
    c[2] = (io.x + halfW) * s;
    c[3] = (io.y + halfH) * s;
    // The lower edge shows the image's bottom row, whose v is the larger.
    float* t = quadNode.texRect;
    t[0] = flipHorizontal ? umax : umin;
    t[1] = flipVertical ? vmin : vmax;
    t[2] = flipHorizontal ? umin : umax;
    t[3] = flipVertical ? vmax : vmin;
  }
  const float w = c[2] - c[0], h = c[3] - c[1];
  // A still image of 64 by 32 at scale 2 has corners -64, -32, 64, 32, so the radius is half of
  // sqrt(128 * 128 + 64 * 64), about 71.6.
  radius = 0.5f * std::sqrt(w * w + h * h);
  transformDirty = false;
}

// Entity operations -----------------------------------------------------------

void KSprite::SetUserInt(std::int32_t value) {
  KEntity::SetUserInt(value);
  quadNode.userValue = value;
}

void KSprite::GetCenter(KVec3& out) {
  const float* c = quadNode.corners;
  out = {quadNode.position.x + (c[0] + c[2]) / 2.0f, quadNode.position.y + (c[1] + c[3]) / 2.0f,
         quadNode.position.z};
}

void KSprite::GetRadius(float& out) { out = radius; }

bool KSprite::RayTest(const PickRay& ray, float& distance, KVec3& normal) {
  return quadNode.RayPick(ray, &distance, &normal);
}

void KSprite::Show() {
  KEntity::Show();
  quadNode.Show();
}

void KSprite::Hide() {
  KEntity::Hide();
  // Takes effect at once, but the next full Update sets the quad's visibility again from the
  // script variable.
  quadNode.Hide();
}

void KSprite::AddToScene(KSceneTree* root) {
  // The tree places the sprite by its radius.
  if (transformDirty) UpdateTransform();
  KEntity::AddToScene(root);
  RaiseEvent(onSpawn);
}

void KSprite::CollectRenderItems(RenderLayers* layers) {
  if (hidden) return;
  layers->lists[RenderLayers::kQuadLayer].PushFront(&quadNode);
  RenderNodeList& lines = layers->lists[RenderLayers::kLineLayer];
  if (mainMarker && mainVolume) lines.PushFront(mainMarker.get());
  for (const std::unique_ptr<KLineNode>& m : compoundMarkers)
    if (m) lines.PushFront(m.get());
  // Tag markers are listed whenever they were built; ShowDebugMarkers acts through each node's own
  // Show and Hide in PlaceTagMarkers.
  for (std::uint32_t i = 0; i < tagMarkerCount; ++i) lines.PushFront(&tagMarkers[i]);
}

void KSprite::LocalToWorld(KVec3& out, const KVec3& in) {
  const float* p = Position();
  // The vertical flip is not applied here: attachment points carry it already.
  const float x = (flipHorizontal ? -in.x : in.x) * scale;
  // The order is flip, scale, rotate, then move. With the sprite at (100, 50), scale 2, flipped
  // horizontally and turned 90 degrees, the local point (10, 0) becomes (-20, 0), then (0, -20),
  // then (100, 30).
  const KVec2 r = Rotate(x, in.y * scale, angle);
  out = {p[0] + r.x, p[1] + r.y, p[2] + in.z};
}

void KSprite::WorldToLocal(KVec3& out, const KVec3& in) {
  const float* p = Position();
  float dx = in.x - p[0];
  const float dy = in.y - p[1];
  if (flipHorizontal) dx = -dx;
  const KVec2 r = Rotate(dx, dy, -angle);
  const float inv = 1.0f / scale;
  out = {r.x * inv, r.y * inv, in.z - p[2]};
}

void KSprite::SetColor(const float rgba[4]) {
  float c[4];
  std::memcpy(c, rgba, sizeof c);  // rgba may be the Color variable itself
  KEntity::SetColor(c);
  // Update comes here every frame when the class has a color variable, so an unchanged color costs
  // a compare and no store.
  if (std::memcmp(quadNode.color, c, sizeof c) != 0) std::memcpy(quadNode.color, c, sizeof c);
}

void KSprite::GetBounds(KVec2& min, KVec2& max) {
  if (transformDirty) UpdateTransform();
  const float* c = quadNode.corners;
  const KVec2 corners[4] = {Rotate(c[0], c[1], angle), Rotate(c[2], c[1], angle), Rotate(c[2], c[3], angle),
                            Rotate(c[0], c[3], angle)};
  // Starts from a real corner, not from zero: an image offset can put the whole rectangle to one
  // side of the origin, which must then stay outside the bounds.
  min = max = corners[0];
  for (const KVec2& k : corners) {
    min = {std::min(min.x, k.x), std::min(min.y, k.y)};
    max = {std::max(max.x, k.x), std::max(max.y, k.y)};
  }
}

// GetCenter and the tag markers go by this render position, while LocalToWorld and WorldToLocal
// use Position().
void KSprite::UpdateSceneNode(const KVec3& renderPosition) {
  quadNode.SetPosition(renderPosition);
  KEntity::UpdateSceneNode(renderPosition);
}

}  // namespace KEngine
