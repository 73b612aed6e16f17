// A GUI root listening to input, a font whose glyphs are all 4 x 6 (so text is
// 4 pixels per character), and probe items that note every event they get.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "FontFixture.h"
#include "fixtures/font/RecordingCanvas.h"
#include "kengine/gui/GuiEdit.h"
#include "kengine/gui/GuiRoot.h"

namespace gui_test {

// One log serves every Probe and Cursor, so a test can check the order of events across items.
// SetUp clears it, since it outlives a single test.
inline std::vector<std::string> events;

class Probe : public KEngine::GuiItem {
 public:
  explicit Probe(std::string n, KEngine::GuiItem* parent = nullptr) : GuiItem(parent), name(std::move(n)) {}
  void Note(const std::string& what) { events.push_back(what + ":" + name); }
  void OnMouseEnter() override { Note("enter"); }
  void OnMouseLeave() override { Note("leave"); }
  void OnClick(std::uint32_t b, std::uint32_t n) override { Note("click" + std::to_string(b) + "x" + std::to_string(n)); }
  // Logged first, then handed to the base, which passes the key to the parent: a key sent to a
  // child reads child first, parent second. OnChar and OnNotify don't call the base, so those
  // events stop at the probe.
  void OnKey(const KEngine::KeyEvent& e) override {
    Note("key" + std::to_string(e.key) + "/" + std::to_string(e.kind));
    GuiItem::OnKey(e);
  }
  void OnChar(char16_t c) override { Note(std::string("char") + char(c)); }
  void OnNotify(std::uint32_t id, std::uint32_t code) override {
    Note("notify" + std::to_string(id) + "/" + std::to_string(code));
  }
  void Draw(std::int32_t x, std::int32_t y, KEngine::RenderCanvas* c) override {
    Note("draw" + std::to_string(x) + "," + std::to_string(y));
    GuiItem::Draw(x, y, c);
  }
  std::string name;
};

class Cursor : public KEngine::GuiCursor {
 public:
  explicit Cursor(std::string n) : name(std::move(n)) {}
  void Draw(std::int32_t x, std::int32_t y, KEngine::RenderCanvas*) override {
    events.push_back("cursor:" + name + "@" + std::to_string(x) + "," + std::to_string(y));
  }
  std::string name;
};

class GuiTest : public font_test::FontTest {
 protected:
  // The input object is global, so keys and mouse left by an earlier test are reset here. The root
  // is activated last, once its font is set.
  void SetUp() override {
    FontTest::SetUp();
    events.clear();
    KEngine::input.ClearKeys();
    KEngine::input.SetMousePosition(0, 0);
    fixtures::FontSheetSpec spec;
    spec.glyphHeight = 6;
    spec.lines = {std::vector<int>(kChars.size(), 4)};
    spec.inks = {font_test::kRed};
    std::u16string map;
    // The map lists each character followed by a tab, in the order of the glyph widths above.
    for (char16_t c : kChars) (map += c) += u'\t';
    font = Font("gui", spec, map);
    // A failure here returns before Activate and skips the test body, but TearDown still runs.
    ASSERT_NE(font, nullptr);
    root.SetFont(font);
    root.Activate();
  }
  // The root is a member and outlives this call, so it must let go of the font before the base
  // fixture tears down.
  void TearDown() override {
    root.Deactivate();
    root.SetFont(nullptr);
    FontTest::TearDown();
  }

  void MouseAt(int x, int y) { KEngine::input.SetMousePosition(x, y); }
  void Press(std::uint32_t button = 0) { KEngine::input.OnKeyDown(KEngine::kKeyMouseLeft + button); }
  void Release(std::uint32_t button = 0) { KEngine::input.OnKeyUp(KEngine::kKeyMouseLeft + button); }
  void Step(float seconds = 0.0f) { root.Update(seconds); }
  std::vector<std::string> Take() { return std::exchange(events, {}); }
  // The events of one kind ("click", "notify", ...), taking them all.
  std::vector<std::string> Take(const std::string& kind) {
    // Matches the start of an entry only; events of other kinds are discarded, not kept for a
    // later Take.
    std::vector<std::string> out;
    for (auto& e : Take())
      if (e.rfind(kind, 0) == 0) out.push_back(e);
    return out;
  }

  static constexpr std::u16string_view kChars = u"0123456789-.abcdefAB ";
  KEngine::KFont* font = nullptr;
  KEngine::GuiRoot root;
};

}  // namespace gui_test
