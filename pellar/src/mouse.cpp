// Moving the pointer for the program, never against a click held outside the view.
#include "pellar_private.h"

std::int32_t nowarp = 0;

BOOL PELLAR_SetCursorPos(INT x, INT y) {
  const bool leftDown = (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON(1)) != 0;
  if (!PELLAR_InContentView() && leftDown) nowarp = 1;
  if (nowarp && !leftDown) nowarp = 0;
  if (pellaroptions.MouseWarping && is_3d_allowed && !nowarp) {
    SDL_WarpMouse(static_cast<Uint16>(x), static_cast<Uint16>(y));
  }
  return TRUE;
}
