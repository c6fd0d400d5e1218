/*
 * Checks that a sky layer's opacity is held between 0 and 1, first through layerOpacity alone and
 * then through the colour and star opacity of a finished sky.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "platform/gl/Sky.h"

namespace engine::gl {
namespace {

using render::SkyLayer;
using render::SkyMode;

// The scene sets sky opacities from the ball's height without clamping; in endless play
// they divide by zero.
TEST(Sky, LayerOpacityIsClampedAndNotANumberIsNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct {
        float given, drawn;
    } table[] = {{0.5f, 0.5f}, {-3.0f, 0.0f}, {7.0f, 1.0f}, {inf, 1.0f}, {-inf, 0.0f}, {nan, 0.0f}};
    const glm::vec3 base{0.2f, 0.4f, 0.8f};
    const Sky plain(base, {});
    for (const auto& row : table) {
        EXPECT_EQ(layerOpacity(row.given), row.drawn) << row.given;
        const Sky tinted(base, {SkyLayer{SkyMode::Gradient, Color{1, 0, 0, row.given}, 0}});
        const glm::vec3 top = tinted.colourAt(1.0f);
        EXPECT_FALSE(std::isnan(top.r));
        // The layer's red is 1, so the top must lie the drawn fraction of the way from the plain
        // sky's red to 1: a drawn opacity of 0 leaves the plain red, and 1 gives full red.
        EXPECT_NEAR(top.r, plain.colourAt(1.0f).r + (1.0f - plain.colourAt(1.0f).r) * row.drawn, 1e-5f) << row.given;
        const Sky starry(base, {SkyLayer{SkyMode::Stars, Color{1, 1, 1, row.given}, 0}});
        EXPECT_EQ(starry.starOpacity(), row.drawn);
    }
}

}  // namespace
}  // namespace engine::gl
