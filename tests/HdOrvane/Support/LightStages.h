#pragma once
// Stages of one UsdLux light over a ground, for the tests that read what a
// light gives a surface: the light prim, a Z-up stage whose camera looks
// straight down at a tiny patch of the ground (so that the picture is what
// that one point of the ground sends up), the settings such pictures are
// rendered with, their means and standard errors, and the closed-form
// irradiances of the lights' shapes at a point of the ground.

#include "HydraSession.h"

#include "Support/Concat.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace orvane::test::lights {

using Rgb = std::array<double, 3>;

constexpr double pi = 3.14159265358979323846;
// The lambert ground's albedo.
constexpr double albedo = 0.5;
// The pictures' width and height in pixels.
constexpr uint32_t film = 16;

inline std::string Vec(double x, double y, double z) { return Tuple(x, y, z); }

// A light prim of `type` named "light" with `inputs` (attribute lines),
// moved to `at` and turned by `rotate` (degrees about X, Y, Z).
inline std::string LightPrim(const std::string &type, const std::string &inputs,
                             const std::array<double, 3> &at = {0, 0, 0}, const std::array<double, 3> &rotate = {0, 0, 0},
                             const std::string &schemas = {}) {
    std::string text = "def " + type + " \"light\"";
    if (!schemas.empty()) text += " (\n    prepend apiSchemas = [" + schemas + "]\n)";
    return text + "\n{\n" + inputs + "    double3 xformOp:translate = " + Vec(at[0], at[1], at[2]) +
           "\n    float3 xformOp:rotateXYZ = " + Vec(rotate[0], rotate[1], rotate[2]) +
           "\n    uniform token[] xformOpOrder = [\"xformOp:translate\", \"xformOp:rotateXYZ\"]\n}\n";
}

// The ground's surface shaders (info:id and inputs): a lambert of `albedo`
// (the core's standard surface without its specular layer), and a smooth
// white metal, a mirror that reflects what lies straight above the point.
inline std::string LambertGround() {
    return "        uniform token info:id = \"arnold:standard_surface\"\n"
           "        float inputs:base = 1\n"
           "        color3f inputs:base_color = " + Vec(albedo, albedo, albedo) + "\n"
           "        float inputs:specular = 0\n";
}
inline std::string MirrorGround() {
    return "        uniform token info:id = \"UsdPreviewSurface\"\n"
           "        float inputs:metallic = 1\n"
           "        color3f inputs:diffuseColor = (1, 1, 1)\n"
           "        float inputs:roughness = 0\n";
}

// A Z-up stage: a ground at z = 0 facing +z of the surface `ground`,
// `light`, and a camera at height 3 above (x, y) looking straight down, its
// film 0.003 wide on the ground.
inline std::string Stage(const std::string &light, double x, double y, const std::string &ground = LambertGround()) {
    return "#usda 1.0\n(\n    upAxis = \"Z\"\n    metersPerUnit = 1\n)\ndef Xform \"World\"\n{\n"
           "def Mesh \"ground\" (\n    prepend apiSchemas = [\"MaterialBindingAPI\"]\n)\n{\n"
           "    int[] faceVertexCounts = [4]\n    int[] faceVertexIndices = [0, 1, 2, 3]\n"
           "    point3f[] points = [(-50, -50, 0), (50, -50, 0), (50, 50, 0), (-50, 50, 0)]\n"
           "    rel material:binding = </World/ground_look>\n}\n"
           "def Material \"ground_look\"\n{\n"
           "    token outputs:surface.connect = </World/ground_look/surface.outputs:surface>\n"
           "    def Shader \"surface\"\n    {\n" + ground +
           "        token outputs:surface\n    }\n}\n" +
           light +
           "def Camera \"camera\"\n{\n"
           "    float focalLength = 1000\n    float horizontalAperture = 1\n    float verticalAperture = 1\n"
           "    float2 clippingRange = (0.01, 1000)\n"
           "    double3 xformOp:translate = " + Vec(x, y, 3) + "\n"
           "    uniform token[] xformOpOrder = [\"xformOp:translate\"]\n}\n}\n";
}

// The mean of a rendered picture's channels and the standard error of
// each, from the spread of its pixels.
struct Reading {
    Rgb mean{}, error{};
};

// The settings every picture here is rendered with: no pixel filter and no
// clamps, 2^samples samples a pixel.
inline void Configure(HydraSession &session, int samples,
                      const std::vector<std::pair<const char *, bool>> &settings = {}) {
    session.Setting("filterType", PXR_NS::VtValue(0));
    session.Setting("directClamp", PXR_NS::VtValue(0.0f));
    session.Setting("indirectClamp", PXR_NS::VtValue(0.0f));
    session.Setting("sampleCount", PXR_NS::VtValue(samples));
    for (const auto &[key, value] : settings) session.Setting(key, PXR_NS::VtValue(value));
}

inline Reading Read(const std::vector<compute::float4> &pixels) {
    Reading r;
    for (int c = 0; c < 3; ++c) {
        double sum = 0.0, squares = 0.0;
        for (const compute::float4 &p : pixels) {
            sum += p[c];
            squares += double(p[c]) * p[c];
        }
        const double n = double(pixels.size());
        r.mean[c] = sum / n;
        r.error[c] = std::sqrt(std::max(0.0, squares / n - r.mean[c] * r.mean[c]) / (n - 1.0));
    }
    return r;
}

inline Reading Render(const std::string &stage, usd::Population population, int samples,
                      const std::vector<std::pair<const char *, bool>> &settings = {}) {
    HydraSession session(StageFromText(stage), population);
    Configure(session, samples, settings);
    return Read(session.Render(film, film));
}

// The solid angle of a disc of full angular diameter `degrees`, and the
// irradiance at normal incidence from such a disc of radiance 1 (its
// projected solid angle, pi sin^2 of the half-angle).
inline double DiscSolidAngle(double degrees) { return 2.0 * pi * (1.0 - std::cos(degrees * pi / 360.0)); }
inline double DiscIrradiance(double degrees) {
    const double s = std::sin(degrees * pi / 360.0);
    return pi * s * s;
}

// Irradiance at a point on the axis of a rectangle of radiance 1, w x h, at
// distance d: four times the corner's (the parallel-rectangle form factor,
// times pi).
inline double RectIrradiance(double w, double h, double d) {
    const double a = 0.5 * w / d, b = 0.5 * h / d;
    const double sa = std::sqrt(1.0 + a * a), sb = std::sqrt(1.0 + b * b);
    return 4.0 * 0.5 * (a / sa * std::atan(b / sa) + b / sb * std::atan(a / sb));
}

// Irradiance from a sphere of radiance 1, radius r, its centre at distance d
// straight above the point.
inline double SphereIrradiance(double r, double d) { return pi * r * r / (d * d); }

} // namespace orvane::test::lights
