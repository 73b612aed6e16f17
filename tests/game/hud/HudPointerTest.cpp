// The rocket steers with the system pointer: what it moved from the centre of
// the game window since the last frame, after which it goes back there. Where
// the pointer rested before the rocket held it is not a move.
#include <gtest/gtest.h>

#include "HudWorld.h"
#include "game/core/GameState.h"
#include "game/core/Video.h"
#include "game/player/PlayerRocket.h"
#include "win32/headless.h"
#include "windows.h"

namespace hud_test {
namespace {

using namespace fennicks::game;

LRESULT CALLBACK Plain(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

TEST_F(HudWorld, TheRocketTakesThePointersMoveFromTheWindowCentre) {
  headless::Reset();
  WNDCLASSA wc{};
  wc.lpfnWndProc = Plain;
  wc.lpszClassName = "HudPointerTest";
  ASSERT_NE(RegisterClassA(&wc), 0);
  // Window rectangle (100, 50)-(906, 672): its middle is (503, 361).
  HWND window = CreateWindowExA(0, "HudPointerTest", "game", WS_VISIBLE | WS_CAPTION, 100, 50, 806, 622, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_EQ(GetForegroundWindow(), window);
  camera.orthoWidth = 1600.0f;  // two world units per GUI unit across, on 800 x 600
  camera.orthoHeight = 600.0f;
  gameSession.character = 4;
  rocketMouseImpulse = {0.0f, 0.0f};
  HudScreen* hud = OpenHud();

  // Where the menus left the pointer does not steer: the first frame only
  // brings it to the centre.
  ASSERT_TRUE(SetCursorPos(712, 731));
  const KEngine::MouseState still{};
  hud->OnMouseButtons(still, still);
  POINT p{};
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 503);
  EXPECT_EQ(p.y, 361);
  EXPECT_FLOAT_EQ(rocketMouseImpulse.x, 0.0f);
  EXPECT_FLOAT_EQ(rocketMouseImpulse.y, 0.0f);

  ASSERT_TRUE(SetCursorPos(523, 351));
  hud->OnMouseButtons(still, still);
  // (1600 / 800 x (523 - 503), 600 / 600 x (361 - 351))
  EXPECT_FLOAT_EQ(rocketMouseImpulse.x, 40.0f);
  EXPECT_FLOAT_EQ(rocketMouseImpulse.y, 10.0f);
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 503);
  EXPECT_EQ(p.y, 361);

  // Held at the centre, the pointer adds nothing more.
  hud->OnMouseButtons(still, still);
  EXPECT_FLOAT_EQ(rocketMouseImpulse.x, 40.0f);
  EXPECT_FLOAT_EQ(rocketMouseImpulse.y, 10.0f);

  // A frozen world leaves the pointer where it is.
  worldFrozen = true;
  SetCursorPos(600, 400);
  hud->OnMouseButtons(still, still);
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 600);
  EXPECT_FLOAT_EQ(rocketMouseImpulse.x, 40.0f);
  // Play goes on: where the pause left the pointer is no move either.
  worldFrozen = false;
  hud->OnMouseButtons(still, still);
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 503);
  EXPECT_FLOAT_EQ(rocketMouseImpulse.x, 40.0f);
  EXPECT_FLOAT_EQ(rocketMouseImpulse.y, 10.0f);

  worldFrozen = false;
  rocketMouseImpulse = {0.0f, 0.0f};
  gameSession.character = 0;
  DestroyWindow(window);
  headless::Reset();
}

}  // namespace
}  // namespace hud_test
