/*
 * Runs the game application inside a test process, one run per rig. The constructor resets the
 * state that runs share and opens a log in the scratch folder. Start then writes the data set,
 * installs the scripted render device and calls Init, Frames drives the clock, messages and game
 * together, and Stop shuts down and drops what the process would otherwise keep. Because much of
 * this state is global, rigs must follow one another and not overlap.
 */
#include "GameRig.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "ForwardingDevice.h"
#include "fennicks/app/DebugKeys.h"
#include "fennicks/app/GameApplication.h"
#include "game/core/GameState.h"
#include "game/player/PlayerClasses.h"
#include "kengine/core/Allocator.h"
#include "kengine/core/Log.h"
#include "kengine/font/KFont.h"
#include "kengine/render/RenderDevice.h"
#include "kengine/script/Program.h"
#include "kengine/sprite/Sprite.h"
#include "kengine/world/Entity.h"
#include "win32/headless.h"
#include "kengine/app/RenderPlugin.h"
#include "windows.h"

namespace gametest {
namespace {

using namespace KEngine;

HMODULE Plugin() {
  // The volatile variable keeps a reference to KEngine::allocator in this program, which the
  // compiler may not optimise away.
  [[maybe_unused]] volatile auto keep = &KEngine::allocator;
  return LoadLibraryA("Prismel8.dll");
}

// The plug-in's device with the mode list scripted.
class ScriptedDevice final : public ForwardingDevice {
 public:
  // The script is copied, so changes to the rig's device field after Start don't reach the running
  // device.
  ScriptedDevice(RenderDevice* inner, const DeviceScript& script) : ForwardingDevice(inner), script_(script) {}
  std::int32_t GetModeCount() override {
    // Zero is a scripted answer too and gives an empty list; only a negative count asks the
    // plug-in.
    return script_.modeCount >= 0 ? script_.modeCount : ForwardingDevice::GetModeCount();
  }
  bool GetMode(std::int32_t index, KVideoMode* mode) override {
    // A refusal returns before the inner call, so mode is left unwritten.
    return !script_.refuseMode && ForwardingDevice::GetMode(index, mode);
  }

 private:
  DeviceScript script_;
};

// Carriage returns are dropped, so "a\r\nb" reads as "a\nb". A file that can't be opened gives an
// empty string.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  std::string out;
  for (char c : s.str())
    if (c != '\r') out += c;
  return out;
}

}  // namespace

prismel::Journal& GameRig::Journal() {
  auto get = reinterpret_cast<PrismelJournalFn>(reinterpret_cast<void*>(GetProcAddress(Plugin(), "PrismelJournal")));
  return *get();
}

// The loose files the build generated (the archive left out), read once.
const fennicks::datagen::FileSet& GameRig::GeneratedData() {
  static const fennicks::datagen::FileSet files = [] {
    namespace fs = std::filesystem;
    fennicks::datagen::FileSet set;
    const fs::path root = GAME_TEST_DATA;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (!entry.is_regular_file()) continue;
      std::string name = fs::relative(entry.path(), root).string();
      // Keys use backslashes, so a/b.txt under the root becomes a\b.txt.
      for (char& c : name)
        if (c == '/') c = '\\';
      if (name == fennicks::datagen::kPakName) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      set[name] = bytes.str();
    }
    return set;
  }();
  return files;
}

GameRig::GameRig() {
  // Set once by "-debug" and never cleared within a run: each rig is a new run.
  KEngine::DebugMarkers = false;
  headless::Reset();
  headless::UseTestClock(1000);
  Journal().Clear();
  quitRequested = false;
  // The variable belongs to the whole process, so the overwrite flag is needed for a second rig to
  // replace the first one's folder.
  setenv("XDG_DATA_HOME", (scratch_.Path() / "xdg").c_str(), 1);
  fennicks::game::ResetUserFolderForTests();
  logPath_ = (scratch_.Path() / "Game.log").string();
  StartLog(logPath_.c_str());
}

GameRig::~GameRig() {
  // Stop runs while scratch_, argv_ and params_ still exist, and before the headless layer is
  // reset.
  Stop();
  headless::Reset();
}

bool GameRig::Start() {
  fennicks::datagen::WriteDataSet(scratch_.Path(), files, options);
  renderDevice = new ScriptedDevice(CreatePluginDevice(Plugin()), device);
  // argv_ points into the strings of args, so args must stay unchanged while the application runs.
  // No program name is added: one argument gives a count of 1.
  for (std::string& a : args) argv_.push_back(a.data());
  params_ = KAppParams{&defaultAllocator, reinterpret_cast<HINSTANCE>(0x400000), nullptr,
                       static_cast<std::int32_t>(argv_.size()), argv_.empty() ? nullptr : argv_.data()};
  // Set before Init, so Stop also shuts down after an Init that returned false.
  started_ = true;
  return fennicks::game::gameApplication.Init(&params_);
}

void GameRig::Frames(int count, unsigned ms) {
  for (int i = 0; i < count; ++i) {
    // The clock moves before the messages and the frame, so both see the new time. With ms = 16,
    // the frame gets 0.016 seconds.
    headless::AdvanceClock(ms);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    fennicks::game::gameApplication.Frame(float(ms) / 1000.0f);
  }
}

void GameRig::Stop() {
  if (!started_) return;
  // Cleared first, so a second Stop, such as the destructor's after a test's own, does nothing.
  started_ = false;
  // The entry shuts down once its loop has ended, with the quit flag set, so
  // that closing screens open no successor.
  quitRequested = true;
  fennicks::game::gameApplication.Shutdown();
  quitRequested = false;
  // What a process keeps once per run: the program, texts and fonts, the level list.
  FreeFontsAndLocalStrings();
  Script::program.Reset();
  KEntity::ForgetProgram();
  KSprite::ForgetProgram();
  fennicks::game::ForgetPlayerClasses();
  fennicks::game::ClearLevelList();
}

std::string GameRig::Log() const { return ReadText(logPath_); }

}  // namespace gametest
