#pragma once
// The named object tree: every object a level, prefab or material file
// describes. Its data variables live in the instance of its script class.

#include <cstdint>
#include <memory>
#include <string_view>

#include "kengine/core/KList.h"
#include "kengine/core/KString.h"
#include "kengine/core/Managed.h"

namespace KEngine {

class KArchive;
class KObject;
namespace Script {
class KClass;
class KThread;
}  // namespace Script

using KObjectPtr = KUnknownPtr<KObject>;

class KObject : public Managed {
 public:
  // With a class, the script instance is created with this object as its owner.
  KObject(Script::KClass* cls, const char* name);
  ~KObject() override;

  virtual void Init();
  virtual void Update(float dt);
  // Appends the child (moving it from any other parent); refuses unnamed
  // children, duplicate names, and this object or one of its ancestors.
  virtual bool Attach(KObjectPtr child);
  // Removes one of this object's own children; any other object is refused.
  virtual bool Detach(KObjectPtr child);
  // A deep copy: same class, copied variables, cloned children.
  virtual KObjectPtr Clone(const char* newName);
  // Reads one variable assignment from the archive's tokenizer.
  virtual bool Read(const char* variable, KArchive& archive);
  // Writes the saved variables (only those that differ from the base prefab).
  virtual void Write(KArchive& archive);
  virtual void SetUserInt(std::int32_t value);

  // Prefabs: named template objects parsed once at start-up from every "pfb"
  // file of Data\Prefabs\ and cloned whenever something asks for one.
  static bool LoadPrefabs();
  // The prefab object of that name, or null with a log line.
  static KObjectPtr FindPrefab(const char* name);
  // Builds the prefab object of the first pending definition with that name.
  static KObjectPtr ResolvePrefabBases(const char* name);
  static void FreePrefabs();

  KObjectPtr GetParent() const;
  // The live parent without taking a handle to it: for the per-frame paths.
  KObject* ParentObject() const { return parent_.Alive(); }
  KString GetFullName() const;

  const KString& Name() const { return name_; }
  void SetName(const char* name) { SetName(KString(name)); }
  void SetName(const KString& name);
  const KString& PrefabFile() const { return prefabFile_; }
  void SetPrefabFile(const KString& path) { prefabFile_ = path; }
  const KString& BasePrefab() const { return basePrefab_; }
  std::int32_t UserInt() const { return userValue_; }
  Script::KClass* Class() const { return class_; }
  const KUnknownPtr<Script::KThread>& Instance() const { return instance_; }
  // What natives hand back to scripts for this object: the script address of
  // its instance data while its script thread lives, 0 otherwise.
  std::uint32_t ScriptReference() const;

  // Children in order; a child's NextSibling() is null after the last.
  KObjectPtr FirstChild() const { return children_.Head(); }
  KObjectPtr NextSibling() const { return siblings_.next; }
  std::uint32_t ChildCount() const { return children_.Count(); }
  // The live child of that name, or null.
  KObjectPtr FindChild(const KString& name) const;

 private:
  struct NameIndex;
  void Unlink();  // leaves the parent's child list
  void AppendChild(KObject* child);
  bool IsSelfOrAncestor(const KObject* object) const;
  KObject* FindChildNamed(const KString& name, const KObject* except) const;

  KManagedListLink<KObject> siblings_;  // links of the parent's child list
  KString name_;
  KString prefabFile_;  // set on the object that defines a prefab
  KString basePrefab_;  // the prefab this object was made from
  std::int32_t userValue_ = 0;
  Script::KClass* class_ = nullptr;
  KUnknownPtr<Script::KThread> instance_;
  KObjectPtr parent_;
  KManagedList<KObject, &KObject::siblings_> children_;
  // Children by name, kept once the list is long enough for a walk to cost.
  std::unique_ptr<NameIndex> index_;

  friend class ClassObject;
};

// The native class of the script class "ClassObject": a KObject with a second
// set of list links that derived classes use for a list of their own.
class ClassObject : public KObject {
 public:
  ClassObject(Script::KClass* cls, const char* name) : KObject(cls, name) {}
  ~ClassObject() override;

  // Links of a list of ClassObjects that derived classes keep (an OwnList).
  KManagedListLink<ClassObject> listLink;
};
using ClassObjectList = KManagedList<ClassObject, &ClassObject::listLink>;

// Creates an object of the named script class through its factory; null when
// there is no such class or no factory up its chain.
KObjectPtr CreateObjectByClassName(const char* className);
KObjectPtr CreateObjectByClassName(std::string_view className);

}  // namespace KEngine
