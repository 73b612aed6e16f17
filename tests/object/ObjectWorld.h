#pragma once
// A small compiled program with classes of every variable kind, a scratch
// working folder with its own log, and helpers the object tests share.

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fixture/ScratchFolder.h"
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

// Offsets of the variables of "Thing", filled when the program is built.
struct ThingLayout {
  std::uint32_t flag, count, speed, label, mode, box, target, pos, dir, color, fixed, dyn, boxes, part, shortArr;
  std::uint32_t size;
};
inline ThingLayout thing;
// Globals of the program class.
inline constexpr std::uint32_t kExitCount = 4;
inline constexpr std::uint32_t kConstructCount = 8;
// Struct "Box": Width int @0, Size vec2 @4, Tags int[2] @12.
inline constexpr std::uint32_t kBoxSize = 20;

// Classes: 1 ClassObject, 2 Thing (every kind), 3 SubThing (no factory of its
// own), 4 Bare (no factory anywhere), 5 Part.
inline ProgramBuilder MakeProgram() {
  ProgramBuilder b;
  Assembler& a = b.code;
  ClassDesc& prog = b.Program();
  prog.dataSize = 12;
  // Resize functions: (address of the array variable, new count).
  auto resize = [&](const std::string& name, std::uint32_t slot, std::int32_t elementSize) {
    prog.AddFunc(name, slot, a.Here());
    a.Emit(Op::ArrayResize, Ind(Assembler::ArgFromEnd(2)), Assembler::ArgFromEnd(1), Imm(elementSize));
    a.Return(8);
  };
  resize("ResizeInts", 0, 4);
  resize("ResizeBoxes", 1, static_cast<std::int32_t>(kBoxSize));
  // A resize function that leaves the array as it is.
  prog.AddFunc("KeepSize", 2, a.Here());
  a.Return(8);

  const std::uint32_t boxStruct = b.AddStruct(StructDesc{
      "Box", {{"Width", TInt, 0, 1, -1, 0}, {"Size", TVec2, 0, 1, -1, 4}, {"Tags", TInt, 0, 2, -1, 12}}});
  const std::uint32_t modeEnum = b.AddEnum(EnumDesc{"EMode", {"Idle", "Run", "Jump"}});

  ClassDesc object;
  object.name = "ClassObject";
  const std::uint32_t objectIndex = b.AddClass(object);

  ClassDesc t;
  t.name = "Thing";
  t.base = objectIndex;
  auto var = [&](const char* name, std::uint8_t type, std::uint32_t count = 1, std::uint32_t typeIndex = 0,
                 std::int32_t resizeSlot = -1, std::uint32_t elementSize = 4) {
    VarDesc v;
    v.name = name;
    v.type = type;
    v.count = count;
    v.typeIndex = typeIndex;
    v.resizeSlot = resizeSlot;
    v.saved = true;
    return t.AddVar(v, elementSize);
  };
  thing.flag = var("Flag", TBool);
  thing.count = var("Count", TInt);
  thing.speed = var("Speed", TFloat);
  thing.label = var("Label", TString);
  thing.mode = var("Mode", TEnum, 1, modeEnum);
  thing.box = var("Box", TStruct, 1, boxStruct, -1, kBoxSize);
  thing.target = var("Target", TObject);
  thing.pos = var("Pos", TVec2);
  thing.dir = var("Dir", TVec3);
  thing.color = var("Color", TVec4);
  thing.fixed = var("Fixed", TInt, 4);
  thing.dyn = var("Dyn", TInt, 0, 0, 0);
  thing.boxes = var("Boxes", TStruct, 0, boxStruct, 1, kBoxSize);
  thing.part = var("Part", TInt);
  thing.shortArr = var("Short", TInt, 0, 0, 2);
  thing.size = t.dataSize;
  // Constructor: the string holder, and a count of constructions.
  t.constructor = static_cast<std::int32_t>(t.AddFunc("Construct", 1, a.Here()));
  a.Emit(Op::NewString, Self(static_cast<std::int32_t>(thing.label)));
  a.Emit(Op::IAdd, Global(kConstructCount), Global(kConstructCount), Imm(1));
  a.Return(0);
  t.exitFunction = static_cast<std::int32_t>(t.AddFunc("Exit", 2, a.Here()));
  a.Emit(Op::IAdd, Global(kExitCount), Global(kExitCount), Imm(1));
  a.Return(0);
  const std::uint32_t thingIndex = b.AddClass(t);

  ClassDesc sub = t;
  sub.name = "SubThing";
  sub.base = thingIndex;
  sub.vars.clear();
  sub.funcs.clear();
  b.AddClass(sub);

  ClassDesc bare;
  bare.name = "Bare";
  b.AddClass(bare);

  ClassDesc part;
  part.name = "Part";
  part.base = objectIndex;
  b.AddClass(part);
  return b;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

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
  void WriteFile(const char* path, const std::string& text) { folder.Write(path, text); }

  std::string LogText() const { return ReadFile((folder.Path() / "test.log").string()); }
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

  fixture::ScratchFolder folder;
  std::vector<Owned> objects;
};

}  // namespace objtest
