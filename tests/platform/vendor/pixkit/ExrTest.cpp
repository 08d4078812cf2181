/*
 * Saves EXR files through SaveExr and SaveMultiPartExr and reads them back with the OpenEXR
 * library directly, so a mistake shared by this module's own writer and reader could not hide.
 * Layer makes the pixels, while ReadChannels and Attribute pull channels and metadata out of an
 * opened file for comparison with what was passed in. Files go to paths from the temporary folder
 * fixture, whose file count shows whether a save left anything extra behind.
 */
#include "pixkit/Error.h"
#include "pixkit/Exr.h"

#include "Internal/Support/TempFolder.h"

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfInputFile.h>
#include <OpenEXR/ImfInputPart.h>
#include <OpenEXR/ImfMultiPartInputFile.h>
#include <OpenEXR/ImfStringAttribute.h>

#include <gtest/gtest.h>

#include <map>

namespace orvane::image {
namespace {

class Exr : public test::TempFolderTest {
protected:
    // Some saves here fail on purpose, so the handler stays silent for the whole suite and the
    // tests read the messages through LastError.
    static void SetUpTestSuite() { SetErrorHandler([](const char *) {}); }
    static void TearDownTestSuite() { SetErrorHandler(nullptr); }
};

// w x h RGBA floats, distinct per layer, exactly representable as half.
std::vector<float> Layer(int w, int h, float base) {
    std::vector<float> values(size_t(w) * h * 4);
    // Steps of 0.25 repeat after 64 floats. A 5 x 3 layer has 60, so no value occurs twice in it;
    // with base 100 they end at 114.75, where half still resolves steps of 0.0625.
    for (size_t i = 0; i < values.size(); ++i) values[i] = base + 0.25f * float(i % 64);
    return values;
}

// The named channels of one part, read back as floats.
std::map<std::string, std::vector<float>> ReadChannels(const Imf::Header &header, auto &reader) {
    // Both corners of the data window belong to the image, hence the + 1 below: columns 0 to 4
    // make a width of 5. The slices point at the first float without an offset, which fits only a
    // window that starts at 0, 0.
    const Imath::Box2i window = header.dataWindow();
    const int w = window.max.x - window.min.x + 1, h = window.max.y - window.min.y + 1;
    std::map<std::string, std::vector<float>> channels;
    Imf::FrameBuffer frame;
    for (auto c = header.channels().begin(); c != header.channels().end(); ++c) {
        // The frame buffer keeps raw pointers into these vectors. Adding further map entries does
        // not move them, but a vector must have its final size before its address is taken.
        auto &values = channels[c.name()];
        values.resize(size_t(w) * h);
        // Asking for FLOAT makes the library widen half channels while reading, so callers compare
        // floats whatever the stored type.
        frame.insert(c.name(), Imf::Slice(Imf::FLOAT, reinterpret_cast<char *>(values.data()), sizeof(float),
                                          sizeof(float) * w));
    }
    reader.setFrameBuffer(frame);
    reader.readPixels(window.min.y, window.max.y);
    return channels;
}

std::string Attribute(const Imf::Header &header, const std::string &key) {
    // The lookup gives null for an absent attribute and for one of another type; the placeholder
    // text turns either into a readable mismatch.
    const auto *a = header.findTypedAttribute<Imf::StringAttribute>(key);
    return a ? a->value() : "<missing>";
}

TEST_F(Exr, SinglePartLayersAndMetadataRoundTrip) {
    const int w = 5, h = 3;
    const std::vector<float> beauty = Layer(w, h, 0.0f), albedo = Layer(w, h, 100.0f);
    const float *pixels[] = {beauty.data(), albedo.data()};
    const std::string names[] = {"", "albedo"};
    const std::string keys[] = {"render_settings", "cryptomatte/00000002/name"};
    const std::string values[] = {"a:1,b:true,", "crypto_prim"};
    for (int bits : {16, 32}) {
        const std::string path = Path("layers" + std::to_string(bits) + ".exr");
        // The two counts after the values are layers and metadata entries, in that order.
        ASSERT_TRUE(SaveExr(path, w, h, pixels, names, keys, values, 2, 2, bits)) << LastError();
        Imf::InputFile file(path.c_str());
        const Imf::Header &header = file.header();
        EXPECT_EQ(Attribute(header, "render_settings"), "a:1,b:true,");
        EXPECT_EQ(Attribute(header, "cryptomatte/00000002/name"), "crypto_prim");
        EXPECT_EQ(header.channels().findChannel("albedo.G")->type, bits == 16 ? Imf::HALF : Imf::FLOAT);
        const auto channels = ReadChannels(header, file);
        // Two layers of four channels. Stopping here on a wrong count avoids most lookups of
        // absent names below, where at() would throw.
        ASSERT_EQ(channels.size(), 8u) << bits;
        const char *rgba[] = {"R", "G", "B", "A"};
        for (int c = 0; c < 4; ++c) {
            const auto &plain = channels.at(rgba[c]);
            const auto &named = channels.at(std::string("albedo.") + rgba[c]);
            for (int p = 0; p < w * h; ++p) {
                // Exact equality is fair even at 16 bits, because Layer yields only values that
                // half can hold. Pixel 7, channel B is float 7 * 4 + 2 = 30.
                ASSERT_EQ(plain[p], beauty[p * 4 + c]) << bits << " " << rgba[c] << " " << p;
                ASSERT_EQ(named[p], albedo[p * 4 + c]) << bits << " albedo." << rgba[c] << " " << p;
            }
        }
    }
    EXPECT_EQ(FileCount(), 2u) << "no temporary file is left behind";
}

// Per-layer depths: a 32-bit layer keeps values a half cannot hold (the bit
// patterns of cryptomatte ids) inside a half-float file.
TEST_F(Exr, PerLayerDepthsKeepExactLayersExact) {
    const int w = 2, h = 2;
    const std::vector<float> beauty = Layer(w, h, 0.0f);
    std::vector<float> ids(size_t(w) * h * 4);
    // The largest value is about 1.000016, while the next half above 1 is about 1.00098, so
    // storing this layer as half would turn every value into 1.
    for (size_t i = 0; i < ids.size(); ++i) ids[i] = 1.0f + 1e-6f * float(i + 1); // not representable as half
    const float *pixels[] = {beauty.data(), ids.data()};
    const std::string names[] = {"", "crypto_prim"};
    const int depths[] = {16, 32};
    const std::string path = Path("depths.exr");
    // The depth list takes precedence over the general 16 before it: the second layer is stored as
    // FLOAT.
    ASSERT_TRUE(SaveExr(path, w, h, pixels, names, nullptr, nullptr, 2, 0, 16, depths)) << LastError();
    Imf::InputFile file(path.c_str());
    EXPECT_EQ(file.header().channels().findChannel("R")->type, Imf::HALF);
    EXPECT_EQ(file.header().channels().findChannel("crypto_prim.R")->type, Imf::FLOAT);
    const auto channels = ReadChannels(file.header(), file);
    for (int p = 0; p < w * h; ++p) EXPECT_EQ(channels.at("crypto_prim.G")[p], ids[p * 4 + 1]) << p;
    // Layers are counted from zero in the message, so the bad second entry is reported as layer 1.
    const int bad[] = {16, 8};
    EXPECT_FALSE(SaveExr(Path("bad.exr"), w, h, pixels, names, nullptr, nullptr, 2, 0, 16, bad));
    EXPECT_NE(LastError().find("layer 1: 8 bits"), std::string::npos);
}

TEST_F(Exr, MultiPartPlanesRoundTrip) {
    const std::vector<float> beauty = Layer(4, 2, 1.0f), depth = Layer(4, 2, 7.0f), small = Layer(2, 1, -4.0f);
    std::vector<ExrExportPlane> planes(3);
    planes[0] = {"", 4, 2, beauty.data(), 4, EXR_PIXEL_HALF};
    // The channel count says how many floats of a pixel are stored, not how far apart pixels lie:
    // Layer always lays out four floats per pixel, and this plane uses the first of each four.
    planes[1] = {"depth", 4, 2, depth.data(), 1, EXR_PIXEL_FLOAT};
    // A smaller plane shows that parts of one file may differ in size.
    planes[2] = {"motion_vector", 2, 1, small.data(), 3, EXR_PIXEL_FLOAT};
    const std::string keys[] = {"orvane/spp", "orvane/frame"};
    const std::string values[] = {"16", "0.000000"};
    const std::string path = Path("parts.exr");
    ASSERT_TRUE(SaveMultiPartExr(path, planes, EXR_COMPRESSION_ZIP, keys, values, 2)) << LastError();

    Imf::MultiPartInputFile file(path.c_str());
    ASSERT_EQ(file.parts(), 3);
    // Channel names are listed alphabetically, because they are compared with the keys of a sorted
    // map. A one-channel plane is stored as Y.
    const struct {
        const char *part;
        std::vector<std::string> channels;
        Imf::PixelType type;
    } expected[] = {{"rgba", {"A", "B", "G", "R"}, Imf::HALF},
                    {"depth", {"depth.Y"}, Imf::FLOAT},
                    {"motion_vector", {"motion_vector.B", "motion_vector.G", "motion_vector.R"}, Imf::FLOAT}};
    for (int i = 0; i < 3; ++i) {
        const Imf::Header &header = file.header(i);
        EXPECT_EQ(header.name(), expected[i].part);
        EXPECT_EQ(header.compression(), Imf::ZIP_COMPRESSION);
        // The metadata is passed once for the file but must appear in the header of each part.
        EXPECT_EQ(Attribute(header, "orvane/spp"), "16") << i;
        EXPECT_EQ(Attribute(header, "orvane/frame"), "0.000000") << i;
        Imf::InputPart part(file, i);
        const auto channels = ReadChannels(header, part);
        std::vector<std::string> names;
        for (const auto &[name, data] : channels) {
            names.push_back(name);
            EXPECT_EQ(header.channels().findChannel(name)->type, expected[i].type) << name;
        }
        EXPECT_EQ(names, expected[i].channels) << i;
        // Channel c of the plane is float c of each pixel.
        const ExrExportPlane &plane = planes[i];
        for (const auto &[name, data] : channels) {
            const char last = name.back();
            // The last letter of the channel name gives its offset within the pixel. For
            // motion_vector.B at pixel 1 that is float 1 * 4 + 2 = 6, or -4 + 6 * 0.25 = -2.5.
            const int c = last == 'R' || last == 'Y' ? 0 : last == 'G' ? 1 : last == 'B' ? 2 : 3;
            for (int p = 0; p < plane.width * plane.height; ++p)
                ASSERT_EQ(data[p], plane.data[p * 4 + c]) << name << " " << p;
        }
    }
}

TEST_F(Exr, InvalidRequestsFailBeforeAnyFileIsWritten) {
    const std::vector<float> pixels = Layer(2, 2, 0.0f);
    const auto plane = [&](const std::string &name) { return ExrExportPlane{name, 2, 2, pixels.data(), 4, 1}; };
    // This pair goes along with every case, but counts only where the case's metadata number is 1.
    const std::string key[] = {"channels"}, value[] = {"x"};
    const struct {
        const char *name;
        std::vector<ExrExportPlane> planes;
        // Kept as an int so that a case can carry a number the writer does not know; it is cast at
        // the call.
        int compression;
        int metadata;
        const char *error;
    } cases[] = {
        {"no planes", {}, 4, 0, "no planes"},
        {"same name", {plane("a"), plane("a")}, 4, 0, "two planes are named 'a'"},
        {"bad compression", {plane("a")}, 12, 0, "unknown compression 12"},
        {"reserved key", {plane("a")}, 4, 1, "names a standard EXR attribute"},
        {"no pixels", {ExrExportPlane{"a", 2, 2, nullptr, 4, 1}}, 4, 0, "has no pixels"},
        {"channels", {ExrExportPlane{"a", 2, 2, pixels.data(), 5, 1}}, 4, 0, "5 channels"},
        {"pixel type", {ExrExportPlane{"a", 2, 2, pixels.data(), 4, 3}}, 4, 0, "unknown pixel type 3"},
        {"size", {ExrExportPlane{"a", 0, 2, pixels.data(), 4, 1}}, 4, 0, "has size 0 x 2"},
    };
    for (const auto &c : cases) {
        EXPECT_FALSE(SaveMultiPartExr(Path("bad.exr"), c.planes, static_cast<ExrCompression>(c.compression), key,
                                      value, c.metadata))
            << c.name;
        EXPECT_NE(LastError().find(c.error), std::string::npos) << c.name << ": " << LastError();
    }
    const float *layers[] = {pixels.data()};
    const std::string names[] = {""};
    EXPECT_FALSE(SaveExr(Path("bad.exr"), 2, 2, layers, names, nullptr, nullptr, 1, 0, 8));
    EXPECT_NE(LastError().find("8 bits per channel"), std::string::npos);
    // A missing parent folder is not created; the save fails and names the path.
    EXPECT_FALSE(SaveExr(Path("missing/folder/bad.exr"), 2, 2, layers, names, nullptr, nullptr, 1, 0, 16));
    EXPECT_NE(LastError().find("missing/folder/bad.exr"), std::string::npos);
    // Checked last so that it covers all the failures above: none may leave a partial or temporary
    // file.
    EXPECT_EQ(FileCount(), 0u);
}

} // namespace
} // namespace orvane::image
