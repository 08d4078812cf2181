#pragma once
// The 32 x 32 x 32 grid of radiance probes laid over the scene box: which
// cell a point claims, and the renormalised trilinear lookup of the claimed
// probes around a shading point: against a diffuse and a specular lobe, or
// their radiance in one direction.
//
// The box is taken when a kernel is built. A flat scene has zero extent on
// an axis, and geometry moved after the build lies outside the box, so the
// extent has a floor and every cell coordinate is clamped to 0..31: no point
// ever indexes outside the 32,768 cells.

#include "Integrator/Internal/Integrators/AurenRT/SphericalGaussian.h"

#include <orvane/compute/Math.h>

#include <algorithm>
#include <cstdint>

namespace orvane {

inline constexpr uint32_t PROBE_GRID_SIZE = 32;
inline constexpr uint32_t PROBE_COUNT = PROBE_GRID_SIZE * PROBE_GRID_SIZE * PROBE_GRID_SIZE;

// Plain record captured by the stage kernels.
struct ProbeGrid {
    compute::float3 lower{0.0f};
    compute::float3 extent{1.0f};

    // Smallest extent per axis: a flat scene still maps to finite cells.
    static constexpr float kMinimumExtent = 1e-4f;

    static ProbeGrid FromBox(const compute::float3 &lower, const compute::float3 &upper) noexcept {
        const compute::float3 e = upper - lower;
        return ProbeGrid{lower, compute::float3{std::max(e.x, kMinimumExtent), std::max(e.y, kMinimumExtent),
                                                std::max(e.z, kMinimumExtent)}};
    }

    // Continuous grid coordinates: grid point c sits at lower + c / 31 * extent.
    compute::float3 GridCoordinates(const compute::float3 &p) const noexcept {
        return (p - lower) / extent * 31.0f;
    }

    // The cell a point claims: the nearest grid point, clamped into the grid.
    uint32_t CellIndex(const compute::float3 &p) const noexcept {
        const compute::float3 g = GridCoordinates(p) + 0.5f;
        const auto axis = [](float v) {
            // NaN and negatives fall to 0 (clamping NaN would keep it NaN,
            // and converting that is undefined).
            if (!(v > 0.0f)) return 0u;
            return static_cast<uint32_t>(std::min(v, 31.0f));
        };
        return axis(g.x) + PROBE_GRID_SIZE * axis(g.y) + PROBE_GRID_SIZE * PROBE_GRID_SIZE * axis(g.z);
    }
};

// Calls visit(w, rec) for each claimed probe around P with its trilinear
// weight w > 0 and its parameters rec, and returns the sum of the weights.
// Corners past the upper face carry weight 0 and are skipped; points
// outside the box are clamped onto it.
template <typename Visit>
inline float VisitClaimedCorners(const ProbeGrid &grid, const uint32_t *cellClaims, const float *probeParameters,
                                 const compute::float3 &P, Visit &&visit) noexcept {
    compute::float3 g = grid.GridCoordinates(P);
    g = compute::float3{std::clamp(g.x, 0.0f, 31.0f), std::clamp(g.y, 0.0f, 31.0f), std::clamp(g.z, 0.0f, 31.0f)};
    // clamp passes NaN through; such a point reads nothing.
    if (!(g.x >= 0.0f && g.y >= 0.0f && g.z >= 0.0f)) return 0.0f;
    const compute::uint3 base{static_cast<uint32_t>(g.x), static_cast<uint32_t>(g.y), static_cast<uint32_t>(g.z)};
    float wsum = 0.0f;
    for (uint32_t oz = 0; oz < 2; ++oz)
        for (uint32_t oy = 0; oy < 2; ++oy)
            for (uint32_t ox = 0; ox < 2; ++ox) {
                const compute::uint3 c = base + compute::uint3{ox, oy, oz};
                if (c.x > 31u || c.y > 31u || c.z > 31u) continue;
                const uint32_t idx = c.x + PROBE_GRID_SIZE * c.y + PROBE_GRID_SIZE * PROBE_GRID_SIZE * c.z;
                if (cellClaims[idx] == 0u) continue;
                const float w = ((1.0f - std::abs(static_cast<float>(c.x) - g.x)) *
                                 (1.0f - std::abs(static_cast<float>(c.y) - g.y))) *
                                (1.0f - std::abs(static_cast<float>(c.z) - g.z));
                // A corner of weight 0 adds nothing, not even a non-finite
                // value.
                if (!(w > 0.0f)) continue;
                wsum += w;
                visit(w, probeParameters + size_t{idx} * PROBE_PARAMETER_COUNT);
            }
    return wsum;
}

// Adds into diffuse and specular (which the caller zeroed) the inner
// products of D and S with the lobes of the claimed probes around P,
// weighted trilinearly and normalised by the claimed corners' weight.
inline void LookupProbeLighting(const ProbeGrid &grid, const uint32_t *cellClaims, const float *probeParameters,
                                const compute::float3 &P, const SphericalGaussian &D, const SphericalGaussian &S,
                                compute::float3 &diffuse, compute::float3 &specular) noexcept {
    const float wsum = VisitClaimedCorners(grid, cellClaims, probeParameters, P, [&](float w, const float *rec) {
        for (uint32_t k = 0; k < SG_LOBE_COUNT; ++k) {
            SphericalGaussian L;
            L.Parse(rec, k * SG_PARAMETERS_PER_LOBE);
            diffuse = diffuse + w * SGInnerProduct(D, L);
            specular = specular + w * SGInnerProduct(S, L);
        }
    });
    if (wsum > 0.0f) {
        diffuse = diffuse / wsum;
        specular = specular / wsum;
    }
}

// The radiance the claimed probes around P hold towards the unit direction
// w (arriving from w), weighted trilinearly and normalised by the claimed
// corners' weight; 0 where no corner is claimed.
inline compute::float3 LookupProbeRadiance(const ProbeGrid &grid, const uint32_t *cellClaims,
                                           const float *probeParameters, const compute::float3 &P,
                                           const compute::float3 &w) noexcept {
    compute::float3 radiance{0.0f};
    const float wsum = VisitClaimedCorners(grid, cellClaims, probeParameters, P, [&](float weight, const float *rec) {
        radiance = radiance + weight * EvaluateProbe(rec, w);
    });
    return wsum > 0.0f ? radiance / wsum : radiance;
}

} // namespace orvane
