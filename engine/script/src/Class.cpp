/*
 * Finds classes, variables and functions by name in the loaded program, and reads or copies
 * instance data through the variables found. Variables and functions store an index into the
 * global name table, so their lookups compare through `program.names`. Member searches climb the
 * base chain from the class itself, so a derived entry hides a base one of the same name.
 */
#include "kengine/core/Log.h"
#include "kengine/script/Program.h"

namespace KEngine::Script {

namespace {

// An index past the name table matches nothing.
bool NameIs(std::uint32_t index, const KString& name) {
  return index < program.names.size() && KString::Equals(program.names[index], name);
}

}  // namespace

KClass::~KClass() = default;

KClass* KClass::Find(const KString& name) {
  for (const auto& c : program.classes)
    if (KString::Equals(c->name, name)) return c.get();
  return nullptr;
}

KVariable* KClass::FindVariable(const KString& name) const {
  for (const KClass* c = this; c != nullptr; c = c->base)
    for (const auto& v : c->variables)
      if (NameIs(v->name, name)) return v.get();
  return nullptr;
}

KVariable* KClass::FindVariable(const char* name) const {
  // Same match as the KString form, without making a string for every lookup.
  const std::uint32_t hash = KString::HashOf(name != nullptr ? std::string_view(name) : std::string_view());
  for (const KClass* c = this; c != nullptr; c = c->base)
    for (const auto& v : c->variables) {
      if (v->name >= program.names.size()) continue;
      const KString& candidate = program.names[v->name];
      // The hash rejects most candidates cheaply; the text must still match, because different
      // names can share a hash.
      if (candidate.Hash() == hash && candidate.EqualsCString(name)) return v.get();
    }
  return nullptr;
}

int KClass::GetVarOffset(const char* name) const {
  if (const KVariable* v = FindVariable(name)) return static_cast<int>(v->offset);
  Log("KClass::GetVarOffset(): class '%s' have no variable named '%s'.\n", this->name.c_str(), name);
  return 4;
}

// A found variable without a resize slot gives the field's default of -1, while a missing variable
// gives 0.
int KClass::GetVarSetSize(const char* name) const {
  if (const KVariable* v = FindVariable(name)) return v->resizeSlot;
  Log("KClass::GetVarSetSize(): class '%s' have no variable named '%s'.\n", this->name.c_str(), name);
  return 0;
}

const KFunction* KClass::FindFunction(const char* name) const {
  KString wanted(name);
  const KClass* last = this;
  for (const KClass* c = this; c != nullptr; c = c->base) {
    // After a miss this is the root of the chain, so the log names that class, not the one
    // searched from.
    last = c;
    for (const KFunction& f : c->functions)
      if (NameIs(f.name, wanted)) return &f;
  }
  Log("KClass::FindFunction(): class '%s' have no function named '%s'.\n", last->name.c_str(), name);
  return nullptr;
}

// Gives -1 on a miss, which FindFunction has already logged.
int KClass::FindFunctionSlot(const char* name) const {
  const KFunction* f = FindFunction(name);
  return f != nullptr ? static_cast<int>(f->slot) : -1;
}

bool KClass::ReadVariable(const char* name, void* data, KTokenizer& tokenizer) const {
  const KVariable* v = FindVariable(name);
  if (v == nullptr) {
    Log("KClass::ReadVariable(): class '%s' have no variable named '%s'.\n", this->name.c_str(), name);
    return false;
  }
  return KVariable::Read(*v, static_cast<std::byte*>(data) + v->offset, tokenizer);
}

void KClass::CopyVariables(void* destination, const void* source) const {
  // Each class lists only its own variables, so the recursion is what copies inherited ones;
  // offsets count from the same start at every level.
  if (base != nullptr) base->CopyVariables(destination, source);
  for (const auto& v : variables)
    KVariable::CopyValue(static_cast<std::byte*>(destination) + v->offset,
                         static_cast<const std::byte*>(source) + v->offset, *v);
}

}  // namespace KEngine::Script
