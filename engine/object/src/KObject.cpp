#include "kengine/object/KObject.h"

#include <unordered_map>

#include "ScriptGlue.h"
#include "kengine/core/Log.h"
#include "kengine/core/ScriptAddress.h"
#include "kengine/object/KArchive.h"

namespace KEngine {

// Name hash to child; only live children of this list are in it.
struct KObject::NameIndex {
  std::unordered_multimap<std::uint32_t, KObject*> byHash;
  void Add(KObject* child) { byHash.emplace(child->name_.Hash(), child); }
  void Remove(KObject* child) {
    auto [from, to] = byHash.equal_range(child->name_.Hash());
    for (auto it = from; it != to; ++it) {
      if (it->second == child) {
        byHash.erase(it);
        return;
      }
    }
  }
};

namespace {
// Below this many children a walk over the list is as quick as the index.
constexpr std::uint32_t kIndexFrom = 32;
}  // namespace

KObject::KObject(Script::KClass* cls, const char* name) : name_(name), class_(cls) {
  if (cls) instance_ = glue::CreateInstance(cls, this);
}

KObject::~KObject() {
  // Letting go of the links below can drop the last counts on this object;
  // hold one of our own so that no release destroys it a second time.
  ++HeaderOf(this)->refCount;
  Unlink();
  // Children are destroyed in place; each leaves this list in its own destructor.
  // The handle keeps the child's memory until its destructor has finished.
  while (KObjectPtr child = FirstChild()) Destroy(child.Get());
  if (Script::KThread* thread = instance_.Alive()) glue::EndInstance(thread);
  --HeaderOf(this)->refCount;
}

ClassObject::~ClassObject() {
  ++HeaderOf(this)->refCount;
  if (listLink.list) static_cast<ClassObjectList*>(listLink.list)->Remove(KUnknownPtr<ClassObject>(this));
  --HeaderOf(this)->refCount;
}

void KObject::Init() {
  KObjectPtr child = FirstChild();
  while (child) {
    child->Init();
    if (!child.IsAlive()) break;  // destroyed during its call: the walk ends
    child = child->NextSibling();
  }
}

void KObject::Update(float dt) {
  KObjectPtr child = FirstChild();
  while (child) {
    child->Update(dt);
    if (!child.IsAlive()) break;
    child = child->NextSibling();
  }
}

void KObject::Unlink() {
  auto* list = static_cast<decltype(children_)*>(siblings_.list);
  if (!list) return;
  KObject* parent = parent_.Get();
  if (parent && parent->index_) parent->index_->Remove(this);
  list->Remove(KObjectPtr(this));
}

void KObject::AppendChild(KObject* child) {
  child->Unlink();  // from another parent, or from this list to move to the end
  children_.PushBack(KObjectPtr(child));
  if (index_) {
    index_->Add(child);
  } else if (children_.Count() >= kIndexFrom) {
    index_ = std::make_unique<NameIndex>();
    for (KObject* k = children_.Head().Alive(); k; k = k->siblings_.next.Alive()) index_->Add(k);
  }
}

KObject* KObject::FindChildNamed(const KString& name, const KObject* except) const {
  if (index_) {
    auto [from, to] = index_->byHash.equal_range(name.Hash());
    KObject* first = nullptr;
    for (auto it = from; it != to; ++it) {
      KObject* k = it->second;
      if (k == except || !KString::Equals(k->name_, name)) continue;
      // The first in list order, as the walk would find it.
      if (!first) first = k;
      else
        for (KObject* w = children_.Head().Alive(); w; w = w->siblings_.next.Alive()) {
          if (w == first) break;
          if (w == k) {
            first = k;
            break;
          }
        }
    }
    return first;
  }
  for (KObject* k = children_.Head().Alive(); k; k = k->siblings_.next.Alive())
    if (k != except && KString::Equals(k->name_, name)) return k;
  return nullptr;
}

void KObject::SetName(const KString& name) {
  KObject* parent = siblings_.list ? parent_.Get() : nullptr;
  if (parent && parent->index_) parent->index_->Remove(this);
  name_ = name;
  if (parent && parent->index_) parent->index_->Add(this);
}

bool KObject::IsSelfOrAncestor(const KObject* object) const {
  for (const KObject* p = object; p; p = p->parent_.Alive())
    if (p == this) return true;
  return false;
}

bool KObject::Attach(KObjectPtr child) {
  KObject* c = child.Alive();
  if (!c) return false;
  if (c->name_.IsEmpty()) {
    lastError = 1;
    Log("KObject::Attach(): can not attach unnamed objects.\n");
    return false;
  }
  // An object under itself would make the tree a cycle.
  if (c->IsSelfOrAncestor(this)) {
    LogError(1, "KObject::Attach(): can not attach object '%s' to itself or to one of its descendants.\n",
             c->name_.c_str());
    return false;
  }
  if (FindChildNamed(c->name_, c)) {
    const KString full = GetFullName();
    LogError(1,
             "KObject::Attach(): can not attach object '%s' to object '%s', it's name matches with name of one of "
             "existing subobjects.\n",
             c->name_.c_str(), full.c_str());
    return false;
  }
  AppendChild(c);
  c->parent_ = KObjectPtr(this);
  return true;
}

bool KObject::Detach(KObjectPtr child) {
  KObject* c = child.Alive();
  // Only an own child leaves; another parent's list is not ours to change.
  if (!c || c->siblings_.list != &children_) return false;
  c->Unlink();
  c->parent_ = nullptr;
  return true;
}

KObjectPtr KObject::GetParent() const { return KObjectPtr(parent_.Alive()); }

KString KObject::GetFullName() const {
  if (const KObject* p = parent_.Alive()) return KString::Concat(KString::Concat(p->GetFullName(), "."), name_);
  return name_;
}

KObjectPtr KObject::FindChild(const KString& name) const { return KObjectPtr(FindChildNamed(name, nullptr)); }

KObjectPtr KObject::Clone(const char* newName) {
  KObjectPtr copy = CreateObject(class_);
  KObject* c = copy.Alive();
  if (!c) return {};
  c->name_ = newName;
  // A clone of a prefab, or of an object made from one, records that prefab.
  c->basePrefab_ = prefabFile_.IsEmpty() ? basePrefab_ : name_;
  Script::KThread* from = instance_.Alive();
  Script::KThread* to = c->instance_.Alive();
  if (from && to && glue::ClassOf(from) == glue::ClassOf(to))
    glue::CopyVariables(glue::ClassOf(to), glue::Data(to), glue::Data(from));
  try {
    for (KObjectPtr child = FirstChild(); child; child = child->NextSibling()) {
      if (KObjectPtr cc = child->Clone(child->name_.c_str())) c->Attach(cc);
    }
  } catch (...) {
    Destroy(c);  // the partial copy holds itself through its parent links
    throw;
  }
  return copy;
}

bool KObject::Read(const char* variable, KArchive& archive) {
  Script::KThread* thread = instance_.Alive();
  if (!class_ || !thread) return false;
  Script::KClass* cls = glue::ClassOf(thread);
  std::byte* data = glue::Data(thread);
  if (archive.IsReading() && cls && data && glue::ReadVariable(cls, variable, data, archive.Tokenizer()))
    return true;
  if (!cls || !data) lastError = 1;
  Log("KObject::Read(): an error occured while reading variable '%s' in object '%s'.\n", variable, name_.c_str());
  return false;
}

void KObject::Write(KArchive& archive) {
  Script::KThread* thread = instance_.Alive();
  if (!class_ || !thread) return;
  KUnknownPtr<Script::KThread> defaults;
  if (!basePrefab_.IsEmpty()) {
    if (KObjectPtr prefab = FindPrefab(basePrefab_.c_str())) defaults = prefab->instance_;
  }
  glue::WriteVariables(thread, archive.File(), std::move(defaults));
}

void KObject::SetUserInt(std::int32_t value) { userValue_ = value; }

std::uint32_t KObject::ScriptReference() const {
  Script::KThread* t = instance_.Alive();
  return t && glue::Data(t) ? ToScript(glue::Data(t)) : 0;
}

}  // namespace KEngine
