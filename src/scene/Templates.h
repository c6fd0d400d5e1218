#pragma once

namespace engine {
class Resources;
}

// Registers the game's object templates, materials and sprites: the stair ring, the coin ring,
// the VS chest, the finish marker, the registry, the ad manager, the nine ball skins and their store pictures.
void registerGameResources(engine::Resources& resources);

// Layout of a ring, shared by the templates, the scene and the bot.
namespace ringlayout {
inline constexpr float kStairRadius = 1.6f;   // stair piece centre from the axis
inline constexpr float kStairWidth = 1.3f;
inline constexpr float kStairThickness = 0.2f;
inline constexpr float kStairDepth = 1.0f;
inline constexpr float kBallRadius = 0.3f;
}  // namespace ringlayout
