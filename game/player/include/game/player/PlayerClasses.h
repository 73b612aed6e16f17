// Registration of the heroes and the story script with the engine: the
// application calls RegisterPlayerClasses from its class registration (before
// the program is read) and RegisterPlayerNatives from its native registration.
#pragma once

namespace fennicks::game {

// Factories of "ClassPlayer", "ClassPlayerCharacter" and "ClassPlayerRocket",
// in that order.
void RegisterPlayerClasses();
// The factory of "ClassStoryScript".
void RegisterStoryScriptClass();
// Natives 300, 301, 302, 305 and 306.
void RegisterPlayerNatives();
// Forgets every class record and offset found by name and resets the story
// control: for a process that loads another program.
void ForgetPlayerClasses();

// "MaxHealth" of a new hero: 100 / the difficulty factor. A factor of 0 or
// one that is not finite (settings or profile data) counts as 1, so the
// health stays finite.
float MaxHealthForFactor(float factor);
// The same for the run's difficulty, with the settings' factor.
float HeroMaxHealth();

}  // namespace fennicks::game
