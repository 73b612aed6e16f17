// The world part of the game's frame, the camera that follows the hero, the
// render layers handed to the device and the background fitted to the view.
#pragma once
#include "kengine/render/RenderLayers.h"
#include "kengine/render/RenderSettings.h"
#include "kengine/rendernode/RenderGlobals.h"

namespace fennicks::game {

// The run's one set of layers, refilled every frame from the level's scene tree.
using KEngine::renderLayers;
// Handed to the device with every frame; start-up turns fog off and clears to
// opaque black (SetGameRenderSettings).
extern KEngine::RenderSettings renderSettings;
void SetGameRenderSettings();
// True only while the world step updates entities and drains the particle queue.
extern bool inWorldUpdate;

// Frame step 5 (hook updateWorld): hero, camera, entities, particle queue;
// only while gameState is 1 or 3 and the world is not frozen.
void UpdateWorld(float dt);
// Moves the camera after the hero and clamps it to the world and rocket band.
void UpdateCamera(float dt);
// Refills the render layers from the scene cells that meet the view (hook
// collectRenderLayers); without a level the layers keep what they held.
void CollectRenderLayers();
// Places and scales the background to cover the view.
void FitBackground();

}  // namespace fennicks::game
