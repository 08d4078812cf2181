// The "tex_ptex" node on atlases loaded from files the test writer makes:
// faces and face coordinates from the mesh's primvars or the triangle, the
// cell addressing of mixed face sizes, colour spaces and outputs, and the
// fallback where the file could not be loaded.

#include "Scene/Internal/TexPtexNode.h"
#include "Scene/Internal/TextureNodeTestSupport.h"
#include "platform/vendor/pixkit/PtexTestWriter.h"

#include "Internal/Support/LogCapture.h"
#include "Internal/Utility/ColorTransform.h"
#include "Scene/Textures/Texture.h"

#include <pixkit/Ptex.h>

#include <cstdio>
#include <cstring>

namespace orvane {
namespace {

using test::PatternGraph;
using test::PtexTestFace;
using test::SameColor;

class TexPtexNodeTest : public test::PatternNodeTest {};
ORVANE_PATTERN_TEST_SUITE(TexPtexNodeTest);

// Used twice, as the key of the primvar bindings and as the graph name given in Plan; the two must
// agree for the node to find its bindings.
constexpr const char *kMaterial = "skin";

// A square face of 2^log texels a side, stored row by row with x running fastest. Red and green
// hold the texel centre's coordinates and blue is a constant that marks the face. For log 2 the
// centres are 0.125, 0.375, 0.625 and 0.875, so linear filtering between them gives back the face
// coordinate itself as the colour.
PtexTestFace Ramp(uint8_t log, float blue) {
    PtexTestFace f;
    f.ulog = f.vlog = log;
    const uint32_t n = 1u << log;
    for (uint32_t y = 0; y < n; ++y)
        for (uint32_t x = 0; x < n; ++x) f.texels.insert(f.texels.end(), {(x + 0.5f) / n, (y + 0.5f) / n, blue});
    return f;
}

std::string WriteFile(const test::PtexTestWriter &w, const std::string &name) {
    const std::string path = test::PtexTestWriter::TempPath(name);
    test::PtexTestWriter::Save(path, w.Bytes());
    return path;
}

// An atlas of 66 faces: face 0 a 4 x 4 ramp, face 65 (row 1) a 16 x 16 ramp,
// the others constant, loaded through the texture loader and bound.
class PtexScene {
public:
    PtexScene() {
        test::PtexTestWriter w;
        w.faces.push_back(Ramp(2, 0.25f));
        // Blue carries the face index, so a lookup that lands in the wrong cell shows in the
        // colour: face 1 gives 0.01 and face 64 gives 0.64.
        for (int f = 1; f < 65; ++f) w.faces.push_back(PtexTestFace{0, 0, true, {0.1f, 0.2f, static_cast<float>(f) / 100.0f}});
        w.faces.push_back(Ramp(4, 0.75f));
        path = WriteFile(w, "orvane_tex_ptex.ptx");
        texture = Texture::LoadTexture(path, false, 16384, "");
        EXPECT_TRUE(texture->valid);
        // The atlas holds 64 cells in a row, each 18 texels wide, two more than the largest face's
        // 16. Faces 64 and 65 therefore fall in row 1.
        EXPECT_EQ(texture->resolution.x, 64u * 18u);
        auto image = std::make_shared<compute::Image<float>>(compute::PixelStorage::FLOAT4, texture->resolution, 1u);
        const float *texels = reinterpret_cast<const float *>(texture->Data());
        for (uint32_t y = 0; y < texture->resolution.y; ++y)
            for (uint32_t x = 0; x < texture->resolution.x; ++x) {
                // Rows are packed without padding, four floats to a texel. The index is widened to
                // size_t before the multiplication.
                const float *t = texels + (size_t{y} * texture->resolution.x + x) * 4u;
                image->view().write(compute::uint2{x, y}, float4{t[0], t[1], t[2], t[3]});
            }
        set.resource.textures.textureBindless->emplace_on_update(0, *image,
                                                                 compute::TextureSampler::linear_point_edge());
        // The update comes after the emplace, so that slot 0 holds the image before a plan samples
        // it.
        set.resource.textures.textureBindless->update().execute();
        // The key is the same string that Plan stores in the node's "texture" value, and the slot
        // must be the one filled above.
        set.resource.textures.textureSlots[path] = 0;
        // This shared pointer keeps the image alive once the constructor's local one is gone.
        set.resource.textures.textureImages[path] = image;
    }

    ~PtexScene() { std::remove(path.c_str()); }

    // Face ids and face uvs of triangles 0 and 1 for instances [2, 4).
    void AddPrimvars() {
        set.resource.geometry.geometryBindless = std::make_shared<compute::BindlessArray>(32);
        // Two 32-bit ids, one per triangle: triangle 0 lies on face 65, triangle 1 on face 0. Both
        // differ from the triangle's own index, so ignoring the primvar would give another colour.
        faceIds = compute::ByteBuffer{8};
        const uint32_t ids[2] = {65, 0};
        std::memcpy(faceIds.data(), ids, 8);
        // Twelve floats: two triangles of three corners with two coordinates each.
        uvs = compute::ByteBuffer{48};
        const float corners[12] = {0, 0, 1, 0, 0, 1, /* triangle 1 */ 1, 1, 0, 1, 1, 0};
        std::memcpy(uvs.data(), corners, 48);
        // The buffers sit at slots 26 and 25, counted down from the end of the array. The 0 and 1
        // subtracted here reappear as the last value of the two bindings below.
        set.resource.geometry.geometryBindless->emplace_on_update(32 - 6 - 0, faceIds);
        set.resource.geometry.geometryBindless->emplace_on_update(32 - 6 - 1, uvs);
        set.resource.geometry.geometryBindless->update().execute();
        auto &bindings = set.resource.geometry.meshData.primvarBindings[kMaterial];
        bindings["ptexFaceId"].push_back(PrimvarBinding{2, 4, 2, 4, 0});
        bindings["ptexUV"].push_back(PrimvarBinding{4, 1, 2, 4, 1});
    }

    // Expects the node under test to be named "p". The graph name is set before planning so that
    // the bindings of AddPrimvars can be matched; in a scene without them the node uses the
    // triangle index and the barycentrics.
    ShaderPlan Plan(PatternGraph &g, const std::string &output = "out") {
        dynamic_cast<ShaderNode &>(g["p"]).SetGraphName(kMaterial);
        g["p"].SetValue("texture", path, false);
        return g.Plan("p", output, &set.resource);
    }

    std::string path;
    std::unique_ptr<Texture> texture;
    test::TextureSet set;
    // Held by the scene, so they still exist when a plan runs after AddPrimvars has returned.
    compute::ByteBuffer faceIds, uvs;
};

ShaderGlobals Hit(uint32_t instance, uint32_t primitive, float2 barycentrics) {
    ShaderGlobals sg;
    sg.instanceIndex = instance;
    sg.primitiveIndex = primitive;
    sg.barycentrics = barycentrics;
    return sg;
}

// The barycentrics weight the second and third corners, and the first gets the rest. For (0.25,
// 0.25) on triangle 1 the weights are 0.5, 0.25 and 0.25, so u = 0.5 * 1 + 0.25 * 0 + 0.25 * 1 =
// 0.75, and v comes to 0.75 as well.
TEST_P(TexPtexNodeTest, FacesAndFaceCoordinates) {
    PtexScene scene;
    scene.AddPrimvars();
    PatternGraph g;
    g.Add("tex_ptex", "p");
    const ShaderPlan plan = scene.Plan(g);
    ASSERT_TRUE(plan.Valid());
    struct Case {
        const char *what;
        ShaderGlobals sg;
        float3 expected;
    } cases[] = {
        // Instance 3 is bound: triangle 0 is face 65 with corner uvs
        // (0,0), (1,0), (0,1): the barycentrics are the face coordinates.
        {"face from the primvar, row 1", Hit(3, 0, {0.3f, 0.6f}), {0.3f, 0.6f, 0.75f}},
        // Triangle 1 is face 0 with corners (1,1), (0,1), (1,0).
        {"face coordinates blended", Hit(2, 1, {0.25f, 0.25f}), {0.75f, 0.75f, 0.25f}},
        // Instance 7 is not bound: triangle 1 is face 1, a constant face.
        {"triangle index and barycentrics", Hit(7, 1, {0.3f, 0.6f}), {0.1f, 0.2f, 0.01f}},
        {"triangle 0", Hit(7, 0, {0.4f, 0.3f}), {0.4f, 0.3f, 0.25f}},
        {"triangle 64: a constant face of row 1", Hit(7, 64, {0.5f, 0.5f}), {0.1f, 0.2f, 0.64f}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(SameColor(scene.set.Run(plan, c.sg), c.expected, 2e-3f));
    }
    // Coordinates outside the face are clamped into its cell.
    const float4 clamped = scene.set.Run(plan, Hit(7, 0, {1.3f, -0.2f}));
    EXPECT_TRUE(SameColor(clamped, scene.set.Run(plan, Hit(7, 0, {1.0f, 0.0f})).xyz()));
    // The outermost texel centres of the 4 x 4 ramp hold 0.875 and 0.125. Reading on into the next
    // cell, face 1, would give a red of 0.1 and fail this bound.
    EXPECT_GT(clamped.x, 0.8f);
    EXPECT_LT(clamped.y, 0.2f);
}

// No primvars are added here, so triangle 0 is face 0 and the barycentrics (0.4, 0.3) read the
// ramp as (0.4, 0.3, 0.25).
TEST_P(TexPtexNodeTest, ColourSpacesAndOutputs) {
    PtexScene scene;
    const float3 ramp{0.4f, 0.3f, 0.25f};
    struct Case {
        const char *space;
        bool acescg;
        float3 expected;
    } cases[] = {
        {"", false, ramp},
        {"srgb", false, TransformColorSRGBToLinear(ramp)},
        {"sRGB", true, TransformColorLinearToACEScg(TransformColorSRGBToLinear(ramp))},
        {"Linear", true, TransformColorLinearToACEScg(ramp)},
        {"ACEScg", false, ramp}, // taken as it is
        {"Utility - sRGB - Texture", false, ramp},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.space);
        // The parameter block is shared between nodes, so each case starts from a fresh one.
        ShaderNode::ResetParameterBlock();
        settings.useACEScg = c.acescg;
        PatternGraph g;
        g.Add("tex_ptex", "p").SetValue("space", std::string{c.space}, false);
        EXPECT_TRUE(SameColor(scene.set.Run(scene.Plan(g), Hit(0, 0, {0.4f, 0.3f})), c.expected, 2e-3f));
    }
    // Back to the plain setting, or the output checks below would be converted to ACEScg.
    settings.useACEScg = false;

    ShaderNode::ResetParameterBlock();
    PatternGraph g;
    GraphNode &p = g.Add("tex_ptex", "p");
    p.SetValue("color_gain", float3{2.0f, 2.0f, 2.0f}, false);
    p.SetValue("color_offset", float3{0.0f, 0.0f, 0.5f}, false);
    // The sinks exist only to link "a" and "z", so that both outputs are published.
    test::AddSink(g, "ra");
    test::AddSink(g, "rz");
    g.Connect("ra", "in", "p", "a");
    g.Connect("rz", "in", "p", "z");
    const ShaderGlobals sg = Hit(0, 0, {0.4f, 0.3f});
    // The gain applies before the offset: blue is 0.25 * 2 + 0.5 = 1.0, where the other order
    // would give 1.5.
    EXPECT_TRUE(SameColor(scene.set.Run(scene.Plan(g), sg), float3{0.8f, 0.6f, 1.0f}, 4e-3f));
    // "z" is the blue channel after gain and offset.
    EXPECT_NEAR(scene.set.Run(scene.Plan(g, "z"), sg).x, 1.0f, 4e-3f);
    EXPECT_NEAR(scene.set.Run(scene.Plan(g, "a"), sg).x, 1.0f, 1e-6f) << "the atlas alpha";
    g["p"].SetValue("output_luminance", 1, false);
    // With output_luminance set, "a" becomes the equally weighted mean of the adjusted colour, 2.4
    // * 0.333333 = 0.8, which is distinct from the atlas alpha of 1.
    EXPECT_NEAR(scene.set.Run(scene.Plan(g, "a"), sg).x, (0.8f + 0.6f + 1.0f) * 0.333333f, 4e-3f);
}

// A damaged file or a triangle mesh is reported by the loader and leaves no
// atlas: the node gives its fallback.
TEST_P(TexPtexNodeTest, UnloadableFilesGiveTheFallback) {
    test::PtexTestWriter triangles;
    triangles.meshType = 0;
    triangles.faces.push_back(Ramp(2, 0.5f));
    // A copy that differs only in mesh type, so the damaged case fails for its length and not for
    // its triangles.
    test::PtexTestWriter quads = triangles;
    quads.meshType = 1;
    std::vector<uint8_t> damaged = quads.Bytes();
    damaged.resize(damaged.size() / 2);
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
        const char *reason;
    };
    // The names also cover two spellings of the extension, .ptx and upper-case .PTEX. The braced
    // list lives for the whole loop, so the bound references stay valid.
    for (const auto &[name, bytes, reason] : {Case{"orvane_triangles.ptx", triangles.Bytes(), "triangle mesh"},
                                              Case{"orvane_damaged.PTEX", damaged, "past the end"}}) {
        SCOPED_TRACE(name);
        const std::string path = test::PtexTestWriter::TempPath(name);
        test::PtexTestWriter::Save(path, bytes);
        // Must exist before the load, whose message it collects.
        test::LogCapture log;
        const auto texture = Texture::LoadTexture(path, false, 16384, "");
        std::remove(path.c_str());
        EXPECT_FALSE(texture->valid);
        EXPECT_NE(log.Text().find(path), std::string::npos) << log.Text();
        EXPECT_NE(log.Text().find(reason), std::string::npos) << log.Text();
        // Nothing is registered in this set, so the path has no slot and the node returns its
        // "fallback" colour.
        test::TextureSet empty;
        PatternGraph g;
        g.Add("tex_ptex", "p").SetValue("texture", path, false);
        g["p"].SetValue("fallback", float3{0.2f, 0.4f, 0.6f}, false);
        EXPECT_TRUE(SameColor(empty.Run(g.Plan("p", "out", &empty.resource), Hit(0, 0, {0.5f, 0.5f})),
                              float3{0.2f, 0.4f, 0.6f}));
    }
    PtexScene scene;
    std::vector<std::string> list;
    // A node outside any graph is enough here: both queries answer without a plan.
    TexPtexNode node{"n"};
    node.SetValue("texture", scene.path, false);
    node.GetTextureList(list);
    EXPECT_EQ(list, std::vector<std::string>{scene.path});
    std::unordered_set<std::string> names;
    node.GetPrimvarNames(names);
    // These are the names that AddPrimvars binds.
    EXPECT_EQ(names, (std::unordered_set<std::string>{"ptexFaceId", "ptexUV"}));
}

} // namespace
} // namespace orvane
