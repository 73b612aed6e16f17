// GuiRoot: the desktop of the GUI, the one item without a parent under which
// every screen hangs. It listens to KInput's keys and characters, turns the
// mouse into hover tracking and button events, hands keys and characters to
// the focused item, and is the overlay the render device calls once per frame.
#pragma once
#include <cstdint>

#include "kengine/gui/GuiItem.h"
#include "kengine/input/KInput.h"
#include "kengine/render/RenderDevice.h"

namespace KEngine {

class GuiRoot : public GuiItem, public RenderOverlay {
 public:
  GuiRoot();
  ~GuiRoot() override;

  // The root keeps its place and state: these are ignored.
  void SetVisible(bool) override {}
  void SetEnabled(bool) override {}
  void SetFocus(bool) override {}
  void SetPosition(std::int32_t, std::int32_t) override {}
  void SetSize(std::int32_t, std::int32_t) override {}
  bool IsActive() const override { return true; }
  bool HitTest(std::int32_t, std::int32_t) const override { return true; }
  void Update(float seconds) override;

  // Listens to input with fresh hover and focus state.
  virtual void Activate();
  // Stops listening; hover and focus let go.
  virtual void Deactivate();
  // The cursor of the item under the mouse or its nearest ancestor with one.
  virtual GuiCursor* GetCursor();
  // The hint item just below the cursor image.
  virtual void DrawHint(GuiItem* hint, RenderCanvas* canvas);

  // Scales the canvas, draws the widgets, the GUI particle systems, the hint
  // and the cursor.
  void Render(RenderCanvas* canvas) override;

  GuiItem* FindItemAt(std::int32_t x, std::int32_t y, bool includeDisabled);
  // The mouse of KInput in GUI coordinates.
  MouseState MouseNow() const;

  void SetScale(float x, float y) {
    scaleX = x;
    scaleY = y;
  }
  void SetCursorVisible(bool on) { cursorVisible = on; }
  void SetHintDelay(float seconds) { hintDelay = seconds; }
  const MouseState& Mouse() const { return mouse; }
  float HoverTime() const { return hoverTime; }
  GuiItem* HintOwner() const { return hintOwner; }
  float ScaleX() const { return scaleX; }
  float ScaleY() const { return scaleY; }

  KeyListener keyListener;
  CharListener charListener;
  PointerListener pointerListener;

 protected:
  void Forget(const GuiItem* gone) override;
  // Hover, then the hovered item's button events, for the mouse as `now` says.
  void TrackMouse(const MouseState& now);

  MouseState mouse;
  float hoverTime = 0.0f;
  GuiItem* hintOwner = nullptr;
  bool cursorVisible = true;
  float hintDelay = 0.0f;
  float scaleX = 1.0f;  // GUI units per window pixel
  float scaleY = 1.0f;
};

}  // namespace KEngine
