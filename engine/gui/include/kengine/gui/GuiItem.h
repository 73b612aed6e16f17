// GuiItem: the widget base. A rectangle with margins inside its parent, an
// ordered list of children (the head is the front-most: drawn last, hit
// first), visibility and enabled state, an inherited font and text style,
// click timing per mouse button, and keys, characters and notifications passed
// up the tree. Items are owned by whoever made them (the game's screens); an
// item's destructor detaches its children but never deletes them.
#pragma once
#include <cstdint>

#include "kengine/core/KList.h"
#include "kengine/font/KFont.h"
#include "kengine/input/KInput.h"
#include "kengine/render/RenderDevice.h"

namespace KEngine {

class GuiItem;

// In GUI coordinates; buttons 0 left, 1 right, 2 middle.
struct MouseState {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool buttons[3] = {false, false, false};
};

// The mouse cursor drawn over an item (the game's own class). Height and hot
// spot place hints below the cursor image.
class GuiCursor {
 public:
  virtual ~GuiCursor() = default;
  virtual void SetShape(std::int32_t) {}  // the GUI never calls it
  virtual void Draw(std::int32_t x, std::int32_t y, RenderCanvas* canvas) = 0;

  std::int32_t height = 0;
  std::int32_t hotSpotX = 0;
  std::int32_t hotSpotY = 0;
};

// Shared by every item and the root. Reset whenever an item holding one is
// hidden, disabled, detached or destroyed, and when the root is (de)activated.
struct GuiState {
  GuiItem* hovered = nullptr;
  bool mouseCaptured = false;  // the hovered item stays while set
  GuiItem* focused = nullptr;  // receives keys and characters
  bool focusLocked = false;
};
inline GuiState guiState;

inline constexpr std::uint32_t kClickMilliseconds = 500;

class GuiItem {
 public:
  explicit GuiItem(GuiItem* parent = nullptr);
  GuiItem(const GuiItem&) = delete;
  GuiItem& operator=(const GuiItem&) = delete;
  virtual ~GuiItem();

  virtual void SetVisible(bool visible);
  virtual void SetEnabled(bool enabled);
  // The item and every ancestor are visible and enabled.
  virtual bool IsActive() const;
  virtual void SetFocus(bool focus);
  virtual void SetPosition(std::int32_t x, std::int32_t y);
  virtual void SetSize(std::int32_t width, std::int32_t height);
  virtual void SetFont(KFont* font);
  // The own flag is stored; the style is copied only when own.
  virtual void SetTextStyle(bool own, const TextStyle& style);
  // In the item's own coordinates.
  virtual bool HitTest(std::int32_t x, std::int32_t y) const;
  // The deepest item under the point, children tried from the head; the item
  // itself when no child takes it.
  virtual GuiItem* ItemAt(std::int32_t x, std::int32_t y, bool includeDisabled, bool includeHidden);
  virtual void Update(float seconds);
  // The visible children, back to front; an item draws nothing of its own.
  virtual void Draw(std::int32_t x, std::int32_t y, RenderCanvas* canvas);
  virtual void OnMouseButtons(const MouseState& before, const MouseState& now);
  virtual void OnButtonDown(std::uint32_t button);
  virtual void OnButtonUp(std::uint32_t button);
  virtual void OnClick(std::uint32_t button, std::uint32_t count) {}
  virtual void OnMouseEnter() {}
  virtual void OnMouseLeave() {}
  // Passed to the parent; dropped at the top.
  virtual void OnKey(const KeyEvent& event);
  virtual void OnChar(char16_t c);
  // Passes (own command id, code) on to the listener, else the parent; dropped
  // when there is neither.
  virtual void OnNotify(std::uint32_t id, std::uint32_t code);

  // Nothing when already the parent; otherwise leaves the old one and becomes
  // the new parent's front-most child.
  void SetParent(GuiItem* parent);
  void RemoveFromParent();
  void BringToFront();
  void SendToBack();
  // Screen coordinates into the item's own.
  void ScreenToLocal(std::int32_t& x, std::int32_t& y) const;
  // The first font from the item up; with loadStyle, the first own style from
  // the item up becomes the current text style.
  KFont* SelectFont(bool loadStyle) const;
  // With a command id: (command id, code) to the listener, else the parent.
  void SendCommand(std::uint32_t code);

  void SetMargins(std::int32_t left, std::int32_t right, std::int32_t top, std::int32_t bottom);
  void SetCommandId(std::uint32_t id) { commandId = id; }
  // Listener and hint are cleared when the item they name is destroyed.
  void SetListener(GuiItem* item) { listener = item; }
  void SetHint(GuiItem* item) { hint = item; }
  void SetCursor(GuiCursor* c) { cursor = c; }

  GuiItem* Parent() const { return parent; }
  GuiItem* FirstChild() const { return children.Head(); }
  GuiItem* NextSibling() const { return ChildList::Next(this); }
  std::uint32_t ChildCount() const { return children.Count(); }
  bool IsVisible() const { return visible; }
  bool IsEnabled() const { return enabled; }
  std::int32_t X() const { return x; }
  std::int32_t Y() const { return y; }
  std::int32_t Width() const { return width; }
  std::int32_t Height() const { return height; }
  std::uint32_t CommandId() const { return commandId; }
  GuiItem* Listener() const { return listener; }
  GuiItem* Hint() const { return hint; }
  GuiCursor* Cursor() const { return cursor; }
  KFont* Font() const { return font; }
  const TextStyle& Style() const { return textStyle; }
  bool HasOwnStyle() const { return ownTextStyle; }

  KListLink<GuiItem> siblingLink;
  KListLink<GuiItem> registryLink;  // every live item, for clearing references

 protected:
  using ChildList = KList<GuiItem, &GuiItem::siblingLink>;

  // Called on every live item when `gone` is destroyed.
  virtual void Forget(const GuiItem* gone);

  std::uint32_t pressTimers[3] = {0, 0, 0};  // ms since the last press or release
  std::uint32_t clickCounts[3] = {0, 0, 0};
  GuiItem* parent = nullptr;
  ChildList children;
  bool enabled = true;
  bool visible = true;
  std::int32_t x = 0, y = 0;
  std::int32_t width = 0, height = 0;
  std::int32_t leftMargin = 0, rightMargin = 0, topMargin = 0, bottomMargin = 0;
  KFont* font = nullptr;
  TextStyle textStyle = kDefaultTextStyle;
  bool ownTextStyle = false;
  std::uint32_t commandId = 0;
  GuiItem* hint = nullptr;
  GuiCursor* cursor = nullptr;
  GuiItem* listener = nullptr;

 private:
  // Hover, capture and focus let go of the item, which leaves its parent.
  void Detach();
  // Hidden or disabled: the capture and the focus lock go, and the focus.
  void Deactivated();
};

// Elapsed milliseconds of a frame time, truncated; 0 for none or a bad value.
std::uint32_t FrameMilliseconds(float seconds);
// Half away from zero, as the GUI rounds positions; held within i32.
std::int32_t RoundToInt(float value);

}  // namespace KEngine
