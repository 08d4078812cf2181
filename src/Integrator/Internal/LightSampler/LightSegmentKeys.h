#pragma once
// The visibility table's pair keys of many light segments from one shading
// point at once, for the resampled light choice: for each segment (unit
// direction d, distance) the key LightVisibilityCache::SegmentKey(p, d,
// distance) gives, bit for bit.
//
// The key is mostly integer hashing and floors, which on one segment at a
// time cost more than the light sample itself; over arrays the compiler
// runs them in the vector units. The float operations are the cache's own,
// in its order, so that every floor sees the value the one-segment path
// sees; the float-to-int rule of the kernels is exact in a lane only while
// the floor is inside the int range, so a batch with a cell outside it (or
// a NaN) is keyed one segment at a time.

#include "Integrator/Internal/LightSampler/LightVisibilityCache.h"

#include <orvane/compute/Math.h>

#include <cstdint>

namespace orvane {

// Structure of arrays over up to kLanes segments: inputs the unit
// directions and distances, output the keys.
struct LightSegmentKeys {
    static constexpr uint32_t kLanes = 32;

    float dx[kLanes], dy[kLanes], dz[kLanes], distance[kLanes];
    uint32_t keys[kLanes];

    // Keys lanes [0, count) for segments from p.
    void Run(const LightVisibilityCache &cache, const compute::float3 &p, uint32_t count) noexcept;

    // The same in steps: the point's part once, then lanes [first, end)
    // (end - first <= kChunk, end <= kLanes) at a time, so that a caller can
    // start fetching the first keys' table entries while it samples the
    // next segments.
    static constexpr uint32_t kChunk = 16;
    void Prepare(const LightVisibilityCache &cache, const compute::float3 &p) noexcept;
    void KeyChunk(const LightVisibilityCache &cache, uint32_t first, uint32_t end) noexcept;

private:
    template <uint32_t Fixed>
    void KeysIn(const LightVisibilityCache &cache, uint32_t first, uint32_t n) noexcept;

    compute::float3 point{}, toCentre{};
    float e2 = 0.0f, D2 = 0.0f;
    uint32_t cellP = 0;
};

} // namespace orvane
