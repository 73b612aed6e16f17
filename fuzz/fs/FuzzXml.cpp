// Parses hostile text; whatever parses must be written and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "XmlNodeImpl.h"
#include "XmlWriter.h"
#include "kengine/xml/Xml.h"

namespace {

// Attributes are compared by position, so their order counts as well as their names and values.
bool SameTree(const Utility::XmlNode* a, const Utility::XmlNode* b) {
  if (!a || !b) return a == b;
  const auto* ia = Utility::Impl(a);
  const auto* ib = Utility::Impl(b);
  if (ia->Name() != ib->Name() || ia->Attributes().size() != ib->Attributes().size()) return false;
  for (std::size_t i = 0; i < ia->Attributes().size(); ++i) {
    const auto& x = ia->Attributes()[i];
    const auto& y = ib->Attributes()[i];
    // An absent value equals an empty one, because the writer puts out "" for both and the parser
    // reads that back as an empty string.
    if (x.name != y.name || x.value.value_or("") != y.value.value_or("")) return false;
  }
  const Utility::XmlNode* ca = a->GetFirstChild();
  const Utility::XmlNode* cb = b->GetFirstChild();
  for (; ca && cb; ca = ca->GetNextSibling(), cb = cb->GetNextSibling())
    if (!SameTree(ca, cb)) return false;
  // The loop stops when either list runs out; only if both did are the two pointers null and
  // equal.
  return ca == cb;
}

// Counts levels below the node: 0 without children, 2 for a root whose child has a child.
int Depth(const Utility::XmlNode* n) {
  int d = 0;
  for (const Utility::XmlNode* c = n->GetFirstChild(); c; c = c->GetNextSibling()) {
    int k = Depth(c) + 1;
    if (k > d) d = k;
  }
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // ParseXml takes length 0 to mean zero-terminated text, which the fuzzer's bytes need not be.
  if (size == 0) return 0;
  Utility::XmlRoot root;
  if (!ParseXml(root, reinterpret_cast<const char*>(data), static_cast<std::ptrdiff_t>(size))) return 0;
  if (Depth(root.get()) > 500) return 0;  // the comparison below recurses
  const std::string text = FormatXmlDocument(root.get());
  Utility::XmlRoot again;
  if (!ParseXml(again, text.data(), static_cast<std::ptrdiff_t>(text.size())) || !SameTree(root.get(), again.get()))
    std::abort();
  return 0;
}
