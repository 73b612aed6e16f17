#pragma once
// A small compiled program with classes of every variable kind, a scratch
// working folder with its own log, and helpers the object tests share.

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "fixtures/fs/PakWriter.h"
#include "fixtures/fs/ScratchFolder.h"
#include "fixture/TextObjectWriter.h"
#include "fixture/ThingProgram.h"
#include "kengine/core/Log.h"
#include "kengine/core/ScriptAddress.h"
#include "kengine/fs/File.h"
#include "kengine/object/Factory.h"
#include "kengine/object/KArchive.h"
#include "kengine/object/KObject.h"
#include "kengine/script/Program.h"
#include "kengine/script/Thread.h"
#include "support/script/ProgramBuilder.h"

namespace objtest {

using namespace fixture::script;
using KEngine::KObject;
using KEngine::KObjectPtr;
using KEngine::KString;
namespace Script = KEngine::Script;

using fixture::object::kBoxSize;
using fixture::object::kConstructCount;
using fixture::object::kExitCount;
using fixture::object::thing;
inline ProgramBuilder MakeProgram() { return fixture::object::MakeThingProgram(); }

// Each test gets a fresh folder, log and program, and "ClassObject" bound.
class ObjectWorld : public ::testing::Test {
 public:
  void SetUp() override {
    KEngine::StartLog((folder.Path() / "test.log").c_str());
    ASSERT_TRUE(LoadProgram(MakeProgram()));
  }
  void TearDown() override {
    objects.clear();
    KObject::FreePrefabs();
    Script::program.Reset();
  }

  bool LoadProgram(ProgramBuilder b) {
    const std::vector<std::uint8_t> bytes = b.Build();
    Script::program.Reset();
    if (!Script::LoadProgramFromMemory(bytes)) return false;
    BindFactory("ClassObject", &KEngine::MakeNativeObject<KEngine::ClassObject>);
    return true;
  }
  static void BindFactory(const char* className, KEngine::KFactoryFunction factory) {
    static std::deque<KEngine::Script::KClassFactory> factories;
    auto& f = factories.emplace_back();
    f.create = factory;
    if (Script::KClass* cls = Script::KClass::Find(className)) cls->nativeFactory = &f;
  }

  // Reads "Thing \"t\" { body }" and returns the object.
  KObjectPtr ReadThing(const std::string& body) {
    KEngine::KMemoryFile file;
    const std::string text = "Thing \"t\" {\n" + body + "\n}\n";
    file.OpenWrite(0);
    file.Write(text.data(), static_cast<std::int64_t>(text.size()));
    file.Seek(0);
    KEngine::KArchive archive(file);
    return Keep(archive.ReadObject());
  }
  // The variable's text as the object writer writes it (CR LF line ends).
  static std::string WriteText(const KObjectPtr& o, const KObjectPtr& defaults = {}) {
    KEngine::KMemoryFile file;
    file.OpenWrite(0);
    Script::KThread::WriteVariables(o->Instance().Get(), file,
                                    defaults ? defaults->Instance() : KEngine::KUnknownPtr<Script::KThread>());
    std::string text(static_cast<std::size_t>(file.Size()), '\0');
    file.Seek(0);
    file.Read(text.data(), file.Size());
    return text;
  }
  static std::byte* Element(const KObjectPtr& o, std::uint32_t arrayOffset, std::uint32_t i, std::uint32_t size) {
    return KEngine::ToHostAs<std::byte>(Get<KEngine::ScriptWord>(o, arrayOffset)) + std::size_t{i} * size;
  }
  static std::uint32_t Count(const KObjectPtr& o, std::uint32_t arrayOffset) {
    return Script::ScriptArrayCount(Data(o) + arrayOffset);
  }
  static std::string Label(const KObjectPtr& o) {
    return KEngine::ToHostAs<KString>(Get<KEngine::ScriptWord>(o, thing.label))->c_str();
  }
  // Writes a file into the scratch folder.
  void WriteFile(const char* path, const std::string& text) { fixture::WriteDataFile(folder.Path(), path, text); }

  // The log file appears with the first message.
  std::string LogText() const {
    const auto path = folder.Path() / "test.log";
    return std::filesystem::exists(path) ? fixtures::ReadFileBytes(path) : std::string();
  }
  // Keeps the object until the test ends and destroys its tree then.
  KObjectPtr Keep(KObjectPtr object) {
    if (object) objects.push_back(Owned{object});
    return object;
  }
  KObjectPtr Make(const char* className, const char* name) {
    KObjectPtr o = KEngine::CreateObjectByClassName(className);
    if (o) o->SetName(name);
    return Keep(o);
  }
  static std::byte* Data(const KObjectPtr& o) { return o->Instance()->instance; }
  template <class T>
  static T Get(const KObjectPtr& o, std::uint32_t offset) {
    return KEngine::LoadWord<T>(Data(o) + offset);
  }
  template <class T>
  static void Set(const KObjectPtr& o, std::uint32_t offset, T value) {
    KEngine::StoreWord<T>(Data(o) + offset, value);
  }
  static std::int32_t Global(std::uint32_t offset) {
    return KEngine::LoadWord<std::int32_t>(Script::program.programThread->instance + offset);
  }

  // Destroys the tree when the test ends: trees hold themselves through
  // parent links, so releasing the handle alone would not free them.
  struct Owned {
    KObjectPtr object;
    Owned(KObjectPtr o) : object(std::move(o)) {}
    Owned(Owned&&) = default;
    Owned& operator=(Owned&&) = default;
    ~Owned() {
      if (object) KEngine::Destroy(object.Get());
    }
  };

  fixtures::ScratchFolder folder;
  std::vector<Owned> objects;
};

}  // namespace objtest
