/*
 * Builds the tables that place camera samples according to the pixel filter.
 * FilterBinProbabilities integrates or samples the filter over 16 bins, and the PixelFilterSampler
 * constructor turns those masses into the running sum and reciprocals that its Axis method
 * inverts. An empty probability list means no table, which leaves the sampler at the pixel centre.
 * GenerateFilterCDF is a separate tabulation that the sampler does not use.
 */
#include "Integrator/Internal/Kernels/Film/PixelFilter.h"

#include "Integrator/Internal/IntegratorImpl.h"

#include <algorithm>
#include <cmath>

namespace orvane {

using namespace compute;

namespace {

// Expects a non-negative distance. The two pieces meet at t = 1 with about 0.0556; between 1 and 2
// the value goes negative, about -0.035 at 1.5.
float Mitchell(float t) noexcept {
    if (t <= 1.0f) return (7.0f * t * t * t - 12.0f * t * t + 5.3333335f) * 0.16666667f;
    if (t <= 2.0f) return (12.0f * t * t - 2.3333333f * t * t * t - 20.0f * t + 10.666667f) * 0.16666667f;
    return 1e-5f;
}

} // namespace

std::vector<float> FilterBinProbabilities(FILM_FILTER_TYPE type, float width) {
    std::vector<float> p;
    if (!std::isfinite(width) || width == 0.0f) return p;
    if (type == FILM_FILTER_GAUSSIAN) {
        const float sigma = width / 3.0f;
        auto phi = [sigma](float x) { return (std::erf(x / (sigma * 1.4142135f)) + 1.0f) * 0.5f; };
        // Dividing by the mass on [-1, 1] makes the bins sum to 1 although the Gaussian's tails
        // are cut off.
        const float norm = phi(1.0f) - phi(-1.0f);
        for (uint32_t i = 0; i < kFilterBins; ++i) {
            const float x0 = static_cast<float>(i) * 0.125f - 1.0f;
            p.push_back((phi(x0 + 0.125f) - phi(x0)) / norm);
        }
    } else if (type == FILM_FILTER_MITCHELL_NETRAVALI) {
        float sum = 0.0f;
        bool floored = true;
        for (uint32_t i = 0; i < kFilterBins; ++i) {
            // The points run from -1 to 1 inclusive, so the two nearest the centre lie at about
            // 1/15 on either side.
            const float t = std::fabs((static_cast<float>(i) * 0.13333334f - 1.0f) / width);
            p.push_back(std::max(Mitchell(t), 1e-5f));
            floored = floored && p.back() <= 1e-5f;
            sum += p.back();
        }
        if (floored) {
            // Narrower than the points' spacing: none of them sees the
            // filter, whose mass lies between the two about the centre.
            std::fill(p.begin(), p.end(), 0.0f);
            p[kFilterBins / 2 - 1] = p[kFilterBins / 2] = 0.5f;
            return p;
        }
        for (float &v : p) v /= sum;
    }
    // A Gaussian so narrow that sigma underflows (0 / 0 at the centre), or
    // so wide that its mass on [-1, 1] rounds to nothing: no table.
    if (!std::all_of(p.begin(), p.end(), [](float v) { return std::isfinite(v) && v >= 0.0f; })) p.clear();
    return p;
}

void GenerateFilterCDF(std::array<float2, 64> &table, float width) {
    float sum = 0.0f;
    for (size_t i = 0; i < table.size(); ++i) {
        const float t = (static_cast<float>(i) * 0.03125f * 2.0f) / width;
        const float v = Mitchell(t);
        // The sign is stored now because the second loop overwrites x with the running sum.
        table[i] = float2{v, v > 0.0f ? 1.0f : -1.0f};
        sum += std::fabs(v);
    }
    float running = 0.0f;
    for (float2 &entry : table) {
        running += std::fabs(entry.x) / sum;
        entry.x = running;
    }
}

PixelFilterSampler::PixelFilterSampler(FILM_FILTER_TYPE type, float width) : width{width} {
    // Width 0, of either sign, and widths of no size: the pixel centre.
    if (!std::isfinite(width) || width == 0.0f) return;
    if (type == FILM_FILTER_BOX) {
        shape = Shape::Box;
        return;
    }
    const std::vector<float> p = FilterBinProbabilities(type, width);
    if (p.empty()) return;
    shape = Shape::Bins;
    // Summing in double limits the rounding error that builds up over the bins.
    double running = 0.0, total = 0.0;
    for (float v : p) total += v;
    for (uint32_t i = 0; i < kFilterBins; ++i) {
        // Stored before the bin's own mass is added, so cdf[0] is 0. With 0.5 in bins 7 and 8
        // alone, entries 0 to 7 are 0, entry 8 is 0.5 and the rest are 1; u = 0.25 then lands
        // halfway through bin 7, at -0.0625.
        cdf[i] = static_cast<float>(running / total);
        running += p[i];
    }
    cdf[kFilterBins] = 1.0f;
    for (uint32_t i = 0; i < kFilterBins; ++i) {
        const float mass = cdf[i + 1] - cdf[i];
        // An empty bin gets 0 instead of a division by zero.
        inverseMass[i] = mass > 0.0f ? 1.0f / mass : 0.0f;
    }
}

PixelFilterSampler IntegratorImpl::ImportanceSampleFilter(FILM_FILTER_TYPE type, float width) {
    return PixelFilterSampler{type, width};
}

} // namespace orvane
