// The game's application object: start-up, shutdown, window activation, the
// registration of the game's classes and natives, and the frame.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "kengine/app/KApplication.h"

namespace fennicks::game {

class GameApplication final : public KEngine::KApplication {
 public:
  bool Init(KEngine::KAppParams* params) override;
  void RegisterClasses() override;
  void RegisterNatives() override;
  void OnObjectLoaded(KEngine::KObjectPtr object) override;
  void Frame(float dt) override;
  void Shutdown() override;
  void OnDeactivate() override;
  void OnActivate() override;
  const char* GetLogFileName() override;
  // On stderr and in the box, as a failed Init is.
  void ReportStartupFailure(const char* reason) override;

 private:
  // Init's steps; false at the first that fails.
  bool StartUp(KEngine::KAppParams* params);
};

// The one instance; a static initializer installs it as the engine's application.
extern GameApplication gameApplication;

// False between OnDeactivate and the next OnActivate.
extern bool soundRunning;
// The script program's natives table is shorter than the game's bindings
// need: the program is refused (Init ends with the scripts' failure).
inline constexpr std::uint32_t kGameNativeTableSize = 416;
extern bool scriptNativesRefused;

// Fills the application data folder once (game_core's appDataFolder): the
// folder "KestrumGames\Fennicks\" under the common application data folder,
// or ".\" when that cannot be found or would leave no room for the file names
// the game puts there (said on stderr). Later calls do nothing.
void InitUserFolder();
// Why no folder can keep the game's files (a file in place of the folder,
// or a folder that cannot be written), naming it; empty when one can. Start-up
// ends on it.
const std::string& UserFolderFailure();
// The lookup found nothing: the files go to the current folder.
bool UserFolderIsCurrentFolder();
void ResetUserFolderForTests();

// Points the crash report at the game's profile, run and desktop (Init does it
// first of all).
void InstallGameCrashFacts();

// What later modules plug in; each is optional and its absence is harmless.
struct AppHooks {
  // Replaces the first screen, the intro, which start-up opens last.
  std::function<void()> openFirstScreen;
  // Called at the end of every frame (the program's headless run counts frames).
  std::function<void()> afterFrame;
};
// Built on first use, so that static initializers of the program may set it.
AppHooks& appHooks();

}  // namespace fennicks::game
