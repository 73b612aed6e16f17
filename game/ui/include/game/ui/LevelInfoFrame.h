// The framed panel that describes a level: an optional title and one row per
// information line of the level list, each an optional icon beside an
// optional wrapped text. It sizes itself to its content and takes no input.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "game/core/GameState.h"
#include "game/ui/Quad.h"
#include "game/ui/GameUiRoot.h"
#include "game/ui/TextBox.h"
#include "kengine/gui/GuiLabel.h"

namespace fennicks::game {

class LevelInfoFrame : public KEngine::GuiItem {
 public:
  // titleKey null: no title.
  LevelInfoFrame(std::span<const LevelInfoLine> lines, std::int32_t width, float scale, const char* titleKey);
  ~LevelInfoFrame() override;

  void Draw(std::int32_t x, std::int32_t y, KEngine::RenderCanvas* canvas) override;
  void SetAlpha(float a) { alpha = a; }

  const KEngine::GuiLabel& Title() const { return title; }
  // Null where a line has no text.
  const TextBox* Text(std::size_t i) const { return texts[i].get(); }
  const FloatRect& IconRect(std::size_t i) const { return iconRects[i]; }
  bool HasIcon(std::size_t i) const { return icons[i].IsAlive(); }

 private:
  KEngine::GuiLabel title;
  std::vector<std::unique_ptr<TextBox>> texts;
  std::vector<KEngine::KUnknownPtr<KEngine::RenderMaterial>> icons;
  std::vector<FloatRect> iconRects;
  float scale = 1.0f;
  KEngine::KUnknownPtr<KEngine::RenderMaterial> frameArt;
  float alpha = 1.0f;
};

}  // namespace fennicks::game
