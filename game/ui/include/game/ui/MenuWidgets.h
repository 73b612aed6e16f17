// The game's own widgets: an animated sprite, the menu button that grows and
// brightens under the pointer (with an optional animated icon and frame), a
// UI frame that zooms in with its fade, and the horizontal slider.
#pragma once
#include <cstdint>

#include "game/ui/Quad.h"
#include "kengine/gui/GuiLabel.h"
#include "kengine/sprite/SpriteAnim.h"

namespace fennicks::game {

// Plays one clip of a sprite animation, centred on the widget's centre. It
// never takes hover or focus.
class SpriteAnimWidget : public KEngine::GuiItem {
 public:
  SpriteAnimWidget() = default;
  // Replaces the held animation; clip 0 from its start. False when not found.
  bool SetAnimation(const char* name);
  bool IsActive() const override { return false; }
  void Update(float dt) override;
  void Draw(std::int32_t x, std::int32_t y, KEngine::RenderCanvas* canvas) override;

  KEngine::KSpriteAnimPtr animation;
  std::int32_t clip = 0;
  float time = 0.0f;  // in frames
  Colour colour = kWhite;
  float scale = 1.0f;
  bool loop = true;
  bool playing = true;
};

class MenuButton : public KEngine::GuiButton {
 public:
  static constexpr std::int32_t kIconMargin = 68;

  MenuButton();

  void Update(float dt) override;
  void Draw(std::int32_t x, std::int32_t y, KEngine::RenderCanvas* canvas) override;
  void OnMouseEnter() override;
  void OnMouseLeave() override;

  // Yellow own style at that scale.
  void SetScale(float s);
  // Width from the text at 1.1 x scale (the hovered size) plus the margins.
  void SizeToText(std::int32_t height);
  void SetIcon(const char* animation);
  // Draws the UI frame from now on; opaque or transparent art.
  void SetOpaque(bool opaque);
  void SetAlpha(float a) { alpha = a; }
  void SetMarked(bool on) { marked = on; }

  bool IsHovered() const { return hovered; }
  float Highlight() const { return highlight; }
  float Scale() const { return scale; }
  float Alpha() const { return alpha; }
  bool HasIcon() const { return hasIcon; }
  bool IsFramed() const { return framed; }
  const SpriteAnimWidget& Icon() const { return icon; }

  Colour markColour{1.0f, 0.0f, 0.0f, 1.0f};

 protected:
  bool hovered = false;
  float highlight = 0.0f;
  float scale = 1.0f;
  bool marked = false;
  float alpha = 1.0f;
  bool wasPressed = false;
  SpriteAnimWidget icon;
  bool hasIcon = false;
  bool framed = false;
  bool opaque = false;
  KEngine::KUnknownPtr<KEngine::RenderMaterial> iconFrame;

 private:
  void LoadIconFrame();
};

// A UI frame that grows from nothing to 1.1 times its size and settles as its
// alpha rises; its owner sets both fields.
class PulsingFrame : public KEngine::GuiItem {
 public:
  explicit PulsingFrame(KEngine::GuiItem* parent = nullptr) : GuiItem(parent) {}
  void Draw(std::int32_t x, std::int32_t y, KEngine::RenderCanvas* canvas) override;
  // The size factor of the frame at that alpha.
  static float ZoomAt(float alpha);

  bool opaque = false;
  float alpha = 0.0f;
};

class Slider : public KEngine::GuiItem {
 public:
  void Update(float dt) override;
  void Draw(std::int32_t x, std::int32_t y, KEngine::RenderCanvas* canvas) override;
  void OnMouseButtons(const KEngine::MouseState& before, const KEngine::MouseState& now) override;
  void OnMouseEnter() override;
  void OnMouseLeave() override;

  float GetValue() const;
  void SetValue(float v) { value = v; }
  void SetAlpha(float a) { alpha = a; }
  float HoverScale() const { return hoverScale; }

 private:
  bool hovered = false;
  float hoverScale = 1.0f;
  float value = 0.0f;
  float alpha = 0.0f;
};

// Gets "mtlSlider" when the shared material is missing or gone.
void EnsureSliderMaterial();
// Lets the shared material go (shutdown).
void FreeSliderMaterial();

}  // namespace fennicks::game
