#include "game/screens/MainMenuScreen.h"

#include <algorithm>
#include <string>

#include "game/core/GameState.h"
#include "game/core/Profiles.h"
#include "game/core/Settings.h"
#include "game/screens/MessageDialog.h"
#include "game/screens/QuitQuestionScreen.h"
#include "game/screens/ScreenOpeners.h"
#include "game/ui/GameUiRoot.h"
#include "game/ui/Units.h"
#include "kengine/font/KFont.h"
#include "kengine/material/KMaterial.h"

namespace fennicks::game {
namespace {

using KEngine::KString;
using KEngine::KUString;

struct ButtonSpec {
  const char* key;
  const char* icon;  // null: none
  const char* font;
  float scale;
  std::int32_t height;
  std::uint32_t command;
};

// The row order is shared with kItemWords and the hints, and LayOutColumn relies on Continue being
// row 0.
constexpr ButtonSpec kColumn[MainMenuScreen::kItems] = {
    {"MM_CONTINUE", "Data\\Gfx\\Ui\\Continue_Game.sa", "Button", 1.0f, 35, MainMenuScreen::kContinue},
    {"MM_NEWGAME", "Data\\Gfx\\Ui\\New_Game.sa", "Button", 1.0f, 35, MainMenuScreen::kNewGame},
    {"MM_QUICKGAME", "Data\\Gfx\\Ui\\Quick_Game.sa", "Button", 1.0f, 35, MainMenuScreen::kQuickGame},
    {"MM_OPTIONS", "Data\\Gfx\\Ui\\Options.sa", "Button", 1.0f, 35, MainMenuScreen::kOptions},
    {"MM_TOPSCORES", "Data\\Gfx\\Ui\\Top_Scores.sa", "Button", 1.0f, 35, MainMenuScreen::kTopScores},
    {"MM_QUIT", "Data\\Gfx\\Ui\\Quit.sa", "Button", 1.0f, 35, MainMenuScreen::kQuit},
};
constexpr ButtonSpec kAboutSpec{"MM_ABOUT_BRIGHTWING", "Data\\Gfx\\Ui\\Brightwing_Logo.sa", "Normal", 0.6f, 20,
                                MainMenuScreen::kAbout};
constexpr ButtonSpec kProfilesSpec{"MM_PROFILES", nullptr, "Normal", 0.8f, 20, MainMenuScreen::kProfiles};

constexpr const char* kCharacterWords[4] = {"HOLLIS", "MARIGOLD", "TAMSIN", "RUDY"};
constexpr const char* kItemWords[MainMenuScreen::kItems] = {"CONTINUE", "NEWGAME", "QUICKGAME",
                                                            "OPTIONS",  "TOPSCORES", "QUIT"};
// Where the bubble sits beside each character's portrait.
constexpr float kBubbleOffsets[4][2] = {{-130, 50}, {-120, 40}, {-110, 50}, {-110, 70}};

// Live for the run, not per menu.
float lastAlpha = 0.0f;
bool lastAlphaSeen = false;
bool alphaRising = false;
KUString welcomeText;
bool welcomeRead = false;

void Build(MenuButton& b, const ButtonSpec& spec, bool opaque) {
  b.SetFont(KEngine::GetFont(KString(spec.font)));
  if (opaque) b.SetOpaque(true);
  if (spec.icon) b.SetIcon(spec.icon);
  b.SetScale(spec.scale);
  b.SetText(KUString::GetLocal(KString(spec.key)));
  b.SetCommandId(spec.command);
  b.SizeToText(spec.height);
}

std::int32_t LevelCount() { return std::int32_t(levelList.size()); }

// Falls back on one blank static profile when none is current, so callers can read and write
// without a null check.
PlayerProfile& Profile() {
  // The menu runs after the profiles are loaded, which always leaves one.
  static PlayerProfile none;
  return currentProfile ? *currentProfile : none;
}

void DrawText(KEngine::KFont* font, const KEngine::TextStyle& style, KEngine::RenderCanvas* canvas, float x, float y,
              const KUString& text) {
  if (font) font->DrawText(style, canvas, x, y, text.c_str(), -1);
}

}  // namespace

MainMenuScreen::MainMenuScreen() : Screen(nullptr, true), hintBox("Normal_Black", "Normal_Black") {
  for (int i = 0; i < kItems; ++i) {
    column[i].SetParent(this);
    Build(column[i], kColumn[i], true);
  }
  about.SetParent(&uiRoot);
  Build(about, kAboutSpec, false);
  about.SetSize(about.Width() + 170, about.Height());
  profiles.SetParent(&uiRoot);
  Build(profiles, kProfilesSpec, false);
  // These two are children of uiRoot, so this screen has to be named as the listener to get their
  // commands.
  about.SetListener(this);
  profiles.SetListener(this);
  LayOutColumn();
  PlaceBottomButtons();
  // The hints lie in one flat table, kItems per character: character 2 and item 3 give index 15,
  // read from MM_HINT_TAMSIN_OPTIONS.
  for (int c = 0; c < 4; ++c)
    for (int i = 0; i < kItems; ++i)
      hints[c * kItems + i] =
          KUString::GetLocal(KString((std::string("MM_HINT_") + kCharacterWords[c] + "_" + kItemWords[i]).c_str()));
  hintBox.SetParent(&uiRoot);
  hintBox.SetTextStyle(true, KEngine::TextStyle{1.0f, 1.0f, 1.0f, 1.0f, 0.6f, 0});
  bubble = KEngine::KMaterial::GetMaterial("Data\\Gfx\\Ui\\Comix_Bubble.tga");
  for (const Logotype& l : gameSettings.logotypes) {
    KEngine::KUnknownPtr<KEngine::RenderMaterial> m = KEngine::KMaterial::GetMaterial(l.name.c_str());
    // A logotype whose material is missing is left out, so Draw can use the stored ones without a
    // check.
    if (!m) continue;
    logotypes.push_back({std::move(m), l.x, l.y, l.invertAxisX, l.invertAxisY});
  }
  SetAlpha(0.0f);
}

MainMenuScreen::~MainMenuScreen() = default;

void MainMenuScreen::LayOutColumn() {
  // The buttons all take the widest one's width, at least 300. Because that width is stored back
  // into them, a later call can keep or widen it but not narrow it.
  std::int32_t w = 300;
  for (const MenuButton& b : column) w = std::max(w, b.Width());
  for (MenuButton& b : column) b.SetSize(w, b.Height());
  const PlayerProfile& p = Profile();
  const bool showContinue = p.level > 0 || p.levelsCompleted == LevelCount();
  column[kItemContinue].SetVisible(showContinue);
  column[kItemContinue].SetEnabled(showContinue);
  const std::int32_t menuW = w + 100;
  std::int32_t y = 0;
  // Without Continue the loop starts at New Game, so no empty row is left. With w = 300, menuW is
  // 400 and each button starts at (400 - 300 - 64) / 2 + 64 = 82.
  for (int i = showContinue ? 0 : 1; i < kItems; ++i, y += 60)
    column[i].SetPosition((menuW - column[i].Width() - 64) / 2 + 64, y);
  // Six rows end at 5 * 60 + 35 = 335, five at 4 * 60 + 35 = 275.
  SetSize(menuW, showContinue ? 335 : 275);
  Centre();
  // If centring brings the column into the lowest 100 units, it is moved up to leave room for the
  // bottom buttons.
  if (Y() + Height() > guiHeight - 100) SetPosition(X(), guiHeight - Height() - 100);
  column[kItemQuickGame].SetEnabled(quickGameLevelsOpened >= 1);
}

void MainMenuScreen::PlaceBottomButtons() {
  profiles.SetPosition(TruncToInt(guiWidth / 5.0 - profiles.Width() / 2), guiHeight - 50);
  // X() is added because about is placed in uiRoot's space while the Quit button's position is
  // relative to this screen; LayOutColumn must have run first.
  about.SetPosition(X() + column[kItemQuit].X(), guiHeight - 50);
}

void MainMenuScreen::PlaceHintBox() {
  hintBox.SetPosition(guiWidth / 4 - hintBox.Width() / 2, guiHeight / 4 - hintBox.Height() / 2);
}

void MainMenuScreen::OnLayout() {
  LayOutColumn();
  PlaceBottomButtons();
  PlaceHintBox();
}

void MainMenuScreen::SetEnabled(bool on) {
  about.SetEnabled(on);
  profiles.SetEnabled(on);
  Screen::SetEnabled(on);
}

void MainMenuScreen::SetAlpha(float a) {
  Screen::SetAlpha(a);
  if (!lastAlphaSeen) {
    lastAlpha = a;
    lastAlphaSeen = true;
  }
  const bool rising = a > lastAlpha;
  // At the start of a fade-in the column is laid out again, since the profile's progress may have
  // changed while the menu was away. Later steps of the same fade skip this.
  if (rising && !alphaRising) LayOutColumn();
  alphaRising = rising;
  lastAlpha = a;
  for (MenuButton& b : column) b.SetAlpha(a);
  about.SetAlpha(a);
  profiles.SetAlpha(a);
  hintBox.SetAlpha(std::min(Clamp01(hintFade), a));
}

void MainMenuScreen::Update(float dt) {
  std::int32_t hovered = -1;
  for (int i = 0; i < kItems; ++i)
    if (column[i].IsHovered()) {
      hovered = i;
      break;
    }
  // When the pointer leaves the buttons the old text stays, so that the box can fade out with it.
  if (hovered != hoveredItem) {
    hoveredItem = hovered;
    if (hovered >= 0) {
      const std::int32_t c = std::clamp(Profile().favouriteCharacter, 0, 3);
      hintBox.SetText(hints[c * kItems + hovered], float(guiWidth / 3), true);
      PlaceHintBox();
    }
  }
  // hintFade moves by 2 per second and runs past both ends of the visible range: from -0.5 the
  // hint waits a quarter of a second before appearing, and from 1.5 it stays full for a quarter of
  // a second after the pointer leaves.
  hintFade = hoveredItem < 0 ? std::max(hintFade - 2.0f * dt, -0.5f) : std::min(hintFade + 2.0f * dt, 1.5f);
  hintBox.SetAlpha(std::min(Clamp01(hintFade), alpha));
  Screen::Update(dt);
}

void MainMenuScreen::Draw(std::int32_t x, std::int32_t y, KEngine::RenderCanvas* canvas) {
  const float W = float(guiWidth), H = float(guiHeight);
  const float shown = std::min(Clamp01(hintFade), alpha);
  if (hintFade > 0.001f && bubble) {
    const std::int32_t c = std::clamp(Profile().favouriteCharacter, 0, 3);
    const float bw = float(bubble->GetWidth()), bh = float(bubble->GetHeight());
    // The portrait's edge is scaled first; the character's offset is added unscaled.
    const float left = (portraitRect.x + portraitRect.w) * uiRoot.ScaleX() + kBubbleOffsets[c][0];
    const float top = portraitRect.y * uiRoot.ScaleY() + kBubbleOffsets[c][1];
    DrawQuad(canvas, bubble, Colour{1.0f, 1.0f, 1.0f, shown}, left, top, bw, bh);
    // This overrides the place PlaceHintBox gave, which stands only while no bubble is drawn.
    hintBox.SetPosition(TruncToInt(left + (bw - float(hintBox.Width())) * 0.5f + 6.0f),
                        TruncToInt(top + (bh - float(hintBox.Height())) * 0.5f));
  }
  Screen::Draw(x, y, canvas);
  for (const LogotypeImage& l : logotypes) {
    const float w = float(l.material->GetWidth()), h = float(l.material->GetHeight());
    // An inverted axis counts from the far edge: x = 10 for a picture 100 wide on a GUI 800 wide
    // gives 690.
    const float lx = l.invertAxisX ? W - w - float(l.x) : float(l.x);
    const float ly = l.invertAxisY ? H - h - float(l.y) : float(l.y);
    DrawQuad(canvas, l.material, Colour{1.0f, 1.0f, 1.0f, alpha}, lx, ly, w, h);
  }
  if (!welcomeRead) {
    welcomeText = KUString::GetLocal(KString("MM_WELCOME"));
    welcomeRead = true;
  }
  // A copy is extended, so that the stored text stays free of the player's name for the next
  // frame.
  KUString welcome = welcomeText;
  welcome.Append(KUString(u" "));
  welcome.Append(Profile().name);
  welcome.Append(KUString(u"!"));
  const KEngine::TextStyle titleStyle{1.0f, 1.0f, 1.0f, alpha, 1.0f, 0};
  if (KEngine::KFont* title = KEngine::GetFont(KString("Title"))) {
    float width = 0.0f;
    if (title->MeasureText(titleStyle, welcome.c_str(), &width, -1))
      DrawText(title, titleStyle, canvas, W / 5.0f - width * 0.5f, H - 75.0f, welcome);
  }
  const KEngine::TextStyle small{1.0f, 1.0f, 1.0f, alpha, 0.5f, 0};
  KEngine::KFont* normal = KEngine::GetFont(KString("Normal"));
  if (normal && !gameSettings.version.IsEmpty()) DrawText(normal, small, canvas, 20.0f, H - 20.0f, gameSettings.version);
  if (normal && !gameSettings.copyright.IsEmpty()) {
    float width = 0.0f;
    normal->MeasureText(small, gameSettings.copyright.c_str(), &width, -1);
    DrawText(normal, small, canvas, (W - 20.0f) - width, H - 20.0f, gameSettings.copyright);
  }
}

// levelsCompleted is kept unless clearProgress is set; level, score and lives start afresh in
// either case.
void MainMenuScreen::StartNewGame(bool clearProgress) {
  PlayerProfile& p = Profile();
  if (clearProgress) p.levelsCompleted = 0;
  p.level = 0;
  p.score = 0;
  p.lives = 3;
  if (screenOpeners.loading) screenOpeners.loading(this, false, 0, -1);
}

void MainMenuScreen::OnNotify(std::uint32_t id, std::uint32_t code) {
  PlayerProfile& p = Profile();
  switch (id) {
    case kContinue:
      // With every level done there is none left to continue, so the world map opens instead.
      if (p.levelsCompleted >= LevelCount()) {
        if (screenOpeners.worldMap) screenOpeners.worldMap(this, false);
      } else if (screenOpeners.loading) {
        screenOpeners.loading(this, false, p.level, -1);
      }
      return;
    case kNewGame:
      // A new game would discard the completed levels, so the player is asked first. The answer
      // comes back here as kSavedGameAnswer, with a non-zero code for going ahead, and until then
      // the profile is unchanged.
      if (p.levelsCompleted > 0) {
        MessageDialog* box =
            OpenScreen<MessageDialog>(this, KUString::GetLocal(KString("SG_WARN_HAVESAVEDGAME_TITLE")),
                                      KUString::GetLocal(KString("SG_WARN_HAVESAVEDGAME_TEXT")), MessageDialog::kYesNo);
        box->SetCommandId(kSavedGameAnswer);
        box->SetListener(this);
      } else {
        StartNewGame(false);
      }
      return;
    case kQuickGame:
      if (screenOpeners.worldMap) screenOpeners.worldMap(this, true);
      return;
    case kOptions:
      if (screenOpeners.options) screenOpeners.options(this);
      return;
    case kTopScores:
      if (screenOpeners.topScores) screenOpeners.topScores(this, -1);
      return;
    case kAbout:
      if (screenOpeners.about) screenOpeners.about(this);
      return;
    case kQuit:
      Close();
      return;
    case kProfiles:
      if (screenOpeners.profiles) screenOpeners.profiles(this);
      return;
    case kSavedGameAnswer:
      if (code != 0) StartNewGame(true);
      return;
    default:
      Screen::OnNotify(id, code);
  }
}

// A close request only opens the quit question; the base Close is not called here, so the menu
// stays open beneath it.
void MainMenuScreen::Close() { OpenScreen<QuitQuestionScreen>(this); }

}  // namespace fennicks::game
