// The commands on the last render's AOV buffers: the 8-bit image read from
// the plug-in's memory, the Render View switch, and the EXR export read back
// with OpenEXR.

#include "Support/MayaPluginFixture.h"

#include "plugin/AOVCommands.h"

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfInputFile.h>
#include <OpenEXR/ImfStringAttribute.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace orvane::test {
namespace {

// Each test fills the plug-in's list of AOV buffers by hand, runs a command through the fake Maya,
// and then looks at what the command left behind: its result, the Render View, warnings or a file.
// Buffer() makes the input, with four floats per pixel all set to one value, and a test overwrites
// single values where it needs a pattern. GetAOV() turns the address a command returns as text
// back into a pointer. The image bytes and the last converted id are state shared between
// commands, so the order of calls within a test matters.
AOV_Buffer Buffer(int id, const std::string &name, uint64_t w, uint64_t h, float value) {
    AOV_Buffer b;
    b.id = id;
    b.name = name;
    b.width = w;
    b.height = h;
    b.pixels.assign(w * h * 4, value);
    return b;
}

class AOVCommands : public MayaPluginTest {
protected:
    // "kestraGetAOV" and the bytes at the address it returns.
    const uint8_t *GetAOV(int id) {
        MArgList args;
        args.addArg(id);
        EXPECT_TRUE(fakemaya::RunCommand("kestraGetAOV", args));
        // The result is an address written as hexadecimal digits without "0x", which is why it is
        // parsed in base 16. The pointer leads into memory the plug-in owns, so read it before the
        // next conversion.
        const auto &text = std::get<std::string>(fakemaya::LastResult());
        EXPECT_EQ(text.find("0x"), std::string::npos);
        return reinterpret_cast<const uint8_t *>(std::strtoull(text.c_str(), nullptr, 16));
    }
};

TEST_F(AOVCommands, GetAOVConvertsToBytesAtTheBuffersOwnSize) {
    const float values[] = {-1.0f, 0.0f, 0.5f, 1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN()};
    // Values are clamped to 0..1 and scaled by 255 with the fraction dropped: 0.5 gives 127.5 and
    // so 127. Not-a-number is expected as 255.
    const uint8_t bytes[] = {0, 0, 127, 255, 255, 255};
    AOV_Buffer b = Buffer(0, "", 3, 2, 0.0f);
    for (size_t i = 0; i < 6; ++i) b.pixels[i] = values[i];
    aovs = {b, Buffer(1, "albedo", 3, 2, 1.0f)};
    imageBuffer.clear();
    // A later "-e -sx" changes the controller's size, not the buffers'.
    imageWidth = 4000;
    imageHeight = 4000;
    const uint8_t *image = GetAOV(0);
    // 24 bytes for the 3 by 2 buffer; the controller's 4000 by 4000 would need 64 million.
    EXPECT_EQ(imageBuffer.size(), 3u * 2u * 4u);
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(image[i], bytes[i]) << values[i];

    // Changes the source after its conversion: the byte stays 0 because id 0 is still the last one
    // converted.
    aovs[0].pixels[0] = 1.0f;
    EXPECT_EQ(GetAOV(0)[0], 0) << "the same id is not converted again";
    EXPECT_EQ(GetAOV(1)[0], 255);
    EXPECT_EQ(lastAov, 1);
    // An unknown id resets the remembered id to -1, and the image is zeroed instead of keeping the
    // albedo bytes.
    const uint8_t *none = GetAOV(99);
    EXPECT_EQ(lastAov, -1);
    for (size_t i = 0; i < imageBuffer.size(); ++i) ASSERT_EQ(none[i], 0) << "an id of no buffer gives zeros";
}

TEST_F(AOVCommands, SwitchShowsTheBufferAndIgnoresUnknownIds) {
    aovs = {Buffer(0, "", 2, 2, 0.25f), Buffer(5, "albedo", 2, 2, 0.75f)};
    MArgList unknown;
    unknown.addArg(3);
    // The command succeeds even for an id without a buffer; it just never starts an image in the
    // Render View.
    ASSERT_TRUE(fakemaya::RunCommand("kestraSwitchAOV", unknown));
    EXPECT_EQ(fakemaya::RenderView().starts, 0);
    MArgList five;
    five.addArg(5);
    ASSERT_TRUE(fakemaya::RunCommand("kestraSwitchAOV", five));
    // The lookup goes by id, not position: id 5 is the second entry. The view receives the float
    // values unconverted.
    EXPECT_EQ(fakemaya::RenderView().pixels, aovs[1].pixels);
}

TEST_F(AOVCommands, ExportWritesLayersMetadataAndSettingsTopRowFirst) {
    MObject g = Globals();
    fakemaya::SetInt(g, "dataFormat", 1); // half channels, but not for cryptomatte
    fakemaya::SetBool(g, "b1", true);
    fakemaya::SetInt(g, "i1", -3);
    fakemaya::SetFloat(g, "f1", 0.5f);
    fakemaya::SetString(g, "s1", "abc");
    fakemaya::SetDouble(g, "d1", 2.0);
    fakemaya::SetEnum(g, "e1", 1);
    fakemaya::AnswerPython("import kestra_common_tab", std::monostate{});
    // The double, the enum and the name without an attribute are listed on purpose: the settings
    // string below has none of them.
    fakemaya::AnswerPython("kestra_common_tab.attributesNames",
                           std::vector<std::string>{"b1", "i1", "f1", "s1", "d1", "e1", "absent"});

    // Width and height differ so that swapping them would show.
    const uint64_t w = 3, h = 4;
    AOV_Buffer beauty = Buffer(0, "", w, h, 0.0f);
    for (uint64_t y = h / 2; y < h; ++y) // the upper half in the core's rows (row 0 at the bottom)
        for (uint64_t i = 0; i < w * 4; ++i) beauty.pixels[y * w * 4 + i] = 1.0f;
    // Half floats near 1 are about 0.001 apart, so this value would come back as exactly 1 if the
    // layer were stored as half.
    AOV_Buffer prim = Buffer(2, "crypto_prim", w, h, 1.0f + 1e-6f);
    prim.cryptoName = "crypto_prim";
    prim.manifest = R"({"quad":"1a2b3c4d"})";
    AOV_Buffer mat = Buffer(3, "crypto_mat", w, h, 2.0f);
    mat.cryptoName = "crypto_mat";
    mat.manifest = "{}";
    aovs = {beauty, Buffer(1, "albedo", w, h, 0.5f), prim, mat};

    const std::string path = files.Path("out.exr");
    MArgList args;
    args.addArg(MString(path));
    ASSERT_TRUE(fakemaya::RunCommand("kestraExportExr", args));
    EXPECT_TRUE(fakemaya::WarningLines().empty());

    Imf::InputFile file(path.c_str());
    const Imf::Header &header = file.header();
    const auto attribute = [&](const std::string &key) {
        const auto *a = header.findTypedAttribute<Imf::StringAttribute>(key);
        return a ? a->value() : std::string("<missing>");
    };
    EXPECT_EQ(attribute("render_settings"), "b1:true,i1:-3,f1:0.5,s1:abc,");
    // The key holds the buffer's id padded to eight digits, here id 2.
    EXPECT_EQ(attribute("cryptomatte/00000002/name"), "crypto_prim");
    EXPECT_EQ(attribute("cryptomatte/00000002/conversion"), "uint32_to_float32");
    EXPECT_EQ(attribute("cryptomatte/00000002/hash"), "MurmurHash3_32");
    EXPECT_EQ(attribute("cryptomatte/00000002/manifest"), prim.manifest);
    EXPECT_EQ(attribute("cryptomatte/00000003/name"), "crypto_mat");
    // Albedo has no cryptoName, so no cryptomatte entry may be written for it.
    EXPECT_EQ(attribute("cryptomatte/00000001/name"), "<missing>");
    EXPECT_EQ(header.channels().findChannel("R")->type, Imf::HALF);
    EXPECT_EQ(header.channels().findChannel("albedo.R")->type, Imf::HALF);
    EXPECT_EQ(header.channels().findChannel("crypto_prim.R")->type, Imf::FLOAT);
    EXPECT_EQ(header.channels().findChannel("crypto_mat.A")->type, Imf::FLOAT);

    std::vector<float> red(w * h), prims(w * h);
    Imf::FrameBuffer frame;
    // Asking for FLOAT makes OpenEXR widen the half channel while reading. The strides are 4 bytes
    // per pixel and 12 per row of three.
    frame.insert("R", Imf::Slice(Imf::FLOAT, reinterpret_cast<char *>(red.data()), sizeof(float), sizeof(float) * w));
    frame.insert("crypto_prim.R",
                 Imf::Slice(Imf::FLOAT, reinterpret_cast<char *>(prims.data()), sizeof(float), sizeof(float) * w));
    file.setFrameBuffer(frame);
    // The last row is inclusive, so four rows are read as 0 to 3.
    file.readPixels(0, static_cast<int>(h) - 1);
    EXPECT_EQ(red[0], 1.0f) << "the bright upper half is at the top of the file";
    // Index 9 is the first pixel of the last row, which was row 0 and dark in the buffer.
    EXPECT_EQ(red[(h - 1) * w], 0.0f);
    EXPECT_EQ(prims[0], 1.0f + 1e-6f) << "a cryptomatte layer keeps its exact value";
}

TEST_F(AOVCommands, ExportReportsAFailedWriteAndNothingWithoutBuffers) {
    MArgList args;
    args.addArg(MString(files.Path("missing/folder/out.exr")));
    // Without buffers the bad path is never tried, so the same arguments give no warning now and
    // exactly one after a buffer is added.
    aovs.clear();
    ASSERT_TRUE(fakemaya::RunCommand("kestraExportExr", args));
    EXPECT_TRUE(fakemaya::WarningLines().empty()) << "no buffers: nothing to write";
    aovs = {Buffer(0, "", 2, 2, 0.5f)};
    // A failed write does not fail the command; the warning naming the path is the only sign of
    // it.
    ASSERT_TRUE(fakemaya::RunCommand("kestraExportExr", args));
    ASSERT_EQ(fakemaya::WarningLines().size(), 1u);
    EXPECT_NE(fakemaya::WarningLines()[0].find("missing/folder/out.exr"), std::string::npos);
}

TEST_F(AOVCommands, ProgressAndBuildInfo) {
    ASSERT_TRUE(fakemaya::RunCommand("kestraRenderProgress"));
    // No render has run in this test, so progress is expected to be zero.
    EXPECT_EQ(std::get<double>(fakemaya::LastResult()), 0.0);
    ASSERT_TRUE(fakemaya::RunCommand("kestraBuildInfo"));
    EXPECT_EQ(std::get<std::string>(fakemaya::LastResult()), RenderCore::BuildInfo());
    ASSERT_TRUE(fakemaya::RunCommand("orvaneFlushCache"));
}

} // namespace
} // namespace orvane::test
