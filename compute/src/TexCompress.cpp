/*
 * Encodes a float image into 4 x 4 texel blocks of a BC format on the CPU. The per-format methods
 * forward to compress, which checks the source and the result size at once and then puts a single
 * command on the stream. That command spreads the rows of blocks over parallel_for, and
 * compress_block gathers and encodes each block, through stb_dxt for BC1, BC3, BC4 and BC5 and
 * through separate encoders for BC6 and BC7.
 */
#include <orvane/compute/BlockCodec.h>
#include <orvane/compute/Extension.h>
#include <orvane/compute/Log.h>
#include <orvane/compute/Tasks.h>
#include <orvane/compute/TexCompress.h>

#include <cstring>
#include <string>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_DXT_IMPLEMENTATION
#include <stb/stb_dxt.h>
#pragma GCC diagnostic pop

namespace orvane::compute {

namespace {

const char *format_name(PixelStorage s) noexcept {
    switch (s) {
        case PixelStorage::BC6: return "BC6H";
        default: return to_string(s);
    }
}

// Compresses block (bx, by) of src into out.
void compress_block(const ImageView<float> &src, uint bx, uint by, PixelStorage target, float alpha_importance,
                    std::byte *out) noexcept {
    const uint2 size = src.size();
    float4 texels[16];
    // Texels are gathered row by row. In an image 6 wide, block 1 asks for columns 4 to 7 and gets
    // 4, 5, 5, 5. The size must not be 0, or size - 1 would wrap; compress checks that.
    for (uint t = 0; t < 16; ++t) {
        // Edge blocks repeat the last column and row.
        const uint x = std::min(bx * 4u + t % 4u, size.x - 1u), y = std::min(by * 4u + t / 4u, size.y - 1u);
        texels[t] = src.read(uint2{x, y});
    }
    // BC6 encodes the floats themselves, so it leaves before the reduction to 8 bits.
    if (target == PixelStorage::BC6) {
        encode_bc6h_block(texels, out);
        return;
    }
    uint8_t rgba[64], r[16], rg[32];
    for (uint t = 0; t < 16; ++t) {
        for (uint c = 0; c < 4; ++c) rgba[t * 4 + c] = static_cast<uint8_t>(internal::float_to_unorm(texels[t][c], 255u));
        // stb_dxt reads BC4 input as one byte per texel and BC5 input as two, so red and red-green
        // are packed apart from the rgba array.
        r[t] = rgba[t * 4], rg[t * 2] = rgba[t * 4], rg[t * 2 + 1] = rgba[t * 4 + 1];
    }
    auto *dest = reinterpret_cast<unsigned char *>(out);
    switch (target) {
        case PixelStorage::BC1: stb_compress_dxt_block(dest, rgba, 0, STB_DXT_HIGHQUAL); break;
        case PixelStorage::BC3: stb_compress_dxt_block(dest, rgba, 1, STB_DXT_HIGHQUAL); break;
        case PixelStorage::BC4: stb_compress_bc4_block(dest, r); break;
        case PixelStorage::BC5: stb_compress_bc5_block(dest, rg); break;
        case PixelStorage::BC7: encode_bc7_block(rgba, alpha_importance, out); break;
        default: break;
    }
}

} // namespace

TexCompressExt::Result TexCompressExt::compress(Stream &stream, const ImageView<float> &src, BufferView<uint> result,
                                                PixelStorage target, float alpha_importance) const {
    const uint2 size = src.size();
    const std::string what = std::string{"TexCompressExt: "} + format_name(target) + " compression of a " +
                             std::to_string(size.x) + " x " + std::to_string(size.y) + " image";
    if (!src.data() || size.x == 0u || size.y == 0u) {
        log(LogLevel::error, what + ": the source is empty");
        return Result::FAILED;
    }
    if (is_block_compressed(src.storage())) {
        log(LogLevel::error, what + ": the source is already block-compressed (" + to_string(src.storage()) + ")");
        return Result::FAILED;
    }
    const size_t needed = level_size_bytes(target, size);
    if (!result.data() || result.size_bytes() < needed) {
        log(LogLevel::error, what + ": the result buffer holds " + std::to_string(result.size_bytes()) +
                                 " bytes, the blocks need " + std::to_string(needed));
        return Result::FAILED;
    }
    // Captures by value, since the locals may be gone when the command runs. `out` is a bare
    // address: the result memory must stay valid until then.
    stream << Command{[src, out = reinterpret_cast<std::byte *>(result.data()), target, alpha_importance] {
                          const uint2 s = src.size();
                          // Rounds up to whole blocks: 6 x 5 texels give 2 x 2 blocks.
                          const uint bw = (s.x + 3u) / 4u, bh = (s.y + 3u) / 4u;
                          const size_t block_bytes = bytes_per_block(target);
                          // Each block row fills its own span of the output, so the rows need no
                          // lock. With bw = 2 and 8-byte blocks, block (1, 1) starts at (1 * 2 +
                          // 1) * 8 = 24. size_t{by} widens the product before it can overflow 32
                          // bits.
                          parallel_for(0, bh, 1, [&](size_t first, size_t last) {
                              for (uint by = static_cast<uint>(first); by < last; ++by)
                                  for (uint bx = 0; bx < bw; ++bx)
                                      compress_block(src, bx, by, target, alpha_importance,
                                                     out + (size_t{by} * bw + bx) * block_bytes);
                          });
                      },
                      "block compression"};
    // Means that the checks passed and the command was handed over; compress_block has no way to
    // report a failure.
    return Result::SUCCESS;
}

TexCompressExt::Result TexCompressExt::compress_bc1(Stream &s, const ImageView<float> &src, BufferView<uint> r) const {
    // Only the BC7 branch reads the alpha importance, so the 1.0f here and in the next four
    // methods has no effect.
    return compress(s, src, r, PixelStorage::BC1, 1.0f);
}
TexCompressExt::Result TexCompressExt::compress_bc3(Stream &s, const ImageView<float> &src, BufferView<uint> r) const {
    return compress(s, src, r, PixelStorage::BC3, 1.0f);
}
TexCompressExt::Result TexCompressExt::compress_bc4(Stream &s, const ImageView<float> &src, BufferView<uint> r) const {
    return compress(s, src, r, PixelStorage::BC4, 1.0f);
}
TexCompressExt::Result TexCompressExt::compress_bc5(Stream &s, const ImageView<float> &src, BufferView<uint> r) const {
    return compress(s, src, r, PixelStorage::BC5, 1.0f);
}
TexCompressExt::Result TexCompressExt::compress_bc6h(Stream &s, const ImageView<float> &src, BufferView<uint> r) const {
    return compress(s, src, r, PixelStorage::BC6, 1.0f);
}
TexCompressExt::Result TexCompressExt::compress_bc7(Stream &s, const ImageView<float> &src, BufferView<uint> r,
                                                    float alpha_importance) const {
    return compress(s, src, r, PixelStorage::BC7, alpha_importance);
}

namespace {
// Registered when the library loads, so that every device finds it by name.
const bool registered = [] {
    register_extension(TexCompressExt::name,
                       [](const Device &) -> std::unique_ptr<DeviceExtension> { return std::make_unique<TexCompressExt>(); });
    // The value itself is not used; initializing the constant is what makes the lambda run.
    return true;
}();
} // namespace

} // namespace orvane::compute
