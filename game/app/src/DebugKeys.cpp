/*
 * Handles the debug and cheat keys, gathers frame statistics and draws them as text over the game.
 * GameApplication::Frame polls input first, then calls DebugKeys, CheatKeys and, in debug mode,
 * UpdateDebugStatistics. The overlay is drawn later through a UI hook and reads what that frame
 * left in debugStats. Cheats work without debug mode; the debug keys and the overlay need it.
 */
#include "fennicks/app/DebugKeys.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "game/core/GameState.h"
#include "game/core/Profiles.h"
#include "game/core/Video.h"
#include "game/ui/GameUiRoot.h"
#include "kengine/app/KApplication.h"
#include "kengine/font/KFont.h"
#include "kengine/input/KInput.h"
#include "kengine/locale/KUString.h"
#include "kengine/particles/GuiParticleSystem.h"
#include "kengine/particles/ParticleSystem.h"
#include "kengine/render/RenderDevice.h"
#include "kengine/sound/SoundSystem.h"
#include "kengine/sprite/Sprite.h"

namespace fennicks::game {

bool debugMode = false;
bool debugOverlayVisible = false;
KEngine::KActionMap debugActions;
DebugStatistics debugStats;
// Empty until WireGameHooks fills it, so CheatKeys tests each hook before calling it.
HeroCheatHooks heroCheatHooks;

namespace {

using KEngine::input;

enum DebugAction : std::int32_t { kToggleOverlay = -1, kToggleMarkers = -2, kResetFps = -3, kQuit = -4 };
constexpr std::uint32_t kShift = 16, kControl = 17, kAlt = 18, kF11 = 122, kF12 = 123;

std::unique_ptr<KEngine::KSound> cheatSound;
// Frames since the last sample and its time; the first call starts the clock.
std::int32_t sampleFrames = 0;
std::uint32_t lastSampleMs = 0;
// A flag of its own, since 0 is also a valid clock time.
bool sampling = false;
// The per-frame object count the overlay shows; nothing counts into it.
std::int32_t objectCount = 0;

// Loads the sound on first use and keeps it for later cheats. A failed load leaves the pointer
// null, so the next cheat tries again.
void PlayCheatSound() {
  KEngine::KSoundSystem* sound = KEngine::soundSystem;
  if (sound == nullptr) return;
  if (!cheatSound) cheatSound = sound->LoadSound(KEngine::KString("Data\\Sound\\pickup_artefact.ogg"), 1);
  if (cheatSound) sound->Play(cheatSound.get(), 1, 1.0f, KEngine::KSoundSystem::kAutoDelete);
}

}  // namespace

void BindDebugKeys() {
  debugActions.Bind(kToggleOverlay, KEngine::KActionMap::kPressed, 0x51);  // Q
  debugActions.Bind(kToggleMarkers, KEngine::KActionMap::kPressed, 0x42);  // B
  debugActions.Bind(kResetFps, KEngine::KActionMap::kPressed, 0x52);       // R
  debugActions.Bind(kQuit, KEngine::KActionMap::kPressed, 0x79);           // F10
}

void DebugKeys() {
  if (!debugMode) return;
  debugActions.Update();
  if (debugActions.IsActive(kToggleOverlay)) debugOverlayVisible = !debugOverlayVisible;
  if (debugActions.IsActive(kToggleMarkers)) KEngine::ShowDebugMarkers = !KEngine::ShowDebugMarkers;
  // The latest rate counts as the one sample so far. With fps at 60, a next sample of 30 gives an
  // average of (60 * 1 + 30) / 2 = 45.
  if (debugActions.IsActive(kResetFps)) {
    debugStats.samples = 1;
    debugStats.minFps = debugStats.maxFps = debugStats.averageFps = debugStats.fps;
  }
  if (debugActions.IsActive(kQuit)) KEngine::quitRequested = true;
}

// Both cheats may apply in one frame, with one sound. Each has a condition that its own effect
// turns false, so keys held down do not repeat it: toggleGodMode sets godModeCheatUsed, and
// levelsCompleted reaches the level count.
void CheatKeys() {
  if (!input.Key(kShift) || !input.Key(kControl) || !input.Key(kAlt)) return;
  bool applied = false;
  if (input.Key(kF11) && heroCheatHooks.alive && heroCheatHooks.alive() && heroCheatHooks.godModeCheatUsed &&
      !heroCheatHooks.godModeCheatUsed() && heroCheatHooks.toggleGodMode) {
    heroCheatHooks.toggleGodMode();
    applied = true;
  }
  const auto levels = static_cast<std::int32_t>(levelList.size());
  if (input.Key(kF12) && currentProfile != nullptr && currentProfile->levelsCompleted < levels) {
    currentProfile->levelsCompleted = levels;
    applied = true;
  }
  if (!applied) return;
  // The god mode cheat can apply with no profile, hence the second null test.
  if (currentProfile != nullptr) currentProfile->cheatUsed = true;
  PlayCheatSound();
}

void UpdateDebugStatistics(std::uint32_t nowMs) {
  if (!sampling) {
    sampling = true;
    lastSampleMs = nowMs;
  }
  ++sampleFrames;
  // Unsigned subtraction stays right when the millisecond clock wraps: from 0xFFFFFFF0 to 0x60 is
  // 112.
  const std::uint32_t elapsed = nowMs - lastSampleMs;
  // Rates are taken over more than 100 ms, which also keeps the divisor above zero: 7 frames in
  // 112 ms give 62.5.
  if (elapsed > 100) {
    DebugStatistics& s = debugStats;
    s.fps = float(sampleFrames) * 1000.0f / float(elapsed);
    sampleFrames = 0;
    lastSampleMs = nowMs;
    if (s.fps < s.minFps) s.minFps = s.fps;
    if (s.fps > s.maxFps) s.maxFps = s.fps;
    s.averageFps = (s.averageFps * float(s.samples) + s.fps) / float(s.samples + 1);
    ++s.samples;
  }
  debugStats.objects = objectCount;
  objectCount = 0;
  std::int32_t gui[4] = {}, world[4] = {};
  KEngine::GetGuiParticleStats(gui);
  KEngine::GetParticleStats(world);
  debugStats.guiSystems = gui[0];
  debugStats.guiParticles = gui[1];
  debugStats.worldSystems = world[0];
  debugStats.worldParticles = world[1];
  debugStats.soundChannels =
      KEngine::soundSystem != nullptr ? static_cast<std::int32_t>(KEngine::soundSystem->GetChannelCount()) : 0;
}

// Leaves the sampling clock and the frame count alone, so a sample under way carries on.
void ResetDebugStatistics() { debugStats = {}; }

void DrawDebugOverlay(KEngine::RenderCanvas* canvas) {
  if (!debugMode || !debugOverlayVisible || canvas == nullptr) return;
  KEngine::KFont* font = KEngine::GetFont(KEngine::KString("debug"));
  if (font == nullptr) return;
  const KEngine::TextStyle white{1, 1, 1, 1, 1.0f, 0};
  const KEngine::TextStyle shadow{0, 0, 0, 1, 1.0f, 0};
  auto text = [&](float x, float y, const char* narrow) {
    const KEngine::KUString wide = KEngine::KUString::FromNarrow(KEngine::KString(narrow));
    // The shadow goes first, one unit right and down, so that the white text covers it.
    font->DrawText(shadow, canvas, x + 1, y + 1, wide.c_str(), -1);
    font->DrawText(white, canvas, x, y, wide.c_str(), -1);
  };
  char line[512];
  const DebugStatistics& s = debugStats;
  // The casts drop the fraction: 59.9 shows as 59.
  std::snprintf(line, sizeof line, "FPS: %i, average %i, min %i, max %i ('R' to reset)", int(s.fps), int(s.averageFps),
                int(s.minFps), int(s.maxFps));
  text(10, 10, line);
  text(10, 35, "Count of:");
  const struct {
    const char* label;
    std::int32_t value;
  } counts[] = {{"objects:", s.objects},           {"2d particle systems:", s.guiSystems},
                {"2d particles:", s.guiParticles}, {"3d particle systems:", s.worldSystems},
                {"3d particles:", s.worldParticles}, {"sound channels:", s.soundChannels}};
  // Six rows, 15 apart, run from 50 to 125, above the next heading at 170.
  float y = 50;
  for (const auto& c : counts) {
    text(30, y, c.label);
    std::snprintf(line, sizeof line, "%i", c.value);
    text(190, y, line);
    y += 15;
  }
  text(10, 170, "Render info:");
  if (KEngine::renderDevice != nullptr) {
    KEngine::RenderStats info{};
    KEngine::renderDevice->GetInfoLines(&info);
    for (std::int32_t i = 0; i < info.count && info.lines != nullptr; ++i)
      text(30, 185.0f + 15.0f * float(i), info.lines[i] != nullptr ? info.lines[i] : "");
  }
  if (gameState != kNotInLevel) {
    // As an unsigned value a negative level becomes huge, fails the range test below and shows an
    // empty name.
    const std::size_t level = static_cast<std::size_t>(gameSession.level);
    const char* file = level < levelList.size() ? levelList[level].file.c_str() : "";
    // Halves away from zero.
    std::snprintf(line, sizeof line, "Level '%s': X=%i, Y=%i", file, int(std::lround(camera.position.x)),
                  int(std::lround(camera.position.y)));
    text(10, float(guiHeight - 20), line);
  }
}

// Shutdown calls this before it deletes the sound system, so the sound goes while its system still
// exists.
void FreeCheatSound() { cheatSound.reset(); }

}  // namespace fennicks::game
