#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Random;
}

// One level read off a Perlin noise curve: n is where on the curve it starts, c its ring count and
// b how many rings share one unit of the curve (a larger b gives a smoother level).
struct GeneratedLevel {
    int n = 0;
    int c = 0;
    float b = 0.0f;
    std::vector<int> angles;
    std::string bare;       // the angles in level text form, without the line feed
    std::string annotated;  // "n:N,c:C,b:B|" and the same angles
};

// Ranges of the three draws, both ends included.
inline constexpr int kNoiseOffsetMin = 0;
inline constexpr int kNoiseOffsetMax = 9999;
inline constexpr int kRingsMin = 20;
inline constexpr int kRingsMax = 44;
inline constexpr float kSamplesPerUnitMin = 2.0f;
inline constexpr float kSamplesPerUnitMax = 10.0f;

// The number of levels in one generator run.
inline constexpr int kBatchLevels = 200;

// Perlin noise along y = 0, spread over [0, 1) so that 360 times it is below 360.
float levelNoise(float x);

// The angles for given parameters: trunc(360 * noise(k / b + n, 0)) for k = 1 to c, in floats.
std::vector<int> noiseAngles(int n, int c, float b);

// Draws n, then c, then b from rng, and builds the level.
GeneratedLevel generateLevel(engine::Random& rng);

// The shortest text that reads back as the same float ("2.5", "7.123457", "3").
std::string floatText(float value);

// Angles joined by commas, no spaces.
std::string joinAngles(const std::vector<int>& angles);

// count generated levels: one line each, every line ended by a line feed.
struct LevelBatch {
    std::string bare;
    std::string annotated;
};
LevelBatch generateBatch(engine::Random& rng, int count = kBatchLevels);

inline constexpr const char* kBareFileName = "output_s";
inline constexpr const char* kAnnotatedFileName = "output_s2";

// Appends the batch and one more line feed to output_s (bare) and output_s2 (annotated) in
// folder, keeping what the files held. Returns an error message when a file cannot be written.
std::optional<std::string> appendBatch(const LevelBatch& batch, const std::filesystem::path& folder);
