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
// For the host's file names, which are UTF-8. Invalid or unmappable sequences
// become '?'.
std::string CodePageToUtf8(std::string_view text);
std::string Utf8ToCodePage(std::string_view text);

}  // namespace crt
