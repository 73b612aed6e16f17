// Shared set-up of the script tests: a fresh program per test and a log file
// that the test can read back.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "kengine/core/Log.h"
#include "kengine/core/ScriptArena.h"
#include "kengine/script/Program.h"
#include "kengine/script/Thread.h"
#include "support/script/ProgramBuilder.h"

namespace script_test {

using namespace KEngine;
using namespace KEngine::Script;
using namespace fixture::script;

class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program.Reset();
    logPath_ = std::filesystem::temp_directory_path() /
               ("fennicks_script_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log");
    StartLog(logPath_.c_str());
  }
  void TearDown() override {
    ShutdownScripts();
    program.Reset();
    StartLog("");
    std::filesystem::remove(logPath_);
  }

  // Loads the built program and binds the basic natives.
  bool Load(ProgramBuilder& builder, std::uint32_t highestNative = kHighestBasicNative) {
    std::vector<std::uint8_t> bytes = builder.Build();
    if (!LoadProgramFromMemory(bytes, highestNative)) return false;
    RegisterBasicNatives();
    return true;
  }

  // The log as written so far, with CR LF turned back into LF.
  std::string LogText() const {
    std::ifstream in(logPath_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str(), out;
    for (std::size_t i = 0; i < text.size(); ++i)
      if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
  }

  std::filesystem::path logPath_;
};

inline std::int32_t IntAt(const std::byte* p) { return LoadWord<std::int32_t>(p); }
inline float FloatAt(const std::byte* p) { return LoadWord<float>(p); }

}  // namespace script_test
