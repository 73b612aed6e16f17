// The first pages of a run: the intro and the first-run profile dialog.
#pragma once
#include <cstdint>
#include <string_view>

#include "GameDriver.h"

namespace e2e {

// The studio logo, sped up by a key after its first second; ends when the
// intro has handed over.
void PassIntro(GameDriver& game);

// The first-run dialog over the main menu: the name typed, the character
// arrow clicked `nextCharacter` times and the difficulty button until it
// shows `difficulty`, then OK. Ends with the main menu shown and the profile current.
void CreateFirstProfile(GameDriver& game, std::u16string_view name, int nextCharacter, std::int32_t difficulty);

}  // namespace e2e
