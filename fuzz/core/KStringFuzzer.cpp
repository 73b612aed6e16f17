// Drives a few strings through a byte-coded sequence of operations and checks
// them against std::string; exercises copy-on-write sharing and arena reuse.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kengine/core/KString.h"

using KEngine::KString;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  KString s[3];
  std::string model[3];
  for (std::size_t i = 0; i + 2 < size; i += 3) {
    // Doubling operations would otherwise grow without bound.
    if (model[0].size() + model[1].size() + model[2].size() > 100000) break;
    int a = data[i + 1] % 3, b = data[i + 2] % 3;
    char text[2] = {static_cast<char>(data[i + 2] | 1), 0};
    switch (data[i] % 7) {
      case 0: s[a].Append(text), model[a] += text; break;
      case 1: s[a].Append(s[b]), model[a] += model[b]; break;
      case 2: s[a] = s[b], model[a] = model[b]; break;
      case 3: s[a] = KString::Concat(s[a], s[b]), model[a] += model[b]; break;
      case 4: {
        std::uint32_t n = data[i + 2] % (s[a].Length() + 1);
        s[a].Resize(n);
        if (!s[a].IsNull()) model[a].resize(n);
        break;
      }
      case 5: s[a].AssignCStr(s[b].c_str() + (s[b].Length() ? 1 : 0)), model[a] = model[b].empty() ? "" : model[b].substr(1); break;
      case 6: s[a].Format("%s|%s", s[a].c_str(), s[b].c_str()), model[a] = model[a] + "|" + model[b]; break;
    }
    if (std::string(s[a].c_str()) != model[a]) std::abort();
    if (KString::Equals(s[a], s[b]) != (model[a] == model[b])) std::abort();
  }
  return 0;
}
