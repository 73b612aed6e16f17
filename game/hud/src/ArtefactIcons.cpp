/*
 * Maps an artefact's index in the hero's script list to the animation and tint the HUD shows for
 * it. The table is constant and its row order is the key, so a lookup is a range check followed by
 * direct indexing.
 */
#include "game/hud/HudScreen.h"

namespace fennicks::game {
namespace {

// Multiplies red by 0.5 and green by 0.8, which lets one animation stand for two different
// artefacts.
constexpr Colour kBlueTint{0.5f, 0.8f, 1.0f, 1.0f};

// Rows must keep their places, since scripts refer to them by number. Index 16 is tower_part3 in
// white and index 18 is the same animation in blue. Append new rows at the end and raise
// kArtefactIconCount with them.
constexpr ArtefactIcon kArtefactIcons[kArtefactIconCount] = {
    {"Data\\Gfx\\Desert\\Artefacts\\bottle.sa", kWhite},
    {"Data\\Gfx\\Desert\\Artefacts\\kozwrek.sa", kWhite},
    {"Data\\Gfx\\Desert\\Artefacts\\krem.sa", kWhite},
    {"Data\\Gfx\\Desert\\Artefacts\\o4ki.sa", kWhite},
    {"Data\\Gfx\\Desert\\Artefacts\\zont.sa", kWhite},
    {"Data\\Gfx\\Ocean\\Artefacts\\engine_01.sa", kWhite},
    {"Data\\Gfx\\Ocean\\Artefacts\\engine_02.sa", kWhite},
    {"Data\\Gfx\\Ocean\\Artefacts\\engine_03.sa", kWhite},
    {"Data\\Gfx\\Ocean\\Artefacts\\engine_04.sa", kWhite},
    {"Data\\Gfx\\Ocean\\Artefacts\\engine_05.sa", kWhite},
    {"Data\\Gfx\\Island\\Artifacts\\coconut_drink.sa", kWhite},
    {"Data\\Gfx\\Island\\Artifacts\\fruity_drink.sa", kWhite},
    {"Data\\Gfx\\Island\\Artifacts\\hoola_skirt.sa", kWhite},
    {"Data\\Gfx\\Island\\Artifacts\\lei.sa", kWhite},
    {"Data\\Gfx\\Jungle\\Artifacts\\tower_part1.sa", kWhite},
    {"Data\\Gfx\\Jungle\\Artifacts\\tower_part2.sa", kWhite},
    {"Data\\Gfx\\Jungle\\Artifacts\\tower_part3.sa", kWhite},
    {"Data\\Gfx\\Jungle\\Artifacts\\tower_part4.sa", kWhite},
    {"Data\\Gfx\\Jungle\\Artifacts\\tower_part3.sa", kBlueTint},
    {"Data\\Gfx\\Ocean\\Items\\psp.sa", kWhite},
    {"Data\\Gfx\\Mountain\\Artifacts\\cellphone.sa", kWhite},
    {"Data\\Gfx\\Mountain\\Artifacts\\chocolatecandy.sa", kWhite},
    {"Data\\Gfx\\Mountain\\Artifacts\\carwax.sa", kWhite},
    {"Data\\Gfx\\Store\\Items\\Beach_Chair.sa", kWhite},
    {"Data\\Gfx\\Store\\Items\\Car_Battery.sa", kWhite},
    {"Data\\Gfx\\Store\\Items\\Generator.sa", kWhite},
    {"Data\\Gfx\\Store\\Items\\Life_Vest.sa", kWhite},
    {"Data\\Gfx\\Store\\Items\\Palatka.sa", kWhite},
    {"Data\\Gfx\\Mountain\\Items\\Key.sa", kWhite},
};

}  // namespace

const ArtefactIcon* FindArtefactIcon(std::int32_t index) {
  // The index comes from the level script's list: anything outside the table shows no icon.
  if (index < 0 || index >= kArtefactIconCount) return nullptr;
  // The pointer refers to static data, so callers may keep it and must not free it.
  return &kArtefactIcons[index];
}

}  // namespace fennicks::game
