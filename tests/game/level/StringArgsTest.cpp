#include <string>
#include <vector>

#include "HeroWorld.h"
#include "game/level/GameNatives.h"
#include "kengine/script/Thread.h"
#include "support/script/ProgramBuilder.h"

namespace leveltest {
namespace {

using namespace fennicks::game;
using namespace fixture::script;

std::uint32_t tellSlot = 0;

// "Teller" makes two string holders, passes them to the HUD's text natives,
// then frees them itself, as compiled scripts do.
ProgramBuilder TellerProgram() {
  ProgramBuilder b = fixture::player::MakePlayerProgram();
  std::uint32_t entity = 0;
  for (std::uint32_t i = 0; i < b.classes.size(); ++i)
    if (b.classes[i].name == "ClassEntity") entity = i;
  const std::uint32_t id = b.String("HINT_JUMP");
  const std::uint32_t args = b.String("3;up");
  ClassDesc c;
  c.name = "Teller";
  c.base = entity;
  c.dataSize = b.Class(entity).dataSize;
  c.functionSlots = b.Class(entity).functionSlots;
  c.stateSlots = b.Class(entity).stateSlots;
  VarDesc v;
  v.type = TInt;
  v.name = "IdHolder";
  const auto idAt = static_cast<std::int32_t>(c.AddVar(v));
  v.name = "ArgsHolder";
  const auto argsAt = static_cast<std::int32_t>(c.AddVar(v));
  Assembler& a = b.code;
  tellSlot = c.functionSlots;
  c.AddFunc("Tell", tellSlot, a.Here());
  a.Emit(Op::NewString, Self(idAt));
  a.Emit(Op::StringAssign, Self(idAt), Imm(static_cast<std::int32_t>(id)));
  a.Emit(Op::NewString, Self(argsAt));
  a.Emit(Op::StringAssign, Self(argsAt), Imm(static_cast<std::int32_t>(args)));
  a.CallNative(310, {{Self(idAt)}, {Self(argsAt)}});
  a.CallNative(314, {{Self(idAt)}});
  a.CallNative(315, {{Self(idAt)}});
  a.Emit(Op::DeleteString, Self(idAt));
  a.Emit(Op::DeleteString, Self(argsAt));
  a.Return(0);
  b.AddClass(c);
  return b;
}

// Each holder is read by the natives and freed once, by the script: the
// sanitizers catch a second free or a read after free.
TEST_F(HeroWorld, TextNativesReadTheHoldersAndLeaveThemToTheScript) {
  fixture::player::UnloadPlayerScripts();
  ASSERT_TRUE(fixture::player::LoadPlayerScripts(folder.Path(), TellerProgram()));
  RegisterLevelNatives();
  std::vector<std::string> seen;
  levelHooks().hudShowMessage = [&](const char* id, const char* args) { seen.push_back(std::string(id) + "|" + args); };
  levelHooks().hudShowModalTip = [&](const char* id) { seen.push_back(std::string("modal ") + id); };
  levelHooks().hudShowTip = [&](const char* id) { seen.push_back(std::string("tip ") + id); };
  KEngine::KObjectPtr teller = KEngine::CreateObjectByClassName("Teller");
  ASSERT_TRUE(teller);
  teller->SetName("teller");
  teller->Init();
  EXPECT_TRUE(teller->Instance()->CallFunction(static_cast<std::int32_t>(tellSlot)));
  levelHooks() = {};
  EXPECT_EQ(seen, (std::vector<std::string>{"HINT_JUMP|3;up", "modal HINT_JUMP", "tip HINT_JUMP"}));
  KEngine::Destroy(teller.Get());
}

}  // namespace
}  // namespace leveltest
