// A walking hero in a small level drawn by the renderer plug-in headless on
// a 64 x 64 frame whose view is 64 x 64 world units: world (x, y) lands on
// pixel (32 + x - camera x, 32 - (y - camera y)). The hero is an 8 x 16 red
// image centred on its position, its shadow a 16 x 4 blue image centred on
// the floor below it, and the ground a green land block whose top is y 0.
#include <cmath>
#include <filesystem>
#include <fstream>

#include "DrawFixture.h"
#include "PlayWorld.h"
#include "support/texmo/ImageFiles.h"

namespace playtest {
namespace {

using prismel_test::Argb;
using prismel_test::Near;

constexpr Argb kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;
constexpr Argb kBlack = prismel_test::kBlack;

void WriteImage(const std::filesystem::path& path, unsigned w, unsigned h, Argb colour) {
  std::filesystem::create_directories(path.parent_path());
  texmo_test::TgaHeader header;
  header.width = static_cast<std::uint16_t>(w);
  header.height = static_cast<std::uint16_t>(h);
  const std::vector<Argb> pixels(std::size_t{w} * h, colour);
  const auto bytes = texmo_test::WriteTga(header, texmo_test::TgaPixels(pixels, w, h, 32, true));
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class FrameTest : public PlayWorld {
 protected:
  void SetUp() override {
    PlayWorld::SetUp();
    if (HasFatalFailure()) return;
    WriteImage(folder.Path() / "hero.tga", 8, 16, kRed);
    WriteImage(folder.Path() / "ground.tga", 8, 8, kGreen);
    WriteImage(folder.Path() / "Data" / "Gfx" / "Player" / "shadow.tga", 16, 4, kBlue);
    fixture::play::WriteHeroPrefabs(folder.Path(), "hero.tga");
    KEngine::KObject::FreePrefabs();
    ASSERT_TRUE(KEngine::KObject::LoadPrefabs());
    frame_.Open();
    camera.orthoWidth = 64.0f;
    camera.orthoHeight = 64.0f;
  }
  void TearDown() override {
    renderLayers.Clear();
    PlayWorld::TearDown();  // the level and caches let their textures go
    frame_.Close();
  }
  void Draw() {
    CollectRenderLayers();
    KEngine::renderDevice->Render(&camera, &renderLayers, nullptr, {}, nullptr);
  }
  // The pixel showing world point (x, y).
  static Argb AtWorld(float x, float y) {
    const float px = 32.0f + x - camera.position.x, py = 32.0f - (y - camera.position.y);
    return prismel_test::HeadlessFrame::At(static_cast<int>(px), static_cast<int>(py));
  }

  prismel_test::HeadlessFrame frame_;
};

TEST_F(FrameTest, WalkingHeroItsShadowAndTheGroundAtTheirPixels) {
  auto ground = fixture::play::Block("ground", -500, -100, 500, 0);
  ground.Set("Material", fixture::Quote("ground.tga"));
  // The scene tree's root is as wide as the world: a block as wide as the
  // world would not fit it (its radius passes the root's half) and would
  // never be drawn, so the world is wider.
  Start({fixture::play::LevelInfo({-1000, -1000}, {1000, 1000}), ground}, 0);
  // Standing just above the floor: the first step lands it on y 0.
  PlaceHero(0, 0.5f);
  CameraOracle cx{0}, cy{0.5f};
  Press(kRight);
  auto play = [&](int n) {
    for (int i = 0; i < n; ++i) {
      Frames(1);
      cx.Follow(Drawn().x);
      cy.Follow(Drawn().y);
    }
  };
  // Forty steps of 2 to the right: x 80, on the floor. The sprite places its
  // quad before its script steps, so the camera aims at the hero one step
  // behind: it trails by 2 + L with L = 2 (1 - a) / a (1 - (1 - a)^39) and
  // a = 4/60, and catches up once the hero stops.
  play(41);
  Release(kRight);
  ASSERT_EQ(hero->Position()[0], 80.0f);
  ASSERT_EQ(hero->Position()[1], 0.0f);
  ASSERT_NEAR(80.0f - camera.position.x, 2.0 + 28.0 * (1.0 - std::pow(14.0 / 15.0, 39)), 1e-2);
  play(120);
  ASSERT_NEAR(camera.position.x, cx.at, 1e-3f);
  ASSERT_NEAR(camera.position.y, cy.at, 1e-3f);
  Draw();

  // The hero's body (x 76..84, y -8..8) above the floor, its shadow beside
  // it (x 72..88, y -2..2), the ground under both, black sky above.
  EXPECT_TRUE(Near(AtWorld(80.5f, 5.5f), kRed));
  EXPECT_TRUE(Near(AtWorld(78.5f, 3.5f), kRed));
  EXPECT_TRUE(Near(AtWorld(86.5f, 1.5f), kBlue));
  EXPECT_TRUE(Near(AtWorld(73.5f, 1.5f), kBlue));
  EXPECT_TRUE(Near(AtWorld(80.5f, -12.5f), kGreen));
  EXPECT_TRUE(Near(AtWorld(camera.position.x, -20.5f), kGreen));
  EXPECT_TRUE(Near(AtWorld(80.5f, 12.5f), kBlack));
  EXPECT_TRUE(Near(AtWorld(90.5f, 5.5f), kBlack));
  EXPECT_TRUE(Near(AtWorld(camera.position.x, 10.5f), kBlack));
}

}  // namespace
}  // namespace playtest
