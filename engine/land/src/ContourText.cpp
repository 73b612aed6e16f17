// The text form of point lists and contours inside object bodies.
#include "kengine/core/KString.h"
#include "kengine/fs/File.h"
#include "kengine/land/Contour.h"
#include "kengine/text/Tokenizer.h"

namespace KEngine {
namespace {

// The next token, which must be the single character c (of the operator kind
// unless anyKind).
bool Expect(KTokenizer& tokenizer, char c, bool anyKind = false) {
  std::string_view token;
  const int kind = tokenizer.NextToken(token);
  return (anyKind || kind == TokenOperator) && token.size() == 1 && token[0] == c;
}

}  // namespace

bool KPointList::Read(std::string_view token, KTokenizer& tokenizer) {
  if (token != "Points") return false;
  if (!Expect(tokenizer, '[')) return false;
  std::string_view count;
  tokenizer.NextToken(count);
  // Read as atoi reads it; the count only bounds a loop that consumes text.
  const std::int64_t n = TokenToInt64(count);
  if (!Expect(tokenizer, ']') || !Expect(tokenizer, '=') || !Expect(tokenizer, '{')) return false;
  for (std::int64_t i = 0; i < n; ++i) {
    KVec2 p;
    float ignored = 0.0f;
    if (!Expect(tokenizer, '(')) return false;
    ReadSignedFloat(tokenizer, p.x);
    if (!Expect(tokenizer, ';')) return false;
    ReadSignedFloat(tokenizer, p.y);
    if (!Expect(tokenizer, ';', true)) return false;
    ReadSignedFloat(tokenizer, ignored);
    if (!Expect(tokenizer, ')', true)) return false;
    AppendPoint(p);
    if (i + 1 < n && !Expect(tokenizer, ',', true)) return false;
  }
  return Expect(tokenizer, '}');
}

bool KPointList::Write(KFile& file) const {
  KString line;
  file.WriteText(line.Format("Points[%i] =\n{\n", static_cast<int>(points_.size())).c_str(), 0);
  for (std::size_t i = 0; i < points_.size(); ++i) {
    file.WriteText(line.Format("( %f ; %f ; %f )", double{points_[i].x}, double{points_[i].y}, 0.0).c_str(), 0);
    file.WriteText(i + 1 < points_.size() ? ",\n" : "\n", 0);
  }
  file.WriteText("}\n", 0);
  return true;
}

bool KContour::Read(std::string_view token, KTokenizer& tokenizer) {
  if (token != "contour") return KPointList::Read(token, tokenizer);
  auto hole = std::make_unique<KContour>();
  if (!ReadContourBlock(*hole, tokenizer)) return false;
  hole->parent_ = this;
  holes_.push_back(std::move(hole));
  return true;
}

bool KContour::Write(KFile& file) const {
  KPointList::Write(file);
  for (const auto& hole : holes_) WriteContourBlock(*hole, file);
  return true;
}

void WriteContourBlock(const KPointList& list, KFile& file) {
  file.WriteText("\ncontour\n{\n", 0);
  list.Write(file);
  file.WriteText("}\n", 0);
}

bool ReadContourBlock(KPointList& list, KTokenizer& tokenizer) {
  // Nested blocks recurse through Read: a hostile file must not exhaust the stack.
  static thread_local int depth = 0;
  struct Nest {
    Nest() { ++depth; }
    ~Nest() { --depth; }
  } nest;
  list.ClearPoints();
  auto fail = [&list] {
    list.ClearPoints();
    return false;
  };
  if (depth > kMaxContourDepth || !Expect(tokenizer, '{')) return fail();
  for (;;) {
    std::string_view token;
    const int kind = tokenizer.NextToken(token);
    if (kind == TokenOperator) {
      if (token == "}") return true;
      return fail();
    }
    if (kind != TokenIdentifier) return fail();
    // The view dies with the next token: Read compares it first.
    if (!list.Read(token, tokenizer)) return fail();
  }
}

}  // namespace KEngine
