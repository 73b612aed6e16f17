/*
 * Builds the stage on which the game's screens are drawn and read back pixel by pixel. Art is
 * painted into texel arrays, turned into TGA bytes and written to a scratch data folder, so a test
 * knows the colour at each spot it checks. SetUp resets the engine and game globals and brings up
 * the GUI, and TearDown unwinds them, since they outlive a single test. In between, a test draws
 * the UI root into a frame and compares points of it, and the frame is saved as a picture once the
 * test has failed.
 */
#include "PixelWorld.h"

#include <string>

#include "UiWorld.h"
#include "fixture/TextObjectWriter.h"
#include "fixture/gameui/GameUiData.h"
#include "fixtures/app/LocalTextWriter.h"
#include "game/core/GameState.h"
#include "game/core/Profiles.h"
#include "game/core/Settings.h"
#include "game/hud/HudOpeners.h"
#include "game/levelscreens/LevelScreenHooks.h"
#include "game/player/StoryScript.h"
#include "game/screens/ScreenOpeners.h"
#include "game/ui/GameUiRoot.h"
#include "kengine/app/KApplication.h"
#include "kengine/core/Log.h"
#include "kengine/input/KInput.h"
#include "kengine/locale/KUString.h"
#include "kengine/material/KMaterial.h"
#include "kengine/script/Program.h"
#include "kengine/sprite/SpriteAnim.h"

namespace pixels_test {

using namespace fennicks::game;

namespace {

// The range constructor copies by length, so zero bytes inside the image survive in the string.
std::string TgaText(std::uint32_t w, std::uint32_t h, const std::vector<Argb>& pixels) {
  const auto bytes = fixture::gameui::PictureTga(w, h, pixels);
  return std::string(bytes.begin(), bytes.end());
}

// A picture of clear texels with coloured rectangles painted on it.
struct Picture {
  // Texels are stored row by row, so (x, y) sits at y * w + x; in a 256-wide picture (2, 1) is
  // index 258.
  std::uint32_t w, h;
  std::vector<Argb> texels;
  Picture(std::uint32_t width, std::uint32_t height, Argb clear = 0u)
      : w(width), h(height), texels(std::size_t{width} * height, clear) {}
  // Clips at the right and bottom edges, so a rectangle that overhangs the picture is cut off
  // instead of wrapping into the next row. A later rectangle overwrites an earlier one.
  void Paint(std::uint32_t x, std::uint32_t y, std::uint32_t rw, std::uint32_t rh, Argb c) {
    for (std::uint32_t j = y; j < y + rh && j < h; ++j)
      for (std::uint32_t i = x; i < x + rw && i < w; ++i) texels[std::size_t{j} * w + i] = c;
  }
};

// The four bands must cover all 128 rows with no gap: 25 + 59 = 84, + 33 = 117, + 11 = 128. A
// changed height has to move the start of every band below it.
std::string FrameTga(const FrameArt& art) {
  Picture p(128, 128);
  p.Paint(0, 0, 128, 25, art.rows0to24);
  p.Paint(0, 25, 128, 59, art.rows25to83);
  p.Paint(0, 84, 128, 33, art.rows84to116);
  p.Paint(0, 117, 128, 11, art.rows117to127);
  return TgaText(p.w, p.h, p.texels);
}

// The regions don't overlap, so the painting order is free; a new region must keep clear of the
// others or their colours stop identifying them.
std::string AtlasTga() {
  using namespace atlas;
  Picture p(256, 256);
  p.Paint(0, 0, 167, 74, kLivesPanel);
  // Stacks four portraits down the right edge: c = 3 starts at row 192 and ends at row 255, the
  // last one. The fifth has no room there and goes to the left of it.
  for (std::uint32_t c = 0; c < 4; ++c) p.Paint(192, 64 * c, 64, 64, kPortrait[c]);
  p.Paint(128, 192, 64, 64, kPortrait[4]);
  p.Paint(68, 102, 95, 13, kHealthFirst);
  p.Paint(68, 81, 95, 13, kHealthSecond);
  p.Paint(15, 80, 40, 40, kScoreIcon);
  p.Paint(129, 129, 15, 15, kScoreTopLeft);
  p.Paint(144, 129, 15, 15, kScoreTopRight);
  p.Paint(129, 144, 15, 15, kScoreBottomLeft);
  p.Paint(144, 144, 15, 15, kScoreBottomRight);
  p.Paint(1, 129, 98, 99, kArtefactFrame);
  return TgaText(p.w, p.h, p.texels);
}

// Texts of the screens beyond those of the interface data (no key twice).
const std::vector<std::pair<std::string, std::u16string>>& ScreenTexts() {
  // Built on the first call and shared afterwards, so the returned reference stays valid between
  // tests.
  static const std::vector<std::pair<std::string, std::u16string>> texts = {
      {"IG_PAUSE", u"Paused"},
      {"IG_TIPMODAL_PRESSKEY", u"Press"},
      {"IG_TIP_CONTROLS", u"Run"},
      {"IG_PRESSKEY", u"Press a key"},
      {"IG_GAMEOVER", u"Game over"},
      {"IG_LOSTLIFE", u"Ouch"},
      {"IG_GRATS", u"Well done"},
      {"LS_LOADING", u"Loading"},
      {"LS_NEWOBSTACLES", u"New"},
      {"LEVELTITLE_0", u"Dunes"},
      {"EOL_TITLE", u"Done"},
      {"EOL_SCORE", u"Score"},
      {"EOL_TIME", u"Time"},
      {"EOL_SECRETS", u"Secrets"},
      {"EOL_ITEMS", u"Items"},
      {"EOL_LIVES", u"Lives"},
      {"EOL_RANK", u"Rank"},
      {"EOL_BESTSCORE", u"Best"},
      {"EOL_BESTPLAYER", u"By"},
      {"EOL_RANK_EXCELLENT", u"Great"},
      {"EOL_RANK_GOOD", u"Good"},
      {"EOL_RANK_FAIR", u"Fair"},
      {"MM_RESUME", u"Resume"},
      {"MM_RESTART", u"Restart"},
      {"M_PRESSANYKEY", u"Any key"},
      {"OP_BRIGHTNESS", u"Light"},
      {"OP_SFXVOL", u"Sound"},
      {"OP_MUSVOL", u"Music"},
      {"OP_APPLY", u"Apply"},
      {"OP_CONTROLS", u"Keys"},
      {"OP_STATS", u"Stats"},
      {"OP_CREDITS", u"Credits"},
      {"CT_LEFT", u"Left"},
      {"CT_RIGHT", u"Right"},
      {"CT_UP", u"Up"},
      {"CT_DOWN", u"Down"},
      {"CT_ATTACK", u"Hit"},
      {"CT_JUMP", u"Jump"},
      {"IK_OR", u"or"},
      {"IK_LEFT", u"L"},
      {"IK_RIGHT", u"R"},
      {"IK_UP", u"U"},
      {"IK_DOWN", u"D"},
      {"IK_A", u"A"},
      {"IK_Z", u"Z"},
      {"IK_X", u"X"},
      {"IK_SPACE", u"Space"},
      {"IK_CTRL", u"Ctrl"},
      {"PP_CAPTION", u"Players"},
      {"PP_CREATE", u"New"},
      {"PP_DELETE", u"Del"},
      {"PP_SELECT", u"Use"},
      {"SC_PLAYER", u"Player"},
      {"SC_SCORE", u"Score"},
      {"SC_POST", u"Post"},
      {"STAT_TOTALTIME", u"Time"},
      {"STAT_TOTALSCORE", u"Score"},
      {"STAT_LEVELRECORDS", u"Records"},
      {"STAT_TOPS_PLACE", u"Place"},
      {"STAT_NO_RECORDS", u"None"},
      {"CR_1", u"$Team"},
      {"CR_2", u"Ada"},
  };
  return texts;
}

}  // namespace

// The order matters: device and mode first, then the files, then the game globals, and the GUI
// last, when all it may draw on is in place. A failed ASSERT ends SetUp at that point.
void PixelWorld::SetUp() {
  DrawTest::SetUp();
  gameui_test::UiWorld::ResetUiState();
  ASSERT_TRUE(device->SetMode(modeWidth, modeHeight, 32, 0, KEngine::RenderDevice::kModeDefault));
  KEngine::StartLog((folder.Path() / "test.log").c_str());
  KEngine::renderDevice = device;

  // This suite's art and texts go in before the interface data is loaded;
  // pictures are read when a material is first asked for.
  std::u16string lines;
  // Each char of a key is widened by itself, which is right only for plain ASCII keys. The first
  // entry becomes IG_PAUSE, two tabs, Paused and a line end.
  for (const auto& [key, text] : ScreenTexts()) lines += std::u16string(key.begin(), key.end()) + u"\t\t" + text + u"\r\n";
  fixture::WriteDataFile(folder.Path(), "Data\\Locals\\Screens.txt", fixtures::LocalTextBytes(lines));
  WriteMaterials();
  ASSERT_TRUE(gameui_test::LoadUiData(folder.Path()));
  // Paths come from the material table, so the frame art follows a material whose picture moves.
  // Writing after LoadUiData gives these pictures the last word on their paths.
  for (const auto& m : fixture::gameui::UiMaterials()) {
    if (m.name == "mtlUiFrameOpaque") fixture::WriteDataFile(folder.Path(), m.image.path, FrameTga(kOpaqueFrame));
    if (m.name == "mtlUiFrameTransparent")
      fixture::WriteDataFile(folder.Path(), m.image.path, FrameTga(kTransparentFrame));
  }
  fixture::WriteDataFile(folder.Path(), "Data\\Gfx\\Ui\\FrameInGame.tga", AtlasTga());

  ClearProfiles();
  SelectProfile(NewProfile(nullptr, true));
  gameState = kNotInLevel;
  worldFrozen = false;
  // Assigning fresh values drops what an earlier test left in these globals.
  gameSession = GameSession{};
  gameSettings = GameSettings{};
  levelList.assign(3, LevelEntry{});
  // Each level a file that reads and holds one plain object and no world:
  // a level that cannot be read, or holds nothing, is left at once.
  for (std::size_t i = 0; i < levelList.size(); ++i) {
    // The index keeps the names apart: Empty0.lvl to Empty2.lvl.
    levelList[i].file = "Data\\Levels\\Empty" + std::to_string(i) + ".lvl";
    fixture::WriteDataFile(folder.Path(), levelList[i].file,
                           fixture::ObjectFile({fixture::TextObject::OfClass("ClassObject", "Nothing")}));
  }
  ResetStoryControl();
  ASSERT_TRUE(InitGui());
}

void PixelWorld::TearDown() {
  KEngine::quitRequested = true;  // as at the end of a run: no successors
  // The flag must be up while the screens are torn down and lowered right after, or the next test
  // would start in a quitting state.
  ShutdownGui();
  KEngine::quitRequested = false;
  // Empty tables discard whatever handlers a test installed, so none is called in a later test.
  screenOpeners = ScreenOpeners{};
  hudOpeners = HudOpeners{};
  levelScreenHooks() = LevelScreenHooks{};
  ClearProfiles();
  FreeProfileRecord(currentProfile);
  levelList.clear();
  gameSession = GameSession{};
  gameSettings = GameSettings{};
  gameState = kNotInLevel;
  worldFrozen = false;
  // The UI data goes before the base fixture, the reverse of the order in SetUp.
  gameui_test::UiWorld::ReleaseUiData();
  DrawTest::TearDown();
}

void PixelWorld::Draw() {
  // Camera and layers are null, so only the UI root is drawn and no world shows up in the pixels.
  device->Render(nullptr, nullptr, nullptr, {}, &uiRoot);
  // Expected points are worked out for the current mode, so a frame of another size would make
  // them meaningless. A failed ASSERT leaves Draw only; the calling test runs on.
  ASSERT_EQ(journal().frameWidth, modeWidth);
  ASSERT_EQ(journal().frameHeight, modeHeight);
}

void PixelWorld::CloseQuietly(Screen* screen) {
  KEngine::quitRequested = true;
  DeleteScreen(screen);
  // Ends at false whatever the flag was before the call.
  KEngine::quitRequested = false;
}

void PixelWorld::SetMode(int width, int height) {
  ASSERT_TRUE(device->SetMode(width, height, 32, 0, KEngine::RenderDevice::kModeDefault));
  // Updated before Draw, which checks the frame against these fields; if the device refuses the
  // mode, the old size stays.
  modeWidth = width, modeHeight = height;
  Draw();
}

void PixelWorld::SaveFrame(const std::string& name) const {
  // The export is looked up at run time; when it isn't found, the save is skipped without failing
  // the test.
  auto save = reinterpret_cast<PrismelSavePngFn>(
      reinterpret_cast<void*>(GetProcAddress(PrismelModule(), "PrismelSavePng")));
  const std::string path = (folder.Path().parent_path() / name).string();
  if (save != nullptr) save(path.c_str(), journal().frame.data(), journal().frameWidth, journal().frameHeight);
}

void PixelWorld::ExpectPoints(const std::vector<Point>& points, unsigned tolerance) const {
  // EXPECT carries on after a miss, so one run reports each wrong point.
  for (const Point& p : points)
    EXPECT_TRUE(prismel_test::Near(At(p.x, p.y), p.colour, tolerance)) << p.what << " at (" << p.x << ", " << p.y << ")";
  // HasFailure covers the whole test so far, so an earlier failure also saves the frame here.
  // Later calls in the same test overwrite the file, leaving the latest frame.
  if (::testing::Test::HasFailure()) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    SaveFrame(std::string("fennicks-") + info->test_suite_name() + "-" + info->name() + ".png");
  }
}

// The caller supplies w * h texels, row after row.
void PixelWorld::WritePicture(const std::string& path, std::uint32_t w, std::uint32_t h,
                              const std::vector<Argb>& texels) {
  fixture::WriteDataFile(folder.Path(), path, TgaText(w, h, texels));
}

void PixelWorld::WriteSolid(const std::string& path, std::uint32_t w, std::uint32_t h, Argb colour) {
  // Widening w first keeps the product out of 32-bit arithmetic.
  WritePicture(path, w, h, std::vector<Argb>(std::size_t{w} * h, colour));
}

}  // namespace pixels_test
