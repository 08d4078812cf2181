#include "Integrator/Internal/LightSampler/LightSegmentKeys.h"

#include <cmath>
#include <cstddef>

namespace orvane {

void LightSegmentKeys::Prepare(const LightVisibilityCache &cache, const compute::float3 &p) noexcept {
    // What depends on the point alone, as FindEndingDistance and GridIdx
    // compute it.
    point = p;
    const compute::float3 v = cache.SceneCenter() - p;
    toCentre = v;
    e2 = compute::dot(v, v);
    D2 = cache.SceneDiagonal() * cache.SceneDiagonal();
    cellP = cache.Slot(cache.GridIdx(p));
}

void LightSegmentKeys::Run(const LightVisibilityCache &cache, const compute::float3 &p, uint32_t count) noexcept {
    Prepare(cache, p);
    const uint32_t n = count < kLanes ? count : kLanes;
    if (n > 0u) KeysIn<0>(cache, 0u, n);
}

void LightSegmentKeys::KeyChunk(const LightVisibilityCache &cache, uint32_t first, uint32_t end) noexcept {
    // A whole chunk as whole vectors; a short last one lane by lane count.
    if (end - first == kChunk) KeysIn<kChunk>(cache, first, end);
    else if (end > first) KeysIn<0>(cache, first, end);
}

template <uint32_t Fixed>
inline void LightSegmentKeys::KeysIn(const LightVisibilityCache &cache, uint32_t first, uint32_t n) noexcept {
    // Lanes first + l for l below m: a constant count for a chunk, so that
    // its loops are whole vectors.
    // (The count is hidden from the optimizer, which would otherwise unroll
    // a chunk's loop whole before vectorizing it, and then cannot.)
    uint32_t m = Fixed != 0u ? Fixed : n - first;
    asm("" : "+r"(m));
    const float e2 = this->e2, D2 = this->D2;
    const uint32_t cellP = this->cellP;
    const float scale = cache.InvCellSize();
    const compute::float3 p = point;
    const float px = p.x, py = p.y, pz = p.z, vx = toCentre.x, vy = toCentre.y, vz = toCentre.z;

    // The floor of each coordinate of the segment's end in cells, as an int
    // (truncation, then one down where that rounded up): floor(q) itself
    // while q is in the int range, which every lane must be for the batch
    // to be keyed here.
    int32_t cx[kLanes], cy[kLanes], cz[kLanes];
    uint32_t outside = 0;
    #pragma omp simd reduction(| : outside)
    for (size_t l = 0; l < m; ++l) {
        const size_t i = size_t{first} + l;
        const float x = dx[i], y = dy[i], z = dz[i], d = distance[i];
        // std::max(0, a) is (0 < a ? a : 0) and std::fmin(a, b) keeps the
        // number of the two; spelled as selects so the loop has no branch.
        const float b = x * vx + y * vy + z * vz;
        const float a0 = e2 - b * b;
        const float a1 = 0.0f < a0 ? a0 : 0.0f;
        const float r0 = D2 - a1;
        const float r = 0.0f < r0 ? r0 : 0.0f;
        const float ending = 1.5f * (b + std::sqrt(r));
        const bool takeEnding = ending < d || d != d;
        const float t = takeEnding ? ending : d;
        const float qx = (px + x * t) * scale, qy = (py + y * t) * scale, qz = (pz + z * t) * scale;
        const bool inside = qx >= -0x1p31f && qx < 0x1p31f && qy >= -0x1p31f && qy < 0x1p31f && qz >= -0x1p31f &&
                            qz < 0x1p31f;
        outside |= inside ? 0u : 1u;
        const int32_t tx = static_cast<int32_t>(inside ? qx : 0.0f);
        const int32_t ty = static_cast<int32_t>(inside ? qy : 0.0f);
        const int32_t tz = static_cast<int32_t>(inside ? qz : 0.0f);
        cx[l] = static_cast<float>(tx) > qx ? tx - 1 : tx;
        cy[l] = static_cast<float>(ty) > qy ? ty - 1 : ty;
        cz[l] = static_cast<float>(tz) > qz ? tz - 1 : tz;
    }
    if (outside != 0u) {
        for (uint32_t i = first; i < first + m; ++i)
            keys[i] = cache.SegmentKey(p, compute::float3{dx[i], dy[i], dz[i]}, distance[i]);
        return;
    }
    // hash_grid_cell on the cells and their slots, then the unordered pair
    // with the point's slot.
    const uint32_t *slots = cache.Slots();
    #pragma omp simd
    for (size_t l = 0; l < m; ++l) {
        const size_t i = size_t{first} + l;
        const uint32_t hx = lowbias32(static_cast<uint32_t>(cx[l]));
        const uint32_t hy = lowbias32(static_cast<uint32_t>(cy[l]));
        const uint32_t hz = lowbias32(static_cast<uint32_t>(cz[l]));
        const uint32_t cell = slots[((hx ^ rotate_left(hy, 11u)) ^ rotate_left(hz, 22u)) & 4095u];
        const uint32_t M = cell > cellP ? cell : cellP, m = cell > cellP ? cellP : cell;
        keys[i] = M * (M + 1u) / 2u + m;
    }
}

} // namespace orvane
