#include <gtest/gtest.h>

#include <string>

#include "kengine/xml/Xml.h"

namespace {

using Utility::XmlNode;
using Utility::XmlRoot;

XmlRoot Parse(const std::string& text) {
  XmlRoot root;
  EXPECT_TRUE(ParseXml(root, text.data(), static_cast<std::ptrdiff_t>(text.size()))) << text;
  return root;
}

TEST(XmlParse, DeclarationAndCommentBeforeTheRootAreSkipped) {
  XmlRoot root = Parse(
      "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
      "<!-- saved by the game -->\r\n"
      "<Settings Volume=\"80\" Name='single quoted'>\r\n"
      "  some text that is ignored\r\n"
      "  <Intro File=\"a.ogv\"/>\r\n"
      "  <Intro File=\"b.ogv\" ></Intro>\r\n"
      "  <Video><Mode W=\"800\" H=\"600\"/></Video>\r\n"
      "</Settings>\r\n"
      "<Second/>");
  ASSERT_TRUE(root);
  EXPECT_STREQ(root->GetName(), "Settings");
  EXPECT_EQ(root->GetAttributeInt("Volume", -1), 80);
  EXPECT_STREQ(root->GetAttribute("Name", nullptr), "single quoted");
  XmlNode* intro = root->GetFirstChild();
  ASSERT_TRUE(intro);
  EXPECT_STREQ(intro->GetAttribute("File", ""), "a.ogv");
  ASSERT_TRUE(intro->GetNextSibling());
  EXPECT_STREQ(intro->GetNextSibling()->GetAttribute("File", ""), "b.ogv");
  XmlNode* video = root->FindChild("Video");
  ASSERT_TRUE(video);
  EXPECT_EQ(video->GetNextSibling(), nullptr);
  EXPECT_EQ(video->FindChild("Mode")->GetAttributeInt("H", 0), 600);
  EXPECT_EQ(root->FindChild("video"), nullptr);  // names are case-sensitive
  EXPECT_EQ(root->FindChild(nullptr), nullptr);
}

TEST(XmlParse, EndTagWithoutNameClosesTheOpenElement) {
  XmlRoot root = Parse("<a><b x=\"1\"></></>");
  ASSERT_TRUE(root);
  EXPECT_STREQ(root->GetFirstChild()->GetName(), "b");
  // Tokens are separated by blanks, so "/ >" still ends an empty element.
  EXPECT_TRUE(Parse("<a / >"));
}

TEST(XmlParse, TextRunsToTheTerminatorWhenNoLengthIsGiven) {
  XmlRoot root;
  EXPECT_TRUE(ParseXml(root, "<a b=\"c\"/>", 0));
  EXPECT_STREQ(root->GetAttribute("b", ""), "c");
  // A positive length bounds the text: the cut tag does not parse.
  EXPECT_FALSE(ParseXml(root, "<a b=\"c\"/>", 5));
  EXPECT_FALSE(root);
}

TEST(XmlParse, SyntaxErrorsFailAndLeaveNoRoot) {
  const char* bad[] = {
      "",
      "no element at all",
      "<?xml version=\"1.0\"?>",  // only a declaration
      "<a-b/>",                   // hyphen in a name
      "<a x=\"1\" x=\"2\"/>",     // the same attribute twice
      "<a x/>",                   // attribute without value
      "<a x=1/>",                 // unquoted value
      "<a x=\"1/>",               // unterminated string
      "<a></b>",                  // wrong end tag
      "</a>",                     // end tag at the top
      "<a><b></b>",               // unclosed root
      "<a ; />",
      "<1a/>",
  };
  for (const char* text : bad) {
    XmlRoot root;
    CreateXmlRoot(root, "old");
    EXPECT_FALSE(ParseXml(root, text, 0)) << text;
    EXPECT_FALSE(root) << text;
  }
  XmlRoot root;
  EXPECT_FALSE(ParseXml(root, nullptr, 10));
}

// A start tag whose name is no name is malformed: skipped as a declaration
// would be, its first child would become the root of another document.
TEST(XmlParse, AStartTagWithoutAValidNameIsMalformedNotSkipped) {
  const char* bad[] = {
      "<1abc uid=\"7\"><Progress level=\"3\"/></1abc>",
      "<?xml version=\"1.0\"?>\r\n<9lives><VideoOptions width=\"1\"/></9lives>",
      "<-a><b/></-a>",
      "<.a><b/></.a>",
      "<\"a\"><b/></\"a\">",
      "<><b/></>",
      "<a><1b/><c/></a>",  // a child, too
      "<a><=b/></a>",
  };
  for (const char* text : bad) {
    XmlRoot root;
    EXPECT_FALSE(ParseXml(root, text, 0)) << text;
    EXPECT_FALSE(root) << text;
  }
  // Declarations, comments and document types are still skipped.
  XmlRoot root = Parse("<?xml version=\"1.0\"?><!DOCTYPE a><!-- x --><a><!-- y --><b/></a>");
  ASSERT_TRUE(root);
  EXPECT_STREQ(root->GetName(), "a");
  EXPECT_STREQ(root->GetFirstChild()->GetName(), "b");
}

TEST(XmlParse, EntitiesInValuesAreDecoded) {
  XmlRoot root = Parse("<a v=\"&quot;x&quot; &lt;&amp;&gt; &apos; &amp;amp;\"/>");
  ASSERT_TRUE(root);
  EXPECT_STREQ(root->GetAttribute("v", ""), "\"x\" <&> &apos; &amp;");
}

TEST(XmlParse, BytesAbove127SeparateTokensButStayInStrings) {
  XmlRoot root = Parse("\xEF\xBB\xBF<a\xA0v=\"\xC0\xE1\"/>");
  ASSERT_TRUE(root);
  EXPECT_STREQ(root->GetAttribute("v", ""), "\xC0\xE1");
}

// A player named "Борис" (windows-1251) names the root of the player's file.
TEST(XmlParse, CodePageLettersFormNamesButOtherHighBytesStillSeparate) {
  XmlRoot root = Parse(
      "<\xC1\xEE\xF0\xE8\xF1 \xE8\xEC\xFF=\"1\"><_\xB8\xF2"
      "10/></\xC1\xEE\xF0\xE8\xF1>");
  ASSERT_TRUE(root);
  EXPECT_STREQ(root->GetName(), "\xC1\xEE\xF0\xE8\xF1");
  ASSERT_NE(root->GetFirstChild(), nullptr);
  EXPECT_STREQ(root->GetAttribute("\xE8\xEC\xFF", ""), "1");
  EXPECT_STREQ(root->GetFirstChild()->GetName(), "_\xB8\xF2" "10");
  // A guillemet is no letter: it separates, so "a«b" is two names and the tag fails.
  XmlRoot bad;
  EXPECT_FALSE(ParseXml(bad, "<a\xAB" "b/>", 0));
}

TEST(XmlParse, DeepNestingDoesNotExhaustTheStack) {
  const int depth = 200000;
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<n>";
  for (int i = 0; i < depth; ++i) text += "</n>";
  XmlRoot root = Parse(text);
  ASSERT_TRUE(root);
  int levels = 0;
  for (XmlNode* n = root.get(); n; n = n->GetFirstChild()) ++levels;
  EXPECT_EQ(levels, depth);
}

TEST(XmlNodeTest, AttributeAccessors) {
  XmlRoot root;
  XmlNode* node = CreateXmlRoot(root, "Profile");
  ASSERT_TRUE(node);
  EXPECT_EQ(node->GetAttributeInt("missing", 7), 7);
  EXPECT_FLOAT_EQ(node->GetAttributeFloat("missing", 1.5f), 1.5f);
  EXPECT_STREQ(node->GetAttribute("missing", "dflt"), "dflt");

  node->SetAttribute("Score", "123abc");
  EXPECT_EQ(node->GetAttributeInt("Score", 0), 123);
  node->SetAttribute("Score", "not a number");
  EXPECT_EQ(node->GetAttributeInt("Score", 5), 0);
  node->SetAttribute("Score", "99999999999");
  EXPECT_EQ(node->GetAttributeInt("Score", 0), 2147483647);

  node->SetAttribute("Empty", nullptr);  // exists without a value
  EXPECT_STREQ(node->GetAttribute("Empty", "dflt"), "");
  node->SetAttribute("bad-name", "x");
  EXPECT_STREQ(node->GetAttribute("bad-name", "none"), "none");

  node->SetAttributeInt("Lives", -42);
  EXPECT_STREQ(node->GetAttribute("Lives", ""), "-42");
  node->SetAttributeFloat("Volume", 0.25f);
  EXPECT_STREQ(node->GetAttribute("Volume", ""), "0.250000");
  EXPECT_FLOAT_EQ(node->GetAttributeFloat("Volume", 0), 0.25f);
  // The full "%f" text of the largest float: 39 digits, a point and 6 decimals.
  node->SetAttributeFloat("Huge", -3.4028234663852886e38f);
  EXPECT_STREQ(node->GetAttribute("Huge", ""), "-340282346638528859811704183484516925440.000000");
}

TEST(XmlNodeTest, ChildrenKeepTheirOrderAndNamesAreChecked) {
  const struct {
    const char* name;
    bool valid;
  } names[] = {{"a", true},   {"_x9", true}, {"Level_01", true}, {"", false},   {"9a", false},
               {"a-b", false}, {"a.b", false}, {"a:b", false},
               // windows-1251: Cyrillic capital A, small ya, Io, and "_" with small be; not letters:
               // the unused 0x98, the guillemet 0xAB, the no-break space 0xA0, the dash 0x96.
               {"\xC0", true}, {"\xFF\xE0", true}, {"\xA8x", true}, {"_\xE1", true}, {"a\xE1" "9", true},
               {"\x98", false}, {"a\xAB", false}, {"\xA0", false}, {"a\x96" "b", false}};
  for (const auto& n : names) EXPECT_EQ(IsValidXmlName(n.name), n.valid) << n.name;
  EXPECT_FALSE(IsValidXmlName(nullptr));

  XmlRoot root;
  EXPECT_EQ(CreateXmlRoot(root, "bad name"), nullptr);
  EXPECT_FALSE(root);
  XmlNode* r = CreateXmlRoot(root, "Levels");
  XmlNode* a = r->AddChild("Level");
  XmlNode* b = r->AddChild("Level");
  EXPECT_EQ(r->AddChild("1st"), nullptr);
  EXPECT_EQ(r->GetFirstChild(), a);
  EXPECT_EQ(a->GetNextSibling(), b);
  EXPECT_EQ(b->GetNextSibling(), nullptr);
  EXPECT_EQ(r->FindChild("Level"), a);
}

}  // namespace

namespace {

TEST(XmlParse, DuplicateAttributesAreFoundAmongMany) {
  std::string text = "<a";
  for (int i = 0; i < 5000; ++i) text += " n" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
  Utility::XmlRoot root;
  ASSERT_TRUE(ParseXml(root, (text + "/>").c_str(), 0));
  EXPECT_EQ(root->GetAttributeInt("n4999", -1), 4999);
  EXPECT_FALSE(ParseXml(root, (text + " n3=\"x\"/>").c_str(), 0));
  EXPECT_FALSE(ParseXml(root, (text + " n4999=\"x\"/>").c_str(), 0));
}

}  // namespace
