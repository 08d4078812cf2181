#pragma once
// An in-place blur of a width x height float4 buffer whose cost hardly grows
// with its radius: the image goes down a pyramid of halving resolution and
// climbs back up a second one, each step up widening the coarser level with
// a 3 x 3 tent of bilinear reads and adding the level of the same size on
// the way. A radius of 2^k pixels descends k levels; the fractional part of
// log2(radius) widens the tent continuously in between (its spread runs
// from 0.5 to 1 texel).
//
// What comes back is U0 = D0 + T(D1 + T(D2 + ... + T(DL))) with its color
// multiplied by 1 / (L - 1) (by 1 when L is 1), alpha unscaled: every term
// keeps the image's mean, so the color's mean grows by (L + 1) / (L - 1)
// (2 for L = 1). Callers weight the result with their own intensity.
//
// Owns its pyramids, bindless array and shaders, made for one device and
// size; a new size needs a new FastBlur. Execute only records commands, and
// two blurs through one FastBlur share its images, so the commands of one
// must have run before those of the next start (one stream, in order).

#include <orvane/compute/BindlessArray.h>
#include <orvane/compute/CommandList.h>
#include <orvane/compute/Device.h>
#include <orvane/compute/Image.h>
#include <orvane/compute/Kernel.h>

#include <cstdint>
#include <vector>

namespace orvane {

class FastBlur {
public:
    // The number of levels of each pyramid: floor(min(10, max(0, log2(min(w,
    // h)) - 1))); the smallest level keeps at least 4 pixels on its smaller
    // side.
    static uint32_t LevelCount(compute::uint2 size) noexcept;
    // How far a blur of `radius` pixels descends with `levelCount` levels, and
    // the spread of its tent reads (in [0.5, 1)). A radius below 2 (zero,
    // negative or NaN included) descends none.
    struct Descent {
        uint32_t levels = 0;
        float spread = 0.5f;
    };
    static Descent DescentOf(float radius, uint32_t levelCount) noexcept;
    // The color factor that ends a blur of L levels: 1 / (L - 1), and 1 for L
    // = 1, where 1 / (L - 1) has no finite value.
    static float ColorFactor(uint32_t levels) noexcept;

    // Builds the pyramids for images of `size` and returns once their
    // bindless array is on the device.
    FastBlur(compute::Device &device, compute::uint2 size);
    ~FastBlur();
    FastBlur(const FastBlur &) = delete;
    FastBlur &operator=(const FastBlur &) = delete;

    // Appends to `list` the commands that blur `buffer` (at least the
    // constructor's size of pixels, row by row) in place. width and height
    // are not read: the constructor's size governs. Nothing is recorded when
    // the blur descends no level.
    void Execute(compute::CommandList &list, const compute::BufferView<compute::float4> &buffer, uint32_t width,
                 uint32_t height, float radius) const;

    uint32_t Levels() const noexcept { return levelCount; }
    compute::uint2 Size() const noexcept { return size; }

private:
    using ImageView = compute::ImageView<float>;
    compute::Shader<2, compute::BindlessArrayView, compute::uint, ImageView, compute::uint2> downsampleShader;
    compute::Shader<2, compute::BindlessArrayView, compute::uint, compute::uint, ImageView, compute::uint2, float>
        upsampleShader;
    compute::Shader<2, ImageView, float> scaleShader;
    uint32_t levelCount = 0;
    compute::uint2 size{0u};
    compute::BindlessArray bindless;
    std::vector<compute::Image<float>> downPyramid;
    std::vector<compute::Image<float>> upPyramid;
};

} // namespace orvane
