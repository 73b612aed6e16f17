/*
 * Lets the player give each of six actions up to two keys and writes them straight into the
 * current profile. A click on a binding button arrives in OnNotify and starts a capture, during
 * which OnKey hands pressed keys to CaptureKey instead of the base screen; EndCapture restores
 * normal input and refreshes the texts. A non-null captureButton marks a running capture. The
 * destructor applies and saves the bindings when the screen goes away.
 */
#include "game/screens/ControlsScreen.h"

#include <array>
#include <map>
#include <string>

#include "crt/wide.h"
#include "game/core/CheckedFormat.h"
#include "game/core/Profiles.h"
#include "game/ui/GameUiRoot.h"
#include "kengine/app/KApplication.h"
#include "kengine/input/KInput.h"

namespace fennicks::game {
namespace {

using KEngine::KString;
using KEngine::KUString;
using KEngine::guiState;

// Escape and the empty binding share one value, so Escape can end a capture but can never be
// bound.
constexpr std::int32_t kBackspace = 8, kEscape = kNoKey;
constexpr std::int32_t kJoystick1First = 269, kJoystick2First = 309, kJoystickButtons = 32;

// The nameable keys: code -> localisation id.
const std::map<std::int32_t, std::string>& KeyTable() {
  static const std::map<std::int32_t, std::string> table = [] {
    std::map<std::int32_t, std::string> t;
    // Codes 112 to 123 become IK_F1 to IK_F12; the number pad loop below maps 96 to 105 to IK_NUM0
    // to IK_NUM9.
    for (int i = 0; i < 12; ++i) t[112 + i] = "IK_F" + std::to_string(i + 1);
    const std::pair<std::int32_t, const char*> named[] = {
        {20, "IK_CAPSLOCK"}, {145, "IK_SCROLLLOCK"}, {16, "IK_SHIFT"}, {17, "IK_CTRL"},     {18, "IK_ALT"},
        {93, "IK_WIN"},      {44, "IK_PRTSCR"},      {19, "IK_PAUSE"}, {9, "IK_TAB"},       {45, "IK_INSERT"},
        {46, "IK_DELETE"},   {36, "IK_HOME"},        {35, "IK_END"},   {33, "IK_PAGEUP"},   {34, "IK_PAGEDOWN"},
        {37, "IK_LEFT"},     {39, "IK_RIGHT"},       {38, "IK_UP"},    {40, "IK_DOWN"},     {32, "IK_SPACE"},
        {144, "IK_NUMLOCK"}, {106, "IK_MULTIPLY"},   {109, "IK_SUBTRACT"}, {107, "IK_ADD"}, {110, "IK_DECIMAL"},
        {111, "IK_DIVIDE"},  {258, "IK_MOUSE3"}};
    for (const auto& [code, id] : named) t[code] = id;
    for (char c = 'A'; c <= 'Z'; ++c) t[c] = std::string("IK_") + c;
    for (char c = '0'; c <= '9'; ++c) t[c] = std::string("IK_") + c;
    for (int i = 0; i < 10; ++i) t[96 + i] = "IK_NUM" + std::to_string(i);
    return t;
  }();
  return table;
}

// Cached per code once found; an empty text is looked up again next time.
std::map<std::int32_t, std::u16string>& NameCache() {
  static std::map<std::int32_t, std::u16string> cache;
  return cache;
}

const std::u16string& OrWord() {
  static const std::u16string word(KUString::GetLocal(KString("IK_OR")).View());
  return word;
}

}  // namespace

// The pointers lead into p itself, so a write through them changes the profile. Any action but 0-4
// gets the jump keys.
KeyPair ActionKeys(PlayerProfile& p, int action) {
  switch (action) {
    case 0: return {&p.left1, &p.left2};
    case 1: return {&p.right1, &p.right2};
    case 2: return {&p.up1, &p.up2};
    case 3: return {&p.down1, &p.down2};
    case 4: return {&p.attack1, &p.attack2};
    default: return {&p.jump1, &p.jump2};
  }
}

// Joystick buttons are handled first because they have no table row: code 269 is joystick 1 button
// 1, code 310 is joystick 2 button 2. Any other code without a row gives an empty name, which
// CaptureKey takes as not bindable.
std::u16string KeyName(std::int32_t code) {
  for (const std::int32_t first : {kJoystick1First, kJoystick2First}) {
    if (code >= first && code < first + kJoystickButtons) {
      static const std::u16string format = [] {
        const std::u16string_view text = KUString::GetLocal(KString("IK_JOYBTN")).View();
        return text.empty() ? std::u16string(u"joy") : std::u16string(text);
      }();
      std::array<char16_t, 128> out{};
      FormatLocalised(out, format.c_str(), first == kJoystick1First ? 1 : 2, code - first + 1);
      return out.data();
    }
  }
  const auto row = KeyTable().find(code);
  if (row == KeyTable().end()) return {};
  auto& cache = NameCache();
  if (const auto hit = cache.find(code); hit != cache.end()) return hit->second;
  std::u16string name(KUString::GetLocal(KString(row->second.c_str())).View());
  if (!name.empty()) cache.emplace(code, name);
  return name;
}

std::u16string BindingText(std::int32_t first, std::int32_t second) {
  const std::u16string a = first != kNoKey ? KeyName(first) : std::u16string();
  const std::u16string b = second != kNoKey ? KeyName(second) : std::u16string();
  if (!a.empty() && !b.empty()) {
    std::array<char16_t, 256> out{};
    crt::FormatWide(out, u"%s %s %s", a.c_str(), OrWord().c_str(), b.c_str());
    return out.data();
  }
  if (!a.empty()) return a;
  if (!b.empty()) return b;
  return u"???";
}

ControlsScreen::ControlsScreen(Screen* opener) : BackButtonScreen(opener, KUString::GetLocal(KString("OP_CONTROLS"))) {
  SetFont(KEngine::GetFont(KString("Normal")));
  SetSize(kWidth, kHeight);
  Centre();
  const char* labels[kActions] = {"CT_LEFT", "CT_RIGHT", "CT_UP", "CT_DOWN", "CT_ATTACK", "CT_JUMP"};
  for (int i = 0; i < kActions; ++i) {
    actionLabels[i].SetParent(this);
    actionLabels[i].SetPosition(0, 10 + 30 * i);
    actionLabels[i].SetSize(160, 30);
    actionLabels[i].SetAlignment(KEngine::GuiLabel::kRight | KEngine::GuiLabel::kMiddle);
    actionLabels[i].SetTextStyle(true, KEngine::TextStyle{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0});
    actionLabels[i].SetText(KUString::GetLocal(KString(labels[i])));
    bindingButtons[i].SetParent(this);
    bindingButtons[i].SetPosition(170, 10 + 30 * i);
    bindingButtons[i].SetSize(290, 30);
    bindingButtons[i].SetScale(1.0f);
    bindingButtons[i].SetCommandId(kFirstAction + std::uint32_t(i));
  }
  ShowBindings();
  backButton.SetPosition((kWidth - backButton.Width()) / 2, kHeight - 40);
  SetAlpha(0.0f);
}

// The screen may go away in the middle of a capture, so the focus lock is released here or it
// would outlive its holder. When the program is quitting, the bindings are neither applied nor
// saved here.
ControlsScreen::~ControlsScreen() {
  if (guiState.focusLocked && guiState.focused == this) guiState.focusLocked = false;
  if (KEngine::quitRequested) return;
  if (rebindHeroControls) rebindHeroControls();
  BindMenuActions();
  SaveProfiles();  // new bindings outlive a crash
}

void ControlsScreen::ShowBindings() {
  for (int i = 0; i < kActions; ++i) {
    const KeyPair pair = ActionKeys(*currentProfile, i);
    bindingButtons[i].SetText(KUString(BindingText(*pair.first, *pair.second)));
  }
}

void ControlsScreen::EnableChildren(bool on) {
  for (GuiItem* child = FirstChild(); child != nullptr; child = child->NextSibling()) child->SetEnabled(on);
}

// Disabling the children keeps the buttons from reacting while a key is awaited. The lock is
// lifted before the focus moves to this screen and set again after it, so that the keys keep
// coming to OnKey.
void ControlsScreen::StartCapture(int action) {
  captureAction = action;
  captureButton = &bindingButtons[action];
  captureButton->SetMarked(true);
  captureButton->markColour = Colour{1.0f, 0.0f, 0.0f, 1.0f};
  EnableChildren(false);
  captureButton->SetTextStyle(true, KEngine::TextStyle{1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0});
  guiState.focusLocked = false;
  SetFocus(true);
  guiState.focusLocked = true;
  joystickPointerButtons = false;
  // The remainders are cleared only when the flag changes from off to on; a pointer already moving
  // this way keeps them.
  if (!joystickPointerMove) {
    joystickPointerMove = true;
    pointerRemainder[0] = pointerRemainder[1] = 0.0f;
  }
}

void ControlsScreen::EndCapture() {
  if (captureButton != nullptr) {
    captureButton->SetMarked(false);
    captureButton->markColour = Colour{1.0f, 0.0f, 0.0f, 1.0f};
  }
  EnableChildren(true);
  captureAction = -1;
  captureButton = nullptr;
  if (guiState.focused == this) guiState.focusLocked = false;
  if (!joystickPointerMove) pointerRemainder[0] = pointerRemainder[1] = 0.0f;
  joystickPointerMove = true;
  joystickPointerButtons = true;
  // The texts of all actions are refreshed, since the captured key may have been taken from
  // another one.
  ShowBindings();
}

void ControlsScreen::CaptureKey(std::int32_t code) {
  PlayerProfile& p = *currentProfile;
  const KeyPair pair = ActionKeys(p, captureAction);
  // Backspace empties both slots but leaves the capture running, so a new key can follow at once.
  if (code == kBackspace) {
    *pair.first = *pair.second = kNoKey;
    ShowBindings();
    return;
  }
  if (code == kEscape) {
    // Close uses this flag up once, so Escape ends the capture without also closing the screen.
    swallowClose = true;
    EndCapture();
    return;
  }
  // A key that cannot be shown by name is ignored and the capture goes on waiting.
  if (KeyName(code).empty()) return;
  // The key leaves whichever action had it first (one field at most).
  std::int32_t* fields[12] = {&p.left1, &p.right1, &p.up1, &p.down1, &p.attack1, &p.jump1,
                              &p.left2, &p.right2, &p.up2, &p.down2, &p.attack2, &p.jump2};
  for (std::int32_t* f : fields) {
    if (*f == code) {
      *f = kNoKey;
      break;
    }
  }
  // Makes room for the new key: with A and B bound, C gives B and C, dropping the first; with only
  // A bound the shift is skipped and C goes second. It also closes the gap when the loop above has
  // emptied the first slot.
  if (*pair.first == kNoKey || (*pair.first != kNoKey && *pair.second != kNoKey)) {
    *pair.first = *pair.second;
    *pair.second = kNoKey;
  }
  if (*pair.first == kNoKey) *pair.first = code;
  else *pair.second = code;
  EndCapture();
}

void ControlsScreen::OnNotify(std::uint32_t id, std::uint32_t code) {
  if (id >= kFirstAction && id < kFirstAction + kActions) {
    StartCapture(int(id - kFirstAction));
    return;
  }
  BackButtonScreen::OnNotify(id, code);
}

void ControlsScreen::OnKey(const KEngine::KeyEvent& event) {
  if (captureButton == nullptr) {
    BackButtonScreen::OnKey(event);
    return;
  }
  if (event.kind == KEngine::KeyEvent::kPressed) CaptureKey(std::int32_t(event.key));
}

void ControlsScreen::Close() {
  if (!swallowClose) BackButtonScreen::Close();
  swallowClose = false;
}

void ControlsScreen::SetAlpha(float a) {
  BackButtonScreen::SetAlpha(a);
  for (MenuButton& b : bindingButtons) b.SetAlpha(alpha);
  for (KEngine::GuiLabel& l : actionLabels) l.SetTextStyle(true, KEngine::TextStyle{1.0f, 1.0f, 1.0f, alpha, 1.0f, 0});
}

}  // namespace fennicks::game
