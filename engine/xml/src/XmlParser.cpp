// A tolerant parser for elements and attributes. Text between tags, declarations,
// processing instructions and comments are skipped; the first element is the
// root. A tag that is none of these is malformed.
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "XmlNodeImpl.h"

namespace {

using Utility::XmlNodeImpl;

enum class TokenKind { Name, Number, String, Other };

struct Token {
  TokenKind kind;
  std::string_view text;  // a string token without its quotation marks

  bool Is(char c) const { return kind == TokenKind::Other && text.size() == 1 && text[0] == c; }
};

bool IsLetter(unsigned char c) { return IsXmlNameLetter(c); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
// Letters, digits and punctuation of the C locale and the code page's letters;
// everything else separates.
bool IsVisible(unsigned char c) { return (c > 0x20 && c < 0x7F) || IsLetter(c); }

class XmlLexer {
 public:
  explicit XmlLexer(std::string_view text) : text_(text) {}

  // False at the end of the text or inside an unterminated string.
  bool Next(Token& token) {
    while (pos_ < text_.size() && !IsVisible(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    if (pos_ >= text_.size()) return false;
    const std::size_t start = pos_;
    const unsigned char c = static_cast<unsigned char>(text_[pos_]);
    if (IsLetter(c) || c == '_') {
      while (++pos_ < text_.size()) {
        unsigned char d = static_cast<unsigned char>(text_[pos_]);
        if (!IsLetter(d) && !IsDigit(d) && d != '_') break;
      }
      token = {TokenKind::Name, text_.substr(start, pos_ - start)};
    } else if (IsDigit(c)) {
      while (++pos_ < text_.size() && IsDigit(static_cast<unsigned char>(text_[pos_]))) {
      }
      token = {TokenKind::Number, text_.substr(start, pos_ - start)};
    } else if (c == '"' || c == '\'') {
      const std::size_t close = text_.find(static_cast<char>(c), start + 1);
      if (close == std::string_view::npos) return false;
      token = {TokenKind::String, text_.substr(start + 1, close - start - 1)};
      pos_ = close + 1;
    } else {
      ++pos_;
      token = {TokenKind::Other, text_.substr(start, 1)};
    }
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// The four entities the writer produces; any other reference stays as written.
std::string DecodeEntities(std::string_view raw) {
  static constexpr struct {
    std::string_view entity;
    char c;
  } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size();) {
    bool decoded = false;
    if (raw[i] == '&') {
      for (const auto& e : kEntities) {
        if (raw.substr(i, e.entity.size()) == e.entity) {
          out.push_back(e.c);
          i += e.entity.size();
          decoded = true;
          break;
        }
      }
    }
    if (!decoded) out.push_back(raw[i++]);
  }
  return out;
}

// Reads the attributes after an element's name. Returns false on a syntax error;
// otherwise `open` tells whether children follow (">") or the element is empty ("/>").
bool ParseAttributes(XmlLexer& lex, XmlNodeImpl& element, bool& open) {
  // Names seen on this element, as views into the text. Past a handful a set
  // keeps the duplicate check linear for elements with very many attributes.
  constexpr std::size_t kLinearLimit = 16;
  std::vector<std::string_view> names;
  std::unordered_set<std::string_view> nameSet;
  Token t;
  for (;;) {
    if (!lex.Next(t)) return false;
    if (t.kind == TokenKind::Name) {
      const std::string_view name = t.text;
      if (names.size() < kLinearLimit) {
        for (std::string_view seen : names)
          if (seen == name) return false;
        names.push_back(name);
      } else {
        if (nameSet.empty()) nameSet.insert(names.begin(), names.end());
        if (!nameSet.insert(name).second) return false;
      }
      Token eq, value;
      if (!lex.Next(eq) || !eq.Is('=')) return false;
      if (!lex.Next(value) || value.kind != TokenKind::String) return false;
      element.AppendAttribute(name).value = DecodeEntities(value.text);
    } else if (t.Is('/')) {
      open = false;
      return lex.Next(t) && t.Is('>');
    } else if (t.Is('>')) {
      open = true;
      return true;
    } else {
      return false;
    }
  }
}

// Elements nest without recursion, so deep documents cannot exhaust the stack.
// An element is attached to its parent as soon as its start tag is read; on an
// error the whole tree under construction is dropped.
std::unique_ptr<XmlNodeImpl> ParseDocument(std::string_view text) {
  XmlLexer lex(text);
  std::unique_ptr<XmlNodeImpl> root;
  std::vector<XmlNodeImpl*> open;  // elements whose children are being read
  Token t;
  for (;;) {
    if (!lex.Next(t)) return nullptr;
    if (!t.Is('<')) continue;
    if (!lex.Next(t)) return nullptr;
    if (t.kind == TokenKind::Name) {
      auto element = std::make_unique<XmlNodeImpl>(t.text);
      bool hasChildren = false;
      if (!ParseAttributes(lex, *element, hasChildren)) return nullptr;
      XmlNodeImpl* raw = element.get();
      if (open.empty())
        root = std::move(element);
      else
        open.back()->AppendChild(std::move(element));
      if (hasChildren)
        open.push_back(raw);
      else if (open.empty())
        return root;
    } else if (t.Is('/')) {
      if (open.empty()) return nullptr;
      if (!lex.Next(t)) return nullptr;
      if (t.kind == TokenKind::Name) {
        if (t.text != open.back()->Name()) return nullptr;
        if (!lex.Next(t)) return nullptr;
      }
      if (!t.Is('>')) return nullptr;
      open.pop_back();
      if (open.empty()) return root;
    } else if (t.Is('?') || t.Is('!')) {
      // A declaration, processing instruction or comment: skipped to the next ">".
      while (!t.Is('>'))
        if (!lex.Next(t)) return nullptr;
    } else {
      // A tag whose name is no name ("<1abc>"): skipping it would make its
      // first child the root, another document than the one written.
      return nullptr;
    }
  }
}

}  // namespace

bool ParseXml(Utility::XmlRoot& root, const char* text, std::ptrdiff_t length) {
  root.reset();
  if (!text) return false;
  std::string_view view = length > 0 ? std::string_view(text, static_cast<std::size_t>(length)) : std::string_view(text);
  std::unique_ptr<XmlNodeImpl> parsed = ParseDocument(view);
  if (!parsed) return false;
  root.reset(parsed.release());
  return true;
}
