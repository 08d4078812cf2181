#pragma once
// Small device scenes of participating media for the volume tests: box
// volumes (the unit cube mapped by a transform) and mesh-bounded volumes
// (closed triangle meshes) in a volume accel laid out as the device scene
// build lays it out, filled by homogeneous test media whose majorant,
// density, albedo, phase and emission are constants.

#include "Integrator/Internal/Sampler/SamplerState.h"
#include "Integrator/Internal/Volume/VolumeHandler.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Records/VolumeClosure.h"
#include "Internal/Records/VolumeInstance.h"
#include "RenderCore/Internal/DeviceBuild/VolumeUpload.h"
#include "Scene/ShaderGraph/ShaderPlan.h"
#include "Scene/ShaderGraph/VolumeMaterialInstance.h"

#include <orvane/compute/Accel.h>
#include <orvane/compute/BindlessArray.h>
#include <orvane/compute/Device.h>
#include <orvane/compute/Mesh.h>
#include <orvane/compute/ProceduralPrimitive.h>
#include <orvane/compute/Stream.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace orvane::test {

using compute::float3;
using compute::float4x4;

struct MediumSpec {
    float majorant = 1.0f;
    float density = 1.0f; // as a fraction of the majorant
    float3 albedo{1.0f};
    float3 phase{0.0f}; // g1, g2, blend
    float3 emission{0.0f};
    bool emissive = false;
};

// A homogeneous medium: every query answers a constant.
class ConstantMedium final : public VolumeMaterialInstance {
public:
    explicit ConstantMedium(const MediumSpec &s) : spec{s} {}
    Var<bool> IsEmissive(PlanBuilder &plan) const override { return plan.Constant(spec.emissive); }
    Var<float3> Emission(PlanBuilder &plan, GlobalsRef) const override { return plan.Constant(spec.emission); }
    Var<float> Density(PlanBuilder &plan, GlobalsRef) const override { return plan.Constant(spec.density); }
    Var<float> OpacityScale(PlanBuilder &plan) const override { return plan.Constant(spec.majorant); }
    Var<float> DistanceToSkip(PlanBuilder &plan, Var<float3>, Var<float3>) const override {
        return plan.Constant(0.0f);
    }
    void FillClosure(PlanBuilder &plan, GlobalsRef) const override {
        plan.Emit<&ClosureStep>({plan.Constant(spec.albedo), plan.Constant(spec.phase)});
    }

private:
    static void ClosureStep(const uint32_t *ops, const PlanLane &l) {
        VolumeClosure &c = l.VolumeClosureOf();
        c.albedo = l.Read<float3>(ops[0]);
        c.phaseParameters = l.Read<float3>(ops[1]);
    }
    MediumSpec spec;
};

inline compute::Device &MediumDevice() {
    static compute::Device device{"cpu", compute::DeviceConfig{}};
    return device;
}

// The triangles of the cube [-1, 1]^3 scaled by `half` around `centre`,
// wound counter-clockwise seen from outside.
inline void CubeMesh(const float3 &centre, float half, std::vector<float3> &vertices,
                     std::vector<compute::Triangle> &triangles) {
    vertices.clear();
    for (int i = 0; i < 8; ++i)
        vertices.push_back(centre + half * float3{i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f});
    // Faces as (a, b, c, d) counter-clockwise from outside.
    const uint32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    triangles.clear();
    for (const auto &f : faces) {
        triangles.push_back({f[0], f[1], f[2]});
        triangles.push_back({f[0], f[2], f[3]});
    }
}

class MediumScene {
public:
    MediumScene() {
        resource.geometry.geometryBindless = std::make_shared<compute::BindlessArray>(device.create_bindless_array(64));
    }

    // A medium; returns its material tag.
    uint32_t AddMedium(const MediumSpec &spec) {
        if (!resource.geometry.volumeMaterials)
            resource.geometry.volumeMaterials = std::make_shared<Polymorphic<VolumeMaterialInstance>>();
        return resource.geometry.volumeMaterials->emplace(std::make_shared<ConstantMedium>(spec));
    }

    // A mesh-bounded volume (before any box: mesh records come first, at
    // their instance index). Returns its volume identifier.
    uint32_t AddMeshVolume(const std::vector<float3> &vertices, const std::vector<compute::Triangle> &triangles,
                           uint32_t material, const float4x4 &placement = compute::make_float4x4(1.0f)) {
        Mesh m;
        m.vertices = std::make_unique<compute::Buffer<float3>>(device.create_buffer<float3>(vertices.size()));
        m.triangles =
            std::make_unique<compute::Buffer<compute::Triangle>>(device.create_buffer<compute::Triangle>(triangles.size()));
        stream << m.vertices->copy_from(vertices.data()) << m.triangles->copy_from(triangles.data());
        // Watertight, as the device build makes the meshes of volumes.
        compute::AccelOption option;
        option.watertight = true;
        m.mesh = std::make_unique<compute::Mesh>(device.create_mesh(*m.vertices, *m.triangles, option));
        stream << m.mesh->build();
        const uint32_t r = static_cast<uint32_t>(meshes.size()) + 1u; // mesh resource index
        resource.geometry.geometryBindless->emplace_on_update(MeshSlot(r, MESH_SLOT_TRIANGLES), *m.triangles)
            .emplace_on_update(MeshSlot(r, MESH_SLOT_POSITIONS), *m.vertices);
        VolumeInstance record{};
        record.transform[2].w = kMeshBoundedVolumeTag;
        record.materialIdx = material;
        record.resourceIdx = r;
        meshRecords.push_back(record);
        m.placement = placement;
        meshes.push_back(std::move(m));
        return static_cast<uint32_t>(meshes.size()) - 1u;
    }

    // A box volume: the unit cube [-0.5, 0.5]^3 mapped by `m`. Returns its
    // index among the boxes (its identifier is the mesh count plus that).
    uint32_t AddBox(const float4x4 &m, uint32_t material) {
        VolumeInstance record{};
        StoreVolumeTransform(m, record.transform);
        StoreVolumeTransform(compute::inverse(m), record.invTransform);
        record.materialIdx = material;
        boxRecords.push_back(record);
        compute::AABB box{{1e8f, 1e8f, 1e8f}, {-1e8f, -1e8f, -1e8f}};
        for (int i = 0; i < 8; ++i) {
            const float3 c{i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f};
            const float3 p = compute::transform_point(m, c);
            for (int k = 0; k < 3; ++k) {
                box.packed_min[k] = std::min(box.packed_min[k], p[k]);
                box.packed_max[k] = std::max(box.packed_max[k], p[k]);
            }
        }
        boxes.push_back(box);
        return static_cast<uint32_t>(boxes.size()) - 1u;
    }

    // Lays the accel out: the meshes (non-opaque) as instances 0 .. m - 1,
    // then one callback-kind primitive of all boxes.
    void Build() {
        resource.geometry.volumeAccel = std::make_shared<compute::Accel>(device.create_accel());
        std::vector<VolumeInstance> records = meshRecords;
        for (const Mesh &m : meshes)
            resource.geometry.volumeAccel->emplace_back(*m.mesh, m.placement, 0xffu, false, 0u);
        if (!boxes.empty()) {
            const uint32_t first = static_cast<uint32_t>(records.size());
            for (VolumeInstance r : boxRecords) {
                r.resourceIdx = static_cast<uint32_t>(records.size());
                records.push_back(r);
            }
            (void)first;
            resource.geometry.volumeBoxes =
                std::make_shared<compute::Buffer<compute::AABB>>(device.create_buffer<compute::AABB>(boxes.size()));
            stream << resource.geometry.volumeBoxes->copy_from(boxes.data());
            resource.geometry.volumePrimitive = std::make_shared<compute::ProceduralPrimitive>(
                device.create_procedural_primitive(*resource.geometry.volumeBoxes, compute::ProceduralKind::callback));
            stream << resource.geometry.volumePrimitive->build();
            resource.geometry.volumeAccel->emplace_back(*resource.geometry.volumePrimitive,
                                                        compute::make_float4x4(1.0f), 0xffu, true, 2u);
        }
        resource.geometry.volumeInstances =
            std::make_shared<compute::Buffer<VolumeInstance>>(device.create_buffer<VolumeInstance>(records.size()));
        stream << resource.geometry.volumeInstances->copy_from(records.data())
               << resource.geometry.geometryBindless->update() << resource.geometry.volumeAccel->build()
               << compute::synchronize();
        handler = VolumeHandler::CreateVolumeHandler(&resource);
    }

    // The volume identifier of box i.
    uint32_t BoxId(uint32_t i) const { return static_cast<uint32_t>(meshes.size()) + i; }

    compute::Device &device = MediumDevice();
    compute::Stream stream = device.create_stream();
    DeviceResource resource;
    std::unique_ptr<VolumeHandler> handler;

private:
    struct Mesh {
        std::unique_ptr<compute::Buffer<float3>> vertices;
        std::unique_ptr<compute::Buffer<compute::Triangle>> triangles;
        std::unique_ptr<compute::Mesh> mesh;
        float4x4 placement;
    };
    std::vector<Mesh> meshes;
    std::vector<VolumeInstance> meshRecords, boxRecords;
    std::vector<compute::AABB> boxes;
};

} // namespace orvane::test
