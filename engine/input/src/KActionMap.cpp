/*
 * Turns key counters into action flags. Each update compares the frame's counter of a binding's
 * key with the one stored at the update before, and ORs the outcome into the shared action.
 * Bindings hold plain pointers into the action list, whose elements stay in place as more are
 * added.
 */
#include "kengine/input/KActionMap.h"

#include "kengine/core/Log.h"
#include "kengine/input/KInput.h"

namespace KEngine {

bool KActionMap::Bind(std::int32_t actionId, std::int32_t mode, std::int32_t key) {
  Action* action = FindAction(actionId);
  if (action == nullptr) action = &actions_.emplace_front(Action{actionId});
  bindings_.push_front(Binding{action, mode, key});
  lastError = 0;
  return true;
}

void KActionMap::Clear() {
  bindings_.clear();
  actions_.clear();
}

KActionMap::Action* KActionMap::FindAction(std::int32_t actionId) {
  for (Action& a : actions_)
    if (a.id == actionId) return &a;
  return nullptr;
}

bool KActionMap::IsActive(std::int32_t actionId) const {
  for (const Action& a : actions_)
    if (a.id == actionId) return a.active;
  return false;
}

void KActionMap::Update() {
  // A pass of its own, so that no binding wipes what an earlier one set on the same action.
  for (Binding& b : bindings_) b.action->active = false;
  for (Binding& b : bindings_) {
    const std::int32_t value = b.key >= 0 ? input.FrameKey(static_cast<std::uint32_t>(b.key)) : 0;
    switch (b.mode) {
      // Any growth counts: 1 to 2 is active again, 2 to 2 is not.
      case kPressed: b.action->active |= value > b.lastValue; break;
      case kReleased: b.action->active |= value == 0 && b.lastValue != 0; break;
      // A tap is down for one update only: without its turn after the
      // release it would never count.
      case kHeld: b.action->active |= value != 0 ? b.lastValue != 0 : b.justPressed; break;
      default: break;
    }
    b.justPressed = value != 0 && b.lastValue == 0;
    b.lastValue = value;
  }
}

}  // namespace KEngine
