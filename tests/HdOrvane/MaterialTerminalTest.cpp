// What a material's network gives beyond its surface shader's own values,
// through real Hydra on both of UsdImaging's paths:
// - interface inputs: a shader input connected to an input of its Material
//   reads the value USD resolves for it (UsdShadeInput's value-producing
//   attribute: the material's value, or a referencing material's override
//   of it), seen as the colour of an emissive quad in the dark;
// - outputs:displacement: a displacement shader (ND_displacement_float) of
//   height h and scale s moves a subdivided plane along its normal by s h,
//   seen in the position AOV;
// - outputs:volume: the renderer's volume shader (orv:standard_volume) on a
//   Volume prim's material sets its extinction: a box of uniform density 1
//   and thickness L in front of a uniform dome of radiance 1 passes
//   exp(-density_scale L) of it where it does not scatter (albedo 0), and
//   all of it where it scatters without loss (albedo 1, a furnace).

#include "Support/DensityGrids.h"
#include "Support/HydraSession.h"
#include "Support/PreviewStages.h"
#include "Support/SphereStages.h"

#include "Internal/Support/TempFolder.h"
#include "Internal/RenderSettingNames.h"

#include <openvdb/openvdb.h>

#include <pxr/base/gf/vec3f.h>
#include <pxr/usd/usdShade/input.h>
#include <pxr/usd/usdShade/shader.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

using namespace preview;

// The quad of the end-to-end view, [-1, 1]^2 at z = 0, bound to `material`.
std::string BoundQuad(const std::string &material, const std::string &extra = {}) {
    QuadSpec q;
    q.material = material;
    q.extra = extra;
    return Quad(q);
}

// ---- interface inputs ------------------------------------------------------

// A material /World/<name> whose preview surface emits its interface input
// "glow" (and reflects nothing), the surface's own emissiveColor authored too.
std::string GlowMaterial(const std::string &name, const std::string &glow) {
    return "def Material \"" + name + "\"\n{\n    color3f inputs:glow = " + glow + "\n"
           "    token outputs:surface.connect = </World/" + name + "/surface.outputs:surface>\n" +
           Shader("surface", "UsdPreviewSurface",
                  Lambert("        color3f inputs:diffuseColor = (0, 0, 0)\n"
                          "        color3f inputs:emissiveColor = (1, 0, 1)\n"
                          "        color3f inputs:emissiveColor.connect = </World/" + name + ".inputs:glow>\n") +
                      "        token outputs:surface\n") +
           "}\n";
}

struct InterfaceCase {
    const char *what;
    std::string prims;
    std::string bound; // the material the quad is bound to
};

std::vector<InterfaceCase> InterfaceCases() {
    const std::string base = GlowMaterial("base", "(0.2, 0.6, 0.9)");
    return {
        {"the material's value", base, "base"},
        {"a referencing material's override",
         base + "def Material \"variant\" (\n    prepend references = </World/base>\n)\n{\n"
                "    color3f inputs:glow = (0.7, 0.3, 0.1)\n}\n",
         "variant"},
        {"a specialising material without an override",
         base + "def Material \"plain\" (\n    prepend references = </World/base>\n)\n{\n}\n", "plain"},
    };
}

class MaterialInterface : public HydraPopulationTest {};

TEST_P(MaterialInterface, AConnectedShaderInputReadsTheInterfaceValue) {
    for (const InterfaceCase &c : InterfaceCases()) {
        SCOPED_TRACE(c.what);
        HydraSession session(StageFromText(Stage(c.prims + BoundQuad(c.bound))), GetParam());
        UseRenderSettings(session, 4);
        // What USD resolves the shader's input to.
        const PXR_NS::UsdShadeShader shader(
            session.Stage()->GetPrimAtPath(PXR_NS::SdfPath("/World/" + c.bound + "/surface")));
        ASSERT_TRUE(shader);
        const PXR_NS::UsdShadeAttributeVector producers =
            shader.GetInput(PXR_NS::TfToken("emissiveColor")).GetValueProducingAttributes();
        ASSERT_EQ(producers.size(), 1u);
        PXR_NS::GfVec3f value;
        ASSERT_TRUE(producers[0].Get(&value));
        const Region r = Measure(session.Render(hydra_scene::size, hydra_scene::size), hydra_scene::cameraZ, -0.8,
                                 0.8, -0.8, 0.8);
        ExpectReads(r, {value[0], value[1], value[2]}, 1e-4);
        std::printf("statistic: %s: (%.4f, %.4f, %.4f), USD resolves (%.4f, %.4f, %.4f)\n", c.what, r.mean.x,
                    r.mean.y, r.mean.z, value[0], value[1], value[2]);
    }
}

INSTANTIATE_TEST_SUITE_P(Population, MaterialInterface,
                         ::testing::Values(usd::Population::SceneIndices, usd::Population::LegacyDelegate),
                         PopulationName);

// ---- displacement ----------------------------------------------------------

// A material of a grey lambert surface and, when `height` is given, a
// displacement of that height and `scale`: read from a float image of that
// one value by a texture, as a pattern would feed it, or authored on the
// displacement shader itself.
std::string DisplacedMaterial(const std::string &height, const std::string &scale, bool fed) {
    static const TempFolder folder;
    std::string text = "def Material \"look\"\n{\n"
                       "    token outputs:surface.connect = </World/look/surface.outputs:surface>\n";
    if (!height.empty()) {
        text += "    token outputs:displacement.connect = </World/look/displace.outputs:out>\n";
        if (fed) {
            const float h = std::stof(height);
            const std::string image = WriteFloatImage(folder, "height" + height + ".exr", 1,
                                                      [h](uint32_t, uint32_t) { return std::vector<float>{h}; });
            text += Shader("height", "UsdUVTexture",
                           "        asset inputs:file = @" + image + "@\n"
                           "        token inputs:sourceColorSpace = \"raw\"\n        float outputs:r\n");
        }
        text += Shader("displace", "ND_displacement_float",
                       (fed ? std::string("        float inputs:displacement.connect = </World/look/height.outputs:r>\n")
                            : "        float inputs:displacement = " + height + "\n") +
                           "        float inputs:scale = " + scale + "\n        token outputs:out\n");
    }
    return text + Shader("surface", "UsdPreviewSurface", Lambert() + "        token outputs:surface\n") + "}\n";
}

class MaterialTerminals : public HydraPopulationTest {};

TEST_P(MaterialTerminals, ADisplacementShaderMovesTheSurfaceAlongItsNormal) {
    struct Case {
        const char *what;
        std::string height, scale;
        bool fed;
        double offset;
    } cases[] = {
        {"no displacement", "", "", false, 0.0},
        {"height 0.3 at scale 0.5, read from a texture", "0.3", "0.5", true, 0.15},
        {"height -0.4 at scale 1, read from a texture", "-0.4", "1", true, -0.4},
        {"height 0.2 at scale 1 on the displacement shader itself", "0.2", "1", false, 0.2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A bilinear subdivision surface: its refinement stays the flat quad,
        // which the displacement then moves.
        const std::string stage =
            Stage(SunStraightDown() + DisplacedMaterial(c.height, c.scale, c.fed) +
                  BoundQuad("look", "    uniform token subdivisionScheme = \"bilinear\"\n"));
        HydraSession session(StageFromText(stage), GetParam());
        UseRenderSettings(session, 1);
        PXR_NS::HdRenderBuffer &position = session.Prepare(hydra_scene::size, hydra_scene::size, "position");
        session.Render(hydra_scene::size, hydra_scene::size);
        const std::vector<compute::float4> p = HydraSession::Pixels(position);
        // The pixels well inside the quad wherever it moved.
        double z = 0.0;
        int n = 0;
        for (int py = 24; py < 40; ++py)
            for (int px = 24; px < 40; ++px, ++n) z += p[size_t(py) * hydra_scene::size + px].z;
        z /= n;
        EXPECT_NEAR(z, c.offset, 1e-4);
        std::printf("statistic: %s: the surface at z = %.5f, expected %.5f\n", c.what, z, c.offset);
    }
}

// ---- volumes ---------------------------------------------------------------

// A box of kVoxels^3 voxels of kVoxel, density 1 in each, about the origin,
// written once per program as the grid "density" of a VDB file.
constexpr int kVoxels = 16;
constexpr double kVoxel = 0.05;
constexpr double kThickness = kVoxels * kVoxel;

const std::string &UniformDensityFile() {
    static const TempFolder folder;
    static const std::string path = [] {
        const std::string file = folder.Path("uniform.vdb");
        WriteDensityGrid(file, kVoxel, openvdb::Vec3d(-0.5 * (kVoxels - 1) * kVoxel), {kVoxels, kVoxels, kVoxels},
                         [](int, int, int) { return 1.0f; });
        return file;
    }();
    return path;
}

// The volume bound to a material of the renderer's volume shader, and a
// quad out of view (the renderer draws nothing of a stage without a mesh,
// not even the dome).
std::string VolumeStage(double densityScale, double albedo) {
    const std::string material =
        "def Material \"fog\"\n{\n    token outputs:volume.connect = </World/fog/volume.outputs:volume>\n" +
        Shader("volume", "orv:standard_volume",
               "        float inputs:density_scale = " + Num(densityScale) + "\n"
               "        color3f inputs:albedo = " + Vec(albedo, albedo, albedo) + "\n        token outputs:volume\n") +
        "}\n";
    QuadSpec aside;
    aside.name = "aside";
    aside.x0 = 5, aside.x1 = 6;
    return sphere::Around(material + Quad(aside) +
                          "def Volume \"box\" (\n    prepend apiSchemas = [\"MaterialBindingAPI\"]\n)\n{\n"
                          "    rel field:density = </World/box/density>\n"
                          "    rel material:binding = </World/fog>\n"
                          "    def OpenVDBAsset \"density\"\n    {\n"
                          "        asset filePath = @" + UniformDensityFile() + "@\n"
                          "        token fieldName = \"density\"\n    }\n}\n");
}

// 512 samples a pixel over the box's middle (some 400 pixels): four
// standard errors stay below 0.7 % of what is transmitted, so that a loss
// of 1 % fails (the closed form is exact: no allowance beyond the noise).
// Paths as deep as the scattering needs (64 bounces; the core's default of
// 3 would end the furnace's paths early).
TEST_P(MaterialTerminals, AVolumeShaderSetsTheExtinctionOfItsVolume) {
    struct Case {
        const char *what;
        double densityScale, albedo;
        double transmitted; // of the dome, through the box
    } cases[] = {
        {"density scale 0: nothing in the way", 0.0, 0.0, 1.0},
        {"absorbing, density scale 0.5", 0.5, 0.0, std::exp(-0.5 * kThickness)},
        {"scattering without loss, density scale 2", 2.0, 1.0, 1.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        HydraSession session(StageFromText(VolumeStage(c.densityScale, c.albedo)), GetParam());
        UseRenderSettings(session, 512);
        SetRenderSetting(session.Core().GetRenderSettingInterface(), "depth", "64");
        const std::vector<compute::float4> picture = session.Render(sphere::kSize, sphere::kSize);
        // The box's middle, where every ray crosses it face to face.
        double sum = 0.0, squares = 0.0;
        int n = 0;
        for (int py = 0; py < sphere::kSize; ++py)
            for (int px = 0; px < sphere::kSize; ++px) {
                if (std::fabs(sphere::Coordinate(px + 0.5)) > 0.35 || std::fabs(sphere::Coordinate(py + 0.5)) > 0.35)
                    continue;
                const double v = picture[size_t(py) * sphere::kSize + px].y;
                sum += v;
                squares += v * v;
                ++n;
            }
        const double mean = sum / n, error = std::sqrt(std::max(0.0, squares / n - mean * mean) / (n - 1));
        EXPECT_NEAR(mean, c.transmitted, 4.0 * error + 1e-4) << "+- " << error;
        EXPECT_LT(4.0 * error, 0.007 * c.transmitted) << "too noisy to show 1 %";
        std::printf("statistic: %s: %.5f (+- %.5f), expected %.5f\n", c.what, mean, error, c.transmitted);
    }
}

INSTANTIATE_TEST_SUITE_P(Population, MaterialTerminals,
                         ::testing::Values(usd::Population::SceneIndices, usd::Population::LegacyDelegate),
                         PopulationName);

} // namespace
} // namespace orvane::test
