// Script threads: the coroutine of one scripted object, its segmented value
// stack and the virtual machine that runs it.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kengine/core/Exception.h"
#include "kengine/core/Managed.h"
#include "kengine/core/ScriptAddress.h"
#include "kengine/script/Program.h"

namespace KEngine::Script {

// A list of chunks in the script arena, oldest to newest. Offsets count used
// bytes from the bottom; a value never straddles two chunks.
class KScriptStack {
 public:
  KScriptStack() = default;
  KScriptStack(const KScriptStack&) = delete;
  KScriptStack& operator=(const KScriptStack&) = delete;
  ~KScriptStack();

  // Zeroes n free bytes at the top, in a new chunk when the current one lacks
  // room. Does not move the top. Throws when the stack would pass its limit.
  void Reserve(std::uint32_t n) {
    if (current_ != nullptr && current_->capacity - current_used_ >= n) {
      ZeroRoom(current_data_ + current_used_, n);
      return;
    }
    NewChunk(n);
  }
  // The top grows by n; past the current chunk's room the bytes go to a new chunk.
  void Grow(std::uint32_t n) {
    if (current_ == nullptr || current_->capacity - current_used_ < n) NewChunk(n);
    current_used_ += n;
    current_->used = current_used_;
    top_ += n;
  }
  // The top shrinks by n (at most to 0); emptied chunks are freed.
  void Pop(std::uint32_t n) {
    if (n < current_used_) {
      current_used_ -= n;
      current_->used = current_used_;
      top_ -= n;
      return;
    }
    PopChunks(n);
  }
  // Zeroes the n free bytes at `at` in the current chunk.
  static void ZeroRoom(std::byte* at, std::uint32_t n) {
    // Small frames: a few overlapping stores that stay inside [at, at + n),
    // except below 8 bytes, where one word store reaches at most 7 bytes
    // into the chunk's free room or slack.
    if (n <= 8) {
      if (n != 0) std::memset(at, 0, 8);
    } else if (n <= 16) {
      std::memset(at, 0, 8);
      std::memset(at + n - 8, 0, 8);
    } else if (n <= 32) {
      std::memset(at, 0, 16);
      std::memset(at + n - 16, 0, 16);
    } else if (n <= 64) {
      std::memset(at, 0, 32);
      std::memset(at + n - 32, 0, 32);
    } else {
      std::memset(at, 0, n);
    }
  }
  // Sets the current chunk's used bytes (within its capacity), moving the top with them.
  void SetUsedInChunk(std::uint32_t used) {
    top_ = top_ - current_used_ + used;
    current_used_ = used;
    current_->used = used;
  }
  // The address of a stack offset; null past the top.
  std::byte* At(std::uint32_t offset) const {
    std::uint32_t rel = offset - current_base_;
    if (current_ != nullptr && rel <= current_used_) return current_data_ + rel;
    return AtSlow(offset);
  }
  // Frees every chunk (one is kept for reuse); the top becomes 0.
  void Clear();
  std::uint32_t Top() const { return top_; }

  // The current chunk: its data, the stack offset of its start, its used
  // bytes and its capacity (all 0 without a chunk).
  struct Window {
    std::byte* data;
    std::uint32_t base;
    std::uint32_t used;
    std::uint32_t capacity;
  };
  Window Current() const {
    return {current_data_, current_base_, current_used_, current_ != nullptr ? current_->capacity : 0};
  }

  // Most bytes a stack may hold.
  static constexpr std::uint32_t kLimit = 4u << 20;
  static constexpr std::uint32_t kMinChunk = 256;
  static constexpr std::uint32_t kMaxGrownChunk = 16384;

  // Chunks come from the script arena: script code takes addresses of stack values.
  struct Chunk {
    Chunk* prev;
    std::uint32_t base;  // stack offset of the first data byte
    std::uint32_t used;
    std::uint32_t capacity;
    std::uint32_t pad[3];
    // Room past the capacity, so that a wide value read at the last used word
    // of a chunk stays inside its block.
    static constexpr std::uint32_t kSlack = 16;
    std::byte* Data() { return reinterpret_cast<std::byte*>(this + 1); }
  };

 private:
  std::byte* AtSlow(std::uint32_t offset) const;
  void PopChunks(std::uint32_t n);
  void NewChunk(std::uint32_t n);
  void SyncCurrent();

  Chunk* current_ = nullptr;
  Chunk* spare_ = nullptr;  // one freed chunk kept for reuse
  // The stack that last emptied with a spare, which is likely still cached.
  static KScriptStack* lastEmptied_;
  std::uint32_t top_ = 0;
  std::uint32_t chunk_bytes_ = 0;  // capacity of the chunks in use
  // Cached view of the current chunk.
  std::byte* current_data_ = nullptr;
  std::uint32_t current_base_ = 0;
  std::uint32_t current_used_ = 0;
  friend class KThread;
};

struct LatentBlock {
  std::uint8_t kind = 0;  // 0 timed, 1 untimed
  float remaining = 0;
  const std::byte* resume = nullptr;  // the instruction after the opening one
  bool done = false;
};

class KThread : public Managed {
 public:
  class UnresolvedExternalFunction : public Exception {
   public:
    UnresolvedExternalFunction() : Exception("", "Unknown exception") {}
  };

  // Null when the allocation fails. Runs the class's constructor, then enters
  // the initial state; an engine exception from the constructor propagates
  // (the thread is released).
  static KUnknownPtr<KThread> Create(KClass* cls, KObject* owner);

  ~KThread() override;

  static void Tick(KThread* thread, float dt);
  void GotoState(std::uint32_t slot);

  // Opens a latent block that resumes at the instruction after the current one.
  void PushLatent(float time, std::uint8_t kind);
  bool LatentYield();
  void CountDownLatent();

  void BuildFunctionTable(const KClass* cls);
  void BuildStateTable(const KClass* cls);

  static void RunVM(KThread* thread, bool runOne);
  void PushFrame(std::uint32_t frameSize, std::uint32_t entry, bool fromNative);
  // Leaves the current function; true when its frame was entered from native code.
  bool PopFrame(std::uint32_t argumentBytes);
  static void CallOnObject(KThread* target, std::uint32_t frameSize, std::uint32_t entry, KScriptStack* callerStack);
  // Items: "%b" "%i" int; "%f" double (pushed as a float); "%s" "%p" host
  // pointers into the script arena; "%o" the host address of an object's
  // instance data (or null); "%v2" "%v3" "%v4" a pointer to 2 to 4 floats.
  static void PushArgs(KThread* thread, const char* format, ...);
  static void PushArgsV(KThread* thread, const char* format, va_list args);
  // PushArgs' "%o" for a thread the caller holds alive, without looking its
  // word up: a counted reference to target, or null for a null target or
  // one without instance data.
  static void PushObject(KThread* thread, KThread* target);

  // Calls the function at `slot` of this thread's table from native code,
  // after its arguments were pushed; false when the slot holds no function.
  bool CallFunction(std::int32_t slot);
  // Runs the class's exit function (when there is one) and marks the thread
  // suspended. An engine exception is logged, never thrown on.
  void RunExitAndSuspend();
  // Writes the saved variables as text; with a live default instance only the
  // values that differ from it. False (lastError 1) without class or data.
  static bool WriteVariables(KThread* thread, KFile& file, KUnknownPtr<KThread> defaults);

  // Native argument k from the end (1 = last) of the native being called.
  std::byte* NativeArg(std::uint32_t k) const { return stack->At(frameBase - 4 * k); }

  // What a frame's tick reads, what a call from native code reads of the
  // thread it runs on, and what handing the thread over as an object argument
  // reads and counts, share the header's cache line and the next: with
  // thousands of threads a tick or an event then misses two lines of each
  // thread, not five.
  KClass* cls = nullptr;
  std::byte* instance = nullptr;

 private:
  std::int32_t scriptReferences = 0;

 public:
  std::uint32_t instanceSize = 0;
  const std::byte* ip = nullptr;  // next instruction; null when there is no code to run
  KScriptStack* stack = &ownStack;
  KObject* owner = nullptr;
  std::uint32_t frameBase = 0;
  std::uint32_t depth = 0;
  bool halted = false;
  bool suspended = false;
  bool statePending = false;
  std::uint32_t pendingState = 0;
  float dt = 0;
  std::vector<LatentBlock> latent;  // counted down by every tick
  std::vector<const KFunction*> functionTable;
  std::byte* dataBlock = nullptr;  // thread word, then the instance data
  KScriptStack ownStack;
  std::vector<const KState*> stateTable;

  // The live thread whose instance data a script word points at; null for 0
  // and for any word that is not such a reference.
  static KThread* FromReference(ScriptWord reference);
  // A reference stored by script code takes one count; its release gives back
  // one of those counts only, never one of the engine's handles. A release
  // beyond them is refused and logged (once per thread).
  void AddScriptReference();
  void ReleaseScriptReference();
  std::int32_t ScriptReferences() const { return scriptReferences; }

 private:
  KThread(KClass* cls, KObject* owner);
  bool Construct();
  // Releases the strings, arrays and references the instance holds.
  void ReleaseValues();

  bool overReleaseLogged = false;
  template <class T, class... Args>
  friend KUnknownPtr<T> KEngine::MakeManaged(Args&&... args);
};

// Runs the program class's exit function and releases the program thread.
void ShutdownScripts();

#if KSCRIPT_STEP_BUDGET
// Fuzzing builds only: every taken jump, every call and every 64 KiB that a
// string or array operation copies spends one step; once none is left the
// running thread faults ("Step budget spent").
extern std::int64_t stepBudget;
#endif

}  // namespace KEngine::Script
