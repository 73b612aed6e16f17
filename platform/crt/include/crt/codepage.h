// The system code page, windows-1251, from a table of our own: the narrow text of
// the system is in this code page, whatever the machine's locale is.
#pragma once
#include <string>
#include <string_view>

namespace crt {

char16_t CodePageToWide(unsigned char c);
// '?' for characters the code page cannot hold.
char WideToCodePage(char16_t c);
// Folds upper-case letters of the code page (Latin and Cyrillic) to lower case.
unsigned char CodePageToLower(unsigned char c);

std::u16string CodePageToWide(std::string_view text);
std::string WideToCodePage(std::u16string_view text);
// Host names (bytes, mostly UTF-8) in the system's narrow text, without loss,
// so that a name the system hands back reaches the same host file: each
// character the code page holds is its byte; every other byte of the name
// (letters the code page lacks, bytes that are not UTF-8, and the backslash, which the
// system reads as a separator) is kHostByteEscape and two lower-case hex
// digits. 0x98 is the one byte windows-1251 leaves unassigned, so no text of
// the code page needs it; a host U+0098 is escaped like any other.
inline constexpr unsigned char kHostByteEscape = 0x98;
std::string HostToCodePage(std::string_view host);
// The inverse: escapes give back their bytes, every other byte is its
// character in UTF-8. A 0x98 that starts no escape is U+0098.
std::string CodePageToHost(std::string_view text);
// Text for a person on this host, always valid UTF-8: as CodePageToHost, with
// each byte that is not part of UTF-8 shown as U+FFFD.
std::string CodePageToUtf8(std::string_view text);
// Names compared as the file system compares them: letters without regard to
// case, escaped bytes exactly.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace crt
