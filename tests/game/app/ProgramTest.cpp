// The program itself, started headless on a freshly generated data set: it
// runs its frames, saves a screenshot and says where, and logs its start-up in
// the XDG data folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fennicks/datagen/DataSet.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::uint32_t BigEndian32(const std::string& bytes, std::size_t at) {
  return std::uint32_t(std::uint8_t(bytes[at])) << 24 | std::uint32_t(std::uint8_t(bytes[at + 1])) << 16 |
         std::uint32_t(std::uint8_t(bytes[at + 2])) << 8 | std::uint32_t(std::uint8_t(bytes[at + 3]));
}

TEST(Program, RunsHeadlessOnGeneratedDataAndSavesAScreenshot) {
  const fs::path root = fs::temp_directory_path() / ("fennicks-program-" + std::to_string(getpid()));
  fs::remove_all(root);
  // The program reads its data from its own folder: a copy of it and of the
  // plug-in sit beside the data.
  const fs::path bin = root / "game";
  fs::create_directories(bin);
  fs::copy_file(FENNICKS_PROGRAM, bin / "fennicks");
  fs::copy_file(PRISMEL_PLUGIN, bin / "Prismel8.so");
  fennicks::datagen::WriteDataSet(bin, fennicks::datagen::MakeDataSet());
  const fs::path shot = root / "shot.png";
  const fs::path out = root / "out.txt";
  const std::string command = "cd " + root.string() + " && XDG_DATA_HOME=" + (root / "xdg").string() +
                              " FENNICKS_VIDEO=headless FENNICKS_FRAMES=30 FENNICKS_SCREENSHOT=" + shot.string() +
                              " ALSOFT_DRIVERS=no-such-driver " + (bin / "fennicks").string() + " > " +
                              out.string() + " 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(out);
  EXPECT_EQ(ReadFile(out), "fennicks: ran 30 frames headless; screenshot saved to " + shot.string() + "\n");
  const std::string png = ReadFile(shot);
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_GT(BigEndian32(png, 16), 0u);  // width
  EXPECT_GT(BigEndian32(png, 20), 0u);  // height
  std::string log = ReadFile(root / "xdg" / "KestrumGames" / "Fennicks" / "Game.log");
  EXPECT_NE(log.find("Create window... SUCCESS"), std::string::npos) << log;
  EXPECT_TRUE(fs::exists(root / "xdg" / "KestrumGames" / "Fennicks" / "Render.log"));
  fs::remove_all(root);
}

}  // namespace
