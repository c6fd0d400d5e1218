#pragma once

#include <cstdint>
#include <random>

namespace engine {

// The engine's one seedable generator. Integer ranges exclude the upper bound; float ranges
// include both ends.
class Random {
public:
    explicit Random(std::uint64_t seed = 5489u) : gen_(seed) {}

    void seed(std::uint64_t s) { gen_.seed(s); }

    // A value from min (included) to max (excluded); min when they are equal. With min above
    // max the draw lies between them with the first bound included: (max, min].
    int rangeInt(int min, int max);
    // A value from min to max, both included.
    float rangeFloat(float min, float max);
    // A value from 0 to 1, both included.
    float value();

private:
    std::mt19937_64 gen_;
};

}  // namespace engine
