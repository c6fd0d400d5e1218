/*
 * Scores the contrast of two colours from their relative luminance, and picks white or black to
 * stand behind a text colour.
 */
#include "platform/core/Color.h"

#include <cmath>

namespace engine {

namespace {

float channel(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
float luminance(const Color& c) { return 0.2126f * channel(c.r) + 0.7152f * channel(c.g) + 0.0722f * channel(c.b); }

}  // namespace

float contrast(const Color& a, const Color& b) {
    const float la = luminance(a) + 0.05f;
    // The 0.05 keeps the divisor above zero: white on black gives 1.05 / 0.05 = 21.
    const float lb = luminance(b) + 0.05f;
    return la > lb ? la / lb : lb / la;
}

Color plateFor(const Color& text) {
    const Color black{0.0f, 0.0f, 0.0f, 1.0f};
    return contrast(text, Color::white()) >= contrast(text, black) ? Color::white() : black;
}

}  // namespace engine
