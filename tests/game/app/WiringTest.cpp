// The modules joined at start-up, seen from the running application: every
// hook table filled, the system pointer hidden while the game runs, the
// window's style following the video mode, the render settings reaching the
// device, the movie player following the effects volume, finished sounds of
// destroyed sprites gone before a pause can resume them, the debug markers
// under "-debug" and the god-mode cheat.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "CrashReportText.h"
#include "GameRig.h"
#include "bass/loopback.h"
#include "fennicks/app/CrashReport.h"
#include "fennicks/app/DebugKeys.h"
#include "fennicks/app/GameApplication.h"
#include "fennicks/datagen/SampleLevels.h"
#include "fixture/geometry/MeshWriter.h"
#include "fixtures/sound/SoundFileWriter.h"
#include "game/core/GameState.h"
#include "game/core/Music.h"
#include "game/core/Profiles.h"
#include "game/core/Video.h"
#include "game/hud/HudOpeners.h"
#include "game/level/Level.h"
#include "game/level/WorldFrame.h"
#include "game/levelscreens/LevelScreenHooks.h"
#include "game/player/Player.h"
#include "game/player/PlayerCharacter.h"
#include "game/player/PlayerHooks.h"
#include "game/screens/ControlsScreen.h"
#include "game/screens/OptionsScreen.h"
#include "game/screens/ScreenOpeners.h"
#include "game/ui/UiHooks.h"
#include "kengine/input/KInput.h"
#include "kengine/mesh/Mesh.h"
#include "kengine/movie/MoviePlayer.h"
#include "kengine/object/Factory.h"
#include "kengine/script/Program.h"
#include "kengine/script/Thread.h"
#include "kengine/sound/SoundSystem.h"
#include "kengine/sprite/Sprite.h"
#include "kengine/world/Entity.h"
#include "kengine/world/EntityList.h"
#include "win32/headless.h"
#include "windows.h"

namespace {

using gametest::GameRig;
namespace game = fennicks::game;
namespace sample = fennicks::datagen::sample;

const bool noAudioDevice = [] { return setenv("ALSOFT_DRIVERS", "no-such-driver", 1) == 0; }();

using Hooks = std::initializer_list<std::pair<const char*, bool>>;
#define HOOK(name) std::pair<const char*, bool>{#name, bool(name)}

void ExpectAllSet(const char* table, Hooks hooks) {
  for (const auto& [name, set] : hooks) EXPECT_TRUE(set) << table << "." << name << " is not set";
}

// Each table is taken apart member by member: a member added later without a
// line here stops this file from compiling.
TEST(Wiring, StartUpFillsEveryHookThatALowerModuleReads) {
  GameRig rig;
  ASSERT_TRUE(rig.Start()) << rig.Log();
  {
    const auto& [openLevelEnd, openLostLife, setHudCharacter, hudShowMessage, hudShowModalTip, hudShowTip, hudHideTip,
                 restartLevel, hudRefreshArtefacts, countEnemy, countEnemyKilled, countItem, countItemCollected,
                 resetDebugStats] = game::levelHooks();
    ExpectAllSet("levelHooks", {HOOK(openLevelEnd), HOOK(openLostLife), HOOK(setHudCharacter), HOOK(hudShowMessage),
                                HOOK(hudShowModalTip), HOOK(hudShowTip), HOOK(hudHideTip), HOOK(restartLevel),
                                HOOK(hudRefreshArtefacts), HOOK(countEnemy), HOOK(countEnemyKilled), HOOK(countItem),
                                HOOK(countItemCollected), HOOK(resetDebugStats)});
  }
  {
    const auto& [pauseMenu, endOfLevel, lostLife, worldMap, topScores, movie] = game::hudOpeners;
    ExpectAllSet("hudOpeners",
                 {HOOK(pauseMenu), HOOK(endOfLevel), HOOK(lostLife), HOOK(worldMap), HOOK(topScores), HOOK(movie)});
  }
  {
    const auto& [worldMap, loading, options, topScores, about, profiles] = game::screenOpeners;
    ExpectAllSet("screenOpeners",
                 {HOOK(worldMap), HOOK(loading), HOOK(options), HOOK(topScores), HOOK(about), HOOK(profiles)});
  }
  {
    const auto& [hud, hudCharacter, closeHudToTopScores, closeHudToWorldMap, closeHudToReload, openHud, openLoading,
                 respawnPlayer, heroLives, startMapLevel, unloadLevel] = game::levelScreenHooks();
    ExpectAllSet("levelScreenHooks", {HOOK(hud), HOOK(hudCharacter), HOOK(closeHudToTopScores),
                                      HOOK(closeHudToWorldMap), HOOK(closeHudToReload), HOOK(openHud),
                                      HOOK(openLoading), HOOK(respawnPlayer), HOOK(heroLives), HOOK(startMapLevel),
                                      HOOK(unloadLevel)});
  }
  {
    const auto& [controls, statistics, credits] = game::optionsPages;
    ExpectAllSet("optionsPages", {HOOK(controls), HOOK(statistics), HOOK(credits)});
  }
  {
    const auto& [showSystemCursor, mouseEvent, drawDebugOverlay] = game::uiHooks;
    ExpectAllSet("uiHooks", {HOOK(showSystemCursor), HOOK(mouseEvent), HOOK(drawDebugOverlay)});
  }
  {
    const auto& [alive, godModeCheatUsed, toggleGodMode] = game::heroCheatHooks;
    ExpectAllSet("heroCheatHooks", {HOOK(alive), HOOK(godModeCheatUsed), HOOK(toggleGodMode)});
  }
  {
    const auto& [debugMode, camera] = game::playerHooks;
    ExpectAllSet("playerHooks", {HOOK(debugMode), HOOK(camera)});
  }
  {
    const auto& [mainWindow, effectsVolume] = KEngine::movieHost;
    ExpectAllSet("movieHost", {HOOK(mainWindow), HOOK(effectsVolume)});
  }
  const auto& rebindHeroControls = game::rebindHeroControls;
  const auto& guiScaleHook = game::guiScaleHook;
  const auto& viewChangedHook = game::viewChangedHook;
  ExpectAllSet("game", {HOOK(rebindHeroControls), HOOK(guiScaleHook), HOOK(viewChangedHook)});
  // appHooks is the program's and the tests' own (first screen, end of frame):
  // unset, the game runs as shipped.
}

// The game's 31 natives, each bound by start-up: an index left to the loader's
// default only fails when a script reaches it.
TEST(Wiring, StartUpBindsEveryNativeOfTheGame) {
  GameRig rig;
  ASSERT_TRUE(rig.Start()) << rig.Log();
  std::vector<std::uint32_t> indices;
  for (auto [first, last] : {std::pair{300u, 306u}, {310u, 311u}, {314u, 317u}, {320u, 320u}, {324u, 331u},
                             {400u, 402u}, {410u, 415u}})
    for (std::uint32_t i = first; i <= last; ++i) indices.push_back(i);
  ASSERT_EQ(indices.size(), 31u);
  const auto& natives = KEngine::Script::program.natives;
  for (std::uint32_t i : indices) {
    ASSERT_LT(i, natives.size());
    EXPECT_NE(natives[i], &KEngine::Script::UnresolvedNative) << "native " << i << " is not bound";
    EXPECT_NE(natives[i], nullptr) << "native " << i;
  }
}

// The thirteen script classes that the game makes as native objects: each
// bound to a factory of its own name, not left to an ancestor's.
TEST(Wiring, StartUpBindsEveryNativeClassOfTheGame) {
  GameRig rig;
  ASSERT_TRUE(rig.Start()) << rig.Log();
  for (const char* name : {"ClassGuiParticleSystem", "ClassPlayer", "ClassPlayerCharacter", "ClassPlayerRocket",
                           "ClassWorldMapPin", "ClassWorldMapWaypoint", "ClassLadder", "ClassVertLadder",
                           "ClassRopeLadder", "ClassHorizontalRope", "ClassFlora", "ClassStoryScript", "ClassStripe"}) {
    const KEngine::Script::KClass* cls = KEngine::Script::KClass::Find(name);
    ASSERT_NE(cls, nullptr) << name << " is not in the program";
    EXPECT_TRUE(cls->nativeFactory != nullptr && cls->nativeFactory->create != nullptr) << name << " has no factory";
  }
}

TEST(Wiring, ThePointerIsHiddenWhileTheGameRunsAndShownAtShutdown) {
  GameRig rig;
  EXPECT_EQ(headless::CursorDisplayCount(), 0);  // as Windows starts with a mouse
  ASSERT_TRUE(rig.Start()) << rig.Log();
  EXPECT_EQ(headless::CursorDisplayCount(), -1);
  rig.Frames(3);
  EXPECT_EQ(headless::CursorDisplayCount(), -1);
  rig.Stop();
  EXPECT_EQ(headless::CursorDisplayCount(), 0);
}

TEST(Wiring, TheWindowStyleFollowsTheVideoMode) {
  constexpr DWORD kWindowed = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  constexpr DWORD kFullscreen = WS_POPUP | WS_VISIBLE;
  GameRig rig;
  ASSERT_TRUE(rig.Start()) << rig.Log();
  EXPECT_EQ(DWORD(GetWindowLongA(rig.Window(), GWL_STYLE)),
            game::currentProfile->fullscreen ? kFullscreen : kWindowed);

  ASSERT_TRUE(game::SetVideoMode(640, 480, false, 32)) << rig.Log();
  EXPECT_EQ(DWORD(GetWindowLongA(rig.Window(), GWL_STYLE)), kWindowed);
  game::currentProfile->fullscreen = false;

  ASSERT_TRUE(game::SetVideoMode(800, 600, true, 32)) << rig.Log();
  EXPECT_EQ(DWORD(GetWindowLongA(rig.Window(), GWL_STYLE)), kFullscreen);
  // No frame: the client area is the whole window.
  RECT window{}, client{};
  ASSERT_TRUE(GetWindowRect(rig.Window(), &window));
  ASSERT_TRUE(GetClientRect(rig.Window(), &client));
  EXPECT_EQ(client.right, window.right - window.left);
  EXPECT_EQ(client.bottom, window.bottom - window.top);

  ASSERT_TRUE(game::SetVideoMode(640, 480, false, 32)) << rig.Log();
  EXPECT_EQ(DWORD(GetWindowLongA(rig.Window(), GWL_STYLE)), kWindowed);
  ASSERT_TRUE(GetClientRect(rig.Window(), &client));
  EXPECT_EQ(client.right, 640);
  EXPECT_EQ(client.bottom, 480);
}

TEST(Wiring, EveryFrameHandsTheDeviceTheGamesRenderSettings) {
  GameRig rig;
  GameRig::Journal().keepFrames = true;
  ASSERT_TRUE(rig.Start()) << rig.Log();
  rig.Frames(2);
  std::vector<const prismel::Call*> renders;
  for (const prismel::Call& c : GameRig::Journal().calls)
    if (c.op == "Render") renders.push_back(&c);
  ASSERT_EQ(renders.size(), 2u);
  for (const prismel::Call* c : renders) {
    ASSERT_EQ(c->args.size(), 6u);
    EXPECT_EQ(c->args[1], 1.0) << "Render got no settings";
    // The game's clear colour, opaque black, not the record's own default grey.
    EXPECT_EQ(c->args[2], 0.0);
    EXPECT_EQ(c->args[3], 0.0);
    EXPECT_EQ(c->args[4], 0.0);
    EXPECT_EQ(c->args[5], 1.0);
  }
  EXPECT_FALSE(game::renderSettings.fog);
  const KEngine::RenderSettings defaults;
  EXPECT_TRUE(defaults.fog);
  EXPECT_EQ(std::memcmp(game::renderSettings.fogColor, defaults.fogColor, sizeof defaults.fogColor), 0);
  EXPECT_EQ(std::memcmp(game::renderSettings.lightDirection, defaults.lightDirection, sizeof defaults.lightDirection),
            0);
}

TEST(Wiring, MoviesFollowTheProfilesEffectsVolumeAndTheMainWindow) {
  GameRig rig;
  KEngine::movieHost = {};
  ASSERT_TRUE(rig.Start()) << rig.Log();
  EXPECT_EQ(KEngine::movieHost.mainWindow, rig.Window());
  ASSERT_NE(KEngine::movieHost.effectsVolume, nullptr);
  ASSERT_NE(game::currentProfile, nullptr);
  for (float v : {0.0f, 0.25f, 1.0f}) {
    game::currentProfile->volumeFx = v;
    EXPECT_EQ(KEngine::movieHost.effectsVolume(), v);
  }
}

// The report's text for a made-up fault, written as the crash filter writes it.
std::string CrashReportText() {
  EXCEPTION_RECORD record{};
  record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
  CONTEXT context{};
  EXCEPTION_POINTERS pointers{&record, &context};
  return gametest::CrashReportFor(&pointers);
}

// Start-up installs the filter and hands it the game's facts: without them a
// report says "not created yet" of a player who has a profile.
TEST(Wiring, StartUpHandsTheCrashReportItsFilterPathAndFacts) {
  GameRig rig;
  ASSERT_TRUE(rig.Start()) << rig.Log();
  const LPTOP_LEVEL_EXCEPTION_FILTER current = SetUnhandledExceptionFilter(nullptr);
  SetUnhandledExceptionFilter(current);
  EXPECT_EQ(current, &game::CrashFilter);
  EXPECT_EQ(std::filesystem::path(game::CrashReportHostPath()), rig.UserFolder() / "LastCrash.log");

  ASSERT_NE(game::currentProfile, nullptr);
  const std::string menu = CrashReportText();
  EXPECT_NE(menu.find("Player profile:\n    Guest pass"), std::string::npos) << menu;
  const std::string resolution = "    Resolution       : " + std::to_string(game::currentProfile->width) + " x " +
                                 std::to_string(game::currentProfile->height) + "\n";
  EXPECT_NE(menu.find(resolution), std::string::npos) << menu;
  EXPECT_NE(menu.find("Runtime info: not in game\n"), std::string::npos) << menu;
  // The desktop size the window code recorded, not the screen metrics.
  ASSERT_NE(game::desktopWidth, 0);
  const std::string desktop = "    Desktop resolution     : " + std::to_string(game::desktopWidth) + " x " +
                              std::to_string(game::desktopHeight) + "\n";
  EXPECT_NE(menu.find(desktop), std::string::npos) << menu;

  ASSERT_TRUE(game::StartLevel(sample::kMeadow.file, 0, -1, nullptr));
  game::gameState = game::kPlaying;
  game::gameSession.score = 4321;
  const std::string playing = CrashReportText();
  EXPECT_NE(playing.find("Runtime info:\n    Quick game"), std::string::npos) << playing;
  EXPECT_NE(playing.find("    Score      : 4321\n"), std::string::npos) << playing;
}

// A mesh stays cached for the whole run; shutdown lets it go while the device
// that holds its geometry is still there.
TEST(Wiring, ShutdownEmptiesTheMeshCache) {
  GameRig rig;
  ASSERT_TRUE(rig.Start()) << rig.Log();
  const std::vector<std::uint8_t> bytes = fixture::geometry::WriteMesh(fixture::geometry::OneTriangle()).bytes;
  std::FILE* file = std::fopen((rig.Folder() / "Data" / "crate.msh").c_str(), "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  std::fclose(file);
  ASSERT_TRUE(KEngine::GetMesh(KEngine::KString("Data\\crate.msh"))) << rig.Log();
  ASSERT_EQ(KEngine::MeshCache.Count(), 1u);
  rig.Stop();
  EXPECT_EQ(KEngine::MeshCache.Count(), 0u);
  EXPECT_EQ(GameRig::Journal().liveObjects, 0) << "the mesh's geometry outlived the device";
}

// A level of the sample set built straight into the running game and played.
void StartMeadow() {
  ASSERT_TRUE(game::StartLevel(sample::kMeadow.file, 0, -1, nullptr));
  ASSERT_TRUE(game::hero.IsAlive());
  game::gameState = game::kPlaying;
  game::worldFrozen = false;
}

// The live sprites of the level, the hero first.
std::vector<KEngine::KSprite*> LevelSprites() {
  std::vector<KEngine::KSprite*> out;
  for (KEngine::KEntityPtr e = KEngine::KEntityList.Head(); KEngine::KEntity* entity = e.Alive();
       e = entity->listLink.next)
    if (auto* s = dynamic_cast<KEngine::KSprite*>(entity); s != nullptr && !s->destroyed) out.push_back(s);
  return out;
}

// Root mean square of the loopback's left channel over `seconds`.
double Heard(double seconds, int rate) {
  std::vector<float> out(2 * std::size_t(seconds * rate));
  EXPECT_TRUE(bass::RenderLoopback(out));
  double sum = 0;
  for (std::size_t i = 0; i < out.size(); i += 2) sum += double(out[i]) * out[i];
  return std::sqrt(sum / double(out.size() / 2));
}

TEST(Wiring, AFinishedSoundOfADestroyedSpriteDoesNotComeBackWhenPlayResumes) {
  bass::UseLoopback(true);
  {
    GameRig rig;
    ASSERT_TRUE(rig.Start()) << rig.Log();
    ASSERT_NE(KEngine::soundSystem, nullptr);
    game::StopMusic();
    // 0.1 s of a 441 Hz tone at half scale.
    fixtures::Tone tone;
    tone.seconds = 0.1;
    fixtures::WriteTone(rig.Folder() / "Data" / "Sound" / "blip.wav", fixtures::SoundFormat::Wav16, tone);
    ASSERT_NO_FATAL_FAILURE(StartMeadow());
    std::vector<KEngine::KSprite*> sprites = LevelSprites();
    ASSERT_GE(sprites.size(), 2u);
    KEngine::KSprite* doomed = sprites.back() == game::hero.Get() ? sprites.front() : sprites.back();
    // Where the player listens, so that it plays at full level.
    doomed->Position()[0] = KEngine::parallaxOrigin.x;
    doomed->Position()[1] = KEngine::parallaxOrigin.y;
    doomed->UpdateSoundVolume();
    ASSERT_TRUE(doomed->PlaySound(KEngine::KString("Data\\Sound\\blip.wav"), 1.0f, false));
    doomed->Destroy();
    rig.Frames(1);
    ASSERT_EQ(KEngine::OrphanSoundCount(), 1u) << "the one-shot outlives its sprite";
    // It is heard, then it ends.
    const int rate = 44100;
    EXPECT_GT(Heard(0.05, rate), 0.05);
    Heard(0.2, rate);
    rig.Frames(1);
    EXPECT_EQ(KEngine::OrphanSoundCount(), 0u) << "the frame deletes finished orphans";
    // The pause and the resume the pause menu makes.
    KEngine::PauseWorldSounds();
    KEngine::ResumeWorldSounds();
    EXPECT_LT(Heard(0.1, rate), 1e-4) << "a finished sound played again";
  }
  bass::UseLoopback(false);
}

// The markers' nodes among the level's debug lines, and how many are shown.
// The walking hero's cross is drawn under -debug whatever B says: not a marker.
std::pair<int, int> MarkerLines() {
  int all = 0, shown = 0;
  const auto* walker = dynamic_cast<const game::ClassPlayerCharacter*>(game::hero.Get());
  for (KEngine::KRenderNode* n = game::renderLayers.lists[KEngine::RenderLayers::kLineLayer].Head(); n != nullptr;
       n = KEngine::RenderNodeList::Next(n)) {
    if (walker != nullptr && n == &walker->debugCross) continue;
    ++all;
    shown += n->hidden == 0;
  }
  return {all, shown};
}

TEST(Wiring, DebugBuildsTheMarkersAndBShowsAndHidesThem) {
  for (bool debug : {false, true}) {
    SCOPED_TRACE(debug ? "-debug" : "no -debug");
    GameRig rig;
    if (debug) rig.args = {"-debug"};
    ASSERT_TRUE(rig.Start()) << rig.Log();
    ASSERT_NO_FATAL_FAILURE(StartMeadow());
    rig.Frames(1);
    const auto [before, shownBefore] = MarkerLines();
    EXPECT_EQ(shownBefore, 0);
    if (!debug) {
      EXPECT_EQ(before, 0) << "markers are built only under -debug";
    } else {
      EXPECT_GT(before, 0);
    }
    KEngine::input.OnKeyDown(0x42);  // B
    rig.Frames(1);
    KEngine::input.OnKeyUp(0x42);
    rig.Frames(1);
    const auto [after, shownAfter] = MarkerLines();
    if (!debug) {
      EXPECT_EQ(shownAfter, 0);
      EXPECT_FALSE(KEngine::ShowDebugMarkers);
      continue;
    }
    EXPECT_TRUE(KEngine::ShowDebugMarkers);
    EXPECT_EQ(shownAfter, after) << "B shows every marker";
    KEngine::input.OnKeyDown(0x42);
    rig.Frames(1);
    KEngine::input.OnKeyUp(0x42);
    rig.Frames(1);
    EXPECT_EQ(MarkerLines().second, 0) << "B again hides them";
  }
}

int GodMode(const game::ClassPlayer& hero) {
  KEngine::Script::KThread* t = hero.Instance().Alive();
  if (t == nullptr) return -1;
  const KEngine::Script::KVariable* v = t->cls->FindVariable("bGodMode");
  if (v == nullptr) return -1;
  std::int32_t value;
  std::memcpy(&value, t->instance + v->offset, sizeof value);
  return value;
}

TEST(Wiring, TheGodModeCheatTogglesOncePerHeroAndMarksTheProfile) {
  GameRig rig;
  ASSERT_TRUE(rig.Start()) << rig.Log();
  using KEngine::input;
  game::currentProfile->cheatUsed = false;
  // No level: nothing.
  for (std::uint32_t key : {16u, 17u, 18u, 122u}) input.OnKeyDown(key);
  rig.Frames(1);
  for (std::uint32_t key : {16u, 17u, 18u, 122u}) input.OnKeyUp(key);
  EXPECT_FALSE(game::currentProfile->cheatUsed);

  ASSERT_NO_FATAL_FAILURE(StartMeadow());
  auto* hero = dynamic_cast<game::ClassPlayer*>(game::hero.Get());
  ASSERT_NE(hero, nullptr);
  ASSERT_EQ(GodMode(*hero), 0);
  for (int press = 0; press < 2; ++press) {
    for (std::uint32_t key : {16u, 17u, 18u, 122u}) input.OnKeyDown(key);
    rig.Frames(2);
    for (std::uint32_t key : {16u, 17u, 18u, 122u}) input.OnKeyUp(key);
    rig.Frames(1);
    // The second chord finds the cheat used: god mode stays on.
    EXPECT_EQ(GodMode(*hero), 1) << "press " << press;
    EXPECT_TRUE(hero->godModeCheatUsed);
    EXPECT_TRUE(game::currentProfile->cheatUsed);
  }
}

}  // namespace
