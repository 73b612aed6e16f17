// The Mac keyboard: current layout, layout data ('uchr' or 'KCHR'), modifier
// state and key translation with dead-key state.
#include <algorithm>

#include "pellar_private.h"
#include "wine/debug.h"

// Reads keyboard layouts from the system and translates Mac key codes into characters.
// qv_getCurrentKeyLayoutID gives the ID of the active layout, and qv_getKeyboardLayoutInfo turns
// an ID into layout data plus a flag for its format. qv_getDeadCharacter needs both to pick the
// matching translator, and qv_getRealCharacter builds on it for lookups outside any typing
// sequence. Dead-key state belongs to the caller; the TSM document is the only state kept here.
WINE_DEFAULT_DEBUG_CHANNEL(pellar);

namespace {

mac::TSMDocumentID g_TSMDoc = nullptr;
constexpr std::uint32_t kSpaceBar = 49;

}  // namespace

std::uint32_t qv_getKeyModifierState() { return mac::GetCurrentEventKeyModifiers(); }

mac::TSMDocumentID qv_initializeUnicodeLayouts() {
  if (g_TSMDoc) return g_TSMDoc;
  const std::uint32_t types[] = {('u' << 24) | ('d' << 16) | ('o' << 8) | 'c'};
  mac::TSMDocumentID document = nullptr;
  mac::OSErr err = mac::NewTSMDocument(1, types, &document, 42);
  if (err != mac::noErr && err != mac::tsmDocumentOpenErr) {
    ERR("could not create a valid TSM document {err = %d}\n", err);
    return nullptr;
  }
  if (mac::ActivateTSMDocument(document) != mac::noErr) {
    ERR("could not activate the TSM document %p\n", static_cast<void*>(document));
    // The document is not in g_TSMDoc yet, so it has to be deleted here or it would leak.
    mac::DeleteTSMDocument(document);
    return nullptr;
  }
  // Stored only after activation has worked, so a failed attempt is repeated on the next call.
  g_TSMDoc = document;
  return g_TSMDoc;
}

void qv_destroyUnicodeLayouts(mac::TSMDocumentID document) {
  if (document == nullptr) return;
  if (mac::DeactivateTSMDocument(document) != mac::noErr) {
    ERR("could not deactivate the TSM document %p\n", static_cast<void*>(document));
  }
  if (mac::OSErr err = mac::DeleteTSMDocument(document); err != mac::noErr) {
    ERR("could not destroy the TSM document %p {err = %d}\n", static_cast<void*>(document), err);
  }
  if (document == g_TSMDoc) g_TSMDoc = nullptr;
}

std::int32_t qv_getCurrentKeyLayoutID() {
  qv_initializeUnicodeLayouts();
  mac::KeyboardLayoutRef layout = nullptr;
  if (mac::KLGetCurrentKeyboardLayout(&layout) != mac::noErr || layout == nullptr) {
    ERR("could not retrieve the current keyboard layout\n");
    // 0 is also the ID of US English, so a failure here makes PELLAR_initialize_keyboard load that
    // layout.
    return 0;
  }
  const void* id = nullptr;
  if (mac::KLGetKeyboardLayoutProperty(layout, mac::kKLIdentifier, &id) != mac::noErr || id == nullptr) {
    ERR("could not retrieve the layout ID\n");
    return 0;
  }
  return *static_cast<const std::int32_t*>(id);
}

BOOL qv_getKeyboardLayoutInfo(std::int32_t langID, std::int32_t* isUnicode, const void** data) {
  if (isUnicode == nullptr || data == nullptr) return FALSE;
  *isUnicode = 0;
  *data = nullptr;
  mac::KeyboardLayoutRef layout = nullptr;
  if (mac::KLGetKeyboardLayoutWithIdentifier(langID, &layout) != mac::noErr || layout == nullptr) {
    ERR("could not retrieve the keyboard layout for language %d\n", langID);
    return FALSE;
  }
  const void* kind = nullptr;
  if (mac::KLGetKeyboardLayoutProperty(layout, mac::kKLKind, &kind) != mac::noErr || kind == nullptr) {
    ERR("could not retrieve the layout kind\n");
    return FALSE;
  }
  switch (*static_cast<const std::int32_t*>(kind)) {
    case mac::kKLKCHRKind:
      if (mac::KLGetKeyboardLayoutProperty(layout, mac::kKLKCHRData, data) != mac::noErr || *data == nullptr) {
        ERR("could not retrieve the 'KCHR' keyboard data\n");
        return FALSE;
      }
      return TRUE;
    case mac::kKLuchrKind:
    // A layout that carries both formats is read as 'uchr', and the flag must match the data
    // because it selects the translator.
    case mac::kKLKCHRuchrKind:
      *isUnicode = 1;
      if (mac::KLGetKeyboardLayoutProperty(layout, mac::kKLuchrData, data) != mac::noErr || *data == nullptr) {
        ERR("could not retrieve the 'uchr' keyboard data\n");
        return FALSE;
      }
      return TRUE;
    default:
      ERR("unexpected keyboard layout kind {kind = %d}\n", *static_cast<const std::int32_t*>(kind));
      return FALSE;
  }
}

// Returns the number of characters written, or -1 on failure. 0 covers both a dead key and a key
// without a character; a non-zero deadState tells the first from the second.
int qv_getDeadCharacter(const void* data, std::int32_t isUnicode, std::uint32_t keycode, std::uint32_t modifiers,
                        std::uint32_t* deadState, WCHAR* characters, int capacity) {
  if (data == nullptr || characters == nullptr || capacity <= 0 || deadState == nullptr) return -1;
  if (isUnicode) {
    mac::UniCharCount produced = 0;
    // UCKeyTranslate wants the modifiers as one byte, so 0x2200 is passed as 0x22.
    if (mac::UCKeyTranslate(static_cast<const mac::UCKeyboardLayout*>(data), static_cast<std::uint16_t>(keycode),
                            mac::kUCKeyActionDown, (modifiers >> 8) & 0xFF, mac::LMGetKbdType(), 0, deadState,
                            static_cast<mac::UniCharCount>(std::min(capacity, 255)), &produced,
                            characters) != mac::noErr) {
      return -1;
    }
    return static_cast<int>(produced);
  }
  // KeyTranslate takes modifiers and key in one word: 0x2200 with key 0x06 gives 0x2206. The mask
  // keeps bit 7, which marks a key release, clear.
  std::uint32_t result = mac::KeyTranslate(
      data, static_cast<std::uint16_t>((modifiers & 0xFF00) | (keycode & 0x7F)), deadState);
  int count = 0;
  // The result packs up to two characters, the high word first. 0x00000061 gives just one, 0x61.
  if (result >> 16) characters[count++] = static_cast<WCHAR>(result >> 16);
  // A zero low word is no character: it must not be counted as one.
  if ((result & 0xFFFF) != 0 && count < capacity) characters[count++] = static_cast<WCHAR>(result & 0xFFFF);
  return count;
}

WCHAR qv_getRealCharacter(const void* data, std::int32_t isUnicode, std::uint32_t keycode, std::uint32_t modifiers) {
  // A private state keeps this lookup from disturbing a dead key the user has just typed.
  std::uint32_t state = 0;
  WCHAR chars[4];
  int n = qv_getDeadCharacter(data, isUnicode, keycode, modifiers, &state, chars, 4);
  if (n < 0) return 0;
  if (n == 0 && state != 0) {
    // A dead key: the space bar after it gives the accent on its own.
    n = qv_getDeadCharacter(data, isUnicode, kSpaceBar, 0, &state, chars, 4);
    if (n < 0) return 0;
    if (state != 0) ERR("this shouldn't happen!  Spacebar is supposed to clear the dead key!\n");
  }
  // Only the first character is returned, which is all that a slot in the character tables can
  // hold.
  return n > 0 ? chars[0] : 0;
}
