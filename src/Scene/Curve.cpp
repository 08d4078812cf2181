/*
 * Shortens strands by walking each one's polyline and placing fewer points at even distances along
 * it. Resample first checks that the strand sizes account for every point, then builds new arrays
 * strand by strand and swaps them in at the end. `endPositions` goes through the same picks and
 * weights as `controlPoints`, so both arrays stay index for index in step.
 */
#include "Scene/Curve.h"

#include "Internal/Logger.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace orvane {

using compute::float3;
using compute::float4;

namespace {

// a + t (b - a); a + b in a component where either end is infinite, so an
// infinite radius stays infinite instead of turning into NaN.
float LerpComponent(float a, float b, float t) {
    if (std::isinf(a) || std::isinf(b)) return a + b;
    return a + t * (b - a);
}

float4 Lerp(const float4 &a, const float4 &b, float t) {
    return {LerpComponent(a.x, b.x, t), LerpComponent(a.y, b.y, t), LerpComponent(a.z, b.z, t),
            LerpComponent(a.w, b.w, t)};
}

float3 Lerp(const float3 &a, const float3 &b, float t) {
    return {LerpComponent(a.x, b.x, t), LerpComponent(a.y, b.y, t), LerpComponent(a.z, b.z, t)};
}

} // namespace

Curve::Curve(std::string id) : Geometry(std::move(id)) {}

void Curve::Resample(uint32_t n) {
    // A limit of 0 means no limit; past this line n is at least 1.
    if (n == 0 || basis == Basis::Bezier) return;
    const bool withEnds = !endPositions.empty();
    size_t total = 0;
    for (uint32_t size : strandSizes) total += size;
    // A curve that breaks its invariants would make the walk read past the
    // control points; refuse it rather than guess.
    if (total != controlPoints.size() || (withEnds && endPositions.size() != controlPoints.size())) {
        logger::error("Curve '{}': {} control points, {} end positions and strand sizes adding up to {} do not "
                      "match; not resampled",
                      id, controlPoints.size(), endPositions.size(), total);
        return;
    }

    std::vector<float4> newPoints;
    std::vector<float3> newEnds;
    std::vector<uint32_t> newSizes;
    newPoints.reserve(std::min<size_t>(controlPoints.size(), static_cast<size_t>(n) * strandSizes.size()));
    if (withEnds) newEnds.reserve(newPoints.capacity());
    newSizes.reserve(strandSizes.size());

    std::vector<float> arc;
    size_t d = 0;
    for (uint32_t c : strandSizes) {
        const uint32_t m = std::min(n, c);
        newSizes.push_back(m);
        // Short strands, empty ones included, are copied unchanged. Past this branch c > n >= 1,
        // so `arc` holds at least two entries.
        if (c <= n) {
            newPoints.insert(newPoints.end(), controlPoints.begin() + d, controlPoints.begin() + d + c);
            if (withEnds) newEnds.insert(newEnds.end(), endPositions.begin() + d, endPositions.begin() + d + c);
            d += c;
            continue;
        }
        arc.assign(c, 0.0f);
        for (uint32_t j = 1; j < c; ++j) {
            const float3 a = controlPoints[d + j - 1].xyz(), b = controlPoints[d + j].xyz();
            arc[j] = arc[j - 1] + compute::length(b - a);
        }
        const float e = arc.back();
        const float f = 1.0f / static_cast<float>(m - 1);
        for (uint32_t i = 0; i < m; ++i) {
            // With m == 1 the factor f is infinite, so g is set to 0 without using it and the
            // strand keeps its first point.
            const float g = m == 1 ? 0.0f : (static_cast<float>(i) * f) * e;
            // For arc = {0, 1, 3, 6} and m = 3, g is 0, 3 and 6. These give k = 1, 3 and 4, hi =
            // 1, 3 and 3, and so points 0, 2 and 3.
            const size_t k = std::upper_bound(arc.begin(), arc.end(), g) - arc.begin();
            const size_t hi = std::min<size_t>(c - 1, k);
            const size_t lo = hi == 0 ? 0 : hi - 1;
            const float span = arc[hi] - arc[lo];
            // Coinciding points give a span of 0; t = 0 avoids dividing by it.
            const float t = span > 0.0f ? (g - arc[lo]) / span : 0.0f;
            newPoints.push_back(Lerp(controlPoints[d + lo], controlPoints[d + hi], t));
            if (withEnds) newEnds.push_back(Lerp(endPositions[d + lo], endPositions[d + hi], t));
        }
        d += c;
    }
    controlPoints.swap(newPoints);
    endPositions.swap(newEnds);
    strandSizes.swap(newSizes);
}

} // namespace orvane
