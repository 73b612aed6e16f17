#include "kengine/script/Thread.h"

#include <cstring>
#include "ScriptMemory.h"
#include "StepBudget.h"
#include "ThreadIndex.h"
#include "kengine/core/Allocator.h"
#include "kengine/core/Log.h"
#include "kengine/core/ScriptArena.h"
#include "kengine/script/Opcodes.h"

namespace KEngine::Script {

namespace {

// Live threads by the script address of their instance data. A script word
// is a reference only when it is found here: references are script data, and
// a stale, copied or forged word must never reach freed or foreign memory.
ThreadIndex& LiveThreads() {
  // Never destroyed: threads may go after static destruction began.
  static auto& threads = *new ThreadIndex;
  return threads;
}

}  // namespace

KThread::KThread(KClass* c, KObject* o) : cls(c), owner(o) { latent.reserve(8); }

bool KThread::Construct() {
  instanceSize = cls->dataSize;
  auto* block = static_cast<std::byte*>(ScriptArena::Allocate(std::size_t{instanceSize} + 4));
  if (block == nullptr) return false;
  std::memset(block, 0, std::size_t{instanceSize} + 4);
  dataBlock = block;
  instance = block + 4;
  StoreWord<ScriptWord>(dataBlock, ToScript(this));
  // Offset 0 of every instance refers to the instance itself.
  StoreWord<ScriptWord>(instance, ToScript(instance));
  ScriptArena::SetScriptVisible(instance, instanceSize);
  LiveThreads().Insert(ToScript(instance), this);
  functionTable.assign(cls->functionSlots, nullptr);
  BuildFunctionTable(cls);
  stateTable.assign(cls->stateSlots, nullptr);
  BuildStateTable(cls);
  return true;
}

KUnknownPtr<KThread> KThread::Create(KClass* cls, KObject* owner) {
  KUnknownPtr<KThread> thread = MakeManaged<KThread>(cls, owner);
  if (!thread) return {};
  if (!thread->Construct()) {
    lastError = 2;
    return {};
  }
  // An exception leaves through here; the handle releases the thread.
  if (cls->constructor > 0) thread->CallFunction(cls->constructor);
  std::uint32_t initial = cls->initialState;
  if (initial == 0 && cls->base != nullptr) initial = cls->base->initialState;
  if (initial != 0) thread->GotoState(initial);
  return thread;
}

KThread::~KThread() {
  // From here on no word names this thread, so releasing its own variables
  // (a reference to itself, a cycle through another thread) never reaches it.
  if (instance != nullptr) LiveThreads().Erase(ToScript(instance));
  ReleaseValues();
  if (dataBlock != nullptr) ScriptArena::Release(dataBlock);
  dataBlock = nullptr;
  instance = nullptr;
}

void KThread::ReleaseValues() {
  if (instance == nullptr) return;
  // Base class variables first.
  std::vector<const KClass*> chain;
  for (const KClass* c = cls; c != nullptr; c = c->base) chain.push_back(c);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const auto& variable : (*it)->variables) ReleaseValue(*variable, instance + variable->offset);
}

KThread* KThread::FromReference(ScriptWord reference) {
  return LiveThreads().Find(reference);
}

void KThread::AddScriptReference() {
  ++scriptReferences;
  ++HeaderOf(this)->refCount;
}

void KThread::ReleaseScriptReference() {
  // Scripts release only the counts their own references took: a word copied
  // without its count and released again cannot take an engine handle's.
  if (scriptReferences <= 0) {
    if (!overReleaseLogged) {
      overReleaseLogged = true;
      Log("Error: Release of a script reference to class '%s' that holds no count; refused.\n",
          cls != nullptr ? cls->name.c_str() : "");
    }
    return;
  }
  --scriptReferences;
  // As the last handle's release: destroy when alive, then free.
  ManagedHeader* header = HeaderOf(this);
  if (--header->refCount > 0) return;
  if (header->self != nullptr) this->~KThread();
  allocator->Free(this);
}

void KThread::BuildFunctionTable(const KClass* c) {
  if (c->base != nullptr) BuildFunctionTable(c->base);
  for (const KFunction& f : c->functions) functionTable[f.slot] = &f;
}

void KThread::BuildStateTable(const KClass* c) {
  if (c->base != nullptr) BuildStateTable(c->base);
  for (const KState& s : c->states) stateTable[s.slot] = &s;
}

void KThread::GotoState(std::uint32_t slot) {
  if (slot == 0) return;
  if (slot >= stateTable.size() || stateTable[slot] == nullptr)
    throw Exception("KThread::GotoState", "Undefined state slot");
  const KState* state = stateTable[slot];
  SpendSetUpBytes(state->frameSize);  // before the thread changes
  latent.clear();
  std::fill(functionTable.begin(), functionTable.end(), nullptr);
  BuildFunctionTable(cls);
  for (const KFunction& f : state->overrides) functionTable[f.slot] = &f;
  ip = program.Instruction(state->entry);
  depth = 0;
  stack->Clear();
  frameBase = 0;
  // The state's frame has no header: its code runs at depth 0.
  stack->Reserve(state->frameSize);
  stack->Grow(state->frameSize);
}

void KThread::PushLatent(float time, std::uint8_t kind) {
  LatentBlock block;
  block.kind = kind;
  block.remaining = time;
  block.resume = ip + kInstructionSize;
  block.done = !latent.empty() && latent.back().done;
  latent.push_back(block);
}

bool KThread::LatentYield() {
  if (latent.empty() || latent.back().done || statePending) return false;
  ip = latent.back().resume;
  return true;
}

void KThread::CountDownLatent() {
  bool expired = false;
  for (LatentBlock& block : latent) {
    if (expired) {
      block.done = true;
    } else if (block.kind == 0) {
      block.remaining -= dt;
      if (!(block.remaining > 0)) {
        block.done = true;
        expired = true;
      }
    }
  }
}

void KThread::Tick(KThread* thread, float dt) {
  if (thread->suspended || thread->halted) return;
  try {
    thread->dt = dt;
    if (KThread* p = program.programThread.Get(); p != nullptr && p->instance != nullptr)
      StoreWord(p->instance, dt);
    thread->CountDownLatent();
    if (thread->statePending) {
      thread->statePending = false;
      thread->GotoState(thread->pendingState);
    }
    RunVM(thread, false);
  } catch (const Exception& e) {
    thread->halted = true;
    Log("%s.\n", e.GetMessage().c_str());
  }
}

void KThread::RunExitAndSuspend() {
  if (suspended) return;
  // Releasing its values may drop the count the caller relies on.
  KUnknownPtr<KThread> keep(this);
  try {
    if (cls != nullptr && instance != nullptr && cls->exitFunction > 0) CallFunction(cls->exitFunction);
  } catch (const Exception& e) {
    Log("%s.\n", e.GetMessage().c_str());
  }
  suspended = true;
  // Suspension is for good: what the instance holds goes now, which also
  // breaks cycles of references between suspended objects.
  ReleaseValues();
}

void ShutdownScripts() {
  KThread* thread = program.programThread.Alive();
  if (thread != nullptr) thread->RunExitAndSuspend();
  program.programThread.Reset();
}

}  // namespace KEngine::Script
