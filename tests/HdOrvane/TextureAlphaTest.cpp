// The alpha of a UsdUVTexture as opacity, by the file's channel format: a
// black quad whose opacity is the texture's `outputs:a`, before a visible
// white dome of radiance 1, lets 1 - alpha of the dome through. Each texture
// is white with alpha 0.25 or 0, written here by
// OpenImageIO as an 8-bit PNG, a 16-bit PNG, a half-float EXR and a float
// EXR, 8 x 8 texels so that they are block-compressed as renders compress
// them. The alpha a file holds reads as its value: v / 255 of an 8-bit
// channel and v / 65535 of a 16-bit one, exactly, so an alpha of 0 lets the
// whole dome through, beside colour channels of 255 too (which an 8-bit
// block once could not hold beside an alpha of 0, and read 1/255 instead).

#include "Support/PreviewStages.h"

#include <OpenImageIO/imageio.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

using namespace preview;

struct TextureFormat {
    const char *name; // for the messages
    const char *extension;
    OIIO::TypeDesc::BASETYPE channel;
    // The value a file of this format holds for `v`: the nearest step of
    // an 8- or 16-bit channel, v itself for half (0.25 and 0 are halves)
    // and float.
    double Stored(double v) const {
        if (channel == OIIO::TypeDesc::UINT8) return std::round(v * 255.0) / 255.0;
        if (channel == OIIO::TypeDesc::UINT16) return std::round(v * 65535.0) / 65535.0;
        return v;
    }
};

const TextureFormat formats[] = {
    {"8-bit PNG", ".png", OIIO::TypeDesc::UINT8},
    {"16-bit PNG", ".png", OIIO::TypeDesc::UINT16},
    {"half-float EXR", ".exr", OIIO::TypeDesc::HALF},
    {"float EXR", ".exr", OIIO::TypeDesc::FLOAT},
};

// An 8 x 8 RGBA image of white and `alpha`, in the channel format
// given, written by OpenImageIO into `folder`.
std::string WriteConstantImage(const TempFolder &folder, const TextureFormat &format, double alpha) {
    const std::string path = folder.Path(std::string("a") + std::to_string(int(alpha * 100)) + "_" +
                                         OIIO::TypeDesc(format.channel).c_str() + format.extension);
    OIIO::ImageSpec spec(8, 8, 4, format.channel);
    spec.attribute("oiio:UnassociatedAlpha", 1); // straight colour, as texture files hold it
    const float texel[4] = {1.0f, 1.0f, 1.0f, float(alpha)};
    std::vector<float> pixels;
    for (int i = 0; i < 64; ++i) pixels.insert(pixels.end(), texel, texel + 4);
    const std::unique_ptr<OIIO::ImageOutput> out = OIIO::ImageOutput::create(path);
    EXPECT_TRUE(out && out->open(path, spec) && out->write_image(OIIO::TypeDesc::FLOAT, pixels.data()) &&
                out->close())
        << path << ": " << (out ? out->geterror() : OIIO::geterror());
    const std::unique_ptr<OIIO::ImageInput> in = OIIO::ImageInput::open(path);
    EXPECT_TRUE(in && in->spec().format == OIIO::TypeDesc(format.channel) && in->spec().nchannels == 4)
        << path << " is not the format asked for";
    return path;
}

// The black quad at z = 0.5 whose opacity is the texture's alpha, before the
// dome.
std::string AlphaStage(const std::string &texture) {
    return Stage(Quad({.name = "cutout", .z = 0.5, .material = "cut"}) + Dome() +
                 Material("cut",
                          Lambert("        color3f inputs:diffuseColor = (0, 0, 0)\n") +
                              Connect("float", "opacity", "cut", "alpha", "a"),
                          Shader("alpha", "UsdUVTexture",
                                 "        asset inputs:file = @" + texture + "@\n"
                                 "        token inputs:sourceColorSpace = \"raw\"\n"
                                 "        float outputs:a\n")));
}

class TextureAlpha : public HydraPopulationTest {};

// The quad reads 1 - alpha under the mega-kernel, the wavefront path tracer
// and GI caching. Some 1,700 pixels of 64 samples: an alpha of 0.25 is read
// to 4 standard errors, 0.0053, so a loss of 1 % (0.0075) shows; an alpha of
// 0 lets every sample through, so the quad reads 1 but for rounding, where
// an alpha of 1/255 would read 0.9961, 20 standard errors away.
TEST_P(TextureAlpha, AFilesAlphaReadsItsValueInEveryFormat) {
    const TempFolder folder;
    for (const double alpha : {0.25, 0.0})
        for (const TextureFormat &format : formats) {
            const std::string stage = AlphaStage(WriteConstantImage(folder, format, alpha));
            for (const int integrator : {0, 1, 4}) {
                SCOPED_TRACE(std::string(format.name) + ", alpha " + Num(alpha) + ", integrator " +
                             std::to_string(integrator));
                const Region region =
                    Measure(Render(stage, GetParam(), integrator), hydra_scene::cameraZ - 0.5, -0.9, 0.9, -0.9, 0.9);
                ExpectReads(region, compute::float3{float(1.0 - format.Stored(alpha))}, alpha > 0.0 ? 0.0 : 1e-5);
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Population, TextureAlpha, ::testing::Values(usd::Population::SceneIndices), PopulationName);

} // namespace
} // namespace orvane::test
