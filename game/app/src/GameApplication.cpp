#include "fennicks/app/GameApplication.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "fennicks/app/CrashReport.h"
#include "fennicks/app/DebugKeys.h"
#include "fennicks/app/HookWiring.h"
#include "fennicks/app/ProcessGuard.h"
#include "fennicks/app/StartupFailure.h"
#include "game/core/GameState.h"
#include "game/core/Music.h"
#include "game/core/Paths.h"
#include "game/core/Profiles.h"
#include "game/core/Settings.h"
#include "game/core/Video.h"
#include "game/ui/GameUiRoot.h"
#include "game/ui/MenuWidgets.h"
#include "game/ui/UiHooks.h"
#include "game/screens/IntroScreen.h"
#include "game/screens/MenuScreenOpeners.h"
#include "game/hud/LoadingScreen.h"
#include "game/level/GameNatives.h"
#include "game/level/Level.h"
#include "game/level/WorldFrame.h"
#include "game/levelscreens/LevelScreens.h"
#include "game/objects/LevelObjects.h"
#include "game/player/PlayerClasses.h"
#include "kengine/level/Registration.h"
#include "kengine/app/MainWindow.h"
#include "kengine/core/Log.h"
#include "kengine/cpu/Cpu.h"
#include "kengine/fs/Pak.h"
#include "kengine/input/KInput.h"
#include "kengine/locale/KUString.h"
#include "kengine/material/KMaterial.h"
#include "kengine/mesh/Mesh.h"
#include "kengine/object/Factory.h"
#include "kengine/object/KObject.h"
#include "win32/backend.h"
#include "kengine/rendernode/RenderGlobals.h"
#include "kengine/script/Thread.h"
#include "kengine/sound/SoundSystem.h"
#include "kengine/world/EntityList.h"
#include "kengine/particles/GuiParticleSystem.h"
#include "kengine/sprite/Sprite.h"
#include "crt/codepage.h"
#include "crt/rand.h"
#include "crt/string.h"
#include "win32/fileapi.h"
#include "windows.h"

namespace fennicks::game {

using namespace KEngine;

GameApplication gameApplication;
bool soundRunning = true;
bool scriptNativesRefused = false;
AppHooks& appHooks() {
  static AppHooks hooks;
  return hooks;
}

namespace {

// Installed before the entry runs.
const bool installed = [] {
  application = &gameApplication;
  return true;
}();

std::string logPath;
KAppParams* params = nullptr;
bool profilesLoaded = false;

// What the player is told when start-up stops; the log keeps its own lines.
std::string startupFailure;

bool Fail(std::string reason) {
  startupFailure = std::move(reason);
  return false;
}

bool Fatal(const char* message, std::string reason) {
  LogError(1, "%s", message);
  return Fail(reason);
}

void ReportCpu() {
  Log("\nDetecting CPU...\n");
  KCpuInfo cpu{};
  const std::uint32_t features = DetectCpu(&cpu);
  Log("  VendorID : %s\n", cpu.vendor);
  Log("  Model    : %s\n", cpu.modelName);
  Log("  Stepping : %i\n", cpu.stepping);
  Log("  Features :");
  if (features & kCpuMMX) Log(" MMX");
  if (features & kCpuSSE) Log(" SSE");
  if (features & kCpuSSE2) Log(" SSE2");
  if (features & kCpu3DNow) Log(" 3DNow!");
  Log("\n");
}

void ReportRenderer() {
  Log("\nInitializing the renderer...\n");
  const char* api = renderDevice != nullptr ? renderDevice->GetInfo(1) : nullptr;
  const char* device = renderDevice != nullptr ? renderDevice->GetInfo(3) : nullptr;
  Log("  Graphics API : %s\n", api != nullptr ? api : "");
  Log("  Device       : %s\n", device != nullptr ? device : "");
  Log("\n");
}

void StartSound() {
  lastError = 0;
  auto sound = std::make_unique<KSoundSystem>();
  if (!sound->Init(2, false)) {
    sound->Free();
    soundSystem = nullptr;
    Log("\nCant init sound device.\n");
    return;
  }
  sound->SetVolume(currentProfile->volumeFx, 1);
  sound->SetVolume(currentProfile->volumeMusic, 0);
  soundSystem = sound.release();  // the engine's global holds it until shutdown
  if (!gameSettings.noMusic) PlayMusic(kMusicMainMenu);
}

void SetWindowTitle() {
  const KUString& title = KUString::GetLocal(KString("GAME_TITLE"));
  if (title.View().empty() || params == nullptr || params->mainWindow == nullptr) return;
  SetWindowTextA(params->mainWindow, KUString::ToNarrow(title).c_str());
}

// What the crash report tells of the profile and the run.
bool ProfileFacts(CrashProfileFacts& f) {
  const PlayerProfile* p = currentProfile;
  if (p == nullptr) return false;
  f = {p->guest,      p->cheatUsed,  p->fullscreen, p->width,           p->height, p->colorDepth,
       p->brightness, p->volumeMusic, p->volumeFx,  p->difficulty,      p->levelsCompleted,
       p->secondGame, p->level,       p->score,     p->lives};
  return true;
}

bool RunFacts(CrashRunFacts& f) {
  if (gameState == kNotInLevel) return false;
  const GameSession& s = gameSession;
  f = {s.quick,          s.character,      s.difficulty,     s.level,         s.score,
       s.lives,          s.time,           s.artefactsFound, s.artefactsTotal, s.secretsFound,
       s.secretsTotal,   s.enemiesKilled,  s.enemiesTotal,   s.itemsCollected, s.itemsTotal};
  return true;
}

bool DesktopFacts(std::int32_t& width, std::int32_t& height) {
  if (desktopWidth == 0 && desktopHeight == 0) return false;
  width = desktopWidth;
  height = desktopHeight;
  return true;
}

}  // namespace

const char* GameApplication::GetLogFileName() {
  InitUserFolder();
  // The entry asks for the log first of all: a second instance must leave
  // before it empties the first one's log, and write nothing of its own.
  if (!TakeInstanceLock(appDataFolder)) {
    // Told as any other failed start: on stderr and in the box. No log is
    // open yet, so the first copy's is left alone.
    game::ReportStartupFailure(("the game is already running for this user (lock file " +
                                win32::HostPathToShow(JoinPath(appDataFolder, "Game.lock")) + ")")
                                   .c_str(),
                               nullptr, InstanceWindow(appDataFolder));
    // Nothing was started: leave without the run reports that exit handlers print.
    std::fflush(stderr);
    std::_Exit(1);
  }
  InstallQuitSignals();
  // Empty, and no log, only for a folder too long for the game's names:
  // start-up ends then without writing anywhere.
  if (logPath.empty()) logPath = JoinPath(appDataFolder, "Game.log");
  return logPath.c_str();
}

void InstallGameCrashFacts() { SetCrashFactSources({&ProfileFacts, &RunFacts, &DesktopFacts}); }

bool GameApplication::Init(KAppParams* p) {
  startupFailure.clear();
  if (StartUp(p)) return true;
  game::ReportStartupFailure(startupFailure.empty() ? nullptr : startupFailure.c_str(),
                             p != nullptr ? p->mainWindow : nullptr);
  return false;
}

void GameApplication::ReportStartupFailure(const char* reason) { game::ReportStartupFailure(reason, nullptr); }

bool GameApplication::StartUp(KAppParams* p) {
  InstallGameCrashFacts();
  InstallCrashFilter();
  crt::srand(timeGetTime());
  InitUserFolder();
  LoadPakFiles(KString("Data"));
  params = p;
  gameState = kNotInLevel;
  worldFrozen = false;
  if (!UserFolderFailure().empty()) return Fail(UserFolderFailure());
  if (UserFolderIsCurrentFolder())
    Log("No user data folder was found; the log and profiles are kept in %s.\n",
        win32::HostPathToShow(appDataFolder).c_str());
  if (!LoadSettings(gameSettings, kSettingsFile))
    return Fatal("\nFailed to load game configuration.\n",
                 "the settings file " + win32::HostPathToShow(kSettingsFile) + " is missing or cannot be read");

  debugMode = false;
  for (std::int32_t i = 0; p != nullptr && i < p->argc; ++i)
    if (p->argv[i] != nullptr && crt::_stricmp(p->argv[i], "-debug") == 0) debugMode = DebugMarkers = true;
  debugOverlayVisible = false;
  worldMin = {-kDefaultWorldExtent, -kDefaultWorldExtent};
  worldMax = {kDefaultWorldExtent, kDefaultWorldExtent};
  ShowDebugMarkers = false;

  scriptNativesRefused = false;
  if (!LoadScripts([this] { RegisterClasses(); }, [this] { RegisterNatives(); }) || scriptNativesRefused)
    return Fatal("Failed to load scripts.", "the script program Scripts.prg is missing or cannot be loaded");

  KUString::InitManager();
  LoadProfiles();
  profilesLoaded = true;
  ReportCpu();
  ReportRenderer();

  viewport = nullptr;
  if (!CreateGameWindow(p)) return Fail("the game window or the renderer could not be created");
  if (!EnumerateVideoModes()) return Fail("the display modes could not be read");
  FitProfileVideoModes();
  if (!SetVideoMode(currentProfile->width, currentProfile->height, currentProfile->fullscreen,
                    currentProfile->colorDepth))
    return Fatal("\nCant set video mode.\n", "the display mode could not be set");
  if (!KObject::LoadPrefabs() || !LoadMaterials()) return Fatal("\nCant load resources.\n", "the prefabs or materials could not be loaded");
  SetGameRenderSettings();

  StartSound();
  input.Init();
  if (debugMode) BindDebugKeys();
  WireGameHooks(p != nullptr ? p->mainWindow : nullptr);
  if (p != nullptr) RecordInstanceWindow(win32::HostWindowId(p->mainWindow));
  if (!InitGui()) return Fatal("\nGui initialization fault.\n", "the interface (fonts, pictures or texts) could not be loaded");
  SetWindowTitle();
  if (const char* list = nullptr; !LoadLevelList(&list))
    return Fail("the level list " + win32::HostPathToShow(list) + " is missing or holds no playable level");
  // The intro drives what follows; screens delete themselves.
  if (appHooks().openFirstScreen)
    appHooks().openFirstScreen();
  else
    OpenScreen<IntroScreen>();
  return true;
}

void GameApplication::RegisterClasses() {
  RegisterNativeClasses();
  AddClassFactory("ClassGuiParticleSystem", &MakeNativeObject<KGuiParticleSystem>);
  RegisterPlayerClasses();
  // The world map's pins and waypoints are plain sprites.
  AddClassFactory("ClassWorldMapPin", &MakeNativeObject<KSprite>);
  AddClassFactory("ClassWorldMapWaypoint", &MakeNativeObject<KSprite>);
  RegisterLevelObjectClasses();
  RegisterStoryScriptClass();
}

void GameApplication::RegisterNatives() {
  // The game binds natives up to index 415. A shorter table is refused here
  // rather than bound in part.
  const std::size_t size = Script::program.natives.size();
  if (size < kGameNativeTableSize) {
    if (!scriptNativesRefused)
      LogError(1, "Error: The script program has %zu natives; the game needs %u.\n", size, kGameNativeTableSize);
    scriptNativesRefused = true;
    return;
  }
  RegisterEngineNatives();
  RegisterPlayerNatives();
  RegisterLevelObjectNatives();
  RegisterLevelNatives();
}

void GameApplication::OnObjectLoaded(KObjectPtr object) {
  game::OnObjectLoaded(std::move(object));
}

void GameApplication::Frame(float dt) {
  if (soundSystem != nullptr) {
    if (!worldFrozen) UpdateMusicDucking(dt);
    soundSystem->Update();
  }
  PurgeDestroyedEntities();
  // Finished channels of destroyed sprites go now; kept, a resume would play them again.
  UpdateOrphanSounds();
  input.Poll();
  DebugKeys();
  CheatKeys();
  if (debugMode) UpdateDebugStatistics(timeGetTime());
  if ((gameState == kPlaying || gameState == kLevelOver) && !worldFrozen) UpdateWorld(dt);
  uiRoot.Update(dt);
  if (renderDevice != nullptr) {
    renderDevice->Update(dt);
    CollectRenderLayers();
    renderDevice->Render(&camera, &game::renderLayers, &game::renderSettings, viewport, &uiRoot);
  }
  if (appHooks().afterFrame) appHooks().afterFrame();
}

void GameApplication::Shutdown() {
  UnloadLevel();
  FreeSliderMaterial();
  FreeMaterials();
  // A start-up that failed before the profiles were read must not write the
  // empty lists over the player's files.
  if (std::exchange(profilesLoaded, false)) SaveProfiles();
  FreeProfileRecord(currentProfile);  // only a guest record is freed here
  ClearProfiles();
  currentProfile = nullptr;
  if (soundSystem != nullptr) {
    StopMusic();
    FreeCheatSound();
    // Deleting frees the library after the channels it still owns; keeping
    // the object, as a bare Free would, only leaks it.
    std::unique_ptr<KSoundSystem>(std::exchange(soundSystem, nullptr)).reset();
  }
  ShutdownGui();
  KObject::FreePrefabs();
  Script::ShutdownScripts();
  // The cache holds the meshes' geometry: it goes while the device that made it still exists.
  FreeMeshes();
  viewport = nullptr;
  if (renderDevice != nullptr) {
    renderDevice->Release();
    renderDevice = nullptr;
  }
  if (params != nullptr && params->mainWindow != nullptr) {
    DestroyWindow(params->mainWindow);
    UnregisterClassA(kWindowClassName, params->instance);
    params->mainWindow = nullptr;
  }
  UnloadPakFiles();
}

void GameApplication::OnDeactivate() {
  soundRunning = false;
  if (soundSystem != nullptr) soundSystem->PauseAll();
}

void GameApplication::OnActivate() {
  if (soundRunning) return;
  if (soundSystem != nullptr) soundSystem->ResumeAll();
  soundRunning = true;
  if (currentProfile != nullptr && currentProfile->fullscreen &&
      !SetVideoMode(currentProfile->width, currentProfile->height, true, currentProfile->colorDepth)) {
    LogError(1, "Cant set video mode.");
    quitRequested = true;
  }
}

}  // namespace fennicks::game
