// Radii for tables of test cases, drawn at random but the same every run.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

// count radii drawn evenly from [lo, hi) by a generator seeded with seed.
inline std::vector<double> Drawn(uint64_t seed, int count, double lo, double hi) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> radius(lo, hi);
    std::vector<double> radii;
    for (int k = 0; k < count; ++k)
        radii.push_back(radius(random));
    return radii;
}
