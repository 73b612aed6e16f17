/*
 * Checks the bytes SaveXmlFile writes and how LoadXmlFile finds, reads and refuses files. The
 * layout tests build a tree in memory, save it through Saved and compare the whole file. The
 * others read documents back, from loose files or pak members, or make saving fail. Relative paths
 * land in the fixture's scratch folder, and TearDown unloads the paks so that they do not serve
 * the next test.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "fixtures/fs/PakWriter.h"
#include "fixtures/fs/ScratchFolder.h"
#include "kengine/core/KString.h"
#include "kengine/core/Log.h"
#include "kengine/fs/Pak.h"
#include "kengine/xml/Xml.h"

namespace {

using fixtures::ReadFileBytes;
using fixtures::WriteFileBytes;
using KEngine::KString;
using Utility::XmlNode;
using Utility::XmlRoot;

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n\r\n";

class XmlFileTest : public ::testing::Test {
 protected:
  void TearDown() override { KEngine::UnloadPakFiles(); }

  // A failed save is recorded without ending the test: ASSERT macros return without a value, so
  // they can not be used in a function that returns a string.
  std::string Saved(const XmlNode* root) {
    EXPECT_TRUE(SaveXmlFile("out.xml", root));
    return ReadFileBytes("out.xml");
  }

  fixtures::ScratchFolder scratch_;
};

// Two and three attributes both keep the one-line form. An element with attributes has a blank
// before its closing bracket, whether it ends there or has children.
TEST_F(XmlFileTest, UpToThreeAttributesStayOnTheTagLine) {
  XmlRoot root;
  XmlNode* r = CreateXmlRoot(root, "Profiles");
  r->SetAttribute("Current", "Bob");
  XmlNode* a = r->AddChild("Profile");
  a->SetAttribute("Name", "Bob");
  a->SetAttributeInt("Lives", 3);
  XmlNode* b = r->AddChild("Profile");
  b->SetAttribute("Name", "Ann");
  b->SetAttribute("Id", "2");
  b->SetAttribute("Flag", "1");
  EXPECT_EQ(Saved(root.get()), kDeclaration +
                                   "<Profiles Current=\"Bob\" >\r\n"
                                   "  <Profile Name=\"Bob\" Lives=\"3\" />\r\n"
                                   "  <Profile Name=\"Ann\" Id=\"2\" Flag=\"1\" />\r\n"
                                   "</Profiles>\r\n");
}

// Each of the four attributes is indented two deeper than its tag, six blanks under four, with
// blanks around the equals sign. The root's children are set apart by empty lines because some of
// them have children themselves; the World elements hold only childless ones and get none.
TEST_F(XmlFileTest, FourAttributesGoOnePerLineAndNestedElementsGetEmptyLines) {
  XmlRoot root;
  XmlNode* r = CreateXmlRoot(root, "Levels");
  XmlNode* world = r->AddChild("World");
  XmlNode* level = world->AddChild("Level");
  for (const char* name : {"A", "B", "C", "D"}) level->SetAttribute(name, name);
  XmlNode* other = r->AddChild("World");
  other->AddChild("Empty");
  r->AddChild("Tail");
  EXPECT_EQ(Saved(root.get()), kDeclaration +
                                   "<Levels>\r\n"
                                   "\r\n"
                                   "  <World>\r\n"
                                   "    <Level\r\n"
                                   "      A = \"A\"\r\n"
                                   "      B = \"B\"\r\n"
                                   "      C = \"C\"\r\n"
                                   "      D = \"D\"\r\n"
                                   "    />\r\n"
                                   "  </World>\r\n"
                                   "\r\n"
                                   "  <World>\r\n"
                                   "    <Empty/>\r\n"
                                   "  </World>\r\n"
                                   "\r\n"
                                   "  <Tail/>\r\n"
                                   "\r\n"
                                   "</Levels>\r\n");
}

TEST_F(XmlFileTest, ValuesWithMarkupCharactersReadBackUnchanged) {
  XmlRoot root;
  XmlNode* r = CreateXmlRoot(root, "Settings");
  // The quote inside is followed by what looks like another attribute. Written without escapes, it
  // would end the value early.
  const char* tricky = "say \"hi\" & <bye> x=\"1\"";
  r->SetAttribute("Name", tricky);
  r->SetAttribute("NoValue", nullptr);
  const std::string text = Saved(root.get());
  EXPECT_NE(text.find("Name=\"say &quot;hi&quot; &amp; &lt;bye&gt; x=&quot;1&quot;\""), std::string::npos) << text;
  XmlRoot back;
  // The file was saved as out.xml, so this also shows that loose files are found whatever the
  // case.
  ASSERT_TRUE(LoadXmlFile(back, "OUT.XML"));
  EXPECT_STREQ(back->GetAttribute("Name", nullptr), tricky);
  // The default is null, so an empty string proves that the attribute exists.
  EXPECT_STREQ(back->GetAttribute("NoValue", nullptr), "");
  EXPECT_EQ(back->GetAttribute("x", nullptr), nullptr);  // nothing was injected
}

TEST_F(XmlFileTest, LoadReadsLooseFilesThenPakMembers) {
  // Members are addressed through the folder of their pak: Levels.xml in Data/x.pak answers to
  // Data\levels.xml.
  fixtures::WritePak("Data/x.pak", {{"Levels.xml", "<Levels Count=\"2\"/>"}, {"Empty.xml", ""}});
  KEngine::LoadPakFiles("Data");
  XmlRoot root;
  ASSERT_TRUE(LoadXmlFile(root, "Data\\levels.xml"));
  EXPECT_EQ(root->GetAttributeInt("Count", 0), 2);
  // The loose file now wins over the pak member of the same name, so Count goes from 2 to 5.
  WriteFileBytes("Data/Levels.xml", "<Levels Count=\"5\"/>");
  ASSERT_TRUE(LoadXmlFile(root, "Data\\Levels.xml"));
  EXPECT_EQ(root->GetAttributeInt("Count", 0), 5);

  // The log file appears with its first message, so its absence after the next load shows that
  // nothing was reported.
  KEngine::StartLog("game.log");
  EXPECT_FALSE(LoadXmlFile(root, "Data\\Missing.xml"));  // quietly
  EXPECT_FALSE(std::filesystem::exists("game.log"));
  // Cleared so that the 1 below can come only from the empty member, which counts as an error
  // where a missing file does not.
  KEngine::lastError = 0;
  EXPECT_FALSE(LoadXmlFile(root, "Data\\Empty.xml"));
  EXPECT_EQ(KEngine::lastError, 1);
  WriteFileBytes("bad.xml", "<a><b></a>");
  EXPECT_FALSE(LoadXmlFile(root, "bad.xml"));
  EXPECT_FALSE(root);
  EXPECT_EQ(ReadFileBytes("game.log"),
            "LoadXmlFile: 'Data\\Empty.xml' is empty, unreadable or not an XML document.\r\n"
            "LoadXmlFile: 'bad.xml' is empty, unreadable or not an XML document.\r\n");
}

TEST_F(XmlFileTest, SaveFailuresKeepTheOldFileAndReportFalse) {
  XmlRoot root;
  // The long value makes the document far larger than the 4096 bytes allowed further down.
  CreateXmlRoot(root, "New")->SetAttribute("v", std::string(100000, 'x').c_str());
  KEngine::lastError = 0;
  // Tried before StartLog, so the log compared below holds just the two later failures.
  EXPECT_FALSE(SaveXmlFile("", root.get()));
  EXPECT_EQ(KEngine::lastError, 1);
  KEngine::StartLog("game.log");
  EXPECT_FALSE(SaveXmlFile("Missing\\Folder\\p.xml", root.get()));

  WriteFileBytes("Profiles/Bob.xml", "old profile");
  // A full disk: writes beyond 4 KB fail.
  std::signal(SIGXFSZ, SIG_IGN);
  // Writing past this limit raises SIGXFSZ, which by default ends the process; with the signal
  // ignored the write fails with "File too large" instead. Only the soft limit is lowered, so it
  // can be raised again.
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is stored and checked later, so that the limit is lifted before any check can write
  // output of its own.
  const bool ok = SaveXmlFile("profiles\\BOB.xml", root.get());
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_FALSE(ok);
  // The document is first written to a .tmp file beside the target, so a failed write leaves the
  // old text whole. Neither spelling of the temporary file may remain.
  EXPECT_EQ(ReadFileBytes("Profiles/Bob.xml"), "old profile");
  EXPECT_FALSE(std::filesystem::exists("Profiles/BOB.xml.tmp"));
  EXPECT_FALSE(std::filesystem::exists("Profiles/Bob.xml.tmp"));
  // Each failure names the file as it can be pasted into a shell: the file
  // the game meant, found without regard to case.
  const std::string here = scratch_.Path().string();
  EXPECT_EQ(ReadFileBytes("game.log"),
            "SaveXmlFile: can not create '" + here + "/Missing/Folder/p.xml.tmp': No such file or directory.\r\n"
            "SaveXmlFile: can not write '" + here + "/Profiles/Bob.xml' (write failed: File too large).\r\n");

  // When it fits, the new document replaces the old file of that name.
  ASSERT_TRUE(SaveXmlFile("profiles\\BOB.xml", root.get()));
  EXPECT_EQ(ReadFileBytes("Profiles/Bob.xml").substr(0, kDeclaration.size()), kDeclaration);
  // One entry means that the save reused Bob.xml and left no BOB.xml or temporary file next to it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("Profiles"), {}), 1);

  // A null root is a success and gives a file of zero bytes, without even the declaration.
  EXPECT_TRUE(SaveXmlFile("empty.xml", nullptr));
  EXPECT_EQ(ReadFileBytes("empty.xml"), "");
}

}  // namespace
