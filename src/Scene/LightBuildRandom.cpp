/*
 * Steps one sequence shared by all threads, so repeatable results need the same seed and order of
 * draws.
 */
#include "Scene/LightBuildRandom.h"

#include <mutex>

namespace orvane {

namespace {

std::mutex randomMutex;
uint32_t randomState = 1u;

} // namespace

void SeedLightBuildRandom(uint32_t seed) {
    const std::lock_guard lock{randomMutex};
    randomState = seed;
}

uint32_t NextLightBuildRandom() {
    const std::lock_guard lock{randomMutex};
    // Wraps modulo 2^32; state 1 becomes 2745024, which returns 41.
    randomState = randomState * 214013u + 2531011u;
    return (randomState >> 16) & kLightBuildRandomMax;
}

} // namespace orvane
