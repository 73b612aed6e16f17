// The one implementation of Utility::XmlNode, shared by the parser and the writer.
#pragma once
#include "kengine/xml/Xml.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Utility {

struct XmlAttribute {
  std::string name;
  std::optional<std::string> value;  // empty optional: present without a value
};

// A node owns its children through children_, while next_ repeats their order as a chain, so
// siblings can be walked without the parent. AppendChild keeps the two in step; adding to
// children_ in another way would break the chain.
class XmlNodeImpl final : public XmlNode {
 public:
  explicit XmlNodeImpl(std::string_view name) : name_(name) {}
  ~XmlNodeImpl();
  XmlNodeImpl(const XmlNodeImpl&) = delete;
  XmlNodeImpl& operator=(const XmlNodeImpl&) = delete;

  const char* GetName() const override { return name_.c_str(); }
  XmlNode* GetFirstChild() const override { return FirstChild(); }
  XmlNode* GetNextSibling() const override { return next_; }
  XmlNode* FindChild(const char* name) const override;
  XmlNode* AddChild(const char* name) override;
  const char* GetAttribute(const char* name, const char* def) const override;
  int GetAttributeInt(const char* name, int def) const override;
  float GetAttributeFloat(const char* name, float def) const override;
  void SetAttribute(const char* name, const char* value) override;
  void SetAttributeInt(const char* name, int value) override;
  void SetAttributeFloat(const char* name, float value) override;

  const std::string& Name() const { return name_; }
  XmlNodeImpl* FirstChild() const { return children_.empty() ? nullptr : children_.front().get(); }
  XmlNodeImpl* Next() const { return next_; }
  bool HasChildren() const { return !children_.empty(); }
  const std::vector<XmlAttribute>& Attributes() const { return attributes_; }
  const XmlAttribute* FindAttribute(std::string_view name) const;
  // Neither this nor AppendChild checks names; SetAttribute and AddChild do that before calling
  // them.
  XmlAttribute& AppendAttribute(std::string_view name);
  XmlNodeImpl* AppendChild(std::unique_ptr<XmlNodeImpl> child);

 private:
  std::string name_;
  // Null for the last child and for a root.
  XmlNodeImpl* next_ = nullptr;  // the following sibling, owned by the parent
  std::vector<XmlAttribute> attributes_;
  // Held by pointer so that nodes stay at their address when the vector grows; next_ and the
  // pointers given to callers depend on that.
  std::vector<std::unique_ptr<XmlNodeImpl>> children_;
};

// The cast is unchecked and relies on XmlNodeImpl being the only class behind XmlNode. Null stays
// null.
inline XmlNodeImpl* Impl(XmlNode* node) { return static_cast<XmlNodeImpl*>(node); }
inline const XmlNodeImpl* Impl(const XmlNode* node) { return static_cast<const XmlNodeImpl*>(node); }

}  // namespace Utility
