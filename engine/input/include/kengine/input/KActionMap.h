// Bindings of key codes to the owner's integer actions, recomputed from the key
// table once per frame.
#pragma once
#include <cstdint>
#include <list>

namespace KEngine {

class KActionMap {
 public:
  enum Mode : std::int32_t { kPressed = 0, kReleased = 1, kHeld = 2 };

  struct Action {
    std::int32_t id;
    bool active = false;
    float value = 0.0f;
  };
  struct Binding {
    Action* action;
    std::int32_t mode;
    std::int32_t key;
    std::int32_t lastValue = 0;
    bool justPressed = false;  // the last update saw the key go down
  };

  // Creates the action on first use; duplicates are not looked for. Sets
  // lastError to 0 and always succeeds.
  bool Bind(std::int32_t actionId, std::int32_t mode, std::int32_t key);
  void Clear();
  // The flag from the last Update; false for an id no binding created.
  bool IsActive(std::int32_t actionId) const;
  // Once per frame, from the keys as the frame reads them. A held binding is
  // active from the second update of a press; a press that one update alone
  // saw is active once, at the next.
  void Update();

  Action* FindAction(std::int32_t actionId);
  // Newest first.
  std::list<Action>& Actions() { return actions_; }
  const std::list<Binding>& Bindings() const { return bindings_; }

 private:
  std::list<Action> actions_;
  std::list<Binding> bindings_;
};

}  // namespace KEngine
