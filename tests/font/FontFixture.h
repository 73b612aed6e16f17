// A headless plug-in device as the engine's render device, in a scratch folder
// that font files are written into; every font is freed before the device goes.
#pragma once
#include <string>

#include "DrawFixture.h"
#include "LogFile.h"
#include "fixtures/font/FontFiles.h"
#include "fixtures/fs/ScratchFolder.h"
#include "kengine/font/KFont.h"

namespace font_test {

constexpr fixtures::Argb kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFFFu;

class FontTest : public prismel_test::DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    KEngine::renderDevice = device;
    KEngine::currentTextStyle = KEngine::kDefaultTextStyle;
  }
  void TearDown() override {
    KEngine::FreeFontsAndLocalStrings();
    KEngine::renderDevice = nullptr;
    DrawTest::TearDown();
  }

  // Writes the sheet and map and loads them.
  KEngine::KFont* Font(const std::string& name, const fixtures::FontSheetSpec& spec, std::u16string_view map) {
    fixtures::WriteFontFiles(name, fixtures::FontSheetTga(fixtures::MakeFontSheet(spec)), fixtures::FontMapBytes(map));
    return KEngine::GetFont(name.c_str());
  }

  // 'A' red 3 wide, 'B' green 2 wide, 'C' blue 1 wide, all 4 high.
  KEngine::KFont* Abc() {
    fixtures::FontSheetSpec spec;
    spec.glyphHeight = 4;
    spec.lines = {{3, 2, 1}};
    spec.inks = {kRed, kGreen, kBlue};
    return Font("abc", spec, u"A\tB\tC");
  }

  fixtures::ScratchFolder folder;
  LogFile log{"font"};
};

}  // namespace font_test
