// Debug mode ("-debug"): hot keys, per-frame statistics and a text overlay;
// and the two cheat chords (Shift+Control+Alt with F11 or F12), which work in
// every build and mark the profile.
#pragma once
#include <cstdint>
#include <functional>

#include "kengine/input/KActionMap.h"

namespace KEngine {
class RenderCanvas;
}

namespace fennicks::game {

extern bool debugMode;
// The markers' switches are the engine's own, which sprites read:
// KEngine::DebugMarkers ("-debug") and KEngine::ShowDebugMarkers (B).
extern bool debugOverlayVisible;
extern KEngine::KActionMap debugActions;

struct DebugStatistics {
  float fps = 0, minFps = 0, maxFps = 0, averageFps = 0;
  std::int32_t samples = 0;
  std::int32_t objects = 0;
  std::int32_t guiSystems = 0, guiParticles = 0;
  std::int32_t worldSystems = 0, worldParticles = 0;
  std::int32_t soundChannels = 0;
};
extern DebugStatistics debugStats;

// The hero as the god-mode cheat sees it; the player module plugs it in.
struct HeroCheatHooks {
  std::function<bool()> alive;
  std::function<bool()> godModeCheatUsed;
  // Runs the hero's script function "ToggleGodMode" and marks the cheat used.
  std::function<void()> toggleGodMode;
};
extern HeroCheatHooks heroCheatHooks;

// Binds Q, B, R and F10 (mode pressed) to the actions -1 to -4.
void BindDebugKeys();
void DebugKeys();
void CheatKeys();
// Samples are taken at `nowMs` (timeGetTime).
void UpdateDebugStatistics(std::uint32_t nowMs);
void ResetDebugStatistics();
void DrawDebugOverlay(KEngine::RenderCanvas* canvas);
// Frees the debug font's styles and the cheat sound (shutdown).
void FreeCheatSound();

}  // namespace fennicks::game
