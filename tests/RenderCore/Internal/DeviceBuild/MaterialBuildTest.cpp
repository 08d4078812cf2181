/*
 * Checks how BuildMaterials numbers the materials, fills the per-material tables and lays out the
 * BSDF table. The first test passes a list of stub materials and records which BSDF objects and
 * dummies the build asks for; the second takes real graph materials from a scene and builds twice.
 * Valid materials are numbered in byte order of their names. A BSDF's place in the table is its
 * type id, so unused ids below the highest one are filled with dummies.
 */
#include "RenderCore/Internal/DeviceBuild/MaterialBuild.h"

#include "Integrator/Integrator.h"
#include "Integrator/IntegratorOptions.h"
#include "Scene/ShaderGraph/MaterialInstance.h"
#include "Internal/NodeRegistry.h"
#include "Internal/Records/DeviceResource.h"
#include "Scene/ShaderGraph/BSDFNode.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/ShaderGraph/Material.h"
#include "Scene/Scene.h"
#include "Scene/ShaderGraph/ShaderNode.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace orvane {
namespace {

// Shades nothing; it keeps the material it was made for, so the test can tell whose instance sits
// at an index.
class NullInstance : public MaterialInstance {
public:
    explicit NullInstance(std::shared_ptr<const Material> material) : material{std::move(material)} {}
    Var<uint> FillClosure(PlanBuilder &plan, Var<float2>, GlobalsRef) const override { return plan.Constant<uint>(0u); }
    Var<float3> EvaluateOpacity(PlanBuilder &plan, Var<float2>, GlobalsRef, bool) const override {
        return plan.Constant(float3{1.0f, 1.0f, 1.0f});
    }
    void FillTransmissionClosure(PlanBuilder &, Var<float2>, GlobalsRef) const override {}
    std::shared_ptr<const Material> material;
};

// A material with fixed answers.
class FixedMaterial : public Material {
public:
    FixedMaterial(std::string name, BSDF_TYPE type, bool valid = true, bool opacity = false)
        : Material{std::move(name)}, type{type}, valid{valid}, opacity{opacity} {}
    // self is the shared pointer to this same material, passed on so that the instance shares
    // ownership of it.
    std::unique_ptr<MaterialInstance> CreateInstance(const DeviceResource *,
                                                     std::shared_ptr<const Material> self) const override {
        return std::make_unique<NullInstance>(std::move(self));
    }
    BSDF_TYPE BSDFId() const override { return type; }
    bool Valid() const override { return valid; }
    // Tells the build whether to list the material's index among the opacity materials.
    bool OpacityShader() const override { return opacity; }

private:
    BSDF_TYPE type;
    bool valid, opacity;
};

std::shared_ptr<const Material> Fixed(const std::string &name, BSDF_TYPE type, bool valid = true, bool opacity = false) {
    return std::make_shared<FixedMaterial>(name, type, valid, opacity);
}

// Records which BSDF objects the build asks for; hands out none.
class RecordingIntegrator : public Integrator {
public:
    bool Compiled() const override { return false; }
    void CompileShaders(compute::Device &, const DeviceResource *, const IntegratorOptions &) override {}
    // Returning null is enough here because the test looks at the requests and at the table, not
    // at BSDF objects.
    std::shared_ptr<bsdf::BSDF> CreateBSDF(BSDF_TYPE type) override {
        requested.push_back(type);
        return nullptr;
    }
    void Reset(compute::Stream &, const DeviceResource *) override {}
    void Resize(compute::Device *, compute::uint2, bool) override {}
    void Sample(uint32_t, const KernelCamera *, compute::Device &, compute::Stream &, uint32_t, uint32_t,
                PostProcessor *) override {}
    // A vector keeps order and repeats, so asking twice for a type would show.
    std::vector<uint32_t> requested;
};

// The state wanted after a build. An empty entry means that the table has to be empty, whatever it
// held before.
struct Expected {
    std::map<std::string, uint32_t> indices;
    // BSDF type id by material index.
    std::vector<uint32_t> materialBSDF;
    // Material indices, not BSDF types.
    std::set<uint32_t> opacity;
    std::vector<bool> dummies; // per BSDF tag
    // Type ids in the order asked for; ids filled with a dummy are absent.
    std::vector<uint32_t> requested;
};

TEST(MaterialBuildTest, IndicesAndBSDFTable) {
    struct Case {
        const char *name;
        std::vector<std::shared_ptr<const Material>> materials;
        Expected expected;
    };
    // In the first case the order is a, ab, b with types 0, 2, 2. The highest type is 2, so the
    // table has three slots; slot 1 is unused and becomes a dummy, and type 2 is requested once
    // for its two materials. Slot 0 is real whenever the table is not empty, even if no material
    // uses it, as with type 4 alone. If all materials are invalid there is no slot at all.
    const std::vector<Case> cases = {
        {"name order over valid materials",
         {Fixed("b", BSDF_HAIR), Fixed("a", BSDF_STANDARD_SURFACE), Fixed("ab", BSDF_HAIR, true, true)},
         {{{"a", 0}, {"ab", 1}, {"b", 2}}, {0, 2, 2}, {1}, {false, true, false}, {0, 2}}},
        {"an invalid material takes no index", {Fixed("a", BSDF_GEM, false), Fixed("b", BSDF_STANDARD_SURFACE)},
         {{{"b", 0}}, {0}, {}, {false}, {0}}},
        {"only type 4: dummies fill 1 to 3", {Fixed("m", BSDF_VRAY_MATERIAL)},
         {{{"m", 0}}, {4}, {}, {false, true, true, true, false}, {0, 4}}},
        {"only type 0", {Fixed("m", BSDF_STANDARD_SURFACE), Fixed("n", BSDF_STANDARD_SURFACE)},
         {{{"m", 0}, {"n", 1}}, {0, 0}, {}, {false}, {0}}},
        {"all invalid", {Fixed("x", BSDF_GEM, false)}, {{}, {}, {}, {}, {}}},
        {"byte order: upper case first, prefix first",
         {Fixed("ab", BSDF_MULTISCATTER_DIELECTRIC), Fixed("B", BSDF_GEM), Fixed("a", BSDF_MICROFACET_SLAB)},
         {{{"B", 0}, {"a", 1}, {"ab", 2}}, {3, 1, 5}, {}, {false, false, true, false, true, false}, {0, 1, 3, 5}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DeviceResource resource;
        // Leftovers of an earlier build, which must not survive this one.
        resource.shading.materialIndices["stale"] = 9;
        resource.shading.opacityMaterials.insert(9);
        RecordingIntegrator integrator;
        MaterialBuildOutput output;
        // Type 3 is put in beforehand; the check on it below passes when the build drops it,
        // unless a valid material uses type 3.
        output.usedBSDFTypes.insert(BSDF_GEM);
        int dummies = 0;
        // The last argument makes the dummies, so counting its calls shows how many slots were
        // filled that way.
        BuildMaterials(c.materials, resource, nullptr, &integrator, output, [&] {
            ++dummies;
            return std::shared_ptr<bsdf::BSDF>{};
        });

        const std::map<std::string, uint32_t> indices(resource.shading.materialIndices.begin(),
                                                      resource.shading.materialIndices.end());
        EXPECT_EQ(indices, c.expected.indices);
        EXPECT_EQ(resource.shading.materials->size(), c.expected.indices.size());
        EXPECT_EQ(resource.shading.materialBSDF, c.expected.materialBSDF);
        EXPECT_EQ(resource.shading.opacityMaterials, c.expected.opacity);
        // The size together with the bound on each key shows that every material index has an
        // entry, since keys are unique.
        EXPECT_EQ(resource.shading.materialUsage.size(), c.expected.indices.size());
        for (const auto &[index, usage] : resource.shading.materialUsage) {
            EXPECT_LT(index, c.expected.indices.size());
            EXPECT_EQ(usage, 0u);
        }
        // These have to stop the test on a mismatch, because the loop below indexes the expected
        // list by table slot.
        ASSERT_EQ(resource.shading.bsdfs->size(), c.expected.dummies.size());
        ASSERT_EQ(output.bsdfTable.size(), c.expected.dummies.size());
        for (size_t t = 0; t < output.bsdfTable.size(); ++t) {
            EXPECT_EQ(output.bsdfTable[t].type, t) << "tag equals type id";
            EXPECT_EQ(output.bsdfTable[t].dummy, c.expected.dummies[t]) << t;
        }
        EXPECT_EQ(integrator.requested, c.expected.requested);
        // One factory call per dummy slot: types 1, 2 and 3 in the case with type 4 alone give
        // three.
        EXPECT_EQ(dummies, std::count(c.expected.dummies.begin(), c.expected.dummies.end(), true));
        EXPECT_EQ(output.usedBSDFTypes.count(BSDF_GEM) != 0,
                  std::count(c.expected.materialBSDF.begin(), c.expected.materialBSDF.end(), 3u) != 0);
        // Each instance is the one of the material at its index.
        for (const auto &[name, index] : indices) {
            const auto *instance = dynamic_cast<const NullInstance *>((*resource.shading.materials)[index]);
            // The cast gives null for an instance of another class, which would make the next line
            // invalid.
            ASSERT_NE(instance, nullptr);
            EXPECT_EQ(instance->material->Name(), name);
        }
    }
}

// Surfaces of the shader graph with a chosen BSDF and opacity.
template <BSDF_TYPE Type, bool Opaque>
class GraphSurface : public BSDFNode {
public:
    using BSDFNode::BSDFNode;
    // Each instantiation has its own static, so the tokens differ: type 3 and opaque gives
    // "material_build_surface_3", type 1 and not opaque gives "material_build_surface_1_cutout".
    // The registrations below have to spell them the same way.
    const std::string &TypeToken() const override {
        static const std::string token = "material_build_surface_" + std::to_string(Type) + (Opaque ? "" : "_cutout");
        return token;
    }
    BSDF_TYPE BSDFId() const override { return Type; }
    // This overload answers whether the surface has opacity to evaluate at all, so it is true for
    // the cutout; the one below supplies the value.
    bool EvaluateOpacity(const NodeMap &) const override { return !Opaque; }
    Var<float3> EvaluateOpacity(PlanBuilder &plan, Var<float2>, GlobalsRef, const NodeMap &) const override {
        return plan.Constant(float3{1.0f, 1.0f, 1.0f});
    }
    Var<uint> FillClosure(PlanBuilder &plan, Var<float2>, GlobalsRef, const NodeMap &) const override {
        return plan.Constant<uint>(Type);
    }
    void FillTransmissionClosure(PlanBuilder &, Var<float2>, GlobalsRef, const NodeMap &) const override {}
};
const node_registry::AutoRegister gemRegistration{
    "material_build_surface_3", [](const std::string &n) -> ShaderNode * { return new GraphSurface<BSDF_GEM, true>(n); }};
const node_registry::AutoRegister cutoutRegistration{
    "material_build_surface_1_cutout",
    [](const std::string &n) -> ShaderNode * { return new GraphSurface<BSDF_MICROFACET_SLAB, false>(n); }};

// An empty token leaves the graph without a root, which makes the material invalid. Otherwise the
// node has to exist before SetRoot can name it.
std::shared_ptr<GraphMaterial> GraphWith(const std::string &name, const std::string &token) {
    std::shared_ptr<GraphMaterial> material = GraphMaterial::Create(name);
    if (!token.empty()) {
        material->CreateNode(token, "root");
        material->SetRoot("root");
    }
    return material;
}

TEST(MaterialBuildTest, GraphMaterialsOfAScene) {
    Scene scene{"materials", false};
    scene.AddMaterial(GraphWith("ceramic", "material_build_surface_3"));
    scene.AddMaterial(GraphWith("bark", "material_build_surface_1_cutout"));
    scene.AddMaterial(GraphWith("broken", "")); // no root: not valid
    ShaderSettings settings;
    MaterialBuildOutput output;
    DeviceResource resource;
    // Runs without an integrator, so there is none to create BSDF objects, yet the table is still
    // laid out.
    BuildMaterials(scene, resource, &settings, nullptr, output);

    // The scene's own "default" sorts after these and is valid only where its
    // node type is registered.
    EXPECT_EQ(resource.shading.materialIndices.at("bark"), 0u);
    EXPECT_EQ(resource.shading.materialIndices.at("ceramic"), 1u);
    EXPECT_EQ(resource.shading.materialIndices.count("broken"), 0u);
    EXPECT_EQ(resource.shading.materialBSDF[0], BSDF_MICROFACET_SLAB);
    EXPECT_EQ(resource.shading.materialBSDF[1], BSDF_GEM);
    EXPECT_EQ(resource.shading.opacityMaterials, (std::set<uint32_t>{0}));
    // The ceramic's type 3 is the highest, which gives slots 0 to 3; the bark uses 1, and nothing
    // uses 2.
    ASSERT_EQ(output.bsdfTable.size(), 4u);
    EXPECT_TRUE(output.bsdfTable[2].dummy);
    EXPECT_FALSE(output.bsdfTable[1].dummy);
    EXPECT_EQ(&ShaderNode::Settings(), &settings) << "the settings are handed to the shader nodes";

    // A material removed from the scene leaves the table at the next build.
    scene.RemoveMaterial("bark");
    // Reuses the filled resource and output. With bark gone, ceramic moves from index 1 to 0, so
    // an index kept from an earlier build is no longer valid.
    BuildMaterials(scene, resource, &settings, nullptr, output);
    EXPECT_EQ(resource.shading.materialIndices.count("bark"), 0u);
    EXPECT_EQ(resource.shading.materialIndices.at("ceramic"), 0u);
    EXPECT_TRUE(resource.shading.opacityMaterials.empty());
    // The global pointer refers to the local settings above, so it is cleared before they go out
    // of scope.
    ShaderNode::SetGlobalSettings(nullptr);
}

} // namespace
} // namespace orvane
