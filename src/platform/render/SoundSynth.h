#pragma once

#include <string_view>
#include <vector>

namespace engine::render {

constexpr int kSampleRate = 44100;

// The game's sound clips, made from sine partials and noise: mono samples in -1..1 at
// kSampleRate. Unknown names give an empty clip.
std::vector<float> synthesizeClip(std::string_view name);

// The clip names the game plays. "streak" is the note of a counted landing (played higher as a
// streak grows), "thud" a heavy fall onto the safety floor, "knock" a stair that struck the ball
// from below, "successFanfare" and "failureSting"
// the ends of a run ("win" and "lose" are the same two, by the names the result screens use),
// and "music" the soft loop under it all.
constexpr std::string_view kClipNames[] = {"bounce",       "coin", "finish", "lastRise", "chest", "button",
                                           "win",          "lose", "streak", "thud",     "knock", "successFanfare",
                                           "failureSting", "music"};

}  // namespace engine::render
