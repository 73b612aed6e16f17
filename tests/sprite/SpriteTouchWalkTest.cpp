// The touch walk against the walk of the entity list as stated, written again
// here on the sprite's public operations: seeded scenes of moving sprites of
// every volume kind and size (over one cell, several, or too many to file),
// whose OnTouch events destroy, tear down and spawn sprites or move and grow
// other sprites' volumes, must raise the same events in the same order both
// ways.
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "SpriteWorld.h"
#include "kengine/world/EntityList.h"

namespace spritetest {
namespace {

using fixture::sprite::onTouchEvent;
using fixture::sprite::ReferenceOf;
using fixture::sprite::TouchEvent;
using fixture::sprite::touchEvents;

class TouchWalkTest : public SpriteWorld {
 protected:
  void TearDown() override {
    onTouchEvent = nullptr;
    TouchPlayer = nullptr;
    DestroyAllEntities();
    SpriteWorld::TearDown();
  }

  // The list walk: from the head, the next entity taken before the current
  // is handled, each candidate raising OnTouch at once.
  static void ListWalk(KSprite& s) {
    static KSpriteEvent onTouch{"OnTouch"};
    const KSpritePtr self(&s);
    KEntityPtr current = KEntityList.Head();
    while (KEntity* e = current.Alive()) {
      KEntityPtr next = e->listLink.next;
      KSprite* other = AsSprite(e);
      if (other != nullptr && other != &s && !other->scriptPaused && e != TouchPlayer.Get() && other->HasVolumes() &&
          s.TouchesSprite(*other)) {
        if (Script::KThread* thread = other->Instance().Alive()) {
          s.RaiseEvent(onTouch, "%o", static_cast<const void*>(thread->instance));
          if (!self.IsAlive()) return;
        }
      }
      current = std::move(next);
    }
  }

  std::string Volume(std::mt19937& rng) {
    std::uniform_real_distribution<float> size(2, 22), unit(0, 1);
    const float u = unit(rng);
    std::string text;
    if (u < 0.4f) {
      text = "bv = 2;\nbvRadius = " + std::to_string(size(rng)) + ";\n";
    } else if (u < 0.65f) {
      text = "bv = 3;\nbvMin = " + Vec(-size(rng), -size(rng)) + ";\nbvMax = " + Vec(size(rng), size(rng)) +
             ";\nbvRadius = " + std::to_string(size(rng) / 3) + ";\n";
    } else if (u < 0.85f) {
      text = "bv = 4;\nbvMin = " + Vec(-size(rng), -size(rng)) + ";\nbvMax = " + Vec(size(rng), size(rng)) + ";\n";
      if (unit(rng) < 0.5f) text += "Angle = " + std::to_string(360 * unit(rng)) + ";\n";
    } else if (u < 0.92f) {
      text = "bv = 1;\n";  // the path of the last step
    } else if (u < 0.95f) {
      // Wider than the broad phase files by cells: met by every walk.
      const float half = 150 + 100 * unit(rng);
      text = "bv = 4;\nbvMin = " + Vec(-half, -size(rng)) + ";\nbvMax = " + Vec(half, size(rng)) + ";\n";
    }
    if (unit(rng) < 0.3f) {
      const float x = size(rng) - 12, y = size(rng) - 12, r = size(rng) / 2;
      text += "CompoundBV[1] = {\n" + fixture::sprite::CompoundText(2, x, y, x, y, r) + "\n}\n";
    }
    return text;
  }

  // Every event of the scene as (raiser, other), sprites by creation number.
  std::vector<std::pair<int, int>> Run(unsigned seed, bool listWalk) {
    std::mt19937 rng(seed), events(seed * 31 + 7);
    std::uniform_real_distribution<float> pos(-160, 160), step(-12, 12), unit(0, 1);
    std::vector<KSpritePtr> all;
    std::map<const KObject*, int> serial;
    std::map<ScriptWord, int> serialOf;
    auto spawn = [&](KVec3 at) {
      std::string extra = Volume(rng);
      if (unit(rng) < 0.85f) extra += "bTouchEntities = true;\n";
      KSpritePtr s = MakeSprite("", at, extra);
      if (!s) return;
      serial[s.Get()] = static_cast<int>(all.size());
      serialOf[ReferenceOf(*s)] = static_cast<int>(all.size());
      if (unit(rng) < 0.08f) s->PauseScript();
      all.push_back(s);
    };
    const int count = 30 + static_cast<int>(seed % 4) * 15;
    for (int i = 0; i < count; ++i) spawn({pos(rng), pos(rng), 1});
    TouchPlayer = KEntityPtr(all[1].Get());

    std::vector<std::pair<int, int>> log;
    onTouchEvent = [&](const TouchEvent& e) {
      log.emplace_back(serial[e.sprite], serialOf[e.other]);
      const float u = std::uniform_real_distribution<float>(0, 1)(events);
      const std::size_t pick = std::uniform_int_distribution<std::size_t>(0, all.size() - 1)(events);
      KSprite* victim = all[pick].Alive();
      if (u < 0.06f) {
        for (KSpritePtr& s : all)
          if (s.IsAlive() && ReferenceOf(*s.Get()) == e.other) s->Destroy();
      } else if (u < 0.09f) {
        static_cast<KSprite*>(e.sprite)->Destroy();
      } else if (u < 0.14f) {
        // Torn down at once: it leaves the list in the middle of the walk.
        if (victim != nullptr && victim != e.sprite) KEngine::Destroy(victim);
      } else if (u < 0.22f) {
        const float* p = static_cast<KSprite*>(e.sprite)->Position();
        spawn({p[0] + step(rng), p[1] + step(rng), 1});
      } else if (u < 0.30f && victim != nullptr && victim != e.sprite) {
        // Another sprite's volume moves next to the raiser, or grows, while
        // the list stays as it was: a walk over the sprites that were near
        // before the event would miss it.
        if (u < 0.26f) {
          const float* p = static_cast<KSprite*>(e.sprite)->Position();
          SetVec3(*victim, spriteVars.position, {p[0] + step(events), p[1] + step(events), 1});
        } else {
          SetFloat(*victim, spriteVars.bvRadius, 3 * Float(*victim, spriteVars.bvRadius));
          const std::uint32_t minX = spriteVars.bvMin, maxX = spriteVars.bvMax;
          for (const std::uint32_t at : {minX, minX + 4, maxX, maxX + 4}) SetFloat(*victim, at, 3 * Float(*victim, at));
        }
        // Its update places the volume; its own walk stays out of this one.
        const std::int32_t touches = Int(*victim, spriteVars.touchEntities);
        SetInt(*victim, spriteVars.touchEntities, 0);
        victim->Update(0.0f);
        SetInt(*victim, spriteVars.touchEntities, touches);
      }
    };

    const int frames = 6;
    for (int frame = 0; frame < frames; ++frame) {
      PurgeDestroyedEntities();
      const std::vector<KSpritePtr> order = all;
      for (const KSpritePtr& handle : order) {
        KSprite* s = handle.Alive();
        if (s == nullptr || s->destroyed) continue;
        const float* p = s->Position();
        SetVec3(*s, spriteVars.position, {p[0] + step(rng), p[1] + step(rng), 1});
        if (!listWalk) {
          s->Update(1.0f / 60.0f);
          continue;
        }
        // The update without its own walk, then the list walk: nothing the
        // update does after its touch tests reaches volumes or the list.
        const std::int32_t touches = Int(*s, spriteVars.touchEntities);
        SetInt(*s, spriteVars.touchEntities, 0);
        s->Update(1.0f / 60.0f);
        if (!handle.IsAlive()) continue;
        SetInt(*s, spriteVars.touchEntities, touches);
        if (touches != 0 && !s->destroyed && !s->isStatic && !s->scriptPaused && s->HasVolumes()) ListWalk(*s);
      }
    }
    onTouchEvent = nullptr;
    TouchPlayer = nullptr;
    DestroyAllEntities();
    touchEvents.clear();
    return log;
  }
};

TEST_F(TouchWalkTest, SameEventsInTheSameOrderAsTheListWalk) {
  for (unsigned seed = 1; seed <= 8; ++seed) {
    const auto walked = Run(seed, false);
    const auto listed = Run(seed, true);
    EXPECT_GT(walked.size(), 20u) << "seed " << seed;
    ASSERT_EQ(walked, listed) << "seed " << seed;
  }
}

}  // namespace
}  // namespace spritetest
