/*
 * Checks the driver's exchange between the host's clipboard records and the Mac pasteboard, in
 * both directions. A test puts bytes in a host record, has the driver copy them out, then inspects
 * the pasteboard or asks for the data back, which lands in the record's hData32 block. The
 * pasteboard is one process-wide object, so what an earlier step declared stays there until
 * something declares again. Log lines are matched exactly, newline included.
 */
#include <cstring>
#include <string>

#include "PellarFixture.h"

namespace {

// The length comes from GlobalSize, not from a terminator, so embedded and trailing zeros stay in
// the result and a comparison also proves the block's exact size.
std::string Block(wine::HGLOBAL block) {
  const char* data = static_cast<const char*>(wine::GlobalLock(block));
  std::string bytes(data, wine::GlobalSize(block));
  wine::GlobalUnlock(block);
  return bytes;
}

class ClipboardTest : public pellar_test::DriverTest {
 protected:
  // Bound when GoogleTest constructs the fixture, before SetUp resets the host, so the pasteboard
  // object has to stay the same one across resets.
  mac::Pasteboard& board = mac::Pasteboard::general();
};

TEST_F(ClipboardTest, UnicodeTextStopsAtItsTerminatorAndComesBackTerminated) {
  // Twelve bytes are six UTF-16 units: a, b, c and three zeros. The copy ends at the first zero
  // unit, and the way back yields 8 bytes, three letters and one terminator.
  wine::testing::SetClipboardBytes(wine::CF_UNICODETEXT, std::string("a\0b\0c\0\0\0\0\0\0\0", 12));
  PELLAR_SetClipboardData(wine::CF_UNICODETEXT);
  EXPECT_EQ(board.stringForType(std::string(mac::NSStringPboardType)), u"abc");
  EXPECT_FALSE(PELLAR_IsSelectionOwner());
  ASSERT_TRUE(PELLAR_GetClipboardData(wine::CF_UNICODETEXT));
  const wine::ClipboardFormat* record = wine::CLIPBOARD_LookupFormat(wine::CF_UNICODETEXT);
  EXPECT_EQ(Block(record->hData32), std::string("a\0b\0c\0\0\0", 8));
  EXPECT_EQ(record->hData16, 0);
  EXPECT_TRUE(record->wDataPresent);
  EXPECT_EQ(wine::testing::DeletedRecords(), 1);  // the old data went first
  EXPECT_TRUE(wine::testing::LastDeleteChanged());
}

TEST_F(ClipboardTest, AnsiTextIsInTheCodePage) {
  // "Привет" in windows-1251, from a 16-bit block.
  const std::string text = "\xCF\xF0\xE8\xE2\xE5\xF2";
  wine::testing::SetClipboardBytes(wine::CF_TEXT, text + '\0', true);
  PELLAR_SetClipboardData(wine::CF_TEXT);
  EXPECT_EQ(board.stringForType(std::string(mac::NSStringPboardType)), u"\u041F\u0440\u0438\u0432\u0435\u0442");
  // Text another program put there comes back in the code page, terminated.
  board.declareTypes({std::string(mac::NSStringPboardType)}, nullptr);
  // Two Cyrillic letters, a space and "yes" take one byte each in the code page, which with the
  // terminator makes the 7 bytes expected below.
  board.setString(u"\u0434\u0430 yes", std::string(mac::NSStringPboardType));
  ASSERT_TRUE(PELLAR_GetClipboardData(wine::CF_TEXT));
  EXPECT_EQ(Block(wine::CLIPBOARD_LookupFormat(wine::CF_TEXT)->hData32), std::string("\xE4\xE0 yes\0", 7));
  ASSERT_TRUE(PELLAR_GetClipboardData(wine::CF_OEMTEXT));
  EXPECT_EQ(Block(wine::CLIPBOARD_LookupFormat(wine::CF_OEMTEXT)->hData32), std::string("\0", 1));
}

TEST_F(ClipboardTest, RegisteredPrivateAndGdiFormatsTravelAsBytes) {
  wine::testing::AddClipboardFormat(0xC101, "Fennicks Level");
  wine::testing::AddClipboardFormat(0xC102);  // no name: not exchanged
  wine::testing::AddClipboardFormat(0x210);
  wine::testing::AddClipboardFormat(0x301);
  const std::string bytes("\x01\x00\x02\x00", 4);
  for (UINT format : {0xC101u, 0x210u, 0x301u}) {
    wine::testing::SetClipboardBytes(format, bytes);
    PELLAR_SetClipboardData(format);
    EXPECT_TRUE(PELLAR_IsClipboardFormatAvailable(format)) << format;
    // Emptying the host's record first means that the bytes compared below can only have come from
    // the pasteboard.
    wine::testing::SetClipboardBytes(format, "");
    ASSERT_TRUE(PELLAR_GetClipboardData(format));
    EXPECT_EQ(Block(wine::CLIPBOARD_LookupFormat(format)->hData32), bytes);
  }
  EXPECT_EQ(board.types(), std::vector<std::string>{"Ombra_GDI_Object_Format"});
  wine::testing::SetClipboardBytes(0xC102, bytes);
  PELLAR_SetClipboardData(0xC102);
  EXPECT_FALSE(PELLAR_IsClipboardFormatAvailable(0xC102));
  for (UINT format : {wine::CF_BITMAP, wine::CF_DIB}) {
    wine::testing::SetClipboardBytes(format, bytes);
    PELLAR_SetClipboardData(format);
    EXPECT_FALSE(PELLAR_IsClipboardFormatAvailable(format));
    EXPECT_FALSE(PELLAR_GetClipboardData(format));
  }
  // The types are unchanged from before the refused copies, so a format that is not exchanged
  // leaves the earlier contents declared.
  EXPECT_EQ(board.types(), std::vector<std::string>{"Ombra_GDI_Object_Format"});
}

TEST_F(ClipboardTest, HostRecordProblemsAreLogged) {
  wine::DebugCapture log;
  // 0x250 was never added as a format, and the message prints it in decimal, 592. CF_TEXT below is
  // a known format whose record holds no data, which takes a different path and message.
  PELLAR_SetClipboardData(0x250);
  EXPECT_EQ(log.Count("unknown clipboard format <unknown_format> (592)\n", "PELLAR_SetClipboardData"), 1);
  PELLAR_SetClipboardData(wine::CF_TEXT);
  EXPECT_EQ(log.Count("no data to copy to the clipboard {wDataPresent = FALSE, hData32 = 0x00000000, hData16 = "
                      "0x00000000}\n",
                      "PELLAR_SetClipboardData"),
            1);
  EXPECT_FALSE(PELLAR_GetClipboardData(0x250));
  EXPECT_EQ(log.Count("unknown clipboard format!\n", "PELLAR_GetClipboardData"), 1);
  PELLAR_ReleaseClipboard();
  EXPECT_EQ(log.Count("NEVER called\n", "PELLAR_ReleaseClipboard"), 1);
  EXPECT_FALSE(PELLAR_GetClipboardData(wine::CF_TEXT));  // empty pasteboard
  EXPECT_EQ(PELLAR_RegisterClipboardFormat("x"), 1);
  EXPECT_STREQ(clip_getClipboardFormatName(0x8E), "CF_DSPENHMETAFILE");
  EXPECT_STREQ(clip_getClipboardFormatName(0xC000), "<unknown_registered_format>");
  EXPECT_STREQ(clip_getClipboardFormatName(0), "<none>");
  EXPECT_STREQ(clip_getClipboardFormatName(17), "CF_DIBV5");
}

TEST_F(ClipboardTest, OwnerIsOnlyHeldWhileDeclaring) {
  struct Spy : mac::PasteboardOwner {
    int lost = 0;
    void pasteboardChangedOwner(mac::Pasteboard&) override { ++lost; }
    void provideDataForType(mac::Pasteboard&, const std::string&) override {}
  } other;
  // This owner is a local object. The driver's copy below displaces it, and the count of exactly
  // one shows that it was told once, before it goes out of scope.
  board.declareTypes({"x"}, &other);
  wine::testing::SetClipboardBytes(wine::CF_TEXT, std::string("hi\0", 3));
  PELLAR_SetClipboardData(wine::CF_TEXT);
  EXPECT_EQ(other.lost, 1);
  EXPECT_FALSE(PELLAR_IsSelectionOwner());
  // A later program taking the pasteboard leaves this process's monitor unowned.
  board.declareTypes({"y"}, nullptr);
  EXPECT_FALSE(PELLAR_IsSelectionOwner());
}

}  // namespace
