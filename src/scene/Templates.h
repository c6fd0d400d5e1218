#pragma once

namespace engine {
class Resources;
}

// Registers the game's object templates, materials and sprites: the stair ring, the coin ring,
// the VS chest, the finish marker, the registry, the ad manager, the nine ball skins and their store pictures.
void registerGameResources(engine::Resources& resources);
