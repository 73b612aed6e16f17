// A level whose land carries one vertex far out of reach, as a damaged file
// gives it (1e30, or 1e39 which reads as an infinity), still loads within
// bounded memory and plays: the hero falls onto the floor as in any level.
#include <string>

#include "PlayWorld.h"
#include "kengine/collision/CollisionWorld.h"

namespace playtest {
namespace {

// A triangle of land with its far corner written as given, beside the floor.
fixture::TextObject DamagedLand(const std::string& farX, const std::string& farY) {
  fixture::TextObject t = fixture::TextObject::OfClass("ClassLand", "damaged");
  t.Set("Position", fixture::VecText(0, 0, 1)).Set("bOccluder", "true");
  t.Raw("contour\n{\nPoints[3] =\n{\n( 700 ; 200 ; 0 ),\n( " + farX + " ; " + farY +
        " ; 0 ),\n( 800 ; 300 ; 0 )\n}\n}\n");
  return t;
}

class DamagedLandTest : public PlayWorld {};

TEST_F(DamagedLandTest, LandWithAFarOrInfiniteVertexLoadsAndTheHeroLandsOnTheFloor) {
  const std::string e30 = "1" + std::string(30, '0'), e39 = "1" + std::string(39, '0');
  struct Case {
    const char* name;
    std::string x, y;
  };
  const Case cases[] = {
      {"huge x", e30, "250"},         {"huge negative x", "-" + e30, "250"}, {"huge y", "750", e30},
      {"infinite x", e39, "250"},     {"negative infinite x", "-" + e39, "250"},
      {"infinite y", "750", e39},     {"ordinary", "900", "250"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start({fixture::play::LevelInfo({-1000, -500}, {1000, 500}), fixture::play::Block("ground", -1000, -100, 1000, 0),
           DamagedLand(c.x, c.y)},
          0);
    EXPECT_LE(KEngine::CollisionWorld.gridSize, 65536u);
    // Falls 0.75, 1.5, 2.25, 3 to y 2.5; the fifth step crosses the floor.
    PlaceHero(250, 10);
    Frames(4);
    EXPECT_FALSE(OnGround());
    EXPECT_FLOAT_EQ(HeroAt().y, 2.5f);
    Frames(1);
    EXPECT_TRUE(OnGround());
    EXPECT_EQ(HeroAt().x, 250.0f);
    EXPECT_EQ(HeroAt().y, 0.0f);
    UnloadLevel();
  }
}

}  // namespace
}  // namespace playtest
