// Live threads by the script address of their instance data: one flat table
// with open addressing. Every object reference a script passes or releases
// is looked up here, so a lookup must stay one probe into a compact table
// whatever the number of threads; node-based maps scatter their entries over
// the heap and miss the cache once the level holds a few thousand objects.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kengine/core/ScriptAddress.h"

namespace KEngine::Script {

class KThread;

class ThreadIndex {
 public:
  // The thread filed under the key, or null. Key 0 is never filed.
  KThread* Find(ScriptWord key) const {
    if (key == 0 || slots_.empty()) return nullptr;
    for (std::size_t i = Home(key);; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (s.key == key) return s.thread;
      if (s.key == 0) return nullptr;
    }
  }

  // Files the thread unless the key is 0 or already filed.
  void Insert(ScriptWord key, KThread* thread) {
    if (key == 0) return;
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    for (std::size_t i = Home(key);; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (s.key == key) return;
      if (s.key == 0) {
        s = {key, thread};
        ++count_;
        return;
      }
    }
  }

  void Erase(ScriptWord key) {
    if (key == 0 || slots_.empty()) return;
    std::size_t i = Home(key);
    while (slots_[i].key != key) {
      if (slots_[i].key == 0) return;
      i = (i + 1) & mask_;
    }
    // Shift the rest of the run back so that no probe meets a hole before
    // its key: an entry moves into the hole when its home does not lie
    // cyclically within (hole, its place].
    for (std::size_t j = (i + 1) & mask_; slots_[j].key != 0; j = (j + 1) & mask_) {
      const std::size_t home = Home(slots_[j].key);
      const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
      if (stays) continue;
      slots_[i] = slots_[j];
      i = j;
    }
    slots_[i] = {};
    --count_;
  }

  std::size_t Count() const { return count_; }

 private:
  struct Slot {
    ScriptWord key = 0;
    KThread* thread = nullptr;
  };

  std::size_t Home(ScriptWord key) const {
    // Fibonacci hashing: instance blocks lie at regular distances in the
    // arena, which a plain modulo would pile into few runs.
    return static_cast<std::size_t>((std::uint64_t{key} * 0x9E3779B97F4A7C15ull) >> shift_);
  }

  void Grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    const std::size_t size = old.empty() ? 64 : old.size() * 2;
    slots_.assign(size, Slot{});
    mask_ = size - 1;
    shift_ = 64;
    for (std::size_t s = size; s > 1; s >>= 1) --shift_;
    count_ = 0;
    for (const Slot& s : old)
      if (s.key != 0) Insert(s.key, s.thread);
  }

  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  unsigned shift_ = 64;
  std::size_t count_ = 0;
};

}  // namespace KEngine::Script
