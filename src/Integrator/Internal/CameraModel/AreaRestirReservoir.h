#pragma once
// Records of the area-ReSTIR camera: a camera-sample candidate (Reservoir),
// the running state of resampled importance sampling in one thread
// (RisState), and the per-pixel structure-of-arrays store of reservoirs.
//
// A camera sample is a pair of points of the unit square: the sub-pixel
// sample and the lens sample. Records declared without values start with
// every member zero; the passes rely on that for every member they leave.

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Math.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace orvane {

struct Reservoir {
    // Contribution weight of the stored camera sample.
    float weight = 0.0f;
    compute::float2 pixelSampleUV{};
    compute::float2 lensSampleUV{};
    // Target value of the candidate at the pixel that produced it.
    float targetPdf = 0.0f;
    // World position of the candidate's primary hit.
    compute::float3 hitPos{};
    // (instance, primitive) of the primary hit; all bits set on a miss.
    compute::uint2 surfaceInfo{};
    // The light sample kept at the primary hit: direction, radiance already
    // multiplied by the shadow transmittance and divided by its density, and
    // the distance to the light.
    compute::float3 lsDir{};
    compute::float3 lsRadiance{};
    float distance = 0.0f;
};

struct RisState {
    compute::float2 pixelSampleUV{};
    // For a neighbour's candidate: its lens sample shifted into this pixel.
    compute::float2 lensSampleUV{};
    float weightSum = 0.0f;
    // Candidates offered so far.
    float M = 0.0f;
    // Contribution weight of the selection, set when resampling ends.
    float weight = 0.0f;
    // Target value of the selection at the resampling pixel.
    float targetPdf = 0.0f;
    // Multiple-importance weight of the pixel's own candidate.
    float canonicalWeight = 0.0f;

    // Starts a resampling run on the given samples; M, targetPdf and
    // canonicalWeight keep their values.
    void empty(const compute::float2 &lensSample, const compute::float2 &pixelSample) noexcept {
        weightSum = 0.0f;
        weight = 0.0f;
        pixelSampleUV = pixelSample;
        lensSampleUV = lensSample;
    }
};

// One Reservoir per pixel as structure of arrays: every scalar component of
// the record has its own array of 32-bit words, each padded to a multiple of
// 32 elements, all in one buffer (18 words per element). Reads and writes
// move the whole record; a kernel thread writes only its own element.
class ReservoirStore {
public:
    static constexpr size_t kComponents = 18; // 1 + 2 + 2 + 1 + 3 + 2 + 3 + 3 + 1
    static constexpr size_t kPadding = 32;

    ReservoirStore() = default;
    // Throws std::invalid_argument for zero elements and when the component
    // offsets, in 32-bit words, would leave the unsigned 32-bit range.
    explicit ReservoirStore(uint32_t count) : count{count} {
        if (count == 0u) throw std::invalid_argument("a reservoir store needs at least one element");
        padded = (static_cast<size_t>(count) + kPadding - 1) / kPadding * kPadding;
        if (padded * kComponents > std::numeric_limits<uint32_t>::max())
            throw std::invalid_argument("a reservoir store of " + std::to_string(count) +
                                        " elements exceeds the 32-bit word range");
        words = compute::Buffer<uint32_t>{padded * kComponents};
        std::memset(words.data(), 0, words.size_bytes());
    }

    uint32_t size() const noexcept { return count; }
    size_t word_count() const noexcept { return words.size(); }
    explicit operator bool() const noexcept { return static_cast<bool>(words); }

    Reservoir read(uint32_t i) const noexcept {
        const uint32_t *w = words.data() + i;
        Reservoir r;
        size_t c = 0;
        const auto f = [&]() { return std::bit_cast<float>(w[padded * c++]); };
        const auto u = [&]() { return w[padded * c++]; };
        r.weight = f();
        r.pixelSampleUV.x = f();
        r.pixelSampleUV.y = f();
        r.lensSampleUV.x = f();
        r.lensSampleUV.y = f();
        r.targetPdf = f();
        r.hitPos.x = f();
        r.hitPos.y = f();
        r.hitPos.z = f();
        r.surfaceInfo.x = u();
        r.surfaceInfo.y = u();
        r.lsDir.x = f();
        r.lsDir.y = f();
        r.lsDir.z = f();
        r.lsRadiance.x = f();
        r.lsRadiance.y = f();
        r.lsRadiance.z = f();
        r.distance = f();
        return r;
    }

    void write(uint32_t i, const Reservoir &r) const noexcept {
        uint32_t *w = words.data() + i;
        size_t c = 0;
        const auto f = [&](float v) { w[padded * c++] = std::bit_cast<uint32_t>(v); };
        const auto u = [&](uint32_t v) { w[padded * c++] = v; };
        f(r.weight);
        f(r.pixelSampleUV.x);
        f(r.pixelSampleUV.y);
        f(r.lensSampleUV.x);
        f(r.lensSampleUV.y);
        f(r.targetPdf);
        f(r.hitPos.x);
        f(r.hitPos.y);
        f(r.hitPos.z);
        u(r.surfaceInfo.x);
        u(r.surfaceInfo.y);
        f(r.lsDir.x);
        f(r.lsDir.y);
        f(r.lsDir.z);
        f(r.lsRadiance.x);
        f(r.lsRadiance.y);
        f(r.lsRadiance.z);
        f(r.distance);
    }

private:
    uint32_t count = 0;
    size_t padded = 0;
    compute::Buffer<uint32_t> words;
};

} // namespace orvane
