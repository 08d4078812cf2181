/*
 * Checks how a source file becomes a texture in memory and how its compressed form is kept in a
 * cache file for the next load. The fixture tests put small sources into a temporary folder, load
 * them, and look at both the returned texture and the files left on disk. A cache file is a
 * 32-byte header followed by the data of all levels, and it is tied to its source by a hash; tests
 * change the source or single bytes of the file to see when it is accepted, refused or rewritten.
 * The tests without the fixture cover cache names, level offsets, the source hash and Ptex
 * atlases, and need no device.
 */
#include "Scene/Textures/Texture.h"

#include "Internal/Support/LogCapture.h"
#include "Internal/Support/TempFolder.h"
#include "Scene/Textures/TextureCompression.h"
#include "Scene/Textures/TextureCacheFile.h"
#include "Scene/Textures/TextureSources.h"

#include <orvane/compute/BlockCodec.h>
#include <orvane/compute/Compute.h>
#include <pixkit/Error.h>
#include <pixkit/Image.h>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace orvane {
namespace {

using compute::float4;
using texture_cache::CacheFileHeader;

// A file that cannot be opened gives an empty vector, so callers check the size or compare the
// content before they use it.
std::vector<uint8_t> ReadFile(const std::string &path) {
    std::ifstream in{path, std::ios::binary};
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// Replaces the whole file. The temporary stream is closed at the end of the statement, so a load
// on the next line sees all the bytes.
void WriteFile(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Pixels of a smooth pattern in which every color is one point on a line
// (as the two-endpoint block formats need), opaque, so that every mip level
// differs and block compression stays within its usual error. Alpha is kept
// at 1: PNG files round-trip partial alpha only to within one step.
image::RawImageData Pattern(uint32_t w, uint32_t h, uint32_t channels, uint32_t bytesPerChannel) {
    image::RawImageData img;
    img.width = w;
    img.height = h;
    img.pixels.resize(size_t{w} * h * channels * bytesPerChannel);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // Stays between 0.1 and 0.9, which puts the color channels between 0.12 and 0.64:
            // nothing is clipped when they become bytes. All channels are linear in this one
            // value, and that keeps the colors on a line.
            const float t = 0.5f + 0.4f * std::sin(0.3f * x + 0.2f * y);
            for (uint32_t c = 0; c < channels; ++c) {
                const bool alpha = channels == 4 && c == 3;
                const float v = alpha ? 1.0f : 0.1f + (0.2f + 0.2f * c) * t;
                const size_t i = (size_t{y} * w + x) * channels + c;
                if (bytesPerChannel == 1) img.pixels[i] = static_cast<uint8_t>(std::lround(v * 255.0f));
                else {
                    const float f = alpha ? 1.0f : 8.0f * v; // HDR color
                    // i counts channels and each takes four bytes here. The buffer is made of
                    // bytes, so the float is copied in and not assigned through a cast pointer.
                    // Sizes other than 1 and 4 bytes per channel are not provided for.
                    std::memcpy(&img.pixels[i * 4], &f, 4);
                }
            }
        }
    return img;
}

class TextureFiles : public test::TempFolderTest {
protected:
    static void SetUpTestSuite() {
        // Some tests load missing or broken images on purpose, and the empty handler drops the
        // messages these cause. It is taken out again when the suite ends.
        image::SetErrorHandler([](const char *) {});
        device = new compute::Device{compute::Context{"."}.create_device("cpu")};
        stream = new compute::Stream{device->create_stream()};
    }
    static void TearDownTestSuite() {
        // The module has to give up its pointers before the objects behind them are deleted, and
        // the stream goes before its device.
        compression::ResetDevice(device);
        delete stream;
        delete device;
        image::SetErrorHandler(nullptr);
    }
    // Set for each test, as one of them withdraws the device halfway to see what happens without
    // it.
    void SetUp() override { compression::SetDevice(device, stream); }
    void TearDown() override { compression::ResetDevice(device); }

    std::string SaveImage(const std::string &name, uint32_t w, uint32_t h, uint32_t channels, uint32_t bytes) {
        const std::string path = Path(name);
        // Bytes is the size of one channel and must match the pattern's, 1 for PNG and 4 for EXR
        // here. A failed save is reported, but the path is returned all the same.
        EXPECT_TRUE(image::SaveImage(path, Pattern(w, h, channels, bytes), channels, bytes)) << image::LastError();
        return path;
    }

    static inline compute::Device *device = nullptr;
    static inline compute::Stream *stream = nullptr;
};

// The path is left out, as callers check it separately. The data is compared inside EXPECT_TRUE,
// so a mismatch does not print every byte.
void ExpectSameTexture(const Texture &a, const Texture &b) {
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.resolution.x, b.resolution.x);
    EXPECT_EQ(a.resolution.y, b.resolution.y);
    EXPECT_EQ(a.mipLevels, b.mipLevels);
    EXPECT_EQ(a.mipOffsets, b.mipOffsets);
    EXPECT_TRUE(a.data == b.data);
    EXPECT_EQ(a.valid, b.valid);
}

// The name is a dot, the stem, an underscore, the extension and ".kstx", with upper and lower case
// kept. Having the extension in it gives "wood.png" and "wood.exr" separate cache files. Only the
// last dot splits the name, so "a.b.tif" keeps "a.b", and a name without an extension still gets
// the underscore.
TEST(TextureNames, CacheFileBesideTheSourceKeepsStemAndExtension) {
    struct Case { const char *source, *cache; };
    const Case cases[] = {
        {"/tex/WOOD.PNG", "/tex/.WOOD_PNG.kstx"},
        {"C:/tex/wood.png", "C:/tex/.wood_png.kstx"},
        {"C:\\tex\\wood.exr", "C:\\tex\\.wood_exr.kstx"},
        {"wood", ".wood_.kstx"},
        {"dir/a.b.tif", "dir/.a.b_tif.kstx"},
    };
    for (const Case &c : cases) EXPECT_EQ(Texture::DefaultCachePath(c.source), c.cache) << c.source;
}

TEST(TextureData, CreateFromDataRebuildsEveryLevelOffset) {
    struct Case { TEXTURE_TYPE type; uint32_t w, h, levels; size_t bytes; std::vector<int64_t> offsets; };
    // Offsets follow from type and size alone. 16 x 8 RGBA8 takes 512 bytes and its first level 8
    // * 4 * 4 = 128, so the second starts at 640. Block types round up to whole blocks, which is
    // why 6 x 4 in BC6H takes 32 bytes. With only 10 bytes left for a level of 128, the chain ends
    // at level 0.
    const Case cases[] = {
        {TEXTURE_TYPE_RGBA8, 16, 8, 2, 16 * 8 * 4 + 8 * 4 * 4 + 4 * 2 * 4, {0, 512, 640}},
        {TEXTURE_TYPE_R32F, 8, 8, 3, 256 + 64 + 16 + 4, {0, 256, 320, 336}},
        {TEXTURE_TYPE_BC7, 16, 16, 2, 256 + 64 + 16, {0, 256, 320}},
        {TEXTURE_TYPE_BC6H, 12, 8, 1, 96 + 32, {0, 96}},          // 6 x 4 still takes 2 blocks
        {TEXTURE_TYPE_RGBA8, 16, 8, 2, 16 * 8 * 4 + 10, {0}},       // level 1 is missing: keep what fits
        {TEXTURE_TYPE_RGBA16F, 4, 4, 0, 128, {0}},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> bytes(c.bytes, 9);
        auto t = Texture::CreateFromData("n", bytes.data(), bytes.size(), c.w, c.h, c.levels, c.type, false);
        EXPECT_EQ(t->mipOffsets, c.offsets) << "type " << c.type << " " << c.w << "x" << c.h;
        EXPECT_EQ(t->MipmapLevel(), int32_t(c.offsets.size()) - 1);
        // An index one past the chain gives 0 and no error, so a caller must check the level count
        // to tell this from level 0.
        EXPECT_EQ(t->MipmapOffset(uint32_t(c.offsets.size())), 0) << "past the last level";
        // All the bytes are kept, even those that fill no level.
        EXPECT_EQ(t->data, bytes);
        EXPECT_FALSE(t->valid);
        EXPECT_EQ(t->path, "n");
    }
}

TEST(TextureData, SourceHashIsStreamedXxh3) {
    test::TempFolder folder;
    // A little over two mebibytes and no round number, so a hash that is fed piece by piece must
    // also get a short last piece right.
    std::vector<uint8_t> big((1u << 20) * 2 + 12345);
    // The second term shifts the pattern every 512 bytes; without it the file would repeat every
    // 256 bytes.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 131 + (i >> 9));
    WriteFile(folder.Path("big.bin"), big);
    WriteFile(folder.Path("empty.bin"), {});
    // Seeded with the encoding's version: the hash of seed 0 (0x2D06800538D394C2
    // for no bytes) is what cache files of the earlier encoding carry.
    EXPECT_EQ(texture_cache::SourceHash(folder.Path("big.bin")),
              XXH3_64bits_withSeed(big.data(), big.size(), texture_cache::kEncodingVersion));
    EXPECT_EQ(texture_cache::SourceHash(folder.Path("empty.bin")),
              XXH3_64bits_withSeed(nullptr, 0, texture_cache::kEncodingVersion));
    EXPECT_NE(texture_cache::SourceHash(folder.Path("empty.bin")), 0x2D06800538D394C2ull);
    // A missing file throws here. The loaders above this function must catch that and treat it as
    // a cache miss.
    EXPECT_THROW(texture_cache::SourceHash(folder.Path("missing.bin")), std::runtime_error);
}

// The channel count and the size of a channel choose the type. The chain follows the smaller side,
// 16, which halves to 8 and 4.
TEST_F(TextureFiles, ImagesLoadUncompressedThroughPixkit) {
    struct Case { const char *name; uint32_t channels, bytes; TEXTURE_TYPE type; int32_t levels; };
    const Case cases[] = {
        {"ldr.png", 4, 1, TEXTURE_TYPE_RGBA8, 2},   // 32 x 16: 16 -> 8 -> 4
        {"grey.png", 1, 1, TEXTURE_TYPE_R8, 2},
        {"hdr.exr", 4, 4, TEXTURE_TYPE_RGBA32F, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = SaveImage(c.name, 32, 16, c.channels, c.bytes);
        auto t = Texture::LoadTexture(path, false, 16384, "");
        ASSERT_TRUE(t->valid);
        EXPECT_EQ(t->type, c.type);
        EXPECT_EQ(t->resolution.x, 32u);
        EXPECT_EQ(t->resolution.y, 16u);
        EXPECT_EQ(t->MipmapLevel(), c.levels);
        EXPECT_EQ(t->path, path);
        const image::RawImageData source = Pattern(32, 16, c.channels, c.bytes);
        // Checked first, because the comparison below reads as many bytes from the texture as the
        // source has. The texture is larger, as its mip levels follow level 0.
        ASSERT_GE(t->data.size(), source.pixels.size());
        EXPECT_TRUE(std::equal(source.pixels.begin(), source.pixels.end(), t->data.begin())) << "pixels unchanged";
    }
}

// Three ways to fail: no image file, a file of five bytes that is no PNG, and no Ptex file.
// Compression is asked for each time, but a placeholder is never compressed and keeps type NONE.
TEST_F(TextureFiles, UnreadableSourcesGiveThePlaceholder) {
    WriteFile(Path("broken.png"), {1, 2, 3, 4, 5});
    for (const std::string name : {"missing.png", "broken.png", "missing.ptx"}) {
        auto t = Texture::LoadTexture(Path(name), true, 16384, "");
        EXPECT_FALSE(t->valid) << name;
        EXPECT_EQ(t->type, TEXTURE_TYPE_NONE);
        EXPECT_EQ(t->resolution.x, 4u);
        EXPECT_EQ(t->resolution.y, 4u);
        EXPECT_EQ(t->data, std::vector<uint8_t>(64, 0));
        EXPECT_EQ(t->MipmapLevel(), 0);
        EXPECT_EQ(t->path, Path(name));
    }
}

// Decoded blocks of level 0 against the source pixels.
float MaxBlockError(const Texture &t, const image::RawImageData &src, bool hdr) {
    const compute::PixelStorage bc = hdr ? compute::PixelStorage::BC6 : compute::PixelStorage::BC7;
    float worst = 0.0f;
    // Blocks per row, rounded up, so a side that is no multiple of 4 still counts its partial
    // block.
    const uint32_t bw = (t.resolution.x + 3) / 4;
    for (uint32_t y = 0; y < t.resolution.y; ++y)
        for (uint32_t x = 0; x < t.resolution.x; ++x) {
            // Reads from the start of the data, where level 0 lies. The block index is the block
            // row times blocks per row plus the block column, at 16 bytes a block.
            const auto *block = reinterpret_cast<const std::byte *>(t.Data()) + ((y / 4) * bw + x / 4) * 16;
            const float4 got = compute::decode_block_texel(bc, block, (y % 4) * 4 + x % 4);
            for (int c = 0; c < (hdr ? 3 : 4); ++c) {
                // The factor 4 expects a source of four channels and the same size as level 0.
                const size_t i = (size_t{y} * t.resolution.x + x) * 4 + c;
                float e;
                if (hdr) std::memcpy(&e, &src.pixels[i * 4], 4);
                else e = src.pixels[i] / 255.0f;
                // HDR errors are relative, with a floor of 0.05 under the divisor so that dark
                // texels do not dominate; 8-bit errors are absolute.
                worst = std::max(worst, std::abs(got[c] - e) / (hdr ? std::max(e, 0.05f) : 1.0f));
            }
        }
    return worst;
}

TEST_F(TextureFiles, CompressedTexturesRoundTripThroughTheCacheFile) {
    struct Case { const char *name, *cache; uint32_t bytes; TEXTURE_TYPE type; float maxError; };
    const Case cases[] = {
        {"WOOD.PNG", ".WOOD_PNG.kstx", 1, TEXTURE_TYPE_BC7, 4.0f / 255.0f},
        {"sky.exr", ".sky_exr.kstx", 4, TEXTURE_TYPE_BC6H, 0.1f}, // relative; 10-bit endpoints, half-float interpolation
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = SaveImage(c.name, 32, 16, 4, c.bytes);
        // Made anew for each case, so the messages of one image cannot satisfy the checks of the
        // next.
        test::LogCapture log;
        auto made = Texture::LoadTexture(path, true, 16384, "");
        // The first load has no cache file to read, says so in the log, and goes on to compress
        // the decoded image.
        EXPECT_NE(log.Text().find("cannot find cached kstx from path " + path), std::string::npos) << log.Text();
        ASSERT_EQ(made->type, c.type);
        EXPECT_EQ(made->MipmapLevel(), 2); // 32x16, 16x8, 8x4: all whole blocks
        // 32 x 16 pixels are 8 * 4 blocks, 512 bytes; 16 x 8 takes 128 and 8 x 4 takes 32,
        // together 672.
        EXPECT_EQ(made->mipOffsets, (std::vector<int64_t>{0, 512, 640}));
        EXPECT_EQ(made->SizeInBytes(), 672u);
        EXPECT_LE(MaxBlockError(*made, Pattern(32, 16, 4, c.bytes), c.type == TEXTURE_TYPE_BC6H), c.maxError);

        const std::string cache = Path(c.cache);
        ASSERT_TRUE(std::filesystem::exists(cache));
        const std::vector<uint8_t> file = ReadFile(cache);
        // The header's 32 bytes and then the data, with nothing between or after them.
        ASSERT_EQ(file.size(), 32u + 672u);
        CacheFileHeader header;
        std::memcpy(&header, file.data(), 32);
        EXPECT_EQ(header.magic0, 91);
        EXPECT_EQ(header.magic1, 107);
        EXPECT_EQ(header.sourceHash, texture_cache::SourceHash(path));
        EXPECT_EQ(header.type, uint32_t(c.type));
        EXPECT_EQ(header.width, 32u);
        EXPECT_EQ(header.height, 16u);
        EXPECT_EQ(header.dataSize, 672u);

        // Cleared, so that the empty log after the second load shows that it took the cache file
        // without the message of a miss.
        log.Clear();
        auto cached = Texture::LoadTexture(path, true, 16384, "");
        EXPECT_EQ(log.Text(), "") << "a hit needs no message";
        ExpectSameTexture(*cached, *made);
        EXPECT_EQ(cached->path, path);
        // Read directly, the texture carries the path of the cache file. LoadTexture puts the
        // source path back, as the check above it shows.
        EXPECT_EQ(Texture::LoadCompressionFile(path, cache)->path, cache);
    }
    for (const auto &entry : std::filesystem::directory_iterator(temp.path))
        EXPECT_EQ(entry.path().string().find(".partial"), std::string::npos) << "left behind: " << entry.path();
}

// An explicit cache path replaces the default one; no second file may appear under the default
// name.
TEST_F(TextureFiles, CachePathGivenByTheSceneIsUsed) {
    const std::string path = SaveImage("a.png", 16, 16, 4, 1);
    const std::string cache = Path("0123456789abcdef.kstx");
    auto made = Texture::LoadTexture(path, true, 16384, cache);
    EXPECT_EQ(made->type, TEXTURE_TYPE_BC7);
    EXPECT_TRUE(std::filesystem::exists(cache));
    EXPECT_FALSE(std::filesystem::exists(Path(".a_png.kstx")));
}

TEST_F(TextureFiles, TexturesThatCannotBeCompressedStayUncompressedWithoutCacheFile) {
    // 18 x 8 is not made of whole blocks; a 1-channel image cannot be
    // compressed; without a device nothing is compressed at all.
    const std::string odd = SaveImage("odd.png", 18, 8, 4, 1);
    // The block formats used here take four channels, so this image stays R8 although its 16 x 16
    // pixels are whole blocks.
    const std::string grey = SaveImage("grey.png", 16, 16, 1, 1);
    ::testing::internal::CaptureStdout();
    auto t = Texture::LoadTexture(odd, true, 16384, "");
    const std::string out = ::testing::internal::GetCapturedStdout();
    // This message goes to standard output and not through the logger, so it is captured there. It
    // names the cache file that would have been written.
    EXPECT_NE(out.find(Path(".odd_png.kstx") + " cannot be compressed due to resolution constraint\n"), std::string::npos)
        << out;
    EXPECT_EQ(t->type, TEXTURE_TYPE_RGBA8);
    // Mip levels are still built for a texture that is not compressed: the smaller side 8 halves
    // once, to 4.
    EXPECT_EQ(t->MipmapLevel(), 1);

    auto g = Texture::LoadTexture(grey, true, 16384, "");
    EXPECT_EQ(g->type, TEXTURE_TYPE_R8);

    compression::ResetDevice(device);
    const std::string plain = SaveImage("plain.png", 16, 16, 4, 1);
    auto p = Texture::LoadTexture(plain, true, 16384, "");
    EXPECT_EQ(p->type, TEXTURE_TYPE_RGBA8);
    // Three files are the three source images alone.
    EXPECT_EQ(FileCount(), 3u) << "no cache file was written";
}

// 12 x 8 is 3 * 2 blocks, 96 bytes. The next level, 6 x 4, is not whole blocks, so it is dropped
// along with whatever would follow, and the file's chain ends at level 0.
TEST_F(TextureFiles, CompressionStopsAtTheFirstLevelThatIsNotWholeBlocks) {
    const std::string path = SaveImage("c.png", 12, 8, 4, 1); // levels 12x8, 6x4
    auto t = Texture::LoadTexture(path, true, 16384, "");
    EXPECT_EQ(t->type, TEXTURE_TYPE_BC7);
    EXPECT_EQ(t->MipmapLevel(), 0);
    EXPECT_EQ(t->mipOffsets, std::vector<int64_t>{0});
    EXPECT_EQ(t->SizeInBytes(), 6u * 16u);
}

TEST_F(TextureFiles, DamagedOrStaleCacheFilesAreRejected) {
    const std::string path = SaveImage("wood.png", 16, 16, 4, 1);
    auto made = Texture::LoadTexture(path, true, 16384, "");
    ASSERT_EQ(made->type, TEXTURE_TYPE_BC7);
    const std::string cache = Path(".wood_png.kstx");
    // The reference for the whole test: the cases are made from it, and each rewritten file must
    // equal it byte for byte.
    const std::vector<uint8_t> good = ReadFile(cache);
    ASSERT_EQ(good.size(), 32u + 256u + 64u + 16u);
    ASSERT_NE(Texture::LoadCompressionFile(path, cache), nullptr);

    // Works on a copy of the good file. The edit gets both the header and the bytes, so a case can
    // change the length too, and the header is copied back last, after any resize has moved the
    // buffer.
    auto withHeader = [&](auto edit) {
        std::vector<uint8_t> bytes = good;
        CacheFileHeader h;
        std::memcpy(&h, bytes.data(), 32);
        edit(h, bytes);
        std::memcpy(bytes.data(), &h, 32);
        return bytes;
    };
    // A null message means that the file must be refused silently.
    struct Case { const char *what; std::vector<uint8_t> bytes; const char *message; };
    // Where a case raises dataSize, the file grows by as much, so it is the level sizes that do
    // not fit and not the file length. The good levels take 336 bytes, and the next, 2 x 2, would
    // take one block of 16: 8 more bytes do not fill it, and 24 more fill it but leave 8, too few
    // for 1 x 1.
    const std::vector<Case> cases = {
        {"31 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 31), nullptr},
        {"bad magic", withHeader([](CacheFileHeader &h, auto &) { h.magic1 = 106; }), "header not found. stop loading cache for "},
        {"wrong hash", withHeader([](CacheFileHeader &h, auto &) { h.sourceHash ^= 1; }), "hash doesn't match. stop loading cache for "},
        {"truncated data", std::vector<uint8_t>(good.begin(), good.end() - 1), nullptr},
        {"data size 0", withHeader([](CacheFileHeader &h, auto &) { h.dataSize = 0; h.width = h.height = 4; }), nullptr},
        {"uncompressed type", withHeader([](CacheFileHeader &h, auto &) { h.type = 8; }), nullptr},
        {"unknown type", withHeader([](CacheFileHeader &h, auto &) { h.type = 1023; }), nullptr},
        {"zero width", withHeader([](CacheFileHeader &h, auto &) { h.width = 0; }), nullptr},
        // Levels of 16, 16 and 16 bytes, then sides of 0: the sizes never add up.
        {"levels shrink to nothing", withHeader([](CacheFileHeader &h, auto &b) { h.width = h.height = 4; b.resize(32 + 336); }), nullptr},
        {"data ends inside a level", withHeader([](CacheFileHeader &h, auto &b) { h.dataSize += 8; b.resize(b.size() + 8); }), nullptr},
        // 2 x 2 still fits, 1 x 1 no longer does.
        {"data ends inside a further level", withHeader([](CacheFileHeader &h, auto &b) { h.dataSize += 24; b.resize(b.size() + 24); }), nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(cache, c.bytes);
        test::LogCapture log;
        // Tried alone first: the load further down would hide a wrongly accepted file, because it
        // returns a valid texture either way.
        EXPECT_EQ(Texture::LoadCompressionFile(path, cache), nullptr);
        if (c.message) EXPECT_NE(log.Text().find(std::string(c.message) + path), std::string::npos) << log.Text();
        else EXPECT_EQ(log.Text(), "");
        // The load decodes the source again and rewrites a good file.
        auto reloaded = Texture::LoadTexture(path, true, 16384, "");
        ExpectSameTexture(*reloaded, *made);
        // The file is good again after each case, so the cases do not depend on one another.
        EXPECT_EQ(ReadFile(cache), good);
    }

    // Trailing bytes after the data are ignored.
    std::vector<uint8_t> longer = good;
    // The dataSize in the header says where the data ends, so five more bytes behind it do no
    // harm.
    longer.resize(good.size() + 5, 0xAB);
    WriteFile(cache, longer);
    EXPECT_NE(Texture::LoadCompressionFile(path, cache), nullptr);
}

// Textures of fewer than 64 bytes compressed (a 4 x 4 texture is one BC7
// block of 16 bytes) keep their cache file like larger ones: the next load
// reads it instead of compressing again.
TEST_F(TextureFiles, SmallTexturesUseTheirCacheFiles) {
    const std::string path = SaveImage("tiny.png", 4, 4, 4, 1);
    auto made = Texture::LoadTexture(path, true, 16384, "");
    ASSERT_EQ(made->type, TEXTURE_TYPE_BC7);
    EXPECT_EQ(made->SizeInBytes(), 16u);
    const std::string cache = Path(".tiny_png.kstx");
    const std::vector<uint8_t> written = ReadFile(cache);
    // Header plus a single block: 4 x 4 pixels are one BC7 block and leave no further level.
    ASSERT_EQ(written.size(), sizeof(CacheFileHeader) + 16u);
    const auto loaded = Texture::LoadCompressionFile(path, cache);
    ASSERT_NE(loaded, nullptr) << "a valid cache file of 16 bytes of data";
    EXPECT_TRUE(loaded->data == made->data);
    EXPECT_EQ(loaded->mipOffsets, made->mipOffsets);
    // A cache file that differs from what compressing writes shows which one
    // the next load used.
    std::vector<uint8_t> marked = written;
    // Flips one bit of the block data. The hash in the header covers the source file and not this
    // data, so the changed file is still accepted and its last byte can be recognized.
    marked.back() ^= 0x01;
    WriteFile(cache, marked);
    auto reloaded = Texture::LoadTexture(path, true, 16384, "");
    EXPECT_EQ(reloaded->data.back(), marked.back()) << "loaded from the cache, not compressed again";
    EXPECT_EQ(ReadFile(cache), marked) << "and not rewritten";
}

TEST_F(TextureFiles, ChangedOrVanishedSourcesAreCacheMisses) {
    const std::string path = SaveImage("wall.png", 16, 16, 4, 1);
    const std::string cache = Path(".wall_png.kstx");
    auto first = Texture::LoadTexture(path, true, 16384, "");
    // Taken now, as the source is overwritten below and its first hash could not be computed
    // afterwards.
    const uint64_t oldHash = texture_cache::SourceHash(path);

    // A changed source is decoded again and its cache file rewritten.
    image::RawImageData other = Pattern(16, 16, 4, 1);
    // Every byte is inverted, so the file at the same path has new contents. Only the hash can
    // tell that the cache file no longer fits.
    for (auto &b : other.pixels) b = static_cast<uint8_t>(255 - b);
    ASSERT_TRUE(image::SaveImage(path, other, 4, 1));
    auto second = Texture::LoadTexture(path, true, 16384, "");
    EXPECT_NE(second->data, first->data);
    CacheFileHeader header;
    // The vector returned by ReadFile lives until the end of the statement, long enough for the
    // copy.
    std::memcpy(&header, ReadFile(cache).data(), 32);
    EXPECT_NE(header.sourceHash, oldHash);
    EXPECT_EQ(header.sourceHash, texture_cache::SourceHash(path));

    // A source that vanished beside its cache file is a miss, not an error.
    std::filesystem::remove(path);
    // Computing the hash of a missing file throws; here that has to become a null result.
    EXPECT_EQ(Texture::LoadCompressionFile(path, cache), nullptr);
    auto gone = Texture::LoadTexture(path, true, 16384, "");
    // The cache file is still there, but nothing can confirm it and there is no source to decode,
    // so the result is the placeholder.
    EXPECT_FALSE(gone->valid);
}

TEST_F(TextureFiles, CachedLoadersReadOnlyTheKstxNamedAfterTheSource) {
    const std::string path = SaveImage("env.exr", 16, 16, 4, 4);
    // The stem and ".kstx" alone, unlike the default cache name, which starts with a dot and
    // contains the extension.
    const std::string kstx = Path("env.kstx");
    auto t = Texture::LoadTexture(path, false, 16384, "");
    // Compresses the texture in place as well as writing the file: t was loaded as floats and is
    // BC6H afterwards, so its data can be compared with what the loaders read.
    Texture::SaveCompressionFile(path, *t, kstx);
    ASSERT_EQ(t->type, TEXTURE_TYPE_BC6H);

    // Both loaders have the same signature and must behave alike here, even the LDR one on a BC6H
    // file.
    for (auto load : {&Texture::LoadHDRTexture, &Texture::LoadLDRTexture}) {
        auto hit = load(path, true);
        EXPECT_TRUE(hit->valid);
        EXPECT_EQ(hit->path, path);
        EXPECT_EQ(hit->data, t->data);
        // With the cache turned off there is nothing left to read, although the EXR source is
        // there and can be decoded.
        EXPECT_FALSE(load(path, false)->valid) << "without the cache the source is not decoded";
        EXPECT_FALSE(load(Path("other.exr"), true)->valid);
    }
}

// BC6H holds colour alone and reads an alpha of 1, so a float texture whose
// alpha is anything else is kept as it is (every level reads its alpha), and
// writes no cache file; an opaque one is still compressed.
TEST_F(TextureFiles, FloatTexturesWithAlphaAreNotCompressedToBc6h) {
    struct Case { const char *name; float alpha; TEXTURE_TYPE type; };
    const Case cases[] = {
        {"quarter.exr", 0.25f, TEXTURE_TYPE_RGBA32F},
        {"clear.exr", 0.0f, TEXTURE_TYPE_RGBA32F},
        {"opaque.exr", 1.0f, TEXTURE_TYPE_BC6H},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        image::RawImageData img;
        img.width = img.height = 16;
        // One texel fills the image. The average of four equal values is that value, so alpha must
        // come out exactly the same on every level, and the check below can use equality.
        const float texel[4] = {0.4f, 0.6f, 0.9f, c.alpha};
        for (uint32_t i = 0; i < 16u * 16u; ++i)
            img.pixels.insert(img.pixels.end(), reinterpret_cast<const uint8_t *>(texel),
                              reinterpret_cast<const uint8_t *>(texel) + sizeof texel);
        const std::string path = Path(c.name);
        ASSERT_TRUE(image::SaveImage(path, img, 4, 4)) << image::LastError();
        auto t = Texture::LoadTexture(path, true, 16384, "");
        ASSERT_EQ(t->type, c.type);
        EXPECT_EQ(t->MipmapLevel(), 2); // 16 -> 8 -> 4
        // The cache file exists only for the opaque image, the one that was compressed.
        EXPECT_EQ(std::filesystem::exists(Texture::DefaultCachePath(path)), c.type == TEXTURE_TYPE_BC6H);
        if (c.type != TEXTURE_TYPE_RGBA32F) continue;
        // 256, 64 and 16 pixels on three levels, each of four floats, 16 bytes.
        ASSERT_EQ(t->SizeInBytes(), (256u + 64u + 16u) * 16u);
        for (size_t i = 0; i < t->SizeInBytes() / 16u; ++i) {
            float a;
            // Alpha is the fourth float of a pixel, 12 bytes in. The loop runs over all the data,
            // so it covers the mip levels as well.
            std::memcpy(&a, t->Data() + i * 16u + 12u, 4);
            ASSERT_EQ(a, c.alpha) << "pixel " << i << " of the chain";
        }
    }
}

// Cache files written before the encoding kept alpha (their hash is of seed
// 0) may hold an alpha of 1 for a float texture's 0.25, or 1/255 for 0: they
// are passed over, and the source is compressed and written again.
TEST_F(TextureFiles, CacheFilesOfTheEarlierEncodingAreRewritten) {
    const std::string path = SaveImage("old.png", 16, 16, 4, 1);
    auto made = Texture::LoadTexture(path, true, 16384, "");
    ASSERT_EQ(made->type, TEXTURE_TYPE_BC7);
    const std::string cache = Texture::DefaultCachePath(path);
    const std::vector<uint8_t> good = ReadFile(cache);
    ASSERT_GE(good.size(), 32u);
    std::vector<uint8_t> old = good;
    CacheFileHeader header;
    std::memcpy(&header, old.data(), 32);
    const std::vector<uint8_t> source = ReadFile(path);
    // The same source bytes hashed with seed 0, while SourceHash uses the encoding version as its
    // seed. Everything else in the file stays valid, so only the seed can make it be refused.
    header.sourceHash = XXH3_64bits(source.data(), source.size());
    std::memcpy(old.data(), &header, 32);
    WriteFile(cache, old);

    test::LogCapture log;
    EXPECT_EQ(Texture::LoadCompressionFile(path, cache), nullptr);
    EXPECT_NE(log.Text().find("hash doesn't match. stop loading cache for " + path), std::string::npos) << log.Text();
    auto reloaded = Texture::LoadTexture(path, true, 16384, "");
    ExpectSameTexture(*reloaded, *made);
    // The load replaced the old file, so the next one is a hit again.
    EXPECT_EQ(ReadFile(cache), good);
}

TEST_F(TextureFiles, IesProfilesBecomeAFloatAngularMap) {
    // Rotationally symmetric (one horizontal angle): 100 cd up to 90 degrees,
    // 0 from there on; multiplier 2 and ballast 0.5 cancel.
    std::ofstream(Path("profile.IES")) << "IESNA:LM-63-2002\n[TEST] x\nTILT=NONE\n"
                                          "1 1000 2 3 1 1 2 0.1 0.1 0\n0.5 1 50\n0 90 180\n0\n100 100 0\n";
    // The extension is in upper case and is still recognized. Compression is asked for, but the
    // single-channel float map is kept as it is.
    auto t = Texture::LoadTexture(Path("profile.IES"), true, 16384, "");
    ASSERT_TRUE(t->valid);
    EXPECT_EQ(t->type, TEXTURE_TYPE_R32F);
    EXPECT_EQ(t->resolution.x, 256u);
    EXPECT_EQ(t->resolution.y, 128u);
    // The smaller side decides: 128, 64, 32, 16, 8, 4 is five halvings.
    EXPECT_EQ(t->MipmapLevel(), 5); // 128 -> 4
    auto texel = [&](uint32_t x, uint32_t y) {
        float v;
        // Level 0 has 256 floats per row: x runs along the horizontal angle and y along the
        // vertical one.
        std::memcpy(&v, t->Data() + (size_t{y} * 256 + x) * 4, 4);
        return v;
    };
    // The peak of 100 comes out as 1. Row 10 lies at about 15 degrees, well inside the constant
    // part.
    EXPECT_FLOAT_EQ(texel(0, 0), 1.0f);
    EXPECT_FLOAT_EQ(texel(200, 10), 1.0f);
    // Row 96 has its center at 96.5 / 128 * 180, about 135.7 degrees. Between the given angles 90
    // and 180 the value falls linearly from 1 to 0, which gives about 0.492 there.
    EXPECT_NEAR(texel(37, 96), 1.0f - (96.5f / 128.0f * 180.0f - 90.0f) / 90.0f, 1e-5f);
    // With one horizontal angle the map does not depend on the column.
    EXPECT_FLOAT_EQ(texel(255, 127), texel(0, 127));
    EXPECT_EQ(FileCount(), 1u) << "IES profiles are not cached";

    auto missing = Texture::LoadTexture(Path("none.ies"), true, 16384, "");
    // Unlike a missing image, a missing profile gives no placeholder: the texture is valid, has
    // the full 256 x 128 size and is black throughout.
    EXPECT_TRUE(missing->valid);
    EXPECT_EQ(missing->type, TEXTURE_TYPE_R32F);
    EXPECT_EQ(missing->resolution.x, 256u);
    std::vector<float> level0(256 * 128);
    std::memcpy(level0.data(), missing->Data(), level0.size() * 4);
    EXPECT_EQ(level0, std::vector<float>(256 * 128, 0.0f));
}

TEST(TextureData, PtexAtlasesOfOtherChannelCountsAreHeldAsRgba) {
    image::PtexAtlasData atlas;
    atlas.width = 2;
    atlas.height = 1;
    // Three channels have no texture type of their own here, so each texel is widened to four with
    // an alpha of 1: 24 bytes become 32.
    atlas.channels = 3;
    const float rgb[] = {1, 2, 3, 4, 5, 6};
    atlas.pixels.resize(sizeof(rgb));
    std::memcpy(atlas.pixels.data(), rgb, sizeof(rgb));
    auto t = TextureFromPtexAtlas("p.ptx", atlas);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->type, TEXTURE_TYPE_RGBA32F);
    ASSERT_EQ(t->SizeInBytes(), 32u);
    std::vector<float> rgba(8);
    std::memcpy(rgba.data(), t->Data(), 32);
    EXPECT_EQ(rgba, (std::vector<float>{1, 2, 3, 1, 4, 5, 6, 1}));
    EXPECT_EQ(t->MipmapLevel(), 0);

    atlas.channels = 2;
    auto two = TextureFromPtexAtlas("p.ptx", atlas);
    // The atlas must hold exactly width * height * channels floats. 2 * 1 * 2 is 4 and not the 6
    // given, so the result is null.
    EXPECT_EQ(two, nullptr) << "6 floats are not 2 x 1 x 2";
    atlas.width = 3;
    // With a width of 3 the same 6 floats fit as 3 * 1 * 2, and two channels have a type of their
    // own, so nothing is widened.
    EXPECT_EQ(TextureFromPtexAtlas("p.ptx", atlas)->type, TEXTURE_TYPE_RG32F);
}

} // namespace
} // namespace orvane
