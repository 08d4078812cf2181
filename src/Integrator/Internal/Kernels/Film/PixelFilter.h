#pragma once
// Importance sampling of the pixel reconstruction filter: camera samples are
// placed around the pixel centre in proportion to the filter and then count
// with weight 1, so no per-sample filter weighting is needed.
//
//   box (0):       offset = (u - 0.5) * width
//   Gaussian (1), Mitchell-Netravali B = C = 1/3 (2): per axis, one of 16
//                  bins of width 0.125 tiling [-1, 1] is drawn with
//                  probability of the bin's filter mass by inverting the
//                  bins' running sum, the offset inside the bin linear in
//                  what is left of the number
//   other values:  the pixel centre
//
// Width 0 is a point for every type: each sample at its pixel's centre (the
// limit of every filter as it narrows). So is a width no table can be built
// at (not a number, infinite); IntegratorOptions::From brings what hosts set
// into 0 to kMaxFilterSize first. A Mitchell filter narrower than the spacing
// of its 16 points (below about 0.058 pixels) has none of them where it is
// positive; all its mass goes to the two bins about the centre, as the
// Gaussian's does when it narrows, instead of spreading evenly over [-1, 1].
//
// The inversion is monotone in each number: neighbouring samples of the
// sequence stay neighbours on the film, so the sequence's strata within a
// pixel survive the filter (an alias table would send neighbouring numbers
// to distant bins). The tables are built on the host, once per (type, width).

#include "Integrator/IntegratorOptions.h"

#include <orvane/compute/Math.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace orvane {

inline constexpr uint32_t kFilterBins = 16;

// The 16 bin probabilities of the Gaussian (sigma = width / 3, mass on
// [-1, 1]) or the Mitchell filter (sampled at -1 + 2i/15 over width, the
// negative lobe raised to 1e-5; half in each of bins 7 and 8 when no point
// lies above that floor); empty for any other type, and for width 0 or a
// width no table can be built at.
std::vector<float> FilterBinProbabilities(FILM_FILTER_TYPE type, float width);

// A 64-entry tabulation of the Mitchell filter (B = C = 1/3) on t = i / (16
// width): x the running sum of |filter| normalized to end at 1, y the sign
// of the filter value (1 positive, -1 otherwise). Host side; kept for tools,
// no kernel reads it.
void GenerateFilterCDF(std::array<compute::float2, 64> &table, float width);

class PixelFilterSampler {
public:
    PixelFilterSampler(FILM_FILTER_TYPE type, float width);

    // (offset x, offset y, weight 1) from two uniform numbers.
    compute::float3 Sample(compute::float2 u) const noexcept {
        switch (shape) {
        case Shape::Box: return compute::float3{(u.x - 0.5f) * width, (u.y - 0.5f) * width, 1.0f};
        case Shape::Bins: return compute::float3{Axis(u.x), Axis(u.y), 1.0f};
        default: return compute::float3{0.0f, 0.0f, 1.0f};
        }
    }

private:
    // How Sample places the offsets: a square of the width, the bin table,
    // or the pixel centre (other types, width 0, or no table).
    enum class Shape : uint8_t { Box, Bins, Point };

    float Axis(float u) const noexcept {
        // The last bin whose running sum starts at or below u: a branch-free
        // binary search over the 16 starts (cdf[0] = 0), which passes over
        // bins of no mass.
        uint32_t k = 0;
        for (uint32_t step = kFilterBins / 2; step > 0; step /= 2)
            if (cdf[k + step] <= u) k += step;
        const float r = std::clamp((u - cdf[k]) * inverseMass[k], 0.0f, 1.0f);
        return -1.0f + static_cast<float>(k) * 0.125f + r * 0.125f;
    }

    float width; // the box's side
    Shape shape = Shape::Point;
    // Running sum of the bin masses (cdf[i] the mass of bins 0 .. i-1,
    // cdf[16] = 1) and the reciprocal of each bin's mass (0 for none).
    std::array<float, kFilterBins + 1> cdf{};
    std::array<float, kFilterBins> inverseMass{};
};

} // namespace orvane
