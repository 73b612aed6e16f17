/*
 * Simulates the Carbon keyboard layout and text service document calls from tables in memory, with
 * setters in mac::testing to steer the results. One Keyboard object, reached through Kb(), holds
 * the layouts, the current layout id, the modifier mask and the open documents. A caller gets a
 * layout handle, asks it for its data and passes that data to UCKeyTranslate or KeyTranslate. Both
 * run Translate, which picks the key's output with Lookup and merges accents with Compose. The
 * dead-key state belongs to the caller, who must pass the same variable for successive key
 * presses.
 */
#include <algorithm>
#include <array>
#include <list>
#include <map>
#include <mutex>

#include "mac/carbon.h"

namespace mac {

// A key's output in one modifier layer: a character, or a dead key (an accent).
struct KeyOutput {
  // At most one of the two is set; both zero means the key yields nothing in that layer.
  char16_t ch = 0;
  std::uint8_t dead = 0;
};

// The values index kSpacing and kCompose and serve as the dead-key state, so their order must
// match both tables and kNone must stay 0.
enum Accent : std::uint8_t { kNone, kAcute, kGrave, kCircumflex, kDiaeresis, kTilde };

// Tables indexed by Mac key code, 0 to 127. An empty option entry makes Lookup fall back to the
// other two layers.
struct UCKeyboardLayout {
  std::int32_t id;
  std::array<KeyOutput, 128> normal{}, shift{}, option{};
};

// kind decides which data tags KLGetKeyboardLayoutProperty answers; both tags lead to the same
// table.
struct OpaqueKeyboardLayout {
  std::int32_t id;
  std::int32_t kind;
  UCKeyboardLayout data;
};

namespace {

// Each accent as a character of its own, used when it cannot be composed. Entry 0 only holds the
// place of kNone.
constexpr char16_t kSpacing[] = {0, u'\u00B4', u'`', u'^', u'\u00A8', u'~'};

// Accented letters by accent: pairs of base and result.
constexpr std::u16string_view kCompose[] = {
    u"",
    u"a\u00E1e\u00E9i\u00EDo\u00F3u\u00FAA\u00C1E\u00C9I\u00CDO\u00D3U\u00DA",
    u"a\u00E0e\u00E8i\u00ECo\u00F2u\u00F9A\u00C0E\u00C8I\u00CCO\u00D2U\u00D9",
    u"a\u00E2e\u00EAi\u00EEo\u00F4u\u00FBA\u00C2E\u00CAI\u00CEO\u00D4U\u00DB",
    u"a\u00E4e\u00EBi\u00EFo\u00F6u\u00FCy\u00FFA\u00C4E\u00CBI\u00CFO\u00D6U\u00DC",
    u"a\u00E3o\u00F5n\u00F1A\u00C3O\u00D5N\u00D1",
};

// Steps through the pairs: acute with e returns é, acute with x finds no pair and returns 0.
// accent indexes the table directly, so it must be an Accent value.
char16_t Compose(std::uint8_t accent, char16_t base) {
  std::u16string_view pairs = kCompose[accent];
  for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
    if (pairs[i] == base) return pairs[i + 1];
  }
  return 0;
}

struct Row {
  std::uint8_t code;
  KeyOutput normal, shift;
};

KeyOutput C(char16_t c) { return KeyOutput{c, 0}; }
KeyOutput D(Accent a) { return KeyOutput{0, a}; }

// Overwrites the normal and shift entries of the listed keys and leaves option alone, so the last
// call for a key wins.
void Put(UCKeyboardLayout& l, std::initializer_list<Row> rows) {
  for (const Row& r : rows) {
    l.normal[r.code] = r.normal;
    l.shift[r.code] = r.shift;
  }
}

// Matches letters to codes by position, so there must be at least as many letters as codes. The
// shifted form is ASCII arithmetic, 0x63 - 0x61 + 0x41 = 0x43 for c, which holds for a to z only.
void Letters(UCKeyboardLayout& l, std::u16string_view letters, std::initializer_list<std::uint8_t> codes) {
  std::size_t i = 0;
  for (std::uint8_t code : codes) {
    char16_t c = letters[i++];
    l.normal[code] = C(c);
    l.shift[code] = C(static_cast<char16_t>(c - 'a' + 'A'));
  }
}

// Keys that give the same characters on every fake layout.
void Common(UCKeyboardLayout& l) {
  Put(l, {{0x24, C('\r'), C('\r')}, {0x30, C('\t'), C('\t')}, {0x31, C(' '), C(' ')}, {0x33, C(8), C(8)},
          {0x35, C(0x1B), C(0x1B)}, {0x4C, C(3), C(3)}, {0x41, C('.'), C('.')}, {0x43, C('*'), C('*')},
          {0x45, C('+'), C('+')}, {0x4B, C('/'), C('/')}, {0x4E, C('-'), C('-')}, {0x51, C('='), C('=')},
          {0x5B, C('8'), C('8')}, {0x5C, C('9'), C('9')}});
  // Codes 0x52 to 0x59 carry 0 to 7 in order; 8 and 9 are listed above because 0x5A breaks the
  // run.
  for (int i = 0; i < 8; ++i) l.normal[0x52 + i] = l.shift[0x52 + i] = C(static_cast<char16_t>('0' + i));
}

// Mac key codes of the letters a..z on a US keyboard.
constexpr std::initializer_list<std::uint8_t> kUsLetterCodes = {
    0x00, 0x0B, 0x08, 0x02, 0x0E, 0x03, 0x05, 0x04, 0x22, 0x26, 0x28, 0x25, 0x2E,
    0x2D, 0x1F, 0x23, 0x0C, 0x0F, 0x01, 0x11, 0x20, 0x09, 0x0D, 0x07, 0x10, 0x06};

UCKeyboardLayout MakeUs() {
  UCKeyboardLayout l{0};
  Common(l);
  Letters(l, u"abcdefghijklmnopqrstuvwxyz", kUsLetterCodes);
  Put(l, {{0x12, C('1'), C('!')}, {0x13, C('2'), C('@')}, {0x14, C('3'), C('#')}, {0x15, C('4'), C('$')},
          {0x17, C('5'), C('%')}, {0x16, C('6'), C('^')}, {0x1A, C('7'), C('&')}, {0x1C, C('8'), C('*')},
          {0x19, C('9'), C('(')}, {0x1D, C('0'), C(')')}, {0x18, C('='), C('+')}, {0x1B, C('-'), C('_')},
          {0x1E, C(']'), C('}')}, {0x21, C('['), C('{')}, {0x27, C('\''), C('"')}, {0x29, C(';'), C(':')},
          {0x2A, C('\\'), C('|')}, {0x2B, C(','), C('<')}, {0x2C, C('/'), C('?')}, {0x2F, C('.'), C('>')},
          {0x32, C('`'), C('~')}});
  // The keys for e, grave, i, u and n start an accent under Option, so Option-e followed by e
  // gives é.
  l.option[0x0E] = D(kAcute);
  l.option[0x32] = D(kGrave);
  l.option[0x22] = D(kCircumflex);
  l.option[0x20] = D(kDiaeresis);
  l.option[0x2D] = D(kTilde);
  l.option[0x00] = C(u'\u00E5');
  l.option[0x01] = C(u'\u00DF');
  l.option[0x08] = C(u'\u00E7');
  return l;
}

UCKeyboardLayout MakeFrench() {
  UCKeyboardLayout l{1};
  Common(l);
  // AZERTY: a and q, z and w swap; m sits right of l; the US m key gives a comma.
  Letters(l, u"abcdefghijklnopqrstuvwxyz", {0x0C, 0x0B, 0x08, 0x02, 0x0E, 0x03, 0x05, 0x04, 0x22, 0x26, 0x28,
                                           0x25, 0x2D, 0x1F, 0x23, 0x00, 0x0F, 0x01, 0x11, 0x20, 0x09, 0x06,
                                           0x07, 0x10, 0x0D});
  // The digits sit in the shift layer: key 0x12 gives & alone and 1 with shift.
  Put(l, {{0x29, C('m'), C('M')}, {0x2E, C(','), C('?')}, {0x12, C('&'), C('1')}, {0x13, C(u'\u00E9'), C('2')},
          {0x14, C('"'), C('3')}, {0x15, C('\''), C('4')}, {0x17, C('('), C('5')}, {0x16, C(u'\u00A7'), C('6')},
          {0x1A, C(u'\u00E8'), C('7')}, {0x1C, C('!'), C('8')}, {0x19, C(u'\u00E7'), C('9')},
          {0x1D, C(u'\u00E0'), C('0')}, {0x18, C('-'), C('_')}, {0x1B, C(')'), C(u'\u00B0')},
          {0x1E, C('$'), C('*')}, {0x21, D(kCircumflex), D(kDiaeresis)}, {0x27, C(u'\u00F9'), C('%')},
          {0x2A, D(kGrave), C(u'\u00A3')}, {0x2B, C(';'), C('.')}, {0x2C, C('='), C('+')}, {0x2F, C(':'), C('/')},
          {0x32, C('<'), C('>')}, {0x0A, C('@'), C('#')}});
  l.option[0x2D] = D(kTilde);
  return l;
}

UCKeyboardLayout MakeGerman() {
  UCKeyboardLayout l{3};
  Common(l);
  Letters(l, u"abcdefghijklmnopqrstuvwxyz", kUsLetterCodes);
  // Must follow Letters, because the first two rows replace z at 0x06 with y and y at 0x10 with z.
  Put(l, {{0x06, C('y'), C('Y')}, {0x10, C('z'), C('Z')}, {0x12, C('1'), C('!')}, {0x13, C('2'), C('"')},
          {0x14, C('3'), C(u'\u00A7')}, {0x15, C('4'), C('$')}, {0x17, C('5'), C('%')}, {0x16, C('6'), C('&')},
          {0x1A, C('7'), C('/')}, {0x1C, C('8'), C('(')}, {0x19, C('9'), C(')')}, {0x1D, C('0'), C('=')},
          {0x1B, C(u'\u00DF'), C('?')}, {0x18, D(kAcute), D(kGrave)}, {0x21, C(u'\u00FC'), C(u'\u00DC')},
          {0x1E, C('+'), C('*')}, {0x29, C(u'\u00F6'), C(u'\u00D6')}, {0x27, C(u'\u00E4'), C(u'\u00C4')},
          {0x2A, C('#'), C('\'')}, {0x2B, C(','), C(';')}, {0x2F, C('.'), C(':')}, {0x2C, C('-'), C('_')},
          {0x32, C('<'), C('>')}, {0x0A, D(kCircumflex), C(u'\u00B0')}});
  return l;
}

}  // namespace

struct OpaqueTSMDocument {
  bool active = false;
};

namespace {

// Layout and document handles point straight into the map and the list, whose nodes keep their
// address when other entries come or go.
struct Keyboard {
  std::mutex lock;
  std::map<std::int32_t, OpaqueKeyboardLayout> layouts;
  std::int32_t current = 0;
  bool failCurrent = false;
  std::uint32_t modifiers = 0;
  OSErr newTsmResult = noErr;
  int tsmMade = 0;
  std::list<OpaqueTSMDocument> documents;  // live until DeleteTSMDocument

  Keyboard() { Reset(); }
  // Takes no lock, because ResetKeyboard already holds the mutex and it is not recursive. Layout
  // handles obtained earlier are invalid afterwards, while documents stay, since their holders
  // still have to delete them.
  void Reset() {
    layouts.clear();
    // Between them the layouts cover uchr data only (0), both forms (1) and KCHR data only (3).
    // Each map key must equal the id inside the layout.
    layouts.emplace(0, OpaqueKeyboardLayout{0, kKLuchrKind, MakeUs()});
    layouts.emplace(1, OpaqueKeyboardLayout{1, kKLKCHRuchrKind, MakeFrench()});
    layouts.emplace(3, OpaqueKeyboardLayout{3, kKLKCHRKind, MakeGerman()});
    current = 0;
    failCurrent = false;
    modifiers = 0;
    newTsmResult = noErr;
    tsmMade = 0;
  }
};

// Built on first use; C++ makes that initialization thread-safe.
Keyboard& Kb() {
  static Keyboard keyboard;
  return keyboard;
}

bool IsLetter(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The output of a key under the high byte of a Carbon modifier mask.
KeyOutput Lookup(const UCKeyboardLayout& l, std::uint8_t code, std::uint32_t high) {
  // Option, shift and control test two bits each, for the left and right keys. The mask arrives
  // shifted down by 8, so Carbon's shift 0x0200 is 0x02 here.
  const bool option = high & 0x48, shift = high & 0x22, caps = high & 0x04, control = high & 0x90;
  KeyOutput out = l.normal[code];
  // Option beats shift only where the key has an option entry: on the US layout Option-Shift-e is
  // the acute dead key, but Option-Shift-q is Q.
  if (option && (l.option[code].ch || l.option[code].dead)) {
    out = l.option[code];
  } else if (shift || (caps && IsLetter(l.normal[code].ch))) {
    // Caps lock reaches ASCII letters only: a becomes A, while 1 and ü stay as they are.
    out = l.shift[code];
  }
  // Keeping the low five bits turns both c (0x63) and C (0x43) into 3.
  if (control && IsLetter(out.ch)) out.ch = static_cast<char16_t>(out.ch & 0x1F);
  return out;
}

// One key press with the dead-key state; returns the characters produced.
std::u16string Translate(const UCKeyboardLayout& l, std::uint8_t code, std::uint32_t high, std::uint32_t* state) {
  KeyOutput out = Lookup(l, code & 0x7F, high);
  std::u16string chars;
  // The state holds an Accent value, so it must start at 0 and be changed only by this function
  // between presses.
  std::uint8_t pending = static_cast<std::uint8_t>(*state);
  if (pending == 0) {
    if (out.dead) {
      *state = out.dead;
    } else if (out.ch) {
      chars += out.ch;
    }
    return chars;
  }
  if (!out.ch && !out.dead) return chars;  // a modifier key: the accent keeps waiting
  *state = 0;
  // Two accents in a row do not combine: both come out and nothing stays pending. The braces list
  // characters, not a count and a fill.
  if (out.dead) return {kSpacing[pending], kSpacing[out.dead]};
  if (out.ch == ' ') return {kSpacing[pending]};
  // Acute then e gives é; acute then x has no pair and falls through to the accent followed by x.
  if (char16_t composed = Compose(pending, out.ch)) return {composed};
  return {kSpacing[pending], out.ch};
}

}  // namespace

OSStatus KLGetCurrentKeyboardLayout(KeyboardLayoutRef* layout) {
  Keyboard& k = Kb();
  std::lock_guard guard(k.lock);
  // A forced failure leaves *layout untouched, whereas an unknown current id sets it to null; both
  // return paramErr.
  if (layout == nullptr || k.failCurrent) return paramErr;
  auto it = k.layouts.find(k.current);
  *layout = it == k.layouts.end() ? nullptr : &it->second;
  return it == k.layouts.end() ? paramErr : noErr;
}

OSStatus KLGetKeyboardLayoutWithIdentifier(std::int32_t id, KeyboardLayoutRef* layout) {
  Keyboard& k = Kb();
  std::lock_guard guard(k.lock);
  if (layout == nullptr) return paramErr;
  auto it = k.layouts.find(id);
  *layout = it == k.layouts.end() ? nullptr : &it->second;
  return it == k.layouts.end() ? paramErr : noErr;
}

// value receives a pointer into the layout, for the id and the kind as well. A data form the kind
// lacks gives null and paramErr; an unknown tag leaves *value unchanged.
OSStatus KLGetKeyboardLayoutProperty(KeyboardLayoutRef layout, std::uint32_t tag, const void** value) {
  if (layout == nullptr || value == nullptr) return paramErr;
  const bool hasKchr = layout->kind == kKLKCHRKind || layout->kind == kKLKCHRuchrKind;
  const bool hasUchr = layout->kind == kKLuchrKind || layout->kind == kKLKCHRuchrKind;
  switch (tag) {
    case kKLIdentifier: *value = &layout->id; return noErr;
    case kKLKind: *value = &layout->kind; return noErr;
    case kKLKCHRData: *value = hasKchr ? &layout->data : nullptr; return hasKchr ? noErr : paramErr;
    case kKLuchrData: *value = hasUchr ? &layout->data : nullptr; return hasUchr ? noErr : paramErr;
  }
  return paramErr;
}

OSErr NewTSMDocument(std::int16_t, const std::uint32_t*, TSMDocumentID* document, long) {
  Keyboard& k = Kb();
  std::lock_guard guard(k.lock);
  if (document == nullptr) return paramErr;
  // tsmDocumentOpenErr still creates a document and is returned along with it, so the caller has
  // one to delete. Other errors return before *document or the count changes.
  if (k.newTsmResult != noErr && k.newTsmResult != tsmDocumentOpenErr) return k.newTsmResult;
  *document = &k.documents.emplace_back();
  ++k.tsmMade;
  return k.newTsmResult;
}

OSErr ActivateTSMDocument(TSMDocumentID document) {
  if (document == nullptr) return paramErr;
  document->active = true;
  return noErr;
}

// Activation may be repeated, but this succeeds only on an active document.
OSErr DeactivateTSMDocument(TSMDocumentID document) {
  if (document == nullptr || !document->active) return paramErr;
  document->active = false;
  return noErr;
}

OSErr DeleteTSMDocument(TSMDocumentID document) {
  Keyboard& k = Kb();
  std::lock_guard guard(k.lock);
  // Compares addresses without reading through the handle, so null or an address not in the list
  // ends in paramErr.
  for (auto it = k.documents.begin(); it != k.documents.end(); ++it) {
    if (&*it == document) {
      k.documents.erase(it);
      return noErr;
    }
  }
  return paramErr;
}

std::uint32_t LMGetKbdType() { return 40; }

std::uint32_t GetCurrentEventKeyModifiers() {
  Keyboard& k = Kb();
  std::lock_guard guard(k.lock);
  return k.modifiers;
}

OSStatus UCKeyTranslate(const UCKeyboardLayout* layout, std::uint16_t keyCode, std::uint16_t, std::uint32_t modifiers,
                        std::uint32_t, std::uint32_t, std::uint32_t* deadKeyState, UniCharCount maxLength,
                        UniCharCount* actualLength, UniChar* characters) {
  if (layout == nullptr || deadKeyState == nullptr || actualLength == nullptr || keyCode > 127) return paramErr;
  std::u16string chars = Translate(*layout, static_cast<std::uint8_t>(keyCode), modifiers & 0xFF, deadKeyState);
  // Characters beyond maxLength are dropped, not kept for the next call, and the dead-key state
  // has already moved on.
  UniCharCount n = std::min<UniCharCount>(chars.size(), maxLength);
  for (UniCharCount i = 0; i < n; ++i) characters[i] = chars[i];
  *actualLength = n;
  return noErr;
}

// Uses the same table type because the KCHR tag returns the layout's data too. The key is in the
// low 7 bits and the modifiers in the high byte: 0x020E is shift with key 0x0E, E on the US
// layout.
std::uint32_t KeyTranslate(const void* kchr, std::uint16_t keycode, std::uint32_t* state) {
  if (kchr == nullptr || state == nullptr) return 0;
  const auto* layout = static_cast<const UCKeyboardLayout*>(kchr);
  std::u16string chars = Translate(*layout, keycode & 0x7F, keycode >> 8, state);
  if (chars.empty()) return 0;
  if (chars.size() == 1) return chars[0];
  // The first character goes in the upper half: acute then x gives 0x00B40078.
  return (static_cast<std::uint32_t>(chars[0]) << 16) | chars[1];
}

namespace testing {

// Any id is accepted; one without a layout makes KLGetCurrentKeyboardLayout fail.
void SetCurrentKeyboardLayout(std::int32_t id) {
  Keyboard& k = Kb();
  std::lock_guard guard(k.lock);
  k.current = id;
}

void FailCurrentKeyboardLayout(bool fail) {
  Keyboard& k = Kb();
  std::lock_guard guard(k.lock);
  k.failCurrent = fail;
}

void SetKeyboardLayoutKind(std::int32_t id, std::int32_t kind) {
  Keyboard& k = Kb();
  std::lock_guard guard(k.lock);
  auto it = k.layouts.find(id);
  if (it != k.layouts.end()) it->second.kind = kind;
}

// Only GetCurrentEventKeyModifiers returns this mask; the translate functions use their own
// arguments.
void SetKeyModifiers(std::uint32_t mask) {
  Keyboard& k = Kb();
  std::lock_guard guard(k.lock);
  k.modifiers = mask;
}

// Applies to later NewTSMDocument calls until set again or until ResetKeyboard restores noErr.
void SetNewTSMDocumentResult(OSErr result) {
  Keyboard& k = Kb();
  std::lock_guard guard(k.lock);
  k.newTsmResult = result;
}

// Counts documents made since the last reset, including those deleted meanwhile.
int TSMDocumentsMade() {
  Keyboard& k = Kb();
  std::lock_guard guard(k.lock);
  return k.tsmMade;
}

void ResetKeyboard() {
  Keyboard& k = Kb();
  std::lock_guard guard(k.lock);
  k.Reset();
}

}  // namespace testing

}  // namespace mac
