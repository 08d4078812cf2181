// Primvars of instanced prims as UsdImaging resolves them, on both of its
// paths: every instance of a prototype shows the displayColor its prototype
// authors; per-instance values (primvars:* of a point instancer's instance
// interpolation, a native instance root's own primvar, single or array)
// override it for their instance (of meshes and point sets alike);
// point-instancer prototypes kept under an invisible scope draw; an instance primvar of the wrong length is left out
// with a warning. Three quads (or spheres) in a row under a white dome of
// radiance 1, each read over its middle: a diffuse quad or sphere lit by
// the whole dome reads its albedo.

#include "Support/HydraSession.h"
#include "Support/PreviewStages.h"

#include "Internal/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace orvane::test {
namespace {

using preview::ExpectReads;
using preview::Measure;

// The quads' centres along x (the camera sees x in [-1.6, 1.6] on z = 0).
constexpr std::array<double, 3> kX{-1.1, 0.0, 1.1};

const compute::float3 kRed{0.8f, 0.1f, 0.1f}, kGreen{0.1f, 0.7f, 0.2f}, kBlue{0.1f, 0.2f, 0.8f},
    kSand{0.7f, 0.6f, 0.3f}, kGrey{0.5f, 0.5f, 0.5f};

std::string Colour(const compute::float3 &c) { return preview::Vec(c.x, c.y, c.z); }

// A quad of side 0.6 about the origin, in z = 0, with `extra` inside it.
std::string QuadMesh(const std::string &name, const std::string &extra) {
    return "def Mesh \"" + name + "\"\n{\n    int[] faceVertexCounts = [4]\n    int[] faceVertexIndices = [0, 1, 2, 3]\n"
           "    point3f[] points = [(-0.3, -0.3, 0), (0.3, -0.3, 0), (0.3, 0.3, 0), (-0.3, 0.3, 0)]\n" +
           extra + "}\n";
}

std::string ConstantColour(const compute::float3 &c) {
    return "    color3f[] primvars:displayColor = [" + Colour(c) + "]\n";
}

// A point instancer of the quads at kX: prototype protoIndices[i] at kX[i];
// the prototypes under a scope of `scope` text, the instancer with `extra`.
std::string PointInstancer(const std::array<int, 3> &protoIndices, const std::string &prototypes,
                           const std::string &scope, const std::string &extra, int prototypeCount = 1) {
    std::string rel;
    for (int p = 0; p < prototypeCount; ++p) rel += std::string(p ? ", " : "") + "</World/pi/Protos/p" + std::to_string(p) + ">";
    return "def PointInstancer \"pi\"\n{\n    rel prototypes = [" + rel + "]\n    int[] protoIndices = [" +
           std::to_string(protoIndices[0]) + ", " + std::to_string(protoIndices[1]) + ", " +
           std::to_string(protoIndices[2]) + "]\n    point3f[] positions = [(" + std::to_string(kX[0]) + ", 0, 0), (" +
           std::to_string(kX[1]) + ", 0, 0), (" + std::to_string(kX[2]) + ", 0, 0)]\n" + extra +
           "    def Scope \"Protos\"\n    {\n" + scope + prototypes + "    }\n}\n";
}

// Per-instance colours of a point instancer.
std::string InstanceColours(const std::string &values) {
    return "    color3f[] primvars:displayColor = [" + values + "] (\n        interpolation = \"vertex\"\n    )\n";
}

// Native instances of /Proto (a quad) at kX, instance i with roots[i]
// inside its definition.
std::string NativeInstances(const std::string &prototypeExtra, const std::array<std::string, 3> &roots) {
    std::string text = "class Xform \"Proto\"\n{\n" + QuadMesh("mesh", prototypeExtra) + "}\n";
    for (size_t i = 0; i < 3; ++i)
        text += "def Xform \"I" + std::to_string(i) + "\" (\n    instanceable = true\n    prepend references = </World/Proto>\n)\n{\n" +
                roots[i] + "    double3 xformOp:translate = (" + std::to_string(kX[i]) +
                ", 0, 0)\n    uniform token[] xformOpOrder = [\"xformOp:translate\"]\n}\n";
    return text;
}

struct Case {
    const char *what;
    std::string prims;
    std::array<compute::float3, 3> expected;
    const char *warning = nullptr; // a text the log must hold
    double half = 0.2;             // the measured square's half side about each instance
    double slack = 0.002;
};

std::vector<Case> Cases() {
    const std::string redPrototype = QuadMesh("p0", ConstantColour(kRed));
    return {
        {"a point instancer's instances read their prototype's colour",
         PointInstancer({0, 0, 0}, redPrototype, "", ""), {kRed, kRed, kRed}},
        {"per-instance colours of a point instancer override the prototype's",
         PointInstancer({0, 0, 0}, redPrototype, "", InstanceColours(Colour(kGreen) + ", " + Colour(kBlue) + ", " + Colour(kSand))),
         {kGreen, kBlue, kSand}},
        {"per-instance colours follow the instance each placement of two prototypes is",
         PointInstancer({1, 0, 1}, redPrototype + QuadMesh("p1", ConstantColour(kGrey)), "",
                        InstanceColours(Colour(kGreen) + ", " + Colour(kBlue) + ", " + Colour(kSand)), 2),
         {kGreen, kBlue, kSand}},
        {"per-instance colours reach a point set's instances too",
         PointInstancer({0, 0, 0},
                        "def Points \"p0\"\n{\n    point3f[] points = [(0, 0, 0)]\n    float[] widths = [0.3]\n" +
                            ConstantColour(kRed) + "}\n",
                        "", InstanceColours(Colour(kGreen) + ", " + Colour(kBlue) + ", " + Colour(kSand))),
         // Read over the spheres' middles (of radius 0.15): four pixels,
         // whose spread estimates the error poorly (two of eleven runs
         // read 1.1 % off at nine of its standard errors), hence the slack.
         {kGreen, kBlue, kSand}, nullptr, 0.07, 0.015},
        {"prototypes under an invisible scope draw", PointInstancer({0, 0, 0}, redPrototype, "        token visibility = \"invisible\"\n", ""),
         {kRed, kRed, kRed}},
        {"an instance colour array of the wrong length is left out",
         PointInstancer({0, 0, 0}, redPrototype, "", InstanceColours(Colour(kGreen) + ", " + Colour(kBlue))),
         {kRed, kRed, kRed}, "holds 2 values for 3 instances"},
        {"native instances read their prototype's colour", NativeInstances(ConstantColour(kRed), {"", "", ""}),
         {kRed, kRed, kRed}},
        {"a native instance root's single colour overrides the prototype's",
         NativeInstances(ConstantColour(kRed), {"", "", "    color3f primvars:displayColor = " + Colour(kBlue) + "\n"}),
         {kRed, kRed, kBlue}},
        {"a native instance root's colour array overrides the prototype's",
         NativeInstances(ConstantColour(kRed), {"", ConstantColour(kGreen), ""}), {kRed, kGreen, kRed}},
        {"instance roots colour a prototype without a colour of its own",
         NativeInstances("", {ConstantColour(kSand), "", ConstantColour(kBlue)}), {kSand, kGrey, kBlue}},
    };
}

class InstancePrimvars : public HydraPopulationTest {};

TEST_P(InstancePrimvars, EachInstanceReadsItsResolvedColour) {
    for (const Case &c : Cases()) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        const std::vector<compute::float4> picture = preview::Render(preview::Stage(preview::Dome() + c.prims), GetParam());
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE("instance at x = " + std::to_string(kX[i]));
            ExpectReads(Measure(picture, hydra_scene::cameraZ, kX[i] - c.half, kX[i] + c.half, -c.half, c.half),
                        c.expected[i], c.slack);
        }
        if (c.warning) {
            EXPECT_NE(log.Text().find(c.warning), std::string::npos) << log.Text();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Population, InstancePrimvars,
                         ::testing::Values(usd::Population::SceneIndices, usd::Population::LegacyDelegate),
                         PopulationName);

} // namespace
} // namespace orvane::test
