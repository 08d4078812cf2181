// Native instances whose material bindings UsdShade resolves by binding
// strength: a binding with bindMaterialAs = "strongerThanDescendants" on an
// instance (or on an enclosing instance of a nested one) wins over the
// prototype's own binding, a weaker one does not, and a prototype without a
// binding of its own takes the nearest instance's. Each instance, a quad in
// a row under a white dome, shows the colour of the material UsdImaging's
// scene indices resolve for it.

#include "Support/EndToEndScene.h"
#include "Support/HydraSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

// A diffuse material of the colour.
std::string Look(const std::string &name, const char *color) {
    return "    def Material \"" + name + "\"\n    {\n"
           "        token outputs:surface.connect = </Looks/" + name + "/s.outputs:surface>\n"
           "        def Shader \"s\"\n        {\n"
           "            uniform token info:id = \"UsdPreviewSurface\"\n"
           "            color3f inputs:diffuseColor = " + color + "\n"
           "            token outputs:surface\n        }\n    }\n";
}

// An instanceable prim referencing `source`, bound to /Looks/<look> (none
// when empty) with the binding strength given (the default when null),
// moved to x.
std::string Instance(const std::string &name, const std::string &source, float x, const std::string &look,
                     const char *strength) {
    std::string text = "def Xform \"" + name + "\" (\n    instanceable = true\n    prepend references = <" + source + ">\n";
    if (!look.empty()) text += "    prepend apiSchemas = [\"MaterialBindingAPI\"]\n";
    text += ")\n{\n";
    if (!look.empty()) {
        text += "    rel material:binding = </Looks/" + look + ">";
        if (strength) text += std::string(" (\n        bindMaterialAs = \"") + strength + "\"\n    )";
        text += "\n";
    }
    text += "    double3 xformOp:translate = (" + std::to_string(x) + ", 0, 0)\n"
            "    uniform token[] xformOpOrder = [\"xformOp:translate\"]\n}\n";
    return text;
}

// A quad of side 0.8 facing +z, bound to /Looks/<look> when one is named.
std::string QuadSource(const std::string &name, const std::string &look) {
    std::string text = "class Xform \"" + name + "\"\n{\n    def Mesh \"mesh\"";
    if (!look.empty()) text += " (\n        prepend apiSchemas = [\"MaterialBindingAPI\"]\n    )";
    text += "\n    {\n"
            "        int[] faceVertexCounts = [4]\n        int[] faceVertexIndices = [0, 1, 2, 3]\n"
            "        point3f[] points = [(-0.4, -0.4, 0), (0.4, -0.4, 0), (0.4, 0.4, 0), (-0.4, 0.4, 0)]\n";
    if (!look.empty()) text += "        rel material:binding = </Looks/" + look + ">\n";
    return text + "    }\n}\n";
}

enum Colour { grey, red, green, blue, unclear };
constexpr const char *kColourNames[] = {"grey", "red", "green", "blue", "unclear"};

struct Placed {
    const char *what;
    std::string prim;
    Colour expected;
};

// The instances along x = -3 to 3, each with the colour UsdShade resolves
// for it.
std::vector<Placed> Row() {
    return {
        {"stronger binding over the prototype's", Instance("A", "/Grey", -3, "Red", "strongerThanDescendants"), red},
        {"another stronger binding", Instance("B", "/Grey", -2, "Blue", "strongerThanDescendants"), blue},
        {"a weaker binding under the prototype's", Instance("C", "/Grey", -1, "Red", nullptr), grey},
        {"no binding", Instance("D", "/Grey", 0, "", nullptr), grey},
        {"a stronger outer binding over a stronger inner one", Instance("E", "/Pair", 1, "Blue", "strongerThanDescendants"),
         blue},
        {"a weaker outer binding under a stronger inner one", Instance("F", "/Pair", 2, "Red", nullptr), green},
        {"an outer binding over a prototype without one", Instance("G", "/BarePair", 3, "Red", nullptr), red},
    };
}

std::string Stage(const std::vector<Placed> &row) {
    std::string s = "#usda 1.0\n(\n    upAxis = \"Y\"\n)\n";
    s += "def Scope \"Looks\"\n{\n" + Look("Grey", "(0.5, 0.5, 0.5)") + Look("Red", "(0.8, 0.05, 0.05)") +
         Look("Green", "(0.05, 0.8, 0.05)") + Look("Blue", "(0.05, 0.05, 0.8)") + "}\n";
    s += QuadSource("Grey", "Grey") + QuadSource("Bare", "");
    // Nested instances: a prototype holding an instance of the grey quad
    // bound green with the stronger strength, and one holding an instance
    // of the bare quad without a binding.
    s += "class Xform \"Pair\"\n{\n" + Instance("inner", "/Grey", 0.0f, "Green", "strongerThanDescendants") + "}\n";
    s += "class Xform \"BarePair\"\n{\n" + Instance("inner", "/Bare", 0.0f, "", nullptr) + "}\n";
    for (const Placed &p : row) s += p.prim;
    s += "def DomeLight \"sky\"\n{\n    float inputs:intensity = 1\n}\n";
    // 16 pixels per unit at the row, 10 units away.
    s += "def Camera \"camera\"\n{\n    float focalLength = 10\n    float horizontalAperture = 8\n"
         "    float verticalAperture = 8\n    float2 clippingRange = (0.01, 1000)\n"
         "    double3 xformOp:translate = (0, 0, 10)\n    uniform token[] xformOpOrder = [\"xformOp:translate\"]\n}\n";
    return s;
}

Colour Classify(const compute::float4 &c) {
    const float top = std::max({c.x, c.y, c.z}), least = std::min({c.x, c.y, c.z});
    if (!(top > 0.0f)) return unclear;
    if (least > 0.8f * top) return grey;
    if (c.x == top && c.y < top / 4.0f && c.z < top / 4.0f) return red;
    if (c.y == top && c.x < top / 4.0f && c.z < top / 4.0f) return green;
    if (c.z == top && c.x < top / 4.0f && c.y < top / 4.0f) return blue;
    return unclear;
}

class InstanceMaterials : public HydraPopulationTest {};

TEST_P(InstanceMaterials, EachInstanceShowsTheMaterialItsBindingsResolveTo) {
    const std::vector<Placed> row = Row();
    HydraSession session(StageFromText(Stage(row)), GetParam());
    hydra_scene::UseReferenceSettings(session);
    constexpr int kSize = 128;
    const std::vector<compute::float4> picture = session.Render(kSize, kSize);
    ASSERT_EQ(picture.size(), size_t(kSize) * kSize);
    for (size_t k = 0; k < row.size(); ++k) {
        // Instance k sits at x = k - 3: pixels about 64 + 16 (k - 3), the
        // middle 6 x 6 of its quad.
        const int cx = 64 + 16 * (int(k) - 3);
        compute::float4 sum{0.0f};
        for (int y = 61; y < 67; ++y)
            for (int x = cx - 3; x < cx + 3; ++x) sum = sum + picture[size_t(y) * kSize + size_t(x)];
        const Colour seen = Classify(sum);
        EXPECT_EQ(seen, row[k].expected) << row[k].what << ": " << kColourNames[seen] << " (" << sum.x << ", "
                                         << sum.y << ", " << sum.z << "), not " << kColourNames[row[k].expected];
    }
}

// UsdImaging's legacy scene delegate hands a prototype's prims over with the
// prototype's own bindings (and groups instances by the path of the material
// they inherit), so that neither binding strength nor an enclosing
// instance's binding can reach the delegate on that path: the scene indices
// are where UsdImaging resolves them.
INSTANTIATE_TEST_SUITE_P(Population, InstanceMaterials, ::testing::Values(usd::Population::SceneIndices),
                         PopulationName);

} // namespace
} // namespace orvane::test
