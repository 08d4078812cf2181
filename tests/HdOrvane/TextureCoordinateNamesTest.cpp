// Texture coordinates read under their own names: a primvar reader reads
// the set its varname names, whatever that name is (USD's st, uv,
// Blender's UVMap, Maya's map1, any other), as a string or a token,
// authored or connected to the material's interface, given per vertex or
// indexed per face corner, with or without the texture-coordinate role; on
// a mesh of two sets each texture reads the set its reader names, and the
// points of a point set, the curves of a curves prim and the instances of a
// point instancer read theirs. Every surface here is black and emits
// what it reads, under no light, so each quarter of the picture shows
// exactly the colour of the four-colour image at the st that the named set
// gives there (or the reader's value itself, or its fallback where the prim
// has no such set). A MaterialX geompropvalue node reads its geomprop the
// same way.

#include "Support/CoverageStages.h"
#include "Support/PreviewStages.h"

#include "Internal/Support/LogCapture.h"
#include "RenderCore/Support/QuarterTexture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

using namespace preview;

// The four-colour image's colour at st (t up; red and green over blue and
// yellow, as QuartersTexture stores them from its top row).
compute::float3 QuarterColour(double s, double t) {
    if (t >= 0.5) return s < 0.5 ? compute::float3{1, 0, 0} : compute::float3{0, 1, 0};
    return s < 0.5 ? compute::float3{0, 0, 1} : compute::float3{1, 1, 0};
}

// A set of texture coordinates over the geometry at z = 0: s runs with x
// over [-1, 1] (against it when `flipped`), t with y.
struct Set {
    std::string name;
    bool flipped = false;
    bool indexed = false; // per face corner, through indices
    std::string type = "texCoord2f";

    double S(double x) const { return flipped ? (1 - x) / 2 : (x + 1) / 2; }
    static double T(double y) { return (y + 1) / 2; }
};

// A black surface /World/<name> emitting the texture read at its reader's
// value (or, when `direct`, the reader's value itself as (s, t, 0)); the
// reader's inputs `reader`, the material's own `interface`.
std::string EmittingLook(const std::string &name, const std::string &reader, bool direct = false,
                         const std::string &interface = {}) {
    const std::string emission = direct ? Connect("color3f", "emissiveColor", name, "reader", "result")
                                        : Connect("color3f", "emissiveColor", name, "texture", "rgb");
    std::string shaders = Shader("reader", "UsdPrimvarReader_float2", reader + "        float2 outputs:result\n");
    if (!direct)
        shaders += Shader("texture", "UsdUVTexture",
                          "        asset inputs:file = @" + QuartersTexture() + "@\n"
                          "        token inputs:sourceColorSpace = \"raw\"\n" +
                              Connect("float2", "st", name, "reader", "result") + "        float3 outputs:rgb\n");
    return Material(name, Lambert("        color3f inputs:diffuseColor = (0, 0, 0)\n" + emission),
                    interface + shaders);
}

// The same of MaterialX's standard surface, its image node's texture
// coordinates those of a geompropvalue node of the inputs `reader`.
std::string MaterialXEmittingLook(const std::string &name, const std::string &reader) {
    return "def Material \"" + name + "\"\n{\n    token outputs:mtlx:surface.connect = </World/" + name +
           "/surface.outputs:out>\n" +
           Shader("surface", "ND_standard_surface_surfaceshader",
                  "        float inputs:base = 0\n        float inputs:specular = 0\n        float inputs:emission = 1\n" +
                      Connect("color3f", "emission_color", name, "image", "out") + "        token outputs:out\n") +
           Shader("image", "ND_image_color3",
                  "        asset inputs:file = @" + QuartersTexture() + "@\n" +
                      Connect("float2", "texcoord", name, "reader", "out") + "        color3f outputs:out\n") +
           Shader("reader", "ND_geompropvalue_vector2", reader + "        float2 outputs:out\n") + "}\n";
}

std::string Varname(const std::string &name) { return "        string inputs:varname = \"" + name + "\"\n"; }
std::string Geomprop(const std::string &name) { return "        string inputs:geomprop = \"" + name + "\"\n"; }

// What a patch about (x, y) shows: the set's st there, through the image or
// as it stands.
compute::float3 Shows(const Set &set, double x, double y, bool direct) {
    const double s = set.S(x), t = Set::T(y);
    return direct ? compute::float3{float(s), float(t), 0.0f} : QuarterColour(s, t);
}

// Each quarter of the quad [-1, 1]^2 about its middle (+-0.15) reads what
// `expected` says of its middle.
void ExpectQuarters(const std::vector<compute::float4> &picture,
                    const std::function<compute::float3(double, double)> &expected, double half = 0.15) {
    for (const double x : {-0.5, 0.5})
        for (const double y : {-0.5, 0.5}) {
            SCOPED_TRACE("about (" + Num(x) + ", " + Num(y) + ")");
            // A flat colour of an 8-bit texel of 0 or 255, or a linear one
            // over a patch symmetric about its middle: exact but for float
            // sums.
            ExpectReads(Measure(picture, hydra_scene::cameraZ, x - half, x + half, y - half, y + half),
                        expected(x, y), 0.01);
        }
}

// A flat colour needs a few samples a pixel under the box filter.
constexpr int kExponent = 2;

struct ReaderCase {
    const char *what;
    std::vector<Set> sets; // the quad's
    std::string reader;    // the reader's varname (and fallback) as authored
    int reads;             // the set it names, -1 for none: its fallback (0.75, 0.75)
    bool direct = false;   // its value is the emission, not a texture's st
    std::string interface = {}; // the material's own inputs
    bool materialX = false;      // a MaterialX geompropvalue node of `reader` under an image node
    const char *warning = nullptr; // a text the log must hold
};

class TextureCoordinateNames : public HydraPopulationTest {};

TEST_P(TextureCoordinateNames, AReaderReadsTheSetItsVarnameNames) {
    const Set st{"st"}, flippedSt{"st", true}, flippedUVMap{"UVMap", true};
    const std::vector<ReaderCase> cases = {
        {"USD's st", {st}, Varname("st"), 0},
        {"uv", {{"uv"}}, Varname("uv"), 0},
        {"Blender's UVMap", {{"UVMap"}}, Varname("UVMap"), 0},
        {"Maya's map1", {{"map1"}}, Varname("map1"), 0},
        {"UVW, named by a token", {{"UVW"}}, "        token inputs:varname = \"UVW\"\n", 0},
        {"st_faceVarying, indexed per face corner", {{"st_faceVarying", false, true}}, Varname("st_faceVarying"), 0},
        {"a float2 set of no role", {{"UVMap", false, false, "float2"}}, Varname("UVMap"), 0},
        {"a varname connected to the material's interface", {{"map1"}},
         "        string inputs:varname.connect = </World/look.inputs:uvSet>\n", 0, false,
         "    string inputs:uvSet = \"map1\"\n"},
        {"a token varname connected to the material's interface, over st_faceVarying indexed per face corner",
         {{"st_faceVarying", false, true}},
         "        token inputs:varname.connect = </World/look.inputs:frame:stPrimvarName>\n", 0, false,
         "    token inputs:frame:stPrimvarName = \"st_faceVarying\"\n"},
        {"UVMap beside st", {st, flippedUVMap}, Varname("UVMap"), 1},
        {"st beside UVMap, after it", {flippedUVMap, st}, Varname("st"), 1},
        {"st read as a colour", {flippedSt}, Varname("st"), 0, true},
        {"UVMap beside st read as a colour", {st, flippedUVMap}, Varname("UVMap"), 1, true},
        {"a set the quad does not have: the fallback", {st},
         Varname("UVMap") + "        float2 inputs:fallback = (0.75, 0.75)\n", -1},
        {"a MaterialX geompropvalue of UVMap beside st", {st, flippedUVMap}, Geomprop("UVMap"), 1, false, {}, true},
        {"a MaterialX geompropvalue of st", {flippedSt}, Geomprop("st"), 0, false, {}, true},
        // Both are the hit's uv, which the renderer keeps one set of.
        {"uv beside st: st, with a warning naming the mesh", {st, {"uv", true}}, Varname("uv"), 0, false, {}, false,
         "/World/quad has the texture coordinates \"st\" and \"uv\""},
    };
    for (const ReaderCase &c : cases) {
        SCOPED_TRACE(c.what);
        std::string sets;
        for (const Set &set : c.sets)
            sets += QuadTexCoords(set.name, set.S(-1), set.S(1), 0, 1, set.indexed, set.type);
        const std::string stage = Stage(Quad({.material = "look", .extra = sets, .stName = ""}) +
                                        (c.materialX ? MaterialXEmittingLook("look", c.reader)
                                                     : EmittingLook("look", c.reader, c.direct, c.interface)));
        LogCapture log;
        const std::vector<compute::float4> picture = coverage::Render(stage, GetParam(), kExponent);
        ExpectQuarters(picture, [&](double x, double y) {
            return c.reads < 0 ? QuarterColour(0.75, 0.75) : Shows(c.sets[size_t(c.reads)], x, y, c.direct);
        });
        if (c.warning) {
            EXPECT_NE(log.Text().find(c.warning), std::string::npos) << log.Text();
        }
    }
}

// A mesh of two faces side by side (x in [-1, 0] and [0, 1]), each of a
// subset bound to a material of its own whose texture reads one of the
// mesh's two sets: each half shows the image at the set its reader names.
TEST_P(TextureCoordinateNames, EachTextureOfAMeshOfTwoSetsReadsTheSetItsReaderNames) {
    struct TwoSetCase {
        const char *what;
        Set first, second; // the mesh's; the left face reads the first, the right the second
    };
    for (const TwoSetCase &c : {TwoSetCase{"st and st1", {"st"}, {"st1", true}},
                                TwoSetCase{"UVMap and UVMap_001", {"UVMap", true}, {"UVMap_001"}},
                                TwoSetCase{"map1 and st, st on the right", {"map1", true}, {"st"}}}) {
        SCOPED_TRACE(c.what);
        const double xs[3] = {-1, 0, 1};
        std::string points, first, second;
        for (const double y : {-1.0, 1.0})
            for (const double x : xs) {
                const std::string sep = points.empty() ? "" : ", ";
                points += sep + Vec(x, y, 0);
                first += sep + "(" + Num(c.first.S(x)) + ", " + Num(Set::T(y)) + ")";
                second += sep + "(" + Num(c.second.S(x)) + ", " + Num(Set::T(y)) + ")";
            }
        const auto subset = [](const std::string &name, int face, const std::string &look) {
            return "    def GeomSubset \"" + name + "\" (\n        prepend apiSchemas = [\"MaterialBindingAPI\"]\n    )\n"
                   "    {\n        uniform token elementType = \"face\"\n"
                   "        uniform token familyName = \"materialBind\"\n"
                   "        int[] indices = [" + std::to_string(face) + "]\n"
                   "        rel material:binding = </World/" + look + ">\n    }\n";
        };
        const std::string mesh =
            "def Mesh \"pair\"\n{\n    int[] faceVertexCounts = [4, 4]\n"
            "    int[] faceVertexIndices = [0, 1, 4, 3, 1, 2, 5, 4]\n"
            "    point3f[] points = [" + points + "]\n"
            "    texCoord2f[] primvars:" + c.first.name + " = [" + first + "] (\n        interpolation = \"vertex\"\n    )\n"
            "    texCoord2f[] primvars:" + c.second.name + " = [" + second + "] (\n        interpolation = \"vertex\"\n    )\n" +
            subset("left", 0, "a") + subset("right", 1, "b") + "}\n";
        const std::string stage =
            Stage(mesh + EmittingLook("a", Varname(c.first.name)) + EmittingLook("b", Varname(c.second.name)));
        const std::vector<compute::float4> picture = coverage::Render(stage, GetParam(), kExponent);
        ExpectQuarters(picture, [&](double x, double y) { return Shows(x < 0 ? c.first : c.second, x, y, false); },
                       0.12);
    }
}

// Four small prims about the middles of the quad's quarters, each reading
// the image at its own value of a set named UVMap, which takes it to the
// quarter across from its own: the points of a point set (spheres of
// radius 0.2), the curves of a curves prim (linear, 0.3 wide and long) and
// the instances of a point instancer (squares of side 0.4) whose instance
// primvar UVMap the prototype's texture reads; and the points of a set
// whose st its reader gives as it stands.
TEST_P(TextureCoordinateNames, EachPointCurveAndInstanceReadsTheImageAtItsValueOfTheNamedSet) {
    const std::string binding = "    rel material:binding = </World/look>\n";
    const std::string bound = " (\n    prepend apiSchemas = [\"MaterialBindingAPI\"]\n)\n";
    // The prims' middles, with their values of UVMap.
    std::string centres, ends, values;
    for (const double y : {-0.5, 0.5})
        for (const double x : {-0.5, 0.5}) {
            const std::string sep = centres.empty() ? "" : ", ";
            centres += sep + Vec(x, y, 0);
            ends += sep + Vec(x - 0.15, y, 0) + ", " + Vec(x + 0.15, y, 0);
            values += sep + "(" + Num((1 - x) / 2) + ", " + Num((1 - y) / 2) + ")";
        }
    const auto set = [&](const char *name, const char *interpolation) {
        return "    texCoord2f[] primvars:" + std::string(name) + " = [" + values +
               "] (\n        interpolation = \"" + interpolation + "\"\n    )\n";
    };
    const auto uvMap = [&](const char *interpolation) { return set("UVMap", interpolation); };
    const auto points = [&](const char *name) {
        return "def Points \"pts\"" + bound + "{\n    point3f[] points = [" + centres +
               "]\n    float[] widths = [0.4] (\n        interpolation = \"constant\"\n    )\n" +
               set(name, "vertex") + binding + "}\n";
    };
    struct PrimCase {
        const char *what;
        std::string prim;
        const char *reads = "UVMap"; // the reader's varname
        bool direct = false;         // its value is the emission, not the texture's st
    };
    const std::vector<PrimCase> prims = {
        {"points", points("UVMap")},
        // A point has no uv of its own for a texture's lookup; its st is
        // read as any primvar.
        {"points, their st read as it stands", points("st"), "st", true},
        {"curves", "def BasisCurves \"hairs\"" + bound + "{\n    uniform token type = \"linear\"\n"
                       "    int[] curveVertexCounts = [2, 2, 2, 2]\n    point3f[] points = [" + ends +
                       "]\n    float[] widths = [0.3] (\n        interpolation = \"constant\"\n    )\n" +
                       uvMap("uniform") + binding + "}\n"},
        {"instances", "def PointInstancer \"pi\"\n{\n    rel prototypes = [</World/pi/Protos/tile>]\n"
                      "    int[] protoIndices = [0, 0, 0, 0]\n    point3f[] positions = [" + centres + "]\n" +
                          uvMap("vertex") + "    def Scope \"Protos\"\n    {\n" +
                          Quad({.name = "tile", .x0 = -0.2, .x1 = 0.2, .y0 = -0.2, .y1 = 0.2, .material = "look",
                                .extra = {}, .stName = ""}) +
                          "    }\n}\n"},
    };
    for (const PrimCase &c : prims) {
        SCOPED_TRACE(c.what);
        const std::vector<compute::float4> picture = coverage::Render(
            Stage(c.prim + EmittingLook("look", Varname(c.reads), c.direct)), GetParam(), kExponent);
        ExpectQuarters(
            picture,
            [&](double x, double y) {
                const double s = (1 - x) / 2, t = (1 - y) / 2;
                return c.direct ? compute::float3{float(s), float(t), 0.0f} : QuarterColour(s, t);
            },
            0.08);
    }
}

INSTANTIATE_TEST_SUITE_P(Population, TextureCoordinateNames,
                         ::testing::Values(usd::Population::SceneIndices, usd::Population::LegacyDelegate),
                         PopulationName);

} // namespace
} // namespace orvane::test
