// XML documents of settings, level lists and profiles: elements and attributes
// only, parsed tolerantly and written in one fixed layout.
#pragma once
#include <cstddef>
#include <memory>

namespace KEngine {
class KString;
}

namespace Utility {

class XmlNode {
 public:
  virtual const char* GetName() const = 0;
  virtual XmlNode* GetFirstChild() const = 0;
  virtual XmlNode* GetNextSibling() const = 0;
  // First child of exactly this name (case-sensitive); null for a null name.
  virtual XmlNode* FindChild(const char* name) const = 0;
  // New last child; null when the name is not a valid XML name.
  virtual XmlNode* AddChild(const char* name) = 0;
  // "" for an attribute without a value, the default for a missing one.
  virtual const char* GetAttribute(const char* name, const char* def) const = 0;
  virtual int GetAttributeInt(const char* name, int def) const = 0;
  virtual float GetAttributeFloat(const char* name, float def) const = 0;
  // Creates the attribute at the end when missing; a null value clears it.
  virtual void SetAttribute(const char* name, const char* value) = 0;
  virtual void SetAttributeInt(const char* name, int value) = 0;
  virtual void SetAttributeFloat(const char* name, float value) = 0;

 protected:
  ~XmlNode() = default;  // nodes are freed through their root (XmlRoot)
};

struct XmlNodeDeleter {
  void operator()(XmlNode* node) const;
};

// A document: its root node, owned by the caller.
using XmlRoot = std::unique_ptr<XmlNode, XmlNodeDeleter>;

}  // namespace Utility

// A letter of the system code page (windows-1251: ASCII and Cyrillic letters),
// so that element names made from player names round-trip.
bool IsXmlNameLetter(unsigned char c);
// A letter or "_" first, then letters, digits and "_".
bool IsValidXmlName(const char* name);

// Replaces the root with the first element of the text. length > 0 bounds the
// text, otherwise it runs to its terminator. False for null text or bad syntax.
bool ParseXml(Utility::XmlRoot& root, const char* text, std::ptrdiff_t length);

// Replaces the root with a new empty element; null (and no root) for an invalid name.
Utility::XmlNode* CreateXmlRoot(Utility::XmlRoot& root, const char* name);

// Reads a whole file (loose file first, then pak member) and parses it.
bool LoadXmlFile(Utility::XmlRoot& root, const KEngine::KString& path);

// Writes the declaration and the tree with CR LF line ends (an empty file for a
// null root). The old file is replaced only once the new one is completely on
// disk; any failure leaves it untouched and gives false (empty path: lastError 1).
bool SaveXmlFile(const KEngine::KString& path, const Utility::XmlNode* root);
