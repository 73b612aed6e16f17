// Helpers of the virtual machine tests: a class whose function 0 holds the
// code under test, and a thread of it.
#pragma once
#include <bit>
#include <cmath>

#include "ScriptTestSupport.h"

namespace script_test {

class VmTest : public ScriptTest {
 protected:
  // Adds class `name` whose function `slot` starts at the next instruction.
  std::uint32_t AddClass(const char* name, std::uint32_t dataSize = 128, std::uint32_t frameSize = 64,
                         std::uint32_t slot = 0) {
    ClassDesc c;
    c.name = name;
    c.dataSize = dataSize;
    c.AddFunc("Run", slot, b.code.Here(), frameSize);
    return b.AddClass(c);
  }

  // Adds class `name` that starts in state 1, whose code begins at the next instruction.
  std::uint32_t AddStateClass(const char* name, std::uint32_t dataSize = 16, std::uint32_t frameSize = 0) {
    ClassDesc c;
    c.name = name;
    c.dataSize = dataSize;
    c.AddState(StateDesc{"Run", 1, b.code.Here(), frameSize, {}});
    c.initialState = 1;
    return b.AddClass(c);
  }

  KUnknownPtr<KThread> Spawn(const char* name) {
    KClass* c = KClass::Find(name);
    EXPECT_NE(c, nullptr) << name;
    return c ? KThread::Create(c, nullptr) : KUnknownPtr<KThread>();
  }

  // Loads, creates a thread of `name` and calls its function at `slot` from native code.
  KUnknownPtr<KThread> LoadAndRun(const char* name = "T", std::int32_t slot = 0) {
    EXPECT_TRUE(Load(b)) << LogText() << Disassemble(b.code.Code());
    KUnknownPtr<KThread> t = Spawn(name);
    if (t) {
      EXPECT_TRUE(t->CallFunction(slot));
    }
    return t;
  }

  static std::int32_t I(const KUnknownPtr<KThread>& t, std::uint32_t offset) { return IntAt(t->instance + offset); }
  static float F(const KUnknownPtr<KThread>& t, std::uint32_t offset) { return FloatAt(t->instance + offset); }

  ProgramBuilder b;
};

}  // namespace script_test
