/*
 * Checks how Mac keys become Windows virtual keys and characters. Selecting a layout with
 * qvk_setLanguage fills the tables in g_kbState, which the lookups, the key naming and the
 * translation functions then read. Typed keys go through those tables into a ring of character
 * messages, each tagged with its key, and PELLAR_GetCharMessages takes them out by tag. A test
 * must therefore choose its layout before it queues or translates anything, and fetch tags in the
 * order they were queued, since a fetch also discards what lies before its tag.
 */
#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include "PellarFixture.h"

namespace {

constexpr UINT WM_CHAR = 0x102;
constexpr UINT WM_DEADCHAR = 0x103;

using Table = std::map<int, int>;  // Mac key code -> VK; missing codes have none (255)

// The US table, written out key by key.
Table UsTable() {
  Table t;
  // The virtual key of a letter is its uppercase ASCII code. The codes below follow the alphabet,
  // so key code 0x00 gives 0x41 for A and 0x0B gives 0x42 for B.
  const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const int letterCodes[26] = {0x00, 0x0B, 0x08, 0x02, 0x0E, 0x03, 0x05, 0x04, 0x22, 0x26, 0x28, 0x25, 0x2E,
                               0x2D, 0x1F, 0x23, 0x0C, 0x0F, 0x01, 0x11, 0x20, 0x09, 0x0D, 0x07, 0x10, 0x06};
  for (int i = 0; i < 26; ++i) t[letterCodes[i]] = letters[i];
  // The index is the digit itself: 0x1D is the 0 key and 0x12 the 1 key.
  const int digitCodes[10] = {0x1D, 0x12, 0x13, 0x14, 0x15, 0x17, 0x16, 0x1A, 0x1C, 0x19};
  for (int i = 0; i < 10; ++i) t[digitCodes[i]] = '0' + i;
  // Pairs of Mac key code and virtual key. Some virtual keys occur twice, such as 0x0D for 0x24
  // and 0x4C or 0xBB for 0x18 and 0x51, so the table cannot simply be turned round.
  const int rows[][2] = {
      {0x18, 0xBB}, {0x1B, 0xBD}, {0x1E, 0xDD}, {0x21, 0xDB}, {0x27, 0xDE}, {0x29, 0xBA}, {0x2A, 0xDC},
      {0x2B, 0xBC}, {0x2C, 0xBF}, {0x2F, 0xBE}, {0x32, 0xC0}, {0x24, 0x0D}, {0x30, 0x09}, {0x31, 0x20},
      {0x33, 0x08}, {0x35, 0x1B}, {0x36, 0x5D}, {0x37, 0x5B}, {0x38, 0xA0}, {0x39, 0x14}, {0x3A, 0xA4},
      {0x3B, 0xA2}, {0x3C, 0xA1}, {0x3D, 0xA5}, {0x3E, 0xA3}, {0x41, 0x6E}, {0x43, 0x6A}, {0x45, 0x6B},
      {0x47, 0x90}, {0x4B, 0x6F}, {0x4C, 0x0D}, {0x4E, 0x6D}, {0x51, 0xBB}, {0x52, 0x60}, {0x53, 0x61},
      {0x54, 0x62}, {0x55, 0x63}, {0x56, 0x64}, {0x57, 0x65}, {0x58, 0x66}, {0x59, 0x67}, {0x5B, 0x68},
      {0x5C, 0x69}, {0x7A, 0x70}, {0x78, 0x71}, {0x63, 0x72}, {0x76, 0x73}, {0x60, 0x74}, {0x61, 0x75},
      {0x62, 0x76}, {0x64, 0x77}, {0x65, 0x78}, {0x6D, 0x79}, {0x67, 0x7A}, {0x6F, 0x7B}, {0x69, 0x2C},
      {0x6B, 0x91}, {0x71, 0x7E}, {0x6A, 0x7F}, {0x72, 0x2D}, {0x73, 0x24}, {0x74, 0x21}, {0x75, 0x2E},
      {0x77, 0x23}, {0x79, 0x22}, {0x7B, 0x25}, {0x7C, 0x27}, {0x7D, 0x28}, {0x7E, 0x26}};
  for (const auto& r : rows) t[r[0]] = r[1];
  return t;
}

// Takes the base table by value, so the caller's copy stays as it was. A row replaces the entry
// for its key code or adds a new one.
Table With(Table t, std::initializer_list<std::pair<int, int>> rows) {
  for (auto [k, v] : rows) t[k] = v;
  return t;
}

class KeyboardTest : public pellar_test::DriverTest {};

TEST_F(KeyboardTest, EveryLayoutMapsEveryKeyCode) {
  const Table us = UsTable();
  // Expected tables are written as differences from the US one, so a key code that is not listed
  // must keep its US meaning. These rows serve layouts 4 and 8.
  const Table italianRows = With(us, {{0x18, 0xDD}, {0x1B, 0xDB}, {0x1E, 0xBB}, {0x21, 0xBA}, {0x29, 0xC0},
                                      {0x2A, 0xBF}, {0x2C, 0xBD}, {0x32, 0xDC}});
  // Shared by layouts 224 and 9.
  const Table swedishRows = With(us, {{0x18, 0xDB}, {0x1B, 0xBB}, {0x1E, 0xBA}, {0x21, 0xDD}, {0x29, 0xC0},
                                      {0x2A, 0xBF}, {0x2C, 0xBD}, {0x32, 0xDC}});
  const std::vector<std::pair<int, Table>> layouts = {
      {0, us},
      {29, us},
      {2, us},   // British uses Canadian English
      {12, us},  // any other layout falls back to US English
      {6, With(us, {{0x00, 0x51}, {0x06, 0x57}, {0x0C, 0x41}, {0x0D, 0x5A}, {0x18, 0xBD}, {0x1B, 0xDB},
                    {0x1E, 0xBA}, {0x21, 0xDD}, {0x27, 0xC0}, {0x29, 0x4D}, {0x2B, 0xBE}, {0x2C, 0xBB},
                    {0x2E, 0xBC}, {0x2F, 0xBF}, {0x32, 0xDE}})},
      {1, With(us, {{0x00, 0x51}, {0x06, 0x57}, {0x0C, 0x41}, {0x0D, 0x5A}, {0x1B, 0xDB}, {0x1E, 0xBA},
                    {0x21, 0xDD}, {0x27, 0xC0}, {0x29, 0x4D}, {0x2B, 0xBE}, {0x2C, 0xDF}, {0x2E, 0xBC},
                    {0x2F, 0xBF}, {0x32, 0xDE}})},
      {3, With(us, {{0x06, 0x59}, {0x10, 0x5A}, {0x18, 0xDD}, {0x1B, 0xDB}, {0x1E, 0xBB}, {0x21, 0xBA},
                    {0x29, 0xC0}, {0x2A, 0xBF}, {0x2C, 0xBD}, {0x32, 0xDC}})},
      {4, italianRows},
      {8, italianRows},
      {80, With(us, {{0x27, 0xC0}, {0x32, 0xDE}})},
      {224, swedishRows},
      {10, With(us, {{0x18, 0xDD}, {0x1B, 0xDB}, {0x1E, 0xBA}, {0x21, 0xBB}, {0x29, 0xC0}, {0x2A, 0xBF},
                     {0x2C, 0xBD}, {0x32, 0xDC}})},
      {9, swedishRows},
      {16300, With(us, {{0x01, 0x4F}, {0x02, 0x45}, {0x03, 0x55}, {0x04, 0x44}, {0x05, 0x49}, {0x06, 0xBA},
                        {0x07, 0x51}, {0x08, 0x4A}, {0x09, 0x4B}, {0x0B, 0x58}, {0x0C, 0xDE}, {0x0D, 0xBC},
                        {0x0E, 0xBE}, {0x0F, 0x50}, {0x10, 0x46}, {0x11, 0x59}, {0x18, 0xDD}, {0x1B, 0xDB},
                        {0x1E, 0xBB}, {0x1F, 0x52}, {0x20, 0x47}, {0x21, 0xBF}, {0x22, 0x43}, {0x23, 0x4C},
                        {0x25, 0x4E}, {0x26, 0x48}, {0x27, 0xBD}, {0x28, 0x54}, {0x29, 0x53}, {0x2B, 0x57},
                        {0x2C, 0x5A}, {0x2D, 0x42}, {0x2F, 0x56}})},
      {-39, With(us, {{0x06, 0x59}, {0x10, 0x5A}})},
      {-790, With(us, {{0x27, 0xC0}, {0x2A, 0xDE}, {0x32, 0xDF}})},
      {18, With(us, {{0x06, 0x59}, {0x10, 0x5A}, {0x18, 0xDD}, {0x1B, 0xDB}, {0x1E, 0xC0}, {0x21, 0xBA},
                     {0x27, 0xDC}, {0x29, 0xDE}, {0x2A, 0xDF}, {0x2C, 0xBD}, {0x32, 0xBF}})},
      {87, With(us, {{0x18, 0xDB}, {0x1B, 0xBD}, {0x1E, 0xBA}, {0x21, 0xDD}, {0x29, 0xC0}, {0x2A, 0xBF},
                     {0x2C, 0xDF}, {0x32, 0xDC}})},
      {30764, With(us, {{0x1E, 0xDB}, {0x21, 0xC0}, {0x27, 0xBF}, {0x2C, 0xDD}, {0x32, 0xDE}})},
  };
  wine::DebugCapture quiet;  // layouts without fake Mac data log that they have no characters
  for (const auto& [id, table] : layouts) {
    qvk_setLanguage(id);
    // The state keeps the id that was asked for, even for 2 and 12, whose keys come from another
    // layout.
    ASSERT_EQ(g_kbState->language, id);
    // Walking all 128 key codes, not just those in the table, also catches a mapping that should
    // not be there: a code missing from the table must give 255.
    for (int k = 0; k < 128; ++k) {
      auto it = table.find(k);
      EXPECT_EQ(qvk_macScancodeToWinVK(k), it == table.end() ? 255 : it->second)
          << qvk_getLanguageName(id) << " key " << qvk_getKeyName(k);
    }
    EXPECT_EQ(qvk_macScancodeToWinVK(0x0A), 255);
    EXPECT_EQ(qvk_macScancodeToWinVK(0x34), 255);
    // 255 means a valid key code with no virtual key; 0xFFFF means the code itself is out of
    // range.
    EXPECT_EQ(qvk_macScancodeToWinVK(128), 0xFFFF);
  }
  // Nineteen ids were selected, but 2 and 12 borrow an existing layout, which leaves 17.
  EXPECT_EQ(g_kbState->layoutCount, 17);
}

TEST_F(KeyboardTest, ReverseTableTakesTheLowestKeyCode) {
  // Return (0x24) and keypad Enter (0x4C) are both VK 0x0D.
  EXPECT_EQ(qvk_winVKToMacScancode(0x0D), 0x24);
  EXPECT_EQ(qvk_winVKToMacScancode(0x41), 0x00);
  // The reverse lookup draws the same line as the forward one: 255 for a virtual key without a Mac
  // key, 0xFFFF for a number beyond the table.
  EXPECT_EQ(qvk_winVKToMacScancode(0xE0), 255);
  EXPECT_EQ(qvk_winVKToMacScancode(256), 0xFFFF);
}

TEST_F(KeyboardTest, CharacterTablesAndDeadKeyFlagsComeFromTheMacLayout) {
  // The second argument picks the character table: 0 is plain, 1 is Shift and 2 is Option.
  EXPECT_EQ(qvk_getCharacterFromScancode(0x00, 0), u'a');
  EXPECT_EQ(qvk_getCharacterFromScancode(0x00, 1), u'A');
  EXPECT_EQ(qvk_getCharacterFromScancode(0x00, 2), u'\u00E5');
  EXPECT_EQ(qvk_getCharacterFromScancode(0x12, 1), u'!');
  // US Option+e is a dead acute: its Option table entry is the spacing accent.
  EXPECT_EQ(qvk_getCharacterFromScancode(0x0E, 2), u'\u00B4');
  // Each modifier state has its own bit, so a key can be dead under Option and ordinary otherwise.
  // The A key, dead under no state, gives 0.
  EXPECT_EQ(qvk_getKeyFlagState(kKeyDeadBits, 0x0E), 0x008 | 0x100);  // left and right Option
  EXPECT_EQ(qvk_getKeyFlagState(kKeyDeadBits, 0x00), 0);

  // Changing the layout replaces the character tables too: A and Q trade places, and the digit row
  // gives accented letters without Shift.
  qvk_setLanguage(1);
  EXPECT_EQ(qvk_getCharacterFromScancode(0x0C, 0), u'a');
  EXPECT_EQ(qvk_getCharacterFromScancode(0x00, 0), u'q');
  EXPECT_EQ(qvk_getCharacterFromScancode(0x13, 0), u'\u00E9');
  EXPECT_EQ(qvk_getCharacterFromScancode(0x21, 0), u'^');
  EXPECT_EQ(qvk_getCharacterFromScancode(0x21, 1), u'\u00A8');
  // The fake French layout has no Option layer on this key, so it is dead under
  // all nine modifier states.
  EXPECT_EQ(qvk_getKeyFlagState(kKeyDeadBits, 0x21), 0x7FC);
  // The flag lookup works as a mask: it returns those of the requested bits that are set for the
  // key. Here 0x38 is Shift and 0x7E the Up arrow.
  EXPECT_EQ(qvk_getKeyFlagState(kKeyNoCharacter, 0x38), kKeyNoCharacter);
  EXPECT_EQ(qvk_getKeyFlagState(kKeyExtended, 0x7E), kKeyExtended);

  // A layout without Mac data still maps keys but gives no characters.
  wine::DebugCapture log;
  qvk_setLanguage(29);
  EXPECT_EQ(log.Count("could not retrieve the keyboard layout information\n", "qvk_getLayoutPrivateData"), 1);
  // The characters of the French layout must not linger after the switch, so the answer is 0
  // rather than its u'q'.
  EXPECT_EQ(qvk_getCharacterFromScancode(0x00, 0), 0);
  EXPECT_EQ(qvk_macScancodeToWinVK(0x00), 0x41);
}

// One answer of PELLAR_GetCharMessages. The result is 1 when the whole run of a tag was handed
// out, -1 when the buffers were too small and entries remain, and 0 when the tag has nothing
// waiting.
struct CharRun {
  int result;
  std::vector<UINT> messages;
  std::u16string chars;
};

CharRun Fetch(DWORD tag, UINT capacity = 16) {
  std::vector<UINT> messages(capacity + 1, 0xDEAD);
  std::u16string chars(capacity + 1, u'#');
  // The count starts above the default capacity of 16, so a call that leaves it unwritten fails
  // the check below.
  UINT count = 99;
  CharRun r;
  r.result = PELLAR_GetCharMessages(tag, messages.data(), chars.data(), capacity, &count);
  EXPECT_LE(count, capacity);
  r.messages.assign(messages.begin(), messages.begin() + count);
  r.chars = chars.substr(0, count);
  return r;
}

TEST_F(KeyboardTest, FrenchDeadKeysQueueDeadCharThenTheAccentedLetter) {
  qvk_setLanguage(1);
  // The last argument is the tag, here one number per key press. A dead key queues its accent as
  // WM_DEADCHAR under its own tag and changes what the next key produces.
  qvk_queueCharMessage(0x21, 0, 10);  // ^ (dead)
  qvk_queueCharMessage(0x0E, 0, 11);  // e
  qvk_queueCharMessage(0x21, mac::shiftKey, 12);  // diaeresis (dead, shifted)
  qvk_queueCharMessage(0x20, 0, 13);  // u
  qvk_queueCharMessage(0x21, 0, 14);  // ^ (dead)
  qvk_queueCharMessage(0x0B, 0, 15);  // b does not combine
  qvk_queueCharMessage(0x21, 0, 16);
  qvk_queueCharMessage(0x31, 0, 17);  // space gives the accent alone
  EXPECT_EQ(Fetch(10).messages, std::vector<UINT>{WM_DEADCHAR});
  EXPECT_EQ(Fetch(10).result, 0);  // already taken
  CharRun e = Fetch(11);
  EXPECT_EQ(e.chars, u"\u00EA");
  EXPECT_EQ(Fetch(12).chars, u"\u00A8");
  EXPECT_EQ(Fetch(13).chars, u"\u00FC");
  EXPECT_EQ(Fetch(14).chars, u"^");
  CharRun b = Fetch(15);
  EXPECT_EQ(b.result, 1);
  EXPECT_EQ(b.messages, (std::vector<UINT>{WM_CHAR, WM_CHAR}));
  // The pending accent is not lost: it comes out as a character of its own before the b, both
  // under the tag of the b.
  EXPECT_EQ(b.chars, u"^b");
  Fetch(16);
  EXPECT_EQ(Fetch(17).chars, u"^");
  // This holds only because the fetch of tag 17 took the last entry; a ring with entries left
  // keeps its indices.
  EXPECT_EQ(g_kbState->readIndex, 0);  // emptied ring starts over
  EXPECT_EQ(g_kbState->writeIndex, 0);
}

TEST_F(KeyboardTest, KchrLayoutTranslatesWithoutCountingAZero) {
  const void* data = nullptr;
  std::int32_t unicode = 1;
  // The German layout comes in the older KCHR form, reported by unicode being 0. The call must
  // overwrite the 1 set before it.
  ASSERT_TRUE(qv_getKeyboardLayoutInfo(3, &unicode, &data));
  EXPECT_EQ(unicode, 0);
  WCHAR chars[8] = {};
  // The dead-key state is carried from call to call through this variable, so the calls below
  // depend on their order.
  std::uint32_t state = 0;
  EXPECT_EQ(qv_getDeadCharacter(data, unicode, 0x0B, 0, &state, chars, 8), 1);  // one key, one character
  EXPECT_EQ(chars[0], u'b');
  // A dead key yields no character; the accent is held in state instead.
  EXPECT_EQ(qv_getDeadCharacter(data, unicode, 0x18, 0, &state, chars, 8), 0);  // dead acute
  EXPECT_NE(state, 0u);
  // B does not combine, so the accent and the letter come out together as two characters and the
  // state returns to 0. After the next dead key, e does combine and gives one.
  EXPECT_EQ(qv_getDeadCharacter(data, unicode, 0x0B, 0, &state, chars, 8), 2);
  EXPECT_EQ(chars[0], u'\u00B4');
  EXPECT_EQ(chars[1], u'b');
  EXPECT_EQ(state, 0u);
  EXPECT_EQ(qv_getDeadCharacter(data, unicode, 0x18, 0, &state, chars, 8), 0);
  EXPECT_EQ(qv_getDeadCharacter(data, unicode, 0x0E, 0, &state, chars, 8), 1);
  EXPECT_EQ(chars[0], u'\u00E9');
  // This lookup takes no state and returns a dead key's spacing accent at once.
  EXPECT_EQ(qv_getRealCharacter(data, unicode, 0x18, 0), u'\u00B4');
  EXPECT_EQ(qv_getRealCharacter(data, unicode, 0x18, mac::shiftKey), u'`');
  // The German layout loaded as a whole.
  qvk_setLanguage(3);
  EXPECT_EQ(qvk_getCharacterFromScancode(0x06, 0), u'y');
  EXPECT_EQ(qvk_getCharacterFromScancode(0x29, 1), u'\u00D6');
}

TEST_F(KeyboardTest, MissingLayoutDataAndLayoutFailures) {
  std::uint32_t state = 0;
  WCHAR chars[4];
  // Missing layout data and a buffer of no capacity both give -1, which stays distinct from the 0
  // of a dead key.
  EXPECT_EQ(qv_getDeadCharacter(nullptr, 1, 0, 0, &state, chars, 4), -1);
  EXPECT_EQ(qv_getDeadCharacter(g_kbState->layoutData, 1, 0, 0, &state, chars, 0), -1);
  EXPECT_EQ(qv_getRealCharacter(nullptr, 1, 0, 0), 0);
  wine::DebugCapture log;
  std::int32_t unicode = 7;
  // Both outputs start with something in them, so the checks below prove that a failed call clears
  // them.
  const void* data = &unicode;
  EXPECT_FALSE(qv_getKeyboardLayoutInfo(12, &unicode, &data));
  EXPECT_EQ(unicode, 0);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(log.Count("could not retrieve the keyboard layout for language 12\n", "qv_getKeyboardLayoutInfo"), 1);
  mac::testing::SetKeyboardLayoutKind(0, 5);
  EXPECT_FALSE(qv_getKeyboardLayoutInfo(0, &unicode, &data));
  EXPECT_EQ(log.Count("unexpected keyboard layout kind {kind = 5}\n", "qv_getKeyboardLayoutInfo"), 1);
  mac::testing::FailCurrentKeyboardLayout(true);
  // When the current layout cannot be read, the id falls back to 0, the US layout.
  EXPECT_EQ(qv_getCurrentKeyLayoutID(), 0);
  EXPECT_EQ(log.Count("could not retrieve the current keyboard layout\n", "qv_getCurrentKeyLayoutID"), 1);
  EXPECT_LE(mac::testing::TSMDocumentsMade(), 1);  // made once per process
}

TEST_F(KeyboardTest, AttachLoadsTheMacsCurrentLayout) {
  // The keyboard state already exists when the test begins. Detaching frees it, so the attach
  // below has to build it again and ask the Mac for its layout.
  PELLAR_Init(nullptr, DLL_PROCESS_DETACH, nullptr);
  EXPECT_EQ(g_kbState, nullptr);
  mac::testing::SetCurrentKeyboardLayout(1);
  ASSERT_TRUE(PELLAR_Init(nullptr, DLL_PROCESS_ATTACH, nullptr));
  EXPECT_EQ(g_kbState->language, 1);
  // 0x51 is Q, which the French layout has where the US one has A.
  EXPECT_EQ(qvk_macScancodeToWinVK(0x00), 0x51);
}

TEST_F(KeyboardTest, SameLayoutRecordsRefuseCycles) {
  wine::DebugCapture log;
  // Layout 2 stands for 29, so letting 29 stand for 2 would send a lookup round in circles. The
  // record is refused and logged.
  qvk_addSameLayoutRecord(29, 2);  // 2 already uses 29
  EXPECT_EQ(log.Count("detected a recursively matching language ID trying to add this record {langID = "
                      "QVK_LANG_EN_CAN, original = QVK_LANG_BRITISH}\n",
                      "qvk_addSameLayoutRecord"),
            1);
  // A chain without a loop is accepted and followed to its end: 15 leads to 2, and 2 to 29. With
  // false as the second argument the lookup does not follow such records and finds nothing for 15.
  qvk_addSameLayoutRecord(15, 2);  // Australian -> British -> Canadian English
  EXPECT_EQ(qvk_findKeyLayout(15, true)->langID, 29);
  EXPECT_EQ(qvk_findKeyLayout(15, false), nullptr);
}

TEST_F(KeyboardTest, RingHandsOutRunsByTagAndCapacity) {
  qvk_queueSingleMessage(5, WM_CHAR, 'x');
  qvk_queueSingleMessage(6, WM_CHAR, 'y');
  qvk_queueSingleMessage(6, WM_CHAR, 'z');
  // Asking for an unknown tag must not move the read position, or waiting entries would be lost.
  const int before = g_kbState->readIndex;
  EXPECT_EQ(Fetch(99).result, 0);
  EXPECT_EQ(g_kbState->readIndex, before);  // untouched
  // Two entries carry tag 6 but only one fits. The result is -1 and the second entry stays for the
  // next call, which returns 1.
  CharRun first = Fetch(6, 1);
  EXPECT_EQ(first.result, -1);
  EXPECT_EQ(first.chars, u"y");
  CharRun second = Fetch(6, 1);
  EXPECT_EQ(second.result, 1);
  EXPECT_EQ(second.chars, u"z");
  EXPECT_EQ(Fetch(5).result, 0);  // skipped over by the fetch of tag 6
  UINT count = 7;
  // With no capacity the buffers may be null; the call returns 0 and still writes the count.
  EXPECT_EQ(PELLAR_GetCharMessages(6, nullptr, nullptr, 0, &count), 0);
  EXPECT_EQ(count, 0u);
}

TEST_F(KeyboardTest, AFullRingDropsTheOldestKeysWholeRun) {
  // Tag 1 has two entries and the loop adds 253 more, tags 100 to 352 with one each.
  qvk_queueSingleMessage(1, WM_CHAR, 'a');
  qvk_queueSingleMessage(1, WM_CHAR, 'b');
  for (int i = 0; i < 253; ++i) qvk_queueSingleMessage(100 + i, WM_CHAR, 'c');
  // 255 entries in use: the next one pushes out both entries of tag 1.
  qvk_queueSingleMessage(999, WM_CHAR, 'd');
  // One free place would have been enough, but half a key's messages must not stay behind, so both
  // entries of tag 1 went. Tag 100, the next oldest, is untouched.
  EXPECT_EQ(Fetch(1).result, 0);
  EXPECT_EQ(Fetch(100).chars, u"c");
  EXPECT_EQ(Fetch(999).chars, u"d");
}

TEST_F(KeyboardTest, RingSurvivesAWriterAndAReaderThread) {
  // The GUI thread queues keys while the host's thread takes them: every run that
  // comes out must be whole and carry its own key's characters.
  constexpr int kKeys = 20000;
  // Atomic because the reader polls it without taking the lock.
  std::atomic<int> written{0};
  std::thread writer([&] {
    for (int t = 1; t <= kKeys; ++t) {
      // One key's messages go in under one hold of the lock, as a key event's do.
      PellarLock lock;
      qvk_queueSingleMessage(t, WM_CHAR, static_cast<std::uint16_t>(t));
      qvk_queueSingleMessage(t, WM_DEADCHAR, static_cast<std::uint16_t>(t));
      // Set only after both messages are in, so the reader takes a key as written when its run is
      // complete.
      written = t;
    }
  });
  int received = 0;
  bool consistent = true;
  for (int t = 1; t <= kKeys && consistent; ++t) {
    UINT messages[4];
    WCHAR chars[4];
    UINT count = 0;
    int result = 0;
    // A key that the writer has left far behind may have been pushed out.
    while ((result = PELLAR_GetCharMessages(t, messages, chars, 4, &count)) == 0 && written < t + 100 &&
           written < kKeys) {
      // The reader waits here while its key has not appeared, the writer is less than 100 keys
      // ahead and keys are still to come. Without those limits it would wait forever for a key
      // pushed out of the ring.
      std::this_thread::yield();
    }
    // A key pushed out before it could be read is not an error; only the runs that do arrive are
    // checked.
    if (result == 0) continue;
    ++received;
    // A whole run is exactly two messages in the order they were queued. With t at most 20000,
    // each key's character is distinct, so a message from another key would be noticed.
    consistent = result == 1 && count == 2 && messages[0] == WM_CHAR && messages[1] == WM_DEADCHAR &&
                 chars[0] == static_cast<WCHAR>(t) && chars[1] == static_cast<WCHAR>(t);
  }
  writer.join();
  EXPECT_TRUE(consistent);
  // At least one key must have got through, or the consistency check would have had nothing to
  // judge.
  EXPECT_GT(received, 0);
  EXPECT_GE(g_kbState->readIndex, 0);
  EXPECT_LT(g_kbState->readIndex, kQueueSize);
  EXPECT_LT(g_kbState->writeIndex, kQueueSize);
}

TEST_F(KeyboardTest, MapVirtualKeyAndKeyNames) {
  // The second argument chooses the direction: 1 goes from scan code to virtual key, 0 from
  // virtual key to scan code and 2 from virtual key to character. Here 3 gives 0.
  EXPECT_EQ(PELLAR_MapVirtualKey(0x1C, 1), 0x0D);
  EXPECT_EQ(PELLAR_MapVirtualKey(0x0D, 0), 0x1C);
  EXPECT_EQ(PELLAR_MapVirtualKey(0x41, 2), 'A');
  EXPECT_EQ(PELLAR_MapVirtualKey(0x26, 2), 'N');  // Up (E0 48) names its keypad twin "Num 8"
  EXPECT_EQ(PELLAR_MapVirtualKey(0xE8, 2), 0);
  EXPECT_EQ(PELLAR_MapVirtualKey(0x300, 1), 0);
  EXPECT_EQ(PELLAR_MapVirtualKey(0x41, 3), 0);

  char name[32];
  // The scan code sits in bits 16 to 23 and bit 24 marks an extended key. Without that bit, the
  // same scan code 0x48 is the keypad's "Num 8".
  const LONG up = (0x48 << 16) | (1 << 24);
  EXPECT_EQ(PELLAR_GetKeyNameText(up, name, sizeof name), 2);
  EXPECT_STREQ(name, "Up");
  EXPECT_EQ(PELLAR_GetKeyNameText(0x48 << 16, name, sizeof name), 5);
  EXPECT_STREQ(name, "Num 8");
  // Room for five holds four characters and the terminator; the returned length leaves the
  // terminator out.
  EXPECT_EQ(PELLAR_GetKeyNameText(0x0E << 16, name, 5), 4);
  EXPECT_STREQ(name, "Back");
  // A size of 0 must leave the buffer alone, so the q survives. A size of 1 has room for the
  // terminator alone and gives an empty string.
  name[0] = 'q';
  EXPECT_EQ(PELLAR_GetKeyNameText(up, name, 0), 0);
  EXPECT_EQ(name[0], 'q');
  EXPECT_EQ(PELLAR_GetKeyNameText(up, name, 1), 0);
  EXPECT_STREQ(name, "");
}

TEST_F(KeyboardTest, ToUnicodeGivesTheWholeCharacter) {
  qvk_setLanguage(1);
  BYTE keys[256] = {};
  WCHAR out[4] = {};
  // French: the key of VK '2' gives e acute, which the code page would turn into
  // another letter if only its low byte were kept.
  EXPECT_EQ(PELLAR_ToUnicode('2', 0, keys, out, 4, 0), 1);
  EXPECT_EQ(out[0], u'\u00E9');
  // The high bit of a key's byte means it is held down, while the low bit, used for caps lock
  // below, means it is switched on.
  keys[0xA1] = 0x80;  // right shift
  EXPECT_EQ(PELLAR_ToUnicode('2', 0, keys, out, 4, 0), 1);
  EXPECT_EQ(out[0], u'2');
  keys[0xA1] = 0;
  keys[0x14] = 1;  // caps lock shifts letters only
  EXPECT_EQ(PELLAR_ToUnicode('Q', 0, keys, out, 4, 0), 1);
  EXPECT_EQ(out[0], u'Q');
  EXPECT_EQ(PELLAR_ToUnicode('2', 0, keys, out, 4, 0), 1);
  EXPECT_EQ(out[0], u'\u00E9');
  // Without room for a character the result is 0, although the key has one.
  EXPECT_EQ(PELLAR_ToUnicode('Q', 0, keys, out, 0, 0), 0);
  EXPECT_EQ(PELLAR_ToUnicode(0xA0, 0, keys, out, 4, 0), 0);  // shift has no character
  EXPECT_EQ(PELLAR_ToUnicode(0xE8, 0, keys, out, 4, 0), 0);  // no key
  EXPECT_EQ(PELLAR_VkKeyScan('a'), 0);

  BYTE state[256] = {};
  PELLAR_InitKeyboard(state);
  EXPECT_EQ(state[0x14], 0);
  // The caps lock byte follows the Mac's modifier state at the time of the call: 0 before the lock
  // is set, 1 after.
  mac::testing::SetKeyModifiers(mac::alphaLock);
  PELLAR_InitKeyboard(state);
  EXPECT_EQ(state[0x14], 1);
}

TEST_F(KeyboardTest, NamesAndModifierMapping) {
  EXPECT_STREQ(qvk_getKeyName(0x4C), "QVK_KP_ENTER");
  EXPECT_STREQ(qvk_getKeyName(0x3F), "QVK_UNKNOWN_3F");
  EXPECT_STREQ(qvk_getKeyName(200), "<unknown key>");
  EXPECT_STREQ(qvk_getLanguageName(-19501), "QVK_LANG_KAZAKH");
  EXPECT_STREQ(qvk_getLanguageName(5), "<unknown language>");
  // Shift and Command lose their side, while right Control and right Option keep theirs.
  EXPECT_EQ(qvk_mapSDLModToMacMod(KMOD_LSHIFT | KMOD_RCTRL | KMOD_RALT | KMOD_LMETA | KMOD_CAPS),
            mac::shiftKey | mac::rightControlKey | mac::rightOptionKey | mac::cmdKey | mac::alphaLock);
  // Option wins over Shift and selects table 2.
  EXPECT_EQ(qvk_getModifiedCharTable(mac::rightOptionKey | mac::shiftKey, 0x00), 2);
  // Caps lock selects the Shift table for a letter but leaves a digit key, here 0x12, on the plain
  // one.
  EXPECT_EQ(qvk_getModifiedCharTable(mac::alphaLock, 0x00), 1);
  EXPECT_EQ(qvk_getModifiedCharTable(mac::alphaLock, 0x12), 0);
}

}  // namespace
