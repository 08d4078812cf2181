#pragma once
// A device scene for the shadow-walk tests, built by the mesh upload: columns
// of unit squares stacked along z, each square with a material of known
// constant opacity. Materials 1-5 are in the transparent-shadow set; 6 is not.

#include "Scene/ShaderGraph/MaterialInstance.h"
#include "Integrator/Internal/RayTracer/LinearRayTracer.h"
#include "Integrator/Internal/Sampler/Sampler.h"
#include "Scene/Geometry.h"

#include "RenderCore/Internal/DeviceBuild/MeshBuildTestSupport.h"
#include "Support/Concat.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {

// A material whose shadow opacity is a constant.
class ConstantOpacityMaterial : public MaterialInstance {
public:
    explicit ConstantOpacityMaterial(float3 o) : opacity{o} {}
    Var<uint> FillClosure(PlanBuilder &plan, Var<float2>, GlobalsRef) const override { return plan.Constant(0u); }
    Var<float3> EvaluateOpacity(PlanBuilder &plan, Var<float2>, GlobalsRef, bool) const override {
        return plan.Constant(opacity);
    }
    void FillTransmissionClosure(PlanBuilder &, Var<float2>, GlobalsRef) const override {}

private:
    float3 opacity;
};

struct ShadowMaterial {
    const char *name;
    float3 opacity;
    bool inSet;
};
inline const ShadowMaterial kShadowMaterials[] = {
    {"default", {1, 1, 1}, false},    {"quarter", {0.25f, 0.5f, 1.0f}, true}, {"half", {0.5f, 0.5f, 0.5f}, true},
    {"clear", {0, 0, 0}, true},       {"over", {1.5f, 0.5f, -0.5f}, true},    {"opaque", {1, 1, 1}, true},
    {"solid", {0.2f, 0.2f, 0.2f}, false},
};

class ShadowScene : public GeometryFixture {
public:
    struct Square {
        float z;
        const char *material;
        RAY_MASK mask = RAY_MASK_ALL;
    };

    ShadowScene() {
        resource.shading.materials = std::make_shared<Polymorphic<MaterialInstance>>();
        for (uint32_t m = 0; m < std::size(kShadowMaterials); ++m) {
            resource.shading.materialIndices[kShadowMaterials[m].name] = m;
            resource.shading.materials->emplace(std::make_shared<ConstantOpacityMaterial>(kShadowMaterials[m].opacity));
            if (kShadowMaterials[m].inSet) resource.shading.opacityMaterials.insert(m);
        }
    }

    // A column of squares around (x, 0) in the planes given.
    void AddColumn(float x, const std::vector<Square> &squares) {
        for (const Square &s : squares) {
            const std::string id = Numbered("c", meshCount++);
            auto mesh = MakeMesh(id, {{x - 1, -1, s.z}, {x + 1, -1, s.z}, {x + 1, 1, s.z}, {x - 1, 1, s.z}}, {4},
                                 {0, 1, 2, 3});
            mesh->materialId = s.material;
            mesh->SetVisibilityMask(s.mask);
            scene.AddMesh(mesh);
        }
    }

    void Upload() {
        std::vector<const Mesh *> volumeMeshes;
        GeometryBuildTarget target = Target();
        RebuildMeshes(target, volumeMeshes);
    }

    SamplerState FreshSampler(uint32_t index = 0) const { return sampler->init(compute::uint2{3u, 5u}, index, 1u); }

    LinearRayTracer tracer;
    std::unique_ptr<Sampler> sampler = Sampler::GetSampler(SAMPLER_TYPE_LCG, 0, &TestDevice(), nullptr);
    int meshCount = 0;
};

} // namespace orvane::test
