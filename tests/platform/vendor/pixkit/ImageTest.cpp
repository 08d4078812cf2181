#include "pixkit/Error.h"
#include "pixkit/Image.h"

#include "Internal/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>
#include <string_view>

#include <link.h>

namespace orvane::image {
namespace {

class Image : public test::TempFolderTest {
protected:
    static void SetUpTestSuite() { SetErrorHandler([](const char *) {}); }
    static void TearDownTestSuite() { SetErrorHandler(nullptr); }
};

RawImageData Gradient(uint32_t w, uint32_t h, uint32_t channels) {
    RawImageData image;
    image.width = w;
    image.height = h;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (uint32_t c = 0; c < channels; ++c) image.pixels.push_back(static_cast<uint8_t>(x * 16 + y * 3 + c * 50));
    return image;
}

std::vector<float> FloatPixels(uint32_t count) {
    std::vector<float> values(count);
    for (uint32_t i = 0; i < count; ++i) values[i] = 0.125f * float(i) - 3.0f;
    return values;
}

TEST_F(Image, PngWithPartialAlphaKeepsStraightColor) {
    // Texture color is stored unpremultiplied; a reader that associates alpha
    // would darken every translucent texel.
    const RawImageData rgba = Gradient(8, 4, 4);
    ASSERT_TRUE(SaveImage(Path("rgba.png"), rgba, 4, 1)) << LastError();
    RawImageData loaded;
    bool compress = false;
    uint32_t channels = 0, bytes = 0;
    ASSERT_TRUE(LoadImage(Path("rgba.png"), compress, loaded, channels, bytes, 0)) << LastError();
    ASSERT_EQ(channels, 4u);
    ASSERT_EQ(loaded.pixels, rgba.pixels);
}

TEST_F(Image, PngRoundTripAddsAnOpaqueAlphaToRgb) {
    const RawImageData rgb = Gradient(8, 4, 3);
    ASSERT_TRUE(SaveImage(Path("rgb.png"), rgb, 3, 1)) << LastError();
    EXPECT_EQ(FileCount(), 1u) << "no temporary file is left behind";

    RawImageData loaded;
    bool compress = true;
    uint32_t channels = 1, bytes = 1;
    ASSERT_TRUE(LoadImage(Path("rgb.png"), compress, loaded, channels, bytes, 0)) << LastError();
    EXPECT_TRUE(LastError().empty());
    EXPECT_EQ(loaded.width, 8u);
    EXPECT_EQ(loaded.height, 4u);
    EXPECT_EQ(loaded.fileChannels, 3u);
    EXPECT_EQ(channels, 4u);
    EXPECT_EQ(bytes, 1u);
    EXPECT_TRUE(compress) << "8-bit RGBA can be block-compressed";
    ASSERT_EQ(loaded.pixels.size(), 8u * 4u * 4u);
    for (size_t p = 0; p < 32; ++p) {
        for (int c = 0; c < 3; ++c) ASSERT_EQ(loaded.pixels[p * 4 + c], rgb.pixels[p * 3 + c]) << p << " " << c;
        ASSERT_EQ(loaded.pixels[p * 4 + 3], 255) << p;
    }

    const RawImageData grey = Gradient(5, 3, 1);
    ASSERT_TRUE(SaveImage(Path("grey.png"), grey, 1, 1)) << LastError();
    compress = true;
    channels = bytes = 1;
    ASSERT_TRUE(LoadImage(Path("grey.png"), compress, loaded, channels, bytes, 0)) << LastError();
    EXPECT_EQ(channels, 1u);
    EXPECT_FALSE(compress) << "one channel cannot be block-compressed";
    EXPECT_EQ(loaded.pixels, grey.pixels);
}

TEST_F(Image, FloatAndHalfImagesKeepTheirChannelSize) {
    const std::vector<float> values = FloatPixels(6 * 2 * 4);
    RawImageData image;
    image.width = 6;
    image.height = 2;
    image.pixels.resize(values.size() * 4);
    std::memcpy(image.pixels.data(), values.data(), image.pixels.size());
    ASSERT_TRUE(SaveImage(Path("float.exr"), image, 4, 4)) << LastError();

    RawImageData loaded;
    bool compress = true;
    uint32_t channels = 1, bytes = 1;
    ASSERT_TRUE(LoadImage(Path("float.exr"), compress, loaded, channels, bytes, 0)) << LastError();
    EXPECT_EQ(channels, 4u);
    EXPECT_EQ(bytes, 4u);
    EXPECT_TRUE(compress);
    EXPECT_EQ(loaded.pixels, image.pixels);

    RawImageData half;
    half.width = 2;
    half.height = 1;
    const uint16_t halves[2] = {0x3C00, 0xC000}; // 1.0, -2.0
    half.pixels.resize(4);
    std::memcpy(half.pixels.data(), halves, 4);
    ASSERT_TRUE(SaveImage(Path("half.exr"), half, 1, 2)) << LastError();
    channels = bytes = 1;
    ASSERT_TRUE(LoadImage(Path("half.exr"), compress, loaded, channels, bytes, 0)) << LastError();
    EXPECT_EQ(bytes, 2u);
    EXPECT_FALSE(compress) << "half pixels are not block-compressed";
    EXPECT_EQ(loaded.pixels, half.pixels);
    // A caller that needs at least float gets float.
    channels = 1;
    bytes = 4;
    ASSERT_TRUE(LoadImage(Path("half.exr"), compress, loaded, channels, bytes, 0)) << LastError();
    ASSERT_EQ(bytes, 4u);
    float f[2];
    std::memcpy(f, loaded.pixels.data(), 8);
    EXPECT_EQ(f[0], 1.0f);
    EXPECT_EQ(f[1], -2.0f);
}

// A greyscale TIFF of `side` x `side` samples of `bits` bits (8 or 16),
// uncompressed, little-endian, written byte by byte: the samples v = 0, 1, ...
// up to the largest value.
void WriteEveryValueTiff(const std::string &path, uint32_t bits, uint32_t side) {
    std::vector<uint8_t> bytes;
    const auto put = [&bytes](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    const uint32_t entries = 9, data = 8 + 2 + entries * 12 + 4, count = side * side * bits / 8;
    put('I' | 'I' << 8, 2), put(42, 2), put(8, 4); // header, the directory at 8
    put(entries, 2);
    const auto entry = [&put](uint32_t tag, uint32_t type, uint32_t value) {
        put(tag, 2), put(type, 2), put(1, 4), put(value, 4); // SHORT (3) values sit in the low bytes
    };
    entry(256, 4, side), entry(257, 4, side), entry(258, 3, bits), entry(259, 3, 1); // size, bits, no compression
    entry(262, 3, 1), entry(273, 4, data), entry(277, 3, 1), entry(278, 4, side); // black is zero, one strip
    entry(279, 4, count);
    put(0, 4); // no further directory
    for (uint32_t v = 0; v < side * side; ++v) put(v, int(bits / 8));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

// Unsigned 8- and 16-bit channels delivered as floats read v / 255 and
// v / 65535 exactly, 0 as 0 and the largest value as 1 (the reader's own
// conversion is an ulp off for many values), every value once.
TEST_F(Image, UnsignedChannelsDeliveredAsFloatsReadTheirFractionExactly) {
    struct Case { const char *name; uint32_t bits, side; };
    for (const Case c : {Case{"every16.tif", 16u, 256u}, Case{"every8.tif", 8u, 16u}}) {
        SCOPED_TRACE(c.name);
        const std::string path = Path(c.name);
        WriteEveryValueTiff(path, c.bits, c.side);
        const uint32_t maximum = (1u << c.bits) - 1u;
        bool compress = false;
        RawImageData image;
        uint32_t channels = 1, bytes = 4; // floats asked for
        ASSERT_TRUE(LoadImage(path, compress, image, channels, bytes, 0)) << LastError();
        ASSERT_EQ(channels, 1u);
        ASSERT_EQ(bytes, 4u);
        ASSERT_EQ(image.pixels.size(), (maximum + 1u) * sizeof(float));
        uint32_t wrong = 0;
        for (uint32_t v = 0; v <= maximum; ++v) {
            float got;
            std::memcpy(&got, image.pixels.data() + v * sizeof(float), sizeof got);
            wrong += got != static_cast<float>(v) / static_cast<float>(maximum);
        }
        EXPECT_EQ(wrong, 0u) << "values that do not read v / " << maximum;
    }
}

TEST_F(Image, ResolutionLimitScalesTheLongerSide) {
    ASSERT_TRUE(SaveImage(Path("big.png"), Gradient(64, 16, 4), 4, 1)) << LastError();
    RawImageData loaded;
    bool compress = false;
    uint32_t channels = 1, bytes = 1;
    ASSERT_TRUE(LoadImage(Path("big.png"), compress, loaded, channels, bytes, 16)) << LastError();
    EXPECT_EQ(loaded.width, 16u);
    EXPECT_EQ(loaded.height, 4u);
    EXPECT_EQ(loaded.pixels.size(), 16u * 4u * 4u);
}

TEST_F(Image, MissingAndGarbageFilesFailWithAReason) {
    RawImageData loaded;
    loaded.width = 77;
    bool compress = true;
    uint32_t channels = 1, bytes = 1;
    EXPECT_FALSE(LoadImage(Path("missing.png"), compress, loaded, channels, bytes, 0));
    EXPECT_NE(LastError().find("missing.png"), std::string::npos) << LastError();
    EXPECT_EQ(loaded.width, 77u) << "the record is left as it was";

    std::ofstream(Path("garbage.png"), std::ios::binary) << "this is no image at all";
    EXPECT_FALSE(LoadImage(Path("garbage.png"), compress, loaded, channels, bytes, 0));
    EXPECT_NE(LastError().find("garbage.png"), std::string::npos);

    const RawImageData rgb = Gradient(4, 4, 3);
    EXPECT_FALSE(SaveImage(Path("bad.png"), rgb, 4, 1));
    EXPECT_NE(LastError().find("bytes of pixels"), std::string::npos) << LastError();
    EXPECT_FALSE(SaveImage(Path("no/such/folder/x.png"), rgb, 3, 1));
    EXPECT_FALSE(SaveImage(Path("x.unknownformat"), rgb, 3, 1));
    EXPECT_EQ(FileCount(), 1u) << "only the garbage file exists";
}

std::vector<uint8_t> FileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file given a time states it in place of the time of writing, in every
// format that holds one, so that the same pixels and time make the same
// bytes on every write; a time of another form is refused, writing nothing.
TEST_F(Image, AGivenTimeIsStatedInPlaceOfTheTimeOfWriting) {
    const RawImageData rgb = Gradient(4, 4, 3);
    const ImageFileInfo info{"2001:02:03 04:05:06"};
    struct Case {
        const char *extension;
        bool asText; // the time stands in the file as it was given
    };
    for (const Case &c : {Case{".tif", true}, Case{".exr", true}, Case{".jpg", true}, Case{".png", false},
                          Case{".tga", false}}) {
        SCOPED_TRACE(c.extension);
        std::vector<uint8_t> timed[2];
        for (int i = 0; i < 2; ++i) {
            const std::string file = Path("timed" + std::to_string(i) + c.extension);
            ASSERT_TRUE(SaveImage(file, rgb, 3, 1, info)) << LastError();
            timed[i] = FileBytes(file);
        }
        EXPECT_EQ(timed[0], timed[1]);
        ASSERT_TRUE(SaveImage(Path(std::string("untimed") + c.extension), rgb, 3, 1)) << LastError();
        EXPECT_NE(FileBytes(Path(std::string("untimed") + c.extension)), timed[0]);
        const std::string_view text(reinterpret_cast<const char *>(timed[0].data()), timed[0].size());
        EXPECT_EQ(text.find(info.dateTime) != std::string_view::npos, c.asText);
    }
    const size_t files = FileCount();
    for (const char *time : {"2001-02-03 04:05:06", "2001:02:03", "2001:02:03 04:05:06 ", "yyyy:02:03 04:05:06"}) {
        EXPECT_FALSE(SaveImage(Path("refused.tif"), rgb, 3, 1, ImageFileInfo{time})) << time;
        EXPECT_NE(LastError().find("YYYY:MM:DD HH:MM:SS"), std::string::npos) << LastError();
    }
    EXPECT_EQ(FileCount(), files) << "nothing is written for a time of another form";
}

// An image held in memory (a member of a package) decodes as its file
// does, in every format a package carries; its own file name picks the
// format, and bytes that hold no image fail naming the path given.
TEST_F(Image, ImagesInMemoryReadAsTheirFiles) {
    const RawImageData rgb = Gradient(16, 16, 3);
    RawImageData floats;
    floats.width = floats.height = 4;
    const std::vector<float> values = FloatPixels(4 * 4 * 3);
    floats.pixels.resize(values.size() * sizeof(float));
    std::memcpy(floats.pixels.data(), values.data(), floats.pixels.size());
    struct Case {
        const char *file;
        const RawImageData &image;
        uint32_t bytes;
    };
    for (const Case &c : {Case{"a.png", rgb, 1}, Case{"a.jpg", rgb, 1}, Case{"a.tga", rgb, 1},
                          Case{"a.exr", floats, 4}, Case{"a.hdr", floats, 4}}) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(SaveImage(Path(c.file), c.image, 3, c.bytes)) << LastError();
        std::ifstream in(Path(c.file), std::ios::binary);
        const std::vector<uint8_t> contents{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        RawImageData fromFile, fromMemory;
        bool compressFile = true, compressMemory = true;
        uint32_t channels[2] = {1, 1}, bytes[2] = {1, 1};
        ASSERT_TRUE(LoadImage(Path(c.file), compressFile, fromFile, channels[0], bytes[0], 0)) << LastError();
        ASSERT_TRUE(LoadImage("pkg.usdz[textures/" + std::string(c.file) + "]",
                              ImageBytes{contents.data(), contents.size(), std::string("textures/") + c.file},
                              compressMemory, fromMemory, channels[1], bytes[1], 0))
            << LastError();
        EXPECT_EQ(fromMemory.width, fromFile.width);
        EXPECT_EQ(fromMemory.height, fromFile.height);
        EXPECT_EQ(fromMemory.fileChannels, fromFile.fileChannels);
        EXPECT_EQ(channels[1], channels[0]);
        EXPECT_EQ(bytes[1], bytes[0]);
        EXPECT_EQ(compressMemory, compressFile);
        EXPECT_EQ(fromMemory.pixels, fromFile.pixels);
    }
    const std::string garbage = "this is no image at all";
    RawImageData loaded;
    bool compress = false;
    uint32_t channels = 1, bytes = 1;
    EXPECT_FALSE(LoadImage("pkg.usdz[bad.png]",
                           ImageBytes{reinterpret_cast<const uint8_t *>(garbage.data()), garbage.size(), "bad.png"},
                           compress, loaded, channels, bytes, 0));
    EXPECT_NE(LastError().find("pkg.usdz[bad.png]"), std::string::npos) << LastError();
}

TEST_F(Image, ErrorHandlerReceivesEveryFailure) {
    static std::string received;
    const ErrorHandler previous = SetErrorHandler([](const char *message) { received = message; });
    RawImageData loaded;
    bool compress = false;
    uint32_t channels = 1, bytes = 1;
    EXPECT_FALSE(LoadImage(Path("none.tif"), compress, loaded, channels, bytes, 0));
    EXPECT_EQ(received, LastError());
    SetErrorHandler(previous);
}

int FoundOpenImageIO(dl_phdr_info *info, size_t, void *) {
    return info->dlpi_name && std::string_view(info->dlpi_name).find("libOpenImageIO.so") != std::string_view::npos;
}

bool OpenImageIOLoaded() { return dl_iterate_phdr(&FoundOpenImageIO, nullptr) != 0; }

// What the child of the test below exits with: 0 when OpenImageIO was not
// loaded at its start and was after an image call.
[[noreturn]] void ReadAnImageAndExit() {
    const bool atStart = OpenImageIOLoaded();
    SetErrorHandler([](const char *) {});
    RawImageData loaded;
    bool compress = false;
    uint32_t channels = 1, bytes = 1;
    const bool read = LoadImage("/nonexistent/image.png", compress, loaded, channels, bytes, 0);
    const bool afterCall = OpenImageIOLoaded();
    std::exit(!atStart && !read && afterCall ? 0 : 1 + atStart + 2 * afterCall);
}

// OpenImageIO and the libraries behind it are loaded by the first image call,
// not when a process that links the core starts. Checked in a process of its
// own (the death test's style runs it afresh), since any earlier test of this
// program may have read an image.
TEST(ImageModule, OpenImageIOLoadsWithTheFirstImageCall) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ReadAnImageAndExit(), testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace orvane::image
