/*
 * Checks mip generation and block compression of textures against values the tests compute
 * themselves. Random or patterned pixels go into a Texture or straight into Compress, and the
 * results are read back texel by texel and compared within a tolerance that suits the storage
 * format. The fixture keeps one CPU device and stream for the whole suite, registers them with the
 * compression module before each test and withdraws them afterwards. Tests outside the fixture
 * cover the level arithmetic, the mapping from texture type to storage, and the downsample kernel
 * on a device of its own.
 */
#include "Internal/ImageKernels/DownsampleKernel.h"
#include "Scene/Textures/TextureCompression.h"
#include "Scene/Textures/Texture.h"

#include <orvane/compute/BlockCodec.h>
#include <orvane/compute/Compute.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace orvane {
namespace {

using compute::PixelStorage;
using compute::float4;
using compute::uint2;

// A CPU device as the texture device for the whole program.
class TextureDevice : public ::testing::Test {
protected:
    // Runs once for the suite, so the device is not created again for each test. The stream is
    // made from the device and therefore comes second.
    static void SetUpTestSuite() {
        device = new compute::Device{compute::Context{"."}.create_device("cpu")};
        stream = new compute::Stream{device->create_stream()};
    }
    static void TearDownTestSuite() {
        // The compression module holds these pointers, so it has to let go of them before they are
        // deleted. The stream goes before the device it came from.
        compression::ResetDevice(device);
        delete stream;
        delete device;
    }
    // Registered anew for each test, because a test may withdraw the device itself.
    void SetUp() override { compression::SetDevice(device, stream); }
    void TearDown() override { compression::ResetDevice(device); }

    // Static because the suite functions run without a fixture object; inline allows the initial
    // value here without a separate definition.
    static inline compute::Device *device = nullptr;
    static inline compute::Stream *stream = nullptr;
};

// Counts the levels below level 0. A side is halved while it is even and its half is at least 4:
// 1000 gives 500, 250 and 125, three levels, and 12 gives 6 but not 3, so one. The side 2 is an
// exception and is still halved once, to 1.
TEST(MipChain, LengthFollowsEvenHalvingsAndStopsAtFourPixels) {
    struct Case { uint32_t side, levels; };
    const Case cases[] = {{1024, 8}, {2048, 9}, {1000, 3}, {12, 1}, {8, 1}, {6, 0}, {2, 1},
                          {1, 0},    {3, 0},    {4, 0},    {10, 1}, {16, 2}, {0, 0}, {512, 7}};
    for (const Case &c : cases) EXPECT_EQ(compression::MipChainLength(c.side), c.levels) << "side " << c.side;

    struct Pow { uint32_t x, hp, lg; };
    // Despite its name, highestPowerOfTwo gives the largest power of two that divides x: 12 is 4 x
    // 3 and gives 4, and 1000 is 8 x 125 and gives 8. log2 rounds down, so 1000 gives 9. For 0,
    // where neither has a natural value, the results are 1 and 0.
    const Pow pows[] = {{0, 1, 0}, {1, 1, 0}, {2, 2, 1}, {3, 1, 1}, {12, 4, 3}, {1000, 8, 9}, {1u << 31, 1u << 31, 31}};
    for (const Pow &p : pows) {
        EXPECT_EQ(compression::highestPowerOfTwo(p.x), p.hp) << p.x;
        EXPECT_EQ(compression::log2(p.x), p.lg) << p.x;
    }
}

TEST(TextureStorage, TypesMapToTheirDeviceStorage) {
    struct Case { uint32_t type; PixelStorage storage; };
    // Types are written as numbers to pin the enumerator values themselves: cache file headers
    // store the type as a number, so shifting the values would change the meaning of existing
    // files. Numbers without a storage of their own, such as 0, 3, 15 and 1023, fall back to four
    // bytes per pixel.
    const Case cases[] = {{4, PixelStorage::BC6},     {5, PixelStorage::BC7},    {6, PixelStorage::BYTE1},
                          {7, PixelStorage::BYTE2},   {8, PixelStorage::BYTE4},  {9, PixelStorage::HALF1},
                          {10, PixelStorage::HALF2},  {11, PixelStorage::HALF4}, {12, PixelStorage::FLOAT1},
                          {13, PixelStorage::FLOAT2}, {14, PixelStorage::FLOAT4}, {0, PixelStorage::BYTE4},
                          {3, PixelStorage::BYTE4},   {15, PixelStorage::BYTE4}, {1023, PixelStorage::BYTE4}};
    for (const Case &c : cases)
        EXPECT_EQ(TextureTypeToStorageType(static_cast<TEXTURE_TYPE>(c.type)), c.storage) << "type " << c.type;
}

// Random level-0 bytes of a type; floats and halves get values in [0, 4).
std::vector<uint8_t> RandomLevel(TEXTURE_TYPE type, uint32_t w, uint32_t h, uint32_t seed) {
    const PixelStorage s = TextureTypeToStorageType(type);
    std::vector<uint8_t> bytes(size_t{w} * h * compute::bytes_per_pixel(s));
    std::mt19937 rng{seed};
    // Relies on the half and float types standing at or after R16F in the enumeration. The 8-bit
    // types before it hold only 0 to 1, so larger values would be clipped there.
    std::uniform_real_distribution<float> value{0.0f, type >= TEXTURE_TYPE_R16F ? 4.0f : 1.0f};
    for (size_t p = 0; p < size_t{w} * h; ++p)
        compute::internal::store_texel_float(s, reinterpret_cast<std::byte *>(bytes.data()) + p * compute::bytes_per_pixel(s),
                                           float4{value(rng), value(rng), value(rng), value(rng)});
    return bytes;
}

// Finds a texel as level offset plus (y * width + x) pixels, with rows packed without padding.
// This holds for uncompressed types only, as a block type has no address for a single pixel.
float4 Texel(const Texture &t, uint32_t level, uint32_t x, uint32_t y) {
    const PixelStorage s = TextureTypeToStorageType(t.type);
    const uint32_t w = t.resolution.x >> level;
    const auto *p = reinterpret_cast<const std::byte *>(t.Data()) + t.MipmapOffset(level) +
                    (size_t{y} * w + x) * compute::bytes_per_pixel(s);
    return compute::internal::load_texel_float(s, p);
}

TEST_F(TextureDevice, MipLevelsAreTheBoxAverageOfTheLevelAbove) {
    // A request of -1 asks for the full chain, while a positive one caps it: 1024 x 1024 could
    // have 8 levels but gets 2. The 8-bit tolerance is half a step of 1/255, the most that
    // rounding to nearest can be off.
    struct Case { TEXTURE_TYPE type; uint32_t w, h; int request; int32_t levels; float tolerance; };
    const Case cases[] = {
        {TEXTURE_TYPE_RGBA32F, 1024, 512, -1, 7, 1e-6f}, // the smaller side goes 512 ... 4
        {TEXTURE_TYPE_RGBA8, 64, 64, -1, 4, 0.5f / 255.0f + 1e-6f},
        {TEXTURE_TYPE_R8, 1000, 1000, -1, 3, 0.5f / 255.0f + 1e-6f}, // 500, 250, 125
        {TEXTURE_TYPE_RG16F, 24, 16, -1, 2, 4.0f / 1024.0f},         // half: relative step 2^-10 at values < 4
        {TEXTURE_TYPE_R32F, 1024, 1024, 2, 2, 1e-6f},                // capped by the request
        {TEXTURE_TYPE_RG32F, 2, 2, -1, 1, 1e-6f},                    // one level of 1 x 1
        {TEXTURE_TYPE_RGBA8, 4, 4, -1, 0, 0.0f},
        {TEXTURE_TYPE_NONE, 8, 8, -1, 1, 0.5f / 255.0f + 1e-6f},     // unknown types are held as RGBA8
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " " << c.w << "x" << c.h);
        const std::vector<uint8_t> level0 = RandomLevel(c.type, c.w, c.h, c.w + c.type);
        auto t = Texture::CreateFromData("t", level0.data(), level0.size(), c.w, c.h, 0, c.type, true);
        t->GenerateMipmaps(c.request);
        ASSERT_EQ(t->MipmapLevel(), c.levels);
        // One offset more than levels, because level 0 has an entry too.
        ASSERT_EQ(t->mipOffsets.size(), size_t(c.levels) + 1u);

        const uint64_t bpp = compute::bytes_per_pixel(TextureTypeToStorageType(c.type));
        // The running sum expects the levels directly behind one another. For 1024 x 512 pixels of
        // 16 bytes, level 1 starts at 8388608; after the last level the sum must equal the size of
        // the whole data.
        uint64_t offset = 0;
        for (int32_t k = 0; k <= c.levels; ++k) {
            EXPECT_EQ(t->MipmapOffset(k), int64_t(offset)) << "level " << k;
            offset += uint64_t{c.w >> k} * (c.h >> k) * bpp;
        }
        ASSERT_EQ(t->SizeInBytes(), offset);
        EXPECT_TRUE(std::equal(level0.begin(), level0.end(), t->data.begin())) << "level 0 is kept";

        for (int32_t k = 1; k <= c.levels; ++k)
            for (uint32_t y = 0; y < (c.h >> k); ++y)
                for (uint32_t x = 0; x < (c.w >> k); ++x) {
                    // The average is taken from the stored texels of the level above, already
                    // rounded, so the error of one level does not add to the next and a single
                    // rounding step is enough as tolerance.
                    const float4 e = (Texel(*t, k - 1, 2 * x, 2 * y) + Texel(*t, k - 1, 2 * x, 2 * y + 1) +
                                      Texel(*t, k - 1, 2 * x + 1, 2 * y) + Texel(*t, k - 1, 2 * x + 1, 2 * y + 1)) *
                                     0.25f;
                    const float4 got = Texel(*t, k, x, y);
                    // The tolerance is absolute for values up to 1 and grows with the value above
                    // that, as floating-point steps do.
                    for (int ch = 0; ch < 4; ++ch)
                        ASSERT_NEAR(got[ch], e[ch], c.tolerance * std::max(1.0f, std::abs(e[ch])))
                            << "level " << k << " texel " << x << "," << y << " channel " << ch;
                }
    }
}

TEST_F(TextureDevice, LevelsAreBuiltOnceAndNeverForBlockTypes) {
    const std::vector<uint8_t> level0 = RandomLevel(TEXTURE_TYPE_RGBA8, 16, 16, 3);
    auto t = Texture::CreateFromData("t", level0.data(), level0.size(), 16, 16, 0, TEXTURE_TYPE_RGBA8, true);
    t->GenerateMipmaps(-1);
    const std::vector<uint8_t> first = t->data;
    ASSERT_EQ(t->MipmapLevel(), 2);
    // A second request must find the levels already there. Building again could append another
    // chain or alter the data.
    t->GenerateMipmaps(-1);
    EXPECT_EQ(t->data, first);
    EXPECT_EQ(t->MipmapLevel(), 2);

    // 256 bytes are the 16 blocks of a 16 x 16 BC7 texture. Averaging texels makes no sense on
    // block data, so it must come back untouched and without levels.
    std::vector<uint8_t> blocks(16 * 16, 7);
    auto bc = Texture::CreateFromData("bc", blocks.data(), blocks.size(), 16, 16, 0, TEXTURE_TYPE_BC7, true);
    bc->GenerateMipmaps(-1);
    EXPECT_EQ(bc->MipmapLevel(), 0);
    EXPECT_EQ(bc->data, blocks);
}

TEST_F(TextureDevice, WithoutADeviceTheTextureKeepsLevelZero) {
    // Withdrawn in the middle of the test; TearDown then resets the same device a second time.
    compression::ResetDevice(device);
    const std::vector<uint8_t> level0 = RandomLevel(TEXTURE_TYPE_RGBA8, 16, 16, 4);
    auto t = Texture::CreateFromData("t", level0.data(), level0.size(), 16, 16, 0, TEXTURE_TYPE_RGBA8, true);
    t->GenerateMipmaps(-1);
    EXPECT_EQ(t->MipmapLevel(), 0);
    EXPECT_EQ(t->data, level0);

    // Filled beforehand, so that a Compress that merely returned would be noticed. An empty output
    // is the sign that nothing was compressed.
    std::vector<uint8_t> out{1, 2, 3};
    Compress(false, out, reinterpret_cast<const char *>(level0.data()), uint2{16, 16});
    EXPECT_TRUE(out.empty());
}

TEST(Downsample, OddSourcesLeaveTheirLastRowAndColumnUnread) {
    compute::Device device = compute::Context{"."}.create_device("cpu");
    compute::Stream stream = device.create_stream();
    compute::Image<float> src{PixelStorage::FLOAT1, uint2{5, 5}}, dst{PixelStorage::FLOAT1, uint2{2, 2}};
    // The last row and column hold 1000, so reading even one of them would push an average far
    // above the expected values. Two destination texels per side need only the first four source
    // texels.
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 0; x < 5; ++x)
            src.write(uint2{x, y}, float4{x == 4 || y == 4 ? 1000.0f : float(x + 10 * y), 0, 0, 0});
    // The synchronize makes the host wait for the kernel; the reads below need its finished
    // output.
    stream << CompileDownsampleShader(device)(src.view(), dst.view()).dispatch(dst.size()) << compute::synchronize();
    EXPECT_FLOAT_EQ(dst.read(uint2{0, 0}).x, 5.5f);  // (0 + 1 + 10 + 11) / 4
    EXPECT_FLOAT_EQ(dst.read(uint2{1, 1}).x, 27.5f); // (22 + 23 + 32 + 33) / 4
}

// Compresses an image whose 4 x 4 blocks each have a color of their own
// (with a gentle ramp inside), so that a block out of place shows, and
// decodes the blocks again.
struct RoundTrip {
    // Empty when Compress gave nothing; maxError then stays 0 and says nothing.
    std::vector<uint8_t> blocks;
    float maxError = 0.0f;
};

RoundTrip CompressAndDecode(bool hdr, uint2 size) {
    const PixelStorage src = hdr ? PixelStorage::FLOAT4 : PixelStorage::BYTE4;
    const size_t bpp = compute::bytes_per_pixel(src);
    std::vector<uint8_t> pixels(size_t{size.x} * size.y * bpp);
    std::vector<float4> expected(size_t{size.x} * size.y);
    for (uint32_t y = 0; y < size.y; ++y)
        for (uint32_t x = 0; x < size.x; ++x) {
            // The generator is seeded from the block's position and made anew for each pixel, so
            // all 16 pixels of a block draw the same base color. The seeds stay distinct while a
            // row has fewer than 1000 blocks.
            std::mt19937 rng{(y / 4) * 1000u + x / 4};
            std::uniform_real_distribution<float> base{0.1f, 0.8f};
            // Runs from 0 to 0.12 within a block. With a base of at most 0.8 the sum stays below
            // 1, and the 8-bit format clips nothing.
            const float ramp = 0.02f * float(x % 4 + y % 4);
            float4 c{base(rng) + ramp, base(rng) + ramp, base(rng) + ramp, base(rng) + ramp};
            if (hdr) c = float4{8.0f * c.x, 8.0f * c.y, 8.0f * c.z, 1.0f};
            auto *p = reinterpret_cast<std::byte *>(pixels.data()) + (size_t{y} * size.x + x) * bpp;
            compute::internal::store_texel_float(src, p, c);
            // Read back from the stored pixel, so the rounding of the source to 8 bits is not
            // counted as compression error.
            expected[size_t{y} * size.x + x] = compute::internal::load_texel_float(src, p);
        }
    RoundTrip r;
    Compress(hdr, r.blocks, reinterpret_cast<const char *>(pixels.data()), size);
    if (r.blocks.empty()) return r;
    const PixelStorage bc = hdr ? PixelStorage::BC6 : PixelStorage::BC7;
    const uint32_t bw = (size.x + 3) / 4;
    for (uint32_t y = 0; y < size.y; ++y)
        for (uint32_t x = 0; x < size.x; ++x) {
            // Blocks lie row by row, 16 bytes each. In an image 8 pixels wide, pixel (5, 6) is in
            // block 1 * 2 + 1 = 3, at byte 48, and is texel 2 * 4 + 1 = 9 of it.
            const auto *block = reinterpret_cast<const std::byte *>(r.blocks.data()) + ((y / 4) * bw + x / 4) * 16;
            const float4 got = compute::decode_block_texel(bc, block, (y % 4) * 4 + x % 4);
            const float4 e = expected[size_t{y} * size.x + x];
            // HDR compares three channels, since BC6 stores no alpha, and divides by the expected
            // value. The floor of 0.05 keeps dark values from blowing up the ratio.
            for (int ch = 0; ch < (hdr ? 3 : 4); ++ch)
                r.maxError = std::max(r.maxError, std::abs(got[ch] - e[ch]) / (hdr ? std::max(e[ch], 0.05f) : 1.0f));
        }
    return r;
}

TEST_F(TextureDevice, CompressionGivesOneBlockPer4x4WithinTheFormatsError) {
    struct Case { bool hdr; uint2 size; size_t bytes; float maxError; };
    const Case cases[] = {
        {false, {4, 4}, 16, 4.0f / 255.0f},  {false, {8, 4}, 32, 4.0f / 255.0f},
        {false, {64, 32}, 2048, 4.0f / 255.0f}, {true, {4, 4}, 16, 0.06f}, {true, {32, 16}, 512, 0.06f}, // 10-bit endpoints: a few per cent
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.hdr ? "BC6H " : "BC7 ") << c.size.x << "x" << c.size.y);
        const RoundTrip r = CompressAndDecode(c.hdr, c.size);
        // Checked before the error, because a failed compression has no blocks and an error of 0,
        // which would pass. 64 x 32 pixels are 16 * 8 blocks of 16 bytes, 2048 in all.
        ASSERT_EQ(r.blocks.size(), c.bytes);
        EXPECT_LE(r.maxError, c.maxError);
    }
}

} // namespace
} // namespace orvane
