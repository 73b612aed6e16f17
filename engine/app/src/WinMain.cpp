// The program's entry: working folder, command line, log, renderer plug-in,
// the application's start-up, and the main loop on the smoothed frame clock.
#include <bitset>
#include <string>

#include "kengine/app/CommandLine.h"
#include "kengine/app/FrameClock.h"
#include "kengine/app/KApplication.h"
#include "kengine/app/MainLoop.h"
#include "kengine/app/MainWindow.h"
#include "kengine/app/RenderPlugin.h"
#include "kengine/core/Allocator.h"
#include "kengine/core/Exception.h"
#include "kengine/core/Log.h"
#include "kengine/input/KInput.h"
#include "kengine/object/KArchive.h"
#include "kengine/render/RenderDevice.h"
#include "windows.h"

namespace KEngine {
namespace {

constexpr DWORD kInactiveSleepMs = 30;

// Binds the renderer plug-in; it stays loaded until the process ends. A
// failure is logged, and the player is told which file it was.
bool CreateRenderer() {
  constexpr const char* kPlugin = "Prismel8.dll";
  // The file looked for beside the program, named only when something failed.
  const auto pluginFile = [] {
    const std::string file = win32::ModuleFilePath(kPlugin);
    return "the renderer plug-in " + (file.empty() ? std::string(kPlugin) : file);
  };
  HMODULE plugin = LoadLibraryA(kPlugin);
  if (plugin == nullptr) {
    const std::string why = win32::LoadLibraryFailure();
    Log("Could not load 'Prismel.dll'.\n");
    application->ReportStartupFailure((pluginFile() + " could not be loaded (" + why + ")").c_str());
    return false;
  }
  renderDevice = CreatePluginDevice(plugin);
  if (renderDevice == nullptr) application->ReportStartupFailure((pluginFile() + " made no render device").c_str());
  return renderDevice != nullptr;
}

}  // namespace

// Frames read keys and buttons as states, so a key changes at most once
// between two frames: a release (or a new press) of a key that already
// changed waits in the queue until a frame has seen the change. A press and
// its release that reach the window together are thus seen once each.
void RunMainLoop(const KAppParams& params) {
  FrameClock clock;
  clock.Start(timeGetTime());
  MSG msg;
  std::bitset<kKeyCount> changed;
  while (!quitRequested) {
    changed.reset();
    for (;;) {
      if (IsIconic(params.mainWindow)) {
        // Nothing may come after a close while minimised: end now.
        if (quitRequested) return;
        WaitMessage();
      } else if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        break;
      } else if (const int key = InputKeyOfMessage(msg.message, msg.wParam); key >= 0) {
        if (changed.test(std::size_t(key))) break;
        changed.set(std::size_t(key));
      }
      if (GetMessageA(&msg, nullptr, 0, 0) == 0) quitRequested = true;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (!appActive) Sleep(kInactiveSleepMs);
    const float dt = clock.Step(timeGetTime());
    try {
      application->Frame(dt);
    } catch (const Exception& e) {
      Log("%s.\n", e.GetMessage().c_str());
    }
  }
}

}  // namespace KEngine

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  using namespace KEngine;
  // The data is read relative to the program's folder, entered by its host
  // path: handed through the system's paths it could be too long for them.
  win32::EnterProgramFolder();
  KArray<char*> tokens;
  SplitCommandLine(commandLine, tokens);
  if (application == nullptr) return 1;

  allocator = &defaultAllocator;
  SetObjectLoadedHandler([](KObjectPtr object) {
    if (application) application->OnObjectLoaded(std::move(object));
  });
  KAppParams params{&defaultAllocator, instance, nullptr, static_cast<std::int32_t>(tokens.Count()),
                    tokens.Count() ? tokens.Data() : nullptr};
  StartLog(application->GetLogFileName());
  if (!CreateRenderer()) return 1;
  if (!application->Init(&params)) {
    application->Shutdown();
    return 1;
  }
  application->RegisterNatives();
  timeBeginPeriod(1);
  RunMainLoop(params);
  application->Shutdown();
  timeEndPeriod(1);
  return 0;
}
