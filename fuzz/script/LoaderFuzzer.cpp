// Feeds arbitrary bytes to the script program loader: it must refuse what is
// inconsistent, with a clean failure, and never read out of bounds. Every
// program it accepts is then run with the basic natives bound: a thread for
// each class, a few ticks, and a call of every function from native code.
// Verified code must not harm the host: each run-time fault halts its thread
// with a logged exception. A step budget keeps every input fast; it also
// counts the stack bytes that calls zero, so large frames cost their size.
//
// Then every bound native is called from a thread with arguments drawn from
// the input: raw words, small numbers and floats, null, references to live
// threads, and addresses of the argument words themselves (a result pointer
// that is valid). A native must check what it is given.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "kengine/core/Log.h"
#include "kengine/core/ScriptAddress.h"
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

// The argument words of native calls, drawn from a hash of the input.
class ArgumentSource {
 public:
  explicit ArgumentSource(std::span<const std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) state_ = (state_ ^ b) * 0x100000001B3ull;
  }
  std::uint32_t Next() {
    state_ ^= state_ << 13, state_ ^= state_ >> 7, state_ ^= state_ << 17;
    return static_cast<std::uint32_t>(state_ >> 16);
  }

 private:
  std::uint64_t state_ = 0xCBF29CE484222325ull;
};

constexpr std::uint32_t kArgumentWords = 16;

void CallNatives(std::span<const std::uint8_t> bytes, const std::vector<KUnknownPtr<KThread>>& threads) {
  ArgumentSource source(bytes);
  for (const auto& t : threads) {
    KThread* thread = t.Alive();
    if (thread == nullptr || thread->suspended) continue;
    for (std::size_t index = 1; index < program.natives.size() && index <= kHighestBasicNative; ++index) {
      KScriptStack& stack = *thread->stack;
      const std::uint32_t base = stack.Top();
      try {
        stack.Reserve(kArgumentWords * 4);
        stack.Grow(kArgumentWords * 4);
      } catch (const Exception&) {
        break;  // no room left on this thread's stack
      }
      for (std::uint32_t k = 0; k < kArgumentWords; ++k) {
        std::byte* at = stack.At(base + 4 * k);
        const std::uint32_t raw = source.Next();
        ScriptWord word = raw;
        switch (raw & 7) {
          case 0: word = 0; break;
          case 1: word = raw >> 28; break;
          case 2: word = std::bit_cast<std::uint32_t>(static_cast<float>(static_cast<std::int32_t>(raw) >> 8) / 256.0f); break;
          case 3:
            if (KThread* other = threads[(raw >> 8) % threads.size()].Alive()) word = ToScript(other->instance);
            break;
          case 4: word = ToScript(stack.At(base + 4 * ((raw >> 8) % kArgumentWords))); break;
          default: break;
        }
        std::memcpy(at, &word, 4);
      }
      const std::uint32_t savedBase = thread->frameBase;
      thread->frameBase = stack.Top();
      try {
        (void)program.natives[index](thread, thread->owner);
      } catch (const Exception&) {
      }
      thread->frameBase = savedBase;
      if (stack.Top() > base) stack.Pop(stack.Top() - base);
    }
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
  CallNatives(bytes, threads);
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
