// Finding the material variables in a script class. Each is checked against
// the type native code reads it as, and against the instance size, so a class
// that declares it otherwise (or not at all) can never make us read a word as
// a pointer or read past the instance.
#include "MaterialVars.h"

#include "kengine/script/Program.h"
#include "kengine/script/Variable.h"

namespace KEngine::material {

using Script::KVariable;

namespace {

// Bytes of one element of the Stages array, and where its members lie.
constexpr std::uint32_t kKeyBytes = 20;

bool IsWord(const KVariable& v) {
  return v.count == 1 && v.elementSize == 4 &&
         (v.type == Script::VarBool || v.type == Script::VarInt || v.type == Script::VarFloat ||
          v.type == Script::VarEnum);
}

// The struct of Stages: the texture name a string member, the keys a dynamic
// array of 20-byte records.
bool IsStageStruct(const Script::KScriptStruct* s) {
  if (s == nullptr || s->size != kStageBytes) return false;
  bool name = false, keys = false;
  for (const auto& f : s->fields) {
    if (f->offset == kStageTextureWord * 4) name = f->type == Script::VarString && f->count == 1;
    if (f->offset == kStageKeysWord * 4) keys = f->IsDynamicArray() && f->elementSize == kKeyBytes;
  }
  return name && keys;
}

}  // namespace

std::int32_t Locate(const Script::KClass& cls, std::uint32_t instanceSize, const char* name, Kind kind) {
  const KVariable* v = cls.FindVariable(name);
  if (v == nullptr) {
    cls.GetVarOffset(name);  // logs the missing variable
    return -1;
  }
  bool fits = false;
  switch (kind) {
    case Kind::Word: fits = IsWord(*v); break;
    case Kind::Float: fits = v->type == Script::VarFloat && v->count == 1; break;
    case Kind::Color:
      fits = (v->type == Script::VarVec4 && v->count == 1) || (v->type == Script::VarFloat && v->count == 4);
      break;
    case Kind::String: fits = v->type == Script::VarString && v->count == 1; break;
    case Kind::Stages:
      fits = v->type == Script::VarStruct && v->IsDynamicArray() && IsStageStruct(v->structType);
      break;
  }
  if (!fits || v->offset > instanceSize || v->StorageSize() > instanceSize - v->offset) return -1;
  return static_cast<std::int32_t>(v->offset);
}

}  // namespace KEngine::material
