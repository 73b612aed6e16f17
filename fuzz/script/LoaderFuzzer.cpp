// Feeds arbitrary bytes to the script program loader: it must refuse what is
// inconsistent, with a clean failure, and never read out of bounds. Every
// program it accepts is then run with the basic natives bound: a thread for
// each class, a few ticks, and a call of every function from native code.
// Verified code must not harm the host: each run-time fault halts its thread
// with a logged exception. A step budget keeps every input fast.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "kengine/core/Log.h"
#include "kengine/core/ScriptArena.h"
#include "kengine/script/Program.h"
#include "kengine/script/Thread.h"

namespace {

using namespace KEngine;
using namespace KEngine::Script;

constexpr int kTicks = 3;
constexpr std::int64_t kSteps = 4000;
// Script memory one input may take beyond what the process had carved.
constexpr std::uint64_t kArenaRoom = 256u << 20;

void Guarded(void (*run)(KThread*), KThread* thread) {
  try {
    run(thread);
  } catch (const Exception&) {
    // Faults of calls made from native code reach the caller, as in the main loop.
  }
}

void Run(std::span<const std::uint8_t> bytes) {
  if (!LoadProgramFromMemory(bytes)) return;
  RegisterBasicNatives();
  std::vector<KUnknownPtr<KThread>> threads;
  for (std::size_t i = 1; i < program.classes.size(); ++i) {
    try {
      if (KUnknownPtr<KThread> t = KThread::Create(program.classes[i].get(), nullptr)) threads.push_back(std::move(t));
    } catch (const Exception&) {
    }
  }
  for (int tick = 0; tick < kTicks; ++tick)
    for (auto& t : threads) KThread::Tick(t.Get(), 0.25f);
  for (auto& t : threads) {
    if (!t.IsAlive()) continue;
    for (const KFunction& f : t->cls->functions) {
      KThread* thread = t.Get();
      try {
        thread->CallFunction(static_cast<std::int32_t>(f.slot));
      } catch (const Exception&) {
      }
    }
  }
  for (auto& t : threads)
    if (KThread* thread = t.Alive()) thread->RunExitAndSuspend();
  threads.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    StartLog("");  // log lines are dropped
    ScriptArena::SetLimit(ScriptArena::GetStats().usedBytes + kArenaRoom);
    return true;
  }();
  (void)ready;
  std::span<const std::uint8_t> bytes(data, size);
  {
    // What loaded is consistent: the lookups over it stay in bounds.
    KProgram parsed;
    if (!ParseProgram(bytes, parsed)) return 0;
    for (const auto& c : parsed.classes)
      for (const auto& v : c->variables) (void)parsed.names.at(v->name);
  }
  stepBudget = kSteps;
  Run(bytes);
  ShutdownScripts();
  program.Reset();
  return 0;
}
