#pragma once
// A compiled program with the material classes, a scratch Data folder, a
// recording render device, and the factories bound the way the application
// binds them.

#include <gtest/gtest.h>

#include <string>

#include "fixture/TextObjectWriter.h"
#include "fixture/render/RecordingDevice.h"
#include "fixtures/fs/ScratchFolder.h"
#include "kengine/material/KMaterial.h"
#include "support/script/ProgramBuilder.h"

namespace mattest {

// Defaults the classes' constructors set: every material starts with bSortFaces
// and bNoDepthWrite set, fAlphaRef 0.5 and FogColor (0.25, 0.5, 0.75, 1).
inline constexpr std::uint32_t kDefaultFlags = (1u << 1) | (1u << 3);
inline constexpr float kDefaultAlphaRef = 0.5f;

struct ProgramOptions {
  // "ClassTexture" declares Texture as an int and has no BlendMode.
  bool mistypedTexture = false;
};
fixture::script::ProgramBuilder MakeMaterialProgram(ProgramOptions options = {});

// Text of one Stages element.
std::string StageText(int blendMode, const std::string& texture, const std::string& rest = "");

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
