// Windows on the one SDL surface: placement, z-order and visibility live only in
// the host's window records, and every window draws through a visible region
// computed from the window tree.
#include <algorithm>

#include "pellar_private.h"
#include "wine/debug.h"
#include "wine/user.h"

// Places, orders, shows and hides the host's windows and works out where each may draw.
// PELLAR_ShowWindow turns a command into flags for PELLAR_SetWindowPos, which consults the window
// by messages and then writes the result to its record. PELLAR_GetDC reads those records to find
// the surface origin and, through DCE_GetVisRgn, the part not covered. Rectangles are relative to
// the parent's client area, so walks up the tree add each ancestor's client origin. Messages can
// change or destroy a window, so the code works on copies and looks the window up again
// afterwards.
WINE_DEFAULT_DEBUG_CHANNEL(pellar);

namespace {

// The desktop's driver record: there is no native window behind any window.
struct RootWindow {
  HWND desktop;
} root_window;

// A copy of a window record, taken under the host's lock; messages sent later
// may change or destroy the window.
struct WindowState {
  bool found = false;
  wine::WND wnd{};
};

// The record may be used only between find and release, so it is copied in between. For an unknown
// window `found` stays false and the record is all zero.
WindowState Snapshot(HWND window) {
  WindowState state;
  if (wine::WND* w = wine::WIN_FindWndPtr(window)) {
    state.found = true;
    state.wnd = *w;
    wine::WIN_ReleaseWndPtr(w);
  }
  return state;
}

bool Visible(const wine::WND& w) { return (w.dwStyle & wine::WS_VISIBLE) != 0; }
bool Minimised(const wine::WND& w) { return (w.dwStyle & wine::WS_MINIMIZE) != 0; }
LONG Width(const RECT& r) { return r.right - r.left; }
LONG Height(const RECT& r) { return r.bottom - r.top; }

RECT Offset(RECT r, LONG dx, LONG dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// Strict comparison means that rectangles which only touch do not meet: one ending at x = 10 and
// one starting there give false. An empty rectangle meets nothing.
bool Intersects(const RECT& a, const RECT& b) {
  return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// Masks both halves so that a negative low value cannot spill into the high one: Pack(-1, 2) is
// 0x0002FFFF.
LPARAM Pack(LONG low, LONG high) {
  return static_cast<LPARAM>((static_cast<DWORD>(low) & 0xFFFF) | ((static_cast<DWORD>(high) & 0xFFFF) << 16));
}

}  // namespace

// Unions into `region` the window rectangles of the parent's visible children in
// front of `end` (all of them when `end` is null), moved by (dx, dy), where they
// meet `clip`.
void DCE_AddClipRects(HWND parent, HWND end, wine::HRGN region, const RECT& clip, LONG dx, LONG dy) {
  for (HWND child : wine::WIN_ListChildren(parent)) {
    // Children are listed front to back, so stopping here leaves out `end` and whatever lies
    // behind it.
    if (child == end) break;
    WindowState c = Snapshot(child);
    if (!c.found || !Visible(c.wnd)) continue;
    // A child's rectangle is relative to the parent's client area; (dx, dy) brings it into the
    // coordinates of `clip` and `region`.
    RECT r = Offset(c.wnd.rectWindow, dx, dy);
    if (Intersects(r, clip)) wine::REGION_UnionRectWithRgn(region, &r);
  }
}

// Moves a region from window to surface coordinates. The DC's origin must already be set, as
// PELLAR_GetDC does before calling this.
void DCE_OffsetVisRgn(HDC hdc, wine::HRGN region) {
  if (wine::DC* dc = wine::DC_GetDCPtr(hdc)) {
    wine::OffsetRgn(region, dc->DCOrgX, dc->DCOrgY);
    wine::GDI_ReleaseDC(hdc);
  }
}

// Works in two climbs: the first cuts the window's rectangle down to what its ancestors show, the
// second gathers the windows lying over it, which are then subtracted. The result is relative to
// the window or its client area, and the caller must delete it.
wine::HRGN DCE_GetVisRgn(HWND window, DWORD flags, HWND child, DWORD childFlags) {
  WindowState self = Snapshot(window);
  // Serves as the answer for the early returns and later as the region that collects covering
  // windows, so no path leaves it undeleted or unreturned.
  wine::HRGN empty = wine::CreateRectRgn(0, 0, 0, 0);
  if (!self.found || !Visible(self.wnd)) return empty;

  // The rectangle in the parent's client coordinates, clipped by every ancestor.
  const RECT base = (flags & wine::DCX_WINDOW) ? self.wnd.rectWindow : self.wnd.rectClient;
  RECT rect = base;
  LONG ox = base.left, oy = base.top;  // the region's origin, in the same coordinates as rect
  for (HWND up = self.wnd.parent; up != nullptr;) {
    WindowState a = Snapshot(up);
    // One hidden or minimised ancestor hides everything inside it.
    if (!a.found || !Visible(a.wnd) || Minimised(a.wnd)) return empty;
    // Moves the rectangle and its origin into the coordinates of this ancestor's parent, which are
    // also those of the ancestor's own rectClient. Only then can the two be intersected.
    rect = Offset(rect, a.wnd.rectClient.left, a.wnd.rectClient.top);
    ox += a.wnd.rectClient.left;
    oy += a.wnd.rectClient.top;
    GetRectIntersection(rect, a.wnd.rectClient, &rect);
    if (rect.left >= rect.right || rect.top >= rect.bottom) return empty;
    up = a.wnd.parent;
  }
  // For a client area {10,10,110,60} in a parent at {100,100,180,180}, the climb gives
  // {110,110,180,160} with origin (110,110), so the clip is {0,0,70,50}: the parent cuts off 30
  // columns.
  const RECT clip = Offset(rect, -ox, -oy);  // in the window's coordinates
  wine::HRGN region = wine::CreateRectRgnIndirect(&clip);
  wine::HRGN covered = empty;

  // Offset from the parent's client coordinates to the region's.
  LONG px = -base.left, py = -base.top;
  // The window's own client coordinates.
  const LONG cx = px + self.wnd.rectClient.left, cy = py + self.wnd.rectClient.top;
  // (cx, cy) is zero when the region covers the client area, and the offset of the client area
  // within the window when DCX_WINDOW is set.
  if (flags & wine::DCX_CLIPCHILDREN) DCE_AddClipRects(window, nullptr, covered, clip, cx, cy);
  // Used when `child` draws through its parent's region: the child's own children are then cut out
  // as well, one level deeper.
  if ((childFlags & wine::DCX_CLIPCHILDREN) && child != nullptr) {
    WindowState c = Snapshot(child);
    if (c.found) DCE_AddClipRects(child, nullptr, covered, clip, cx + c.wnd.rectClient.left, cy + c.wnd.rectClient.top);
  }
  // Only siblings in front of the window are taken, because the walk stops at the window itself.
  if (flags & wine::DCX_CLIPSIBLINGS) DCE_AddClipRects(self.wnd.parent, window, covered, clip, px, py);
  for (HWND up = self.wnd.parent; up != nullptr;) {
    WindowState a = Snapshot(up);
    if (!a.found) break;
    // Into the coordinates of this ancestor's parent.
    px -= a.wnd.rectClient.left;
    // The offset grows by each client origin passed: with the window at 10 in a parent at 100 it
    // goes from -10 to -110.
    py -= a.wnd.rectClient.top;
    // Windows in front of an ancestor cover this one too, but count only if that ancestor clips
    // its siblings. The root has no siblings to look at.
    if ((a.wnd.dwStyle & wine::WS_CLIPSIBLINGS) && a.wnd.parent != nullptr) {
      DCE_AddClipRects(a.wnd.parent, up, covered, clip, px, py);
    }
    up = a.wnd.parent;
  }
  wine::CombineRgn(region, region, covered, wine::RGN_DIFF);
  // Only `region` passes to the caller, so the collected one is deleted here.
  wine::DeleteObject(covered);
  return region;
}

// Asks for neither a new size nor a new place, so the show commands that use it, minimise and
// maximise included, request no change of geometry.
DWORD WINPOS_MinMaximize(HWND) { return wine::SWP_NOSIZE | wine::SWP_NOMOVE; }

BOOL PELLAR_CreateWindow(HWND window, wine::CREATESTRUCTA* cs, BOOL unicode) {
  if (cs == nullptr) return FALSE;
  // The clamped size is written back to `cs`, so the hook and the creation messages see it as
  // well.
  if (cs->cx >= 0x10000) {
    ERR_FROM("PELLAR_CreateWindow", "Bogus value for window width (%u)\n", static_cast<unsigned>(cs->cx));
    cs->cx = 0xFFFF;
  }
  if (cs->cy >= 0x10000) {
    ERR_FROM("PELLAR_CreateWindow", "Bogus value for window height (%u)\n", static_cast<unsigned>(cs->cy));
    cs->cy = 0xFFFF;
  }
  wine::WND* w = wine::WIN_FindWndPtr(window);
  if (w == nullptr) return FALSE;
  // A window without a parent is taken as the desktop.
  const bool desktop = w->parent == nullptr;
  if (desktop) {
    root_window.desktop = window;
    w->pDriverData = &root_window;
  }
  // Released before the hooks and messages below, which run other code that may need the record.
  wine::WIN_ReleaseWndPtr(w);

  const RECT rect{cs->x, cs->y, cs->x + cs->cx, cs->y + cs->cy};
  // Window and client rectangle start out equal.
  wine::WIN_SetRectangles(window, &rect, &rect);

  if (wine::HOOK_IsHooked(wine::WH_CBT)) {
    const DWORD style = static_cast<DWORD>(cs->style);
    wine::CBT_CREATEWNDA cbt{cs, (style & wine::WS_CHILD) && !(style & wine::WS_MAXIMIZE) ? wine::HWND_BOTTOM
                                                                                           : wine::HWND_TOP};
    const auto hook = unicode ? wine::HOOK_CallHooksW : wine::HOOK_CallHooksA;
    // A nonzero answer from the hook vetoes the creation before the window has had any message.
    if (hook(wine::WH_CBT, wine::HCBT_CREATEWND, reinterpret_cast<WPARAM>(window), reinterpret_cast<LPARAM>(&cbt))) {
      return FALSE;
    }
  }
  const auto send = unicode ? wine::SendMessageW : wine::SendMessageA;
  bool created = false;
  // WM_CREATE is sent only if WM_NCCREATE did not answer 0. Creation then fails if WM_CREATE
  // answers -1.
  if (send(window, wine::WM_NCCREATE, 0, reinterpret_cast<LPARAM>(cs)) != 0) {
    created = send(window, wine::WM_CREATE, 0, reinterpret_cast<LPARAM>(cs)) != -1;
  }
  // The desktop succeeds whatever its creation messages answer.
  return desktop || created;
}

BOOL PELLAR_DestroyWindow(HWND) { return TRUE; }

BOOL PELLAR_GetDC(HWND window, HDC hdc, wine::HRGN region, DWORD flags) {
  WindowState self = Snapshot(window);
  if (!self.found) return FALSE;
  wine::DC* dc = wine::DC_GetDCPtr(hdc);
  if (dc == nullptr) return FALSE;

  // The origin on the shared surface: the window's place, through every ancestor's client origin.
  const RECT base = (flags & wine::DCX_WINDOW) ? self.wnd.rectWindow : self.wnd.rectClient;
  LONG ox = base.left, oy = base.top;
  for (HWND up = self.wnd.parent; up != nullptr;) {
    WindowState a = Snapshot(up);
    if (!a.found) break;
    ox += a.wnd.rectClient.left;
    oy += a.wnd.rectClient.top;
    up = a.wnd.parent;
  }
  // Must be stored before the visible region is worked out, because DCE_OffsetVisRgn reads it back
  // from the DC.
  dc->DCOrgX = ox;
  dc->DCOrgY = oy;
  const bool dirty = (dc->flags & wine::DC_DIRTY) != 0;
  wine::GDI_ReleaseDC(hdc);

  // The visible region is rebuilt only for a DC marked dirty; otherwise the DC keeps the one it
  // has.
  if (dirty) {
    wine::HRGN visible = nullptr;
    if (flags & wine::DCX_PARENTCLIP) {
      WindowState parent = Snapshot(self.wnd.parent);
      if (!parent.found || !Visible(parent.wnd) || Minimised(parent.wnd)) {
        visible = wine::CreateRectRgn(0, 0, 0, 0);
      } else {
        // The parent's client area is wanted, so DCX_WINDOW goes. Clipping the parent's children
        // would cut out this very window, so that goes too; its own flags are passed separately as
        // childFlags.
        DWORD parentFlags = flags & ~(wine::DCX_CLIPCHILDREN | wine::DCX_WINDOW);
        if (parent.wnd.dwStyle & wine::WS_CLIPSIBLINGS) parentFlags |= wine::DCX_CLIPSIBLINGS;
        visible = DCE_GetVisRgn(self.wnd.parent, parentFlags, window, flags);
        // The region came back relative to the parent's client area. Shifting by the window's
        // place makes it relative to the window, as DCE_OffsetVisRgn expects.
        wine::OffsetRgn(visible, -base.left, -base.top);
      }
    } else {
      visible = DCE_GetVisRgn(window, flags, nullptr, 0);
    }
    DCE_OffsetVisRgn(hdc, visible);
    wine::SelectVisRgn16(hdc, visible);
    wine::DeleteObject(visible);
  }

  if ((flags & (wine::DCX_EXCLUDERGN | wine::DCX_INTERSECTRGN)) && region != nullptr) {
    // A copy is moved to surface coordinates, so the caller's region stays as it was.
    wine::HRGN copy = wine::CreateRectRgn(0, 0, 0, 0);
    wine::CombineRgn(copy, region, nullptr, wine::RGN_COPY);
    DCE_OffsetVisRgn(hdc, copy);
    if (wine::DC* d = wine::DC_GetDCPtr(hdc)) {
      if (d->hVisRgn) {
        wine::CombineRgn(d->hVisRgn, d->hVisRgn, copy,
                         (flags & wine::DCX_INTERSECTRGN) ? wine::RGN_AND : wine::RGN_DIFF);
      }
      wine::GDI_ReleaseDC(hdc);
    }
    wine::DeleteObject(copy);
  }
  return TRUE;
}

// Settles the flags, asks the window through messages, then applies order, rectangles, visibility,
// redraw and activation in that sequence. `flags` refers into `wp`, so later steps see what
// message handlers change there, while `w` stays the state from before the call.
BOOL PELLAR_SetWindowPos(wine::WINDOWPOS* wp) {
  if (wp == nullptr) return FALSE;
  const HWND window = wp->hwnd;
  if (window == wine::GetDesktopWindow()) return FALSE;
  WindowState self = Snapshot(window);
  if (!self.found) return FALSE;
  const wine::WND& w = self.wnd;
  UINT& flags = wp->flags;

  // 2. Flags that follow from the window's state.
  if (Visible(w)) {
    flags &= ~wine::SWP_SHOWWINDOW;
  } else if (flags & wine::SWP_SHOWWINDOW) {
    flags &= ~wine::SWP_HIDEWINDOW;
  } else {
    flags |= wine::SWP_NOREDRAW;
  }
  // Negative sizes become zero before the comparison with the current size.
  wp->cx = std::max(wp->cx, 0);
  wp->cy = std::max(wp->cy, 0);
  if (Width(w.rectWindow) == wp->cx && Height(w.rectWindow) == wp->cy) flags |= wine::SWP_NOSIZE;
  if (w.rectWindow.left == wp->x && w.rectWindow.top == wp->y) flags |= wine::SWP_NOMOVE;

  // 3. Activation.
  if (window == wine::GetForegroundWindow()) {
    flags |= wine::SWP_NOACTIVATE;
  } else if (!(w.dwStyle & wine::WS_CHILD) && !(flags & wine::SWP_NOACTIVATE)) {
    // Activating a top-level window also raises it, whatever position the caller asked for.
    flags &= ~wine::SWP_NOZORDER;
    wp->hwndInsertAfter = wine::HWND_TOP;
  }

  // 4. Where in the z-order.
  if (!(flags & wine::SWP_NOZORDER)) {
    HWND& after = wp->hwndInsertAfter;
    if (after == wine::HWND_TOPMOST || after == wine::HWND_NOTOPMOST) after = wine::HWND_TOP;
    if (after != wine::HWND_TOP && after != wine::HWND_BOTTOM) {
      WindowState a = Snapshot(after);
      // The window to go behind must have the same parent, or the order makes no sense.
      if (!a.found || a.wnd.parent != w.parent) return FALSE;
    }
    const std::vector<HWND> siblings = wine::WIN_ListChildren(w.parent);
    const auto at = std::find(siblings.begin(), siblings.end(), window);
    const bool first = at == siblings.begin(), last = at != siblings.end() && at + 1 == siblings.end();
    // Skips relinking when the order is already right: among A, B, C, placing B after A changes
    // nothing, nor does placing A on top or C at the bottom.
    if (after == window || (!first && at != siblings.end() && *(at - 1) == after) ||
        (after == wine::HWND_TOP && first) || (after == wine::HWND_BOTTOM && last)) {
      flags |= wine::SWP_NOZORDER;
    }
  }

  // 5.
  if (!(flags & wine::SWP_NOSENDCHANGING)) {
    wine::SendMessageW(window, wine::WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(wp));
  }

  // 6. The new rectangles; the client area moves with the window.
  RECT newWindow = w.rectWindow;
  if (!(flags & wine::SWP_NOSIZE)) {
    newWindow.right = newWindow.left + wp->cx;
    newWindow.bottom = newWindow.top + wp->cy;
  }
  if (!(flags & wine::SWP_NOMOVE)) newWindow = Offset(newWindow, wp->x - newWindow.left, wp->y - newWindow.top);
  RECT newClient = Minimised(w) ? newWindow
                                : Offset(w.rectClient, newWindow.left - w.rectWindow.left,
                                         newWindow.top - w.rectWindow.top);

  // 7. The client area the window asks for.
  flags |= wine::SWP_NOCLIENTSIZE | wine::SWP_NOCLIENTMOVE;
  if (!(flags & wine::SWP_NOSIZE) || (flags & wine::SWP_FRAMECHANGED)) {
    // The first rectangle goes in as the proposed window and comes back as the client area. An
    // answer turned inside out is ignored, which keeps the client area worked out above.
    wine::NCCALCSIZE_PARAMS params{{newWindow, w.rectWindow, w.rectClient}, wp};
    wine::SendMessageW(window, wine::WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
    const RECT& answer = params.rgrc[0];
    if (answer.right >= answer.left && answer.bottom >= answer.top) newClient = answer;
  }
  // Both client flags were set above, and each is cleared only if its comparison finds a real
  // difference.
  if (newClient.left != w.rectClient.left || newClient.top != w.rectClient.top) flags &= ~wine::SWP_NOCLIENTMOVE;
  if (Width(newClient) != Width(w.rectClient) || Height(newClient) != Height(w.rectClient)) {
    flags &= ~wine::SWP_NOCLIENTSIZE;
  }
  // The messages above may have destroyed the window; nothing has been written to its record so
  // far.
  if (!wine::IsWindow(window)) return FALSE;

  // 8, 9.
  if (!(flags & wine::SWP_NOZORDER)) wine::WIN_LinkWindow(window, w.parent, wp->hwndInsertAfter);
  wine::WIN_SetRectangles(window, &newWindow, &newClient);
  // The style is read again because a message handler may have changed it since the first copy.
  if (flags & wine::SWP_SHOWWINDOW) wine::WIN_SetStyle(window, Snapshot(window).wnd.dwStyle | wine::WS_VISIBLE);
  if (flags & wine::SWP_HIDEWINDOW) wine::WIN_SetStyle(window, Snapshot(window).wnd.dwStyle & ~wine::WS_VISIBLE);

  // 10.
  if (!(flags & wine::SWP_NOREDRAW)) {
    // Redraws from the parent down, since moving or hiding a window also uncovers parts of the
    // parent and its siblings.
    wine::RedrawWindow(w.parent, nullptr, nullptr, wine::RDW_INVALIDATE | wine::RDW_ERASE | wine::RDW_ALLCHILDREN);
    if (w.parent == wine::GetDesktopWindow()) {
      wine::RedrawWindow(w.parent, nullptr, nullptr, 0x240 /* erase now, no children */);
    }
  }

  // 11.
  if (!(flags & wine::SWP_NOACTIVATE)) {
    if (w.dwStyle & wine::WS_CHILD) {
      wine::SendMessageW(window, wine::WM_CHILDACTIVATE, 0, 0);
    } else {
      wine::SetForegroundWindow(window);
    }
  }

  // 12.
  wp->x = newWindow.left;
  wp->y = newWindow.top;
  wp->cx = Width(newWindow);
  wp->cy = Height(newWindow);
  constexpr UINT kNoChange = wine::SWP_NOSIZE | wine::SWP_NOMOVE | wine::SWP_NOZORDER | wine::SWP_NOCLIENTSIZE |
                             wine::SWP_NOCLIENTMOVE;
  constexpr UINT kChange = wine::SWP_SHOWWINDOW | wine::SWP_HIDEWINDOW | wine::SWP_FRAMECHANGED;
  // True when every kind of change is ruled out, for example a visible window moved to where it
  // already is; the closing message is then left out.
  const bool nothing = (flags & kNoChange) == kNoChange && !(flags & kChange);
  if (!nothing && !(flags & wine::SWP_NOSENDCHANGING)) {
    wine::SendMessageW(window, wine::WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(wp));
  }
  return TRUE;
}

namespace {

// The SetWindowPos flags of a ShowWindow command; false for commands that do nothing.
bool ShowFlags(HWND window, INT command, bool wasVisible, UINT* swp) {
  constexpr UINT kShow = wine::SWP_SHOWWINDOW | wine::SWP_FRAMECHANGED;
  switch (command) {
    case 0:  // SW_HIDE
      *swp = wine::SWP_HIDEWINDOW | wine::SWP_NOSIZE | wine::SWP_NOMOVE | wine::SWP_NOZORDER | wine::SWP_NOACTIVATE;
      return true;
    case 1: case 9: case 10:  // SW_SHOWNORMAL, SW_RESTORE, SW_SHOWDEFAULT
    case 2: case 3:           // SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED
      *swp = kShow | WINPOS_MinMaximize(window);
      return true;
    case 4:  // SW_SHOWNOACTIVATE
      *swp = kShow | WINPOS_MinMaximize(window) |
             (wine::GetActiveWindow() ? wine::SWP_NOZORDER | wine::SWP_NOACTIVATE : wine::SWP_NOZORDER);
      return true;
    case 5: {  // SW_SHOW
      *swp = wine::SWP_SHOWWINDOW | wine::SWP_NOSIZE | wine::SWP_NOMOVE;
      const std::vector<HWND> top = wine::WIN_ListChildren(wine::GetDesktopWindow());
      const bool topmost = !top.empty() && top.front() == window;
      // A window already in front, and visible or active, is not activated a second time.
      if (topmost && (wasVisible || wine::GetActiveWindow() == window)) *swp |= wine::SWP_NOACTIVATE;
      return true;
    }
    case 6:  // SW_MINIMIZE
      *swp = wine::SWP_FRAMECHANGED | WINPOS_MinMaximize(window);
      return true;
    case 7:  // SW_SHOWMINNOACTIVE
      *swp = kShow | wine::SWP_NOACTIVATE | wine::SWP_NOZORDER | WINPOS_MinMaximize(window);
      return true;
    case 8:  // SW_SHOWNA
      *swp = wine::SWP_SHOWWINDOW | wine::SWP_NOACTIVATE | wine::SWP_NOZORDER | wine::SWP_NOSIZE | wine::SWP_NOMOVE;
      return true;
    default:
      return false;
  }
}

}  // namespace

// Returns whether the window was visible before the call, not whether the command worked.
BOOL PELLAR_ShowWindow(HWND window, INT command) {
  WindowState self = Snapshot(window);
  if (!self.found) return FALSE;
  const bool wasVisible = Visible(self.wnd);
  if (command == 0 && !wasVisible) return FALSE;
  UINT swp = 0;
  if (!ShowFlags(window, command, wasVisible, &swp)) return wasVisible;

  const bool show = command != 0;
  // The message goes out only when visibility really changes, and its handler may destroy the
  // window.
  if (show != wasVisible) {
    wine::SendMessageW(window, wine::WM_SHOWWINDOW, show, 0);
    if (!wine::IsWindow(window)) return wasVisible;
  }
  // Child windows are shown without taking activation or changing their order; MDI children are
  // excepted.
  if ((self.wnd.dwStyle & wine::WS_CHILD) && !(self.wnd.dwExStyle & wine::WS_EX_MDICHILD)) {
    swp |= wine::SWP_NOACTIVATE | wine::SWP_NOZORDER;
  }
  // Read again after WM_SHOWWINDOW, whose handler may have moved the window. Passing the current
  // rectangle asks for no change of place or size.
  const RECT r = Snapshot(window).wnd.rectWindow;
  wine::WINDOWPOS wp{window, wine::HWND_TOP, r.left, r.top, Width(r), Height(r), swp};
  PELLAR_SetWindowPos(&wp);

  if (!show) {
    if (wine::GetActiveWindow() == window) wine::WINPOS_ActivateOtherWindow(window);
    const HWND focus = wine::GetFocus();
    // Focus must not stay inside a hidden window. It goes to the parent, or to no window when the
    // parent is the desktop.
    if (focus != nullptr && (focus == window || wine::IsChild(window, focus))) {
      const HWND parent = self.wnd.parent == wine::GetDesktopWindow() ? nullptr : self.wnd.parent;
      wine::SetFocus(parent);
    }
  }
  if (!wine::IsWindow(window)) return wasVisible;
  WindowState now = Snapshot(window);
  if (Minimised(now.wnd)) wine::WINPOS_ShowIconTitle(window, TRUE);
  // The flag marks size and move messages still owed to the window. They are sent on this show,
  // and the flag is then cleared so that they are not repeated.
  if (now.wnd.flags & wine::WIN_NEED_SIZE) {
    const WPARAM kind = (now.wnd.dwStyle & wine::WS_MAXIMIZE)   ? wine::SIZE_MAXIMIZED
                        : (now.wnd.dwStyle & wine::WS_MINIMIZE) ? wine::SIZE_MINIMIZED
                                                                : wine::SIZE_RESTORED;
    const RECT& c = now.wnd.rectClient;
    // A client area of 640 by 480 is packed as 0x01E00280, width in the low half.
    wine::SendMessageW(window, wine::WM_SIZE, kind, Pack(Width(c), Height(c)));
    wine::SendMessageW(window, wine::WM_MOVE, 0, Pack(c.left, c.top));
    // Looked up again because the two messages may have destroyed the window.
    if (wine::WND* w = wine::WIN_FindWndPtr(window)) {
      w->flags &= ~wine::WIN_NEED_SIZE;
      wine::WIN_ReleaseWndPtr(w);
    }
  }
  return wasVisible;
}
