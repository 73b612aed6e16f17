/*
 * Gives each test freshly written interface data and puts the global UI and engine state back
 * around it. Setup resets that state, opens a log in the scratch folder, tells the fake device its
 * image sizes and then loads scripts, materials and texts; InitGui runs only when a test asks for
 * it through StartGui. Teardown shuts the GUI down first, frees what was loaded and resets the
 * state again. The device, the UI root and the script program are globals, so two such fixtures
 * cannot be live at once.
 */
#include "UiWorld.h"

#include <fstream>

#include "fixture/material/MaterialProgram.h"
#include "game/ui/Screen.h"
#include "game/ui/UiCursor.h"
#include "game/ui/UiHooks.h"
#include "kengine/app/KApplication.h"
#include "kengine/core/Log.h"
#include "kengine/input/KInput.h"
#include "kengine/locale/KUString.h"
#include "kengine/material/KMaterial.h"
#include "kengine/object/Factory.h"
#include "kengine/script/Program.h"
#include "kengine/sprite/SpriteAnim.h"

namespace gameui_test {

using namespace fennicks::game;

// Runs before loading and again at the end of teardown, so a test may change these globals without
// undoing it.
void UiWorld::ResetUiState() {
  guiWidth = 800;
  guiHeight = 600;
  backdropHidden = portraitHidden = false;
  backdropCharacter = -1;
  backdropAlpha = 1.0f;
  backdropScroll = 0.0f;
  blinkTimer = 2.0f;
  logoHidden = false;
  logoTint = kWhite;
  overlayKind = 0;
  overlayFade = 0.0f;
  overlayDirection = 1;
  overlaySpeed = 1.0f;
  overlayLayer = 1;
  joystickPointerMove = joystickPointerButtons = true;
  pointerRemainder[0] = pointerRemainder[1] = 0.0f;
  uiRoot.SetScale(1.0f, 1.0f);
  KEngine::quitRequested = false;
  KEngine::input.ClearKeys();
  KEngine::input.SetMousePosition(0, 0);
  KEngine::currentTextStyle = KEngine::kDefaultTextStyle;
  uiHooks = UiHooks{};
}

void UiWorld::SetUp() {
  ResetUiState();
  KEngine::StartLog((folder.Path() / "test.log").c_str());
  // Sizes are registered by path ahead of LoadUiData, which loads the materials with this device
  // in use.
  for (const auto& i : fixture::gameui::UiImages()) device.images[i.path] = {i.width, i.height};
  for (const auto& m : fixture::gameui::UiMaterials())
    device.images[m.image.path] = {m.image.width, m.image.height};
  KEngine::renderDevice = &device;
  ASSERT_TRUE(LoadUiData(folder.Path(), loadScripts));
}

bool LoadUiData(const std::filesystem::path& folder,
                const std::function<bool(const std::filesystem::path&)>& loadScripts) {
  fixture::gameui::WriteUiData(folder);
  bool loaded = false;
  if (loadScripts) {
    // With a loader of its own, a fixture has to provide the whole script program; the default
    // Scripts.prg is not written.
    loaded = loadScripts(folder);
  } else {
    const std::vector<std::uint8_t> bytes = fixture::material::MakeMaterialProgram().Build();
    std::ofstream(folder / "Scripts.prg", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    loaded = KEngine::LoadScripts(
        [] {
          KEngine::RegisterBaseClassFactories();
          KEngine::RegisterMaterialClassFactories();
        },
        nullptr);
  }
  // Materials are loaded only once the scripts are, and a failure in either returns before the
  // text manager starts.
  if (!loaded || !KEngine::LoadMaterials()) return false;
  KEngine::KUString::InitManager();
  return true;
}

void UiWorld::StartGui() {
  ASSERT_TRUE(InitGui());
  guiStarted = true;
}

void UiWorld::TearDown() {
  ShutdownGui();  // also deletes screens a failed test left
  uiRoot.Deactivate();
  uiRoot.SetFont(nullptr);
  uiRoot.SetTextStyle(false, KEngine::kDefaultTextStyle);
  uiRoot.menuActions.Clear();
  KEngine::FreeFontsAndLocalStrings();
  KEngine::FreeSpriteAnims();
  KEngine::FreeMaterials();
  // Cleared after fonts, animations and materials are freed, because they were loaded with this
  // device set.
  KEngine::renderDevice = nullptr;
  KEngine::Script::program.Reset();
  ResetUiState();
}

std::string UiWorld::LogText() const {
  std::ifstream in(folder.Path() / "test.log", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

fixtures::RecordingCanvas UiWorld::Render(std::uint32_t w, std::uint32_t h) {
  fixtures::RecordingCanvas canvas(w, h);
  uiRoot.Render(&canvas);
  return canvas;
}

// Materials are matched by address, and quads keep their drawing order across calls, so tests can
// index them.
std::vector<KEngine::CanvasQuad> QuadsOf(const fixtures::RecordingCanvas& canvas, const KEngine::RenderMaterial* m) {
  std::vector<KEngine::CanvasQuad> out;
  for (const auto& c : canvas.Of("DrawQuads"))
    if (c.material == m) out.insert(out.end(), c.quads.begin(), c.quads.end());
  return out;
}

}  // namespace gameui_test
