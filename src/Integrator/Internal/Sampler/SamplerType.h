#pragma once

#include <cstdint>

namespace orvane {

// The per-thread sample generators, by the number the factory takes.
enum SAMPLER_TYPE : int32_t {
    SAMPLER_TYPE_LCG = 0,
    SAMPLER_TYPE_PCG32 = 1,
    SAMPLER_TYPE_PMJ02 = 2,
    // Reads Markov-chain states from a buffer; not made by the factory
    // (MLTSampler.h).
    SAMPLER_TYPE_MLT = 3,
};

} // namespace orvane
