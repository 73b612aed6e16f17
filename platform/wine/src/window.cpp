/*
 * Holds the window tree that stands in for the one Windows keeps: handles map to nodes, and each
 * node lists its children front to back. The windows functions serve the rest of user32, the WIN_
 * and WINPOS_ functions give direct access to window records, and the testing functions build
 * trees and read back what was logged. Everything lives in one Tree under a recursive lock, which
 * the functions rely on when they call each other. Window procedures and the CBT hook are copied
 * under the lock and called after that guard is gone.
 */
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "wine/ddraw.h"
#include "wine/kernel.h"
#include "wine/user.h"
#include "window_store.h"

namespace wine {

namespace {

struct Node {
  WND wnd{};
  DWORD thread = 0;
  std::vector<HWND> children;  // front to back
  testing::WindowProc proc;
};

struct Tree {
  std::recursive_mutex lock;  // WIN_FindWndPtr .. WIN_ReleaseWndPtr, and every change
  // Nodes are held by pointer, so a WND* or Node* stays valid while other windows come and go,
  // until its own window is erased.
  std::map<HWND, std::unique_ptr<Node>> nodes;
  std::uintptr_t next = 0x10000;
  HWND active = nullptr;
  HWND focus = nullptr;
  std::function<LRESULT(int, WPARAM, LPARAM, bool)> cbt;
  std::vector<testing::Redraw> redraws;
  std::vector<HWND> activatedOthers;
  std::vector<HWND> iconTitles;
};

Tree& W() {
  static Tree tree;
  return tree;
}

// Callers hold W().lock.
Node* NodeOf(HWND window) {
  auto& nodes = W().nodes;
  auto it = nodes.find(window);
  return it == nodes.end() ? nullptr : it->second.get();
}

// The counter is raised before use: the desktop has 0x10000, the first window gets 0x10010, the
// next 0x10020. OfThread depends on this growth for its order.
HWND NewHandle() { return reinterpret_cast<HWND>(W().next += 0x10); }

// The desktop is made on first request and again after a Reset. Its null parent marks the top of
// the tree, where IsChild stops climbing.
Node& DesktopNode() {
  Tree& t = W();
  HWND desktop = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x10000));
  if (Node* n = NodeOf(desktop)) return *n;
  auto node = std::make_unique<Node>();
  node->wnd.hwndSelf = desktop;
  node->wnd.dwStyle = WS_VISIBLE;
  node->wnd.rectWindow = node->wnd.rectClient = RECT{0, 0, 640, 480};
  // The reference is taken before the move; the node itself stays where it is when the map takes
  // ownership.
  Node& ref = *node;
  t.nodes[desktop] = std::move(node);
  return ref;
}

void Unlink(HWND window, HWND parent) {
  if (Node* p = NodeOf(parent)) std::erase(p->children, window);
}

// Puts the window directly behind `after`, or at the end if `after` is not a child of this parent:
// with children A, B, C and `after` B the order becomes A, B, window, C. An existing entry is not
// looked for, so a linked window has to go through Unlink first.
void Link(HWND window, HWND parent, HWND after) {
  Node* p = NodeOf(parent);
  if (p == nullptr) return;
  auto& list = p->children;
  if (after == HWND_TOP) {
    list.insert(list.begin(), window);
  } else if (after == HWND_BOTTOM) {
    list.push_back(window);
  } else {
    auto it = std::find(list.begin(), list.end(), after);
    list.insert(it == list.end() ? list.end() : it + 1, window);
  }
}

}  // namespace

namespace windows {

HWND Desktop() {
  std::lock_guard guard(W().lock);
  return DesktopNode().wnd.hwndSelf;
}

HWND Create(HWND parent, DWORD thread) {
  Tree& t = W();
  std::lock_guard guard(t.lock);
  // Top-level windows store the desktop as their parent, so they are listed among its children.
  // ParentOf turns that back into null for callers.
  if (parent == nullptr) parent = DesktopNode().wnd.hwndSelf;
  if (NodeOf(parent) == nullptr) return nullptr;
  auto node = std::make_unique<Node>();
  HWND handle = NewHandle();
  node->wnd.hwndSelf = handle;
  node->wnd.parent = parent;
  node->thread = thread;
  t.nodes[handle] = std::move(node);
  Link(handle, parent, HWND_TOP);
  return handle;
}

std::vector<HWND> OfThread(DWORD thread) {
  std::lock_guard guard(W().lock);
  std::vector<HWND> out;
  for (auto& [handle, node] : W().nodes) {
    // The null-parent test leaves out the desktop, whose thread is 0.
    if (node->thread == thread && node->wnd.parent != nullptr) out.push_back(handle);
  }
  return out;  // handles grow with creation, so the map's order is creation order
}

HWND ParentOf(HWND window) {
  std::lock_guard guard(W().lock);
  Node* n = NodeOf(window);
  if (n == nullptr || n->wnd.parent == nullptr) return nullptr;
  return n->wnd.parent == DesktopNode().wnd.hwndSelf ? nullptr : n->wnd.parent;
}

LRESULT CallProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool* answered) {
  // Calling a local copy lets the procedure replace itself or destroy its window without freeing
  // the function that is still running.
  testing::WindowProc proc;
  {
    std::lock_guard guard(W().lock);
    if (Node* n = NodeOf(window)) proc = n->proc;
  }
  *answered = static_cast<bool>(proc);
  return proc ? proc(window, message, wParam, lParam) : 0;
}

void Reset() {
  Tree& t = W();
  std::lock_guard guard(t.lock);
  t.nodes.clear();
  // Handle values start over, so a handle kept from before the reset may later name a different
  // window.
  t.next = 0x10000;
  t.active = t.focus = nullptr;
  t.cbt = nullptr;
  t.redraws.clear();
  t.activatedOthers.clear();
  t.iconTitles.clear();
}

}  // namespace windows

// On success the lock stays held, so that the record cannot change under the caller; the same
// thread must pass the pointer to WIN_ReleaseWndPtr. On failure the lock is already released and
// null is returned, which WIN_ReleaseWndPtr ignores. Nested pairs work because the lock is
// recursive.
WND* WIN_FindWndPtr(HWND window) {
  W().lock.lock();
  if (window == GetDesktopWindow()) DesktopNode();
  Node* n = NodeOf(window);
  if (n == nullptr) {
    W().lock.unlock();
    return nullptr;
  }
  return &n->wnd;
}

void WIN_ReleaseWndPtr(WND* window) {
  if (window) W().lock.unlock();
}

void WIN_SetRectangles(HWND window, const RECT* rectWindow, const RECT* rectClient) {
  // Called before the lock is taken, and for unknown windows too. A null rectangle leaves the
  // stored one unchanged below.
  RecordWindowRectangles(window, rectWindow, rectClient);
  std::lock_guard guard(W().lock);
  if (Node* n = NodeOf(window)) {
    if (rectWindow) n->wnd.rectWindow = *rectWindow;
    if (rectClient) n->wnd.rectClient = *rectClient;
  }
}

// Returns the old style; 0 can mean an unknown window or a style that was 0.
DWORD WIN_SetStyle(HWND window, DWORD style) {
  std::lock_guard guard(W().lock);
  Node* n = NodeOf(window);
  if (n == nullptr) return 0;
  DWORD old = n->wnd.dwStyle;
  n->wnd.dwStyle = style;
  return old;
}

// Serves both for a new parent and for a new place among the same siblings. Both handles are
// checked before anything changes, so a failed call leaves the old links intact.
void WIN_LinkWindow(HWND window, HWND parent, HWND insertAfter) {
  std::lock_guard guard(W().lock);
  Node* n = NodeOf(window);
  if (n == nullptr || NodeOf(parent) == nullptr) return;
  Unlink(window, n->wnd.parent);
  n->wnd.parent = parent;
  Link(window, parent, insertAfter);
}

std::vector<HWND> WIN_ListChildren(HWND parent) {
  std::lock_guard guard(W().lock);
  if (parent == GetDesktopWindow()) DesktopNode();
  Node* n = NodeOf(parent);
  return n ? n->children : std::vector<HWND>{};
}

// Logs the request and clears the active window if it was this one; no other window becomes
// active.
void WINPOS_ActivateOtherWindow(HWND window) {
  std::lock_guard guard(W().lock);
  W().activatedOthers.push_back(window);
  if (W().active == window) W().active = nullptr;
}

void WINPOS_ShowIconTitle(HWND window, BOOL show) {
  std::lock_guard guard(W().lock);
  if (show) W().iconTitles.push_back(window);
}

BOOL HOOK_IsHooked(int id) {
  std::lock_guard guard(W().lock);
  return id == WH_CBT && static_cast<bool>(W().cbt);
}

namespace {
// The hook is copied and called without this guard, so it may call back into the tree or replace
// itself. The last argument tells it whether the A or the W entry was used; without a hook the
// answer is 0.
LRESULT CallCbt(int code, WPARAM wParam, LPARAM lParam, bool unicode) {
  std::function<LRESULT(int, WPARAM, LPARAM, bool)> hook;
  {
    std::lock_guard guard(W().lock);
    hook = W().cbt;
  }
  return hook ? hook(code, wParam, lParam, unicode) : 0;
}
}  // namespace

LRESULT HOOK_CallHooksA(int id, int code, WPARAM wParam, LPARAM lParam) {
  return id == WH_CBT ? CallCbt(code, wParam, lParam, false) : 0;
}

LRESULT HOOK_CallHooksW(int id, int code, WPARAM wParam, LPARAM lParam) {
  return id == WH_CBT ? CallCbt(code, wParam, lParam, true) : 0;
}

BOOL IsWindow(HWND window) {
  std::lock_guard guard(W().lock);
  return window == GetDesktopWindow() || NodeOf(window) != nullptr;
}

// Climbs from the window through its parents, so indirect children count but a window is not its
// own child. With A over B over C, IsChild(A, C) compares B, then A, and succeeds.
BOOL IsChild(HWND parent, HWND window) {
  std::lock_guard guard(W().lock);
  for (Node* n = NodeOf(window); n != nullptr && n->wnd.parent != nullptr; n = NodeOf(n->wnd.parent)) {
    if (n->wnd.parent == parent) return TRUE;
  }
  return FALSE;
}

HWND GetActiveWindow() {
  std::lock_guard guard(W().lock);
  return W().active;
}

HWND GetFocus() {
  std::lock_guard guard(W().lock);
  return W().focus;
}

// Stores the handle without checking it and sends no messages.
HWND SetFocus(HWND window) {
  std::lock_guard guard(W().lock);
  HWND old = W().focus;
  W().focus = window;
  return old;
}

// Updates two separate states: the foreground window kept in User and the active window kept here.
// The testing functions SetForegroundWindow and SetActiveWindow each change just one of them.
BOOL SetForegroundWindow(HWND window) {
  testing::SetForegroundWindow(window);
  std::lock_guard guard(W().lock);
  W().active = window;
  return TRUE;
}

// A code of 1 in the record distinguishes this call from SendMessageA, which leaves that field
// unset.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  testing::RecordCall(testing::HostCall{.kind = testing::HostCall::Kind::SendMessage,
                                        .window = window,
                                        .message = message,
                                        .wparam = wParam,
                                        .lparam = lParam,
                                        .code = 1});
  bool answered = false;
  LRESULT result = windows::CallProc(window, message, wParam, lParam, &answered);
  return answered ? result : message == WM_NCCREATE;
}

BOOL RedrawWindow(HWND window, const RECT*, HANDLE, UINT flags) {
  std::lock_guard guard(W().lock);
  W().redraws.push_back(testing::Redraw{window, flags});
  return TRUE;
}

namespace testing {

HWND CreateWindowTree(HWND parent, RECT rectWindow, RECT rectClient, DWORD style, DWORD exStyle) {
  HWND window = windows::Create(parent, GetCurrentThreadId());
  std::lock_guard guard(W().lock);
  // For an unknown parent Create has returned null, which has no node, so nothing is filled in and
  // null goes back to the caller.
  if (Node* n = NodeOf(window)) {
    n->wnd.rectWindow = rectWindow;
    n->wnd.rectClient = rectClient;
    n->wnd.dwStyle = style;
    n->wnd.dwExStyle = exStyle;
  }
  return window;
}

void DestroyWindowRecord(HWND window) {
  std::lock_guard guard(W().lock);
  Node* n = NodeOf(window);
  if (n == nullptr) return;
  // Each recursive call unlinks its child from this node's list, so the loop must walk a copy.
  // Children go first, and the node is erased last because `n` is needed for the unlinking.
  for (HWND child : std::vector<HWND>(n->children)) DestroyWindowRecord(child);
  Unlink(window, n->wnd.parent);
  if (W().focus == window) W().focus = nullptr;
  if (W().active == window) W().active = nullptr;
  W().nodes.erase(window);
}

void SetWindowProc(HWND window, WindowProc proc) {
  std::lock_guard guard(W().lock);
  if (Node* n = NodeOf(window)) n->proc = std::move(proc);
}

void SetCbtHook(std::function<LRESULT(int, WPARAM, LPARAM, bool)> hook) {
  std::lock_guard guard(W().lock);
  W().cbt = std::move(hook);
}

void SetActiveWindow(HWND window) {
  std::lock_guard guard(W().lock);
  W().active = window;
}

std::vector<Redraw> Redraws() {
  std::lock_guard guard(W().lock);
  return W().redraws;
}

std::vector<HWND> ActivatedOthers() {
  std::lock_guard guard(W().lock);
  return W().activatedOthers;
}

std::vector<HWND> IconTitles() {
  std::lock_guard guard(W().lock);
  return W().iconTitles;
}

}  // namespace testing

}  // namespace wine
