#include <orvane/compute/BlockCodec.h>
#include <orvane/compute/Compute.h>
#include <orvane/compute/Image.h>
#include <orvane/compute/TexCompress.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace orvane::compute;

namespace {

Device cpu() { return Context{"."}.create_device("cpu"); }

// Builds a block from (value, bit count) fields, least significant bit first.
struct BlockBuilder {
    uint8_t bytes[16] = {};
    uint pos = 0;
    BlockBuilder &put(uint64_t value, uint bits) {
        for (uint i = 0; i < bits; ++i, ++pos)
            if ((value >> i) & 1u) bytes[pos / 8] |= static_cast<uint8_t>(1u << (pos % 8));
        return *this;
    }
    const std::byte *data() const { return reinterpret_cast<const std::byte *>(bytes); }
};

enum class Pattern { gradient, noisy };

// Source texels: a color ramp along the diagonal (every block's colors lie
// on a line, as two-endpoint formats need), or the ramp with strong
// independent noise per channel (uniform, +-0.1 in 8-bit images, +-20% in
// HDR ones). HDR sources span 0.01 to 100.
float4 source_texel(Pattern p, bool hdr, uint x, uint y, uint2 size, std::mt19937 &rng) {
    const float t = 0.5f * ((x + 0.5f) / size.x + (y + 0.5f) / size.y);
    float4 c{t, 0.1f + 0.8f * t, 0.7f - 0.5f * t, 1.0f - 0.6f * t};
    if (p == Pattern::noisy) {
        const float amplitude = hdr ? 0.02f : 0.1f;
        std::uniform_real_distribution<float> noise{-amplitude, amplitude};
        for (uint i = 0; i < 4; ++i) c[i] = std::clamp(c[i] + noise(rng), 0.0f, 1.0f);
    }
    if (hdr) {
        for (uint i = 0; i < 3; ++i) c[i] = std::pow(10.0f, 4.0f * c[i] - 2.0f);
        c.w = 1.0f;
    }
    return c;
}

struct Compressed {
    Image<float> source, blocks;
};

Compressed compress(PixelStorage format, Pattern pattern, uint2 size, float alpha_importance = 1.0f) {
    Device device = cpu();
    Stream stream = device.create_stream();
    auto *ext = device.extension<TexCompressExt>();
    const bool hdr = format == PixelStorage::BC6;
    Compressed c{Image<float>{hdr ? PixelStorage::FLOAT4 : PixelStorage::BYTE4, size}, Image<float>{format, size}};
    std::mt19937 rng{7};
    for (uint y = 0; y < size.y; ++y)
        for (uint x = 0; x < size.x; ++x) c.source.write(uint2{x, y}, source_texel(pattern, hdr, x, y, size, rng));
    Buffer<uint> result{c.blocks.level_size_bytes(0) / 4u};
    TexCompressExt::Result r = TexCompressExt::Result::FAILED;
    switch (format) {
        case PixelStorage::BC1: r = ext->compress_bc1(stream, c.source.view(), result.view()); break;
        case PixelStorage::BC3: r = ext->compress_bc3(stream, c.source.view(), result.view()); break;
        case PixelStorage::BC4: r = ext->compress_bc4(stream, c.source.view(), result.view()); break;
        case PixelStorage::BC5: r = ext->compress_bc5(stream, c.source.view(), result.view()); break;
        case PixelStorage::BC6: r = ext->compress_bc6h(stream, c.source.view(), result.view()); break;
        case PixelStorage::BC7: r = ext->compress_bc7(stream, c.source.view(), result.view(), alpha_importance); break;
        default: break;
    }
    EXPECT_EQ(r, TexCompressExt::Result::SUCCESS);
    stream << c.blocks.view().copy_from(result.view()) << synchronize();
    return c;
}

// Root-mean-square error per channel over the first `channels` channels;
// for HDR in log2 units (relative error).
double rmse(const Compressed &c, uint channels, bool hdr) {
    double sum = 0.0;
    const uint2 size = c.source.size();
    for (uint y = 0; y < size.y; ++y)
        for (uint x = 0; x < size.x; ++x) {
            const float4 a = c.source.read(uint2{x, y}), b = c.blocks.read(uint2{x, y});
            for (uint i = 0; i < channels; ++i) {
                const double d = hdr ? std::log2(std::max(b[i], 1e-6f) / a[i]) : double{b[i]} - a[i];
                sum += d * d;
            }
        }
    return std::sqrt(sum / (static_cast<double>(size.x) * size.y * channels));
}

} // namespace

TEST(TexCompress, TheExtensionIsFoundByName) {
    Device device = cpu();
    EXPECT_STREQ(TexCompressExt::name, "TexCompressExt");
    auto *ext = device.extension<TexCompressExt>();
    ASSERT_NE(ext, nullptr);
    EXPECT_EQ(device.extension("TexCompressExt"), ext); // one per device
}

TEST(TexCompress, RoundTripsStayWithinTheFormatsError) {
    // A color ramp compresses to within about one 8-bit step (for BC6H, in
    // log2 units, a few per cent); strong noise costs what two endpoints per
    // block allow. The small image has partial edge blocks and steeper ramps.
    struct Case {
        PixelStorage format;
        uint channels;
        uint2 size;
        double gradient, noisy;
    };
    const Case cases[] = {
        {PixelStorage::BC1, 3, {64, 64}, 0.008, 0.05}, {PixelStorage::BC1, 3, {10, 6}, 0.03, 0.06},
        {PixelStorage::BC3, 4, {64, 64}, 0.007, 0.045}, {PixelStorage::BC3, 4, {10, 6}, 0.03, 0.05},
        {PixelStorage::BC4, 1, {64, 64}, 0.004, 0.01}, {PixelStorage::BC4, 1, {10, 6}, 0.018, 0.02},
        {PixelStorage::BC5, 2, {64, 64}, 0.004, 0.01}, {PixelStorage::BC5, 2, {10, 6}, 0.016, 0.02},
        {PixelStorage::BC6, 3, {64, 64}, 0.018, 0.14}, {PixelStorage::BC6, 3, {10, 6}, 0.08, 0.15},
        {PixelStorage::BC7, 4, {64, 64}, 0.0025, 0.05}, {PixelStorage::BC7, 4, {10, 6}, 0.006, 0.05},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string{to_string(c.format)} + " " + std::to_string(c.size.x) + "x" + std::to_string(c.size.y));
        const bool hdr = c.format == PixelStorage::BC6;
        EXPECT_LT(rmse(compress(c.format, Pattern::gradient, c.size), c.channels, hdr), c.gradient);
        EXPECT_LT(rmse(compress(c.format, Pattern::noisy, c.size), c.channels, hdr), c.noisy);
    }
}

TEST(TexCompress, Bc7WeighsAlphaByItsImportance) {
    const auto errors = [](float importance) {
        const Compressed c = compress(PixelStorage::BC7, Pattern::noisy, uint2{32, 32}, importance);
        double rgb = 0.0, alpha = 0.0;
        for (uint y = 0; y < 32; ++y)
            for (uint x = 0; x < 32; ++x) {
                const float4 d = c.blocks.read(uint2{x, y}) - c.source.read(uint2{x, y});
                rgb += d.x * d.x + d.y * d.y + d.z * d.z, alpha += d.w * d.w;
            }
        return std::pair{rgb, alpha};
    };
    const auto [rgb_ignored, alpha_ignored] = errors(0.0f);
    const auto [rgb_equal, alpha_equal] = errors(1.0f);
    const auto [rgb_heavy, alpha_heavy] = errors(10.0f);
    EXPECT_LT(rgb_ignored, rgb_equal);
    EXPECT_LT(rgb_equal, rgb_heavy);
    EXPECT_GT(alpha_ignored, alpha_equal);
    EXPECT_GT(alpha_equal, alpha_heavy);
}

TEST(TexCompress, ConstantColorsDecodeNearlyExactly) {
    Device device = cpu();
    Stream stream = device.create_stream();
    auto *ext = device.extension<TexCompressExt>();
    // Every 8-bit value in every channel of BC7 (one block per color), then
    // the ends beside each other (white of alpha 0, pure red, black, pure
    // green of alpha 0), and HDR values from tiny to the largest half for
    // BC6H.
    const float4 ends[] = {{255, 255, 255, 0}, {255, 0, 0, 255}, {0, 0, 0, 255}, {0, 255, 0, 0}};
    const uint colors = 256u + static_cast<uint>(std::size(ends));
    Image<float> ldr{PixelStorage::BYTE4, 4u, 4u * colors};
    for (uint y = 0; y < 4u * colors; ++y)
        for (uint x = 0; x < 4; ++x) {
            const uint c = y / 4u;
            ldr.write(uint2{x, y}, (c < 256u ? float4{float(c), float(255u - c), float((c * 7u) % 256u),
                                                      float((c * 13u + 5u) % 256u)}
                                             : ends[c - 256u]) /
                                       255.0f);
        }
    const float hdr_values[] = {0.0f, 1e-4f, 0.001f, 0.25f, 1.0f, 3.7f, 1000.0f, 60000.0f, 65504.0f};
    const uint n = static_cast<uint>(std::size(hdr_values));
    Image<float> hdr{PixelStorage::FLOAT4, 4u, 4u * n};
    for (uint y = 0; y < 4u * n; ++y)
        for (uint x = 0; x < 4; ++x) {
            const float v = hdr_values[y / 4u];
            hdr.write(uint2{x, y}, float4{v, 0.5f * v, 0.01f * v, 1.0f});
        }
    struct Case {
        PixelStorage format;
        const Image<float> *source;
        uint channels;
        float tolerance; // 8-bit formats: in [0, 1]; BC6H: in half-float steps
    };
    const Case cases[] = {
        // BC7 reads every color of a block of one color exactly, 0 and 255
        // beside each other too (alpha 0 must let everything through).
        // BC6H: exact but for the smallest values, whose half bits the
        // 10-bit endpoints near zero cannot all reach.
        {PixelStorage::BC7, &ldr, 4, 0.0f}, {PixelStorage::BC6, &hdr, 3, 1.0f},
        {PixelStorage::BC4, &ldr, 1, 0.0f},          {PixelStorage::BC5, &ldr, 2, 0.0f},
        {PixelStorage::BC3, &ldr, 4, 4.0f / 255.0f}, {PixelStorage::BC1, &ldr, 3, 4.0f / 255.0f}, // 5:6:5 endpoints
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(to_string(c.format));
        const uint2 size = c.source->size();
        Image<float> blocks{c.format, size};
        Buffer<uint> result{blocks.level_size_bytes(0) / 4u};
        switch (c.format) {
            case PixelStorage::BC1: ext->compress_bc1(stream, c.source->view(), result.view()); break;
            case PixelStorage::BC3: ext->compress_bc3(stream, c.source->view(), result.view()); break;
            case PixelStorage::BC4: ext->compress_bc4(stream, c.source->view(), result.view()); break;
            case PixelStorage::BC5: ext->compress_bc5(stream, c.source->view(), result.view()); break;
            case PixelStorage::BC6: ext->compress_bc6h(stream, c.source->view(), result.view()); break;
            default: ext->compress_bc7(stream, c.source->view(), result.view(), 1.0f); break;
        }
        stream << blocks.view().copy_from(result.view()) << synchronize();
        const uint channels = c.channels;
        float worst = 0.0f;
        for (uint y = 0; y < size.y; ++y)
            for (uint x = 0; x < size.x; ++x) {
                const float4 a = c.source->read(uint2{x, y}), b = blocks.read(uint2{x, y});
                for (uint i = 0; i < channels; ++i) {
                    // BC6H: in steps of the half float nearest the source
                    const float d = c.format == PixelStorage::BC6
                                        ? std::abs(float(int(float_to_half_bits(a[i])) - int(float_to_half_bits(b[i]))))
                                        : std::abs(a[i] - b[i]);
                    worst = std::max(worst, d);
                }
            }
        EXPECT_LE(worst, c.tolerance + (c.tolerance > 0.0f ? 1e-6f : 0.0f));
    }
}

// A block whose texels share one alpha reads that alpha exactly, whatever
// its colors: a ramp from black to white (whose ends want the other p-bit
// of mode 6 than an alpha of 255 or 0 does) at each alpha.
TEST(TexCompress, Bc7BlocksOfOneAlphaKeepItExactly) {
    Device device = cpu();
    Stream stream = device.create_stream();
    auto *ext = device.extension<TexCompressExt>();
    const uint alphas[] = {0u, 1u, 64u, 127u, 254u, 255u};
    const uint n = static_cast<uint>(std::size(alphas));
    Image<float> source{PixelStorage::BYTE4, uint2{4u, 4u * n}};
    for (uint y = 0; y < 4u * n; ++y)
        for (uint x = 0; x < 4; ++x) {
            const float v = float((y % 4u) * 4u + x) * 17.0f; // 0 to 255
            source.write(uint2{x, y}, float4{v, v, 255.0f - v, float(alphas[y / 4u])} / 255.0f);
        }
    Image<float> blocks{PixelStorage::BC7, source.size()};
    Buffer<uint> result{blocks.level_size_bytes(0) / 4u};
    ASSERT_EQ(ext->compress_bc7(stream, source.view(), result.view(), 1.0f), TexCompressExt::Result::SUCCESS);
    stream << blocks.view().copy_from(result.view()) << synchronize();
    for (uint y = 0; y < 4u * n; ++y)
        for (uint x = 0; x < 4; ++x)
            EXPECT_EQ(blocks.read(uint2{x, y}).w, float(alphas[y / 4u]) / 255.0f)
                << "alpha " << alphas[y / 4u] << ", texel " << x << ", " << y % 4u;
}

TEST(TexCompress, BadArgumentsFailWithoutWriting) {
    Device device = cpu();
    Stream stream = device.create_stream();
    auto *ext = device.extension<TexCompressExt>();
    Image<float> source{PixelStorage::BYTE4, 8u, 8u};
    Image<float> compressed{PixelStorage::BC7, 8u, 8u};
    Buffer<uint> small{15}, enough{16};
    small.write(0, 0xDEADBEEFu);
    int errors = 0;
    set_log_sink([&](LogLevel l, std::string_view) { errors += l == LogLevel::error; });
    EXPECT_EQ(ext->compress_bc7(stream, source.view(), small.view(), 1.0f), TexCompressExt::Result::FAILED);
    EXPECT_EQ(ext->compress_bc1(stream, compressed.view(), enough.view()), TexCompressExt::Result::FAILED);
    EXPECT_EQ(ext->compress_bc6h(stream, ImageView<float>{}, enough.view()), TexCompressExt::Result::FAILED);
    set_log_sink({});
    EXPECT_EQ(errors, 3);
    EXPECT_EQ(small.read(0), 0xDEADBEEFu);
    // Exactly 4 blocks of BC1 (8 bytes each) fit 8 uints.
    EXPECT_EQ(ext->compress_bc1(stream, source.view(), enough.view().subview(0, 8)), TexCompressExt::Result::SUCCESS);
}

TEST(BlockCodec, DecodesWorkedBlocks) {
    // Blocks built field by field, with values derived from the formats'
    // definitions; the last two (BC6H mode 2, BC7 mode 4) were checked
    // against a conforming decoder.
    struct Case {
        const char *what;
        PixelStorage format;
        BlockBuilder block;
        uint texel;
        float4 expected;
    };
    const float s = 1.0f / 255.0f;
    const BlockBuilder bc1_four = BlockBuilder{}.put(0xF800, 16).put(0x001F, 16).put(0b11100100, 8);
    const BlockBuilder bc1_three = BlockBuilder{}.put(0x001F, 16).put(0xF800, 16).put(0b11100100, 8);
    const BlockBuilder bc4_eight = BlockBuilder{}.put(255, 8).put(0, 8).put(2 | 7 << 3, 6);
    const BlockBuilder bc4_six = BlockBuilder{}.put(0, 8).put(255, 8).put(2 | 6 << 3 | 7 << 6, 9);
    // BC7 mode 6: endpoint 0 all zero (p 0), endpoint 1 all 127 with p 1 = 255;
    // texel indices 0, 15, 5 (weight 21: (21 * 255 + 32) >> 6 = 84).
    BlockBuilder bc7_mode6 = BlockBuilder{}.put(1 << 6, 7);
    for (int c = 0; c < 4; ++c) bc7_mode6.put(0, 7).put(127, 7);
    bc7_mode6.put(0, 1).put(1, 1).put(0, 3).put(15, 4).put(5, 4);
    // BC7 mode 1, partition 13 (rows 2 and 3 in subset 1): subset 1 has red
    // and green 63 with shared p-bit 0, i.e. 126 of 7 bits = 253.
    BlockBuilder bc7_mode1 = BlockBuilder{}.put(2, 2).put(13, 6);
    for (int c = 0; c < 2; ++c) bc7_mode1.put(0, 6).put(0, 6).put(63, 6).put(63, 6);
    // BC6H mode 11: endpoints 0 and 1023 (unquantized 0 and 0xFFFF), indices
    // 0, 15 and 8 (weight 34): 65504 at the top, and
    // ((34 * 65535 + 32) >> 6) * 31 >> 6 = 0x41DF = 2.935546875 between.
    BlockBuilder bc6_mode11 = BlockBuilder{}.put(0x03, 5).put(0, 30).put(1023, 10).put(1023, 10).put(1023, 10);
    bc6_mode11.put(0, 3).put(15, 4).put(8, 4);
    BlockBuilder bc6_mode2, bc7_mode4;
    const uint8_t bc6_bytes[16] = {0x71, 0xDD, 0x8F, 0xDB, 0xEC, 0xC7, 0x77, 0x73,
                                   0x82, 0xDA, 0x96, 0x30, 0x2F, 0xCD, 0x83, 0x79};
    const uint8_t bc7_bytes[16] = {0xB0, 0x9D, 0xCB, 0x2F, 0x18, 0x72, 0x4D, 0x24,
                                   0x17, 0x89, 0xCF, 0xE3, 0xB1, 0xA2, 0x0A, 0x98};
    std::memcpy(bc6_mode2.bytes, bc6_bytes, 16);
    std::memcpy(bc7_mode4.bytes, bc7_bytes, 16);
    const Case cases[] = {
        {"BC1 four colours c0", PixelStorage::BC1, bc1_four, 0, {1, 0, 0, 1}},
        {"BC1 four colours c1", PixelStorage::BC1, bc1_four, 1, {0, 0, 1, 1}},
        {"BC1 four colours 2/3", PixelStorage::BC1, bc1_four, 2, {2 / 3.0f, 0, 1 / 3.0f, 1}},
        {"BC1 four colours 1/3", PixelStorage::BC1, bc1_four, 3, {1 / 3.0f, 0, 2 / 3.0f, 1}},
        {"BC1 three colours half", PixelStorage::BC1, bc1_three, 2, {0.5f, 0, 0.5f, 1}},
        {"BC1 three colours black", PixelStorage::BC1, bc1_three, 3, {0, 0, 0, 0}},
        {"BC4 eight values", PixelStorage::BC4, bc4_eight, 0, {6 / 7.0f, 0, 0, 1}},
        {"BC4 eight values last", PixelStorage::BC4, bc4_eight, 1, {1 / 7.0f, 0, 0, 1}},
        {"BC4 six values", PixelStorage::BC4, bc4_six, 0, {51 * s, 0, 0, 1}},
        {"BC4 six values zero", PixelStorage::BC4, bc4_six, 1, {0, 0, 0, 1}},
        {"BC4 six values one", PixelStorage::BC4, bc4_six, 2, {1, 0, 0, 1}},
        {"BC7 mode 6 e0", PixelStorage::BC7, bc7_mode6, 0, {0, 0, 0, 0}},
        {"BC7 mode 6 e1", PixelStorage::BC7, bc7_mode6, 1, {1, 1, 1, 1}},
        {"BC7 mode 6 weight 21", PixelStorage::BC7, bc7_mode6, 2, {84 * s, 84 * s, 84 * s, 84 * s}},
        {"BC7 mode 1 subset 0", PixelStorage::BC7, bc7_mode1, 7, {0, 0, 0, 1}},
        {"BC7 mode 1 subset 1", PixelStorage::BC7, bc7_mode1, 8, {253 * s, 253 * s, 0, 1}},
        {"BC7 mode 4 texel 0", PixelStorage::BC7, bc7_mode4, 0, {52 * s, 193 * s, 51 * s, 236 * s}},
        {"BC7 mode 4 texel 10", PixelStorage::BC7, bc7_mode4, 10, {32 * s, 178 * s, 39 * s, 237 * s}},
        {"BC7 mode 4 texel 15", PixelStorage::BC7, bc7_mode4, 15, {93 * s, 210 * s, 64 * s, 234 * s}},
        {"BC7 reserved", PixelStorage::BC7, BlockBuilder{}, 3, {0, 0, 0, 0}},
        {"BC6H mode 11 zero", PixelStorage::BC6, bc6_mode11, 0, {0, 0, 0, 1}},
        {"BC6H mode 11 top", PixelStorage::BC6, bc6_mode11, 1, {65504, 65504, 65504, 1}},
        {"BC6H mode 11 weight 34", PixelStorage::BC6, bc6_mode11, 2, {2.935546875f, 2.935546875f, 2.935546875f, 1}},
        {"BC6H mode 2 texel 0", PixelStorage::BC6, bc6_mode2, 0, {1979, 0.00609588623f, 1673, 1}},
        {"BC6H mode 2 texel 5", PixelStorage::BC6, bc6_mode2, 5, {1340, 0.0044708252f, 39.125f, 1}},
        {"BC6H mode 2 texel 15", PixelStorage::BC6, bc6_mode2, 15, {1770, 0.00556182861f, 476.75f, 1}},
        {"BC6H reserved mode", PixelStorage::BC6, BlockBuilder{}.put(0x13, 5), 0, {0, 0, 0, 1}},
    };
    for (const Case &c : cases) {
        const float4 v = decode_block_texel(c.format, c.block.data(), c.texel);
        for (uint i = 0; i < 4; ++i) EXPECT_NEAR(v[i], c.expected[i], 1e-6f * std::max(1.0f, c.expected[i])) << c.what << " channel " << i;
    }
}

TEST(BlockCodec, BlockCompressedImagesReadTheirBlocks) {
    // A 6 x 5 BC1 image is 2 x 2 blocks; texel (5, 4) is texel (1, 0) of
    // block (1, 1), the fourth block of the upload.
    Image<float> image{PixelStorage::BC1, 6u, 5u};
    ASSERT_EQ(image.level_size_bytes(0), 4u * 8u);
    std::vector<BlockBuilder> blocks(4);
    blocks[3].put(0xF800, 16).put(0x07E0, 16).put(1 << 2, 32); // texel 1 takes c1 (green)
    std::vector<uint8_t> bytes;
    for (const BlockBuilder &b : blocks) bytes.insert(bytes.end(), b.bytes, b.bytes + 8);
    Stream stream;
    stream << image.copy_from(bytes.data());
    EXPECT_TRUE(all(image.read(uint2{5, 4}) == float4{0, 1, 0, 1}));
    EXPECT_TRUE(all(image.read(uint2{4, 4}) == float4{1, 0, 0, 1}));
    std::vector<uint8_t> back(bytes.size());
    stream << image.copy_to(back.data());
    EXPECT_EQ(back, bytes);
}
