#pragma once
// The block-compression extension, "TexCompressExt": compresses level images
// into BC1, BC3, BC4, BC5 (stb_dxt, high-quality mode), BC6H (unsigned
// half floats, mode 11) and BC7 (mode 6) blocks, written to a uint buffer
// row of blocks after row of blocks (ceil(w/4) * ceil(h/4) blocks of 8 or 16
// bytes). Blocks at the right and bottom edges of sizes that are not
// multiples of 4 repeat the last column and row.
//
// Sources are read as floats: BC1, BC3 and BC7 take RGBA, BC4 the red and
// BC5 the red and green channels, quantized to 8 bits (so an 8-bit source
// compresses as its bytes); BC6H takes RGB of any storage (FLOAT4 for HDR).
// Each call validates its arguments, then submits the compression to the
// stream; a failed validation is logged, submits nothing and returns
// FAILED. Obtain it with device.extension<TexCompressExt>().

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Device.h>
#include <orvane/compute/Image.h>
#include <orvane/compute/Stream.h>

namespace orvane::compute {

class TexCompressExt : public DeviceExtension {
public:
    static constexpr const char *name = "TexCompressExt";
    enum class Result { SUCCESS = 0, FAILED = -1 };

    Result compress_bc1(Stream &stream, const ImageView<float> &src, BufferView<uint> result) const;
    Result compress_bc3(Stream &stream, const ImageView<float> &src, BufferView<uint> result) const;
    Result compress_bc4(Stream &stream, const ImageView<float> &src, BufferView<uint> result) const;
    Result compress_bc5(Stream &stream, const ImageView<float> &src, BufferView<uint> result) const;
    Result compress_bc6h(Stream &stream, const ImageView<float> &src, BufferView<uint> result) const;
    // alpha_importance weighs alpha errors against color errors (1: equal).
    Result compress_bc7(Stream &stream, const ImageView<float> &src, BufferView<uint> result,
                        float alpha_importance) const;

    // Bytes of the blocks for an image of the given size.
    static size_t compressed_size_bytes(PixelStorage block_storage, uint2 size) noexcept {
        return level_size_bytes(block_storage, size);
    }

private:
    Result compress(Stream &stream, const ImageView<float> &src, BufferView<uint> result, PixelStorage target,
                    float alpha_importance) const;
};

} // namespace orvane::compute
