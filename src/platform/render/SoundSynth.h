#pragma once

#include <string_view>
#include <vector>

namespace engine::render {

constexpr int kSampleRate = 44100;

// The game's sound clips, made from sine partials and noise: mono samples in -1..1 at
// kSampleRate. Unknown names give an empty clip.
std::vector<float> synthesizeClip(std::string_view name);

// The clip names the game plays.
constexpr std::string_view kClipNames[] = {"bounce", "coin", "finish", "lastRise", "chest", "button", "win", "lose"};

}  // namespace engine::render
