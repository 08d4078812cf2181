// Textures inside a package: a ".usdz" file written here with USD's own
// package writer, its root layer naming its members by relative paths
// ("textures/a.png", which USD resolves to "pkg.usdz[textures/a.png]"). The
// delegate reads each member through USD's asset resolver and the core
// decodes the bytes as it decodes a file, with the same rules. Checked by
// what a user sees, against the definitions: under a white dome of radiance
// 1 a diffuse quad reads its albedo (a furnace), so a quad textured with an
// image of two halves reads each half's texel colours, in the colour space
// USD reads the file in (an 8-bit image left to the file is sRGB, a float
// one raw), for PNG, JPEG, TGA, EXR and HDR members; a missing member gives
// the texture's fallback with the warning a missing file gives. A dome's
// packaged image is its radiance; a rect light's packaged texture
// multiplies its light by the texel; a packaged IES profile shapes a point
// light by the profile's value in each direction.

#include "Support/PreviewStages.h"

#include "Internal/Support/LogCapture.h"
#include "Internal/Support/TempFolder.h"

#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usd/zipFile.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

PXR_NAMESPACE_USING_DIRECTIVE

namespace orvane::test {
namespace {

using namespace preview;

constexpr double pi = 3.14159265358979323846;

double SrgbToLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

// A package of the stage text (its root layer) and the files, each under
// its name in the package, written with USD's package writer.
std::string WritePackage(const TempFolder &folder, const std::string &name, const std::string &stage,
                         const std::vector<std::pair<std::string, std::string>> &members) {
    UsdZipFileWriter writer = UsdZipFileWriter::CreateNew(folder.Path(name));
    EXPECT_FALSE(writer.AddFile(folder.Write(name + ".usda", stage), "stage.usda").empty());
    for (const auto &[file, inPackage] : members) EXPECT_FALSE(writer.AddFile(file, inPackage).empty()) << file;
    EXPECT_TRUE(writer.Save());
    return folder.Path(name);
}

// ---- textures of materials --------------------------------------------------------------

using Rgb8 = std::array<uint8_t, 3>;
using RgbF = std::array<float, 3>;
constexpr Rgb8 kLeft8{200, 60, 30}, kRight8{40, 120, 220};
// Exact in the shared exponent of an HDR file too.
constexpr RgbF kLeftF{0.75f, 0.5f, 0.25f}, kRightF{0.25f, 0.5f, 0.75f};

// A member's image: the left half of its columns one colour, the right
// half the other, and what each half reads as a diffuse colour.
struct Member {
    const char *what;
    std::string file;   // in the package, under "textures/"
    std::string space;  // the UsdUVTexture's sourceColorSpace; empty leaves it to the file
    compute::float3 left, right;
    double slack = 0.002; // 8-bit texels (and JPEG's coding, for it) leave this open
};

compute::float3 Raw(const Rgb8 &c) { return {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f}; }
compute::float3 Decoded(const Rgb8 &c) {
    return {float(SrgbToLinear(c[0] / 255.0)), float(SrgbToLinear(c[1] / 255.0)), float(SrgbToLinear(c[2] / 255.0))};
}
compute::float3 Float3(const RgbF &c) { return {c[0], c[1], c[2]}; }

// Quad k of the grid: 0.9 wide, three to a row, two rows.
double CentreX(int k) { return (k % 3) - 1.0; }
double CentreY(int k) { return k < 3 ? 0.5 : -0.5; }

std::string TexturedLook(const std::string &name, const std::string &file, const std::string &inputs) {
    return Material(name, Lambert(Connect("color3f", "diffuseColor", name, "texture", "rgb")),
                    Shader("texture", "UsdUVTexture",
                           "        asset inputs:file = @" + file + "@\n" + inputs +
                               Connect("float2", "st", name, "reader", "result") + "        float3 outputs:rgb\n") +
                        Shader("reader", "UsdPrimvarReader_float2",
                               "        string inputs:varname = \"st\"\n        float2 outputs:result\n"));
}

class PackagedTextures : public HydraPopulationTest {};

TEST_P(PackagedTextures, APackagedTextureReadsItsTexelColours) {
    TempFolder folder;
    const auto halves8 = [](uint32_t x, uint32_t) {
        const Rgb8 &c = x < 16 ? kLeft8 : kRight8;
        return std::vector<uint8_t>{c[0], c[1], c[2]};
    };
    const auto halvesF = [](uint32_t x, uint32_t) {
        const RgbF &c = x < 4 ? kLeftF : kRightF;
        return std::vector<float>{c[0], c[1], c[2]};
    };
    // 32 texels wide, so that JPEG's 16-texel blocks each hold one colour.
    const std::vector<Member> members = {
        {"an 8-bit PNG left to the file: sRGB", WriteImage(folder, "a.png", 3, halves8, 32), "", Decoded(kLeft8),
         Decoded(kRight8)},
        {"a JPEG, raw", WriteImage(folder, "a.jpg", 3, halves8, 32), "raw", Raw(kLeft8), Raw(kRight8), 0.01},
        {"a TGA, raw", WriteImage(folder, "a.tga", 3, halves8, 32), "raw", Raw(kLeft8), Raw(kRight8)},
        {"an EXR left to the file: raw", WriteFloatImage(folder, "a.exr", 3, halvesF), "", Float3(kLeftF),
         Float3(kRightF)},
        {"an HDR left to the file: raw", WriteFloatImage(folder, "a.hdr", 3, halvesF), "", Float3(kLeftF),
         Float3(kRightF)},
    };
    std::string prims = Dome();
    std::vector<std::pair<std::string, std::string>> files;
    for (size_t k = 0; k < members.size(); ++k) {
        const Member &m = members[k];
        const std::string name = "look" + std::to_string(k);
        const std::string member = "textures/" + std::filesystem::path(m.file).filename().string();
        files.push_back({m.file, member});
        const std::string space = m.space.empty() ? "" : "        token inputs:sourceColorSpace = \"" + m.space + "\"\n";
        prims += TexturedLook(name, member, space);
        const double x = CentreX(int(k)), y = CentreY(int(k));
        prims += Quad({.name = "quad" + std::to_string(k), .x0 = x - 0.45, .x1 = x + 0.45, .y0 = y - 0.45,
                       .y1 = y + 0.45, .material = name});
    }
    // The sixth names a member the package does not hold: its fallback.
    const double x = CentreX(5), y = CentreY(5);
    prims += TexturedLook("lost", "textures/missing.png", "        float4 inputs:fallback = (0.3, 0.6, 0.9, 1)\n");
    prims += Quad({.name = "lostQuad", .x0 = x - 0.45, .x1 = x + 0.45, .y0 = y - 0.45, .y1 = y + 0.45, .material = "lost"});

    LogCapture log;
    const std::string package = WritePackage(folder, "pkg.usdz", Stage(prims), files);
    const std::vector<compute::float4> picture = RenderFile(package, GetParam());
    for (size_t k = 0; k < members.size(); ++k) {
        const Member &m = members[k];
        SCOPED_TRACE(m.what);
        const double cx = CentreX(int(k)), cy = CentreY(int(k));
        ExpectReads(Measure(picture, hydra_scene::cameraZ, cx - 0.4, cx - 0.1, cy - 0.4, cy + 0.4), m.left, m.slack);
        ExpectReads(Measure(picture, hydra_scene::cameraZ, cx + 0.1, cx + 0.4, cy - 0.4, cy + 0.4), m.right, m.slack);
    }
    ExpectReads(Measure(picture, hydra_scene::cameraZ, x - 0.4, x + 0.4, y - 0.4, y + 0.4), {0.3f, 0.6f, 0.9f});
    // USD resolves no path for a member that is not there: the warning
    // names the path as authored, as for a file that is not there.
    const std::string lost = "the texture file \"textures/missing.png\"";
    EXPECT_NE(log.Text().find(lost), std::string::npos) << log.Text();
    EXPECT_EQ(log.Text().find("[textures/a."), std::string::npos) << "no member that is there is warned about\n"
                                                                   << log.Text();
}

// ---- textures and profiles of lights ----------------------------------------------------

// A white diffuse quad over [-0.8, 0.8]^2 facing the camera, and the region
// read (a pixel in from its edges).
std::string WhiteQuad() {
    return Quad({.x0 = -0.8, .x1 = 0.8, .y0 = -0.8, .y1 = 0.8, .material = "white"}) +
           Material("white", Lambert("        color3f inputs:diffuseColor = (1, 1, 1)\n"));
}
Region ReadQuad(const std::vector<compute::float4> &picture) {
    return Measure(picture, hydra_scene::cameraZ, -0.75, 0.75, -0.75, 0.75);
}

// A light prim with `inputs`, at height `z` over the quad, facing it.
std::string LightAbove(const std::string &type, const std::string &inputs, double z) {
    return "def " + type + " \"light\"\n{\n" + inputs + "    double3 xformOp:translate = (0, 0, " + Num(z) +
           ")\n    uniform token[] xformOpOrder = [\"xformOp:translate\"]\n}\n";
}

// The ratio of two readings per channel, and whether it is `expected`
// within 4 standard errors of the ratio (from both readings' errors) and
// `slack`.
void ExpectRatio(const Region &over, const Region &under, const compute::float3 &expected, double slack) {
    for (int c = 0; c < 3; ++c) {
        const double ratio = double(over.mean[c]) / under.mean[c];
        const double relative = std::hypot(over.error[c] / over.mean[c], under.error[c] / under.mean[c]);
        EXPECT_NEAR(ratio, expected[c], 4.0 * ratio * relative + slack)
            << "channel " << c << ": " << over.mean[c] << " over " << under.mean[c];
    }
}

// An IES profile with one horizontal angle falling linearly from 900
// candela on the axis to 0 straight up: 1 - theta / 180 of its maximum,
// whose mean over the sphere is 1/2.
std::string FallingProfile(const TempFolder &folder) {
    std::string text = "IESNA:LM-63-2002\n[TEST] packaged\nTILT=NONE\n1 1000 1 19 1 1 2 0 0 0\n1 1 100\n";
    for (int k = 0; k <= 18; ++k) text += std::to_string(10 * k) + (k < 18 ? " " : "\n");
    text += "0\n";
    for (int k = 0; k <= 18; ++k) text += std::to_string(900.0 * (1.0 - k / 18.0)) + (k < 18 ? " " : "\n");
    return folder.Write("falling.ies", text);
}

TEST_P(PackagedTextures, PackagedLightTexturesAndProfilesShapeTheirLights) {
    TempFolder folder;
    const std::string sky = WriteFloatImage(folder, "sky.exr", 3, [](uint32_t, uint32_t) {
        return std::vector<float>{0.5f, 0.25f, 0.75f};
    });
    const std::string grey = WriteImage(folder, "grey.png", 3, [](uint32_t, uint32_t) {
        return std::vector<uint8_t>{128, 128, 128};
    });
    const std::string tint = WriteFloatImage(folder, "tint.exr", 3, [](uint32_t, uint32_t) {
        return std::vector<float>{0.25f, 0.5f, 1.0f};
    });
    const std::string profile = FallingProfile(folder);
    const std::vector<std::pair<std::string, std::string>> files = {
        {sky, "lights/sky.exr"}, {grey, "lights/grey.png"}, {tint, "lights/tint.exr"}, {profile, "lights/falling.ies"}};
    int count = 0;
    const auto render = [&](const std::string &prims) {
        return ReadQuad(RenderFile(
            WritePackage(folder, "lights" + std::to_string(count++) + ".usdz", Stage(prims + WhiteQuad()), files),
            GetParam()));
    };

    // A dome of a packaged image is that image's radiance: a float one raw,
    // an 8-bit one sRGB, as for a file.
    {
        SCOPED_TRACE("dome of a packaged float image");
        ExpectReads(render(LightAbove("DomeLight", "    asset inputs:texture:file = @lights/sky.exr@\n", 0)),
                    {0.5f, 0.25f, 0.75f}, 0.002);
    }
    {
        SCOPED_TRACE("dome of a packaged 8-bit grey image");
        ExpectReads(render(LightAbove("DomeLight", "    asset inputs:texture:file = @lights/grey.png@\n", 0)),
                    compute::float3{float(SrgbToLinear(128.0 / 255.0))}, 0.002);
    }

    // A rect light's texture multiplies its light by the texel.
    const std::string rect = "    float inputs:width = 1\n    float inputs:height = 1\n    float inputs:intensity = 4\n";
    {
        SCOPED_TRACE("rect light of a packaged texture");
        const Region textured =
            render(LightAbove("RectLight", rect + "    asset inputs:texture:file = @lights/tint.exr@\n", 1));
        const Region plain = render(LightAbove("RectLight", rect, 1));
        ExpectRatio(textured, plain, {0.25f, 0.5f, 1.0f}, 0.005);
    }

    // A point light of a packaged profile, normalized: at each point of the
    // quad the profile's value at the angle theta off the light's axis over
    // its mean, 2 (1 - theta / 180); over the region read, that weighed by
    // the unshaped light's irradiance, cos^3 theta (a box filter of a pixel
    // reads each pixel's centre to well within the bound).
    const double h = 1.0;
    const std::string point = "    bool inputs:treatAsPoint = 1\n    float inputs:radius = 0.01\n"
                              "    float inputs:intensity = 2000\n";
    {
        SCOPED_TRACE("point light of a packaged profile");
        const Region profiled = render(LightAbove(
            "SphereLight", point + "    asset inputs:shaping:ies:file = @lights/falling.ies@\n"
                                   "    bool inputs:shaping:ies:normalize = 1\n", h));
        const Region plain = render(LightAbove("SphereLight", point, h));
        const int size = hydra_scene::size;
        const double unit = size / (hydra_scene::aperture * hydra_scene::cameraZ);
        double weighed = 0.0, weights = 0.0;
        for (int py = 0; py < size; ++py)
            for (int px = 0; px < size; ++px) {
                const double x = (px + 0.5 - size / 2) / unit, y = (py + 0.5 - size / 2) / unit;
                if (std::fabs(x) > 0.75 || std::fabs(y) > 0.75) continue;
                const double theta = std::atan(std::hypot(x, y) / h);
                const double irradiance = std::pow(std::cos(theta), 3.0);
                weighed += irradiance * 2.0 * (1.0 - theta * 180.0 / pi / 180.0);
                weights += irradiance;
            }
        ExpectRatio(profiled, plain, compute::float3{float(weighed / weights)}, 0.01);
    }
}

INSTANTIATE_TEST_SUITE_P(BothPaths, PackagedTextures,
                         ::testing::Values(usd::Population::SceneIndices, usd::Population::LegacyDelegate),
                         PopulationName);

} // namespace
} // namespace orvane::test
