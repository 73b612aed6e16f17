/*
 * Checks window creation, placement, showing and clipping by calling the PELLAR_ entry points on
 * windows built in a test host, then reading back the window records, the regions and the host's
 * log of messages. The log keeps growing, so tests clear it just before the step they measure. For
 * visible regions, a plain copy of each window tree is kept beside the real one, and simple
 * per-pixel rules over that copy give the answer the region code must match. The other tests
 * compare with rectangles and message lists worked out by hand.
 */
#include <random>

#include "GdiFixture.h"

namespace {

using pellar_test::GdiTest;
using wine::testing::HostCall;

class WindowTest : public GdiTest {
 protected:
  static HWND Make(HWND parent, RECT window, DWORD style, RECT client = {0, 0, 0, 0}) {
    // A client rectangle whose right and bottom are both 0 counts as not given, and the window
    // then has no frame. Both rectangles are in the parent's client coordinates.
    if (client.right == 0 && client.bottom == 0) client = window;
    return wine::testing::CreateWindowTree(parent, window, client, style);
  }
  // Copies the record while it is held and releases it at once, so a test can go on calling the
  // driver. The copy is a snapshot: fetch it again after each step. The window must exist, since
  // the lookup result is not checked.
  static wine::WND Record(HWND window) {
    wine::WND* w = wine::WIN_FindWndPtr(window);
    wine::WND copy = *w;
    wine::WIN_ReleaseWndPtr(w);
    return copy;
  }
  // The messages sent, in order.
  static std::vector<UINT> Sent() {
    std::vector<UINT> out;
    // The log holds other kinds of host call too, so only sent messages are kept.
    for (const HostCall& c : wine::testing::Calls())
      if (c.kind == HostCall::Kind::SendMessage) out.push_back(c.message);
    return out;
  }
  // Deletes the region after copying its rectangles out, so the caller has nothing to free.
  static std::vector<RECT> VisRects(HWND window, DWORD flags) {
    wine::HRGN region = DCE_GetVisRgn(window, flags, nullptr, 0);
    std::vector<RECT> rects = wine::GetRegionRects(region);
    wine::DeleteObject(region);
    return rects;
  }
};

constexpr DWORD V = wine::WS_VISIBLE;

// ---- Visible regions against a pixel oracle ------------------------------------

struct Node {
  // Nodes are stored in creation order and the oracle depends on it: a parent comes before its
  // children, and a sibling with a higher index lies in front.
  HWND handle;
  int parent;  // index, -1 for the desktop
  RECT window, client;  // parent's client coordinates
  DWORD style;
};

// Screen position of a node's client origin.
POINT ClientOrigin(const std::vector<Node>& nodes, int i) {
  // Adds up client corners from the node to the desktop. A child at (10, 10) in a parent whose
  // client area starts at (104, 70) gives (114, 80).
  POINT p{0, 0};
  for (; i >= 0; i = nodes[i].parent) {
    p.x += nodes[i].client.left;
    p.y += nodes[i].client.top;
  }
  return p;
}

// The rectangle is relative to the parent's client area, so it is shifted by the parent's origin,
// not the node's own. Children of the desktop are already in screen coordinates.
RECT OnScreen(const std::vector<Node>& nodes, int i, const RECT& r) {
  POINT o = nodes[i].parent < 0 ? POINT{0, 0} : ClientOrigin(nodes, nodes[i].parent);
  return RECT{r.left + o.x, r.top + o.y, r.right + o.x, r.bottom + o.y};
}

// Right and bottom edges are outside, as in GDI rectangles, so a rectangle of zero width holds no
// pixel.
bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Whether screen pixel (x, y) is visible for node i drawn with `flags`.
bool Visible(const std::vector<Node>& nodes, int i, DWORD flags, int x, int y) {
  const Node& n = nodes[i];
  if (!(n.style & V)) return false;
  // The base is the whole window with DCX_WINDOW and the client area without it.
  if (!Inside(OnScreen(nodes, i, (flags & wine::DCX_WINDOW) ? n.window : n.client), x, y)) return false;
  // The screen is 640 by 480, and trees may hang over its edges.
  if (!Inside(RECT{0, 0, 640, 480}, x, y)) return false;
  // Every ancestor must be shown and not minimised, and each cuts the pixel to its client area.
  // The node's own minimise bit is not looked at, only those above it.
  for (int a = n.parent; a >= 0; a = nodes[a].parent) {
    if (!(nodes[a].style & V) || (nodes[a].style & wine::WS_MINIMIZE)) return false;
    if (!Inside(OnScreen(nodes, a, nodes[a].client), x, y)) return false;
  }
  auto coveredBySiblingsInFront = [&](int k) {
    // Later-made siblings are in front (each is linked at the top).
    for (int s = k + 1; s < static_cast<int>(nodes.size()); ++s) {
      // A sibling covers with its whole window rectangle, frame included, and only if it is
      // visible.
      if (nodes[s].parent == nodes[k].parent && (nodes[s].style & V) && Inside(OnScreen(nodes, s, nodes[s].window), x, y))
        return true;
    }
    return false;
  };
  if (flags & wine::DCX_CLIPCHILDREN) {
    // Children also cover with their window rectangles, not cut to the client area. With
    // DCX_WINDOW, a child hanging over the client edge therefore hides part of the frame too.
    for (int c = 0; c < static_cast<int>(nodes.size()); ++c)
      if (nodes[c].parent == i && (nodes[c].style & V) && Inside(OnScreen(nodes, c, nodes[c].window), x, y)) return false;
  }
  // For the window itself the flag decides, not its WS_CLIPSIBLINGS style. For the ancestors below
  // it is the other way round: their own style decides.
  if ((flags & wine::DCX_CLIPSIBLINGS) && coveredBySiblingsInFront(i)) return false;
  for (int a = n.parent; a >= 0; a = nodes[a].parent) {
    if ((nodes[a].style & wine::WS_CLIPSIBLINGS) && coveredBySiblingsInFront(a)) return false;
  }
  return true;
}

TEST_F(WindowTest, VisibleRegionsMatchAPixelOracleOverRandomTrees) {
  // The fixed seed gives the same number sequence on each run, so a failure reported for one tree
  // can be looked at again.
  std::mt19937 random(2024);
  // Both ends are included, so between(0, 4) gives 0 to 4. hi must not be below lo, or the
  // remainder could be taken by zero.
  auto between = [&](int lo, int hi) { return lo + static_cast<int>(random() % (hi - lo + 1)); };
  for (int tree = 0; tree < 40; ++tree) {
    // Windows left from the last tree would be siblings that the oracle's node list knows nothing
    // about.
    wine::testing::ResetUser();
    std::vector<Node> nodes;
    for (int k = 0; k < 8; ++k) {
      // Only earlier windows can be parents, so no cycle can form. For k = 0 the range is -1 to
      // -1, which makes the first window top-level.
      const int parent = between(-1, k - 1);
      const int x = between(-40, 200), y = between(-40, 160);
      // Sizes may be 0 and corners may be negative, so empty and partly off-screen windows are
      // covered as well.
      const RECT window{x, y, x + between(0, 260), y + between(0, 200)};
      const int inset = between(0, 4);
      // The top inset is doubled, like a caption. The max keeps the client area from turning
      // inside out: a window 3 wide with inset 4 would get right = left - 1, and is given an empty
      // client area instead.
      const RECT client{window.left + inset, window.top + 2 * inset, std::max(window.left + inset, window.right - inset),
                        std::max(window.top + 2 * inset, window.bottom - inset)};
      // About four windows in five are visible, one in ten is minimised and half clip their
      // siblings.
      DWORD style = (random() % 5 ? V : 0) | (random() % 10 ? 0 : wine::WS_MINIMIZE) |
                    (random() % 2 ? wine::WS_CLIPSIBLINGS : 0) | (parent >= 0 ? wine::WS_CHILD : 0);
      HWND p = parent < 0 ? nullptr : nodes[parent].handle;
      nodes.push_back(Node{Make(p, window, style, client), parent, window, client, style});
    }
    for (int i = 0; i < static_cast<int>(nodes.size()); ++i) {
      const DWORD flags = (random() % 2 ? wine::DCX_WINDOW : 0) | (random() % 2 ? wine::DCX_CLIPCHILDREN : 0) |
                          (random() % 2 ? wine::DCX_CLIPSIBLINGS : 0);
      SCOPED_TRACE(testing::Message() << "tree " << tree << " window " << i << " flags " << flags);
      wine::HRGN region = DCE_GetVisRgn(nodes[i].handle, flags, nullptr, 0);
      const RECT base = OnScreen(nodes, i, (flags & wine::DCX_WINDOW) ? nodes[i].window : nodes[i].client);
      // Mismatches are counted, so a bad region gives one failure and not thousands. The scan goes
      // two pixels past each edge to catch a region that is slightly too large.
      int wrong = 0;
      // The region is in the window's coordinates: (0, 0) is the base rectangle's corner.
      for (int y = base.top - 2; y < base.bottom + 2; ++y)
        for (int x = base.left - 2; x < base.right + 2; ++x)
          wrong += Visible(nodes, i, flags, x, y) != static_cast<bool>(wine::PtInRegion(region, x - base.left, y - base.top));
      EXPECT_EQ(wrong, 0);
      // Nothing outside the base rectangle.
      RECT box{};
      // An empty region has no useful box. For others the box finds stray parts that lie beyond
      // the scanned margin.
      if (wine::GetRgnBox(region, &box) != wine::NULLREGION) {
        EXPECT_GE(box.left, 0);
        EXPECT_GE(box.top, 0);
        EXPECT_LE(box.right, base.right - base.left);
        EXPECT_LE(box.bottom, base.bottom - base.top);
      }
      wine::DeleteObject(region);
    }
  }
}

TEST_F(WindowTest, RegionOfAWindowUnderAMinimisedOrHiddenParentIsEmpty) {
  // The child's own style says visible throughout this step; only the parent's minimise bit hides
  // it.
  HWND parent = Make(nullptr, {10, 10, 110, 110}, V | wine::WS_MINIMIZE);
  HWND child = Make(parent, {0, 0, 20, 20}, V | wine::WS_CHILD);
  EXPECT_TRUE(VisRects(child, 0).empty());
  // The new style replaces the old one whole, so passing V alone drops the minimise bit and the
  // child appears.
  wine::WIN_SetStyle(parent, V);
  EXPECT_EQ(VisRects(child, 0), (std::vector<RECT>{{0, 0, 20, 20}}));
  wine::WIN_SetStyle(child, wine::WS_CHILD);
  EXPECT_TRUE(VisRects(child, 0).empty());
}

TEST_F(WindowTest, GetDcSetsTheOriginAndTheVisibleRegion) {
  // The client area starts 4 pixels in and 20 down from the window corner, so a mix-up of the two
  // origins shows in the results.
  HWND top = Make(nullptr, {100, 50, 300, 250}, V, {104, 70, 296, 246});
  HWND child = Make(top, {10, 10, 60, 40}, V | wine::WS_CHILD);
  // In screen terms it overlaps the child in (154, 90)-(164, 100).
  HWND sibling = Make(top, {50, 20, 90, 30}, V | wine::WS_CHILD);  // in front of child
  HDC hdc = wine::CreateDC(&pellar_test::kPellarFuncs);
  struct Case {
    const char* what;
    HWND window;
    DWORD flags;
    wine::HRGN region;
    POINT origin;
    std::vector<RECT> expected;  // device coordinates
  };
  // The strip is relative to the window's origin. For the child at (114, 80) it covers x from 114
  // to 119, and its height of 100 is cut to the child's 30.
  wine::HRGN strip = wine::CreateRectRgn(0, 0, 5, 100);
  const std::vector<Case> cases = {
      {"client of the top window", top, 0, nullptr, {104, 70}, {{104, 70, 296, 246}}},
      {"window rectangle", top, wine::DCX_WINDOW, nullptr, {100, 50}, {{100, 50, 300, 250}}},
      {"clip children",
       top,
       wine::DCX_CLIPCHILDREN,
       nullptr,
       {104, 70},
       // child at (114, 80)-(164, 110), its sibling at (154, 90)-(194, 100)
       {{104, 70, 296, 80}, {104, 80, 114, 110}, {164, 80, 296, 90}, {194, 90, 296, 100}, {164, 100, 296, 110},
        {104, 110, 296, 246}}},
      {"child clipped by its sibling", child, wine::DCX_CLIPSIBLINGS, nullptr, {114, 80},
       {{114, 80, 164, 90}, {114, 90, 154, 100}, {114, 100, 164, 110}}},
      {"intersect", child, wine::DCX_INTERSECTRGN, strip, {114, 80}, {{114, 80, 119, 110}}},
      {"exclude", child, wine::DCX_EXCLUDERGN, strip, {114, 80}, {{119, 80, 164, 110}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set by hand so that the check after the call proves GetDC cleared it. The same DC serves all
    // cases, so each one must also replace the region left by the one before.
    Dc(hdc)->flags |= wine::DC_DIRTY;
    EXPECT_TRUE(PELLAR_GetDC(c.window, hdc, c.region, c.flags));
    EXPECT_EQ(Dc(hdc)->DCOrgX, c.origin.x);
    EXPECT_EQ(Dc(hdc)->DCOrgY, c.origin.y);
    // The expected rectangles are merged into a region first, so both sides are compared in the
    // region's own banding, whatever order the case lists them in.
    wine::HRGN expected = wine::CreateRectRgn(0, 0, 0, 0);
    for (const RECT& r : c.expected) wine::REGION_UnionRectWithRgn(expected, &r);
    EXPECT_EQ(wine::GetRegionRects(Dc(hdc)->hVisRgn), wine::GetRegionRects(expected));
    EXPECT_FALSE(Dc(hdc)->flags & wine::DC_DIRTY);
  }
  (void)sibling;
  // A parent-clipped DC sees what its parent sees, in its own coordinates.
  Dc(hdc)->flags |= wine::DC_DIRTY;
  // The result is the parent's whole client area, larger than the 50x30 child.
  EXPECT_TRUE(PELLAR_GetDC(child, hdc, nullptr, wine::DCX_PARENTCLIP));
  wine::HRGN whole = wine::CreateRectRgn(104, 70, 296, 246);
  EXPECT_EQ(wine::GetRegionRects(Dc(hdc)->hVisRgn), wine::GetRegionRects(whole));
  // With the parent minimised there is nothing to inherit, yet the call still succeeds with an
  // empty region.
  wine::WIN_SetStyle(top, V | wine::WS_MINIMIZE);
  Dc(hdc)->flags |= wine::DC_DIRTY;
  EXPECT_TRUE(PELLAR_GetDC(child, hdc, nullptr, wine::DCX_PARENTCLIP));
  EXPECT_TRUE(wine::GetRegionRects(Dc(hdc)->hVisRgn).empty());
  // A handle that names no window is the one case here where GetDC fails.
  EXPECT_FALSE(PELLAR_GetDC(reinterpret_cast<HWND>(0x999999), hdc, nullptr, 0));
}

// ---- Creation --------------------------------------------------------------------

TEST_F(WindowTest, CreateWindowRules) {
  struct Case {
    const char* what;
    INT cx, cy;
    LRESULT cbt;        // 0: no hook
    LRESULT nccreate;
    LRESULT create;
    BOOL result;
    std::vector<UINT> sent;
    int messages;
  };
  // Each side above 0xFFFF is cut to that value with one debug message. 70000 becomes 65535, and
  // 0x10000 is just one over, so the pair gives two messages. The refusal rows show where creation
  // stops: a hook before any message, WM_NCCREATE on 0, WM_CREATE on -1.
  const std::vector<Case> cases = {
      {"ordinary", 30, 20, 0, 1, 0, TRUE, {wine::WM_NCCREATE, wine::WM_CREATE}, 0},
      {"70000 wide", 70000, 20, 0, 1, 0, TRUE, {wine::WM_NCCREATE, wine::WM_CREATE}, 1},
      {"both bogus", 70000, 0x10000, 0, 1, 0, TRUE, {wine::WM_NCCREATE, wine::WM_CREATE}, 2},
      {"hook refuses", 30, 20, 1, 1, 0, FALSE, {}, 0},
      {"non-client creation refuses", 30, 20, 0, 0, 0, FALSE, {wine::WM_NCCREATE}, 0},
      {"creation refuses", 30, 20, 0, 1, -1, FALSE, {wine::WM_NCCREATE, wine::WM_CREATE}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    wine::testing::ClearCalls();
    // Starts empty, so the size checked below can only come from the creation structure.
    HWND window = Make(nullptr, {}, 0);
    wine::testing::SetWindowProc(window, [&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
      return m == wine::WM_NCCREATE ? c.nccreate : m == wine::WM_CREATE ? c.create : 0;
    });
    int hooked = 0;
    wine::testing::SetCbtHook(c.cbt ? std::function<LRESULT(int, WPARAM, LPARAM, bool)>(
                                          [&](int code, WPARAM, LPARAM lParam, bool) -> LRESULT {
                                            // Counts a call only if it is the creation hook and
                                            // the window is offered at the top, so the expected 1
                                            // checks both.
                                            hooked += code == wine::HCBT_CREATEWND &&
                                                      reinterpret_cast<wine::CBT_CREATEWNDA*>(lParam)->hwndInsertAfter ==
                                                          wine::HWND_TOP;
                                            return c.cbt;
                                          })
                                    : nullptr);
    wine::CREATESTRUCTA cs{};
    cs.x = 5;
    cs.y = 6;
    cs.cx = c.cx;
    cs.cy = c.cy;
    wine::DebugCapture capture;
    EXPECT_EQ(PELLAR_CreateWindow(window, &cs, FALSE), c.result);
    EXPECT_EQ(Sent(), c.sent);
    EXPECT_EQ(static_cast<int>(capture.Messages().size()), c.messages);
    EXPECT_EQ(hooked, c.cbt ? 1 : 0);
    // The record is checked in the refused cases too: the rectangle must be in place even when
    // creation returns FALSE.
    const wine::WND w = Record(window);
    EXPECT_EQ(w.rectWindow.right - w.rectWindow.left, std::min(c.cx, 0xFFFF));
    EXPECT_EQ(w.rectClient.top, 6);
    // The hook refers to this pass's local counter, so it must be gone before the pass ends.
    wine::testing::SetCbtHook(nullptr);
  }
  wine::DebugCapture capture;
  wine::CREATESTRUCTA cs{};
  // The height stays 0, which is in range, so only the width is reported.
  cs.cx = 70000;
  PELLAR_CreateWindow(Make(nullptr, {}, 0), &cs, TRUE);
  EXPECT_EQ(capture.Count("Bogus value for window width (70000)\n", "PELLAR_CreateWindow"), 1);
  // The desktop gets the driver's record and always succeeds.
  HWND desktop = wine::GetDesktopWindow();
  // Returning 0 to WM_NCCREATE would refuse an ordinary window, but the desktop must succeed all
  // the same.
  wine::testing::SetWindowProc(desktop, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
  EXPECT_TRUE(PELLAR_CreateWindow(desktop, &cs, TRUE));
  EXPECT_NE(Record(desktop).pDriverData, nullptr);
}

// ---- Placement and showing ----------------------------------------------------------

TEST_F(WindowTest, SetWindowPosThatChangesNothingSendsOnlyTheChanging) {
  HWND parent = Make(nullptr, {0, 0, 200, 200}, V);
  HWND child = Make(parent, {10, 10, 50, 50}, V | wine::WS_CHILD);
  wine::testing::ClearCalls();
  // The position and the 40x40 size are what the child already has, and the flags leave out
  // stacking and activation, so nothing remains to be done after the first message.
  wine::WINDOWPOS wp{child, nullptr, 10, 10, 40, 40, wine::SWP_NOZORDER | wine::SWP_NOACTIVATE};
  EXPECT_TRUE(PELLAR_SetWindowPos(&wp));
  EXPECT_EQ(Sent(), (std::vector<UINT>{wine::WM_WINDOWPOSCHANGING}));
  EXPECT_FALSE(PELLAR_SetWindowPos(&(wp = wine::WINDOWPOS{wine::GetDesktopWindow(), nullptr, 0, 0, 1, 1, 0})));
}

TEST_F(WindowTest, SetWindowPosMovesResizesAndRelinks) {
  HWND parent = Make(nullptr, {0, 0, 200, 200}, V);
  HWND back = Make(parent, {0, 0, 10, 10}, V | wine::WS_CHILD);
  HWND child = Make(parent, {10, 10, 50, 50}, V | wine::WS_CHILD, {12, 12, 48, 48});
  HWND front = Make(parent, {0, 0, 10, 10}, V | wine::WS_CHILD);
  // The window asks for a client area one pixel in on each side, which cannot fit in a window of
  // height 0.
  wine::testing::SetWindowProc(child, [](HWND, UINT m, WPARAM, LPARAM l) -> LRESULT {
    if (m == wine::WM_NCCALCSIZE) {
      auto* p = reinterpret_cast<wine::NCCALCSIZE_PARAMS*>(l);
      p->rgrc[0] = RECT{p->rgrc[0].left + 1, p->rgrc[0].top + 1, p->rgrc[0].right - 1, p->rgrc[0].bottom - 1};
    }
    return 0;
  });
  wine::testing::ClearCalls();
  // The negative height is treated as 0, so the window becomes (20, 30)-(80, 30). No flags are
  // set, so moving, sizing and restacking all take part.
  wine::WINDOWPOS wp{child, back, 20, 30, 60, -5, 0};
  EXPECT_TRUE(PELLAR_SetWindowPos(&wp));
  EXPECT_EQ(Sent(), (std::vector<UINT>{wine::WM_WINDOWPOSCHANGING, wine::WM_NCCALCSIZE, wine::WM_CHILDACTIVATE,
                                       wine::WM_WINDOWPOSCHANGED}));
  const wine::WND w = Record(child);
  // The window moved by (10, 20), which carries the old client area from (12, 12)-(48, 48) to (22,
  // 32)-(58, 68).
  EXPECT_EQ(w.rectWindow, (RECT{20, 30, 80, 30}));
  // The answer (21, 31, 79, 29) is upside down: the old client area moves with the window instead.
  EXPECT_EQ(w.rectClient, (RECT{22, 32, 58, 68}));
  // The corrected size is written back to the caller's structure, where -5 now reads 0.
  EXPECT_EQ(wp.cx, 60);
  EXPECT_EQ(wp.cy, 0);
  // Listed front to back, the order was front, child, back. Being placed after back puts the child
  // last.
  EXPECT_EQ(wine::WIN_ListChildren(parent), (std::vector<HWND>{front, back, child}));
  ASSERT_FALSE(wine::testing::Redraws().empty());
  EXPECT_EQ(wine::testing::Redraws().front().flags, 0x85u);

  // Inserting after a window of another parent fails.
  HWND stranger = Make(nullptr, {0, 0, 5, 5}, V);
  // stranger is a top-level window and so not a sibling of the child.
  wp = wine::WINDOWPOS{child, stranger, 0, 0, 1, 1, 0};
  EXPECT_FALSE(PELLAR_SetWindowPos(&wp));
}

TEST_F(WindowTest, ShowWindowRules) {
  HWND parent = Make(nullptr, {0, 0, 200, 200}, V);
  HWND child = Make(parent, {10, 10, 50, 50}, wine::WS_CHILD);
  wine::testing::ClearCalls();
  // The result tells whether the window was visible before the call, not whether the call worked.
  EXPECT_FALSE(PELLAR_ShowWindow(child, 0));  // hiding a hidden window
  EXPECT_TRUE(Sent().empty());

  EXPECT_FALSE(PELLAR_ShowWindow(child, 3));  // maximise: shown, same size
  EXPECT_EQ(Sent().front(), wine::WM_SHOWWINDOW);
  EXPECT_TRUE(Record(child).dwStyle & V);
  EXPECT_EQ(Record(child).rectWindow, (RECT{10, 10, 50, 50}));

  // Hiding a window that holds the focus must not leave the focus on it, so it passes to the
  // parent.
  wine::SetFocus(child);
  wine::testing::ClearCalls();
  EXPECT_TRUE(PELLAR_ShowWindow(child, 0));
  EXPECT_FALSE(Record(child).dwStyle & V);
  EXPECT_EQ(wine::GetFocus(), parent);
  EXPECT_EQ(Sent().front(), wine::WM_SHOWWINDOW);

  // A window waiting for its size message gets WM_SIZE and WM_MOVE once.
  wine::WND* w = wine::WIN_FindWndPtr(child);
  // Sets up the pending state by hand. The record is released before ShowWindow is called.
  w->flags |= wine::WIN_NEED_SIZE;
  w->dwStyle |= wine::WS_MAXIMIZE;
  wine::WIN_ReleaseWndPtr(w);
  wine::testing::ClearCalls();
  // The first call uses up the pending flag, so the second must send no further WM_SIZE.
  PELLAR_ShowWindow(child, 5);
  PELLAR_ShowWindow(child, 5);
  int sizes = 0;
  for (const HostCall& c : wine::testing::Calls()) {
    if (c.kind == HostCall::Kind::SendMessage && c.message == wine::WM_SIZE) {
      ++sizes;
      EXPECT_EQ(c.wparam, static_cast<WPARAM>(wine::SIZE_MAXIMIZED));
      // The client area is 40 by 40, with the height in the high word and the width in the low
      // word.
      EXPECT_EQ(c.lparam, (40 << 16) | 40);
    }
  }
  EXPECT_EQ(sizes, 1);

  // A top-level window being hidden while active hands activation on.
  wine::testing::SetActiveWindow(parent);
  PELLAR_ShowWindow(parent, 0);
  EXPECT_EQ(wine::testing::ActivatedOthers(), (std::vector<HWND>{parent}));
  EXPECT_EQ(PELLAR_ShowWindow(parent, 11), FALSE);
}

TEST_F(WindowTest, ShowWindowOfAWindowDestroyedByItsShowMessageStops) {
  HWND window = Make(nullptr, {0, 0, 20, 20}, 0);
  wine::testing::SetWindowProc(window, [](HWND h, UINT m, WPARAM, LPARAM) -> LRESULT {
    // The record is gone while ShowWindow is still running, so the driver must look the handle up
    // again after sending and not use an older pointer.
    if (m == wine::WM_SHOWWINDOW) wine::testing::DestroyWindowRecord(h);
    return 0;
  });
  wine::testing::ClearCalls();
  EXPECT_FALSE(PELLAR_ShowWindow(window, 1));
  // No position message may follow, since there is no window left to receive it.
  EXPECT_EQ(Sent(), (std::vector<UINT>{wine::WM_SHOWWINDOW}));
}

}  // namespace
