// The table of the ten best scores, one place optionally highlighted (the one
// a game just earned). When the settings allow it, a second button sends the
// highlighted place to the score server, at most once per visit.
#pragma once
#include <cstdint>
#include <memory>

#include "game/scores/PostScore.h"
#include "game/ui/FramedScreen.h"
#include "game/ui/MenuWidgets.h"
#include "kengine/gui/GuiLabel.h"

namespace fennicks::game {

class TopScoresScreen : public BackButtonScreen {
 public:
  static constexpr std::uint32_t kPostCommand = 856433;
  static constexpr std::int32_t kWidth = 400, kHeight = 360;

  // highlighted: the place 0-9 to highlight; any other value for none.
  TopScoresScreen(Screen* opener, std::int32_t highlighted);

  void Update(float dt) override;
  void OnNotify(std::uint32_t id, std::uint32_t code) override;
  void OnLayout() override;
  void SetAlpha(float a) override;

  bool HasPostButton() const { return postButton.Parent() != nullptr; }
  MenuButton& PostButton() { return postButton; }
  const KEngine::GuiLabel& Header(int column) const { return headers[column]; }
  const KEngine::GuiLabel& NumberLabel(int row) const { return numbers[row]; }
  const KEngine::GuiLabel& NameLabel(int row) const { return names[row]; }
  const KEngine::GuiLabel& ScoreLabel(int row) const { return scores[row]; }
  std::int32_t Highlighted() const { return highlighted; }
  // A post is waiting for the server.
  bool Posting() const { return post != nullptr; }

 private:
  bool HasHighlight() const { return highlighted >= 0 && highlighted <= 9; }
  void PlaceButtons();
  void Post();
  void PostFinished(bool posted);

  KEngine::GuiLabel headers[3];
  KEngine::GuiLabel numbers[10];
  KEngine::GuiLabel names[10];
  KEngine::GuiLabel scores[10];
  std::int32_t highlighted = -1;
  MenuButton postButton;
  float pulseTime = 0.0f;
  // The screen keeps running while the server takes its time; closing the
  // screen cancels the post.
  std::unique_ptr<ScorePost> post;
};

}  // namespace fennicks::game
