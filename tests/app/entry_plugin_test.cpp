// The entry when the renderer plug-in cannot be bound: built once into a
// folder without "Prismel8.so" and once next to a library that lacks the
// "CreateRenderDevice" export. Neither Init nor Shutdown may run, and the
// player is told on stderr and in a box, with the file the entry looked for.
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
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(WinMain(nullptr, nullptr, line.data(), 0), 1);
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(app.calls.empty());
  EXPECT_EQ(KEngine::renderDevice, nullptr);
  EXPECT_EQ(ReadLogText(app.logPath), EXPECTED_LOG);
  const std::string told = std::string("Could not start: the renderer plug-in ") + PLUGIN_FILE + EXPECTED_REASON + ".\n";
  EXPECT_EQ(printed, told);
  const auto boxes = headless::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, told);
  EXPECT_EQ(boxes[0].type, UINT(MB_OK | MB_ICONERROR));
}

}  // namespace
