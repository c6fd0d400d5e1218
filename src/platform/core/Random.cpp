/*
 * Draws integers and floats from the one generator, so results depend on the seed and the order of
 * calls.
 */
#include "platform/core/Random.h"

#include <cmath>

namespace engine {

int Random::rangeInt(int min, int max) {
    if (min == max) return min;
    if (min < max) {
        std::uniform_int_distribution<std::int64_t> d(min, static_cast<std::int64_t>(max) - 1);
        return static_cast<int>(d(gen_));
    }
    // Bounds 5 and 2 draw from 3 to 5.
    std::uniform_int_distribution<std::int64_t> d(static_cast<std::int64_t>(max) + 1, min);
    return static_cast<int>(d(gen_));
}

float Random::rangeFloat(float min, float max) {
    // Also taken when either bound is NaN; nothing is drawn.
    if (!(min < max)) return min;
    // The distribution leaves out its upper bound, so that bound is moved one double past max.
    std::uniform_real_distribution<double> d(min, std::nextafter(static_cast<double>(max), HUGE_VAL));
    double v = d(gen_);
    return static_cast<float>(v > max ? max : v);
}

float Random::value() { return rangeFloat(0.0f, 1.0f); }

}  // namespace engine
