// The line that tells the player a profile save failed. The UI root polls the
// profile store each frame and shows the line over everything for a while.
#pragma once

namespace KEngine {
class RenderCanvas;
}

namespace fennicks::game {

inline constexpr float kSaveNoticeSeconds = 6.0f;

void UpdateSaveNotice(float dt);
void DrawSaveNotice(KEngine::RenderCanvas* canvas);
// Seconds the line still shows; 0 when it is hidden.
float SaveNoticeTimeLeft();
void HideSaveNotice();

}  // namespace fennicks::game
