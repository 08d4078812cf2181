#pragma once
// The pseudo-random numbers of the scene-light build: a private 15-bit
// linear congruential generator (multiplier 214013, increment 2531011,
// results from bits 16 to 30), so that the light builders neither reseed
// nor draw from the C library's generator, which hosts and other code
// share. Results lie in [0, 32767]. Process-wide; calls are serialised.

#include <cstdint>

namespace orvane {

inline constexpr uint32_t kLightBuildRandomMax = 32767u;

void SeedLightBuildRandom(uint32_t seed);
uint32_t NextLightBuildRandom();

} // namespace orvane
