/*
 * Keeps the widget tree, the registry of live items and the shared guiState in step. Leaving a
 * parent goes through Detach, being hidden or disabled through Deactivated; both drop the item's
 * focus lock before SetFocus(false), which does nothing while the lock is set. Updates, drawing
 * and hit tests go down the tree, while unhandled keys, characters and notifications go up it.
 */
#include "kengine/gui/GuiItem.h"

#include <cmath>
#include <limits>

namespace KEngine {
namespace {

using Registry = KList<GuiItem, &GuiItem::registryLink>;

// Built on first use, so items made by static initializers find it.
Registry& LiveItems() {
  static Registry items;
  return items;
}

}  // namespace

std::uint32_t FrameMilliseconds(float seconds) {
  const double ms = double(seconds) * 1000.0;
  // Written so that NaN also gives 0. A frame of 0.0167 s counts as 16 ms, and the fraction is not
  // carried over.
  if (!(ms > 0.0)) return 0;
  if (ms >= 4294967295.0) return 0xFFFFFFFFu;
  return std::uint32_t(ms);
}

std::int32_t RoundToInt(float value) {
  const double r = std::round(double(value));
  if (std::isnan(r)) return 0;
  if (r <= double(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (r >= double(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  return std::int32_t(r);
}

GuiItem::GuiItem(GuiItem* parentItem) {
  LiveItems().PushBack(this);
  if (parentItem) {
    parent = parentItem;
    parentItem->children.PushFront(this);
  }
}

// Children are detached as whole objects, so a modified edit box among them can still send its
// code 0. For the item itself only GuiItem's own SetFocus runs, since any derived part is already
// gone.
GuiItem::~GuiItem() {
  while (GuiItem* child = children.Head()) child->Detach();
  if (parent) {
    Detach();
  } else {
    // SetFocus does nothing without a parent, so the shared state is cleared by hand.
    if (guiState.hovered == this) {
      guiState.hovered = nullptr;
      guiState.mouseCaptured = false;
    }
    if (guiState.focused == this) {
      guiState.focused = nullptr;
      guiState.focusLocked = false;
    }
  }
  // Unlinked first, so the walk below reaches only the other items.
  Registry::Unlink(this);
  // Nothing keeps naming this item as its listener or hint.
  for (GuiItem* item = LiveItems().Head(); item; item = Registry::Next(item)) item->Forget(this);
}

void GuiItem::Forget(const GuiItem* gone) {
  if (listener == gone) listener = nullptr;
  if (hint == gone) hint = nullptr;
}

void GuiItem::Detach() {
  if (guiState.hovered == this) {
    guiState.mouseCaptured = false;
    guiState.hovered = nullptr;
  }
  // The lock goes first or SetFocus would return at once; parent is cleared last because SetFocus
  // needs it and a modified edit box may send its command there.
  if (guiState.focused == this) guiState.focusLocked = false;
  SetFocus(false);
  ChildList::Unlink(this);
  parent = nullptr;
}

void GuiItem::RemoveFromParent() { Detach(); }

// newParent must not be this item or one below it, or the walks up the tree would never end.
void GuiItem::SetParent(GuiItem* newParent) {
  if (newParent == parent) return;
  Detach();
  if (newParent) {
    parent = newParent;
    newParent->children.PushFront(this);
  }
}

void GuiItem::BringToFront() {
  if (parent) parent->children.PushFront(this);
}

void GuiItem::SendToBack() {
  if (parent) parent->children.PushBack(this);
}

void GuiItem::Deactivated() {
  if (guiState.hovered == this) guiState.mouseCaptured = false;
  if (guiState.focused == this) guiState.focusLocked = false;
  SetFocus(false);
}

void GuiItem::SetVisible(bool on) {
  if (!on && visible) Deactivated();
  visible = on;
}

void GuiItem::SetEnabled(bool on) {
  if (!on && enabled) Deactivated();
  enabled = on;
}

bool GuiItem::IsActive() const {
  for (const GuiItem* item = this; item; item = item->parent)
    if (!item->visible || !item->enabled) return false;
  return true;
}

void GuiItem::SetFocus(bool focus) {
  if (parent == nullptr || guiState.focusLocked) return;
  if (guiState.focused == this) {
    if (!focus) guiState.focused = nullptr;
    return;
  }
  if (!focus || !IsActive()) return;
  // The old holder's own SetFocus runs, so an edit box can send its changes before the focus
  // moves.
  if (guiState.focused) guiState.focused->SetFocus(false);
  guiState.focused = this;
}

void GuiItem::SetPosition(std::int32_t newX, std::int32_t newY) {
  x = newX;
  y = newY;
}

void GuiItem::SetSize(std::int32_t w, std::int32_t h) {
  width = w;
  height = h;
}

void GuiItem::SetMargins(std::int32_t left, std::int32_t right, std::int32_t top, std::int32_t bottom) {
  leftMargin = left;
  rightMargin = right;
  topMargin = top;
  bottomMargin = bottom;
}

void GuiItem::SetFont(KFont* f) { font = f; }

void GuiItem::SetTextStyle(bool own, const TextStyle& style) {
  ownTextStyle = own;
  if (own) textStyle = style;
}

bool GuiItem::HitTest(std::int32_t px, std::int32_t py) const { return px >= 0 && px < width && py >= 0 && py < height; }

GuiItem* GuiItem::ItemAt(std::int32_t px, std::int32_t py, bool includeDisabled, bool includeHidden) {
  for (GuiItem* child = children.Head(); child; child = ChildList::Next(child)) {
    if (!child->enabled && !includeDisabled) continue;
    if (!child->visible && !includeHidden) continue;
    // The margins are this item's, not the child's: a point at 50 with leftMargin 4 and a child at
    // 10 becomes 36. The first child hit decides, and siblings behind it are not tried.
    const std::int32_t cx = px - child->x - leftMargin, cy = py - child->y - topMargin;
    if (child->HitTest(cx, cy)) return child->ItemAt(cx, cy, includeDisabled, includeHidden);
  }
  return this;
}

void GuiItem::Update(float seconds) {
  const std::uint32_t ms = FrameMilliseconds(seconds);
  for (int b = 0; b < 3; ++b) {
    // The timer stops once past 500 ms, and the following update clears the count: 490 plus 16
    // gives 506, and the next frame ends the series. The capped sum cannot wrap to a small value.
    if (pressTimers[b] > kClickMilliseconds) clickCounts[b] = 0;
    else pressTimers[b] = ms > 0xFFFFFFFFu - pressTimers[b] ? 0xFFFFFFFFu : pressTimers[b] + ms;
  }
  // The next child is taken first: a child may leave the list as it updates.
  for (GuiItem* child = children.Head(); child;) {
    GuiItem* next = ChildList::Next(child);
    child->Update(seconds);
    child = next;
  }
}

void GuiItem::Draw(std::int32_t px, std::int32_t py, RenderCanvas* canvas) {
  for (GuiItem* child = children.Tail(); child; child = ChildList::Prev(child))
    if (child->visible) child->Draw(px + child->x + leftMargin, py + child->y + topMargin, canvas);
}

void GuiItem::OnMouseButtons(const MouseState& before, const MouseState& now) {
  for (std::uint32_t b = 0; b < 3; ++b) {
    if (before.buttons[b] == now.buttons[b]) continue;
    if (now.buttons[b]) {
      SetFocus(true);
      OnButtonDown(b);
    } else {
      OnButtonUp(b);
    }
  }
}

void GuiItem::OnButtonDown(std::uint32_t button) { pressTimers[button] = 0; }

void GuiItem::OnButtonUp(std::uint32_t button) {
  // A release within 500 ms of the press is a click. The timer restarts below, so a new press
  // within 500 ms continues the series, and its quick release reports count 2.
  if (pressTimers[button] <= kClickMilliseconds) OnClick(button, ++clickCounts[button]);
  pressTimers[button] = 0;
}

void GuiItem::OnKey(const KeyEvent& event) {
  if (parent) parent->OnKey(event);
}

void GuiItem::OnChar(char16_t c) {
  if (parent) parent->OnChar(c);
}

void GuiItem::OnNotify(std::uint32_t id, std::uint32_t code) {
  // The received id is replaced by this item's own: a button with id 5 in a panel with id 9 sends
  // 5 to the panel, which passes on 9.
  if (GuiItem* target = listener ? listener : parent) target->OnNotify(commandId, code);
}

void GuiItem::SendCommand(std::uint32_t code) {
  if (commandId == 0) return;
  if (GuiItem* target = listener ? listener : parent) target->OnNotify(commandId, code);
}

void GuiItem::ScreenToLocal(std::int32_t& px, std::int32_t& py) const {
  px -= x;
  py -= y;
  for (const GuiItem* a = parent; a; a = a->parent) {
    px -= a->x + a->leftMargin;
    py -= a->y + a->topMargin;
  }
}

KFont* GuiItem::SelectFont(bool loadStyle) const {
  const GuiItem* item = this;
  while (item && item->font == nullptr) item = item->parent;
  if (item == nullptr) return nullptr;
  // Font and style are looked up separately, so they may come from different ancestors; with no
  // own style on the way up, currentTextStyle stays as it was.
  if (loadStyle)
    for (const GuiItem* s = this; s; s = s->parent)
      if (s->ownTextStyle) {
        currentTextStyle = s->textStyle;
        break;
      }
  return item->font;
}

}  // namespace KEngine
