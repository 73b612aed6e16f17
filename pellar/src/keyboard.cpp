// The keyboard layer: layout registry, per-key tables built from the Mac layout,
// and the ring of character messages that key presses leave for the host.
#include <cstring>

#include "pellar_private.h"
#include "wine/debug.h"
#include "wine/kernel.h"

// Keeps one heap-allocated KeyboardState, which holds the registered layouts, the tables of the
// language in use and a ring of character messages. qvk_setLanguage registers the layouts on first
// use, picks one and rebuilds the key, character and flag tables from it and from the Mac layout
// data. qvk_queueCharMessage then turns a key press into WM_CHAR or WM_DEADCHAR entries stamped
// with the time of the press, and qvk_getCharMessages takes them out again by that time. The
// translations between key codes and virtual keys load US English themselves if no language is
// set.
WINE_DEFAULT_DEBUG_CHANNEL(pellar);

// Null until qvk_init allocates it and again after qvk_destroy; qvk_initLang and
// qvk_addSameLayoutRecord use it without a test, so they need it set.
KeyboardState* g_kbState = nullptr;

namespace {

int initialized = 0;  // layouts registered; registration runs while this is below 1

constexpr std::uint32_t WM_CHAR = 0x102;
constexpr std::uint32_t WM_DEADCHAR = 0x103;

// Mac modifier state tried for dead keys -> the key flag bit it sets.
constexpr struct {
  std::uint32_t modifiers;
  std::uint16_t bit;
} kDeadKeyStates[] = {{0, 0x004},      {0x0400, 0x020}, {0x0200, 0x010}, {0x1000, 0x040}, {0x0800, 0x008},
                      {0x0100, 0x080}, {0x4000, 0x100}, {0x2000, 0x200}, {0x8000, 0x400}};

// One modifier set per character table, matching the choice in qvk_getModifiedCharTable: 0 is
// plain, 1 is either shift (0x0200 or 0x2000), 2 is either option key (0x0800 or 0x4000).
constexpr std::uint32_t kCharTableModifiers[kCharTableCount] = {0, 0x2200, 0x4800};

void DefaultKeyFlags(std::uint16_t* flags) {
  std::memset(flags, 0, 128 * sizeof *flags);
  for (int k : {0x36, 0x37, 0x3D, 0x3E, 0x47, 0x72, 0x73, 0x74, 0x75, 0x77, 0x79, 0x7B, 0x7C, 0x7D, 0x7E}) {
    flags[k] = kKeyExtended | kKeyNoCharacter;
  }
  // Keypad divide and enter are extended keys that still produce a character, so they do not get
  // kKeyNoCharacter. Keys in none of the three lists keep 0 and count as printable.
  for (int k : {0x4B, 0x4C}) flags[k] = kKeyExtended;
  for (int k : {0x0A, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3F, 0x40, 0x42, 0x44, 0x46, 0x48, 0x49, 0x4A, 0x4D, 0x4F,
                0x50, 0x5A, 0x5D, 0x5E, 0x5F, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x67, 0x69, 0x6A, 0x6B, 0x6D,
                0x6F, 0x71, 0x76, 0x78, 0x7A, 0x66, 0x68, 0x6C, 0x6E, 0x70, 0x7F}) {
    flags[k] = kKeyNoCharacter;
  }
}

KeyLayoutRecord* FindRegistered(std::int32_t langID) {
  for (int i = 0; i < g_kbState->layoutCount; ++i) {
    if (g_kbState->layouts[i]->langID == langID) return g_kbState->layouts[i];
  }
  return nullptr;
}

// Number of entries in the ring.
int Used(const KeyboardState& s) { return (s.writeIndex - s.readIndex + kQueueSize) % kQueueSize; }

// Loads US English when nothing is loaded, so that lookups always have a table.
void EnsureLayout() {
  if (g_kbState == nullptr || g_kbState->language == -1) qvk_setLanguage(0);
}

}  // namespace

void qvk_init() {
  if (initialized >= 1) return;
  if (g_kbState == nullptr) {
    g_kbState = static_cast<KeyboardState*>(
        wine::HeapAlloc(wine::GetProcessHeap(), wine::HEAP_ZERO_MEMORY, sizeof(KeyboardState)));
    // -1 stands for no language loaded. The zeroed field would equal the ID of US English, and
    // qvk_setLanguage(0) would then return before building any table.
    g_kbState->language = -1;
    qvk_addSameLayoutRecord(2, 29);  // British uses Canadian English
  }
  // The order matters: a layout such as French copies layout 29 in its Init, so Canadian English
  // has to be registered before it. Otherwise qvk_inheritMappingFrom would fall back to US English
  // and the layout would keep that wrong base.
  KeyLayoutRecord* (*const getters[])() = {
      qvk_getKeyLayout_QVK_LANG_EN_US,     qvk_getKeyLayout_QVK_LANG_EN_CAN,   qvk_getKeyLayout_QVK_LANG_FR_BEL,
      qvk_getKeyLayout_QVK_LANG_FRENCH,    qvk_getKeyLayout_QVK_LANG_GERMAN,   qvk_getKeyLayout_QVK_LANG_ITALIAN,
      qvk_getKeyLayout_QVK_LANG_SPANISH,   qvk_getKeyLayout_QVK_LANG_FR_CAN,   qvk_getKeyLayout_QVK_LANG_SWEDISH,
      qvk_getKeyLayout_QVK_LANG_PORTUGUESE, qvk_getKeyLayout_QVK_LANG_DANISH,  qvk_getKeyLayout_QVK_LANG_DVORAK,
      qvk_getKeyLayout_QVK_LANG_ROMANIAN,  qvk_getKeyLayout_QVK_LANG_WELSH,    qvk_getKeyLayout_QVK_LANG_FR_SWISS,
      qvk_getKeyLayout_QVK_LANG_SPANISH_ISO, qvk_getKeyLayout_QVK_LANG_ESTONIAN};
  for (auto getter : getters) initialized += qvk_initLang(getter());
}

void qvk_destroy() {
  PellarLock lock;
  if (g_kbState) wine::HeapFree(wine::GetProcessHeap(), 0, g_kbState);
  g_kbState = nullptr;
  // Back at 0, the counter lets the next qvk_init allocate a new state and register the layouts
  // again.
  initialized = 0;
}

BOOL qvk_initLang(KeyLayoutRecord* layout) {
  KeyboardState& s = *g_kbState;
  if (s.layoutCount >= QVK_LANG_COUNT) {
    ERR("!!!!! the key language table is full!  Increment the QVK_LANG_COUNT value to be at least %d "
        "{QVK_LANG_COUNT = %d}\n",
        s.layoutCount + 1, QVK_LANG_COUNT);
    return FALSE;
  }
  // The same init and mapping functions under a known ID mean the layout is being registered
  // again: its table is rebuilt in place and no second entry is made. Different functions under
  // that ID are refused.
  if (KeyLayoutRecord* existing = FindRegistered(layout->langID)) {
    if (existing->init == layout->init && existing->mapping == layout->mapping) {
      existing->init();
      return TRUE;
    }
    ERR("more than one different keyboard layout exists for the language ID %s (%d)\n",
        qvk_getLanguageName(layout->langID), layout->langID);
    return FALSE;
  }
  s.layouts[s.layoutCount++] = layout;
  // The result of init is not checked here: a layout that could not build its table stays
  // registered, and qvk_findKeyLayout tries it again on lookup.
  layout->init();
  return TRUE;
}

// Stores an alias that points straight at the end of any existing alias chain, because
// qvk_findKeyLayout follows a single link. With {2, 29} stored, adding (15, 2) moves final from 2
// to 29 and stores {15, 29}.
void qvk_addSameLayoutRecord(std::int32_t langID, std::int32_t usedLangID) {
  KeyboardState& s = *g_kbState;
  if (s.sameLayoutCount >= QVK_LANG_COUNT) {
    ERR("the matching layouts table is full!  Fix the value of QVK_LANG_COUNT\n");
    return;
  }
  std::int32_t final = usedLangID;
  bool recursive = false;
  for (int step = 0;; ++step) {
    // Arriving back at langID means a cycle: with {2, 29} stored, adding (29, 2) reaches 29 and is
    // refused. The step limit ends the walk even if the stored records themselves loop.
    if (final == langID || step >= QVK_LANG_COUNT) {
      recursive = true;
      break;
    }
    bool moved = false;
    for (int i = 0; i < s.sameLayoutCount; ++i) {
      if (s.sameLayouts[i].langID == final) {
        final = s.sameLayouts[i].usedLangID;
        moved = true;
        break;
      }
    }
    if (!moved) break;
  }
  if (recursive) {
    ERR("detected a recursively matching language ID trying to add this record {langID = %s, original = %s}\n",
        qvk_getLanguageName(langID), qvk_getLanguageName(usedLangID));
    return;
  }
  s.sameLayouts[s.sameLayoutCount++] = SameLayoutRecord{langID, final};
}

// A registered layout takes precedence over an alias for the same ID. One whose init fails again
// is logged but still returned, so a non-null result does not prove that its table is filled.
KeyLayoutRecord* qvk_findKeyLayout(std::int32_t langID, bool followSame) {
  if (g_kbState == nullptr) return nullptr;
  if (KeyLayoutRecord* layout = FindRegistered(langID)) {
    if (!layout->initialised) {
      layout->init();
      if (!layout->initialised) {
        ERR("hmmm... the keyboard layout for %s (%d) seemed to fail to initialize\n", qvk_getLanguageName(langID),
            langID);
      }
    }
    return layout;
  }
  if (followSame) {
    for (int i = 0; i < g_kbState->sameLayoutCount; ++i) {
      if (g_kbState->sameLayouts[i].langID == langID) {
        // Passing false limits the search to one alias, so this call cannot recurse further.
        return qvk_findKeyLayout(g_kbState->sameLayouts[i].usedLangID, false);
      }
    }
  }
  return nullptr;
}

BOOL qvk_inheritMappingFrom(std::int32_t langID, std::uint16_t* table) {
  // -1 is for a layout without a parent: it starts with every key unmapped.
  if (langID == -1) {
    for (int i = 0; i < 128; ++i) table[i] = kNoVK;
    return TRUE;
  }
  KeyLayoutRecord* parent = qvk_findKeyLayout(langID, true);
  if (parent == nullptr) {
    ERR("***** could not find the keyboard layout info for %s.  Trying to inherit from US English\n",
        qvk_getLanguageName(langID));
    parent = qvk_findKeyLayout(0, true);
    if (parent == nullptr) {
      ERR("***** could not find the US English layout!  Panic now.\n");
      return FALSE;
    }
  }
  // The child gets its own copy, so its overrides cannot change the parent's table.
  std::memcpy(table, parent->mapping(), 128 * sizeof *table);
  return TRUE;
}

bool qvk_buildLayoutTable(const char* layoutName, std::int32_t parent, std::uint16_t* table,
                          const KeyOverride* rows, std::size_t count) {
  if (!qvk_inheritMappingFrom(parent, table)) {
    ERR("could not load the parent layout mapping for %s {parent = %s}\n", layoutName, qvk_getLanguageName(parent));
    return false;
  }
  // Overrides must follow the copy, which would wipe them out. A later row for the same key wins,
  // and key codes must be below 128 because the index is not checked.
  for (std::size_t i = 0; i < count; ++i) table[rows[i].keycode] = rows[i].vk;
  return true;
}

void qvk_setLanguage(std::int32_t langID) {
  PellarLock lock;
  qvk_init();
  // Asking for the current language again changes nothing, so queued characters survive; a real
  // switch empties the ring further down.
  if (g_kbState == nullptr || g_kbState->language == langID) return;
  KeyboardState& s = *g_kbState;
  KeyLayoutRecord* layout = qvk_findKeyLayout(langID, true);
  if (layout == nullptr) layout = qvk_findKeyLayout(0, true);
  if (layout == nullptr) {
    ERR("uhhh... no US english keyboard layout???\n");
    return;
  }
  s.scancodeToVK = layout->mapping();
  if (layout->flags) {
    std::memcpy(s.keyFlags, layout->flags(), sizeof s.keyFlags);
  } else {
    DefaultKeyFlags(s.keyFlags);
  }
  for (auto& v : s.vkToScancode) v = kNoVK;
  for (int k = 0; k < 128; ++k) {
    std::uint16_t vk = s.scancodeToVK[k];
    // When several keys give the same virtual key, the lowest key code is kept. If 0x24 and 0x4C
    // both mapped to 0x0D, vkToScancode[0x0D] would stay 0x24.
    if (vk != kNoVK && vk < 256 && s.vkToScancode[vk] == kNoVK) s.vkToScancode[vk] = static_cast<std::uint16_t>(k);
  }

  std::int32_t isUnicode = 0;
  const void* data = nullptr;
  if (qv_getKeyboardLayoutInfo(langID, &isUnicode, &data)) {
    s.deadKeyState = 0;
  } else {
    // Loading goes on without layout data: the character tables then fill with 0 and the probe
    // below adds no dead-key bits, but the virtual-key tables are still usable.
    ERR_FROM("qvk_getLayoutPrivateData", "could not retrieve the keyboard layout information\n");
    data = nullptr;
    isUnicode = 0;
  }
  s.layoutData = data;
  s.layoutIsUnicode = isUnicode;

  for (int t = 0; t < kCharTableCount; ++t) {
    for (std::uint32_t k = 0; k < 128; ++k) {
      s.charTables[t][k] = qv_getRealCharacter(data, isUnicode, k, kCharTableModifiers[t]);
    }
  }
  for (const auto& state : kDeadKeyStates) {
    for (std::uint32_t k = 0; k < 128; ++k) {
      std::uint32_t dead = 0;
      WCHAR chars[4];
      // A press that gives no character but leaves a state behind is a dead key under these
      // modifiers. The state starts from 0 for each probe, so one key cannot affect the next.
      if (qv_getDeadCharacter(data, isUnicode, k, state.modifiers, &dead, chars, 4) == 0 && dead != 0) {
        s.keyFlags[k] |= state.bit;
      }
    }
  }
  std::memset(s.queue, 0, sizeof s.queue);
  s.readIndex = s.writeIndex = 0;
  // The requested ID is kept even if the US English table stood in for it, so the same request
  // returns early next time.
  s.language = langID;
}

void qvk_queueSingleMessage(std::uint32_t time, std::uint32_t message, std::uint16_t character) {
  PellarLock lock;
  if (g_kbState == nullptr) return;
  KeyboardState& s = *g_kbState;
  // The ring never fills its last slot (equal indices mean empty): make room by
  // dropping the whole run of the oldest key.
  if (Used(s) == kQueueSize - 1) {
    // Entries of one key press share a time, which is how the run is recognised. With 5, 5, 7 at
    // the front, both 5s go and 7 becomes the oldest; if the whole ring has one time, it ends up
    // empty.
    std::uint32_t oldest = s.queue[s.readIndex].time;
    while (s.readIndex != s.writeIndex && s.queue[s.readIndex].time == oldest) {
      s.readIndex = (s.readIndex + 1) % kQueueSize;
    }
  }
  s.queue[s.writeIndex] = QueuedCharMessage{message, time, character};
  s.writeIndex = (s.writeIndex + 1) % kQueueSize;
}

void qvk_queueRawCharMessage(std::uint32_t time, std::uint32_t message, std::uint16_t character) {
  qvk_queueSingleMessage(time, message, character);
}

void qvk_queueCharMessage(std::uint8_t keycode, std::uint32_t modifiers, std::uint32_t time) {
  // qvk_queueSingleMessage takes the lock again further down, so PellarLock has to allow nesting
  // on one thread.
  PellarLock lock;
  if (g_kbState == nullptr) {
    ERR("the keyboard system has been destroyed.  Ignoring this call\n");
    return;
  }
  KeyboardState& s = *g_kbState;
  // The flag only says that the key is dead under some modifier; the translation below decides for
  // the actual ones. A pending state also sends an ordinary key this way, because the accent has
  // to be combined with it.
  if (qvk_getKeyFlagState(kKeyDeadBits, keycode) != 0 || s.deadKeyState != 0) {
    WCHAR chars[255];
    int n = qv_getDeadCharacter(s.layoutData, s.layoutIsUnicode, keycode, modifiers, &s.deadKeyState, chars, 255);
    if (n < 0) {
      ERR("could not convert the key 0x%04x {modifiers = 0x%08x, timestamp = 0x%08x}\n", keycode, modifiers, time);
      return;
    }
    if (n == 0) {
      // With no character produced, a state left behind means a dead key. Its accent comes from
      // the character tables, where qv_getRealCharacter stored it, and is posted as WM_DEADCHAR.
      // Without a state there is nothing to post.
      if (s.deadKeyState != 0) {
        qvk_queueSingleMessage(time, WM_DEADCHAR,
                               qvk_getCharacterFromScancode(keycode, qvk_getModifiedCharTable(modifiers, keycode)));
      }
      return;
    }
    // One press can give several characters, such as an accent and a letter that do not combine.
    // The shared time lets qvk_getCharMessages return them together.
    for (int i = 0; i < n; ++i) qvk_queueSingleMessage(time, WM_CHAR, chars[i]);
    return;
  }
  if (qvk_isPrintableScancode(keycode)) {
    qvk_queueSingleMessage(time, WM_CHAR,
                           qvk_getCharacterFromScancode(keycode, qvk_getModifiedCharTable(modifiers, keycode)));
  }
}

// Returns 0 if nothing is delivered, 1 if the run for this time is finished and -1 if more of it
// waits. With three entries for one time and a capacity of 2, the first call copies two and
// returns -1, the second copies one and returns 1.
int qvk_getCharMessages(std::uint32_t time, UINT* messages, WCHAR* characters, UINT capacity, UINT* count) {
  PellarLock lock;
  if (count) *count = 0;
  if (g_kbState == nullptr || messages == nullptr || characters == nullptr || count == nullptr) return 0;
  KeyboardState& s = *g_kbState;
  if (s.readIndex == s.writeIndex || capacity == 0) return 0;
  int pos = s.readIndex;
  while (pos != s.writeIndex && s.queue[pos].time != time) pos = (pos + 1) % kQueueSize;
  if (pos == s.writeIndex) return 0;  // not there: the skipped entries stay
  UINT copied = 0;
  while (copied < capacity && pos != s.writeIndex && s.queue[pos].time == time) {
    messages[copied] = s.queue[pos].message;
    characters[copied] = s.queue[pos].character;
    ++copied;
    pos = (pos + 1) % kQueueSize;
  }
  // -1: the capacity stopped a run that goes on.
  const int result = (pos != s.writeIndex && s.queue[pos].time == time) ? -1 : 1;
  // This also discards older entries that were skipped on the way to this time, so callers should
  // ask for times in the order they were queued.
  s.readIndex = pos;
  *count = copied;
  if (s.readIndex == s.writeIndex) s.readIndex = s.writeIndex = 0;
  return result;
}

std::uint16_t qvk_getCharacterFromScancode(std::uint32_t keycode, int table) {
  if (keycode > 127 || g_kbState == nullptr || table < 0 || table >= kCharTableCount) return 0;
  return g_kbState->charTables[table][keycode];
}

std::uint16_t qvk_getKeyFlagState(std::uint16_t mask, std::uint32_t keycode) {
  if (keycode > 127 || g_kbState == nullptr) return 0;
  return g_kbState->keyFlags[keycode] & mask;
}

bool qvk_isAlphaVK(std::uint32_t vk) { return vk >= 0x41 && vk <= 0x5A; }

bool qvk_isAlphaScancode(std::uint32_t keycode) { return qvk_isAlphaVK(qvk_macScancodeToWinVK(keycode)); }

bool qvk_isPrintableScancode(std::uint32_t keycode) {
  if (keycode > 127 || g_kbState == nullptr) return false;
  return (g_kbState->keyFlags[keycode] & kKeyNoCharacter) == 0;
}

bool qvk_isPrintableVK(std::uint32_t vk) { return qvk_isPrintableScancode(qvk_winVKToMacScancode(vk)); }

// Option is tested first and so wins over shift, as no table covers both. Caps lock (0x0400) acts
// as shift for letters alone: a key mapped to 0x41 uses table 1, one mapped to 0x31 stays on table
// 0.
int qvk_getModifiedCharTable(std::uint32_t modifiers, std::uint32_t keycode) {
  if (modifiers & 0x4800) return 2;
  if ((modifiers & 0x2200) || ((modifiers & 0x0400) && qvk_isAlphaScancode(keycode))) return 1;
  return 0;
}

std::uint16_t qvk_macScancodeToWinVK(std::uint32_t keycode) {
  EnsureLayout();
  if (keycode > 127 || g_kbState == nullptr || g_kbState->scancodeToVK == nullptr) return 0xFFFF;
  return g_kbState->scancodeToVK[keycode];
}

std::uint16_t qvk_winVKToMacScancode(std::uint32_t vk) {
  EnsureLayout();
  if (vk > 255 || g_kbState == nullptr) return 0xFFFF;
  return g_kbState->vkToScancode[vk];
}

std::uint16_t qvk_getCharacterFromVK(std::uint32_t vk, int table) {
  std::uint16_t keycode = qvk_winVKToMacScancode(vk);
  // The 0xFFFF that marks a failed lookup is above 127 and so ends up as character 0.
  return keycode > 127 ? 0 : qvk_getCharacterFromScancode(keycode, table);
}

// Builds the high-byte modifier bits that the character lookups expect. Left shift with caps lock,
// 0x2001, becomes 0x0600; the two meta keys share the one bit 0x0100.
std::uint32_t qvk_mapSDLModToMacMod(std::uint32_t sdlMod) {
  std::uint32_t mac = 0;
  if (sdlMod & 0x0001) mac |= 0x0200;
  if (sdlMod & 0x0002) mac |= 0x2000;
  if (sdlMod & 0x0040) mac |= 0x1000;
  if (sdlMod & 0x0080) mac |= 0x8000;
  if (sdlMod & 0x0100) mac |= 0x0800;
  if (sdlMod & 0x0200) mac |= 0x4000;
  if (sdlMod & 0x0C00) mac |= 0x0100;
  if (sdlMod & 0x2000) mac |= 0x0400;
  return mac;
}

const char* qvk_getLanguageName(std::int32_t langID) {
  static constexpr struct {
    std::int32_t id;
    const char* name;
  } kNames[] = {
      {0, "QVK_LANG_EN_US"},           {1, "QVK_LANG_FRENCH"},           {2, "QVK_LANG_BRITISH"},
      {3, "QVK_LANG_GERMAN"},          {4, "QVK_LANG_ITALIAN"},          {6, "QVK_LANG_FR_BEL"},
      {7, "QVK_LANG_SWEDISH_PRO"},     {8, "QVK_LANG_SPANISH"},          {9, "QVK_LANG_DANISH"},
      {10, "QVK_LANG_PORTUGUESE"},     {12, "QVK_LANG_NORWEGIAN"},       {15, "QVK_LANG_AUSTRALIAN"},
      {17, "QVK_LANG_FINNISH"},        {18, "QVK_LANG_FR_SWISS"},        {19, "QVK_LANG_GER_SWISS"},
      {26, "QVK_LANG_DUTCH"},          {29, "QVK_LANG_EN_CAN"},          {71, "QVK_LANG_BRAZILIAN"},
      {80, "QVK_LANG_FR_CAN"},         {87, "QVK_LANG_SPANISH_ISO"},     {92, "QVK_LANG_AUSTRIAN"},
      {223, "QVK_LANG_ITALIAN_PRO"},   {224, "QVK_LANG_SWEDISH"},        {16300, "QVK_LANG_DVORAK"},
      {30764, "QVK_LANG_ESTONIAN"},    {-1, "QVK_LANG_NONE"},            {-12, "QVK_LANG_NORWEGIAN_EXT"},
      {-13, "QVK_LANG_NORWEGIAN_SAMI"}, {-15, "QVK_LANG_SWEDISH_SAMI"},  {-17, "QVK_LANG_FINNISH_EXT"},
      {-18, "QVK_LANG_FINNISH_SAMI"},  {-21, "QVK_LANG_ICELANDIC"},      {-38, "QVK_LANG_ROMANIAN_STD"},
      {-39, "QVK_LANG_ROMANIAN"},      {-51, "QVK_LANG_MAORI"},          {-501, "QVK_LANG_MALTESE"},
      {-790, "QVK_LANG_WELSH"},        {-18944, "QVK_LANG_GREEK"},       {-18945, "QVK_LANG_GREEK_POLYTONIC"},
      {-19501, "QVK_LANG_KAZAKH"},
  };
  for (const auto& n : kNames) {
    if (n.id == langID) return n.name;
  }
  return "<unknown language>";
}

const char* qvk_getKeyName(std::uint32_t keycode) {
  // The index is the Mac key code, so the unknown entries must stay: QVK_UNKNOWN_0A keeps QVK_B at
  // 0x0B.
  static constexpr const char* kKeyNames[128] = {
      "QVK_A", "QVK_S", "QVK_D", "QVK_F", "QVK_H", "QVK_G", "QVK_Z", "QVK_X", "QVK_C", "QVK_V",
      "QVK_UNKNOWN_0A", "QVK_B", "QVK_Q", "QVK_W", "QVK_E", "QVK_R", "QVK_Y", "QVK_T", "QVK_1", "QVK_2",
      "QVK_3", "QVK_4", "QVK_6", "QVK_5", "QVK_EQUALS", "QVK_9", "QVK_7", "QVK_MINUS", "QVK_8", "QVK_0",
      "QVK_RIGHTBRACKET", "QVK_O", "QVK_U", "QVK_LEFTBRACKET", "QVK_I", "QVK_P", "QVK_RETURN", "QVK_L", "QVK_J",
      "QVK_QUOTE", "QVK_K", "QVK_SEMICOLON", "QVK_BACKSLASH", "QVK_COMMA", "QVK_SLASH", "QVK_N", "QVK_M",
      "QVK_PERIOD", "QVK_TAB", "QVK_SPACE", "QVK_BACKQUOTE", "QVK_BACKSPACE", "QVK_IBOOK_ENTER", "QVK_ESCAPE",
      "QVK_RMETA", "QVK_LMETA", "QVK_LSHIFT", "QVK_CAPSLOCK", "QVK_LALT", "QVK_LCTRL", "QVK_RSHIFT", "QVK_RALT",
      "QVK_RCTRL", "QVK_UNKNOWN_3F", "QVK_UNKNOWN_40", "QVK_KP_PERIOD", "QVK_UNKNOWN_42", "QVK_KP_MULTIPLY",
      "QVK_UNKNOWN_44", "QVK_KP_PLUS", "QVK_UNKNOWN_46", "QVK_NUMLOCK", "QVK_UNKNOWN_48", "QVK_UNKNOWN_49",
      "QVK_UNKNOWN_4A", "QVK_KP_DIVIDE", "QVK_KP_ENTER", "QVK_UNKNOWN_4D", "QVK_KP_MINUS", "QVK_UNKNOWN_4F",
      "QVK_UNKNOWN_50", "QVK_KP_EQUALS", "QVK_KP0", "QVK_KP1", "QVK_KP2", "QVK_KP3", "QVK_KP4", "QVK_KP5",
      "QVK_KP6", "QVK_KP7", "QVK_UNKNOWN_5A", "QVK_KP8", "QVK_KP9", "QVK_UNKNOWN_5D", "QVK_UNKNOWN_5E",
      "QVK_UNKNOWN_5F", "QVK_F5", "QVK_F6", "QVK_F7", "QVK_F3", "QVK_F8", "QVK_F9", "QVK_UNKNOWN_66", "QVK_F11",
      "QVK_UNKNOWN_68", "QVK_F13", "QVK_F16", "QVK_F14", "QVK_UNKNOWN_6C", "QVK_F10", "QVK_UNKNOWN_6E",
      "QVK_F12", "QVK_UNKNOWN_70", "QVK_F15", "QVK_INSERT", "QVK_HOME", "QVK_PAGEUP", "QVK_DELETE", "QVK_F4",
      "QVK_END", "QVK_F2", "QVK_PAGEDOWN", "QVK_F1", "QVK_LEFT", "QVK_RIGHT", "QVK_DOWN", "QVK_UP", "QVK_POWER",
  };
  return keycode < 128 ? kKeyNames[keycode] : "<unknown key>";
}

void PELLAR_initialize_keyboard() {
  // The table uses signed 16-bit IDs: 65497 becomes -39, the Romanian layout.
  std::int32_t id = static_cast<std::int16_t>(qv_getCurrentKeyLayoutID());
  PELLAR_fill_scancode_table();
  qvk_setLanguage(id);
  // A held key repeats after 500 ms and then every 30 ms.
  SDL_EnableKeyRepeat(500, 30);
}

void PELLAR_deinitialize_keyboard() { qvk_destroy(); }
