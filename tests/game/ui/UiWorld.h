#pragma once
// The game's interface data in a scratch folder (images, UI materials, fonts,
// icon animations, English texts), a device whose textures have the sizes the
// data lists, the material program loaded, and a canvas that records calls.
// Every test leaves the UI root as it found it.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fixture/gameui/GameUiData.h"
#include "fixture/sprite/AtlasDevice.h"
#include "fixtures/font/RecordingCanvas.h"
#include "fixtures/fs/ScratchFolder.h"
#include "game/ui/GameUiRoot.h"
#include "kengine/font/KFont.h"

namespace gameui_test {

class UiWorld : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;

  // InitGui on the data; the UI root is then listening to input.
  void StartGui();
  std::string LogText() const;
  KEngine::KFont* Font(const char* name) { return KEngine::GetFont(KEngine::KString(name)); }

  // One frame of the root at a fixed step.
  void Step(float dt) { fennicks::game::uiRoot.Update(dt); }
  void Steps(int n, float dt) {
    for (int i = 0; i < n; ++i) Step(dt);
  }
  // Draws the root on a fresh canvas of the GUI size.
  fixtures::RecordingCanvas Render(std::uint32_t w = 800, std::uint32_t h = 600);

  static void ResetUiState();

  // Loads the script program the data needs from the folder; unset: the
  // material program. A fixture that needs more classes sets it in its constructor.
  std::function<bool(const std::filesystem::path& folder)> loadScripts;

  fixtures::ScratchFolder folder;
  fixture::sprite::AtlasDevice device;
  bool guiStarted = false;
};

// Writes the interface data below the folder, loads the material program from
// it and the materials and texts on the device in use. False when the
// program does not load.
bool LoadUiData(const std::filesystem::path& folder,
                const std::function<bool(const std::filesystem::path&)>& loadScripts = nullptr);

// Quads of one call by material size, for finding what was drawn.
std::vector<KEngine::CanvasQuad> QuadsOf(const fixtures::RecordingCanvas& canvas, const KEngine::RenderMaterial* m);

}  // namespace gameui_test
