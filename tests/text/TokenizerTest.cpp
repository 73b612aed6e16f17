/*
 * Runs texts from memory files through the tokenizer and checks token kinds, boundaries, line
 * counts, file positions and number conversion. TextSource wraps a string as a file, a KTokenizer
 * loads it from the current position, and the tests then pull tokens until TokenEnd. Tokenize does
 * this in one go for the table tests, which write the kinds as numbers: 0 end, 1 identifier, 2
 * number, 3 string, 4 operator. ReadCString works on the file directly, without a tokenizer.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "kengine/core/KString.h"
#include "kengine/core/Log.h"
#include "kengine/fs/File.h"
#include "kengine/text/Tokenizer.h"

namespace KEngine {
namespace {

using Tokens = std::vector<std::pair<int, std::string>>;

// A memory file holding text, positioned at `at`.
struct TextSource {
  explicit TextSource(std::string_view text, int at = 0) {
    file.OpenWrite(0);
    file.Write(text.data(), static_cast<int>(text.size()));
    // Writing leaves the position behind the text, so it is moved to `at` before the file is
    // switched to reading; Load starts from there.
    file.Seek(at);
    file.OpenRead();
  }
  KMemoryFile file;
};

Tokens Tokenize(std::string_view text) {
  TextSource src(text);
  KTokenizer t;
  EXPECT_TRUE(t.Load(src.file));
  Tokens out;
  // The bound ends the loop even if TokenEnd does not come. The end token is recorded too, so the
  // expected lists close with kind 0.
  for (int guard = 0; guard < 1000; ++guard) {
    KString s;
    const int kind = t.NextToken(s);
    out.emplace_back(kind, s.c_str());
    if (kind == TokenEnd) break;
  }
  return out;
}

struct TokenCase {
  const char* name;
  std::string text;
  Tokens expected;
};

TEST(Tokenizer, TokenKindsAndBoundaries) {
  const std::vector<TokenCase> cases = {
      {"pieces joined across a comment", "\"ab\" /* c */ \"cd\" x", {{3, "abcd"}, {1, "x"}, {0, ""}}},
      {"three-character operator", "a>>=b", {{1, "a"}, {4, ">>="}, {1, "b"}, {0, ""}}},
      {"equals then greater is two tokens", "=>", {{4, "="}, {4, ">"}, {0, ""}}},
      {"every listed operator",
       "<<= >> << .. <= >= == != *= /= %= += -= ;",
       {{4, "<<="}, {4, ">>"}, {4, "<<"}, {4, ".."}, {4, "<="}, {4, ">="}, {4, "=="}, {4, "!="}, {4, "*="},
        {4, "/="}, {4, "%="}, {4, "+="}, {4, "-="}, {4, ";"}, {0, ""}}},
      {"negative exponent is one number", "1.5e-3", {{2, "1.5e-3"}, {0, ""}}},
      {"plus in the exponent splits", "1e+5", {{2, "1e"}, {4, "+"}, {2, "5"}, {0, ""}}},
      {"leading and trailing points", ".5 5.", {{2, ".5"}, {2, "5."}, {0, ""}}},
      {"hex takes any letters", "0xZZ;", {{2, "0xZZ"}, {4, ";"}, {0, ""}}},
      {"high bytes are blanks outside strings", "\xC0x\xC0\"\xC0\"", {{1, "x"}, {3, "\xC0"}, {0, ""}}},
      {"slash star slash is a whole comment", "/*/ x */", {{1, "x"}, {4, "*"}, {4, "/"}, {0, ""}}},
      {"line comment at the very end", "a // note", {{1, "a"}, {0, ""}}},
      {"identifiers and digits", "_a1 9b", {{1, "_a1"}, {2, "9"}, {1, "b"}, {0, ""}}},
      {"backslash is an ordinary byte", "\"a\\\" b", {{3, "a\\"}, {1, "b"}, {0, ""}}},
      {"unterminated piece is lost", "\"ab\" \"cd", {{0, "ab"}}},
      {"unterminated block comment ends the text", "a /* b", {{1, "a"}, {0, ""}}},
      {"a zero byte ends the text", std::string("a\0b", 3), {{1, "a"}, {0, ""}}},
      {"empty string token", "\"\" x", {{3, ""}, {1, "x"}, {0, ""}}},
  };
  for (const TokenCase& c : cases) {
    EXPECT_EQ(Tokenize(c.text), c.expected) << c.name;
  }
}

TEST(Tokenizer, TokensHaveNoLengthLimit) {
  const std::string word(10000, 'w');
  // Two pieces of 6000 bytes join into one string of 12000, so the joined text is tested for
  // length as well as each piece.
  const std::string piece(6000, 'p');
  const Tokens expected = {{1, word}, {3, piece + piece}, {2, std::string(5000, '7')}, {0, ""}};
  EXPECT_EQ(Tokenize(word + " \"" + piece + "\"\"" + piece + "\" " + std::string(5000, '7')), expected);
}

TEST(Tokenizer, EndOfTextSetsTheErrorWordAndLinesAreCounted) {
  TextSource src("a\n/* one\ntwo */ b\n// c\n\"x\ny\" d");
  KTokenizer t;
  ASSERT_TRUE(t.Load(src.file));
  std::string_view tok;
  EXPECT_EQ(t.NextToken(tok), TokenIdentifier);
  EXPECT_EQ(t.Line(), 1);
  EXPECT_EQ(t.NextToken(tok), TokenIdentifier);
  EXPECT_EQ(tok, "b");
  EXPECT_EQ(t.Line(), 3);
  EXPECT_EQ(t.NextToken(tok), TokenString);
  EXPECT_EQ(t.NextToken(tok), TokenIdentifier);
  EXPECT_EQ(t.Line(), 6);
  EXPECT_EQ(t.NextToken(tok), TokenEnd);
  // Reading the end of the text also sets the global lastError.
  EXPECT_EQ(lastError, 5);
  // A tokenizer that has loaded nothing reports line -1 and gives the end token at once.
  KTokenizer empty;
  EXPECT_EQ(empty.Line(), -1);
  EXPECT_EQ(empty.NextToken(tok), TokenEnd);
}

TEST(Tokenizer, LongBlankRunsCountTheirLines) {
  std::string text = "a";
  int lines = 1;
  for (int i = 0; i < 50; ++i) {
    text += (i % 7 == 3) ? '\n' : (i % 2 ? '\t' : static_cast<char>(0xA0));
    lines += i % 7 == 3;
  }
  text += "b" + std::string(37, ' ');
  TextSource src(text);
  KTokenizer t;
  ASSERT_TRUE(t.Load(src.file));
  std::string_view tok;
  EXPECT_EQ(t.NextToken(tok), TokenIdentifier);
  EXPECT_EQ(t.NextToken(tok), TokenIdentifier);
  EXPECT_EQ(tok, "b");
  EXPECT_EQ(t.Line(), lines);
  // AtEnd has to look past the 37 trailing blanks.
  EXPECT_TRUE(t.AtEnd());
  EXPECT_EQ(t.NextToken(tok), TokenEnd);
}

TEST(Tokenizer, LoadsFromTheCurrentPositionAndSyncsTheFile) {
  // "skip me " is 8 bytes long, so reading starts at the brace.
  TextSource src("skip me { x }", 8);
  KTokenizer t;
  ASSERT_TRUE(t.Load(src.file));
  // Load leaves the file's own position alone; only SyncFile moves it.
  EXPECT_EQ(src.file.Tell(), 8);
  std::string_view tok;
  ASSERT_EQ(t.NextToken(tok), TokenOperator);
  EXPECT_EQ(tok, "{");
  ASSERT_EQ(t.NextToken(tok), TokenIdentifier);
  t.SyncFile();
  // The brace is at 8 and x at 10, so the position just behind the last token is 11.
  EXPECT_EQ(src.file.Tell(), 11);
  EXPECT_FALSE(src.file.IsEOF());
  EXPECT_EQ(t.NextToken(tok), TokenOperator);
  t.SyncFile();
  EXPECT_TRUE(src.file.IsEOF());
}

TEST(Tokenizer, EndAndLineTests) {
  struct Case {
    const char* text;
    bool tokenizerAtEnd;
    bool readerAtEnd;
    bool restBlank;
  };
  // The reader's AtEnd passes over blanks only, while the tokenizer's also passes over comments,
  // even an unclosed one. An empty text is at its end for both, yet does not count as having a
  // blank rest of line.
  const Case cases[] = {
      {"   \n ", true, true, true},
      {"  // c", true, false, false},
      {" /* open", true, false, false},
      {" /* c */ x", false, false, false},
      {" \t\r\nx", false, false, true},
      {"", true, true, false},
  };
  for (const Case& c : cases) {
    TextSource src(c.text);
    KTokenizer t;
    ASSERT_TRUE(t.Load(src.file));
    EXPECT_EQ(t.RestOfLineIsBlank(), c.restBlank) << c.text;
    // The qualified name picks the base class test; a plain call would use the tokenizer's own.
    EXPECT_EQ(t.KTextReader::AtEnd(), c.readerAtEnd) << c.text;
    EXPECT_EQ(t.AtEnd(), c.tokenizerAtEnd) << c.text;
  }
}

TEST(Tokenizer, ReadSignedFloat) {
  struct Case {
    const char* text;
    bool ok;
    float value;
  };
  // The minus may stand apart from its number, but a plus is refused. "0x10" is a single number
  // token whose decimal reading stops at the x, giving 0, and a value too large for float becomes
  // infinity and still counts as read.
  const Case cases[] = {
      {"- 2.5", true, -2.5f}, {"2.5", true, 2.5f},  {"+2.5", false, 0},  {"0x10", true, 0.0f},
      {"abc", false, 0},      {"-", false, 0},      {"- x", false, 0},   {"1e3", true, 1000.0f},
      {"1e999", true, std::numeric_limits<float>::infinity()}, {".25", true, 0.25f},
  };
  for (const Case& c : cases) {
    TextSource src(c.text);
    KTokenizer t;
    ASSERT_TRUE(t.Load(src.file));
    float v = 0;
    EXPECT_EQ(ReadSignedFloat(t, v), c.ok) << c.text;
    // The value is compared only after success; what a failed read leaves in it is not laid down
    // here.
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST(Tokenizer, NumberTextsReadAsDecimal) {
  EXPECT_EQ(TokenToInt64("42"), 42);
  // The fraction is cut off, not rounded. Text without leading digits gives 0, so the result alone
  // cannot tell "abc" from "0", and values too large stop at INT64_MAX.
  EXPECT_EQ(TokenToInt64("1.9"), 1);
  EXPECT_EQ(TokenToInt64("0x1F"), 0);
  EXPECT_EQ(TokenToInt64("abc"), 0);
  EXPECT_EQ(TokenToInt64("99999999999999999999999"), INT64_MAX);
  EXPECT_FLOAT_EQ(TokenToFloat("0.100000"), 0.1f);
  EXPECT_EQ(TokenToFloat("1e-999"), 0.0f);
}

TEST(Tokenizer, ReadCStringStopsAtZeroAndCutsLongText) {
  // The explicit lengths keep the zero bytes, which a plain literal conversion would end at.
  std::string bytes = std::string("abc\0", 4) + std::string(1100, 'z') + std::string("\0", 1);
  TextSource src(bytes);
  KString s;
  ReadCString(src.file, s);
  EXPECT_STREQ(s.c_str(), "abc");
  ReadCString(src.file, s);
  // One call returns at most 1023 characters. The rest is not skipped: the next call continues
  // there and yields the remaining 1100 - 1023 = 77 up to the zero.
  EXPECT_EQ(std::string(s.c_str()), std::string(1023, 'z'));
  ReadCString(src.file, s);
  EXPECT_EQ(std::string(s.c_str()), std::string(77, 'z'));
  // At the end of the file the string comes back empty, so the text of the previous call is
  // replaced.
  ReadCString(src.file, s);
  EXPECT_TRUE(s.IsEmpty());
}

}  // namespace
}  // namespace KEngine
