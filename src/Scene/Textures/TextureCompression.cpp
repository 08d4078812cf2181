/*
 * Encodes host pixels as BC6H or BC7 blocks on a shared device and stream, and maps texture types
 * to device storage. Compress holds textureMutex from reading the two pointers until its download
 * has finished, and SetDevice and ResetDevice take the same mutex, so the pair cannot change under
 * running work. Any outcome short of full success leaves the output empty.
 */
#include "Scene/Textures/TextureCompression.h"

#include "Internal/Logger.h"

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Image.h>
#include <orvane/compute/TexCompress.h>

#include <exception>

namespace orvane::compression {

compute::Device *device = nullptr;
compute::Stream *stream = nullptr;
std::mutex textureMutex;

void SetDevice(compute::Device *d, compute::Stream *s) {
    // Both pointers change under one lock, so Compress cannot pair the device of one owner with
    // the stream of another.
    std::lock_guard lock{textureMutex};
    device = d;
    stream = s;
}

void ResetDevice(const compute::Device *d) {
    std::lock_guard lock{textureMutex};
    // When another device has been set in the meantime, its pair stays in place.
    if (device == d) {
        device = nullptr;
        stream = nullptr;
    }
}

} // namespace orvane::compression

namespace orvane {

using compute::PixelStorage;

PixelStorage TextureTypeToStorageType(TEXTURE_TYPE type) noexcept {
    switch (type) {
        case TEXTURE_TYPE_BC6H: return PixelStorage::BC6;
        case TEXTURE_TYPE_BC7: return PixelStorage::BC7;
        case TEXTURE_TYPE_R8: return PixelStorage::BYTE1;
        case TEXTURE_TYPE_RG8: return PixelStorage::BYTE2;
        case TEXTURE_TYPE_RGBA8: return PixelStorage::BYTE4;
        case TEXTURE_TYPE_R16F: return PixelStorage::HALF1;
        case TEXTURE_TYPE_RG16F: return PixelStorage::HALF2;
        case TEXTURE_TYPE_RGBA16F: return PixelStorage::HALF4;
        case TEXTURE_TYPE_R32F: return PixelStorage::FLOAT1;
        case TEXTURE_TYPE_RG32F: return PixelStorage::FLOAT2;
        case TEXTURE_TYPE_RGBA32F: return PixelStorage::FLOAT4;
        default: return PixelStorage::BYTE4;
    }
}

void Compress(bool hdr, std::vector<uint8_t> &out, const char *pixels, compute::uint2 size) {
    out.clear();
    if (size.x == 0u || size.y == 0u || pixels == nullptr) return;

    std::lock_guard lock{compression::textureMutex};
    compute::Device *device = compression::device;
    compute::Stream *stream = compression::stream;
    if (device == nullptr || stream == nullptr) return;
    auto *ext = device->extension<compute::TexCompressExt>();
    if (ext == nullptr) return;

    try {
        compute::Image<float> source{hdr ? PixelStorage::FLOAT4 : PixelStorage::BYTE4, size};
        *stream << source.copy_from(pixels) << compute::synchronize();

        // Each started 4 x 4 tile takes 16 bytes: 5 x 5 pixels need 2 x 2 blocks, 64 bytes or 16
        // uints. The size is a multiple of 16, so the division by 4 loses nothing.
        const size_t bytes = compute::TexCompressExt::compressed_size_bytes(hdr ? PixelStorage::BC6 : PixelStorage::BC7, size);
        compute::Buffer<compute::uint> blocks = device->create_buffer<compute::uint>(bytes / 4u);
        const auto result = hdr ? ext->compress_bc6h(*stream, source.view(), blocks.view())
                                : ext->compress_bc7(*stream, source.view(), blocks.view(), 1.0f);
        // A refused compression wrote nothing; storing the zeroed buffer as
        // blocks would pass off garbage as the texture.
        if (result != compute::TexCompressExt::Result::SUCCESS) return;

        // The copy writes into this vector until synchronize returns; only then is it handed to
        // the caller.
        std::vector<uint8_t> downloaded(bytes);
        *stream << blocks.copy_to(downloaded.data()) << compute::synchronize();
        out = std::move(downloaded);
    } catch (const std::exception &e) {
        // The exception ends here, so callers learn of a failure only from the empty output.
        logger::error("texture compression failed: {}", e.what());
        out.clear();
    } catch (...) {
        logger::error("texture compression failed with an unknown exception");
        out.clear();
    }
}

} // namespace orvane
