// The game application started and stopped in a test: a scratch folder with
// the generated data set (changed per case), the XDG data folder inside it,
// the renderer plug-in behind a device that can be told to list no modes or
// refuse one, the headless window layer, and the log read back.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "fennicks/datagen/DataSet.h"
#include "fixtures/fs/ScratchFolder.h"
#include "kengine/app/AppParams.h"
#include "prismel/Journal.h"

namespace gametest {

struct DeviceScript {
  int modeCount = -1;      // -1: the plug-in's own list
  bool refuseMode = false;  // GetMode fails
};

class GameRig {
 public:
  GameRig();
  ~GameRig();

  // The data set the rig writes on Start (generated at build time); change it first.
  static const fennicks::datagen::FileSet& GeneratedData();
  fennicks::datagen::FileSet files = GeneratedData();
  fennicks::datagen::DataSetOptions options{.looseFiles = true, .pak = false};
  DeviceScript device;
  std::vector<std::string> args;

  // Writes the data and runs Init; Shutdown runs in Stop (or the destructor).
  bool Start();
  void Frames(int count, unsigned ms = 16);
  void Stop();

  std::string Log() const;
  std::filesystem::path Folder() const { return scratch_.Path(); }
  std::filesystem::path UserFolder() const { return scratch_.Path() / "xdg" / "KestrumGames" / "Fennicks"; }
  static prismel::Journal& Journal();
  HWND Window() const { return params_.mainWindow; }
  const KEngine::KAppParams& Params() const { return params_; }

 private:
  fixtures::ScratchFolder scratch_;
  std::string logPath_;
  std::vector<char*> argv_;
  KEngine::KAppParams params_{};
  bool started_ = false;
};

}  // namespace gametest
