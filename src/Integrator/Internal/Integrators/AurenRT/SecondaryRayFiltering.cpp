// The screen-space blur of the secondary-ray radiance: a separable 33-tap
// filter whose width grows with the primary hit's roughness (a Gaussian of
// variance 10 on a mirror, a box on a fully rough surface), run vertically
// from the secondary radiance into the scratch buffer and then horizontally
// into the filtered radiance. Each block of 32 pixels along the filtered
// axis stages its 64-entry tile (the block plus 16 pixels on either side)
// once, so every tap reads the tile instead of the image. Pixels past the
// border read zero and still count in the weight sum, so the result fades
// towards zero within 16 pixels of the border.

#include "Integrator/Internal/Integrators/AurenRT/AurenIntegrator.h"
#include "Integrator/Internal/Integrators/AurenRT/AurenStageContext.h"
#include "Integrator/Internal/Integrators/AurenRT/SecondaryRayFiltering.h"

#include <orvane/compute/Device.h>

#include <algorithm>
#include <array>

namespace orvane {

using namespace compute;

namespace {

constexpr uint32_t kBlockLength = 32;
constexpr int32_t kRadius = 16;
constexpr uint32_t kTileLength = kBlockLength + 2 * kRadius;

// vertical: pass 1 (along y, from the secondary radiance, clamped to
// [0, 5]); otherwise
// pass 2 (along x, from the scratch buffer).
template <bool vertical>
void FilterBlock(const AurenStageContext &ctx, const BlockContext &block, uint2 size) {
    const uint3 id = block.block_id();
    const uint32_t b = vertical ? id.y : id.x;
    const uint32_t c = vertical ? id.x : id.y;
    const int32_t tileStart = static_cast<int32_t>(kBlockLength * b) - kRadius;
    std::array<float3, kTileLength> tile;
    for (uint32_t s = 0; s < kTileLength; ++s) {
        const int32_t along = tileStart + static_cast<int32_t>(s);
        const int32_t x = vertical ? static_cast<int32_t>(c) : along;
        const int32_t y = vertical ? along : static_cast<int32_t>(c);
        float3 v{0.0f};
        if (x >= 0 && y >= 0 && x < static_cast<int32_t>(size.x) && y < static_cast<int32_t>(size.y)) {
            const uint32_t j = static_cast<uint32_t>(y) * size.x + static_cast<uint32_t>(x);
            if constexpr (vertical) v = clamp(ctx.secondaryRadiance[j].xyz(), 0.0f, 5.0f);
            else v = ctx.filterScratch[j].xyz();
        }
        tile[s] = v;
    }
    for (uint32_t t = 0; t < kBlockLength; ++t) {
        const uint32_t px = vertical ? c : kBlockLength * b + t;
        const uint32_t py = vertical ? kBlockLength * b + t : c;
        if (px >= size.x || py >= size.y) continue;
        const uint32_t i = py * size.x + px;
        const float r = ctx.pixelClosures[i].roughness;
        float3 sum{0.0f};
        float wsum = 0.0f;
        for (int32_t o = -kRadius; o <= kRadius; ++o) {
            const float w = BlurWeight(r, static_cast<float>(o));
            wsum += w;
            sum = sum + w * tile[t + static_cast<uint32_t>(o + kRadius)];
        }
        if (wsum > 0.0f) sum = sum / wsum;
        const float4 out{sum.x, sum.y, sum.z, 1.0f};
        if constexpr (vertical) ctx.filterScratch[i] = out;
        else ctx.filteredRadiance[i] = out;
    }
}

} // namespace

uint2 SecondaryFilterDispatchSize(uint2 size, bool vertical) noexcept {
    const auto up = [](uint32_t v) { return (v + kBlockLength - 1u) / kBlockLength * kBlockLength; };
    return vertical ? uint2{size.x, up(size.y)} : uint2{up(size.x), size.y};
}

Shader<2, uint2> BuildSecondaryFilterPass(const Device &device, std::shared_ptr<const AurenStageContext> context,
                                          bool vertical) {
    if (vertical)
        return device.compile_block<2>(
            [ctx = std::move(context)](BlockContext &block, uint2 size) { FilterBlock<true>(*ctx, block, size); },
            uint3{1u, kBlockLength, 1u});
    return device.compile_block<2>(
        [ctx = std::move(context)](BlockContext &block, uint2 size) { FilterBlock<false>(*ctx, block, size); },
        uint3{kBlockLength, 1u, 1u});
}

void AurenIntegrator::CompileSecondaryFilter(Device *device, const DeviceResource *, const IntegratorOptions &) {
    secondaryFilterPass1Shader = BuildSecondaryFilterPass(*device, context, true);
    secondaryFilterPass2Shader = BuildSecondaryFilterPass(*device, context, false);
}

} // namespace orvane
