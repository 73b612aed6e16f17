// The same computations on our VM (programs from the assembler) and on Lua
// 5.4, in one run. After the runs, each VM time is printed as a ratio of Lua's
// (fastest repetition of each, in CPU time; on a busy machine run pinned with
// --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "kengine/script/Program.h"
#include "kengine/script/Thread.h"
#include "support/script/ProgramBuilder.h"

namespace {

using namespace KEngine;
using namespace KEngine::Script;
using namespace fixture::script;

// Runs four workloads twice, as programs assembled for the script VM and as Lua functions, and
// prints how their times compare. BenchThread assembles and loads the VM program on first use and
// keeps one thread, on which RunSlot calls a function by its slot number. Vm_Objects instead
// creates and ticks its own threads of the second class. On the other side Lua compiles the source
// once and LuaCall calls its functions by name. RatioReporter gathers the times by benchmark
// function name and matches a Vm_ name with the Lua_ name of the same ending.
constexpr int kLoop = 1000000;
// fib(27) is 196,418 and takes 635,621 calls, so this pair measures call and return far more than
// arithmetic.
constexpr int kFib = 27;
constexpr int kObjects = 1000;
constexpr int kFrames = 1000;

// --- the VM's programs ------------------------------------------------------------

enum Slot { IntLoop = 0, FloatLoop = 1, FibRun = 2, Fib = 3 };

void BuildPrograms() {
  ProgramBuilder b;
  b.externals = kHighestBasicNative;
  ClassDesc bench;
  bench.name = "Bench";
  bench.dataSize = 16;  // results at 4 and 8

  // s = 0; i = 0; while (i < n) { s = s + i; i = i + 1; }
  {
    Assembler& a = b.code;
    std::uint32_t entry = a.Here();
    Label loop = a.NewLabel(), done = a.NewLabel();
    a.Emit(Op::Move, Frame(8), Imm(0));   // i
    a.Emit(Op::Move, Frame(12), Imm(0));  // s
    a.Bind(loop);
    a.Emit(Op::ILt, Frame(16), Frame(8), Imm(kLoop));
    a.JumpIfFalse(Frame(16), done);
    a.Emit(Op::IAdd, Frame(12), Frame(12), Frame(8));
    a.Emit(Op::IAdd, Frame(8), Frame(8), Imm(1));
    a.Jump(loop);
    a.Bind(done);
    a.Emit(Op::Move, Self(4), Frame(12));
    a.Return(0);
    // The 20 covers the highest frame word used: the comparison result at 16 takes bytes 16 to 19.
    bench.AddFunc("IntLoop", IntLoop, entry, 20);
  }
  // x = 0; i = 0; while (i < n) { x = x * 0.999 + 1.5; i = i + 1; }
  {
    Assembler& a = b.code;
    std::uint32_t entry = a.Here();
    Label loop = a.NewLabel(), done = a.NewLabel();
    a.Emit(Op::Move, Frame(8), Imm(0));
    a.Emit(Op::Move, Frame(12), ImmF(0));
    a.Bind(loop);
    a.Emit(Op::ILt, Frame(16), Frame(8), Imm(kLoop));
    a.JumpIfFalse(Frame(16), done);
    a.Emit(Op::FMul, Frame(12), Frame(12), ImmF(0.999f));
    // x settles near 1500, where 1500 * 0.999 + 1.5 gives 1500 again, so the loop never runs into
    // infinities or denormals however large kLoop gets.
    a.Emit(Op::FAdd, Frame(12), Frame(12), ImmF(1.5f));
    a.Emit(Op::IAdd, Frame(8), Frame(8), Imm(1));
    a.Jump(loop);
    a.Bind(done);
    a.Emit(Op::Move, Self(8), Frame(12));
    a.Return(0);
    bench.AddFunc("FloatLoop", FloatLoop, entry, 20);
  }
  // fib(n) = n < 2 ? n : fib(n - 1) + fib(n - 2)
  {
    Assembler& a = b.code;
    std::uint32_t run = a.Here();
    // The recursion starts from bytecode, so RunSlot crosses from C++ into the VM once per
    // iteration and the inner calls stay inside it.
    a.CallOwn(Fib, {{Imm(kFib)}}, Self(4));
    a.Return(0);
    bench.AddFunc("FibRun", FibRun, run, 8);
    // Result and Return both take this size, so the two must be given the same value in both
    // branches of the function.
    const std::uint32_t argBytes = 8;
    std::uint32_t entry = a.Here();
    Label recurse = a.NewLabel();
    a.Emit(Op::ILt, Frame(8), Assembler::ArgFromEnd(1), Imm(2));
    a.JumpIfFalse(Frame(8), recurse);
    a.Emit(Op::Move, Assembler::Result(argBytes), Assembler::ArgFromEnd(1));
    a.Return(argBytes);
    a.Bind(recurse);
    a.Emit(Op::ISub, Frame(8), Assembler::ArgFromEnd(1), Imm(1));
    // Frame(8) is only scratch, for the comparison and then for each call's argument. The first
    // result waits in Frame(12) while the second call runs, so the second needs a word of its own,
    // Frame(16).
    a.CallOwn(Fib, {{Frame(8)}}, Frame(12));
    a.Emit(Op::ISub, Frame(8), Assembler::ArgFromEnd(1), Imm(2));
    a.CallOwn(Fib, {{Frame(8)}}, Frame(16));
    a.Emit(Op::IAdd, Assembler::Result(argBytes), Frame(12), Frame(16));
    a.Return(argBytes);
    bench.AddFunc("Fib", Fib, entry, 20);
  }
  b.AddClass(bench);

  // An object that moves each frame: count += 1; x += vx * dt; wait a frame.
  ClassDesc mover;
  mover.name = "Mover";
  mover.dataSize = 20;  // count 4, x 8, vx 12
  std::uint32_t state = b.code.Here();
  {
    Assembler& a = b.code;
    Label loop = a.NewLabel();
    // The speed is set once on entering the state; the jump below goes back to the label after it.
    a.Emit(Op::Move, Self(12), ImmF(2.0f));
    a.Bind(loop);
    a.Emit(Op::IAdd, Self(4), Self(4), Imm(1));
    a.Emit(Op::FMul, Frame(0), Self(12), Global(0));  // the program's time word
    a.Emit(Op::FAdd, Self(8), Self(8), Frame(0));
    // The wait ends the object's turn for this frame. Frame(0) is recomputed on each pass, so
    // nothing but the object's own fields carries over from one frame to the next.
    a.Wait(ImmF(0));
    a.Jump(loop);
  }
  // The state's number 1 is what initialState names below, and its 4 bytes of frame hold the one
  // scratch word, Frame(0).
  mover.AddState(StateDesc{"Move", 1, state, 4, {}});
  mover.initialState = 1;
  b.AddClass(mover);

  std::vector<std::uint8_t> bytes = b.Build();
  if (!LoadProgramFromMemory(bytes)) {
    std::fprintf(stderr, "the benchmark program does not load\n");
    std::abort();
  }
  RegisterBasicNatives();
}

// The static's initializer runs once, so the program is built and loaded a single time, by
// whichever VM benchmark comes first, and the thread is then shared by later ones. The setup falls
// outside the timed loops because callers fetch the thread before entering them.
KThread* BenchThread() {
  static KUnknownPtr<KThread> thread = [] {
    BuildPrograms();
    return KThread::Create(KClass::Find("Bench"), nullptr);
  }();
  return thread.Get();
}

void RunSlot(benchmark::State& state, Slot slot) {
  KThread* t = BenchThread();
  for (auto _ : state) {
    t->CallFunction(slot);
    benchmark::DoNotOptimize(t->instance[4]);
  }
}

void Vm_IntLoop(benchmark::State& state) { RunSlot(state, IntLoop); }
void Vm_FloatLoop(benchmark::State& state) { RunSlot(state, FloatLoop); }
void Vm_Fib27(benchmark::State& state) { RunSlot(state, FibRun); }

void Vm_Objects(benchmark::State& state) {
  // Called only for its side effect: the program must be loaded before the class can be found by
  // name.
  BenchThread();
  KClass* mover = KClass::Find("Mover");
  for (auto _ : state) {
    // Creating the objects and dropping them at the end of the iteration are both timed, as the
    // Lua version also builds its movers inside the timed call. The 1,000 x 1,000 ticks far
    // outnumber the creations.
    std::vector<KUnknownPtr<KThread>> objects;
    objects.reserve(kObjects);
    for (int i = 0; i < kObjects; ++i) objects.push_back(KThread::Create(mover, nullptr));
    for (int frame = 0; frame < kFrames; ++frame)
      for (auto& o : objects) KThread::Tick(o.Get(), 0.016f);
    benchmark::DoNotOptimize(objects[0]->instance[4]);
  }
}

// --- Lua ----------------------------------------------------------------------------

const char* kLuaSource = R"(
function int_loop(n)
  local s, i = 0, 0
  while i < n do s = s + i; i = i + 1 end
  return s
end
function float_loop(n)
  local x, i = 0.0, 0
  while i < n do x = x * 0.999 + 1.5; i = i + 1 end
  return x
end
function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end
function objects(count, frames)
  local movers = {}
  for k = 1, count do
    local self = {count = 0, x = 0.0, vx = 2.0}
    movers[k] = coroutine.wrap(function(dt)
      while true do
        self.count = self.count + 1
        self.x = self.x + self.vx * dt
        dt = coroutine.yield()
      end
    end)
  end
  for f = 1, frames do
    for k = 1, count do movers[k](0.016) end
  end
end
)";

// One interpreter serves all the Lua benchmarks and lives until the process ends. The source is
// compiled here, before LuaCall starts its loop.
lua_State* Lua() {
  static lua_State* L = [] {
    lua_State* s = luaL_newstate();
    luaL_openlibs(s);
    if (luaL_dostring(s, kLuaSource) != LUA_OK) std::abort();
    return s;
  }();
  return L;
}

// Calls a global Lua function with one or two integers. A negative b means there is no second
// argument, which works because the counts passed here are positive.
void LuaCall(benchmark::State& state, const char* function, int a, int b = -1) {
  lua_State* L = Lua();
  for (auto _ : state) {
    lua_getglobal(L, function);
    lua_pushinteger(L, a);
    int args = 1;
    if (b >= 0) {
      lua_pushinteger(L, b);
      args = 2;
    }
    // Asking for exactly one result keeps the stack level: Lua fills in nil for objects, which
    // returns nothing, so the single pop below fits every function.
    if (lua_pcall(L, args, 1, 0) != LUA_OK) std::abort();
    lua_pop(L, 1);
  }
}

void Lua_IntLoop(benchmark::State& state) { LuaCall(state, "int_loop", kLoop); }
void Lua_FloatLoop(benchmark::State& state) { LuaCall(state, "float_loop", kLoop); }
void Lua_Fib27(benchmark::State& state) { LuaCall(state, "fib", kFib); }
void Lua_Objects(benchmark::State& state) { LuaCall(state, "objects", kObjects, kFrames); }

// The names matter: RatioReporter needs the prefixes Vm_ and Lua_ with the same ending, and a new
// pair must also join the list in Finalize.
BENCHMARK(Vm_IntLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(Lua_IntLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(Vm_FloatLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(Lua_FloatLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(Vm_Fib27)->Unit(benchmark::kMillisecond);
BENCHMARK(Lua_Fib27)->Unit(benchmark::kMillisecond);
BENCHMARK(Vm_Objects)->Unit(benchmark::kMillisecond);
BENCHMARK(Lua_Objects)->Unit(benchmark::kMillisecond);

// Prints "VM/Lua" ratios once every pair has run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // The fastest repetition, in CPU time: the machine is shared, and load
    // only adds time (wall time also counts the time the thread waits).
    for (const Run& r : runs) {
      // With repetitions the library also reports aggregates such as mean and median, which must
      // not compete with the measured runs.
      if (r.run_type != Run::RT_Iteration) continue;
      std::string name = r.run_name.function_name;
      double t = r.GetAdjustedCPUTime();
      // All repetitions share the function name, so emplace stores the first time and leaves later
      // ones to the comparison. Times of 12.1, 11.8 and 12.5 leave 11.8.
      auto [it, fresh] = times_.emplace(name, t);
      if (!fresh && t < it->second) it->second = t;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nVM time / Lua time (below 1: the VM is faster)\n");
    for (const char* name : {"IntLoop", "FloatLoop", "Fib27", "Objects"}) {
      auto vm = times_.find(std::string("Vm_") + name), lua = times_.find(std::string("Lua_") + name);
      // A pair is left out if a command-line filter skipped either half, and a zero Lua time is
      // never divided by. A VM time of 30 ms against 20 ms prints 1.50.
      if (vm != times_.end() && lua != times_.end() && lua->second > 0)
        std::printf("  %-10s %.2f\n", name, vm->second / lua->second);
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
