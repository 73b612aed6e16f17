// The table of live threads decides whether a script word is an object
// reference at all: a key that is lost after an erase would turn a live
// object into null, a key that lingers would let a stale word reach freed
// memory. Random inserts and erases, over keys chosen to collide and to
// wrap around the table's end, are checked against a node-based map.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "ThreadIndex.h"

namespace script_test {
namespace {

using KEngine::ScriptWord;
using KEngine::Script::KThread;
using KEngine::Script::ThreadIndex;

KThread* Fake(std::uintptr_t n) { return reinterpret_cast<KThread*>(n * 16 + 16); }

TEST(ThreadIndexTest, AgreesWithAMapOverRandomInsertsAndErases) {
  // Few distinct keys against tables of 64 to a few hundred slots: long
  // runs, wrapped runs and erases in the middle of them.
  struct Case {
    const char* name;
    ScriptWord range, stride;
    int live;  // about how many keys stay filed
  } cases[] = {
      {"dense small keys", 200, 1, 40},
      {"instance blocks 1 KiB apart", 3000, 1024, 900},
      {"near the half-full limit", 5000, 16, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 rng(1234);
    std::uniform_int_distribution<ScriptWord> pick(1, c.range);
    ThreadIndex index;
    std::unordered_map<ScriptWord, KThread*> oracle;
    std::uintptr_t serial = 0;
    for (int step = 0; step < 60000; ++step) {
      const ScriptWord key = pick(rng) * c.stride;
      const bool grow = static_cast<int>(oracle.size()) < c.live;
      if (rng() % 3 != 0 ? grow : !grow) {
        KThread* t = Fake(++serial);
        index.Insert(key, t);
        oracle.emplace(key, t);  // an existing key keeps its thread
      } else {
        index.Erase(key);
        oracle.erase(key);
      }
      ASSERT_EQ(index.Count(), oracle.size()) << "step " << step;
      if (step % 997 == 0)
        for (ScriptWord k = 1; k <= c.range; ++k) {
          const auto it = oracle.find(k * c.stride);
          ASSERT_EQ(index.Find(k * c.stride), it == oracle.end() ? nullptr : it->second)
              << "key " << k * c.stride << " at step " << step;
        }
    }
  }
}

TEST(ThreadIndexTest, NullWordIsNeverFiled) {
  ThreadIndex index;
  EXPECT_EQ(index.Find(0), nullptr);
  index.Insert(0, Fake(1));
  EXPECT_EQ(index.Count(), 0u);
  EXPECT_EQ(index.Find(0), nullptr);
  index.Erase(0);
  index.Erase(77);  // absent: nothing happens
  index.Insert(77, Fake(2));
  index.Erase(78);
  EXPECT_EQ(index.Find(77), Fake(2));
  EXPECT_EQ(index.Count(), 1u);
}

}  // namespace
}  // namespace script_test
