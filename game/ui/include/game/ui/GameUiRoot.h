// The game's GUI desktop: the engine root plus the menu backdrop (tiled
// background, logo, portrait with blinking eyes), the full-screen fade
// overlay, the joystick-driven pointer, the nine-slice UI frame and the
// relayout of all screens when the GUI size changes.
#pragma once
#include <cstdint>

#include "game/ui/Quad.h"
#include "kengine/gui/GuiRoot.h"
#include "kengine/input/KActionMap.h"
#include "kengine/locale/KUString.h"

namespace fennicks::game {

// Actions of the root's menu map.
enum MenuAction : std::int32_t {
  kActionCloseDialog = 3,
  kActionPointerLeft = 4,
  kActionPointerRight = 5,
  kActionPointerUp = 6,
  kActionPointerDown = 7,
  kActionPointerButtonUp = 8,
  kActionPointerButtonDown = 9,
};

class GameUiRoot : public KEngine::GuiRoot {
 public:
  ~GameUiRoot() override;
  void Update(float dt) override;
  void Render(KEngine::RenderCanvas* canvas) override;

  KEngine::KActionMap menuActions;
};

inline GameUiRoot uiRoot;

struct FloatRect {
  float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
};

// State of the root; the values are those before start-up.
inline std::int32_t guiWidth = 800, guiHeight = 600;  // GUI size last seen by Render
inline bool backdropHidden = false;
inline bool portraitHidden = false;
inline std::int32_t backdropCharacter = -1;  // -1: the current profile's favourite
inline float backdropAlpha = 1.0f;
inline float backdropScroll = 0.0f;
inline float blinkTimer = 2.0f;  // eyes closed while negative
inline FloatRect portraitRect;   // canvas units, as last drawn
inline bool logoHidden = false;
inline Colour logoTint = kWhite;

enum OverlayKind : std::int32_t { kOverlayBlack = 0, kOverlayDim = 1, kOverlayWipe = 2 };
enum OverlayDirection : std::int32_t { kOverlayCover = 0, kOverlayUncover = 1 };
inline std::int32_t overlayKind = kOverlayBlack;
inline float overlayFade = 0.0f;  // 0 clear, 1 covered
inline std::int32_t overlayDirection = kOverlayUncover;
inline float overlaySpeed = 1.0f;  // per second
inline std::int32_t overlayLayer = 1;  // 0 beneath the interface and backdrop, 1 above
inline bool joystickPointerMove = true;
inline bool joystickPointerButtons = true;
inline float pointerRemainder[2] = {0.0f, 0.0f};

// Eye offsets of the blink images from the portrait's corner, per character.
inline constexpr float kEyeOffsets[4][2] = {{75, 100}, {98, 87}, {107, 97}, {106, 128}};

// Start-up of the GUI (resources, cursor, font, menu actions); false when a
// background or the "Normal" font is missing.
bool InitGui();
// Deletes the remaining screens newest first and releases everything.
void ShutdownGui();
// Rebuilds the menu actions from the current profile's keys.
void BindMenuActions();
// The nine-slice UI frame around {x, y, w, h}; a non-null title (empty too)
// gives the titled layout. Nothing is drawn without the frame art.
void DrawUiFrame(KEngine::RenderCanvas* canvas, const Colour& colour, bool opaque, const KEngine::KUString* title,
                 const FloatRect& rect);
// The current profile's favourite character, 0 without a profile.
std::int32_t FavouriteCharacter();
// The character the backdrop shows.
std::int32_t BackdropCharacterInUse();

}  // namespace fennicks::game
