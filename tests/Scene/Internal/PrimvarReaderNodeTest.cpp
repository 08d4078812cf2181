// The "primvar_read" node over every varying class and element type, the
// instance ranges of its material's bindings, the defaults of every miss,
// and the volume grids.

#include "Scene/Internal/PrimvarReaderNode.h"
#include "Scene/Internal/PatternNodeTestSupport.h"

#include "Internal/Records/DeviceResource.h"

#include <orvane/compute/BindlessArray.h>

#include <nanovdb/util/GridBuilder.h>

#include <cstring>
#include <memory>
#include <vector>

namespace orvane {
namespace {

using test::PatternGraph;
using test::SameColor;

class PrimvarReaderNodeTest : public test::PatternNodeTest {};
ORVANE_PATTERN_TEST_SUITE(PrimvarReaderNodeTest);

constexpr const char *kMaterial = "shiny";

// Primvar buffers in the geometry array as the device scene build leaves
// them (buffer k in slot count - 6 - k), with their bindings.
class Primvars {
public:
    // The 64 slots here must equal the slot count given to PrimvarBufferSlot in Add, because slots
    // are counted down from the end of the array: buffer 0 goes to slot 64 - 6 - 0 = 58 and buffer
    // 1 to slot 57.
    Primvars() { resource.geometry.geometryBindless = std::make_shared<compute::BindlessArray>(64); }

    // Bindings of one material and name are kept in call order. BindingsByMaterialAndRange depends
    // on that order, since a later binding overrides an earlier one where their ranges overlap.
    template <typename T>
    void Add(const std::string &name, int varying, int dataType, uint32_t first, uint32_t end,
             const std::vector<T> &elements, const std::string &material = kMaterial) {
        // Data type 2 is float3, stored 16 bytes apart, so three elements take 48 bytes. The min
        // in the copy below keeps it within both the element and its stride, whatever
        // sizeof(float3) is.
        const size_t stride = dataType == 2 ? 16u : sizeof(T);
        // Held by pointer, so that growing the vector leaves the ByteBuffer registered by an
        // earlier Add at its old address.
        buffers.push_back(std::make_unique<compute::ByteBuffer>(elements.size() * stride));
        for (size_t e = 0; e < elements.size(); ++e)
            std::memcpy(buffers.back()->data() + e * stride, &elements[e], std::min(stride, sizeof(T)));
        // Taken after the push, so k is the index of the buffer just added. The same k picks the
        // slot and is stored in the binding, which is how a lookup by name gets back to the data.
        const auto k = static_cast<uint32_t>(buffers.size() - 1);
        resource.geometry.geometryBindless->emplace_on_update(PrimvarBufferSlot(64, k), *buffers.back());
        resource.geometry.geometryBindless->update().execute();
        // The instance range is half open: "seed" with first 4 and end 6 covers instances 4 and 5,
        // and instance 6 is a miss.
        resource.geometry.meshData.primvarBindings[material][name].push_back(
            PrimvarBinding{varying, dataType, first, end, k});
    }

    DeviceResource resource;
    std::vector<std::unique_ptr<compute::ByteBuffer>> buffers;
};

ShaderGlobals Hit(uint32_t instance, uint32_t primitive, float2 barycentrics) {
    ShaderGlobals sg;
    sg.instanceIndex = instance;
    sg.primitiveIndex = primitive;
    sg.barycentrics = barycentrics;
    return sg;
}

// Builds a fresh one-node graph for the lookup and evaluates it at one hit. The two defaults
// differ from each other and from the stored data, so a miss can't pass for a value that was read,
// nor a float default for the integer one.
float4 Read(const Primvars &p, const std::string &name, int mode, const ShaderGlobals &sg,
            const std::string &material = kMaterial) {
    ShaderNode::ResetParameterBlock();
    PatternGraph g;
    GraphNode &n = g.Add("primvar_read", "p");
    // The graph name is the material key under which the bindings are looked up, so it has to
    // match the material given to Add. The reference cast throws if the node is not a ShaderNode.
    dynamic_cast<ShaderNode &>(n).SetGraphName(material);
    n.SetValue("name", name, false);
    n.SetValue("mode", mode, false);
    n.SetValue("default", float3{-1.0f, -2.0f, -3.0f}, false);
    n.SetValue("default_int", -7, false);
    const ShaderPlan plan = g.Plan("p", "out", &p.resource);
    EXPECT_TRUE(plan.Valid());
    ShadingPoint point;
    point.resource = &p.resource;
    return test::RunPlan(plan, sg, point);
}

// Integer results travel as raw bits in x, so they are copied out, not converted: the bits of -7
// are a NaN when seen as a float.
int AsInt(const float4 &v) {
    int i;
    std::memcpy(&i, &v.x, 4);
    return i;
}

TEST_P(PrimvarReaderNodeTest, EveryVaryingClass) {
    Primvars p;
    // Corners (0, 0), (1, 0), (0, 1) on triangle 1; triangle 0 elsewhere.
    const std::vector<float2> corners{{9, 9}, {9, 9}, {9, 9}, {0, 0}, {1, 0}, {0, 1}};
    p.Add<float3>("tint", 0, 2, 0, 10, {float3{0.1f, 0.2f, 0.3f}});
    // One element per instance, counted from the start of the range: instance 5 reads element 5 -
    // 4 = 1, which is 0.75.
    p.Add<float>("seed", 1, 0, 4, 6, {0.25f, 0.75f});
    // One element per triangle: triangle 2 reads the third one, and the fourth component, 0.8, is
    // left out of the comparison.
    p.Add<float4>("face", 2, 3, 0, 10, {float4{0}, float4{0}, float4{0.5f, 0.6f, 0.7f, 0.8f}});
    // Three elements per triangle, so triangle 1 reads elements 3 to 5. With corners (0, 0), (1,
    // 0) and (0, 1) the interpolated value is the barycentric pair itself, which gives the
    // expected values directly.
    p.Add<float2>("st", 3, 1, 0, 10, corners);
    p.Add<float2>("fv", 4, 1, 0, 10, corners);
    // At barycentrics (0.5, 0.25) the first corner weighs 1 - 0.5 - 0.25 = 0.25, so the corner
    // values 1, 2 and 4 contribute 0.25, 1 and 1.
    p.Add<uint32_t>("count", 3, 4, 0, 10, {0, 0, 0, 1, 2, 4});
    struct Case {
        const char *what, *name;
        int mode;
        ShaderGlobals sg;
        float3 expected; // mode 0
        // "seed" read in mode 1 expects 0 because 0.75 is converted by value and truncated. Its
        // bit pattern or the default -7 would both fail.
        int expectedInt; // mode 1
    } cases[] = {
        {"constant", "tint", 0, Hit(3, 1, {0.2f, 0.3f}), {0.1f, 0.2f, 0.3f}, 0},
        {"constant, other instance", "tint", 0, Hit(9, 0, {0, 0}), {0.1f, 0.2f, 0.3f}, 0},
        {"first instance", "seed", 0, Hit(4, 0, {0, 0}), {0.25f, 0.25f, 0.25f}, 0},
        {"second instance", "seed", 0, Hit(5, 0, {0, 0}), {0.75f, 0.75f, 0.75f}, 0},
        {"instance outside the binding", "seed", 0, Hit(6, 0, {0, 0}), {-1, -2, -3}, 0},
        {"uniform", "face", 0, Hit(0, 2, {0, 0}), {0.5f, 0.6f, 0.7f}, 0},
        {"vertex", "st", 0, Hit(0, 1, {0.3f, 0.6f}), {0.3f, 0.6f, 0.0f}, 0},
        {"face-varying", "fv", 0, Hit(0, 1, {0.7f, 0.1f}), {0.7f, 0.1f, 0.0f}, 0},
        // 0.25 + 0.5 + 1.5 = 2.25, truncated.
        {"int vertex", "count", 1, Hit(0, 1, {0.5f, 0.25f}), {}, 2},
        {"int vertex as a number", "count", 0, Hit(0, 1, {0.5f, 0.25f}), {2, 2, 2}, 0},
        {"a float read as an int", "seed", 1, Hit(5, 0, {0, 0}), {}, 0},
        {"missing primvar", "nothing", 0, Hit(0, 0, {0, 0}), {-1, -2, -3}, 0},
        {"missing primvar, int", "nothing", 1, Hit(0, 0, {0, 0}), {}, -7},
        {"empty name", "", 0, Hit(0, 0, {0, 0}), {-1, -2, -3}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const float4 r = Read(p, c.name, c.mode, c.sg);
        if (c.mode == 0) EXPECT_TRUE(SameColor(r, c.expected));
        else EXPECT_EQ(AsInt(r), c.expectedInt);
    }
    // Another material has no bindings of its own.
    EXPECT_TRUE(SameColor(Read(p, "tint", 0, Hit(3, 1, {0, 0}), "matte"), float3{-1, -2, -3}));
}

// Bindings by material and instance range: the last one covering the
// instance wins.
TEST_P(PrimvarReaderNodeTest, BindingsByMaterialAndRange) {
    Primvars p;
    p.Add<float>("w", 0, 0, 0, 8, {1.0f});
    // Lies inside the first range: instance 5 is covered by both and takes 2, while instances 2
    // and 7 fall back to the first binding's 1.
    p.Add<float>("w", 0, 0, 4, 6, {2.0f});
    p.Add<float>("w", 0, 0, 0, 8, {3.0f}, "matte");
    for (const auto &[instance, expected] : {std::pair{2u, 1.0f}, std::pair{5u, 2.0f}, std::pair{7u, 1.0f}}) {
        SCOPED_TRACE(instance);
        EXPECT_TRUE(SameColor(Read(p, "w", 0, Hit(instance, 0, {0, 0})), float3{expected}));
    }
    EXPECT_TRUE(SameColor(Read(p, "w", 0, Hit(5, 0, {0, 0}), "matte"), float3{3.0f}));
    std::unordered_set<std::string> names;
    PrimvarReaderNode named{"n"};
    named.SetValue("name", std::string{"w"}, false);
    named.GetPrimvarNames(names);
    // A node without a name must add nothing, not even an empty string, or the set would have two
    // entries.
    PrimvarReaderNode unnamed{"u"};
    unnamed.GetPrimvarNames(names);
    EXPECT_EQ(names, std::unordered_set<std::string>{"w"});
}

// A volume with only a density grid: "density" samples it at the sample
// point's box coordinates; "temperature", "heat" and other names give the
// default.
TEST_P(PrimvarReaderNodeTest, VolumeGrids) {
    // Linear in each axis, so trilinear interpolation reproduces it up to rounding. The three
    // slopes differ, so swapped axes would change the result.
    const auto linear = [](float x, float y, float z) { return 0.5f + 0.1f * x + 0.02f * y + 0.003f * z; };
    nanovdb::GridBuilder<float> builder(0.0f);
    // The box includes both ends, giving 9 voxels per axis, so a box coordinate of 1.0 still lands
    // on a filled voxel.
    builder([&](const nanovdb::Coord &c) { return linear(c[0], c[1], c[2]); },
            nanovdb::CoordBBox(nanovdb::Coord(0, 0, 0), nanovdb::Coord(8, 8, 8)));
    const auto handle = builder.getHandle<>();
    compute::ByteBuffer grid{handle.size()};
    std::memcpy(grid.data(), handle.data(), handle.size());
    Primvars p;
    p.resource.textures.textureBindless = std::make_shared<compute::BindlessArray>(64);
    p.resource.textures.textureBindless->emplace_on_update(VolumeGridSlot(3u, VOLUME_SLOT_DENSITY), grid);
    p.resource.textures.textureBindless->update().execute();
    ShaderGlobals sg{SHADER_GLOBAL_VOLUME};
    // The instance index selects the grid slot, so it must equal the 3 passed to VolumeGridSlot
    // above.
    sg.instanceIndex = 3;
    sg.primitiveIndex = 5u | (1u << 16); // material 5, density present
    // Scaled by the box extent of 8 this is voxel (4, 2, 8), where the field is 0.5 + 0.4 + 0.04 +
    // 0.024 = 0.964.
    sg.objectPosition = float3{0.5f, 0.25f, 1.0f};
    EXPECT_NEAR(Read(p, "density", 0, sg).x, linear(4, 2, 8), 1e-5f);
    for (const char *name : {"temperature", "heat", "smoke"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(SameColor(Read(p, name, 0, sg), float3{-1, -2, -3}));
    }
    // The grid is still in its slot. Clearing the presence bit alone must be enough to give the
    // default.
    sg.primitiveIndex = 5u; // no grid present
    EXPECT_TRUE(SameColor(Read(p, "density", 0, sg), float3{-1, -2, -3}));
}

} // namespace
} // namespace orvane
