// The game's own pointer image: idle, over something clickable (active), or
// pressed. Widgets flip the two flags; the GUI root draws it last each frame.
#pragma once
#include "kengine/gui/GuiItem.h"
#include "kengine/render/RenderDevice.h"

namespace fennicks::game {

// The cursor the GUI root draws; the base draws nothing.
class UiCursorBase : public KEngine::GuiCursor {
 public:
  virtual void Update(float dt) {}
  void Draw(std::int32_t x, std::int32_t y, KEngine::RenderCanvas* canvas) override {}
};

class UiCursor : public UiCursorBase {
 public:
  static constexpr float kHotSpotX = 18.0f, kHotSpotY = 14.0f, kSize = 64.0f;

  void Draw(std::int32_t x, std::int32_t y, KEngine::RenderCanvas* canvas) override;
  // The hover and pressed looks off (a screen going away).
  void ResetLooks() { active = pressed = false; }

  KEngine::KUnknownPtr<KEngine::RenderMaterial> idle, activeImage, click;
  bool visible = true;
  bool active = false;   // over a clickable widget
  bool pressed = false;  // a clickable widget is held down
};

// Made by InitGui, deleted by ShutdownGui; null outside.
inline UiCursor* uiCursor = nullptr;

// The three images of the cursor, each replacing (and releasing) the last.
void LoadCursorImages(UiCursor& cursor);

// Shorthands for the widgets, which may run without a cursor (tests, shutdown).
inline void SetCursorActive(bool on) {
  if (uiCursor) uiCursor->active = on;
}
inline void SetCursorPressed(bool on) {
  if (uiCursor) uiCursor->pressed = on;
}
inline void SetCursorVisible(bool on) {
  if (uiCursor) uiCursor->visible = on;
}

}  // namespace fennicks::game
