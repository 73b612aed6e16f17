// The fixed layout of saved documents: two blanks of indentation per level, up to
// three attributes on the tag's line, four or more one per line, and empty lines
// around elements that have children.
#include "XmlWriter.h"

#include <string_view>
#include <vector>

#include "XmlNodeImpl.h"

namespace {

constexpr const char* kEol = "\r\n";  // saved documents use Windows line ends

using Utility::XmlNodeImpl;

void Indent(std::string& out, int depth) { out.append(static_cast<std::size_t>(depth) * 2, ' '); }

// Values are escaped so that any text, quotation marks included, reads back unchanged.
void AppendEscaped(std::string& out, std::string_view value) {
  for (char c : value) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
}

void AppendValue(std::string& out, const Utility::XmlAttribute& a) {
  out += '"';
  if (a.value) AppendEscaped(out, *a.value);
  out += '"';
}

void WriteStartTag(std::string& out, const XmlNodeImpl& node, int depth) {
  Indent(out, depth);
  out += '<';
  out += node.Name();
  const auto& attrs = node.Attributes();
  if (attrs.empty()) return;
  if (attrs.size() <= 3) {
    out += ' ';
    for (const auto& a : attrs) {
      out += a.name;
      out += '=';
      AppendValue(out, a);
      out += ' ';
    }
    return;
  }
  out += kEol;
  for (const auto& a : attrs) {
    Indent(out, depth + 1);
    out += a.name;
    out += " = ";
    AppendValue(out, a);
    out += kEol;
  }
  Indent(out, depth);
}

bool AnyChildHasChildren(const XmlNodeImpl& node) {
  for (const XmlNodeImpl* c = node.FirstChild(); c; c = c->Next())
    if (c->HasChildren()) return true;
  return false;
}

// Depth-first without recursion: each frame is an element whose children are
// being written, with the child to write next.
void WriteTree(std::string& out, const XmlNodeImpl& root) {
  struct Frame {
    const XmlNodeImpl* node;
    const XmlNodeImpl* nextChild;
    bool gap;  // some child has children: an empty line inside the element's tags
  };
  std::vector<Frame> stack;
  const XmlNodeImpl* node = &root;
  bool hasPrevious = false;
  for (;;) {
    const int depth = static_cast<int>(stack.size());
    if (node->HasChildren() && hasPrevious) out += kEol;
    WriteStartTag(out, *node, depth);
    if (!node->HasChildren()) {
      out += "/>";
      out += kEol;
    } else {
      out += '>';
      out += kEol;
      const bool gap = AnyChildHasChildren(*node);
      if (gap) out += kEol;
      stack.push_back({node, node->FirstChild(), gap});
    }
    // Close every element whose children are all written, then go on with the next child.
    node = nullptr;
    while (!stack.empty()) {
      Frame& top = stack.back();
      if (top.nextChild) {
        node = top.nextChild;
        hasPrevious = node != top.node->FirstChild();
        top.nextChild = node->Next();
        break;
      }
      const Frame done = top;
      stack.pop_back();
      if (done.gap) out += kEol;
      Indent(out, static_cast<int>(stack.size()));
      out += "</";
      out += done.node->Name();
      out += '>';
      out += kEol;
      if (done.node->Next() && !done.node->Next()->HasChildren()) out += kEol;
    }
    if (!node) return;
  }
}

}  // namespace

std::string FormatXmlDocument(const Utility::XmlNode* root) {
  std::string out;
  if (!root) return out;
  out += "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n\r\n";
  WriteTree(out, *Utility::Impl(root));
  return out;
}
