#pragma once
// Native class factories: script classes that stand for native objects are
// bound by name to a function that allocates and constructs them.

#include <cstdint>
#include <functional>
#include <new>
#include <string_view>

#include "kengine/object/KObject.h"

namespace KEngine {

// Stores into `out` a new object of the script class with the given name (may
// be null) and one reference, or null when the allocation fails; returns out.
using KFactoryFunction = KObjectPtr& (*)(KObjectPtr& out, Script::KClass* cls, const char* name);

namespace Script {
// What a script class's factory slot points at.
struct KClassFactory {
  KFactoryFunction create = nullptr;
};
}  // namespace Script

struct KFactoryNode {
  const char* className = nullptr;  // not copied: constant text
  Script::KClassFactory factory;
};

// Appends an empty node at the tail of the registry; the caller fills it in.
KFactoryNode* AddClassFactory();
void AddClassFactory(const char* className, KFactoryFunction factory);

// Creates an object of the class through the nearest factory up its chain,
// constructed with the class that was asked for; null without a factory.
KObjectPtr CreateObject(Script::KClass* cls, const char* name = nullptr);

// The highest native index that the application's natives will take. Called
// while the classes are registered; LoadScripts refuses a program that
// declares fewer externals, so no native lands outside the table.
void RequireNativeIndex(std::uint32_t index);

// The scripting start-up: registerClasses fills the registry, the program is
// loaded, the registry is bound to the program's classes by name, then
// registerNatives fills the natives table. False with lastError 1 when the
// program does not load.
bool LoadScripts(const std::function<void()>& registerClasses, const std::function<void()>& registerNatives);

// The factory every native class uses: memory from the engine allocator, and
// back to it when the constructor throws.
template <class T>
KObjectPtr& MakeNativeObject(KObjectPtr& out, Script::KClass* cls, const char* name) {
  out = MakeManaged<T>(cls, name);
  return out;
}

// The base application's classes: "ClassObject".
void RegisterBaseClassFactories();

}  // namespace KEngine
