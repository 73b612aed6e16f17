// The entry when the renderer plug-in cannot be bound: built once into a
// folder without "Prismel8.so" and once next to a library that lacks the
// "CreateRenderDevice" export. Neither Init nor Shutdown may run.
#include <gtest/gtest.h>
#include <string>
#include "LogFile.h"
#include "TestApplication.h"
#include "kengine/app/MainWindow.h"
#include "win32/headless.h"

namespace {

TEST(EntryPlugin, ENTRY_CASE) {
  headless::Reset();
  TestApplication app;
  std::string line;
  EXPECT_EQ(WinMain(nullptr, nullptr, line.data(), 0), 1);
  EXPECT_TRUE(app.calls.empty());
  EXPECT_EQ(KEngine::renderDevice, nullptr);
  EXPECT_EQ(ReadLogText(app.logPath), EXPECTED_LOG);
}

}  // namespace
