// A dome light's latitude-longitude image as UsdLux's DomeLight defines it:
// +Y up in the light's space (the image's top row at latitude +pi/2), the
// image's left edge at longitude +pi and its right edge at -pi, longitude 0
// along +Z and pi/2 along +X; DomeLight_1 turns that pole to its poleAxis
// ("scene": the stage's up axis, so that on a Z-up stage longitude 0 points
// along -Y). The image is black but for two small patches: red about
// latitude +45 at longitude pi/2 (up and along +X in the light's space),
// blue about latitude -45 at longitude pi (down and along -Z). Six white
// quads far apart, one facing along each world axis, each seen by a camera
// of its own, catch the patches: the two quads that face a patch's direction
// (within 45 degrees) show its colour, the others neither.

#include "Support/Concat.h"
#include "Support/EndToEndScene.h"
#include "Support/HydraSession.h"
#include "Support/TexturedStage.h"

#include "Internal/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

using namespace hydra_scene;
using compute::float3;

constexpr uint32_t kWidth = 32, kHeight = 16;
constexpr std::array<uint8_t, 3> kRed{255, 0, 0}, kBlue{0, 0, 255}, kBlack{0, 0, 0};

// Texel (x, y) covers longitude pi - 2 pi (x, x + 1) / 32 and latitude
// pi / 2 - pi (y, y + 1) / 16: the red patch is columns 7 and 8 (about
// u = 1/4) of rows 3 and 4 (about latitude +45), the blue one columns 31
// and 0 (about u = 0) of rows 11 and 12 (about latitude -45).
const std::string &PatchesTexture() {
    static const TempFolder folder;
    static const std::string path = WriteTexture(
        folder, "patches.png",
        [](uint32_t x, uint32_t y) {
            if ((x == 7 || x == 8) && (y == 3 || y == 4)) return kRed;
            if ((x == 31 || x == 0) && (y == 11 || y == 12)) return kBlue;
            return kBlack;
        },
        kWidth, kHeight);
    return path;
}

// The world axes, in the order of the quads and cameras.
const float3 kAxes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
const char *const kAxisNames[6] = {"+X", "-X", "+Y", "-Y", "+Z", "-Z"};

std::string Vector(const float3 &v) { return Tuple(v.x, v.y, v.z); }

// Two unit vectors across `n` with a x b = n.
void Across(const float3 &n, float3 &a, float3 &b) {
    const float3 hint = std::fabs(n.y) > 0.5f ? float3{0, 0, 1} : float3{0, 1, 0};
    a = compute::normalize(compute::cross(hint, n));
    b = compute::cross(n, a);
}

// A 2 x 2 quad 10 units out along `n`, facing along it, and a camera 2
// units further out looking back at it (the quad fills its view).
std::string ProbeText(int k) {
    const float3 n = kAxes[k];
    float3 a, b;
    Across(n, a, b);
    const float3 c = n * 10.0f;
    const std::string name = std::string("probe") + std::to_string(k);
    std::string text = "def Mesh \"" + name + "\" (\n    prepend apiSchemas = [\"MaterialBindingAPI\"]\n)\n{\n"
                       "    int[] faceVertexCounts = [4]\n    int[] faceVertexIndices = [0, 1, 2, 3]\n"
                       "    point3f[] points = [" + Vector(c - a - b) + ", " + Vector(c + a - b) + ", " +
                       Vector(c + a + b) + ", " + Vector(c - a + b) + "]\n"
                       "    rel material:binding = </World/white>\n}\n";
    // The camera's rows: its x, y and z axes (it looks down -z) and its place.
    const float3 z = n, p = n * 12.0f;
    text += "def Camera \"camera" + std::to_string(k) + "\"\n{\n"
            "    float focalLength = 10\n    float horizontalAperture = 8\n    float verticalAperture = 8\n"
            "    float2 clippingRange = (0.01, 1000)\n"
            "    matrix4d xformOp:transform = ( (" + std::to_string(a.x) + ", " + std::to_string(a.y) + ", " +
            std::to_string(a.z) + ", 0), (" + std::to_string(b.x) + ", " + std::to_string(b.y) + ", " +
            std::to_string(b.z) + ", 0), (" + std::to_string(z.x) + ", " + std::to_string(z.y) + ", " +
            std::to_string(z.z) + ", 0), (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " +
            std::to_string(p.z) + ", 1) )\n"
            "    uniform token[] xformOpOrder = [\"xformOp:transform\"]\n}\n";
    return text;
}

struct DomeCase {
    const char *what;
    const char *upAxis;
    const char *schema;    // "DomeLight" or "DomeLight_1"
    const char *transform; // the dome's own xform ops, or none
    // The light's +X, +Y and +Z in world space.
    float3 x, y, z;
};

std::string StageOf(const DomeCase &c) {
    std::string world;
    world += "def Material \"white\"\n{\n"
             "    token outputs:surface.connect = </World/white/surface.outputs:surface>\n"
             "    def Shader \"surface\"\n    {\n"
             "        uniform token info:id = \"UsdPreviewSurface\"\n"
             "        color3f inputs:diffuseColor = (0.8, 0.8, 0.8)\n"
             "        token outputs:surface\n    }\n}\n";
    world += std::string("def ") + c.schema + " \"dome\"\n{\n"
             "    asset inputs:texture:file = @" + PatchesTexture() + "@\n"
             "    token inputs:texture:format = \"latlong\"\n" + c.transform + "}\n";
    for (int k = 0; k < 6; ++k) world += ProbeText(k);
    return std::string("#usda 1.0\n(\n    upAxis = \"") + c.upAxis + "\"\n)\ndef Xform \"World\"\n{\n" + world + "}\n";
}

// Which patch a quad facing `n` sees: one whose centre lies within 45
// degrees of n (cosine above 0.7 at the patch centre), or none.
enum Seen { nothing, red, blue, both };
constexpr const char *kSeenNames[] = {"nothing", "red", "blue", "something unclear"};

Seen Expected(const DomeCase &c, const float3 &n) {
    const auto world = [&c](const float3 &l) { return c.x * l.x + c.y * l.y + c.z * l.z; };
    const float s = std::sqrt(0.5f);
    // Latitude +45 at longitude pi/2 (+X); latitude -45 at longitude pi (-Z).
    if (compute::dot(world(float3{s, s, 0}), n) > 0.6f) return red;
    if (compute::dot(world(float3{0, -s, -s}), n) > 0.6f) return blue;
    return nothing;
}

class DomeOrientation : public HydraPopulationTest {};

TEST_P(DomeOrientation, PatchesLightTheQuadsFacingThem) {
    const DomeCase cases[] = {
        {"a DomeLight on a Y-up stage", "Y", "DomeLight", "", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        // Z-up stages turn a DomeLight's +Y up with its own transform.
        {"a DomeLight turned up on a Z-up stage", "Z", "DomeLight",
         "    float xformOp:rotateX = 90\n    uniform token[] xformOpOrder = [\"xformOp:rotateX\"]\n",
         {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        // Turned about its pole, longitude follows: +X of the light to -Z.
        {"a DomeLight turned about its pole", "Y", "DomeLight",
         "    float xformOp:rotateY = 90\n    uniform token[] xformOpOrder = [\"xformOp:rotateY\"]\n",
         {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
        {"a DomeLight_1 on a Y-up stage", "Y", "DomeLight_1", "", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        // Its pole axis "scene" on a Z-up stage: latitude +pi/2 along +Z,
        // longitude 0 along -Y.
        {"a DomeLight_1 on a Z-up stage", "Z", "DomeLight_1", "", {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    };
    for (const DomeCase &c : cases) {
        SCOPED_TRACE(c.what);
        HydraSession session(StageFromText(StageOf(c)), GetParam());
        UseReferenceSettings(session);
        std::array<compute::float4, 6> means{};
        float brightest = 0.0f;
        for (int k = 0; k < 6; ++k) {
            const std::vector<compute::float4> picture =
                session.Render(8, 8, "color", "/World/camera" + std::to_string(k));
            compute::float4 sum{0.0f};
            for (const compute::float4 &p : picture) sum = sum + p;
            means[size_t(k)] = sum * (1.0f / float(std::max<size_t>(picture.size(), 1)));
            brightest = std::max({brightest, means[size_t(k)].x, means[size_t(k)].z});
        }
        ASSERT_GT(brightest, 0.0f) << "no quad is lit";
        for (int k = 0; k < 6; ++k) {
            const compute::float4 &m = means[size_t(k)];
            // A lit quad shows its patch's channel at a third of the brightest
            // quad's at least and the other below a tenth of its own; an unlit
            // one shows both below a fifth of the brightest.
            Seen seen = nothing;
            if (m.x > brightest / 3.0f && m.z < 0.1f * m.x) seen = red;
            else if (m.z > brightest / 3.0f && m.x < 0.1f * m.z) seen = blue;
            else if (!(m.x < brightest / 5.0f && m.z < brightest / 5.0f)) seen = both;
            const Seen expected = Expected(c, kAxes[k]);
            EXPECT_EQ(seen, expected) << "the quad facing " << kAxisNames[k] << " shows (" << m.x << ", " << m.y
                                      << ", " << m.z << "): " << kSeenNames[seen] << ", not " << kSeenNames[expected];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Population, DomeOrientation,
                         ::testing::Values(usd::Population::SceneIndices, usd::Population::LegacyDelegate),
                         PopulationName);

} // namespace
} // namespace orvane::test
