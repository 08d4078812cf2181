/*
 * Blurs a pixel buffer by passing it through two image pyramids. The constructor allocates the
 * images, registers them in one bindless array and compiles the three shaders. Execute then copies
 * the buffer into the top image, records the steps down and up, and copies the result back. The
 * shaders find their sources by slot number, so the slot layout set at construction and the
 * indices passed in Execute must agree.
 */
#include "Internal/ImageKernels/FastBlur.h"

#include "Internal/ImageKernels/SharedKernels.h"
#include "Internal/Utility/KernelConversion.h"

#include <orvane/compute/Sampler.h>
#include <orvane/compute/Stream.h>

#include <algorithm>
#include <cmath>

namespace orvane {

using namespace compute;

namespace {

// The centre of the thread's pixel in normalized coordinates.
float2 PixelCentre(uint2 size) noexcept {
    return float2{(float(dispatch_x()) + 0.5f) / float(size.x), (float(dispatch_y()) + 0.5f) / float(size.y)};
}

} // namespace

// For 1920 x 1080, log2(1080) - 1 is about 9.08, so there are 9 levels, the last 7 x 4. A smaller
// side below 4 gives 0.
uint32_t FastBlur::LevelCount(uint2 s) noexcept {
    const float levels = std::min(10.0f, std::max(0.0f, std::log2(float(std::min(s.x, s.y))) - 1.0f));
    return float_to_uint(std::floor(levels));
}

// The level returned is at most levels - 1, so it can index the pyramids directly. With 9 levels,
// radius 6 has a log2 of about 2.58 and gives level 2 with spread 0.79; radius 1000 is held at
// level 8 with spread 0.5.
FastBlur::Descent FastBlur::DescentOf(float radius, uint32_t levels) noexcept {
    // Without this return, levels - 1u below would wrap around to a huge limit.
    if (levels == 0u) return {};
    // fmax turns the NaN of a negative, zero or NaN radius into 0.
    const float b = std::min(std::fmax(0.0f, std::log2(radius)), float(levels - 1u));
    const float whole = std::floor(b);
    return Descent{float_to_uint(whole), 0.5f + 0.5f * (b - whole)};
}

float FastBlur::ColorFactor(uint32_t levels) noexcept {
    return levels >= 2u ? 1.0f / float(levels - 1u) : 1.0f;
}

FastBlur::FastBlur(Device &device, uint2 s)
    : levelCount{LevelCount(s)}, size{s}, bindless{device.create_bindless_array(2u * LevelCount(s))} {
    // Slots 0 to levelCount - 1 hold the down pyramid, the next levelCount slots the up pyramid;
    // Execute computes its slot numbers from this.
    for (uint32_t i = 0; i < levelCount; ++i) {
        const uint2 level{s.x >> i, s.y >> i};
        downPyramid.push_back(device.create_image<float>(PixelStorage::FLOAT4, level, 1u));
        upPyramid.push_back(device.create_image<float>(PixelStorage::FLOAT4, level, 1u));
        bindless.emplace_on_update(i, downPyramid.back(), TextureSampler::linear_linear_edge());
        bindless.emplace_on_update(levelCount + i, upPyramid.back(), TextureSampler::linear_linear_edge());
    }
    Stream stream = device.create_stream();
    stream << bindless.update() << synchronize();

    // Four bilinear reads one source texel away diagonally: with a source
    // exactly twice the destination each falls on a corner of four source
    // texels, so together they weight the 4 x 4 texels around the pixel alike.
    downsampleShader = device.compile<2>([](BindlessArrayView array, uint source, ImageView destination, uint2 sourceSize) {
        const float2 uv = PixelCentre(destination.size());
        const float2 t{1.0f / float(sourceSize.x), 1.0f / float(sourceSize.y)};
        const Tex2D tex = array.tex2d(source);
        const float4 sum = tex.sample(uv + float2{-t.x, -t.y}) + tex.sample(uv + float2{t.x, -t.y}) +
                           tex.sample(uv + float2{-t.x, t.y}) + tex.sample(uv + float2{t.x, t.y});
        destination.write(dispatch_id().xy(), sum * 0.25f);
    });
    // The 3 x 3 tent (1 2 1 / 2 4 2 / 1 2 1, over 16) of the coarser level at
    // spread x one destination texel, plus the level of this size.
    upsampleShader = device.compile<2>([](BindlessArrayView array, uint coarse, uint level, ImageView destination,
                                          uint2 destinationSize, float spread) {
        const float2 uv = PixelCentre(destinationSize);
        const float2 d{spread / float(destinationSize.x), spread / float(destinationSize.y)};
        const Tex2D tex = array.tex2d(coarse);
        float4 sum{0.0f};
        for (int j = -1; j <= 1; ++j)
            for (int i = -1; i <= 1; ++i) {
                const float w = float((2 - std::abs(i)) * (2 - std::abs(j)));
                sum += w * tex.sample(uv + float2{float(i) * d.x, float(j) * d.y});
            }
        // The added level has the destination's size, so uv is the centre of one of its texels and
        // the read returns that texel unblended.
        destination.write(dispatch_id().xy(), sum * 0.0625f + array.tex2d(level).sample(uv));
    });
    scaleShader = device.compile<2>([](ImageView image, float k) {
        const uint2 p = dispatch_id().xy();
        const float4 c = image.read(p);
        image.write(p, float4{c.xyz() * k, c.w});
    });
}

FastBlur::~FastBlur() = default;

void FastBlur::Execute(CommandList &list, const BufferView<float4> &buffer, uint32_t, uint32_t, float radius) const {
    const Descent descent = DescentOf(radius, levelCount);
    const uint32_t L = descent.levels;
    if (L == 0u) return;
    const SharedKernels *kernels = SharedKernels::Manager();
    const BindlessArrayView array = bindless.view();
    list << kernels->FillImage(downPyramid[0], buffer);
    // Each step reads the image that the step before it wrote, so the order matters.
    for (uint32_t i = 0; i < L; ++i)
        list << downsampleShader(array, i, downPyramid[i + 1].view(0u), downPyramid[i].size())
                    .dispatch(downPyramid[i + 1].size());
    // The lowest step takes its coarse input from the down pyramid, since this blur writes no up
    // image at level L. With L = 3, up[2] comes from down[3] and down[2]; the loop then makes
    // up[1] and up[0].
    list << upsampleShader(array, L, L - 1u, upPyramid[L - 1u].view(0u), upPyramid[L - 1u].size(), descent.spread)
                .dispatch(upPyramid[L - 1u].size());
    // Decrementing inside the test lets the unsigned counter reach 0 without wrapping; with L = 1
    // the loop does not run.
    for (uint32_t l = L - 1u; l-- > 0u;)
        list << upsampleShader(array, levelCount + l + 1u, l, upPyramid[l].view(0u), upPyramid[l].size(), descent.spread)
                    .dispatch(upPyramid[l].size());
    const float k = ColorFactor(L);
    // The factor is 1 for both L = 1 and L = 2, which need no scaling pass.
    if (k != 1.0f) list << scaleShader(upPyramid[0].view(0u), k).dispatch(upPyramid[0].size());
    list << kernels->CopyImageToBuffer(upPyramid[0], buffer);
}

} // namespace orvane
