#pragma once
// The first few vertices of one path that a learning surface evaluator keeps
// for training: where each vertex was, the direction the path left it in,
// the product of sample weights from it to the path's current end, the
// radiance credited to it and the length of its outgoing segment.
//
// Invariants: creditCount <= vertexCount <= N. Radiance recorded now goes to
// the first creditCount vertices; right after a vertex is appended
// creditCount is one less than vertexCount, so light found at a vertex's own
// hit is not credited to it, and while creditCount < vertexCount it is also
// the index of the vertex whose segment is still open. Entries at
// vertexCount and above mean nothing. A fresh record is all zero.

#include <orvane/compute/Math.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace orvane {

template <unsigned N>
struct IncidentRadianceRecord {
    compute::float3 positions[N] = {};
    compute::float3 directions[N] = {};
    compute::float3 throughputs[N] = {};
    compute::float3 radiance[N] = {};
    float distances[N] = {}; // 0 until the next hit closes the segment
    uint32_t vertexCount = 0;
    uint32_t creditCount = 0;

    static constexpr unsigned MAX_RECORD() noexcept { return N; }

    // The open segment ends at the hit p.
    void Close(const compute::float3 &p) noexcept {
        if (creditCount < vertexCount) distances[creditCount] = compute::length(positions[creditCount] - p);
    }
    // Credits again every vertex appended before the current hit.
    void Advance() noexcept { creditCount = std::min(vertexCount, creditCount + 1u); }
    // The caller guarantees vertexCount < N.
    void Append(const compute::float3 &p, const compute::float3 &w) noexcept {
        const uint32_t n = vertexCount;
        positions[n] = p;
        directions[n] = w;
        throughputs[n] = compute::float3{1.0f};
        radiance[n] = compute::float3{0.0f};
        distances[n] = 0.0f;
        vertexCount = n + 1u;
        creditCount = n;
    }
    void Weight(const compute::float3 &f) noexcept {
        for (uint32_t i = 0; i < vertexCount; ++i) throughputs[i] = throughputs[i] * f;
    }
    void Credit(const compute::float3 &a, const compute::float3 &b) noexcept {
        for (uint32_t i = 0; i < creditCount; ++i) radiance[i] = radiance[i] + throughputs[i] * (a + b);
    }
    // The training radiance of vertex i: its largest credited component,
    // capped at 200 so that one firefly does not dominate a pass; below 0.01
    // the vertex saw no light worth learning from. A non-finite credit gives
    // 0 (no record) rather than a capped 200.
    float TrainingRadiance(uint32_t i) const noexcept {
        const compute::float3 &r = radiance[i];
        if (!std::isfinite(r.x + r.y + r.z)) return 0.0f;
        return std::min(200.0f, std::max(r.x, std::max(r.y, r.z)));
    }
    static constexpr float kMinimumRadiance = 0.01f;
};

} // namespace orvane
