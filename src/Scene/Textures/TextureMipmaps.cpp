// Texture::GenerateMipmaps: the uncompressed mip chain of a loaded texture,
// computed on the texture device, each level from the one above it.

#include "Internal/Logger.h"
#include "Internal/ImageKernels/DownsampleKernel.h"
#include "Scene/Textures/TextureCompression.h"
#include "Scene/Textures/Texture.h"

#include <orvane/compute/Image.h>

#include <algorithm>
#include <optional>

namespace orvane {

namespace {

// The downsample shader of the texture device; compiled once per device.
// Guarded by textureMutex.
const DownsampleShader &DownsampleShaderFor(const compute::Device *device) {
    // Only the shader of the latest device is kept, so alternating between two devices compiles at
    // each switch.
    static const compute::Device *compiledFor = nullptr;
    static std::optional<DownsampleShader> shader;
    if (!shader || compiledFor != device) {
        // The device is recorded after the compilation, so when that throws, the next call tries
        // again.
        shader = CompileDownsampleShader(*device);
        compiledFor = device;
    }
    return *shader;
}

} // namespace

void Texture::GenerateMipmaps(int levels) {
    if (type == TEXTURE_TYPE_BC6H || type == TEXTURE_TYPE_BC7 || mipLevels != 0) return;
    const compute::PixelStorage storage = TextureTypeToStorageType(type);
    const uint64_t bpp = compute::bytes_per_pixel(storage);
    const uint32_t w = resolution.x, h = resolution.y;
    // Widening the first factor keeps the whole product in 64 bits: 65536 x 65536 pixels of 4
    // bytes would overflow 32.
    const uint64_t level0 = uint64_t{w} * h * bpp;
    if (level0 == 0u) return;
    if (data.size() < level0) {
        logger::error("texture '{}': {} bytes cannot hold its {}x{} level 0; no mip levels built", path, data.size(),
                      w, h);
        return;
    }

    uint32_t chain = compression::MipChainLength(std::min(w, h));
    // A negative count asks for the full chain, and a larger one cannot extend it. For 1024 x 512
    // the smaller side allows min(9, 9 - 2) = 7 levels; levels = 3 cuts that to 3.
    if (levels >= 0 && static_cast<uint32_t>(levels) < chain) chain = static_cast<uint32_t>(levels);
    if (chain == 0u) {
        mipOffsets.assign(1u, 0);
        return;
    }

    std::lock_guard lock{compression::textureMutex};
    compute::Device *device = compression::device;
    compute::Stream *stream = compression::stream;
    if (device == nullptr || stream == nullptr) {
        logger::warning("texture '{}': no texture device is set; it keeps level 0 only", path);
        return;
    }

    // Levels lie back to back. A 16 x 8 RGBA8 texture has a chain of 1: level 0 takes 512 bytes,
    // level 1 starts at 512 and takes 128, so total is 640.
    std::vector<int64_t> offsets(chain + 1u, 0);
    uint64_t total = 0u;
    for (uint32_t k = 0; k <= chain; ++k) {
        offsets[k] = static_cast<int64_t>(total);
        total += uint64_t{w >> k} * (h >> k) * bpp;
    }

    try {
        std::vector<compute::Image<float>> images;
        images.reserve(chain + 1u);
        for (uint32_t k = 0; k <= chain; ++k)
            images.emplace_back(storage, compute::uint2{w >> k, h >> k}, 1u);
        // Growing may move the data, so it happens before any pointer into it is queued; the
        // vector must then keep its size until synchronize returns.
        data.resize(total);
        const DownsampleShader &downsample = DownsampleShaderFor(device);
        *stream << images[0].copy_from(data.data());
        for (uint32_t k = 1; k <= chain; ++k)
            *stream << downsample(images[k - 1].view(), images[k].view()).dispatch(images[k].size())
                    << images[k].copy_to(data.data() + offsets[k]);
        *stream << compute::synchronize();
    } catch (...) {
        // Drops the unfinished levels, so the data again matches the unchanged mipLevels of 0, and
        // lets the caller see the exception.
        data.resize(level0);
        throw;
    }
    mipLevels = static_cast<int32_t>(chain);
    mipOffsets = std::move(offsets);
}

} // namespace orvane
