/*
 * Builds, queries and frees the tree of XML nodes, and decides which names are valid. Nodes and
 * attributes are appended in order and looked up by a linear search from the front, so the first
 * match wins. Numbers are kept as text: the typed setters format and go through SetAttribute, the
 * typed getters parse on each call.
 */
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "XmlNodeImpl.h"
#include "crt/codepage.h"

namespace Utility {

// XmlNode's destructor is protected and not virtual, so the delete has to go through the
// implementing class.
void XmlNodeDeleter::operator()(XmlNode* node) const { delete Impl(node); }

// Deep documents from outside must not exhaust the stack: tear down with a work list.
XmlNodeImpl::~XmlNodeImpl() {
  std::vector<std::unique_ptr<XmlNodeImpl>> pending = std::move(children_);
  while (!pending.empty()) {
    std::unique_ptr<XmlNodeImpl> node = std::move(pending.back());
    pending.pop_back();
    for (auto& child : node->children_) pending.push_back(std::move(child));
    // The moves leave null pointers behind. Without the clear, this node's own destructor would
    // take them into its work list and dereference them.
    node->children_.clear();
  }
}

XmlNode* XmlNodeImpl::FindChild(const char* name) const {
  if (!name) return nullptr;
  for (XmlNodeImpl* c = FirstChild(); c; c = c->next_)
    if (c->name_ == name) return c;
  return nullptr;
}

XmlNodeImpl* XmlNodeImpl::AppendChild(std::unique_ptr<XmlNodeImpl> child) {
  XmlNodeImpl* raw = child.get();
  // The old last child must be linked before the push, while back() is still that child.
  if (!children_.empty()) children_.back()->next_ = raw;
  children_.push_back(std::move(child));
  return raw;
}

XmlNode* XmlNodeImpl::AddChild(const char* name) {
  if (!IsValidXmlName(name)) return nullptr;
  return AppendChild(std::make_unique<XmlNodeImpl>(name));
}

const XmlAttribute* XmlNodeImpl::FindAttribute(std::string_view name) const {
  for (const XmlAttribute& a : attributes_)
    if (a.name == name) return &a;
  return nullptr;
}

// Does not look for an existing attribute of this name. The reference holds only until the next
// append, which may move the vector's elements.
XmlAttribute& XmlNodeImpl::AppendAttribute(std::string_view name) {
  attributes_.push_back(XmlAttribute{std::string(name), std::nullopt});
  return attributes_.back();
}

// The text belongs to the attribute, so the pointer must not be kept across a later change to the
// node's attributes.
const char* XmlNodeImpl::GetAttribute(const char* name, const char* def) const {
  const XmlAttribute* a = name ? FindAttribute(name) : nullptr;
  if (!a) return def;
  return a->value ? a->value->c_str() : "";
}

// atoi as the Windows runtime does it: leading blanks, a sign, digits; out of
// range values saturate instead of being undefined.
int XmlNodeImpl::GetAttributeInt(const char* name, int def) const {
  const XmlAttribute* a = name ? FindAttribute(name) : nullptr;
  if (!a) return def;
  if (!a->value) return 0;
  // Parsing stops at the first character that is no digit: "12px" gives 12, and "abc" gives 0, not
  // the default. strtoll saturates too, so longer numbers still reach the clamps below:
  // "3000000000" gives INT_MAX.
  long long v = std::strtoll(a->value->c_str(), nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

float XmlNodeImpl::GetAttributeFloat(const char* name, float def) const {
  const XmlAttribute* a = name ? FindAttribute(name) : nullptr;
  if (!a) return def;
  if (!a->value) return 0.0f;
  return static_cast<float>(std::atof(a->value->c_str()));
}

void XmlNodeImpl::SetAttribute(const char* name, const char* value) {
  // An invalid name is ignored without a report.
  if (!IsValidXmlName(name)) return;
  XmlAttribute* a = const_cast<XmlAttribute*>(FindAttribute(name));
  if (!a) a = &AppendAttribute(name);
  if (value)
    a->value = std::string(value);
  else
    a->value.reset();
}

void XmlNodeImpl::SetAttributeInt(const char* name, int value) {
  char text[16];
  // The longest int, -2147483648, takes 11 characters, so the conversion always fits and leaves
  // room for the terminator.
  auto [end, ec] = std::to_chars(text, text + sizeof text - 1, value);
  *end = '\0';
  SetAttribute(name, text);
}

// "%f" of FLT_MAX is 46 characters; the buffer holds any float in full.
void XmlNodeImpl::SetAttributeFloat(const char* name, float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
  SetAttribute(name, text);
}

}  // namespace Utility

// Every character of windows-1251 in the Cyrillic block is a letter.
bool IsXmlNameLetter(unsigned char c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  const char16_t wide = crt::CodePageToWide(c);
  return wide >= 0x0400 && wide <= 0x04FF;
}

bool IsValidXmlName(const char* name) {
  auto letter = [](unsigned char c) { return IsXmlNameLetter(c) || c == '_'; };
  // An empty name fails here, as its terminator is no letter.
  if (!name || !letter(static_cast<unsigned char>(name[0]))) return false;
  for (const char* p = name + 1; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (!letter(c) && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

Utility::XmlNode* CreateXmlRoot(Utility::XmlRoot& root, const char* name) {
  // The old tree goes first, so the name must not point into it.
  root.reset();
  if (!IsValidXmlName(name)) return nullptr;
  root.reset(new Utility::XmlNodeImpl(name));
  return root.get();
}
