// Every saved profile in a scrolling list: create one, delete one after a
// question, or select one as the profile in use (the only way out).
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "game/core/Profiles.h"
#include "game/ui/FramedScreen.h"
#include "game/ui/MenuWidgets.h"
#include "kengine/material/KMaterial.h"

namespace fennicks::game {

// One picture serves both arrows: the down arrow draws it flipped.
class ScrollArrowButton : public MenuButton {
 public:
  ScrollArrowButton();
  bool IsActive() const override { return false; }
  void Draw(std::int32_t x, std::int32_t y, KEngine::RenderCanvas* canvas) override;

  KEngine::KUnknownPtr<KEngine::RenderMaterial> material;
  bool pointsUp = false;
};

class ProfileListEntry : public MenuButton {
 public:
  ProfileListEntry(PlayerProfile* profile, std::uint32_t id);
  PlayerProfile* Profile() const { return profile; }

 private:
  PlayerProfile* profile;
};

class ProfilesScreen : public FramedScreen {
 public:
  enum Command : std::uint32_t {
    kCreate = 0xF05, kDelete = 0xF06, kSelect = 0xF07, kScrollUp = 0xF08, kScrollDown = 0xF09,
    kCreated = 0xF0A, kDeleteAnswer = 0xF0B,
  };
  // Entry command ids come from here on, one per entry made: far from the
  // screen's commands and never reused while the screen lives.
  static constexpr std::uint32_t kFirstEntryId = 0x10000;
  static constexpr std::uint32_t kVisibleEntries = 7;
  static constexpr std::int32_t kEntryPitch = 35;

  explicit ProfilesScreen(Screen* opener);
  ~ProfilesScreen() override;

  void OnNotify(std::uint32_t id, std::uint32_t code) override;
  void Close() override {}
  void Update(float dt) override;
  void SetAlpha(float a) override;

  PlayerProfile* SelectedProfile() const { return selectedProfile; }
  std::uint32_t FirstVisible() const { return firstVisible; }
  std::size_t EntryCount() const { return entries.size(); }
  ProfileListEntry& Entry(std::size_t k) { return *entries[k]; }
  const PulsingFrame& ListPanel() const { return listPanel; }
  MenuButton& CreateButton() { return createButton; }
  MenuButton& DeleteButton() { return deleteButton; }
  MenuButton& SelectButton() { return selectButton; }
  ScrollArrowButton& ScrollUp() { return scrollUp; }
  ScrollArrowButton& ScrollDown() { return scrollDown; }

 private:
  ProfileListEntry& AddEntry(PlayerProfile* profile);
  void Refresh(bool scrollToSelected);
  void Highlight(PlayerProfile* profile);
  void UpdateButtons();
  void AskDelete();
  void Delete();
  void Select();

  PlayerProfile* selectedProfile = nullptr;
  PulsingFrame listPanel;
  MenuButton createButton, deleteButton, selectButton;
  ScrollArrowButton scrollUp, scrollDown;
  std::vector<std::unique_ptr<ProfileListEntry>> entries;
  std::uint32_t firstVisible = 0;
  std::uint32_t nextEntryId = kFirstEntryId;
};

}  // namespace fennicks::game
