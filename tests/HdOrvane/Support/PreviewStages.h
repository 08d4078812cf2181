#pragma once
// Small stages of USD's preview shading nodes for the tests that render
// them through UsdImaging and the delegate: quads, materials of
// UsdPreviewSurface, UsdUVTexture and UsdPrimvarReader_* shaders, lights,
// textures written for the test, and the picture's means over a region of
// the scene with their standard errors. The camera is the end-to-end
// scene's (EndToEndScene.h): at z = 4 looking down -z, 64 x 64 pixels over
// 0.8 of the distance, so 20 pixels per unit on the plane z = 0.

#include "EndToEndScene.h"
#include "HydraSession.h"

#include "Internal/Support/TempFolder.h"
#include "Support/Concat.h"

#include <pixkit/Image.h>

#include <pxr/usd/usd/stage.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace orvane::test::preview {

inline std::string Num(double v) { return std::to_string(v); }
inline std::string Vec(double x, double y, double z) { return Concat("(", Num(x), ", ", Num(y), ", ", Num(z), ")"); }

// A stage of /World holding `prims` and the camera.
inline std::string Stage(const std::string &prims) {
    return "#usda 1.0\n(\n    upAxis = \"Y\"\n)\ndef Xform \"World\"\n{\n" + prims + hydra_scene::CameraText() + "}\n";
}

// A uniform white dome of radiance 1.
inline std::string Dome() { return "def DomeLight \"dome\"\n{\n    float inputs:intensity = 1\n}\n"; }

// A light straight down -z.
inline std::string SunStraightDown() {
    return "def DistantLight \"sun\"\n{\n    float inputs:intensity = 1\n}\n";
}

// A quad over [x0, x1] x [y0, y1] at height z, facing +z (or -z when
// `down`), st running over [s0, s1] x [t0, t1] from its lower-left corner
// (its texture coordinates named `stName`, none when that is empty), bound
// to `material` when named, with `extra` inside its definition.
struct QuadSpec {
    std::string name = "quad";
    double x0 = -1, x1 = 1, y0 = -1, y1 = 1, z = 0;
    bool down = false;
    double s0 = 0, s1 = 1, t0 = 0, t1 = 1;
    std::string material{};
    std::string extra{};
    std::string stName = "st";
};

// A quad's texture coordinates `name` of `type`, running over [s0, s1] x
// [t0, t1] from its lower-left corner (the corners in Quad's order): per
// vertex, or when `indexed` per face corner (of a quad facing +z) through
// indices into the four values stored in another order.
inline std::string QuadTexCoords(const std::string &name, double s0, double s1, double t0, double t1,
                                 bool indexed = false, const std::string &type = "texCoord2f") {
    const double corners[4][2] = {{s0, t0}, {s1, t0}, {s1, t1}, {s0, t1}};
    // Corner k's value at position order[k] of the stored values.
    constexpr int order[4] = {2, 0, 3, 1};
    std::string values[4];
    for (int k = 0; k < 4; ++k)
        values[indexed ? order[k] : k] = Concat("(", Num(corners[k][0]), ", ", Num(corners[k][1]), ")");
    std::string text = "    " + type + "[] primvars:" + name + " = [" + values[0] + ", " + values[1] + ", " +
                       values[2] + ", " + values[3] + "] (\n        interpolation = \"" +
                       (indexed ? "faceVarying" : "vertex") + "\"\n    )\n";
    if (indexed)
        text += "    int[] primvars:" + name + ":indices = [" + std::to_string(order[0]) + ", " +
                std::to_string(order[1]) + ", " + std::to_string(order[2]) + ", " + std::to_string(order[3]) + "]\n";
    return text;
}

inline std::string Quad(const QuadSpec &q) {
    std::string text = "def Mesh \"" + q.name + "\"";
    if (!q.material.empty()) text += " (\n    prepend apiSchemas = [\"MaterialBindingAPI\"]\n)";
    text += "\n{\n    int[] faceVertexCounts = [4]\n";
    text += q.down ? "    int[] faceVertexIndices = [0, 3, 2, 1]\n" : "    int[] faceVertexIndices = [0, 1, 2, 3]\n";
    text += "    point3f[] points = [" + Vec(q.x0, q.y0, q.z) + ", " + Vec(q.x1, q.y0, q.z) + ", " +
            Vec(q.x1, q.y1, q.z) + ", " + Vec(q.x0, q.y1, q.z) + "]\n";
    if (!q.stName.empty()) text += QuadTexCoords(q.stName, q.s0, q.s1, q.t0, q.t1);
    if (!q.material.empty()) text += "    rel material:binding = </World/" + q.material + ">\n";
    return text + q.extra + "}\n";
}

// A shader prim of `id` with `body` (its inputs and outputs).
inline std::string Shader(const std::string &name, const std::string &id, const std::string &body) {
    return "    def Shader \"" + name + "\"\n    {\n        uniform token info:id = \"" + id + "\"\n" + body + "    }\n";
}

// A material /World/<name> whose surface is the UsdPreviewSurface "surface"
// of `surfaceInputs`, with the shaders `more` beside it.
inline std::string Material(const std::string &name, const std::string &surfaceInputs, const std::string &more = {}) {
    return "def Material \"" + name + "\"\n{\n    token outputs:surface.connect = </World/" + name +
           "/surface.outputs:surface>\n" +
           Shader("surface", "UsdPreviewSurface", surfaceInputs + "        token outputs:surface\n") + more + "}\n";
}

// An input connected to an output of a shader of the material.
inline std::string Connect(const std::string &type, const std::string &input, const std::string &material,
                           const std::string &shader, const std::string &output) {
    return "        " + type + " inputs:" + input + ".connect = </World/" + material + "/" + shader + ".outputs:" +
           output + ">\n";
}

// A diffuse surface only: the specular workflow with its default specular
// colour of black leaves no specular layer.
inline std::string Lambert(const std::string &more = {}) {
    return "        int inputs:useSpecularWorkflow = 1\n" + more;
}

// A `size` x `size` image (8 x 8 unless said) of `channels` channels of 8
// bits whose texel (x, y) (y from the file's first row) is texel(x, y) (the
// first `channels` values used), written once into `folder`.
inline std::string WriteImage(const TempFolder &folder, const std::string &file, uint32_t channels,
                              const std::function<std::vector<uint8_t>(uint32_t, uint32_t)> &texel,
                              uint32_t size = 8) {
    image::RawImageData data;
    data.width = data.height = size;
    data.fileChannels = channels;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) {
            const std::vector<uint8_t> v = texel(x, y);
            for (uint32_t c = 0; c < channels; ++c) data.pixels.push_back(v[c]);
        }
    const std::string path = folder.Path(file);
    EXPECT_TRUE(image::SaveImage(path, data, channels, 1u)) << path;
    return path;
}

// The same of floats (an EXR or another float format, by the file's name).
inline std::string WriteFloatImage(const TempFolder &folder, const std::string &file, uint32_t channels,
                                   const std::function<std::vector<float>(uint32_t, uint32_t)> &texel) {
    image::RawImageData data;
    data.width = data.height = 8;
    data.fileChannels = channels;
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) {
            const std::vector<float> v = texel(x, y);
            const auto *bytes = reinterpret_cast<const uint8_t *>(v.data());
            data.pixels.insert(data.pixels.end(), bytes, bytes + channels * sizeof(float));
        }
    const std::string path = folder.Path(file);
    EXPECT_TRUE(image::SaveImage(path, data, channels, uint32_t(sizeof(float)))) << path;
    return path;
}

// Per channel: the mean of a set of pixels and its standard error from
// their spread.
struct Region {
    compute::float3 mean{0.0f};
    compute::float3 error{0.0f};
};

// The pixels whose centres see the plane at distance `distance` from the
// camera within [x0, x1] x [y0, y1] (scene units about the view's axis).
inline Region Measure(const std::vector<compute::float4> &picture, double distance, double x0, double x1, double y0,
                      double y1) {
    const int size = hydra_scene::size;
    const double unit = size / (hydra_scene::aperture * distance); // pixels per scene unit
    double sum[3] = {0, 0, 0}, sum2[3] = {0, 0, 0};
    int n = 0;
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            const double x = (px + 0.5 - size / 2) / unit, y = (py + 0.5 - size / 2) / unit;
            if (x < x0 || x > x1 || y < y0 || y > y1) continue;
            const compute::float4 &p = picture[size_t(py) * size + size_t(px)];
            for (int k = 0; k < 3; ++k) {
                sum[k] += p[k];
                sum2[k] += double(p[k]) * p[k];
            }
            ++n;
        }
    Region r;
    EXPECT_GT(n, 1) << "no pixels in the region";
    if (n < 2) return r;
    for (int k = 0; k < 3; ++k) {
        const double mean = sum[k] / n;
        r.mean[k] = float(mean);
        r.error[k] = float(std::sqrt(std::max(0.0, sum2[k] / n - mean * mean) / (n - 1)));
    }
    return r;
}

// The region's mean per channel within 4 standard errors (widened by
// `slack`, for what the figure itself leaves open) of `expected`.
inline void ExpectReads(const Region &region, const compute::float3 &expected, double slack = 0.0) {
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(region.mean[k], expected[k], 4.0 * region.error[k] + slack)
            << "channel " << k << ": " << region.mean[k] << " +- " << region.error[k] << ", expected " << expected[k];
}

// The stage rendered by the delegate at 64 samples a pixel (the end-to-end
// scene's settings), through the integrator of that number.
inline std::vector<compute::float4> Render(const std::string &stage, usd::Population population, int integrator = 0) {
    HydraSession session(StageFromText(stage), population);
    hydra_scene::UseReferenceSettings(session);
    session.Setting("integrator", PXR_NS::VtValue(integrator));
    return session.Render(hydra_scene::size, hydra_scene::size);
}

// The stage of the file (a layer or a package) rendered by the delegate with
// the end-to-end scene's settings, at `samples` a pixel when given (flat
// colours under no light need few): opened from the file, so that its
// assets are found as the file's own are.
inline std::vector<compute::float4> RenderFile(const std::string &file, usd::Population population,
                                               int samples = 0) {
    const PXR_NS::UsdStageRefPtr stage = PXR_NS::UsdStage::Open(file);
    EXPECT_TRUE(stage) << file;
    if (!stage) return {};
    HydraSession session(stage, population);
    hydra_scene::UseReferenceSettings(session);
    if (samples > 0) session.Setting("sampleCount", PXR_NS::VtValue(samples));
    return session.Render(hydra_scene::size, hydra_scene::size);
}

} // namespace orvane::test::preview
