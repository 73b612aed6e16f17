/*
 * Checks how native factories are tied to script classes and what happens when creation fails.
 * LoadScripts loads the program file, takes the registrations from its first callback and runs the
 * second only when the program has loaded.
 */
#include <fstream>

#include "ObjectWorld.h"

namespace objtest {
namespace {

class Factory : public ObjectWorld {};

// A second native class, to tell which factory made an object.
class Marked : public KEngine::ClassObject {
 public:
  using ClassObject::ClassObject;
};

struct Boom {};
class Throws : public KObject {
 public:
  Throws(Script::KClass* cls, const char* name) : KObject(cls, name) { throw Boom{}; }
};

TEST_F(Factory, LoadScriptsBindsTheRegistryByNameLastRegistrationWinning) {
  // Drops the program that SetUp loaded, so the classes come from the file written below.
  Script::program.Reset();
  const std::vector<std::uint8_t> bytes = MakeProgram().Build();
  std::ofstream(folder.Path() / "Scripts.prg", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bool natives = false;
  const bool ok = KEngine::LoadScripts(
      [] {
        KEngine::RegisterBaseClassFactories();
        KEngine::AddClassFactory("Part", &KEngine::MakeNativeObject<KEngine::ClassObject>);
        KEngine::AddClassFactory("Part", &KEngine::MakeNativeObject<Marked>);
        // A name the program does not have is passed over: loading succeeds and the log stays
        // empty.
        KEngine::AddClassFactory("NotInTheProgram", &KEngine::MakeNativeObject<Marked>);
      },
      [&] { natives = true; });
  ASSERT_TRUE(ok);
  EXPECT_TRUE(natives);
  EXPECT_EQ(KEngine::lastError, 0);
  KObjectPtr part = Make("Part", "p");
  EXPECT_NE(dynamic_cast<Marked*>(part.Get()), nullptr);
  KObjectPtr thingObject = Make("Thing", "t");
  ASSERT_TRUE(thingObject);
  // "Thing" has no registration of its own here and does not pick up the one made for "Part".
  EXPECT_EQ(dynamic_cast<Marked*>(thingObject.Get()), nullptr);
  EXPECT_EQ(LogText(), "");
}

TEST_F(Factory, AProgramThatDoesNotLoadRegistersNoNatives) {
  Script::program.Reset();
  bool natives = false;
  // The scratch folder holds no program file, so loading fails.
  EXPECT_FALSE(KEngine::LoadScripts(nullptr, [&] { natives = true; }));
  EXPECT_FALSE(natives);
  EXPECT_EQ(KEngine::lastError, 1);
}

TEST_F(Factory, AThrowingConstructorGivesItsMemoryBackToTheEngineAllocator) {
  const std::uint32_t frees = KEngine::defaultAllocator.frees;
  KObjectPtr out;
  EXPECT_THROW(KEngine::MakeNativeObject<Throws>(out, nullptr, "x"), Boom);
  // The constructor threw after the memory was taken; exactly one free shows it was returned, and
  // the handle stays empty.
  EXPECT_EQ(KEngine::defaultAllocator.frees, frees + 1);
  EXPECT_FALSE(out);
}

}  // namespace
}  // namespace objtest
