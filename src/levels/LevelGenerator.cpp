#include "levels/LevelGenerator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>

#include "platform/core/Random.h"
#include "platform/core/TextFormat.h"

#define STB_PERLIN_IMPLEMENTATION
#include "stb_perlin.h"

namespace {

// The largest float below 1: 360 times it truncates to 359, so a level never holds 360.
const float kBelowOne = std::nextafter(1.0f, 0.0f);

std::optional<std::string> openFailure(const std::filesystem::path& file) {
    return file.string() + ": cannot open for appending: " + std::strerror(errno);
}

}  // namespace

float levelNoise(float x) {
    // Along a lattice line (y = z = 0) stb's noise spans -0.5 to 0.5: shifted, it covers the
    // whole 0 to 1 that the level angles want, and so the whole circle.
    const float v = stb_perlin_noise3(x, 0.0f, 0.0f, 0, 0, 0) + 0.5f;
    return std::clamp(v, 0.0f, kBelowOne);
}

std::vector<int> noiseAngles(int n, int c, float b) {
    std::vector<int> angles;
    angles.reserve(static_cast<std::size_t>(std::max(c, 0)));
    const float offset = static_cast<float>(n);
    for (int k = 1; k <= c; ++k) {
        const float x = static_cast<float>(k) / b + offset;
        angles.push_back(static_cast<int>(std::trunc(360.0f * levelNoise(x))));
    }
    return angles;
}

std::string floatText(float value) { return engine::shortestText(value); }

std::string joinAngles(const std::vector<int>& angles) {
    std::string out;
    for (std::size_t i = 0; i < angles.size(); ++i) {
        if (i > 0) out += ',';
        out += std::to_string(angles[i]);
    }
    return out;
}

GeneratedLevel generateLevel(engine::Random& rng) {
    GeneratedLevel level;
    // The engine's integer draw leaves out its upper bound; these ranges include theirs.
    level.n = rng.rangeInt(kNoiseOffsetMin, kNoiseOffsetMax + 1);
    level.c = rng.rangeInt(kRingsMin, kRingsMax + 1);
    level.b = rng.rangeFloat(kSamplesPerUnitMin, kSamplesPerUnitMax);
    level.angles = noiseAngles(level.n, level.c, level.b);
    level.bare = joinAngles(level.angles);
    level.annotated = "n:" + std::to_string(level.n) + ",c:" + std::to_string(level.c) + ",b:" + floatText(level.b) +
                      "|" + level.bare;
    return level;
}

LevelBatch generateBatch(engine::Random& rng, int count) {
    LevelBatch batch;
    for (int i = 0; i < count; ++i) {
        const GeneratedLevel level = generateLevel(rng);
        batch.bare += level.bare + '\n';
        batch.annotated += level.annotated + '\n';
    }
    return batch;
}

std::optional<std::string> appendBatch(const LevelBatch& batch, const std::filesystem::path& folder) {
    // Open both before writing either, so a folder we cannot write to leaves the two files alike.
    const std::filesystem::path barePath = folder / kBareFileName;
    const std::filesystem::path annotatedPath = folder / kAnnotatedFileName;
    std::ofstream bare(barePath, std::ios::binary | std::ios::app);
    if (!bare) return openFailure(barePath);
    std::ofstream annotated(annotatedPath, std::ios::binary | std::ios::app);
    if (!annotated) return openFailure(annotatedPath);
    bare << batch.bare << '\n';
    annotated << batch.annotated << '\n';
    bare.close();
    annotated.close();
    if (!bare) return barePath.string() + ": cannot write";
    if (!annotated) return annotatedPath.string() + ": cannot write";
    return std::nullopt;
}
