#pragma once
// A compiled program with the material classes, a scratch Data folder, a
// recording render device, and the factories bound the way the application
// binds them.

#include <gtest/gtest.h>

#include <string>

#include "fixture/TextObjectWriter.h"
#include "fixture/material/MaterialProgram.h"
#include "fixture/render/RecordingDevice.h"
#include "fixtures/fs/ScratchFolder.h"
#include "kengine/material/KMaterial.h"

namespace mattest {

using fixture::material::kDefaultAlphaRef;
using fixture::material::kDefaultFlags;
using fixture::material::ProgramOptions;
using fixture::material::StageText;

class MaterialWorld : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;

  bool LoadProgram(ProgramOptions options = {});
  void WriteMaterialFile(const std::string& name, const std::string& text);
  std::string LogText() const;
  std::size_t Count(const std::string& text) const;

  fixtures::ScratchFolder folder;
  fixture::render::RecordingDevice device;
};

}  // namespace mattest
