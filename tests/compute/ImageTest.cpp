/*
 * Checks pixel storage formats, images, volumes and texture samplers on the CPU device against
 * values worked out by hand. Texels enter through a host-side write, a copy_from command on a
 * stream or a kernel, and come back through read, copy_to or a sampling Tex2D or Tex3D. Where the
 * host looks at downloaded bytes, a synchronize comes first, because the stream fills the host
 * memory. The expected numbers follow from the small texel patterns the tests store, so a pattern
 * and its table of cases have to change together.
 */
#include <orvane/compute/Compute.h>
#include <orvane/compute/Image.h>
#include <orvane/compute/Sampler.h>
#include <orvane/compute/Volume.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace orvane::compute;

namespace {

// The Context is a temporary that is destroyed when this function returns, so the Device has to
// stay usable without it.
Device cpu() { return Context{"."}.create_device("cpu"); }

using Filter = TextureSampler::Filter;
using Address = TextureSampler::Address;

// Labels the address mode in failure messages. The switch has no default, so the return after it
// covers a value outside the four enumerators.
const char *name(Address a) {
    switch (a) {
        case Address::EDGE: return "EDGE";
        case Address::REPEAT: return "REPEAT";
        case Address::MIRROR: return "MIRROR";
        case Address::ZERO: return "ZERO";
    }
    return "?";
}

// A 3 x 2 single-channel float image holding x + 10 y:
//   row 0:  0  1  2
//   row 1: 10 11 12
Image<float> ramp_3x2() {
    Image<float> image{PixelStorage::FLOAT1, 3u, 2u};
    // Row-major with x running fastest: texel (2, 1) is element 1 * 3 + 2 = 5, which holds 12. The
    // sampling cases below are computed from these six numbers.
    const float texels[6] = {0, 1, 2, 10, 11, 12};
    Stream stream;
    stream << image.copy_from(texels);
    return image;
}

} // namespace

// The casts pin the numeric values of some enumerators, so inserting or reordering one before them
// fails here even when all the sizes stay right.
TEST(PixelStorage, SizesOfTexelsBlocksAndLevels) {
    EXPECT_EQ(static_cast<int>(PixelStorage::BYTE4), 2);
    EXPECT_EQ(static_cast<int>(PixelStorage::HALF1), 9);
    EXPECT_EQ(static_cast<int>(PixelStorage::FLOAT4), 14);
    EXPECT_EQ(static_cast<int>(PixelStorage::BC6), 22);
    EXPECT_EQ(static_cast<int>(PixelStorage::BC7), 23);
    // bpp is 0 for the block-compressed formats, which have no whole number of bytes per texel in
    // general; for the others a block is a single texel and both sizes agree.
    struct Case { PixelStorage s; size_t bpp, block; uint channels; };
    const Case cases[] = {
        {PixelStorage::BYTE1, 1, 1, 1}, {PixelStorage::BYTE2, 2, 2, 2}, {PixelStorage::BYTE4, 4, 4, 4},
        {PixelStorage::SHORT4, 8, 8, 4}, {PixelStorage::HALF1, 2, 2, 1}, {PixelStorage::HALF2, 4, 4, 2},
        {PixelStorage::HALF4, 8, 8, 4}, {PixelStorage::FLOAT1, 4, 4, 1}, {PixelStorage::FLOAT2, 8, 8, 2},
        {PixelStorage::FLOAT4, 16, 16, 4}, {PixelStorage::INT2, 8, 8, 2}, {PixelStorage::UINT4, 16, 16, 4},
        {PixelStorage::BC1, 0, 8, 4}, {PixelStorage::BC3, 0, 16, 4}, {PixelStorage::BC4, 0, 8, 1},
        {PixelStorage::BC5, 0, 16, 2}, {PixelStorage::BC6, 0, 16, 3}, {PixelStorage::BC7, 0, 16, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(to_string(c.s));
        EXPECT_EQ(bytes_per_pixel(c.s), c.bpp);
        EXPECT_EQ(bytes_per_block(c.s), c.block);
        EXPECT_EQ(channel_count(c.s), c.channels);
    }
    // Block-compressed levels round up to whole blocks.
    EXPECT_EQ(level_size_bytes(PixelStorage::BC7, uint2{5, 3}), 2u * 1u * 16u);
    // 8 x 8 texels are 2 x 2 blocks of 4 x 4, at 8 bytes each: 32 bytes. The next line shows the
    // minimum: a single texel still costs a whole block.
    EXPECT_EQ(level_size_bytes(PixelStorage::BC1, uint2{8, 8}), 4u * 8u);
    EXPECT_EQ(level_size_bytes(PixelStorage::BC4, uint2{1, 1}), 8u);
    EXPECT_EQ(level_size_bytes(PixelStorage::HALF4, uint2{5, 3}), 5u * 3u * 8u);
    EXPECT_EQ(level_size_bytes(PixelStorage::FLOAT2, uint3{2, 3, 4}), 2u * 3u * 4u * 8u);
}

TEST(ComputeImage, LevelsHalveDownToOneAndAreTightlyPacked) {
    // Each side halves rounding down and stops at 1, so 5 x 3 gives 2 x 1 and then 1 x 1. HALF2
    // takes 4 bytes per texel, hence levels of 60, 8 and 4 bytes and a total of 72 with no padding
    // between them.
    Image<float> image = cpu().create_image<float>(PixelStorage::HALF2, 5u, 3u, 3u);
    ASSERT_EQ(image.mip_levels(), 3u);
    const uint2 sizes[3] = {{5, 3}, {2, 1}, {1, 1}};
    size_t total = 0;
    for (uint l = 0; l < 3; ++l) {
        EXPECT_TRUE(all(image.view(l).size() == sizes[l])) << l;
        EXPECT_EQ(image.level_size_bytes(l), sizes[l].x * sizes[l].y * 4u) << l;
        total += image.level_size_bytes(l);
    }
    EXPECT_EQ(image.size_bytes(), total);

    // More levels than the chain has: clamped, with a warning.
    std::vector<std::string> warnings;
    // The sink holds a reference to the local vector, so it must be replaced before the vector
    // goes out of scope. Other log levels are ignored, which keeps the count below to warnings.
    set_log_sink([&](LogLevel l, std::string_view m) { if (l == LogLevel::warning) warnings.emplace_back(m); });
    Image<float> clamped{PixelStorage::BYTE4, uint2{8, 2}, 9};
    set_log_sink({});
    // The longer side decides the length of the chain: 8, 4, 2, 1 makes four levels, while the
    // side of 2 stays at 1 once it gets there.
    EXPECT_EQ(clamped.mip_levels(), 4u);
    EXPECT_EQ(warnings.size(), 1u);
}

// Writes one texel in each storage and reads it back, so the expected column shows the loss from
// conversion. For BYTE4, 0.5 * 255 = 127.5 rounds up to 128, and 0.002 * 255 = 0.51 becomes 1. For
// R10G10B10A2, alpha has two bits: 0.4 * 3 = 1.2 becomes 1, read as 1/3.
TEST(ComputeImage, TexelsRoundTripThroughEachStorage) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        PixelStorage storage;
        float4 written, expected;
    };
    // Halves just above 1 are 2^-10 apart, so this value ties between 1 and 1 + 2^-10 and goes to
    // 1, whose mantissa is even. The second HALF4 channel, 1 + 3 * 2^-11, ties between mantissas 1
    // and 2 and goes up to 1 + 2^-9.
    const float one_ulp_above_half = 1.0f + std::ldexp(1.0f, -11); // halfway between two halves: to even
    const Case cases[] = {
        // unorm8: round(saturate(v) * 255), NaN to 0
        {PixelStorage::BYTE4, {0.5f, 1.2f, -0.1f, nan}, {128 / 255.0f, 1.0f, 0.0f, 0.0f}},
        {PixelStorage::BYTE4, {0.3f, 0.002f, 0.998f, 1.0f}, {77 / 255.0f, 1 / 255.0f, 254 / 255.0f, 1.0f}},
        // missing channels read as 0 with alpha 1
        {PixelStorage::BYTE1, {0.2f, 0.7f, 0.7f, 0.7f}, {51 / 255.0f, 0.0f, 0.0f, 1.0f}},
        {PixelStorage::BYTE2, {0.2f, 0.6f, 0.7f, 0.7f}, {51 / 255.0f, 153 / 255.0f, 0.0f, 1.0f}},
        {PixelStorage::SHORT2, {0.5f, 1.0f, 0.0f, 0.0f}, {32768 / 65535.0f, 1.0f, 0.0f, 1.0f}},
        // half: nearest even, overflow to infinity
        {PixelStorage::HALF4,
         {one_ulp_above_half, 1.0f + 3.0f * std::ldexp(1.0f, -11), 70000.0f, -0.1f},
         {1.0f, 1.0f + std::ldexp(1.0f, -9), INFINITY, -0.0999755859375f}},
        {PixelStorage::HALF1, {3.140625f, 9.0f, 9.0f, 9.0f}, {3.140625f, 0.0f, 0.0f, 1.0f}},
        {PixelStorage::FLOAT4, {0.1f, -3.5e30f, 1e-40f, 7.0f}, {0.1f, -3.5e30f, 1e-40f, 7.0f}},
        {PixelStorage::FLOAT2, {0.1f, 2.0f, 5.0f, 5.0f}, {0.1f, 2.0f, 0.0f, 1.0f}},
        {PixelStorage::R10G10B10A2, {0.5f, 1.0f, 0.0f, 0.4f}, {512 / 1023.0f, 1.0f, 0.0f, 1 / 3.0f}},
        {PixelStorage::R11G11B10, {1.0f, 0.5f, 3.0f, 0.0f}, {1.0f, 0.5f, 3.0f, 1.0f}},
        // 11-bit floats have 6 mantissa bits: 1 + 1/128 is halfway, to even (1.0)
        {PixelStorage::R11G11B10, {1.0078125f, -2.0f, 65536.0f, 0.0f}, {1.0f, 0.0f, INFINITY, 1.0f}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(to_string(c.storage));
        Image<float> image{c.storage, 2u, 1u};
        // Texel 1 is written and texel 0 left alone, so the last check of the loop can see both
        // the initial contents and a write that lands on the wrong texel.
        image.write(uint2{1, 0}, c.written);
        const float4 r = image.read(uint2{1, 0});
        for (uint i = 0; i < 4; ++i) {
            // Infinity needs an exact comparison: infinity minus infinity is NaN, which is within
            // no tolerance, so EXPECT_NEAR would fail on equal values.
            if (std::isinf(c.expected[i])) EXPECT_EQ(r[i], c.expected[i]) << i;
            else EXPECT_NEAR(r[i], c.expected[i], 1e-7f) << i;
        }
        // Zeroed storage reads alpha 0 only where alpha is stored. With fewer than four channels
        // alpha is filled in as 1.
        EXPECT_TRUE(all(image.read(uint2{0, 0}) == float4{0.0f, 0.0f, 0.0f, channel_count(c.storage) == 4 ? 0.0f : 1.0f}))
            << "images start zeroed";
    }
}

// The value v of an 8-bit texel reads v / 255 and of a 16-bit one v / 65535,
// exactly (0 as 0, the largest as 1), read directly or sampled, filtered
// between texels of one value too.
TEST(ComputeImage, UnsignedTexelsReadTheirFractionExactly) {
    Device device = cpu();
    Stream stream = device.create_stream();
    // side * side is maximum + 1 (16 * 16 = 256 and 256 * 256 = 65536), so the image holds every
    // value of the format exactly once.
    struct Case { PixelStorage storage; uint maximum, side; };
    for (const Case c : {Case{PixelStorage::BYTE1, 255u, 16u}, Case{PixelStorage::SHORT1, 65535u, 256u}}) {
        SCOPED_TRACE(to_string(c.storage));
        std::vector<uint8_t> bytes;
        for (uint v = 0; v <= c.maximum; ++v) {
            bytes.push_back(static_cast<uint8_t>(v & 0xFFu));
            if (c.maximum > 255u) bytes.push_back(static_cast<uint8_t>(v >> 8)); // little-endian
        }
        Image<float> image{c.storage, c.side, c.side};
        stream << image.copy_from(bytes.data()) << synchronize();
        // Point filtering returns one texel unblended, so the sampled value can be compared for
        // equality with the direct read.
        const Tex2D point{image, TextureSampler::point_edge()};
        uint wrong = 0;
        for (uint v = 0; v <= c.maximum; ++v) {
            const uint2 p{v % c.side, v / c.side};
            const float expected = static_cast<float>(v) / static_cast<float>(c.maximum);
            // Adding one half moves to the centre of the texel, away from the borders where
            // rounding could pick a neighbour. For v = 17 in the 16 x 16 image, p is (1, 1) and
            // the coordinate 1.5 / 16 = 0.09375. Both sides are powers of two, so the division is
            // exact.
            const float2 centre = (float2{float(p.x), float(p.y)} + 0.5f) / float(c.side);
            // Mismatches are counted and asserted once after the loop, so a broken conversion
            // gives one failure instead of up to 65536.
            wrong += image.read(p).x != expected || point.sample(centre).x != expected;
        }
        EXPECT_EQ(wrong, 0u);
    }
    // Bilinear blends of texels of 0 alone and of the largest value alone.
    for (const uint8_t v : {uint8_t{0}, uint8_t{255}}) {
        Image<float> image{PixelStorage::BYTE4, 4u, 4u};
        // 4 x 4 texels of 4 bytes are 64 bytes. With all of them equal, any filter weights must
        // give back that value, and the comparison is exact, so an error in the sum of the weights
        // shows up.
        const std::vector<uint8_t> bytes(64, v);
        stream << image.copy_from(bytes.data()) << synchronize();
        const Tex2D linear{image, TextureSampler::linear_point_repeat()};
        for (const float2 uv : {float2{0.3f, 0.7f}, float2{0.01f, 0.99f}, float2{0.123f, 0.456f}})
            EXPECT_TRUE(all(linear.sample(uv) == float4{v / 255.0f})) << int(v);
    }
}

TEST(ComputeImage, IntegerImagesKeepSignsAndSaturate) {
    Image<int> ints{PixelStorage::BYTE4, 1u, 1u};
    // An Image<int> treats the 8-bit channels as signed, with range -128 to 127. Values outside it
    // clamp to the nearest end instead of wrapping: 300 would wrap to 44 but must read 127.
    ints.write(uint2{0, 0}, int4{-5, 300, -300, 127});
    EXPECT_TRUE(all(ints.read(uint2{0, 0}) == int4{-5, 127, -128, 127}));
    Image<uint> uints{PixelStorage::SHORT2, 1u, 1u};
    // 70000 clamps to 65535, the 16-bit maximum. SHORT2 stores two channels, so the written z is
    // dropped and reads 0, and w reads the filled-in 1.
    uints.write(uint2{0, 0}, uint4{65535u, 70000u, 1u, 1u});
    EXPECT_TRUE(all(uints.read(uint2{0, 0}) == uint4{65535u, 65535u, 0u, 1u}));
    Image<int> wide{PixelStorage::INT4, 1u, 1u};
    // The smallest int is written as a subtraction because 2147483648 does not fit in an int, so
    // negating that literal would give a wider type. Full 32-bit storage must not clamp either
    // extreme.
    wide.write(uint2{0, 0}, int4{-2147483647 - 1, 7, -7, 2147483647});
    EXPECT_TRUE(all(wide.read(uint2{0, 0}) == int4{-2147483647 - 1, 7, -7, 2147483647}));
}

TEST(ComputeImage, HostCopiesMoveTheLevelBytesAndKernelsWriteTexels) {
    // The layout of an 8-bit RGBA level is rows of 4-byte texels; a kernel
    // writes texel (x, y) = (x, y, x + y, 255) / 255 and the download returns
    // exactly those bytes.
    Device device = cpu();
    Stream stream = device.create_stream();
    Image<float> image = device.create_image<float>(PixelStorage::BYTE4, 37u, 19u, 2u);
    auto shader = device.compile<2>([](ImageView<float> img) {
        const uint2 p{dispatch_x(), dispatch_y()};
        // The largest x + y is 36 + 18 = 54, so no channel exceeds 255 and the integers survive
        // the division and the conversion back to bytes.
        img.write(p, float4{float(p.x), float(p.y), float(p.x + p.y), 255.0f} / 255.0f);
    });
    // The kernel writes through a view of level 0 and is dispatched over that level's size, one
    // thread per texel. Odd sides of 37 and 19 catch mistakes at row ends.
    stream << shader(image.view(0)).dispatch(image.size()) << synchronize();
    std::vector<uint8_t> bytes(image.level_size_bytes(0));
    stream << image.copy_to(bytes.data()) << synchronize();
    bool ok = true;
    for (uint y = 0; y < 19; ++y)
        for (uint x = 0; x < 37; ++x) {
            // Rows follow each other without padding: texel (x, y) starts at byte (y * 37 + x) *
            // 4.
            const uint8_t *t = &bytes[(y * 37 + x) * 4];
            ok = ok && t[0] == x && t[1] == y && t[2] == x + y && t[3] == 255;
        }
    EXPECT_TRUE(ok);
    // Level 1 is separate storage, still zero; a round trip through host memory.
    std::vector<uint8_t> level1(image.level_size_bytes(1), 7);
    // No synchronize is needed between this upload and the download after it, as both go through
    // the same stream in order. level1 must stay alive until the synchronize that follows.
    stream << image.view(1).copy_from(level1.data());
    std::vector<uint8_t> back(level1.size());
    stream << image.view(1).copy_to(back.data()) << synchronize();
    EXPECT_EQ(back, level1);
    // Downloads level 0 again. Its first texels are (0, 0) and (1, 0), whose x bytes are 0 and 1;
    // an upload that hit the wrong level would have left 7 there.
    stream << image.copy_to(bytes.data()) << synchronize();
    EXPECT_EQ(bytes[0], 0u); // level 0 untouched by the level-1 upload
    EXPECT_EQ(bytes[4], 1u);
}

TEST(TextureSampler, BilinearAndPointMatchHandValuesInEveryAddressMode) {
    // Bilinear: x = u * 3 - 0.5, y = v * 2 - 0.5 and the weights are the
    // fractions of x and y; outside texels follow the address mode.
    const Image<float> image = ramp_3x2();
    struct Case {
        float2 uv;
        Filter filter;
        // Expected values per address mode, in the order of the enumerator values 0 to 3, since
        // the loop below turns the index into an Address by a cast.
        float edge, repeat, mirror, zero;
    };
    const float third = 1.0f / 3.0f;
    // For u = 1.25, v = 0.75 with bilinear filtering, x = 3.25 and y = 1, so texels 3 and 4 of row
    // 1 weigh 0.75 and 0.25. Edge reads 12 twice; repeat reads 10 and 11, giving 10.25; mirror
    // reads 12 and 11, giving 11.75; zero reads nothing. Point filtering takes floor(1.25 * 3) =
    // 3, which repeats to column 0 and mirrors to column 2.
    const Case cases[] = {
        {{0.5f * third, 0.25f}, Filter::LINEAR_POINT, 0, 0, 0, 0},             // a texel centre
        {{0.5f, 0.5f}, Filter::LINEAR_POINT, 6, 6, 6, 6},                      // between rows
        {{third, 0.25f}, Filter::LINEAR_POINT, 0.5f, 0.5f, 0.5f, 0.5f},        // between columns
        {{0.0f, 0.75f}, Filter::LINEAR_POINT, 10, 11, 10, 5},                  // left border
        {{1.0f, 0.75f}, Filter::LINEAR_POINT, 12, 11, 12, 6},                  // right border
        {{0.5f * third, 0.0f}, Filter::LINEAR_POINT, 0, 5, 0, 0},              // top border
        {{0.5f * third, 1.0f}, Filter::LINEAR_POINT, 10, 5, 10, 5},            // bottom border
        {{1.25f, 0.75f}, Filter::LINEAR_POINT, 12, 10.25f, 11.75f, 0},         // outside right
        {{-0.25f, 0.75f}, Filter::LINEAR_POINT, 10, 11.75f, 10.25f, 0},        // outside left
        {{0.5f, 0.5f}, Filter::POINT, 11, 11, 11, 11},
        {{0.32f, 0.49f}, Filter::POINT, 0, 0, 0, 0},
        {{1.25f, 0.75f}, Filter::POINT, 12, 10, 12, 0},
        {{-0.25f, 0.75f}, Filter::POINT, 10, 12, 10, 0},
        {{0.5f, -0.25f}, Filter::POINT, 1, 11, 1, 0},
    };
    for (const Case &c : cases) {
        const float expected[4] = {c.edge, c.repeat, c.mirror, c.zero};
        for (uint a = 0; a < 4; ++a) {
            const Address address = static_cast<Address>(a);
            const Tex2D tex{image, TextureSampler{c.filter, address}};
            const float4 v = tex.sample(c.uv);
            EXPECT_NEAR(v.x, expected[a], 1e-5f) << "uv (" << c.uv.x << ", " << c.uv.y << ") "
                                                 << (c.filter == Filter::POINT ? "point " : "linear ") << name(address);
            // Single-channel storage: G and B read 0; alpha 1 inside, 0 in the zero border.
            EXPECT_EQ(v.y, 0.0f);
        }
    }
    // NaN and infinite coordinates stay inside the texture.
    const Tex2D repeat{image, TextureSampler::linear_point_repeat()};
    // Only finiteness is asserted, since no particular texel is right for such a coordinate.
    EXPECT_TRUE(std::isfinite(repeat.sample(float2{NAN, INFINITY}).x));
    // Coordinates far beyond the int range still clamp per axis: the last column of the first row
    // holds 2.
    EXPECT_EQ(Tex2D(image, TextureSampler::point_edge()).sample(float2{1e30f, -1e30f}).x, 2.0f);
}

TEST(TextureSampler, LevelsAreChosenNearestOrBlendedAndClamped) {
    // Level 0 holds 1 everywhere, level 1 holds 3: a filtered read is the
    // level blend alone.
    Image<float> image{PixelStorage::FLOAT1, 4u, 4u, 2u};
    std::vector<float> l0(16, 1.0f), l1(4, 3.0f);
    Stream stream;
    stream << image.view(0).copy_from(l0.data()) << image.view(1).copy_from(l1.data());
    const float2 uv{0.3f, 0.6f};
    struct Case {
        TextureSampler sampler;
        float level, expected;
    };
    // With blending between levels, level 0.25 gives 1 + 0.25 * (3 - 1) = 1.5. The samplers that
    // pick the nearest level give 1 or 3 and nothing between. Levels outside 0 to 1 clamp, so 5
    // reads 3 and -1 reads 1, and a NaN level falls back to level 0.
    const Case cases[] = {
        {TextureSampler::linear_linear_edge(), 0.25f, 1.5f}, {TextureSampler::linear_linear_edge(), 0.5f, 2.0f},
        {TextureSampler::linear_linear_edge(), 5.0f, 3.0f},  {TextureSampler::linear_linear_edge(), -1.0f, 1.0f},
        {TextureSampler::anisotropic_edge(), 0.75f, 2.5f},   {TextureSampler::linear_point_edge(), 0.25f, 1.0f},
        {TextureSampler::linear_point_edge(), 0.75f, 3.0f},  {TextureSampler::point_edge(), 0.6f, 3.0f},
        {TextureSampler::point_edge(), 0.4f, 1.0f},          {TextureSampler::linear_linear_edge(), NAN, 1.0f},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(Tex2D(image, c.sampler).sample(uv, c.level).x, c.expected, 1e-6f)
            << "level " << c.level << " filter " << static_cast<int>(c.sampler.filter());

    // The footprint picks the level: log2 of its longer side in level-0 texels.
    const Tex2D tri{image, TextureSampler::linear_linear_edge()};
    // A footprint of zero size has no finite logarithm, so it must end at level 0.
    EXPECT_NEAR(tri.sample_grad(uv, float2{0.0f, 0.0f}, float2{0.0f, 0.0f}).x, 1.0f, 1e-6f);
    EXPECT_NEAR(tri.sample_grad(uv, float2{0.5f, 0.0f}, float2{0.0f, 0.1f}).x, 3.0f, 1e-6f); // 2 texels: level 1
    // sqrt(2) / 4 of a 4-texel side is sqrt(2) texels, whose log2 is 0.5: halfway between 1 and 3.
    // The other derivative spans 0.4 texels and is ignored as the shorter.
    EXPECT_NEAR(tri.sample_grad(uv, float2{0.0f, 0.1f}, float2{0.0f, std::sqrt(2.0f) / 4.0f}).x, 2.0f, 1e-5f);
    // The length is Euclidean: (0.3, 0.4) is 0.5 long, or 2 texels, which is level 1. Taking the
    // larger component alone would give 1.6 texels and a blended value.
    EXPECT_NEAR(tri.sample_grad(uv, float2{0.3f, 0.4f}, float2{0.0f, 0.0f}).x, 3.0f, 1e-5f);
}

TEST(ComputeVolume, TrilinearSamplingAndTexelAccess) {
    // 2 x 2 x 2 texels holding x + 2y + 4z.
    Volume<float> volume = cpu().create_volume<float>(PixelStorage::FLOAT1, 2u, 2u, 2u, 2u);
    ASSERT_EQ(volume.mip_levels(), 2u);
    EXPECT_TRUE(all(volume.view(1).size() == uint3{1u}));
    for (uint z = 0; z < 2; ++z)
        for (uint y = 0; y < 2; ++y)
            for (uint x = 0; x < 2; ++x) volume.write(uint3{x, y, z}, float4{float(x + 2 * y + 4 * z)});
    // Level 1 is a single texel of 20, far from the level-0 values of 0 to 7, so a read from the
    // wrong level stands out.
    volume.view(1).write(uint3{0u}, float4{20.0f});
    struct Case {
        float3 uvw;
        TextureSampler sampler;
        float level, expected;
    };
    // A coordinate w = 1 gives z = 1 * 2 - 0.5 = 1.5, halfway between slices 1 and 2. Slice 2 is
    // outside: the zero border gives (4 + 0) / 2, and repeat wraps to slice 0, whose texel is also
    // 0, so both expect 2. The last case averages 3.5 from level 0 with the 20 of level 1.
    const Case cases[] = {
        {{0.5f, 0.5f, 0.5f}, TextureSampler::linear_point_edge(), 0.0f, 3.5f},  // mean of all eight
        {{0.25f, 0.25f, 0.75f}, TextureSampler::linear_point_edge(), 0.0f, 4.0f},
        {{0.5f, 0.25f, 0.25f}, TextureSampler::linear_point_edge(), 0.0f, 0.5f},
        {{0.25f, 0.25f, 1.0f}, TextureSampler::linear_point_zero(), 0.0f, 2.0f}, // half the weight in the border
        {{0.25f, 0.25f, 1.0f}, TextureSampler::linear_point_repeat(), 0.0f, 2.0f},
        {{0.75f, 0.75f, 0.75f}, TextureSampler::point_edge(), 0.0f, 7.0f},
        {{0.5f, 0.5f, 0.5f}, TextureSampler::linear_linear_edge(), 0.5f, (3.5f + 20.0f) / 2.0f},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(Tex3D(volume, c.sampler).sample(c.uvw, c.level).x, c.expected, 1e-5f)
            << c.uvw.x << " " << c.uvw.y << " " << c.uvw.z;
    const Tex3D tex{volume, TextureSampler::point_edge()};
    // Texel (1, 0, 1) holds 1 + 0 + 4 = 5. The second argument in the next line selects the level.
    EXPECT_EQ(tex.read(uint3{1, 0, 1}).x, 5.0f);
    EXPECT_EQ(tex.read(uint3{0u}, 1u).x, 20.0f);
    EXPECT_TRUE(all(tex.size(0) == uint3{2u}));
    // Derivatives of one texel per pixel stay at level 0; of two reach level 1.
    EXPECT_NEAR(Tex3D(volume, TextureSampler::linear_linear_edge())
                    .sample_grad(float3{0.5f}, float3{1.0f, 0.0f, 0.0f}, float3{0.0f})
                    .x,
                20.0f, 1e-5f);
}

#ifdef ORVANE_COMPUTE_CHECKS
// EXPECT_DEATH runs its statement in a child process and matches the text against that process's
// error output, so these messages are part of what is tested.
TEST(ComputeImageDeathTest, MisuseIsCaught) {
    Image<float> image{PixelStorage::FLOAT4, 2u, 2u};
    EXPECT_DEATH(image.read(uint2{2, 0}), "out of bounds");
    // Creating a block-compressed image is allowed; it is the write of a single texel that must
    // end the process.
    Image<float> bc{PixelStorage::BC7, 4u, 4u};
    EXPECT_DEATH(bc.write(uint2{0, 0}, float4{1.0f}), "block-compressed");
    // The parentheses keep the macro from splitting the statement at the commas inside the braces.
    EXPECT_DEATH((Image<int>{PixelStorage::FLOAT1, 1u, 1u}), "integer pixel storage");
    // The image was created without a level count and has one level, so index 1 is the first
    // invalid one.
    EXPECT_DEATH(image.view(1), "level out of range");
}
#endif
