#include <algorithm>
#include <cstring>

#include "StepBudget.h"
#include "kengine/core/ScriptArena.h"
#include "kengine/script/Thread.h"

namespace KEngine::Script {

static_assert(sizeof(KScriptStack::Chunk) % 16 == 0);

namespace {
[[noreturn]] void Overflow() { throw Exception("KScriptStack::Reserve", "Stack overflow"); }
}  // namespace

KScriptStack* KScriptStack::lastEmptied_ = nullptr;

void KScriptStack::SyncCurrent() {
  if (current_ != nullptr) {
    current_data_ = current_->Data();
    current_base_ = current_->base;
    current_used_ = current_->used;
  } else {
    current_data_ = nullptr;
    current_base_ = 0;
    current_used_ = 0;
  }
}

void KScriptStack::NewChunk(std::uint32_t n) {
  std::uint32_t capacity = n < kMinChunk ? kMinChunk : n;
  if (capacity > kLimit || chunk_bytes_ > kLimit - capacity) Overflow();
  // Deeper stacks get larger chunks (as room allows), so that a recursion
  // crosses few chunk boundaries.
  if (current_ != nullptr) {
    std::uint32_t doubled = std::min(current_->capacity * 2, kMaxGrownChunk);
    if (doubled > capacity && chunk_bytes_ <= kLimit - doubled) capacity = doubled;
  }
  // Most calls into a thread from native code (every event) find its stack
  // empty. Its spare chunk is cold once there are thousands of threads; the
  // one the last emptied stack left is still in the cache: the two stacks
  // swap spares, so each keeps one of its own and only the hot one goes round.
  if (current_ == nullptr && spare_ != nullptr && lastEmptied_ != nullptr && lastEmptied_ != this) {
    Chunk*& hot = lastEmptied_->spare_;
    if (hot != nullptr && hot->capacity >= capacity) std::swap(spare_, hot);
    lastEmptied_ = nullptr;
  }
  bool reuse = spare_ != nullptr && spare_->capacity >= capacity;
  // A reused chunk may be far larger than n: what is zeroed is what counts.
  SpendSetUpBytes(std::uint64_t{reuse ? spare_->capacity : capacity} + sizeof(Chunk) + Chunk::kSlack);
  Chunk* chunk = nullptr;
  if (reuse) {
    chunk = spare_;
    spare_ = nullptr;
    capacity = chunk->capacity;
  } else {
    void* memory = ScriptArena::Allocate(sizeof(Chunk) + capacity + Chunk::kSlack);
    if (memory == nullptr) Overflow();
    chunk = static_cast<Chunk*>(memory);
  }
  if (reuse) {
    // Zeroed and visible since it was made: the n bytes asked for are zeroed
    // again, as Reserve does inside a chunk. A call from native code on an
    // empty stack (every event) comes here, so it must not cost the chunk.
    std::memset(static_cast<void*>(chunk), 0, sizeof(Chunk) + std::size_t{n});
  } else {
    std::memset(static_cast<void*>(chunk), 0, sizeof(Chunk) + capacity + Chunk::kSlack);
    // Script code takes addresses of stack values; the chunk's links stay out of its reach.
    ScriptArena::SetScriptVisible(chunk->Data(), capacity + Chunk::kSlack);
  }
  chunk->capacity = capacity;
  chunk->prev = current_;
  chunk->base = top_;
  chunk->used = 0;
  chunk_bytes_ += capacity;
  current_ = chunk;
  SyncCurrent();
}

void KScriptStack::PopChunks(std::uint32_t n) {
  if (n > top_) n = top_;
  top_ -= n;
  while (current_ != nullptr && n >= current_->used) {
    n -= current_->used;
    Chunk* chunk = current_;
    current_ = chunk->prev;
    chunk_bytes_ -= chunk->capacity;
    if (spare_ == nullptr) {
      spare_ = chunk;
    } else if (spare_->capacity < chunk->capacity) {
      ScriptArena::Release(spare_);
      spare_ = chunk;
    } else {
      ScriptArena::Release(chunk);
    }
    if (n == 0) break;
  }
  if (current_ != nullptr) current_->used -= n;
  else if (spare_ != nullptr) lastEmptied_ = this;
  SyncCurrent();
}

std::byte* KScriptStack::AtSlow(std::uint32_t offset) const {
  // The newest chunk that starts at or below the offset holds it; the offset
  // just past a chunk's used bytes is the start of the next chunk.
  for (Chunk* c = current_; c != nullptr; c = c->prev) {
    if (offset < c->base) continue;
    std::uint32_t rel = offset - c->base;
    if (rel < c->used || (c == current_ && rel == c->used)) return c->Data() + rel;
    return nullptr;
  }
  return nullptr;
}

void KScriptStack::Clear() {
  while (current_ != nullptr) {
    Chunk* prev = current_->prev;
    if (spare_ == nullptr)
      spare_ = current_;
    else
      ScriptArena::Release(current_);
    current_ = prev;
  }
  top_ = 0;
  chunk_bytes_ = 0;
  SyncCurrent();
}

KScriptStack::~KScriptStack() {
  if (lastEmptied_ == this) lastEmptied_ = nullptr;
  Clear();
  if (spare_ != nullptr) ScriptArena::Release(spare_);
}

}  // namespace KEngine::Script
