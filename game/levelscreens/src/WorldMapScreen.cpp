// The world map's life: building it over the map level, choosing and starting
// a level, and the hand-over in its destructor.
#include "game/levelscreens/WorldMapScreen.h"

#include "Overlay.h"
#include "WorldMapClasses.h"
#include "game/core/GameState.h"
#include "game/core/Music.h"
#include "game/core/Profiles.h"
#include "game/level/Level.h"
#include "game/levelscreens/LevelScreenHooks.h"
#include "game/player/PlayerHooks.h"
#include "game/screens/MessageDialog.h"
#include "game/screens/ScreenOpeners.h"
#include "game/ui/GameUiRoot.h"
#include "game/core/Video.h"
#include "kengine/app/KApplication.h"
#include "kengine/core/Log.h"
#include "kengine/font/KFont.h"
#include "kengine/material/KMaterial.h"
#include "kengine/world/EntityList.h"

namespace fennicks::game {

namespace {

constexpr std::uint32_t kKeyEnter = 13;

// The start button's text last set, kept across maps: -1 none, 0 start, 1 continue.
std::int32_t lastStartChoice = -1;

std::int32_t LevelCount() { return std::int32_t(levelList.size()); }

// Accepts any number and answers false outside the list, so it can be handed over as a callback.
bool IsSecondGameLevel(std::int32_t level) {
  return level >= 0 && level < LevelCount() && levelList[std::size_t(level)].secondGame;
}

// Needs a current profile; the pointer is not tested here.
PlayerProfile& Profile() { return *currentProfile; }

}  // namespace

// Sets up the buttons, then loads the map. The selection has to be settled before LoadMap, which
// clears the selected path for the reveal and centres the camera on the selected pin.
WorldMapScreen::WorldMapScreen(Screen* opener, bool quick)
    : FramedScreen(opener, false), quickGame(quick), revealPending(!quick) {
  frame.SetVisible(false);
  SetMute(true);

  if (!quickGame) {
    SettleProfileLevel(Profile(), LevelCount(), IsSecondGameLevel);
    selected = Profile().level;
  }

  SetPosition(0, 0);
  SetSize(guiWidth, guiHeight);
  frame.SetPosition(10, 10);
  frame.SetSize(230, 230);

  KEngine::KFont* font = KEngine::GetFont(KEngine::KString("Button"));
  for (MenuButton* b : {&startButton, &quitButton}) {
    b->SetParent(this);
    b->SetFont(font);
    b->SetOpaque(false);
    b->SetScale(1.0f);
  }
  startButton.SetCommandId(kStart);
  quitButton.SetText(Local("WM_QUIT"));
  quitButton.SetSize(150, 30);
  quitButton.SetCommandId(kQuit);
  // Forced because the new button has no text yet, while lastStartChoice may still match from an
  // earlier map.
  RefreshStartButton(true);

  LoadMap();
  if (mapFailed) {
    // Nothing to show: the first update hands back to the opener.
    SetState(kClosing);
    return;
  }
  // Set only once the map has loaded; the destructor clears it again.
  backdropHidden = true;
  PlayMusic(-2);

  arrowMaterial = KEngine::KMaterial::GetMaterial("Data\\Gfx\\Ui\\Arrow_Map.tga");
  SetAlpha(1.0f);
}

// Decides what follows the map: the loading screen when a level was chosen, otherwise the end of
// the run with its top score. When the program is quitting, none of this happens.
WorldMapScreen::~WorldMapScreen() {
  infoPanel.reset();
  if (KEngine::quitRequested) return;
  // After a failed load LoadMap has already unloaded the level, so it must not be done twice.
  if (auto& unload = levelScreenHooks().unloadLevel; unload && !mapFailed) unload();
  // A debug rebuild opens the next map itself and changes nothing else.
  if (rebuilding) return;
  backdropHidden = false;
  if (levelChosen) {
    if (auto& open = levelScreenHooks().openLoading) open(opener, quickGame, selected, -1);
  } else {
    // A map that could not be read ends no run: the score waits for the next.
    if (!quickGame && !mapFailed && !Profile().cheatUsed) {
      const std::int32_t place = UpdateTopScores();
      // A negative place means the score did not enter the list, and no list is shown.
      if (place >= 0 && screenOpeners.topScores) screenOpeners.topScores(opener, place);
    }
    PlayMusic(-1);
  }
  StartOverlay(kOverlayBlack, kOverlayUncover, 4.0f, 1);
}

// Loads the map level, collects its markers, lets LayOutMarkers assign them and keeps the
// resulting sprites. On failure mapFailed is set and pins and waypoints are not filled.
void WorldMapScreen::LoadMap() {
  if (auto& start = levelScreenHooks().startMapLevel; start && !start(kWorldMapFile)) {
    KEngine::Log("\nError (WorldMap): cannot load map file '%s'.\n", kWorldMapFile);
    // Whatever was read goes at once.
    if (auto& unload = levelScreenHooks().unloadLevel) unload();
    mapFailed = true;
    return;
  }
  // Has to follow the load, since the classes come from the loaded program, and precede the walk
  // below, which sorts sprites by them.
  LookUpMapClasses();
  const std::int32_t open = OpenLevelCount(Profile(), quickGame, quickGameLevelsOpened, LevelCount());

  std::vector<MapMarker> markers;
  std::vector<KEngine::KSpritePtr> sprites;
  KEngine::KEntityPtr it = KEngine::KEntityList.head;
  while (KEngine::KEntity* e = it.Alive()) {
    auto* sprite = dynamic_cast<KEngine::KSprite*>(e);
    const MapMarkerKind kind = sprite != nullptr ? MarkerKindOf(*sprite) : MapMarkerKind::kNone;
    if (kind != MapMarkerKind::kNone) {
      MapMarker m;
      m.waypoint = kind == MapMarkerKind::kWaypoint;
      m.levelNumber = MarkerLevelNumber(*sprite);
      m.waypointNumber = m.waypoint ? MarkerWaypointNumber(*sprite) : 0;
      m.name = sprite->Name().c_str();
      markers.push_back(std::move(m));
      // Pushed in step with `markers`, so that one index from the layout names the same object in
      // both lists.
      sprites.emplace_back(sprite);
    }
    KEngine::KEntityListType::Advance(it);
  }

  const MapLayout layout = LayOutMarkers(markers, LevelCount(), open);
  for (const std::string& line : layout.log) KEngine::Log("%s", line.c_str());
  for (std::int32_t i : layout.hidden) sprites[std::size_t(i)]->Hide();
  pins.assign(layout.pins.size(), Pin{});
  waypoints.assign(layout.waypoints.size(), {});
  for (std::size_t n = 0; n < layout.pins.size(); ++n) {
    // An open level without a pin keeps an empty entry, so that the index stays the level number.
    if (layout.pins[n] < 0) continue;
    Pin& p = pins[n];
    p.sprite = sprites[std::size_t(layout.pins[n])];
    // The designer's scale is remembered because UpdatePins overwrites the sprite's own every
    // frame.
    p.baseScale = p.sprite->scale;
  }
  for (std::size_t n = 0; n < layout.waypoints.size(); ++n) {
    waypoints[n].resize(layout.waypoints[n].size());
    for (std::size_t k = 0; k < layout.waypoints[n].size(); ++k)
      if (layout.waypoints[n][k] >= 0) waypoints[n][k] = {sprites[std::size_t(layout.waypoints[n][k])], 1.0f};
  }

  // Only the selected level's path starts clear, for UpdateReveal to fade in; the paths of the
  // other open levels are visible at once.
  if (revealPending && selected >= 0 && std::size_t(selected) < waypoints.size()) {
    static constexpr float kClear[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    for (Waypoint& w : waypoints[std::size_t(selected)]) {
      if (KEngine::KSprite* s = w.sprite.Alive()) {
        w.alpha = 0.0f;
        s->SetColor(kClear);
      }
    }
  }

  // The map opens on the selected level's pin; a map without one opens on its middle.
  MapPoint pinAt{};
  const MapPoint* pin = nullptr;
  if (KEngine::KSprite* s = SelectedPin()) {
    KEngine::KVec3 at;
    s->GetRenderPosition(at);
    pinAt = {at.x, at.y};
    pin = &pinAt;
  }
  const MapPoint start = MapStart(pin, worldMin.x, worldMin.y, worldMax.x, worldMax.y);
  // May lie too near an edge; the first UpdateScroll clamps it and works out which arrows to show.
  camera.position.x = start.x;
  camera.position.y = start.y;
}

// Null when nothing valid is selected, the level has no pin or its sprite is gone.
KEngine::KSprite* WorldMapScreen::SelectedPin() const {
  if (selected < 0 || std::size_t(selected) >= pins.size()) return nullptr;
  return pins[std::size_t(selected)].sprite.Alive();
}

void WorldMapScreen::RefreshStartButton(bool force) {
  // "Continue" needs a normal game, a profile past the first level and that very level selected:
  // with the profile on level 3, selecting 3 continues and selecting 2 starts.
  const std::int32_t choice = !quickGame && Profile().level > 0 && Profile().level == selected ? 1 : 0;
  if (force || choice != lastStartChoice) {
    lastStartChoice = choice;
    startButton.SetText(Local(choice == 1 ? "WM_CONTINUE" : "WM_START"));
    startButton.SetSize(150, 30);
  }
  const std::int32_t W = guiWidth, H = guiHeight;
  // Spreads the two buttons with equal gaps: at W 800 and 150 each, the gap is 166, quit stands at
  // 166 and start at 482.
  const std::int32_t gap = (W - startButton.Width() - quitButton.Width()) / 3;
  // Centres the buttons in the lower black bar, whose middle is a twentieth of the height above
  // the bottom.
  const std::int32_t y = H - H / 20 - quitButton.Height() / 2;
  quitButton.SetPosition(gap, y);
  startButton.SetPosition(quitButton.Width() + 2 * gap, y);
}

// In a normal game, moving to another level gives up the run. The player is asked first if there
// is a score or more than 3 lives to lose; the answer arrives in OnNotify.
void WorldMapScreen::StartSelectedLevel() {
  if (!quickGame && selected != Profile().level) {
    if (Profile().score > 0 || Profile().lives > 3) {
      auto* dialog = OpenScreen<MessageDialog>(this, Local("WM_CLEARSCORE_TITLE"), Local("WM_CLEARSCORE_TEXT"),
                                               MessageDialog::kYesNo);
      dialog->SetCommandId(kClearScoreAnswer);
      dialog->SetListener(this);
      StartOverlay(kOverlayDim, kOverlayCover, 5.0f, 0);
      return;
    }
    // With nothing to lose the profile moves to the new level unasked.
    Profile().level = selected;
  }
  ChooseLevel();
}

void WorldMapScreen::ChooseLevel() {
  // Only marks the choice and starts closing; the destructor reads the mark and opens the loading
  // screen.
  levelChosen = true;
  SetState(kClosing);
  StartOverlay(kOverlayBlack, kOverlayCover, 4.0f, 1);
}

void WorldMapScreen::OnNotify(std::uint32_t id, std::uint32_t code) {
  switch (id) {
    case kStart:
      StartSelectedLevel();
      return;
    case kQuit:
      SetState(kClosing);
      return;
    case kClearScoreAnswer:
      // Lifts the dimming that StartSelectedLevel laid under the question, whatever the answer.
      StartOverlay(kOverlayDim, kOverlayUncover, 5.0f, 0);
      // Code 0 is the refusal: the selection returns to the profile's level, and the button's text
      // with it.
      if (code == 0) {
        selected = Profile().level;
        RefreshStartButton(false);
        return;
      }
      // On consent the run begins afresh before the level is chosen, so the destructor hands over
      // with the new values in place.
      Profile().score = 0;
      Profile().lives = 3;
      Profile().level = selected;
      ChooseLevel();
      return;
    default:
      FramedScreen::OnNotify(id, code);
  }
}

void WorldMapScreen::OnKey(const KEngine::KeyEvent& event) {
  const bool pressed = event.kind == KEngine::KeyEvent::kPressed;
  // Tied to kShown so that Enter cannot start a level while the map is closing.
  if (pressed && event.key == kKeyEnter && state == kShown) {
    StartSelectedLevel();
    return;
  }
  if (pressed && event.key == kDebugOpenAllKey && PlayerDebugMode()) {
    // Deleting the screen here would pull it out from under the GUI root's key
    // dispatch; the next update rebuilds it.
    rebuildPending = true;
    return;
  }
  FramedScreen::OnKey(event);
}

void WorldMapScreen::Rebuild() {
  // Copied because DeleteScreen ends this object; no member may be used after it.
  Screen* const mapOpener = opener;
  const bool quick = quickGame;
  // Must be set before the deletion, as it makes the destructor unload the level and stop there.
  rebuilding = true;
  DeleteScreen(this);
  // Raised before the new map opens, since its LoadMap counts the open levels from these values.
  if (quick) quickGameLevelsOpened = LevelCount();
  else Profile().levelsCompleted = LevelCount();
  OpenScreen<WorldMapScreen>(mapOpener, quick);
}

void WorldMapScreen::SetAlpha(float a) {
  FramedScreen::SetAlpha(a);
  // Checks this screen and every parent above it; if one of them is hidden, it is this screen that
  // is made visible, not the parent.
  for (const KEngine::GuiItem* i = this; i != nullptr; i = i->Parent()) {
    if (!i->IsVisible()) {
      SetVisible(true);
      return;
    }
  }
}

}  // namespace fennicks::game
