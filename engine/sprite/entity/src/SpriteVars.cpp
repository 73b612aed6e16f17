// Finding the variables of "ClassSprite". They are looked up once per program
// for "ClassSprite" itself, whose derived classes hold them at the same place;
// a class outside that family (another class bound to the factory) is looked
// up on its own. Each variable must have the type native code reads it as and
// lie inside the instance, so no class can make us read past its data.
#include "SpriteData.h"

#include <deque>

#include "kengine/script/NativeArgs.h"
#include "kengine/script/Program.h"
#include "kengine/script/Thread.h"
#include "kengine/script/Variable.h"

namespace KEngine::sprite {
namespace {

using Script::KVariable;

enum class Kind { Word, Float, Vec2, Vec4, String, Compound };

bool Fits(const KVariable& v, Kind kind) {
  switch (kind) {
    case Kind::Word:
      return v.count == 1 && v.elementSize == 4 &&
             (v.type == Script::VarBool || v.type == Script::VarInt || v.type == Script::VarEnum ||
              v.type == Script::VarFloat);
    case Kind::Float: return v.count == 1 && v.type == Script::VarFloat;
    case Kind::Vec2:
      return (v.count == 1 && v.type == Script::VarVec2) || (v.count == 2 && v.type == Script::VarFloat);
    case Kind::Vec4:
      return (v.count == 1 && v.type == Script::VarVec4) || (v.count == 4 && v.type == Script::VarFloat);
    case Kind::String: return v.count == 1 && v.type == Script::VarString;
    case Kind::Compound:
      return v.IsDynamicArray() && v.type == Script::VarStruct && v.structType != nullptr &&
             v.structType->size == kCompoundRecordBytes;
  }
  return false;
}

std::int32_t Locate(const Script::KClass& cls, std::uint32_t size, const char* name, Kind kind) {
  const KVariable* v = cls.FindVariable(name);
  if (v == nullptr || !Fits(*v, kind)) return -1;
  if (v->offset > size || v->StorageSize() > size - v->offset) return -1;
  return static_cast<std::int32_t>(v->offset);
}

SpriteVars Find(const Script::KClass& cls, std::uint32_t size) {
  SpriteVars s;
  s.material = Locate(cls, size, "Material", Kind::String);
  s.angle = Locate(cls, size, "Angle", Kind::Float);
  s.scale = Locate(cls, size, "Scale", Kind::Float);
  s.flipHorizontal = Locate(cls, size, "bFlipHorizontal", Kind::Word);
  s.flipVertical = Locate(cls, size, "bFlipVertical", Kind::Word);
  s.hidden = Locate(cls, size, "bHidden", Kind::Word);
  s.color = Locate(cls, size, "Color", Kind::Vec4);
  s.imageOffset = Locate(cls, size, "ImageOffset", Kind::Vec2);
  s.endOfAnim = Locate(cls, size, "bEndOfAnim", Kind::Word);
  s.bv = Locate(cls, size, "bv", Kind::Word);
  s.bvMin = Locate(cls, size, "bvMin", Kind::Vec2);
  s.bvMax = Locate(cls, size, "bvMax", Kind::Vec2);
  s.bvRadius = Locate(cls, size, "bvRadius", Kind::Float);
  s.compound = Locate(cls, size, "CompoundBV", Kind::Compound);
  s.touchWalls = Locate(cls, size, "bTouchWalls", Kind::Word);
  s.touchPlayer = Locate(cls, size, "bTouchPlayer", Kind::Word);
  s.touchEntities = Locate(cls, size, "bTouchEntities", Kind::Word);
  return s;
}

// Never freed: a sprite made under a program that has since gone still
// refers to its table. Few layouts exist, so the list stays short.
const SpriteVars& Keep(const SpriteVars& vars) {
  static auto& kept = *new std::deque<SpriteVars>;
  for (const SpriteVars& v : kept)
    if (v == vars) return v;
  return kept.emplace_back(vars);
}

const SpriteVars* cached = nullptr;

}  // namespace

const SpriteVars& LocateSpriteVars(const Script::KClass& cls, std::uint32_t instanceSize) {
  const Script::KClass* sprite = KSprite::GetSpriteClass();
  if (sprite == nullptr || !KSprite::IsSpriteClass(&cls) || instanceSize < sprite->dataSize)
    return Keep(Find(cls, instanceSize));
  if (cached == nullptr) cached = &Keep(Find(*sprite, sprite->dataSize));
  return *cached;
}

const SpriteVars& SpriteVarsOf(const KObject& object) {
  const Script::KThread* t = object.Instance().Alive();
  return t != nullptr && t->instance != nullptr ? LocateSpriteVars(*t->cls, t->instanceSize) : Keep(SpriteVars{});
}

void ForgetSpriteVars() { cached = nullptr; }

std::uint32_t CompoundCount(const std::byte* data, std::int32_t at) {
  if (data == nullptr || at < 0) return 0;
  return Script::ScriptArrayCount(data + at);
}

CompoundRecord ReadCompound(const std::byte* data, std::int32_t at, std::uint32_t i) {
  const std::byte* e = ToHostAs<std::byte>(LoadWord<ScriptWord>(data + at)) + std::size_t{i} * kCompoundRecordBytes;
  CompoundRecord r;
  r.kind = LoadWord<std::int32_t>(e);
  std::memcpy(&r.min, e + 4, sizeof r.min);
  std::memcpy(&r.max, e + 12, sizeof r.max);
  r.radius = LoadWord<float>(e + 20);
  r.tag = Script::FindStringHolder(LoadWord<ScriptWord>(e + 24));
  return r;
}

}  // namespace KEngine::sprite
