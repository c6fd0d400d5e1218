#pragma once

#include <string>

namespace engine::render::shaders {

// The quad programs; a quad's kind and fill decide which one draws it.
enum class QuadProgram { Basic = 0, Icon = 1, Ball = 2, Flat = 3 };
constexpr int kQuadPrograms = 4;

// Lit meshes, instanced: per-instance model matrix, colours and look. Plain surfaces and
// ball skins are separate programs so plain pixels don't pay for the skin patterns.
std::string meshVertex();
std::string meshFragment(bool ball);
// Screen-space and world-space quads: UI rectangles, icons, ball previews, text glyphs,
// particles and the sky's colour bands.
std::string quadVertex();
std::string quadFragment(QuadProgram program);

}  // namespace engine::render::shaders
