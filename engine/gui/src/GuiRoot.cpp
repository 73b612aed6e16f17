#include "kengine/gui/GuiRoot.h"

#include <cmath>

#include "kengine/gui/GuiParticleHooks.h"

namespace KEngine {
namespace {

constexpr char16_t kLowestChar = 0x20;  // control characters never reach the ring

std::uint32_t ScaledSize(std::uint32_t size, float scale) {
  const double r = std::round(double(size) * double(scale));
  if (!(r > 0.0)) return 0;
  return r >= 4294967295.0 ? 0xFFFFFFFFu : std::uint32_t(r);
}

bool SameMouse(const MouseState& a, const MouseState& b) {
  return a.x == b.x && a.y == b.y && a.buttons[0] == b.buttons[0] && a.buttons[1] == b.buttons[1] &&
         a.buttons[2] == b.buttons[2];
}

}  // namespace

GuiRoot::GuiRoot() { charListener.lowest = kLowestChar; }

GuiRoot::~GuiRoot() {
  GuiRoot::Deactivate();
  // The listeners leave KInput's lists in their own destructors.
}

void GuiRoot::Forget(const GuiItem* gone) {
  GuiItem::Forget(gone);
  if (hintOwner == gone) hintOwner = nullptr;
}

MouseState GuiRoot::MouseNow() const {
  MouseState m;
  m.x = RoundToInt(float(input.mouseX) * scaleX);
  m.y = RoundToInt(float(input.mouseY) * scaleY);
  for (std::uint32_t b = 0; b < 3; ++b) m.buttons[b] = input.Key(kKeyMouseLeft + b) != 0;
  return m;
}

GuiItem* GuiRoot::FindItemAt(std::int32_t px, std::int32_t py, bool includeDisabled) {
  return ItemAt(px, py, includeDisabled, false);
}

void GuiRoot::Activate() {
  mouse = MouseNow();
  pointerListener.Skip();  // older button changes are in the state just taken
  guiState = GuiState{};
  hintOwner = nullptr;
  hoverTime = 0.0f;
  input.keyListeners.PushFront(&keyListener);
  input.charListeners.PushFront(&charListener);
  input.pointerListeners.PushFront(&pointerListener);
}

void GuiRoot::Deactivate() {
  KList<KeyListener, &KeyListener::link>::Unlink(&keyListener);
  KList<CharListener, &CharListener::link>::Unlink(&charListener);
  KList<PointerListener, &PointerListener::link>::Unlink(&pointerListener);
  guiState.mouseCaptured = false;
  guiState.focusLocked = false;
  if (GuiItem* h = guiState.hovered) {
    h->OnMouseLeave();
    guiState.hovered = nullptr;
  }
  if (GuiItem* f = guiState.focused) {
    f->SetFocus(false);
    guiState.focused = nullptr;
  }
  hintOwner = nullptr;
  hoverTime = 0.0f;
}

void GuiRoot::TrackMouse(const MouseState& now) {
  if (!guiState.mouseCaptured) {
    GuiItem* h = FindItemAt(now.x, now.y, false);
    if (h != guiState.hovered) {
      if (guiState.hovered) guiState.hovered->OnMouseLeave();
      guiState.hovered = h;
      if (!guiState.mouseCaptured) h->OnMouseEnter();
    }
  }
  if (guiState.hovered) guiState.hovered->OnMouseButtons(mouse, now);
  mouse = now;
}

void GuiRoot::Update(float seconds) {
  // Each button change since the last frame is judged where the pointer was
  // as it happened, in order, as if a frame had seen it there: a click that
  // the pointer left at once still lands on what was clicked.
  bool replayed = false;
  PointerEvent e;
  while (pointerListener.Read(e)) {
    if (e.button >= 3) continue;  // KInput sends the three buttons only
    MouseState at = mouse;
    at.x = RoundToInt(float(e.x) * scaleX);
    at.y = RoundToInt(float(e.y) * scaleY);
    at.buttons[e.button] = e.down;
    TrackMouse(at);
    replayed = true;
  }
  // Then the mouse as it is now, unless the last change left it so; the
  // buttons agree with the changes above unless the key table was cleared or
  // the ring ran over.
  const MouseState now = MouseNow();
  if (!replayed || !SameMouse(now, mouse)) TrackMouse(now);
  hoverTime += seconds;

  // The focused item is looked up for each entry: a handler may move the focus.
  KeyEvent key;
  while (keyListener.Read(key)) (guiState.focused ? guiState.focused : this)->OnKey(key);
  char16_t c;
  while (charListener.Read(c)) (guiState.focused ? guiState.focused : this)->OnChar(c);

  GuiItem::Update(seconds);
}

void GuiRoot::Render(RenderCanvas* canvas) {
  if (scaleX != 1.0f) canvas->SetWidth(ScaledSize(canvas->GetWidth(), scaleX));
  if (scaleY != 1.0f) canvas->SetHeight(ScaledSize(canvas->GetHeight(), scaleY));
  Draw(0, 0, canvas);
  RenderGuiParticleSystems(canvas);
  GuiItem* h = FindItemAt(mouse.x, mouse.y, true);
  if (h != hintOwner) {
    hintOwner = h;
    hoverTime = 0.0f;
  }
  if (h && hoverTime > hintDelay) DrawHint(h->Hint(), canvas);
  if (cursorVisible)
    if (GuiCursor* c = GetCursor()) c->Draw(mouse.x, mouse.y, canvas);
}

GuiCursor* GuiRoot::GetCursor() {
  for (GuiItem* item = FindItemAt(mouse.x, mouse.y, true); item; item = item->Parent())
    if (item->Cursor()) return item->Cursor();
  return cursor;
}

void GuiRoot::DrawHint(GuiItem* hintItem, RenderCanvas* canvas) {
  if (hintItem == nullptr || !cursorVisible) return;
  if (GuiCursor* c = GetCursor())
    hintItem->Draw(mouse.x - c->hotSpotX, mouse.y - c->hotSpotY + c->height, canvas);
}

}  // namespace KEngine
