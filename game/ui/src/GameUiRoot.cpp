/*
 * Runs the root of the menu GUI: it loads and releases the shared art, font and cursor, turns
 * joystick actions into mouse events and draws the layers of a frame. InitGui fills the resource
 * block that the drawing helpers read, and ShutdownGui empties it again, clearing borrowed
 * pointers before their owners go. Update advances the blink, scroll and overlay values, and
 * Render draws from them. Render also publishes the GUI size in guiWidth and guiHeight, which
 * screens use for their layout. DrawUiFrame is the shared panel painter for widgets that want a
 * framed background.
 */
#include "game/ui/GameUiRoot.h"

#include <cmath>
#include <memory>

#include "CoreAccess.h"
#include "crt/rand.h"
#include "game/core/Video.h"
#include "game/ui/Screen.h"
#include "game/ui/SaveNotice.h"
#include "game/ui/UiCursor.h"
#include "game/ui/UiHooks.h"
#include "game/ui/UiSounds.h"
#include "game/ui/Units.h"
#include "kengine/app/KApplication.h"
#include "kengine/core/Log.h"
#include "kengine/font/KFont.h"
#include "kengine/gui/GuiParticleHooks.h"
#include "kengine/material/KMaterial.h"
#include "kengine/movie/MoviePlayer.h"
#include "windows.h"

namespace fennicks::game {
namespace {

using KEngine::KMaterial;
using Material = KEngine::KUnknownPtr<KEngine::RenderMaterial>;

// Everything InitGui loads and ShutdownGui lets go.
struct GuiResources {
  // The three arrays and kEyeOffsets share one index, the character number 0 to 3.
  Material background[4];
  Material portrait[4];
  Material blink[4];
  Material frameTransparent, frameOpaque, fadeMask, logo;
  // Owns the cursor; uiCursor and the root only borrow it, so both must be cleared before this is
  // reset.
  std::unique_ptr<UiCursor> cursor;
  KEngine::KFont* titleFont = nullptr;  // looked up once; fonts go at shutdown
  bool titleLookedUp = false;
};
GuiResources res;

constexpr const char* kBackgrounds[4] = {"Data\\Gfx\\Ui\\Background1.tga", "Data\\Gfx\\Ui\\Background2.tga",
                                         "Data\\Gfx\\Ui\\Background3.tga", "Data\\Gfx\\Ui\\Background4.tga"};
constexpr const char* kPortraits[4] = {"Data\\Gfx\\Ui\\Character_01.tga", "Data\\Gfx\\Ui\\Character_02.tga",
                                       "Data\\Gfx\\Ui\\Character_03.tga", "Data\\Gfx\\Ui\\Character_04.tga"};
constexpr const char* kBlinks[4] = {
    "Data\\Gfx\\Ui\\Character_01_blinking.tga", "Data\\Gfx\\Ui\\Character_02_blinking.tga",
    "Data\\Gfx\\Ui\\Character_03_blinking.tga", "Data\\Gfx\\Ui\\Character_04_blinking.tga"};

// Caches a failed lookup too, so a missing title font is not searched for on each frame drawn.
// ShutdownGui clears the flag so that a later call looks it up afresh.
KEngine::KFont* TitleFont() {
  if (!res.titleLookedUp) {
    res.titleFont = KEngine::GetFont(KEngine::KString("Title"));
    res.titleLookedUp = true;
  }
  return res.titleFont;
}

float TexWidth(const Material& m) { return m ? float(m->GetWidth()) : 0.0f; }
float TexHeight(const Material& m) { return m ? float(m->GetHeight()) : 0.0f; }

// One band of the frame: left, stretched middle and right piece.
void DrawBand(KEngine::RenderCanvas* canvas, const Material& art, const Colour& c, const FloatRect& r, float y,
              float h, float v, float dv) {
  // The band sticks out 10 units on both sides of r. The middle piece has a du of 0, so one
  // texture column is stretched across it and the corners keep their shape. With r.w = 300 the
  // widths are 64 + 192 + 64 = 320.
  DrawQuad(canvas, art, c, r.x - 10.0f, y, 64.0f, h, 0.0f, v, 0.5f, dv);
  DrawQuad(canvas, art, c, r.x + 54.0f, y, r.w - 108.0f, h, 0.5f, v, 0.0f, dv);
  DrawQuad(canvas, art, c, r.x + r.w - 54.0f, y, 64.0f, h, 0.5f, v, 0.5f, dv);
}

void DrawOverlay(KEngine::RenderCanvas* canvas) {
  const float f = overlayFade, w = float(guiWidth), h = float(guiHeight);
  switch (overlayKind) {
    case kOverlayBlack:
    case kOverlayDim: {
      // Black reaches full cover, while dim stops at 0.75 so that what lies beneath still shows at
      // a fade of 1.
      const float rgba[4] = {0.0f, 0.0f, 0.0f, overlayKind == kOverlayBlack ? f : 0.75f * f};
      canvas->FillRect(0.0f, 0.0f, w, h, rgba);
      break;
    }
    case kOverlayWipe:
      if (res.fadeMask) {
        // The mask parameter runs against the fade: it is 1 when the overlay is clear and 0 when
        // it covers fully.
        res.fadeMask->SetParameter(1, 1.0f - f);
        DrawQuad(canvas, res.fadeMask, Colour{1.0f, 1.0f, 1.0f, f}, 0.0f, 0.0f, w, h);
      }
      break;
    default:
      break;
  }
}

void DrawBackdrop(KEngine::RenderCanvas* canvas, float kx, float ky) {
  const std::int32_t c = BackdropCharacterInUse();
  // Values outside 0 to 3 fall back to the first background and get no portrait, which also keeps
  // c from indexing the arrays out of range.
  const bool known = c >= 0 && c <= 3;
  const float cw = float(canvas->GetWidth()), ch = float(canvas->GetHeight());
  const Colour tint{1.0f, 1.0f, 1.0f, backdropAlpha};
  const Material& back = res.background[known ? c : 0];
  if (back) {
    // The size in texture units is canvas size over texture size, so the art tiles at its own
    // size: a 1024 wide canvas shows a 256 wide texture four times.
    DrawQuad(canvas, back, tint, 0.0f, 0.0f, cw, ch, backdropScroll, backdropScroll, cw / TexWidth(back),
             ch / TexHeight(back));
  }
  const float W = float(guiWidth), H = float(guiHeight);
  if (res.logo && !logoHidden) {
    // W already contains kx, so dividing by kx leaves canvas width / 800: on a 1600 wide canvas
    // the logo is twice its texture width. The height uses W as well, which keeps the proportions
    // when kx and ky are equal.
    const float w = TexWidth(res.logo) * (W / 800.0f) / kx, h = TexHeight(res.logo) * (W / 800.0f) / ky;
    DrawQuad(canvas, res.logo, logoTint, (W / kx - w) / 2.0f, 0.0f, w, h);
  }
  if (portraitHidden || !known || !res.portrait[c]) return;
  const Material& p = res.portrait[c];
  const float w = TexWidth(p) / kx, h = TexHeight(p) / ky;
  // Centres the portrait one fifth across and five eighths down. Screen::Centre uses the same five
  // eighths outside a level, so menu and portrait line up. The rounded position is also the base
  // for the blink image below.
  portraitRect = {float(RoundHalfAway(W / kx / 5.0f - w / 2.0f)), float(RoundHalfAway(H / ky * 5.0f / 8.0f - h / 2.0f)),
                  w, h};
  DrawQuad(canvas, p, tint, portraitRect.x, portraitRect.y, w, h);
  // The timer is below zero only during the half second in which the eyes are closed; Update then
  // sets it back above zero.
  if (blinkTimer < 0.0f && res.blink[c]) {
    const Material& b = res.blink[c];
    DrawQuad(canvas, b, tint, portraitRect.x + kEyeOffsets[c][0] / kx, portraitRect.y + kEyeOffsets[c][1] / ky,
             TexWidth(b) / kx, TexHeight(b) / ky);
  }
}

}  // namespace

GameUiRoot::~GameUiRoot() { menuActions.Clear(); }

std::int32_t FavouriteCharacter() { return core_access::Favourite(); }

// A negative backdropCharacter means no override, and the favourite is shown.
std::int32_t BackdropCharacterInUse() { return backdropCharacter >= 0 ? backdropCharacter : FavouriteCharacter(); }

// Clears the map first, so calling this again after a key change replaces the old bindings instead
// of adding to them.
void BindMenuActions() {
  using KEngine::KActionMap;
  KEngine::KActionMap& map = uiRoot.menuActions;
  map.Clear();
  map.Bind(kActionCloseDialog, KActionMap::kPressed, 27);
  // Row i is bound to kActionPointerLeft + i, so the rows must stay in the order of the action
  // constants.
  const std::int32_t directions[4][4] = {
      {261, 301, 268, 308}, {262, 302, 266, 306}, {263, 303, 265, 305}, {264, 304, 267, 307}};
  for (std::int32_t i = 0; i < 4; ++i)
    for (std::int32_t key : directions[i]) map.Bind(kActionPointerLeft + i, KActionMap::kHeld, key);
  std::int32_t keys[4];
  // Without menu keys the close action and the pointer directions are still bound.
  if (!core_access::MenuButtonKeys(keys)) return;
  auto isJoystickButton = [](std::int32_t k) { return (k >= 269 && k <= 300) || (k >= 309 && k <= 340); };
  // A key is bound twice, to button down on press and to button up on release, so holding it acts
  // like holding the mouse button. Keys outside the two ranges are skipped.
  for (std::int32_t key : keys)
    if (isJoystickButton(key)) map.Bind(kActionPointerButtonDown, KActionMap::kPressed, key);
  for (std::int32_t key : keys)
    if (isJoystickButton(key)) map.Bind(kActionPointerButtonUp, KActionMap::kReleased, key);
}

// Returns early when a background or the normal font is missing. Portraits, frames, mask and logo
// may be absent, because the drawing code tests for them.
bool InitGui() {
  if (uiHooks.showSystemCursor) uiHooks.showSystemCursor(false);
  for (int i = 0; i < 4; ++i) {
    res.background[i] = KMaterial::GetMaterial(kBackgrounds[i]);
    if (!res.background[i]) return false;
  }
  for (int i = 0; i < 4; ++i) {
    res.portrait[i] = KMaterial::GetMaterial(kPortraits[i]);
    res.blink[i] = KMaterial::GetMaterial(kBlinks[i]);
  }
  uiRoot.Activate();
  // The GUI scale follows the video mode, set before and after start-up.
  uiRoot.SetScale(guiScale.x, guiScale.y);
  guiScaleHook = [](float x, float y) { uiRoot.SetScale(x, y); };
  res.cursor = std::make_unique<UiCursor>();
  uiCursor = res.cursor.get();
  LoadCursorImages(*uiCursor);
  uiRoot.SetCursor(uiCursor);
  KEngine::KFont* normal = KEngine::GetFont(KEngine::KString("Normal"));
  if (normal == nullptr) return KEngine::LogError(1, "Cant load fonts.");
  uiRoot.SetFont(normal);
  uiRoot.SetTextStyle(true, KEngine::TextStyle{1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0});
  BindMenuActions();
  res.frameTransparent = KMaterial::GetMaterial("mtlUiFrameTransparent");
  res.frameOpaque = KMaterial::GetMaterial("mtlUiFrameOpaque");
  res.fadeMask = KMaterial::GetMaterial("mtlUiFadeAlphaMask");
  res.logo = KMaterial::GetMaterial("mtlUiGameLogo");
  return true;
}

// Screens go first, while the root, cursor and materials they may use still exist. The loop ends
// because the Screen destructor unlinks itself, which gives the list a new tail.
void ShutdownGui() {
  // The program is ending: no screen hands over to a successor from here on.
  KEngine::quitRequested = true;
  while (Screen* s = OpenScreenList.Tail()) DeleteScreen(s);
  // The root and the global pointer let go of the cursor before its owner destroys it.
  uiRoot.SetCursor(nullptr);
  uiCursor = nullptr;
  res.cursor.reset();
  for (int i = 0; i < 4; ++i) {
    res.background[i].Reset();
    res.portrait[i].Reset();
    res.blink[i].Reset();
  }
  res.logo.Reset();
  res.frameTransparent.Reset();
  res.frameOpaque.Reset();
  res.fadeMask.Reset();
  FreeUiSounds();
  KEngine::DestroyGuiParticleSystems();
  uiRoot.Deactivate();
  guiScaleHook = nullptr;
  // The fonts go below: nothing may keep pointing at them.
  uiRoot.SetFont(nullptr);
  res.titleFont = nullptr;
  res.titleLookedUp = false;
  KEngine::FreeFontsAndLocalStrings();
  if (uiHooks.showSystemCursor) uiHooks.showSystemCursor(true);
}

void GameUiRoot::Update(float dt) {
  menuActions.Update();
  std::uint32_t flags = 0;
  std::int32_t dx = 0, dy = 0;
  if (joystickPointerMove) {
    // A held direction crosses half the screen width in a second. Both axes use the width, so the
    // pointer moves equally fast up and sideways.
    const float s = float(GetSystemMetrics(SM_CXSCREEN)) * 0.5f;
    if (menuActions.IsActive(kActionPointerLeft)) pointerRemainder[0] -= dt * s;
    if (menuActions.IsActive(kActionPointerRight)) pointerRemainder[0] += dt * s;
    if (menuActions.IsActive(kActionPointerUp)) pointerRemainder[1] -= dt * s;
    if (menuActions.IsActive(kActionPointerDown)) pointerRemainder[1] += dt * s;
    // Mouse moves are whole pixels, so the fraction is carried over. At 960 pixels per second and
    // dt = 0.001, the first frame gives 0.96 and no move; the second gives 1.92, moves 1 and keeps
    // 0.92. Without the carry, high frame rates would stop the pointer.
    dx = TruncToInt(pointerRemainder[0]);
    dy = TruncToInt(pointerRemainder[1]);
    if (dx != 0 || dy != 0) {
      flags |= kMouseMove;
      pointerRemainder[0] -= float(dx);
      pointerRemainder[1] -= float(dy);
    }
  }
  if (joystickPointerButtons) {
    if (menuActions.IsActive(kActionPointerButtonDown)) flags |= kMouseLeftDown;
    if (menuActions.IsActive(kActionPointerButtonUp)) flags |= kMouseLeftUp;
  }
  if (flags != 0) {
    // An installed hook takes the event in place of the normal input path, so it is delivered
    // once.
    if (uiHooks.mouseEvent) uiHooks.mouseEvent(flags, dx, dy);
    else MouseEventToInput(flags, dx, dy);
  }
  if (!backdropHidden) {
    blinkTimer -= dt;
    // Restarts the wait once the eyes have been closed for half a second: a rand() of 0 waits 1
    // second, 32767 waits 3.
    if (blinkTimer < -0.5f) blinkTimer = 1.0f + 2.0f * float(crt::rand()) / 32767.0f;
    backdropScroll += 0.03f * dt;
    // Stepping back by exactly one texture repeat leaves the tiled picture unchanged, so the wrap
    // does not show.
    if (backdropScroll > 1.0f) backdropScroll -= 1.0f;
  }
  if (uiCursor) uiCursor->Update(dt);
  // Clamping at both ends matters: Render skips the overlay once the fade is back at 0.
  if (overlayDirection == kOverlayCover) overlayFade = std::min(overlayFade + overlaySpeed * dt, 1.0f);
  else if (overlayDirection == kOverlayUncover) overlayFade = std::max(overlayFade - overlaySpeed * dt, 0.0f);
  KEngine::UpdateGuiParticleSystems(dt);
  GuiRoot::Update(dt);
  UpdateSaveNotice(dt);
}

void GameUiRoot::Render(KEngine::RenderCanvas* canvas) {
  const float kx = ScaleX(), ky = ScaleY();
  const std::int32_t W = TruncToInt(double(canvas->GetWidth()) * kx), H = TruncToInt(double(canvas->GetHeight()) * ky);
  // Catches a change of canvas size or of GUI scale. The new size is stored before the screens are
  // laid out, since Screen::Centre reads it.
  if (W != guiWidth || H != guiHeight) {
    guiWidth = W;
    guiHeight = H;
    KEngine::guiScreenSize[0] = W;
    KEngine::guiScreenSize[1] = H;
    for (Screen* s = OpenScreenList.Head(); s;) {
      // The successor is read before OnLayout, so the walk goes on even if the screen leaves the
      // list during the call.
      Screen* next = ScreenList::Next(s);
      s->OnLayout();
      s = next;
    }
  }
  // Layer 0 lies beneath the backdrop and the widgets, layer 1 above both. The save notice comes
  // later still, so an overlay cannot hide it.
  if (overlayLayer == 0 && overlayFade > 0.0f) DrawOverlay(canvas);
  if (!backdropHidden) DrawBackdrop(canvas, kx, ky);
  GuiRoot::Render(canvas);
  if (overlayLayer == 1 && overlayFade > 0.0f) DrawOverlay(canvas);
  DrawSaveNotice(canvas);
  if (uiHooks.drawDebugOverlay) uiHooks.drawDebugOverlay(canvas);
}

// Here r is the content area, and the frame is drawn beyond it. A null title picks the plain
// frame, while an empty one still gets the title strip without text.
void DrawUiFrame(KEngine::RenderCanvas* canvas, const Colour& c, bool opaque, const KEngine::KUString* title,
                 const FloatRect& r) {
  const Material& art = opaque ? res.frameOpaque : res.frameTransparent;
  if (!art) return;
  if (title == nullptr) {
    // The three bands meet without a gap: with r.y = 100 and r.h = 200 they cover 90 to 128, 128
    // to 300 and 300 to 311. The middle one has a dv of 0 and stretches a single texture row.
    DrawBand(canvas, art, c, r, r.y - 10.0f, 38.0f, 0.0f, 0.296875f);
    DrawBand(canvas, art, c, r, r.y + 28.0f, r.h - 28.0f, 0.9140625f, 0.0f);
    DrawBand(canvas, art, c, r, r.y + r.h, 11.0f, 0.9140625f, 0.0859375f);
    return;
  }
  const KEngine::TextStyle style{c.r, c.g, c.b, c.a, 1.2f, 0};
  KEngine::KFont* font = TitleFont();
  const float T = font ? std::ceil(font->GetHeight(style)) : 0.0f;
  // The title strip grows upwards by the text height T, so r keeps its meaning. With r.y = 100,
  // r.h = 200 and T = 30 the five bands cover 51 to 76, 76 to 78, 78 to 137, 137 to 266 and 266 to
  // 310. The second and fourth are the stretched ones.
  DrawBand(canvas, art, c, r, r.y - 19.0f - T, 25.0f, 0.0f, 0.1953125f);
  DrawBand(canvas, art, c, r, r.y + 6.0f - T, T - 28.0f, 0.1953125f, 0.0f);
  DrawBand(canvas, art, c, r, r.y - 22.0f, 59.0f, 0.1953125f, 0.4609375f);
  if (font && !title->IsEmpty()) {
    KEngine::currentTextStyle = style;
    font->DrawText(style, canvas, std::ceil(r.x) + 5.0f, float(RoundHalfAway(r.y - 9.0f - T)), title->c_str(), -1);
  }
  DrawBand(canvas, art, c, r, r.y + 37.0f, r.h - 71.0f, 0.65625f, 0.0f);
  DrawBand(canvas, art, c, r, r.y + r.h - 34.0f, 44.0f, 0.65625f, 0.34375f);
}

}  // namespace fennicks::game
