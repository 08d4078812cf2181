// ExportExr written through pixkit and read back with OpenEXR: one part per
// AOV without the "_aux" companions, channel counts, pixel types, the
// normalized pixels, the metadata and the cryptomatte descriptions.
#include "RenderCore/Support/RenderCoreFixture.h"

#include "Scene/Scene.h"

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfInputPart.h>
#include <OpenEXR/ImfMultiPartInputFile.h>
#include <OpenEXR/ImfStringAttribute.h>

#include <bit>
#include <map>

namespace orvane::test {
namespace {

// An attribute that is absent or not a string yields a marker text, so a test can compare it, or
// expect its absence, without handling null.
std::string Attribute(const Imf::Header &header, const std::string &key) {
    const auto *a = header.findTypedAttribute<Imf::StringAttribute>(key);
    return a ? a->value() : "<missing>";
}

// The types are those stored in the file, while the values are held as float whatever the stored
// type. The maps sort by name, so channel lists compare in alphabetical order.
struct Part {
    int width = 0, height = 0;
    std::map<std::string, Imf::PixelType> types;
    std::map<std::string, std::vector<float>> channels;
};

// The collected header pointers refer into the caller's file object, which must outlive their use;
// this is why the file is passed in rather than opened here.
std::map<std::string, Part> ReadParts(const std::string &path, std::vector<const Imf::Header *> *headers,
                                      Imf::MultiPartInputFile &file) {
    std::map<std::string, Part> parts;
    for (int i = 0; i < file.parts(); ++i) {
        const Imf::Header &header = file.header(i);
        headers->push_back(&header);
        Part &p = parts[header.name()];
        const Imath::Box2i window = header.dataWindow();
        // The data window includes both of its ends, so columns 0 to 3 are 4 pixels.
        p.width = window.max.x - window.min.x + 1;
        p.height = window.max.y - window.min.y + 1;
        Imf::FrameBuffer frame;
        for (auto c = header.channels().begin(); c != header.channels().end(); ++c) {
            p.types[c.name()] = c.channel().type;
            auto &values = p.channels[c.name()];
            // The buffer gets its final size before its address goes into the slice, because a
            // later resize could move it. OpenEXR converts half channels to the requested float
            // while reading. The slice base stands for pixel (0, 0), so this addressing needs a
            // window that starts at the origin.
            values.resize(size_t(p.width) * p.height);
            frame.insert(c.name(), Imf::Slice(Imf::FLOAT, reinterpret_cast<char *>(values.data()), sizeof(float),
                                              sizeof(float) * p.width));
        }
        Imf::InputPart reader(file, i);
        reader.setFrameBuffer(frame);
        reader.readPixels(window.min.y, window.max.y);
    }
    return parts;
}

TEST_F(RenderCoreTest, ExportWritesEveryAOVAsAPart) {
    RenderCore &core = MakeCore();
    EXPECT_FALSE(core.ExportExr(folder.Path("none.exr"), {})) << "nothing registered before the first resize";
    // One request can yield several parts: "crypto_mat" brings three numbered layers, and "@2"
    // doubles the size of its plane, so 8 columns instead of 4.
    core.SetAOVs({"beauty_mse", "depth", "crypto_mat", "motion_vector@2"});
    core.Resize(4, 2);
    core.GetRenderSettingInterface().setFloat("time", 12.5f);
    // The first call is expected to report not ready and the second ready, so both must come
    // before Sample.
    ASSERT_FALSE(core.IsSamplingReady(true));
    ASSERT_TRUE(core.IsSamplingReady(true));
    core.Sample(16, 16);

    ExrExportConfig config;
    config.compression = image::EXR_COMPRESSION_ZIP;
    // The half type asked for "crypto_mat00" must be ignored: its channels carry 32-bit ids in the
    // bits of a float, and a conversion to half would destroy them. The entry for "depth" does
    // take effect.
    config.pixelTypes = {{"depth", image::EXR_PIXEL_FLOAT}, {"crypto_mat00", image::EXR_PIXEL_HALF}};
    const std::string path = folder.Path("render.exr");
    ASSERT_TRUE(core.ExportExr(path, config));

    Imf::MultiPartInputFile file(path.c_str());
    std::vector<const Imf::Header *> headers;
    const auto parts = ReadParts(path, &headers, file);

    struct Want {
        std::vector<std::string> channels;
        Imf::PixelType type;
        int width;
    };
    // The "rgba" part is there without being requested and has bare channel names; in the other
    // parts the part name is the prefix.
    const std::map<std::string, Want> want = {
        {"rgba", {{"A", "B", "G", "R"}, Imf::HALF, 4}},
        {"beauty_mse", {{"beauty_mse.Y"}, Imf::HALF, 4}},
        {"depth", {{"depth.Y"}, Imf::FLOAT, 4}},
        {"crypto_mat", {{"crypto_mat.B", "crypto_mat.G", "crypto_mat.R"}, Imf::HALF, 4}},
        {"crypto_mat00", {{"crypto_mat00.A", "crypto_mat00.B", "crypto_mat00.G", "crypto_mat00.R"}, Imf::FLOAT, 4}},
        {"crypto_mat01", {{"crypto_mat01.A", "crypto_mat01.B", "crypto_mat01.G", "crypto_mat01.R"}, Imf::FLOAT, 4}},
        {"crypto_mat02", {{"crypto_mat02.A", "crypto_mat02.B", "crypto_mat02.G", "crypto_mat02.R"}, Imf::FLOAT, 4}},
        {"motion_vector", {{"motion_vector.B", "motion_vector.G", "motion_vector.R"}, Imf::HALF, 8}},
    };
    // Comparing the counts first catches extra parts, which the loop over the wanted names would
    // not notice.
    ASSERT_EQ(parts.size(), want.size()) << "\"beauty_mse_aux\" is not written";
    for (const auto &[name, w] : want) {
        ASSERT_TRUE(parts.count(name)) << name;
        const Part &p = parts.at(name);
        std::vector<std::string> channels;
        for (const auto &[c, t] : p.types) {
            channels.push_back(c);
            EXPECT_EQ(t, w.type) << c;
        }
        EXPECT_EQ(channels, w.channels) << name;
        EXPECT_EQ(p.width, w.width) << name;
    }

    // Pixels as a download normalizes them (16 samples numbered 0..15).
    const Part &rgba = parts.at("rgba");
    // Index 5 is column 1 of row 1 in a 4-pixel-wide image. The mean of the sample numbers 0 to 15
    // is 7.5.
    EXPECT_EQ(rgba.channels.at("R")[5], 7.5f);
    EXPECT_EQ(rgba.channels.at("G")[5], 5.0f);
    EXPECT_EQ(rgba.channels.at("R")[0], 0.0f) << "weight-0 pixel";
    // Cryptomatte ids survive exactly; coverages are averaged.
    const Part &layer = parts.at("crypto_mat01");
    // Ids are compared as bits, since an arbitrary 32-bit pattern may be a NaN as a float and then
    // would not equal even itself.
    EXPECT_EQ(std::bit_cast<uint32_t>(layer.channels.at("crypto_mat01.R")[6]), std::bit_cast<uint32_t>(CryptoId(6)));
    EXPECT_EQ(layer.channels.at("crypto_mat01.G")[6], 0.5f);
    EXPECT_EQ(std::bit_cast<uint32_t>(layer.channels.at("crypto_mat01.B")[6]), std::bit_cast<uint32_t>(CryptoId(6)));
    EXPECT_EQ(layer.channels.at("crypto_mat01.A")[6], 0.25f) << "the second coverage is kept";
    // Motion vector at twice the size: s = 4, m = 16 / 4; z = w / m.
    const Part &motion = parts.at("motion_vector");
    EXPECT_EQ(motion.channels.at("motion_vector.R")[3], 2.0f);
    EXPECT_EQ(motion.channels.at("motion_vector.B")[3], 8.0f / 4.0f);

    for (const Imf::Header *header : headers) {
        EXPECT_EQ(Attribute(*header, "orvane/spp"), "16");
        EXPECT_EQ(Attribute(*header, "orvane/frame"), "12.500000");
        EXPECT_EQ(Attribute(*header, "cryptomatte/00000001/name"), "CryptoMaterial");
        EXPECT_EQ(Attribute(*header, "cryptomatte/00000001/conversion"), "uint32_to_float32");
        EXPECT_EQ(Attribute(*header, "cryptomatte/00000001/hash"), "MurmurHash3_32");
        EXPECT_EQ(Attribute(*header, "cryptomatte/00000001/manifest"), core.GetScene()->GetMaterialManifest());
        // The material entry keeps the number 1 although it is the only one written, so the number
        // does not depend on which others are present.
        EXPECT_EQ(Attribute(*header, "cryptomatte/00000000/name"), "<missing>") << "no \"crypto_prim\" requested";
    }

    // The export leaves the sums alone: sampling goes on from them.
    core.Sample(16, 32);
    ASSERT_TRUE(core.ExportExr(path, {}));
    Imf::MultiPartInputFile again(path.c_str());
    std::vector<const Imf::Header *> h2;
    // After 32 samples the mean of 0 to 31 is 15.5. Had the first export normalized the
    // accumulated sums in place, the later samples would have been added to an average and this
    // value would be off.
    EXPECT_EQ(ReadParts(path, &h2, again).at("rgba").channels.at("R")[5], 15.5f);
}

TEST(ExrPlaneRules, ChannelsAndPixelTypes) {
    ExrExportConfig config;
    // The entry for "crypto_prim00" must lose against the rule for cryptomatte planes, which
    // expects type 2 below; planes without an entry get 1.
    config.pixelTypes = {{"depth", 2}, {"crypto_prim00", 1}};
    const struct {
        AOV aov;
        bool exported;
        int channels;
        int type;
    } rows[] = {
        {{.name = "beauty"}, true, 4, 1},
        {{.name = "depth"}, true, 1, 2},
        {{.name = "roughness"}, true, 1, 1},
        {{.name = "beauty_var", .statistic = 1}, true, 1, 1},
        {{.name = "beauty_var_aux"}, false, 3, 1},
        {{.name = "crypto_prim00", .isCryptomatte = true}, true, 4, 2},
        {{.name = "albedo"}, true, 3, 1},
        {{.name = "aux"}, true, 3, 1},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(IsExportedAOV(r.aov), r.exported) << r.aov.name;
        EXPECT_EQ(ExrChannelCount(r.aov), r.channels) << r.aov.name;
        EXPECT_EQ(ExrPixelType(r.aov, config), r.type) << r.aov.name;
    }
}

} // namespace
} // namespace orvane::test
