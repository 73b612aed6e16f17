// Resizing a script's dynamic array from native code through the program's
// resize function, as the game's accessors do.
#include "LevelWorld.h"
#include "fixture/sprite/SpriteProgram.h"
#include "kengine/core/Vector.h"
#include "kengine/object/ScriptArrays.h"
#include "kengine/script/Program.h"

namespace leveltest {
namespace {

using fixture::sprite::spriteVars;
using ScriptArraysTest = LevelWorld;

TEST_F(ScriptArraysTest, ResizeRunsTheProgramsFunctionOnTheArray) {
  ASSERT_TRUE(LoadLevelScripts());
  KObjectPtr s = Caller("Scripted");
  ASSERT_TRUE(s);
  const int slot = s->Class()->GetVarSetSize("CompoundBV");
  std::byte* array = Data(*s) + spriteVars.compound;
  ASSERT_TRUE(ResizeScriptArray(array, 3, slot));
  EXPECT_EQ(ScriptArrayLength(LoadWord<ScriptWord>(array)), 3u);
  // The program's function gave every new record its tag holder (at byte 24).
  const std::byte* first = ToHostAs<std::byte>(LoadWord<ScriptWord>(array));
  for (int i = 0; i < 3; ++i) EXPECT_NE(LoadWord<ScriptWord>(first + 28 * i + 24), 0u) << i;
  ASSERT_TRUE(ResizeScriptArray(array, 1, slot));
  EXPECT_EQ(ScriptArrayLength(LoadWord<ScriptWord>(array)), 1u);

  // Refused without running anything: no such function, or no script memory.
  std::byte outside[4] = {};
  const std::uint32_t top = Script::program.programThread->stack->Top();
  EXPECT_FALSE(ResizeScriptArray(array, 5, 999));
  EXPECT_FALSE(ResizeScriptArray(array, 5, -1));
  EXPECT_FALSE(ResizeScriptArray(outside, 5, slot));
  EXPECT_EQ(Script::program.programThread->stack->Top(), top);
  EXPECT_EQ(ScriptArrayLength(LoadWord<ScriptWord>(array)), 1u);
  EXPECT_NE(LogText().find("ResizeScriptArray(): no resize function 999"), std::string::npos);
}

}  // namespace
}  // namespace leveltest
