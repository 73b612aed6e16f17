#include <vector>

#include "HeroWorld.h"
#include "game/level/WorldFrame.h"
#include "kengine/core/Managed.h"

namespace leveltest {
namespace {

using namespace fennicks::game;

// An entity that records its updates; a bomb destroys itself in its first one.
class Counter final : public KEngine::KEntity {
 public:
  Counter(KEngine::Script::KClass* cls, const char* name) : KEntity(cls, name) {}
  void Update(float dt) override {
    ++updates;
    order->push_back(this);
    if (bomb) Destroy();
    KEntity::Update(dt);
  }
  int updates = 0;
  bool bomb = false;
  std::vector<const Counter*>* order = nullptr;
};

class WorldStep : public HeroWorld {
 public:
  KEngine::KUnknownPtr<Counter> Make(const char* name, bool bomb = false) {
    auto c = KEngine::MakeManaged<Counter>(KEngine::KEntity::StaticClass(), name);
    c->bomb = bomb;
    c->order = &order;
    c->Init();
    return c;
  }
  void TearDown() override {
    gameState = kNotInLevel;
    worldFrozen = false;
    HeroWorld::TearDown();
  }
  std::vector<const Counter*> order;
};

TEST_F(WorldStep, SelfDestructionEndsTheWalkAndTheRestRunNextFrame) {
  auto a = Make("a");
  auto b = Make("bomb", true);
  auto c = Make("c");
  auto h = Make("hero");
  hero = KEngine::KEntityPtr(h.Get());
  gameState = kPlaying;

  // The list holds the newest first: hero, c, bomb, a. The hero goes first
  // through its own step and is skipped by the walk.
  UpdateWorld(0.1f);
  EXPECT_EQ(order, (std::vector<const Counter*>{h.Get(), c.Get(), b.Get()}));
  EXPECT_EQ(a->updates, 0);
  EXPECT_FALSE(inWorldUpdate);

  order.clear();
  KEngine::PurgeDestroyedEntities();
  UpdateWorld(0.1f);
  EXPECT_EQ(order, (std::vector<const Counter*>{h.Get(), c.Get(), a.Get()}));
}

TEST_F(WorldStep, TheWorldMovesOnlyWhilePlayingOrOverAndNotFrozen) {
  auto a = Make("a");
  struct Case {
    std::int32_t state;
    bool frozen;
    int wantUpdates;
  };
  const Case cases[] = {{kNotInLevel, false, 0}, {kPlaying, true, 0}, {kLevelOver, true, 0},
                        {kPlaying, false, 1},    {kLevelOver, false, 1}, {2, false, 0}};
  for (const Case& c : cases) {
    a->updates = 0;
    gameState = c.state;
    worldFrozen = c.frozen;
    camera.position = {4800, 0, 3};  // the camera step would clamp this
    UpdateWorld(0.1f);
    EXPECT_EQ(a->updates, c.wantUpdates) << c.state << " " << c.frozen;
    EXPECT_EQ(camera.position.x == 4800.0f, c.wantUpdates == 0) << c.state << " " << c.frozen;
  }
}

}  // namespace
}  // namespace leveltest
