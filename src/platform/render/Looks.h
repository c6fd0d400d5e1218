#pragma once

#include <string_view>

#include <glm/glm.hpp>

#include "platform/core/Color.h"

namespace engine::render {

// Surface looks the shaders draw procedurally; the numbers are shared with the shader code.
enum class Look {
    Plain = 0,
    BallBasic = 1,
    BallBlack = 2,
    BallGold = 3,
    BallBilliard = 4,
    BallSmile = 5,
    BallTennis = 6,
    BallBaseball = 7,
    BallBeach = 8,
    BallBasketball = 9,
    // Surfaces of the plain program.
    Tower = 10,   // "tower": a column of stacked segments, shaded as a solid lit form
    Tinted = 11,  // "tinted": the colour multiplied by the second colour (a grey scale in a hue)
    Hazard = 12,  // "hazard": a warning pad of rings with a glowing rim
};

// Plain for an empty or unknown look name.
Look lookFromName(std::string_view name);
// The ball skins, drawn by their own program.
bool isBallLook(Look look);

// The colours a look is drawn with when no material gives them (store previews of a skin
// whose material isn't registered).
glm::vec3 defaultBaseColour(Look look);
glm::vec3 defaultSecondaryColour(Look look);
// A material's second colour, or the look's own when the material leaves it at its default
// (opaque black), so a skin registered with one colour still shows its pattern.
glm::vec3 secondaryColour(Look look, const Color& given);

}  // namespace engine::render
