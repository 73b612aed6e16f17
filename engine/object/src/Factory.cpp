/*
 * Connects script classes to the native code that builds them. Registration only collects names
 * and functions in a list; LoadScripts later hands the address of a node's factory to the class of
 * that name, and CreateObject asks the class, not the list.
 */
#include "kengine/object/Factory.h"

#include <deque>

#include "ScriptGlue.h"
#include "kengine/core/Log.h"

namespace KEngine {
namespace {

// Registration order matters: a name registered twice ends bound to the last.
// Nodes never move once added.
std::deque<KFactoryNode>& Registry() {
  static std::deque<KFactoryNode> registry;
  return registry;
}

// Per LoadScripts call: the registration that precedes the load raises it.
std::uint32_t requiredNativeIndex = Script::kHighestBasicNative;

}  // namespace

KFactoryNode* AddClassFactory() { return &Registry().emplace_back(); }

void AddClassFactory(const char* className, KFactoryFunction factory) {
  KFactoryNode* node = AddClassFactory();
  node->className = className;
  node->factory.create = factory;
}

KObjectPtr CreateObject(Script::KClass* cls, const char* name) {
  for (Script::KClass* c = cls; c; c = glue::BaseOf(c)) {
    if (KFactoryFunction factory = glue::FactoryOf(c)) {
      KObjectPtr out;
      // Passes cls, not c: a script subclass without a factory of its own is built by its
      // ancestor's function but with the class that was requested.
      factory(out, cls, name);
      return out;
    }
  }
  return {};
}

KObjectPtr CreateObjectByClassName(std::string_view className) {
  Script::KClass* cls = glue::FindClass(className);
  return cls ? CreateObject(cls) : KObjectPtr();
}

KObjectPtr CreateObjectByClassName(const char* className) {
  return CreateObjectByClassName(std::string_view(className ? className : ""));
}

void RequireNativeIndex(std::uint32_t index) {
  if (index > requiredNativeIndex) requiredNativeIndex = index;
}

bool LoadScripts(const std::function<void()>& registerClasses, const std::function<void()>& registerNatives) {
  // Reset before registerClasses runs, because that is where RequireNativeIndex raises it; a limit
  // left by an earlier load would otherwise carry over.
  requiredNativeIndex = Script::kHighestBasicNative;
  if (registerClasses) registerClasses();
  if (!glue::LoadProgram(requiredNativeIndex)) {
    lastError = 1;
    return false;
  }
  for (const KFactoryNode& node : Registry()) {
    // A node from the bare AddClassFactory() has no name until its caller sets one.
    if (!node.className) continue;
    if (Script::KClass* cls = glue::FindClass(node.className)) glue::SetFactory(cls, &node.factory);
  }
  if (registerNatives) registerNatives();
  lastError = 0;
  return true;
}

void RegisterBaseClassFactories() { AddClassFactory("ClassObject", &MakeNativeObject<ClassObject>); }

}  // namespace KEngine
