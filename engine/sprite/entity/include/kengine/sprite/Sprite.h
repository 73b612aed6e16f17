// KSprite, the native class of "ClassSprite": an entity drawn as one textured
// quad, a still image from a material or the shown frame of a sprite
// animation, carrying bounding volumes for touch tests. Every gameplay entity
// class of the game but the stripe derives from it.
#pragma once
#include <cstdint>
#include <memory>

#include "kengine/core/KArray.h"
#include "kengine/render/RenderNode.h"
#include "kengine/sound/SoundSystem.h"
#include "kengine/sprite/BoundingVolume.h"
#include "kengine/sprite/SpriteAnim.h"
#include "kengine/world/Entity.h"

namespace KEngine {

// Debug switches the game sets: DebugMarkers ("-debug" on the command line)
// decides at Init whether marker nodes are built; ShowDebugMarkers, toggled
// by a debug key, shows or hides them at every update.
extern bool DebugMarkers;
extern bool ShowDebugMarkers;

// The player's entity, which sprites touch through bTouchPlayer and never
// through bTouchEntities; the game sets it at level start and respawn and
// clears it at level unload.
extern KEntityPtr TouchPlayer;

// Where the variables of "ClassSprite" lie in the instance data; -1 where
// the class lacks one or declares it with another type.
struct SpriteVars {
  std::int32_t material = -1, angle = -1, scale = -1, flipHorizontal = -1, flipVertical = -1, hidden = -1,
               color = -1, imageOffset = -1, endOfAnim = -1, bv = -1, bvMin = -1, bvMax = -1, bvRadius = -1,
               compound = -1, touchWalls = -1, touchPlayer = -1, touchEntities = -1;
  bool operator==(const SpriteVars&) const = default;
};

// A script function of the sprite's class raised from native code. The slot
// is looked up by name the first time any sprite raises it and kept for all.
struct KSpriteEvent {
  const char* name;
  bool looked = false;
  std::int32_t slot = -1;
};

// One of the eight sound slots; free while the channel is null.
struct KSpriteSoundSlot {
  float volume = 0.0f;
  bool looped = false;
  KSoundChannel* channel = nullptr;
};

// The cache entries a sprite has played (at most 8), and its slots.
struct KSpriteSounds {
  KArray<KUnknownPtr<SoundCacheEntry>> entries{32};
  KSpriteSoundSlot slots[8];
};

class KSprite : public KEntity {
 public:
  KSprite(Script::KClass* cls, const char* name);
  ~KSprite() override;

  void Init() override;
  void Update(float dt) override;
  void SetUserInt(std::int32_t value) override;
  void GetCenter(KVec3& out) override;
  void GetRadius(float& out) override;
  bool RayTest(const PickRay& ray, float& distance, KVec3& normal) override;
  void Show() override;
  void Hide() override;
  // Raises OnSpawn once inserted.
  void AddToScene(KSceneTree* root) override;
  void CollectRenderItems(RenderLayers* layers) override;
  void LocalToWorld(KVec3& out, const KVec3& in) override;
  void WorldToLocal(KVec3& out, const KVec3& in) override;
  // The animation tag's point in the current frame, local to the sprite.
  void GetAttachmentPoint(KVec3& out, const char* tagName) override;
  void SetColor(const float rgba[4]) override;
  // The rotated corner rectangle, relative to the sprite's position.
  void GetBounds(KVec2& min, KVec2& max) override;
  void UpdateSceneNode(const KVec3& renderPosition) override;
  virtual void SetAngle(float degrees);
  virtual void SetScale(float scale);
  virtual void SetFlipHorizontal(bool flip);
  virtual void SetFlipVertical(bool flip);

  // The quad's corners and, for a still image, its texture rectangle; then
  // the radius. Clears the dirty flag.
  void UpdateTransform();

  // Playback. SetAnimFrame shows the clip (modulo the clip count) at the time
  // (modulo its frame count); a clip without frames shows nothing.
  void SetAnimFrame(std::uint32_t clip, float time);
  void PlayClip(std::uint32_t clip, bool looping);
  // Speed |v|, backward for a negative v.
  void SetAnimSpeed(float v);
  // Time over the current clip's frame count; 0 without a live animation or frames.
  float AnimProgress() const;
  // 0 without a live animation or for a clip outside it.
  std::uint32_t ClipFrameCount(std::int32_t clip) const;

  // The class of "ClassSprite", found by name on first use and kept.
  static Script::KClass* GetSpriteClass();
  static bool IsSpriteClass(const Script::KClass* cls);
  // Forgets what was found in the program by name: for a process that loads another.
  static void ForgetProgram();

  // Calls the event's function on this sprite's script thread with the
  // arguments of the format (as KThread::PushArgs takes them), pushed only
  // when there is a function to take them; false when the class has none.
  bool RaiseEvent(KSpriteEvent& event, const char* format = nullptr, ...);
  // RaiseEvent with the format "%o" for the instance of a live thread, which
  // needs no checking as a script word.
  bool RaiseObjectEvent(KSpriteEvent& event, Script::KThread* other);

  // Touch tests: walls, the player, then the other sprites of KEntityList,
  // each raising its event at once.
  void UpdateTouches();
  // True when the other sprite's main volume, or else one of its compound
  // volumes, overlaps the volume.
  static bool VolumeTouchesSprite(const BoundingVolume& volume, const KSprite& other);
  // This sprite's main volume, or else one of its compound volumes, touches the other.
  bool TouchesSprite(const KSprite& other) const;
  bool HasVolumes() const;
  // Whether the touch walk tests `other` at all (before its volumes).
  bool IsTouchCandidate(const KSprite& other) const;

  // Sounds. PlaySound is false without a sound system, when this sprite is
  // out of hearing, for a volume below 0.01 or a sound that does not load;
  // true otherwise, even when all eight slots are busy.
  bool PlaySound(const KString& name, float volume, bool looped);
  void StopLoopedSounds();
  // The distance attenuation from parallaxOrigin, then the one-shot slots:
  // finished ones are freed, the others follow the attenuation.
  void UpdateSoundVolume();
  // This sprite's slots and those of its sprite descendants.
  void PauseSounds();
  void ResumeSounds();

  const SpriteVars& Vars() const { return vars_; }

 private:
  std::byte* Data() const;
  // This sprite's thread when its class has the event's function, else null.
  Script::KThread* EventThread(KSpriteEvent& event);
  // The touch walk of the entity list from `current` on.
  void WalkEntityList(KEntityPtr current, const KUnknownPtr<KSprite>& self);
  void LoadImage();
  void MoveAnimTime(float dt);
  void SetEndOfAnim();
  // The frame whose tags count now: frame trunc(time) of the current clip.
  const KSpriteAnimFrame* TagFrame() const;
  KVec2 TagPosition(std::int32_t tag) const;
  void BuildMainVolume();
  void BuildCompoundVolumes();
  void UpdateMainVolume();
  void UpdateCompoundVolumes();
  void BuildTagMarkers();
  void PlaceTagMarkers();
  // The destructor's share of the slots: looped channels go, the others
  // play on as orphans.
  void ReleaseSoundSlots();

 public:
  // Members are ordered by how often the frame reads them: the entity's
  // fields end with those only loads and events read, and these follow them,
  // so that the walk over every sprite of a large level skips the lines
  // between. The fields the frame reads come after, the quad node last.

  // Read when the transform changes, at load or with debug markers on.
  std::uint32_t imageWidth = 0;  // a still image's size; 0 for an animated sprite
  std::uint32_t imageHeight = 0;
  float umin = 0.0f, umax = 1.0f, vmin = 0.0f, vmax = 1.0f;
  std::unique_ptr<KLineNode> mainMarker;
  KArray<std::int32_t> compoundTags{32};  // animation tag index, -1 for none
  KArray<std::unique_ptr<KLineNode>> compoundMarkers{32};
  // Made by the first sound that gets past the refusals. Most sprites never
  // play one: kept out of the object, the slots cost the frame's walk nothing.
  std::unique_ptr<KSpriteSounds> sounds;
  std::unique_ptr<KLineNode[]> tagMarkers;  // one per animation tag

  // Playback: the clip, at the end whether to start again, the time in
  // frames, the direction and speed, the frame on the quad and what was
  // last applied to it. Read only by animated sprites: placed between the
  // fields no frame reads and those every frame reads.
  KSpriteAnimPtr anim;
  std::uint32_t clip = 0;
  float animTime = 0.0f;
  std::uint32_t shownFrame = 0;
  float speed = 1.0f;
  std::uint32_t lastAppliedClip = 0;
  std::int32_t lastAppliedFrame = -1;
  bool loop = true;
  bool backward = false;

  float angle = 0.0f;  // degrees, as last applied
  float scale = 1.0f;
  bool flipHorizontal = false;
  bool flipVertical = false;
  bool animated = false;  // Material names a sprite animation
  bool transformDirty = false;
  // Half the corner rectangle's diagonal; 0 until the first transform, so
  // that a sprite inserted into the scene before Init has a defined size.
  float radius = 0.0f;
  // The distance attenuation of the last sound update.
  float soundVolume = 1.0f;  // computed at Init, before OnSpawn may play
  // Whether a one-shot slot may hold a channel: only then does the sound
  // update read the slots.
  bool oneShotsHeld = false;
  std::uint32_t tagMarkerCount = 0;
  std::unique_ptr<BoundingVolume> mainVolume;
  // One entry per CompoundBV record; null where the record's kind is none.
  KArray<std::unique_ptr<BoundingVolume>> compoundVolumes{32};
  // Where the touch walk's grid files this sprite: the cells its volumes'
  // bounds cover, or among the sprites every walk meets.
  struct TouchPlace {
    enum State : std::uint8_t { kNone, kCells, kEverywhere };
    KVec2 lo, hi;  // the bounds of all the volumes, widened for rounding
    std::int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    State state = kNone;
  };
  struct TouchEntry {
    TouchPlace place;
    // The grid's record of this sprite while it is filed.
    std::uint32_t slot = UINT32_MAX;
  };
  TouchEntry touch;

 private:
  // The class's variable offsets, shared by every sprite of the same layout.
  const SpriteVars& vars_;

 public:
  // Its texture rectangle and target are read when drawn, not by the update.
  KQuadNode quadNode;
};

using KSpritePtr = KUnknownPtr<KSprite>;

// The object as a sprite (its class is "ClassSprite" or derives from it), or null.
KSprite* AsSprite(KObject* object);

// Seconds of the named sound through the sound cache; 0 when it has none.
float GetSoundLength(const KString& name);
// Every orphaned channel, then every sprite of KEntityList with its sprite
// descendants: the game's pause and end-of-level screens.
void PauseWorldSounds();
void ResumeWorldSounds();
// Once per frame: deletes the orphaned channels that are neither playing nor paused.
void UpdateOrphanSounds();
// Level unload: deletes every orphaned channel.
void FreeOrphanSounds();
std::uint32_t OrphanSoundCount();

}  // namespace KEngine
