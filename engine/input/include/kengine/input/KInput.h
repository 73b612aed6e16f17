// All input passes through one global KInput: a table of counters over one
// numbering of keyboard keys, mouse buttons, the wheel and joysticks, the mouse
// position, and the listeners that receive every key change and typed character.
#pragma once
#include <bitset>
#include <cstdint>
#include "kengine/core/KArray.h"
#include "kengine/core/KList.h"
#include "kengine/core/KString.h"

namespace KEngine {

// Key codes: 0-255 virtual keys, then the mouse, then two blocks of joystick
// inputs (joystick 0, and every other joystick sharing the second block).
inline constexpr std::uint32_t kKeyMouseLeft = 256;
inline constexpr std::uint32_t kKeyMouseRight = 257;
inline constexpr std::uint32_t kKeyMouseMiddle = 258;
inline constexpr std::uint32_t kKeyWheelUp = 259;
inline constexpr std::uint32_t kKeyWheelDown = 260;
inline constexpr std::uint32_t kKeyJoystick0 = 261;
inline constexpr std::uint32_t kKeyJoystickOther = 301;
// Within a joystick block: stick left, right, up, down; hat up, right, down,
// left; then 32 buttons.
inline constexpr std::uint32_t kJoyHatOffset = 4;
inline constexpr std::uint32_t kJoyButtonOffset = 8;
inline constexpr std::uint32_t kKeyCount = 341;

struct KeyEvent {
  enum Kind : std::uint32_t { kReleased = 0, kPressed = 1, kRepeated = 2 };
  std::uint32_t key;
  std::uint32_t kind;
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

class KInput;

// A ring the owner embeds and reads; KInput only writes. Entries are not
// counted: the ring is empty when the positions meet, so it holds at most 63
// unread entries and a full ring drops what arrives.
template <class Entry>
struct InputRing {
  static constexpr std::uint32_t kSize = 64;
  Entry ring[kSize]{};
  std::uint32_t readPos = 0;   // kept by the owner
  std::uint32_t writePos = 0;  // kept by KInput

  bool Read(Entry& out) {
    if (readPos == writePos) return false;
    out = ring[readPos];
    readPos = (readPos + 1) % kSize;
    return true;
  }
  void Write(const Entry& e) {
    const std::uint32_t next = (writePos + 1) % kSize;
    if (next == readPos) return;  // full: moving on would make it look empty
    ring[writePos] = e;
    writePos = next;
  }
};

struct KeyListener : InputRing<KeyEvent> {
  KeyListener() = default;
  KeyListener(const KeyListener&) = delete;
  ~KeyListener();
  KListLink<KeyListener> link;
};

struct CharListener : InputRing<char16_t> {
  CharListener() = default;
  CharListener(const CharListener&) = delete;
  ~CharListener();
  KListLink<CharListener> link;
  std::uint16_t lowest = 0;
  std::uint16_t highest = 0xFFFF;
};

// A mouse button going down or up, and where the pointer was as it did, in
// the window's client pixels. Frames read the buttons as states at the
// pointer's place at the frame; these keep each change with its own place.
struct PointerEvent {
  std::uint32_t button = 0;  // 0 left, 1 right, 2 middle
  bool down = false;
  std::int32_t x = 0;
  std::int32_t y = 0;
};

struct PointerListener : InputRing<PointerEvent> {
  PointerListener() = default;
  PointerListener(const PointerListener&) = delete;
  ~PointerListener();
  KListLink<PointerListener> link;
  // Forgets what is queued: the owner took the whole state anew.
  void Skip() { readPos = writePos; }
};

struct JoystickRecord {
  std::uint8_t unplugged = 0;     // never polled when set
  std::uint32_t id = 0xFFFFFFFF;  // WinMM id; none until set up
  KString name;
  std::uint32_t buttons = 0;
  std::uint32_t hasHat = 0;
  std::int32_t xMin = 0, xMax = 0, yMin = 0, yMax = 0;
  std::uint32_t lastButtons = 0;
  std::uint32_t lastStick = 0;  // bit 0 left, 1 right, 2 up, 3 down
  std::uint32_t lastHat = 0;    // bit 0 up, 1 right, 2 down, 3 left
};

class KInput {
 public:
  KInput();
  virtual ~KInput();

  // Sets up the joysticks and clears the key table.
  void Init();
  // Once per frame, before anything reads input: reads the joysticks into the
  // key table and key events, and starts the frame's view of the keys.
  void Poll();

  // Codes of kKeyCount or more are ignored. A mouse button's change also goes
  // to the pointer listeners with the mouse position of that moment.
  void OnKeyDown(std::uint32_t key);
  void OnKeyUp(std::uint32_t key);
  // A mouse button's message: the pointer is where the message says, then
  // the button changes (button 0 left, 1 right, 2 middle; others ignored).
  void OnMouseButton(std::uint32_t button, bool down, std::int32_t x, std::int32_t y);
  void OnChar(char16_t c);
  void PostKeyEvent(std::uint32_t key, std::uint32_t kind);
  // Every counter to 0 and every press forgotten, without events (the window
  // lost the activation).
  void ClearKeys();
  void SetMousePosition(std::int32_t x, std::int32_t y) {
    mouseX = x;
    mouseY = y;
  }
  // The counter of a key; 0 for codes of kKeyCount or more.
  std::int32_t Key(std::uint32_t key) const { return key < kKeyCount ? keys[key] : 0; }
  // The counter as the frame reads it: a key pressed and released again since
  // the frame before reads 1, so that a tap quicker than a frame is a press.
  std::int32_t FrameKey(std::uint32_t key) const {
    if (key >= kKeyCount) return 0;
    return keys[key] != 0 ? keys[key] : std::int32_t{pressedInFrame_.test(key)};
  }

  std::uint32_t joystickCount = 0;
  KArray<JoystickRecord> joysticks;
  std::int32_t keys[kKeyCount]{};
  std::int32_t mouseX = 0;
  std::int32_t mouseY = 0;
  // Owners link their listeners here and unlink them when done.
  KList<CharListener, &CharListener::link> charListeners;
  KList<KeyListener, &KeyListener::link> keyListeners;
  KList<PointerListener, &PointerListener::link> pointerListeners;

 private:
  void PostPointerEvent(std::uint32_t key, bool down);
  void Press(std::uint32_t key, bool down) { down ? OnKeyDown(key) : OnKeyUp(key); }

  // Keys that went down since the last poll, and those the current frame saw go down.
  std::bitset<kKeyCount> pressedSincePoll_;
  std::bitset<kKeyCount> pressedInFrame_;
};

extern KInput input;

}  // namespace KEngine
