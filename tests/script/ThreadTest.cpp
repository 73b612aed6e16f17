#include "VmTestSupport.h"

namespace script_test {
namespace {

class ThreadTest : public VmTest {};

// A 0.5 s wait ticked with dt 0.2: its body runs in the opening tick and in
// each of the three following ticks; the code after it runs in the fourth.
TEST_F(ThreadTest, TimedLatentBlockCountsDown) {
  AddStateClass("T");
  b.code.BeginLatent(ImmF(0.5f));
  b.code.Emit(Op::IAdd, Self(4), Self(4), Imm(1));  // body
  b.code.EndLatent();
  b.code.Emit(Op::Move, Self(8), Imm(1));
  b.code.Return(0);
  ASSERT_TRUE(Load(b));
  auto t = Spawn("T");
  const std::int32_t body[] = {1, 2, 3, 4};
  const std::int32_t after[] = {0, 0, 0, 1};
  for (int tick = 0; tick < 4; ++tick) {
    KThread::Tick(t.Get(), 0.2f);
    EXPECT_EQ(I(t, 4), body[tick]) << "tick " << tick;
    EXPECT_EQ(I(t, 8), after[tick]) << "tick " << tick;
  }
  EXPECT_EQ(t->ip, nullptr) << "the state code has returned";
  EXPECT_EQ(t->stack->Top(), 0u);
  KThread::Tick(t.Get(), 0.2f);
  EXPECT_EQ(I(t, 4), 4);
}

// An untimed block inside a timed one ends when the outer one expires; a
// block opened inside a finished block is finished at once.
TEST_F(ThreadTest, NestedLatentBlocks) {
  AddStateClass("T");
  b.code.BeginLatent(ImmF(0.25f));
  b.code.BeginLatent(std::nullopt);
  b.code.Emit(Op::IAdd, Self(4), Self(4), Imm(1));
  b.code.EndLatent();
  b.code.EndLatent();
  b.code.Emit(Op::Move, Self(8), Imm(1));
  b.code.Return(0);
  ASSERT_TRUE(Load(b));
  auto t = Spawn("T");
  // The outer block expires at the third countdown, in the fourth tick.
  for (int tick = 0; tick < 3; ++tick) KThread::Tick(t.Get(), 0.1f);
  EXPECT_EQ(I(t, 8), 0);
  KThread::Tick(t.Get(), 0.1f);
  EXPECT_EQ(I(t, 8), 1);
  EXPECT_EQ(I(t, 4), 4);
  EXPECT_TRUE(t->latent.empty());

  t->latent.clear();
  t->ip = program.Instruction(0);
  t->PushLatent(0, 1);
  t->latent.back().done = true;
  t->PushLatent(5.0f, 0);
  EXPECT_TRUE(t->latent.back().done);
  EXPECT_FALSE(t->LatentYield());
}

// Go-to-state inside a latent body: the yield falls through, the code after
// the block runs in the same tick, and the new state starts at the next tick.
TEST_F(ThreadTest, GotoStateIsDeferredToTheNextTick) {
  ClassDesc c;
  c.name = "T";
  c.dataSize = 16;
  c.AddState(StateDesc{"First", 1, b.code.Here(), 0, {}});
  c.initialState = 1;
  b.code.BeginLatent(ImmF(10.0f));
  b.code.Emit(Op::GotoState, Imm(2));
  b.code.EndLatent();
  b.code.Emit(Op::Move, Self(4), Imm(1));
  b.code.Return(0);
  c.AddState(StateDesc{"Second", 2, b.code.Here(), 0, {}});
  b.code.Emit(Op::Move, Self(8), Imm(2));
  b.code.Wait(ImmF(1.0f));
  b.code.Return(0);
  b.AddClass(c);
  ASSERT_TRUE(Load(b));
  auto t = Spawn("T");
  KThread::Tick(t.Get(), 0.1f);
  EXPECT_EQ(I(t, 4), 1);
  EXPECT_EQ(I(t, 8), 0);
  EXPECT_TRUE(t->statePending);
  KThread::Tick(t.Get(), 0.1f);
  EXPECT_FALSE(t->statePending);
  EXPECT_EQ(I(t, 8), 2);
  EXPECT_EQ(t->latent.size(), 1u);
}

// Overrides of the active state replace function slots; a new state drops them.
TEST_F(ThreadTest, StateOverridesAndInitialStates) {
  ClassDesc base;
  base.name = "Base";
  base.dataSize = 8;
  std::uint32_t plain = b.code.Here();
  b.code.Emit(Op::Move, Self(4), Imm(1));
  b.code.Return(0);
  base.AddFunc("Hit", 0, plain);
  std::uint32_t angry = b.code.Here();
  b.code.Emit(Op::Move, Self(4), Imm(2));
  b.code.Return(0);
  std::uint32_t stateCode = b.code.Here();
  b.code.Return(0);
  base.AddState(StateDesc{"Calm", 1, stateCode, 0, {}});
  base.AddState(StateDesc{"Angry", 2, stateCode, 0, {FuncDesc{"Hit", 0, angry, 8, 0}}});
  base.initialState = 2;
  std::uint32_t baseIndex = b.AddClass(base);
  ClassDesc child;  // no initial state: takes its base's
  child.name = "Child";
  child.base = baseIndex;
  child.dataSize = 8;
  child.functionSlots = 1;
  child.stateSlots = 3;
  std::uint32_t childIndex = b.AddClass(child);
  ClassDesc grandChild;  // base has none either: one level only, so none
  grandChild.name = "GrandChild";
  grandChild.base = childIndex;
  grandChild.dataSize = 8;
  grandChild.functionSlots = 1;
  grandChild.stateSlots = 3;
  b.AddClass(grandChild);
  ASSERT_TRUE(Load(b));

  auto c = Spawn("Child");
  ASSERT_TRUE(c->CallFunction(0));
  EXPECT_EQ(I(c, 4), 2) << "the Angry state's override";
  c->GotoState(1);
  ASSERT_TRUE(c->CallFunction(0));
  EXPECT_EQ(I(c, 4), 1) << "Calm drops the override";

  auto g = Spawn("GrandChild");
  EXPECT_EQ(g->ip, nullptr) << "no state";
  ASSERT_TRUE(g->CallFunction(0));
  EXPECT_EQ(I(g, 4), 1);
}

// A constructor that waits returns from Create inside the constructor; the
// initial state then discards its remaining code and stack.
TEST_F(ThreadTest, ConstructorRunsBeforeTheInitialState) {
  ClassDesc c;
  c.name = "T";
  c.dataSize = 16;
  std::uint32_t ctor = b.code.Here();
  b.code.Emit(Op::Move, Self(4), Imm(7));
  b.code.Wait(ImmF(1.0f));
  b.code.Emit(Op::Move, Self(4), Imm(8));
  b.code.Return(0);
  c.AddFunc("Init", 1, ctor);
  c.constructor = 1;
  std::uint32_t waiting = b.code.Here();
  b.code.Emit(Op::Move, Self(8), Imm(9));
  b.code.Return(0);
  c.AddState(StateDesc{"Idle", 1, waiting, 4, {}});
  std::uint32_t cls = b.AddClass(c);
  ClassDesc noState = c;
  noState.name = "NoState";
  noState.states.clear();
  noState.stateSlots = 0;
  b.AddClass(noState);
  (void)cls;
  ASSERT_TRUE(Load(b));

  auto waitingCtor = Spawn("NoState");
  EXPECT_EQ(I(waitingCtor, 4), 7);
  EXPECT_EQ(waitingCtor->depth, 1u) << "inside the constructor";
  KThread::Tick(waitingCtor.Get(), 2.0f);
  EXPECT_EQ(I(waitingCtor, 4), 8);
  EXPECT_EQ(waitingCtor->depth, 0u);

  program.classes[1]->initialState = 1;
  auto t = Spawn("T");
  EXPECT_EQ(I(t, 4), 7);
  EXPECT_EQ(t->depth, 0u);
  EXPECT_EQ(t->stack->Top(), 4u) << "only the state's frame";
  KThread::Tick(t.Get(), 0.1f);
  EXPECT_EQ(I(t, 8), 9);
  EXPECT_EQ(I(t, 4), 7);
}

// A 300-byte frame entered when the chunk has 100 bytes free starts a new
// chunk; the old chunk's free bytes are never used for it.
TEST_F(ThreadTest, StackChunks) {
  KScriptStack stack;
  stack.Reserve(156);
  stack.Grow(156);
  EXPECT_EQ(stack.Top(), 156u);
  std::byte* first = stack.At(0);
  stack.Reserve(300);
  std::byte* frame = stack.At(156);
  ASSERT_NE(frame, nullptr);
  EXPECT_NE(frame, first + 156) << "a new chunk";
  stack.Grow(300);
  EXPECT_EQ(stack.At(156), frame);
  EXPECT_EQ(stack.At(155), first + 155);
  EXPECT_EQ(stack.At(456), frame + 300);
  EXPECT_EQ(stack.At(457), nullptr);
  stack.Pop(300);
  EXPECT_EQ(stack.Top(), 156u);
  EXPECT_EQ(stack.At(156), first + 156);
  // Growing without a reservation past the chunk's room moves to a new chunk.
  stack.Grow(200);
  EXPECT_EQ(stack.Top(), 356u);
  std::byte* grown = stack.At(156);
  ASSERT_NE(grown, nullptr);
  std::memset(grown, 0xAB, 200);
  stack.Pop(1000);
  EXPECT_EQ(stack.Top(), 0u);
  EXPECT_THROW(stack.Reserve(KScriptStack::kLimit + 1), Exception);
}

// A call on an empty stack runs in the spare chunk that the last emptied
// stack left (the one likely in the cache), giving its own in exchange: each
// stack still owns one, what another wrote there reads as zero, and a stack
// gone since it emptied is never reached.
TEST_F(ThreadTest, EmptyStacksTakeTheLastEmptiedStacksSpare) {
  const std::uint64_t live = ScriptArena::GetStats().liveBlocks;
  auto use = [](KScriptStack& s, std::uint32_t n, std::uint8_t fill) {
    s.Reserve(n);
    s.Grow(n);
    std::byte* at = s.At(0);
    for (std::uint32_t k = 0; k < n; ++k)
      EXPECT_EQ(at[k], std::byte{0}) << "byte " << k << " of a fresh frame";
    std::memset(at, fill, n);
    s.Pop(n);
    return at;
  };
  {
    KScriptStack a;
    std::byte* own = use(a, 64, 0xAB);
    {
      KScriptStack b;
      std::byte* hot = use(b, 64, 0xCD);  // b had no spare: a chunk of its own
      EXPECT_NE(hot, own);
      EXPECT_EQ(ScriptArena::GetStats().liveBlocks, live + 2);
      EXPECT_EQ(use(a, 48, 0xEF), hot) << "b's spare, exchanged for a's";
      EXPECT_EQ(use(b, 32, 0x11), hot) << "the cached chunk goes round";
      EXPECT_EQ(ScriptArena::GetStats().liveBlocks, live + 2);
    }
    EXPECT_EQ(ScriptArena::GetStats().liveBlocks, live + 1) << "b's destruction frees the spare it holds";
    {
      KScriptStack c;
      use(c, 16, 0x22);  // c emptied last, then goes
    }
    use(a, 16, 0x33);
  }
  EXPECT_EQ(ScriptArena::GetStats().liveBlocks, live);
}

TEST_F(ThreadTest, ReturnAtDepthZeroFinishesTheThread) {
  AddStateClass("T", 8, 12);
  b.code.Emit(Op::StackReserve, Imm(8));
  b.code.Emit(Op::StackGrow, Imm(8));
  b.code.Return(0);
  ASSERT_TRUE(Load(b));
  auto t = Spawn("T");
  EXPECT_EQ(t->stack->Top(), 12u);
  KThread::Tick(t.Get(), 0.1f);
  EXPECT_EQ(t->ip, nullptr);
  EXPECT_EQ(t->stack->Top(), 0u);
  KThread::RunVM(t.Get(), false);  // returns at once
  EXPECT_EQ(t->ip, nullptr);
}

// A script call from native code that yields returns to the native caller
// with the thread inside the function; the next tick resumes it there.
TEST_F(ThreadTest, NativeCallThatYieldsResumesAtTheNextTick) {
  ClassDesc c;
  c.name = "T";
  c.dataSize = 8;
  std::uint32_t f = b.code.Here();
  b.code.Emit(Op::Move, Self(4), Imm(1));
  b.code.Wait(ImmF(0.05f));
  b.code.Emit(Op::Move, Self(4), Imm(2));
  b.code.Return(0);
  c.AddFunc("Slow", 0, f);
  b.AddClass(c);
  ASSERT_TRUE(Load(b));
  auto t = Spawn("T");
  ASSERT_TRUE(t->CallFunction(0));
  EXPECT_EQ(I(t, 4), 1);
  EXPECT_EQ(t->depth, 1u);
  KThread::Tick(t.Get(), 0.1f);
  EXPECT_EQ(I(t, 4), 2);
  EXPECT_EQ(t->depth, 0u);
  EXPECT_EQ(t->ip, nullptr);
}

std::uint32_t Throws(KThread*, KObject*) { throw Exception("Test", "exit failed"); }

// The exit function runs when the owner goes; what it throws is logged.
TEST_F(ThreadTest, ExitFunctionThatThrowsIsLogged) {
  ClassDesc c;
  c.name = "T";
  c.dataSize = 8;
  std::uint32_t exitCode = b.code.Here();
  b.code.Emit(Op::Move, Self(4), Imm(5));
  b.code.CallNative(61);
  b.code.Return(0);
  c.AddFunc("Exit", 1, exitCode);
  c.exitFunction = 1;
  b.AddClass(c);
  ASSERT_TRUE(Load(b));
  ASSERT_TRUE(RegisterNative(61, Throws));
  auto t = Spawn("T");
  t->RunExitAndSuspend();
  EXPECT_TRUE(t->suspended);
  EXPECT_EQ(I(t, 4), 5);
  EXPECT_NE(LogText().find("Test: exit failed.\n"), std::string::npos);
  KThread::Tick(t.Get(), 0.1f);  // never runs again
}

TEST_F(ThreadTest, ShutdownRunsTheProgramExitFunction) {
  b.Program().dataSize = 8;
  std::uint32_t exitCode = b.code.Here();
  b.code.Emit(Op::Move, Global(4), Imm(77));
  b.code.Return(0);
  b.Program().AddFunc("Exit", 1, exitCode);
  b.Program().exitFunction = 1;
  ASSERT_TRUE(Load(b));
  KUnknownPtr<KThread> keep = program.programThread;
  ShutdownScripts();
  EXPECT_FALSE(program.programThread);
  EXPECT_TRUE(keep->suspended);
  EXPECT_EQ(IntAt(keep->instance + 4), 77);
}

}  // namespace
}  // namespace script_test
