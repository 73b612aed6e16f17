/*
 * Tests how natives called from compiled script code read string holders and a list of variants.
 * TellerProgram assembles a class whose Prepare makes the holders and whose Tell calls the natives
 * and then deletes the holders. In between, the test fills the list from C++, and the level hooks
 * turn what the natives pass on into lines of text in seen. Prepare must have run before FillList,
 * since a string variant copies the holder's word, and it must run again before another Tell.
 */
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "HeroWorld.h"
#include "game/level/GameNatives.h"
#include "kengine/script/Thread.h"
#include "kengine/script/Variable.h"
#include "support/script/ProgramBuilder.h"

namespace leveltest {
namespace {

using namespace fennicks::game;
using namespace fixture::script;

std::uint32_t prepareSlot = 0;
std::uint32_t tellSlot = 0;
std::uint32_t idAt = 0, wordAt = 0, listAt = 0;

// "Teller" makes string holders (Prepare), passes the id and an argument
// list to the HUD's text natives, then frees the holders itself, as compiled
// scripts do (Tell). The test fills the list between the two.
ProgramBuilder TellerProgram() {
  ProgramBuilder b = fixture::player::MakePlayerProgram();
  std::uint32_t entity = 0;
  for (std::uint32_t i = 0; i < b.classes.size(); ++i)
    if (b.classes[i].name == "ClassEntity") entity = i;
  // The builder returns a number for each string, which StringAssign later takes as an immediate
  // operand.
  const std::uint32_t id = b.String("HINT_JUMP");
  const std::uint32_t word = b.String("up");
  ClassDesc c;
  c.name = "Teller";
  c.base = entity;
  c.dataSize = b.Class(entity).dataSize;
  c.functionSlots = b.Class(entity).functionSlots;
  c.stateSlots = b.Class(entity).stateSlots;
  VarDesc v;
  v.type = TInt;
  v.name = "IdHolder";
  idAt = c.AddVar(v);
  v.name = "WordHolder";
  wordAt = c.AddVar(v);
  v.name = "ArgumentList";  // the array word the test fills
  listAt = c.AddVar(v);
  Assembler& a = b.code;
  // The first slot after the inherited ones, so that Prepare does not replace a function of the
  // base class; Tell takes the next.
  prepareSlot = c.functionSlots;
  c.AddFunc("Prepare", prepareSlot, a.Here());
  a.Emit(Op::NewString, Self(std::int32_t(idAt)));
  a.Emit(Op::StringAssign, Self(std::int32_t(idAt)), Imm(static_cast<std::int32_t>(id)));
  a.Emit(Op::NewString, Self(std::int32_t(wordAt)));
  a.Emit(Op::StringAssign, Self(std::int32_t(wordAt)), Imm(static_cast<std::int32_t>(word)));
  a.Return(0);
  tellSlot = prepareSlot + 1;
  c.AddFunc("Tell", tellSlot, a.Here());
  // The three natives run while both holders still exist, and the deletes come last. Moved up,
  // they would leave the natives reading freed strings.
  a.CallNative(310, {{Self(std::int32_t(idAt))}, {Self(std::int32_t(listAt))}});
  a.CallNative(314, {{Self(std::int32_t(idAt))}});
  a.CallNative(315, {{Self(std::int32_t(idAt))}});
  a.Emit(Op::DeleteString, Self(std::int32_t(idAt)));
  a.Emit(Op::DeleteString, Self(std::int32_t(wordAt)));
  a.Return(0);
  b.AddClass(c);
  return b;
}

// FillList writes these fields as four 4-byte words: kind at 0, the integer at 4, the float at 8
// and the string word at 12. The words are stored whatever the kind is, and the kind decides which
// one the native reads.
struct Variant {
  std::int32_t kind;
  std::int32_t i;
  float f;
  bool word;  // the string field names the "up" holder; else 0
};

class StringArgs : public HeroWorld {
 public:
  void SetUp() override {
    HeroWorld::SetUp();
    fixture::player::UnloadPlayerScripts();
    ASSERT_TRUE(fixture::player::LoadPlayerScripts(folder.Path(), TellerProgram()));
    RegisterLevelNatives();
    levelHooks().hudShowMessage = [this](const char* id, std::span<const MessageValue> values) {
      std::string line = std::string(id);
      for (const MessageValue& v : values) {
        switch (v.kind) {
          case MessageValue::kInt: line += "|i" + std::to_string(v.i); break;
          case MessageValue::kFloat: line += "|f" + std::to_string(v.f); break;
          case MessageValue::kString: line += "|s" + v.s; break;
        }
      }
      seen.push_back(line);
    };
    levelHooks().hudShowModalTip = [this](const char* id) { seen.push_back(std::string("modal ") + id); };
    levelHooks().hudShowTip = [this](const char* id) { seen.push_back(std::string("tip ") + id); };
    teller = KEngine::CreateObjectByClassName("Teller");
    ASSERT_TRUE(teller);
    teller->SetName("teller");
    teller->Init();
    // Prepare runs here so that a test begins with live holders whose words FillList can copy.
    ASSERT_TRUE(teller->Instance()->CallFunction(static_cast<std::int32_t>(prepareSlot)));
  }
  void TearDown() override {
    // The hooks hold a pointer to this fixture, and the teller's class belongs to the program that
    // the base TearDown unloads, so both go before that call.
    levelHooks() = {};
    if (teller) KEngine::Destroy(teller.Get());
    HeroWorld::TearDown();
  }

  std::byte* Var(std::uint32_t at) { return teller->Instance()->instance + at; }
  // Fills the list with 16-byte variants.
  void FillList(const std::vector<Variant>& variants) {
    ASSERT_TRUE(KEngine::Script::ResizeScriptArray(Var(listAt), std::int32_t(variants.size()), 16));
    // Taken after the resize, because the array word is what the resize sets up.
    auto* e = KEngine::ToHostAs<std::byte>(KEngine::LoadWord<KEngine::ScriptWord>(Var(listAt)));
    for (const Variant& v : variants) {
      KEngine::StoreWord(e, v.kind);
      KEngine::StoreWord(e + 4, v.i);
      KEngine::StoreWord(e + 8, v.f);
      KEngine::StoreWord(e + 12, v.word ? KEngine::LoadWord<KEngine::ScriptWord>(Var(wordAt)) : KEngine::ScriptWord(0));
      e += 16;
    }
  }
  // Returns only the lines of this call. Afterwards the holders are deleted, so a string word
  // still in the list no longer names a live string.
  std::vector<std::string> Tell() {
    seen.clear();
    EXPECT_TRUE(teller->Instance()->CallFunction(static_cast<std::int32_t>(tellSlot)));
    return seen;
  }
  void FreeList() { KEngine::Script::ResizeScriptArray(Var(listAt), 0, 16); }
  std::string LogText() const {
    std::ifstream in(folder.Path() / "test.log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  KEngine::KObjectPtr teller;
  std::vector<std::string> seen;
};

// The list is read variant by variant; each holder is read by the natives and
// freed once, by the script: the sanitizers catch a second free or a read
// after free.
TEST_F(StringArgs, TheMessageListIsReadAsVariantsAndTheHoldersAreLeftToTheScript) {
  // The fourth variant is a string with the word 0: it arrives as an empty string, and its 7 and
  // 1.0 are ignored. The third names the holder and gives "up".
  FillList({{0, 42, 0.0f, false}, {1, 0, 2.5f, false}, {2, 0, 0.0f, true}, {2, 7, 1.0f, false}});
  EXPECT_EQ(Tell(), (std::vector<std::string>{"HINT_JUMP|i42|f2.500000|sup|s", "modal HINT_JUMP", "tip HINT_JUMP"}));
  FreeList();
}

TEST_F(StringArgs, ABadListIsLoggedAndTheValuesBeforeTheFaultKept) {
  // In the second case the 5 is kept, kind 9 stops the reading, and the 6 after it is not
  // delivered. The log counts arguments from 1, so it speaks of argument 2. The message itself is
  // still shown in all three cases.
  struct Case {
    std::vector<Variant> list;
    bool corruptWord;  // the list word names no array
    std::string message;
    const char* logged;
  } cases[] = {
      {{}, false, "HINT_JUMP", nullptr},
      {{{0, 5, 0.0f, false}, {9, 0, 0.0f, false}, {0, 6, 0.0f, false}}, false, "HINT_JUMP|i5",
       "argument 2 has the unknown kind 9"},
      {{}, true, "HINT_JUMP", "the argument list is no array"},
  };
  for (const Case& c : cases) {
    if (!c.list.empty()) FillList(c.list);
    // The holder's word is a real script word that names a string and not an array, so the native
    // has to recognise the wrong kind of target.
    if (c.corruptWord) KEngine::StoreWord(Var(listAt), KEngine::LoadWord<KEngine::ScriptWord>(Var(wordAt)));
    const std::vector<std::string> seen = Tell();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0], c.message);
    if (c.logged) EXPECT_NE(LogText().find(c.logged), std::string::npos) << c.logged;
    // The word must be back to 0 before FreeList, which would otherwise resize a string holder,
    // already deleted by Tell, as if it were an array.
    if (c.corruptWord) KEngine::StoreWord(Var(listAt), KEngine::ScriptWord(0));
    FreeList();
    // Tell has deleted the holders, so the next case needs new ones.
    ASSERT_TRUE(teller->Instance()->CallFunction(static_cast<std::int32_t>(prepareSlot)));
  }
}

}  // namespace
}  // namespace leveltest
