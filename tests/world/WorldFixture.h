/*
 * Gives each world test a loaded script program and a log of its own, and lets the test build
 * entities and read or write their instance data by byte offset. SetUp starts the log and calls
 * Load, which replaces the program and binds the native factories. Make and MakePart then create
 * objects by class name and hold them in kept, which TearDown empties before it resets the
 * program.
 */
#pragma once
// A fresh program with "ClassEntity", a scratch log, the entity natives bound
// and an empty entity list for every test.

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>

#include "fixture/EntityProgram.h"
#include "fixtures/fs/PakWriter.h"
#include "fixtures/fs/ScratchFolder.h"
#include "kengine/core/Log.h"
#include "kengine/object/Factory.h"
#include "kengine/script/Program.h"
#include "kengine/script/Thread.h"
#include "kengine/world/EntityList.h"
#include "kengine/world/SceneTree.h"

namespace worldtest {

using namespace KEngine;
using fixture::world::entity;

class WorldFixture : public ::testing::Test {
 public:
  void SetUp() override {
    StartLog((folder.Path() / "test.log").c_str());
    Load(fixture::world::MakeEntityProgram());
  }
  // The loop also covers objects that are not entities. Objects go before the program, because
  // their classes come from it.
  void TearDown() override {
    DestroyAllEntities();
    for (KObjectPtr& o : kept)
      if (o) KEngine::Destroy(o.Get());
    kept.clear();
    Script::program.Reset();
    KEntity::ForgetProgram();
    depthScale = 1.0f;
    parallaxOrigin = {};
  }

  // A test may call this again to swap in another program. The ASSERT leaves only Load itself, so
  // after a failed load nothing is bound but the caller runs on.
  void Load(fixture::script::ProgramBuilder b) {
    const std::vector<std::uint8_t> bytes = b.Build();
    Script::program.Reset();
    KEntity::ForgetProgram();
    ASSERT_TRUE(Script::LoadProgramFromMemory(bytes));
    Bind("ClassObject", &MakeNativeObject<ClassObject>);
    Bind("ClassEntity", &MakeNativeObject<KEntity>);
    RegisterEntityNatives();
  }
  static void Bind(const char* className, KFactoryFunction factory) {
    // A deque keeps the addresses of earlier elements valid as it grows, and each bound class
    // holds a pointer to its factory. Being static, the factories outlive the single test.
    static std::deque<Script::KClassFactory> factories;
    auto& f = factories.emplace_back();
    f.create = factory;
    if (Script::KClass* cls = Script::KClass::Find(className)) cls->nativeFactory = &f;
  }

  // A new entity (or object) of the class at the given position; not yet initialised.
  KEntityPtr Make(const char* className, const char* name, KVec3 at = {}) {
    KObjectPtr o = CreateObjectByClassName(className);
    if (!o) return {};
    o->SetName(name);
    KEntityPtr e(KEntity::From(o.Get()));
    if (e) SetVec3(*e, entity.position, at);
    // Kept even when the object is no entity and e is null, so that TearDown can still destroy it.
    kept.push_back(o);
    return e;
  }
  KObjectPtr MakePart(const char* name) {
    KObjectPtr o = CreateObjectByClassName("Part");
    o->SetName(name);
    kept.push_back(o);
    return o;
  }

  static std::byte* Data(const KObject& o) { return o.Instance()->instance; }
  // The offset counts bytes from the start of the instance data and must leave room for the whole
  // vector.
  static void SetVec3(const KObject& o, std::uint32_t at, KVec3 v) { std::memcpy(Data(o) + at, &v, sizeof v); }
  static KVec3 GetVec3(const KObject& o, std::uint32_t at) {
    KVec3 v;
    std::memcpy(&v, Data(o) + at, sizeof v);
    return v;
  }
  static std::int32_t Int(const KObject& o, std::uint32_t at) { return LoadWord<std::int32_t>(Data(o) + at); }
  static void SetInt(const KObject& o, std::uint32_t at, std::int32_t v) { StoreWord(Data(o) + at, v); }
  // The word at this offset refers to a string object: the text is assigned into that object and
  // the word stays as it is.
  static void SetString(const KObject& o, std::uint32_t at, const char* text) {
    ToHostAs<KString>(LoadWord<ScriptWord>(Data(o) + at))->Assign(KString(text));
  }
  static std::int32_t Global(std::uint32_t at) {
    return LoadWord<std::int32_t>(Script::program.programThread->instance + at);
  }
  // Calls a function of the object's script class, as an event would.
  static void Call(const KObject& o, std::uint32_t slot) { ASSERT_TRUE(o.Instance()->CallFunction(slot)); }
  // The script reference held in "Ref".
  static ScriptWord Ref(const KObject& o) { return LoadWord<ScriptWord>(Data(o) + entity.ref); }
  static ScriptWord ReferenceOf(const KObject& o) { return ToScript(Data(o)); }

  std::string LogText() const {
    const auto path = folder.Path() / "test.log";
    return std::filesystem::exists(path) ? fixtures::ReadFileBytes(path) : std::string();
  }
  // The raw pointers hold no reference, so they are good only while the entities live.
  std::vector<KEntity*> ListOrder() const {
    std::vector<KEntity*> order;
    for (KEntityPtr e = KEntityList.Head(); e; KEntityListType::Advance(e)) order.push_back(e.Get());
    return order;
  }

  fixtures::ScratchFolder folder;
  std::vector<KObjectPtr> kept;
};

}  // namespace worldtest
