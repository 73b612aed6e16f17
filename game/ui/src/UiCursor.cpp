/*
 * Draws the cursor picture shifted by its hot spot, so that the hot spot and not the corner lands
 * on the given point.
 */
#include "game/ui/UiCursor.h"

#include "game/ui/Quad.h"
#include "kengine/material/KMaterial.h"

namespace fennicks::game {

void UiCursor::Draw(std::int32_t x, std::int32_t y, KEngine::RenderCanvas* canvas) {
  if (!visible) return;
  // Pressed wins over active, so a click shows even over an active item.
  const auto& image = pressed ? click : active ? activeImage : idle;
  DrawQuad(canvas, image, kWhite, float(x) - kHotSpotX, float(y) - kHotSpotY, kSize, kSize);
}

void LoadCursorImages(UiCursor& cursor) {
  cursor.idle = KEngine::KMaterial::GetMaterial("Data\\Gfx\\Ui\\Cursors\\Cursor_Idle.tga");
  cursor.activeImage = KEngine::KMaterial::GetMaterial("Data\\Gfx\\Ui\\Cursors\\Cursor_Active.tga");
  cursor.click = KEngine::KMaterial::GetMaterial("Data\\Gfx\\Ui\\Cursors\\Cursor_Click.tga");
}

}  // namespace fennicks::game
