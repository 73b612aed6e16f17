/*
 * Small helpers for the screens: StartOverlay sets all four shared overlay values at once,
 * replacing whatever overlay was running.
 */
#pragma once
#include <cstdint>

#include "game/ui/GameUiRoot.h"

namespace fennicks::game {

inline void StartOverlay(std::int32_t kind, std::int32_t direction, float speed, std::int32_t layer) {
  overlayKind = kind;
  overlayDirection = direction;
  overlaySpeed = speed;
  overlayLayer = layer;
}

// Callers keep the text's c_str() pointer, which would dangle if this returned a copy.
inline const KEngine::KUString& Local(const char* id) { return KEngine::KUString::GetLocal(KEngine::KString(id)); }

}  // namespace fennicks::game
