/*
 * Maps a level and game type to one of eight fixed palettes, and measures how far apart two
 * colours look. choose() aims one shared pointer at the entry forLevel() finds and current() reads
 * it back, so the choice has to come before the scene asks for its colours. colourDifference()
 * uses none of that state.
 */
#include "scene/LevelPalette.h"

#include <cmath>
#include <cstddef>

using engine::Color;

namespace {

constexpr Color rgb(int r, int g, int b) { return Color::rgb255(r, g, b); }

// Stairs saturated and light, towers muted and mid-toned: a ball of any skin, from black to
// white, is apart from both. Each sky is the stairs' opposite, warm under cool stairs and cool
// under warm ones.
const LevelPalette kPalettes[] = {
    {"lagoon",
     rgb(0, 190, 225),
     rgb(112, 84, 124),
     rgb(150, 225, 240),
     rgb(140, 110, 170),
     {rgb(255, 170, 120), rgb(255, 140, 110), rgb(255, 190, 130), rgb(250, 150, 140), rgb(255, 200, 120)}},
    {"dusk",
     rgb(230, 60, 190),
     rgb(100, 120, 150),
     rgb(245, 170, 225),
     rgb(70, 90, 160),
     {rgb(116, 185, 255), rgb(140, 170, 255), rgb(100, 200, 240), rgb(150, 190, 250), rgb(120, 160, 230)}},
    {"glacier",
     rgb(90, 170, 255),
     rgb(128, 108, 100),
     rgb(185, 215, 255),
     rgb(120, 140, 150),
     {rgb(253, 203, 110), rgb(240, 220, 140), rgb(255, 190, 120), rgb(230, 210, 150), rgb(250, 180, 100)}},
    {"candy",
     rgb(255, 110, 200),
     rgb(78, 112, 120),
     rgb(255, 190, 230),
     rgb(70, 120, 140),
     {rgb(85, 239, 196), rgb(120, 220, 200), rgb(100, 210, 220), rgb(140, 230, 190), rgb(90, 200, 180)}},
    {"reef",
     rgb(0, 150, 160),
     rgb(130, 100, 130),
     rgb(150, 215, 220),
     rgb(110, 90, 160),
     {rgb(162, 155, 254), rgb(190, 150, 240), rgb(220, 160, 220), rgb(170, 140, 230), rgb(200, 170, 250)}},
    {"orchid",
     rgb(200, 90, 230),
     rgb(110, 115, 90),
     rgb(225, 180, 245),
     rgb(140, 100, 120),
     {rgb(255, 200, 120), rgb(255, 180, 110), rgb(250, 210, 150), rgb(255, 170, 130), rgb(240, 190, 120)}},
    {"aqua",
     rgb(60, 220, 230),
     rgb(120, 70, 90),
     rgb(170, 240, 245),
     rgb(120, 80, 120),
     {rgb(255, 126, 95), rgb(250, 140, 130), rgb(240, 120, 120), rgb(255, 150, 110), rgb(230, 130, 140)}},
    {"lavender",
     rgb(190, 130, 255),
     rgb(85, 110, 95),
     rgb(220, 200, 255),
     rgb(60, 90, 130),
     {rgb(100, 190, 230), rgb(120, 200, 220), rgb(90, 170, 220), rgb(130, 210, 230), rgb(110, 180, 210)}},
};
constexpr int kCount = static_cast<int>(std::size(kPalettes));

// Points into the constant table, so a reference from current() stays valid after a later
// choose(), though it still shows the earlier palette.
const LevelPalette* chosen = &kPalettes[0];

// Undoes the sRGB curve for a channel from 0 to 1, since the matrix in toLab needs linear light.
float toLinear(float u) { return u <= 0.04045f ? u / 12.92f : std::pow((u + 0.055f) / 1.055f, 2.4f); }
// The straight part near zero keeps black at zero lightness: t = 0 gives 16/116, and 116 * 16/116
// - 16 = 0.
float labCurve(float t) { return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 16.0f / 116.0f; }

struct Lab {
    float l, a, b;
};

// Goes through XYZ divided by the D65 white point. White gives x, y and z near 1, so l is 100 and
// a and b are about 0.
Lab toLab(const Color& c) {
    const float r = toLinear(c.r), g = toLinear(c.g), b = toLinear(c.b);
    const float x = (0.4124f * r + 0.3576f * g + 0.1805f * b) / 0.95047f;
    const float y = 0.2126f * r + 0.7152f * g + 0.0722f * b;
    const float z = (0.0193f * r + 0.1192f * g + 0.9505f * b) / 1.08883f;
    const float fx = labCurve(x), fy = labCurve(y), fz = labCurve(z);
    return {116.0f * fy - 16.0f, 500.0f * (fx - fy), 200.0f * (fy - fz)};
}

}  // namespace

std::span<const LevelPalette> LevelPalette::all() { return kPalettes; }

const LevelPalette& LevelPalette::forLevel(int levelId, int gameType) {
    // Widened before the sum so that large ids cannot overflow. Level 6 of type 1 gives 9 % 8 = 1,
    // dusk; level -1 of type 0 gives -1, which the next line turns into 7, lavender.
    const long long n = (static_cast<long long>(levelId) + 3LL * gameType) % kCount;
    return kPalettes[static_cast<std::size_t>(n < 0 ? n + kCount : n)];
}

const LevelPalette& LevelPalette::current() { return *chosen; }

void LevelPalette::choose(int levelId, int gameType) { chosen = &forLevel(levelId, gameType); }

void LevelPalette::resetForTests() { chosen = &kPalettes[0]; }

// Alpha plays no part. Black against white gives about 100, nearly all of it from lightness.
float colourDifference(const Color& a, const Color& b) {
    const Lab p = toLab(a), q = toLab(b);
    return std::sqrt((p.l - q.l) * (p.l - q.l) + (p.a - q.a) * (p.a - q.a) + (p.b - q.b) * (p.b - q.b));
}
