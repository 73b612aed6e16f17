// The entry when the renderer plug-in cannot be bound: built once into a
// folder without "Prismel8.so" and once next to a library that lacks the
// "CreateRenderDevice" export. Neither Init nor Shutdown may run.
#include <gtest/gtest.h>
#include <fstream>
#include <string>
#include "TestApplication.h"
#include "kengine/app/MainWindow.h"
#include "win32/headless.h"

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string s((std::istreambuf_iterator<char>(in)), {}), out;
  for (char c : s)
    if (c != '\r') out += c;
  return out;
}

TEST(EntryPlugin, ENTRY_CASE) {
  headless::Reset();
  TestApplication app;
  std::string line;
  EXPECT_EQ(WinMain(nullptr, nullptr, line.data(), 0), 1);
  EXPECT_TRUE(app.calls.empty());
  EXPECT_EQ(KEngine::renderDevice, nullptr);
  EXPECT_EQ(ReadText(app.logPath), EXPECTED_LOG);
}

}  // namespace
