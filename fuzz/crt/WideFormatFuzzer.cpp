// Localised texts serve as wide formats: any format must stay inside the output
// buffer and never read past the arguments it was given.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "crt/codepage.h"
#include "crt/wide.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<char16_t> format(size / 2 + 1, 0);
  for (std::size_t i = 0; i + 1 < size; i += 2) format[i / 2] = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  char16_t out[64];
  crt::FormatWide(out, format.data(), 42, u"name", 2.5);
  crt::FormatWide(out, format.data());
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Any host name comes back from its code-page form unchanged.
  if (crt::CodePageToHost(crt::HostToCodePage(bytes)) != bytes) __builtin_trap();
  crt::CodePageToUtf8(bytes);
  return 0;
}
