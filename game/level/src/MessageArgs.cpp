/*
 * Turns a script array of message arguments into typed values. Each element is a fixed-size
 * record: the kind at byte 0, an integer at 4, a float at 8 and a string holder at 12. Bad input
 * is logged and shortens the result.
 */
#include "game/level/MessageArgs.h"

#include <algorithm>

#include "kengine/core/Log.h"
#include "kengine/script/NativeArgs.h"
#include "kengine/script/Variable.h"

namespace fennicks::game {

std::vector<MessageValue> ReadMessageArgs(KEngine::ScriptWord list) {
  std::vector<MessageValue> values;
  if (list == 0) return values;
  // The array functions take the address of the word that refers to an array, so the value gets a
  // local one.
  std::byte word[4];
  KEngine::StoreWord(word, list);
  if (!KEngine::Script::IsScriptArray(word)) {
    KEngine::Log("HudShowMessage: the argument list is no array.\n");
    return values;
  }
  const std::uint32_t count =
      std::min<std::uint32_t>(KEngine::Script::ScriptArrayCount(word), std::uint32_t(kMessageMaxValues));
  // count <= 256, so the product cannot wrap.
  if (count == 0) return values;
  // The whole capped range is checked before the first element is read.
  if (!KEngine::IsScriptVisible(list, count * kMessageVariantBytes)) {
    KEngine::Log("HudShowMessage: the argument list lies outside script memory.\n");
    return values;
  }
  const auto* at = KEngine::ToHostAs<const std::byte>(list);
  values.reserve(count);
  for (std::uint32_t n = 0; n < count; ++n, at += kMessageVariantBytes) {
    const auto kind = KEngine::LoadWord<std::int32_t>(at);
    if (kind < MessageValue::kInt || kind > MessageValue::kString) {
      KEngine::Log("HudShowMessage: argument %u has the unknown kind %d.\n", n + 1, kind);
      // Values read so far are still returned.
      break;
    }
    MessageValue& v = values.emplace_back();
    v.kind = MessageValue::Kind(kind);
    v.i = KEngine::LoadWord<std::int32_t>(at + 4);
    v.f = KEngine::LoadWord<float>(at + 8);
    if (v.kind == MessageValue::kString) {
      // A null or stale holder reads as the empty text.
      const KEngine::KString* s = KEngine::Script::FindStringHolder(KEngine::LoadWord<KEngine::ScriptWord>(at + 12));
      if (s != nullptr) v.s = s->c_str();
    }
  }
  return values;
}

}  // namespace fennicks::game
