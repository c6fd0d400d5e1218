#pragma once

namespace engine {

// A colour with components from 0 to 1.
struct Color {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;

    static constexpr Color rgb255(int red, int green, int blue) {
        return Color{red / 255.0f, green / 255.0f, blue / 255.0f, 1.0f};
    }
    constexpr Color withAlpha(float alpha) const { return Color{r, g, b, alpha}; }
    constexpr bool operator==(const Color&) const = default;

    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color grey() { return {0.5f, 0.5f, 0.5f, 1.0f}; }
};

// WCAG contrast ratio of two opaque colours, 1 to 21.
float contrast(const Color& a, const Color& b);
// White or black, whichever the text colour reads better on.
Color plateFor(const Color& text);

}  // namespace engine
