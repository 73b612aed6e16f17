// Object references are script data: whatever script code does with them
// (a reference to itself, a cycle, a copy made without its count and released
// twice), the engine frees each thread once, at the right time, and every
// case runs to shutdown with the arena back where it was.
#include "VmTestSupport.h"

namespace script_test {
namespace {

constexpr const char* kRefused = "that holds no count; refused.\n";

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class ReferenceTest : public VmTest {
 protected:
  // Shuts the scripts down and drops the program: every block the program
  // and its threads took must be back.
  void ExpectAllFreedAfterShutdown() {
    ShutdownScripts();
    program.Reset();
    EXPECT_EQ(ScriptArena::GetStats().liveBlocks, liveBefore);
  }
  std::uint64_t liveBefore = ScriptArena::GetStats().liveBlocks;
};

// The program object keeps a reference to itself in a variable, counted
// (assign reference) or copied without its count (move).
TEST_F(ReferenceTest, ProgramObjectReferringToItselfIsFreedOnceAtShutdown) {
  for (Op copy : {Op::AssignRef, Op::Move}) {
    SCOPED_TRACE(copy == Op::Move ? "move" : "assign");
    program.Reset();
    b = ProgramBuilder();
    ClassDesc& p = b.Program();
    p.AddVar({"Me", TObject});  // 4
    p.AddFunc("Init", 1, b.code.Here());
    p.constructor = 1;
    b.code.Emit(copy, Self(4), Self(0));
    b.code.Return(0);
    std::size_t before = LogText().size();
    ASSERT_TRUE(Load(b));
    KThread* thread = program.programThread.Get();
    EXPECT_EQ(thread->RefCount(), copy == Op::Move ? 1 : 2);
    ExpectAllFreedAfterShutdown();
    // Only the release of the uncounted copy is refused, and said once.
    EXPECT_EQ(Count(LogText().substr(before), kRefused), copy == Op::Move ? 1u : 0u) << LogText();
  }
}

// A thread destroyed by its last handle with a reference to itself that was
// never counted does not release itself from its own destructor.
TEST_F(ReferenceTest, UncountedSelfReferenceAtDestruction) {
  AddClass("T", 4);
  b.classes.back().AddVar({"Me", TObject});  // 4
  b.code.Emit(Op::Move, Self(4), Self(0));
  b.code.Return(0);
  auto t = LoadAndRun();
  ASSERT_TRUE(t);
  EXPECT_EQ(static_cast<ScriptWord>(I(t, 4)), ToScript(t->instance));
  t.Reset();
  ExpectAllFreedAfterShutdown();
}

// Two objects that refer to each other (and the program to one of them) are
// both freed once their owners end them, in either order.
TEST_F(ReferenceTest, CycleBetweenTwoThreadsIsFreed) {
  for (bool firstEndsFirst : {true, false}) {
    SCOPED_TRACE(firstEndsFirst);
    program.Reset();
    b = ProgramBuilder();
    b.Program().AddVar({"Last", TObject});  // 4
    ClassDesc t;
    t.name = "T";
    t.AddVar({"Other", TObject});  // 4
    // The constructor links to the program's last object and becomes it.
    t.AddFunc("Init", 1, b.code.Here());
    t.constructor = 1;
    b.code.Emit(Op::AssignRef, Self(4), Global(4));
    b.code.Emit(Op::AssignRef, Global(4), Self(0));
    b.code.Return(0);
    // Close: link to the program's last object, whoever was linked before.
    t.AddFunc("Close", 0, b.code.Here());
    b.code.Emit(Op::AssignRef, Self(4), Global(4));
    b.code.Return(0);
    b.AddClass(t);
    ASSERT_TRUE(Load(b));
    auto first = Spawn("T");
    auto second = Spawn("T");
    ASSERT_TRUE(first->CallFunction(0));
    EXPECT_EQ(static_cast<ScriptWord>(I(first, 4)), ToScript(second->instance));
    EXPECT_EQ(static_cast<ScriptWord>(I(second, 4)), ToScript(first->instance));
    EXPECT_EQ(first->RefCount(), 2);   // the handle, second's reference
    EXPECT_EQ(second->RefCount(), 3);  // the handle, first's and the program's references
    // What the owners' destruction does: end the instance, drop the handle.
    KUnknownPtr<KThread>& a = firstEndsFirst ? first : second;
    KUnknownPtr<KThread>& z = firstEndsFirst ? second : first;
    a->RunExitAndSuspend();
    a.Reset();
    z->RunExitAndSuspend();
    z.Reset();
    ExpectAllFreedAfterShutdown();
  }
}

// A reference copied with a plain move carries no count. Releasing both the
// original and the copy gives back only the one count the script took: the
// engine's own handle keeps the target, and the refusal is said once.
TEST_F(ReferenceTest, CopyWithoutCountReleasedTwiceLeavesTheHandlesCount) {
  b.Program().AddVar({"Target", TObject});  // 4
  AddClass("T", 4);
  b.classes.back().AddVar({"A", TObject});  // 4
  b.classes.back().AddVar({"B", TObject});  // 8
  b.code.Emit(Op::AssignRef, Self(4), Global(4));
  b.code.Emit(Op::Move, Self(8), Self(4));
  b.code.Emit(Op::ReleaseRef, Self(4));
  b.code.Emit(Op::ReleaseRef, Self(8));
  b.code.Emit(Op::Move, Self(8), Global(4));
  b.code.Emit(Op::ReleaseRef, Self(8));  // refused again, not logged again
  b.code.Return(0);
  ClassDesc target;
  target.name = "Target";
  b.AddClass(target);
  ASSERT_TRUE(Load(b));
  auto victim = Spawn("Target");
  // The program holds the target without a count of its own.
  StoreWord<ScriptWord>(program.programThread->instance + 4, ToScript(victim->instance));
  std::size_t before = LogText().size();
  auto t = Spawn("T");
  ASSERT_TRUE(t->CallFunction(0));
  EXPECT_EQ(victim->RefCount(), 1);
  EXPECT_TRUE(victim.IsAlive());
  EXPECT_EQ(Count(LogText().substr(before), kRefused), 1u) << LogText();
  EXPECT_NE(LogText().find("Error: Release of a script reference to class 'Target' that holds no count"),
            std::string::npos);
  StoreWord<ScriptWord>(program.programThread->instance + 4, 0);
  victim.Reset();
  t.Reset();
  ExpectAllFreedAfterShutdown();
}

// When the count the script took was the last one, the target goes with it;
// a copy released afterwards names nothing and halts the thread that tries.
TEST_F(ReferenceTest, CopyReleasedAfterTheLastCountHaltsTheThread) {
  b.Program().AddVar({"Target", TObject});  // 4
  AddStateClass("T", 4);
  b.classes.back().AddVar({"Copy", TObject});  // 4
  b.code.Emit(Op::Move, Self(4), Global(4));
  b.code.Emit(Op::ReleaseRef, Global(4));  // the last count: the target is freed
  b.code.Emit(Op::ReleaseRef, Self(4));
  b.code.Return(0);
  ClassDesc target;
  target.name = "Target";
  b.AddClass(target);
  ASSERT_TRUE(Load(b));
  {
    auto victim = Spawn("Target");
    ScriptWord reference = ToScript(victim->instance);
    StoreWord<ScriptWord>(program.programThread->instance + 4, reference);
    victim->AddScriptReference();
  }
  auto t = Spawn("T");
  std::size_t before = LogText().size();
  KThread::Tick(t.Get(), 0.1f);
  EXPECT_TRUE(t->halted);
  EXPECT_EQ(LogText().substr(before), "KThread::RunVM: Invalid object reference.\n");
  t.Reset();
  ExpectAllFreedAfterShutdown();
}

}  // namespace
}  // namespace script_test
