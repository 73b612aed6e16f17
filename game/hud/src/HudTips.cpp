/*
 * Resolves text ids to localised text and hands it to the HUD as queued messages or as tips. The
 * Hud... functions are the entry points: they look the text up with LocalisedOrId and act on
 * currentHud, doing nothing while it is null. Messages also pass through FormatMessage, which cuts
 * the text into pieces with PieceLength and formats them one at a time. Tips share one panel,
 * whose state lies in tipShown and tipModal; once tipModal is set, HideTip returns without
 * touching it.
 */
#include <algorithm>
#include <array>
#include <cwctype>

#include "game/core/CheckedFormat.h"
#include "game/hud/HudScreen.h"
#include "game/ui/GameUiRoot.h"
#include "kengine/sound/Sound.h"
#include "kengine/sound/SoundSystem.h"

namespace fennicks::game {
namespace {

using KEngine::KString;
using KEngine::KUString;

constexpr std::uint16_t kEffectsGroup = 1;
constexpr std::uint32_t kAutoDelete = 4;

bool IsFlagOrWidth(char16_t c) {
  return c == u'-' || c == u'+' || c == u' ' || c == u'#' || c == u'.' || c == u'*' || (c >= u'0' && c <= u'9') ||
         c == u'h' || c == u'l' || c == u'L' || c == u'I' || c == u'w' || c == u'j' || c == u'z' || c == u't' ||
         c == u'q';
}

// Length of the leading piece of `text` that holds at most one directive
// taking a value (and any number of "%%").
std::size_t PieceLength(std::u16string_view text) {
  // "%d of %d" is cut into "%d" (length 2) and then " of %d" (length 6), so each number gets a
  // piece of its own.
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != u'%') {
      ++i;
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == u'%') {
      i += 2;
      continue;
    }
    ++i;
    while (i < text.size() && IsFlagOrWidth(text[i])) ++i;
    // A '%' that ends the text has no conversion letter: for "50%" i is 3 here and i + 1 would
    // pass the end, hence the minimum.
    return std::min(i + 1, text.size());
  }
  return text.size();
}

}  // namespace

KUString LocalisedOrId(const char* textId) {
  const char* id = textId ? textId : "";
  const KUString& local = KUString::FindLocal(KString(id));
  if (!local.IsEmpty()) return local;
  std::u16string wide;
  // Going through unsigned char keeps bytes above 0x7F from being sign-extended: 0xE9 becomes
  // U+00E9, not U+FFE9.
  for (const char* c = id; *c; ++c) wide.push_back(char16_t(static_cast<unsigned char>(*c)));
  return KUString(wide);
}

KUString FormatMessage(const KUString& text, std::span<const MessageValue> values) {
  // Without values the text skips the formatter, so a "%%" in it stays doubled.
  if (values.empty()) return text;
  values = values.first(std::min(values.size(), kMessageMaxValues));
  std::u16string out;
  std::u16string_view rest = text.View();
  std::array<char16_t, kMessageMaxLength + 1> buffer{};
  std::size_t next = 0;
  while (!rest.empty() && out.size() < kMessageMaxLength) {
    const std::u16string piece(rest.substr(0, PieceLength(rest)));
    rest.remove_prefix(piece.size());
    // Each piece is formatted against its own value only, so a directive can
    // never reach a value of another type or one past the list.
    std::size_t n = 0;
    // Only a piece whose directive takes a value uses one up. In "%d%% of %s" the first value goes
    // to "%d" and the second to "%% of %s"; a piece with only "%%" takes the other branch.
    if (next < values.size() && piece.find(u'%') != std::u16string::npos &&
        !FormatMatches(piece.c_str(), {})) {
      const MessageValue& v = values[next++];
      switch (v.kind) {
        case MessageValue::kInt: n = FormatLocalised(buffer, piece.c_str(), v.i); break;
        case MessageValue::kFloat: n = FormatLocalised(buffer, piece.c_str(), double(v.f)); break;
        case MessageValue::kString: {
          // The text is 8-bit: it serves a wide directive widened, a narrow one as it is.
          std::u16string wide;
          for (char c : v.s) wide.push_back(char16_t(static_cast<unsigned char>(c)));
          n = FormatMatches(piece.c_str(), {FormatArg::Wide}) ? FormatLocalised(buffer, piece.c_str(), wide)
                                                                : FormatLocalised(buffer, piece.c_str(), v.s);
          break;
        }
      }
    } else {
      n = FormatLocalised(buffer, piece.c_str());
    }
    out.append(buffer.data(), n);
  }
  // The loop tests the length before it appends, so the last piece can run past the limit.
  if (out.size() > kMessageMaxLength) out.resize(kMessageMaxLength);
  return KUString(out);
}

void HudScreen::PlayHelpSound() {
  if (KEngine::soundSystem == nullptr) return;
  // Loaded at the first tip and kept; a failed load is tried again at the next one.
  if (!helpSound) helpSound = KEngine::soundSystem->LoadSound(KString("Data\\Sound\\help.ogg"), 1);
  if (helpSound) KEngine::soundSystem->Play(helpSound.get(), kEffectsGroup, 1.0f, kAutoDelete);
}

void HudScreen::ShowTip(const KUString& text, bool modal) {
  PlayHelpSound();
  SetTipText(text);
  // A plain tip that arrives during a modal one has already replaced the text, but it leaves the
  // flags and layout alone, so the panel stays modal.
  if (modal) {
    tipShown = tipModal = true;
    LayoutTipPanel(true);
  } else if (!(tipShown && tipModal)) {
    tipShown = true;
    LayoutTipPanel(false);
  }
}

void HudScreen::HideTip() {
  if (tipModal) return;
  tipShown = false;
  LayoutTipPanel(false);
}

void HudShowMessage(const char* textId, std::span<const MessageValue> values) {
  if (currentHud == nullptr) return;
  currentHud->QueueMessage(FormatMessage(LocalisedOrId(textId), values));
}

void HudShowModalTip(const char* textId) {
  if (currentHud) currentHud->ShowTip(LocalisedOrId(textId), true);
}

void HudShowTip(const char* textId) {
  if (currentHud) currentHud->ShowTip(LocalisedOrId(textId), false);
}

void HudHideTip() {
  if (currentHud) currentHud->HideTip();
}

void RestartLevel() { HudCloseToReload(); }

void HudRefreshArtefacts() {
  if (currentHud) currentHud->RefreshArtefacts();
}

}  // namespace fennicks::game
