/*
 * Makes the window, renderer, viewport and input in that order, then polls, runs the hook and
 * renders in each frame. Init stops at the first step that fails or is told to, and Shutdown
 * undoes what was made.
 */
#include "TestApplication.h"

#include "kengine/app/MainWindow.h"
#include "kengine/core/Log.h"
#include "kengine/input/KInput.h"
#include "windows.h"

using namespace KEngine;

TestApplication::TestApplication() { application = this; }

TestApplication::~TestApplication() { std::remove(logPath.c_str()); }

bool TestApplication::Init(KAppParams* p) {
  calls.push_back("Init");
  params = p;
  HWND window = failAt == Step::Window ? nullptr : CreateMainWindow(p->instance, LoadIconA(p->instance, MAKEINTRESOURCEA(104)));
  if (window == nullptr) {
    Log("\nCant create window.\n");
    return false;
  }
  // Stored before the renderer starts, so that after a later failure Shutdown still finds the
  // window to destroy.
  p->mainWindow = window;
  if (failAt == Step::Renderer || !renderDevice->Init(p, "Render.log")) {
    Log("\nCant initialize render.\n");
    return false;
  }
  viewport_ = failAt == Step::Viewport ? nullptr : renderDevice->CreateViewport(p);
  if (!viewport_) {
    Log("\nCant create viewport.\n");
    return false;
  }
  input.Init();
  return true;
}

void TestApplication::Frame(float dt) {
  steps.push_back(dt);
  input.Poll();
  // This frame's dt is already in steps, so the first frame is number 1.
  if (onFrame) onFrame(static_cast<int>(steps.size()));
  renderDevice->Update(dt);
  renderDevice->Render(nullptr, nullptr, nullptr, viewport_, &overlay_);
}

// Also runs after a failed Init: everything may be half made.
void TestApplication::Shutdown() {
  calls.push_back("Shutdown");
  // The viewport came from the device, so it is let go before the device is released.
  viewport_ = nullptr;
  if (renderDevice) {
    renderDevice->Release();
    renderDevice = nullptr;
  }
  if (params && params->mainWindow) {
    // Destroying the active window brings OnDeactivate, which therefore follows Shutdown in calls.
    DestroyWindow(params->mainWindow);
    UnregisterClassA(kWindowClassName, params->instance);
    params->mainWindow = nullptr;
  }
}

void TestApplication::OnDeactivate() {
  calls.push_back("OnDeactivate");
}

void TestApplication::OnActivate() {
  calls.push_back("OnActivate");
}

void TestApplication::Overlay::Render(RenderCanvas* canvas) {
  ++app->overlayCalls;
  const float black[4] = {0, 0, 0, 1};
  canvas->FillRect(0, 0, 10, 10, black);
}
