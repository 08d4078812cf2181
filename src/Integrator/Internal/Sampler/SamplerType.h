#pragma once

#include <cstdint>

namespace orvane {

// The per-thread sample generators, by the number the factory takes.
enum SAMPLER_TYPE : int32_t {
    SAMPLER_TYPE_LCG = 0,
    SAMPLER_TYPE_PCG32 = 1,
    SAMPLER_TYPE_PMJ02 = 2,
};

} // namespace orvane
