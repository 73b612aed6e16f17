// A small application on the engine's entry, standing where the game will: it
// opens the window, starts the renderer and input, renders every frame with an
// overlay, and can be told to fail at any start-up step. Tests drive its frames
// through a hook and read back what it was asked.
#pragma once
#include <unistd.h>
#include <functional>
#include <string>
#include <vector>
#include "kengine/app/KApplication.h"
#include "kengine/render/RenderDevice.h"

class TestApplication : public KEngine::KApplication {
 public:
  enum class Step { None, Window, Renderer, Viewport };

  TestApplication();
  ~TestApplication() override;

  bool Init(KEngine::KAppParams* params) override;
  void RegisterNatives() override { calls.push_back("RegisterNatives"); }
  void Frame(float dt) override;
  void Shutdown() override;
  void OnDeactivate() override;
  void OnActivate() override;
  const char* GetLogFileName() override { return logPath.c_str(); }

  // The start-up step that fails, if any.
  Step failAt = Step::None;
  // Runs inside every frame with the frame's number (from 1), before rendering.
  std::function<void(int frame)> onFrame;

  std::string logPath = "/tmp/fennicks-app-" + std::to_string(getpid()) + ".log";
  std::vector<std::string> calls;
  std::vector<float> steps;  // the dt of each frame
  int overlayCalls = 0;
  KEngine::KAppParams* params = nullptr;

 private:
  struct Overlay : KEngine::RenderOverlay {
    TestApplication* app;
    explicit Overlay(TestApplication* a) : app(a) {}
    void Render(KEngine::RenderCanvas* canvas) override;
  } overlay_{this};
  KEngine::KUnknownPtr<KEngine::RenderViewport> viewport_;
};
