// The application base the entry drives, and the engine globals of the run.
#pragma once
#include "kengine/app/AppParams.h"
#include "kengine/core/Managed.h"
#include "kengine/render/RenderDevice.h"

namespace KEngine {

class KObject;
using KObjectPtr = KUnknownPtr<KObject>;

// The one application object; a static initializer of the game sets it. The
// base keeps no data of its own.
class KApplication {
 public:
  KApplication() = default;
  KApplication(const KApplication&) = delete;
  KApplication& operator=(const KApplication&) = delete;
  // Sets `application` to null.
  virtual ~KApplication();
  // The whole start-up; the application keeps `params` for the run.
  virtual bool Init(KAppParams* params) = 0;
  // The engine's native factories.
  virtual void RegisterClasses();
  // The engine's basic natives.
  virtual void RegisterNatives();
  // Each top-level object the object-file loader reads; the base releases it.
  virtual void OnObjectLoaded(KObjectPtr object);
  // One frame; dt is the smoothed time step in seconds.
  virtual void Frame(float dt) = 0;
  virtual void Shutdown() = 0;
  virtual void OnDeactivate() {}
  virtual void OnActivate() {}
  virtual const char* GetLogFileName() { return "Game.log"; }
  // Tells the player why start-up ended before Init ran (the renderer
  // plug-in); the base prints `reason` on stderr and shows it in an error box.
  virtual void ReportStartupFailure(const char* reason);
};

extern KApplication* application;
// Ends the main loop when found set at the top of a pass.
extern bool quitRequested;
// The main window has the activation.
extern bool appActive;

}  // namespace KEngine
