#pragma once
// Media and motion for the render-level scenes of MegaKernelRenderScene.h:
// a standard-volume material, a NanoVDB density grid in a box bound to a
// volume material, and a translation keyframe.

#include "Integrator/Internal/Kernels/Path/MegaKernelRenderScene.h"

#include "Scene/ShaderGraph/GraphVolumeMaterial.h"
#include "Scene/VolumeAsset.h"
#include "Scene/VolumeBound.h"

#include <nanovdb/util/GridBuilder.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace orvane::test {

// A volume material `name` of one standard_volume node.
inline void AddStandardVolume(MegaKernelRender &render, const std::string &name, const float3 &albedo,
                              float densityScale) {
    std::shared_ptr<GraphVolumeMaterial> material = GraphVolumeMaterial::Create(name);
    const auto &node = material->CreateNode("standard_volume", name + "_volume");
    ASSERT_TRUE(node) << "standard_volume is not registered";
    node->SetValue("albedo", albedo, false);
    node->SetValue("density_scale", densityScale, false);
    material->SetRoot(name + "_volume");
    auto guard = render.GetScene().BeginEditing();
    render.GetScene().AddVolumeMaterial(std::move(material));
}

// A NanoVDB grid of 8^3 voxels of `density(voxel)` stretched over
// [lower, upper], the volume bound `name` of the material `material`.
inline void AddGridMedium(MegaKernelRender &render, const std::string &name, const std::string &material,
                          const float3 &lower, const float3 &upper,
                          const std::function<float(const nanovdb::Coord &)> &density) {
    nanovdb::GridBuilder<float> builder(0.0f);
    builder(density, nanovdb::CoordBBox(nanovdb::Coord(0, 0, 0), nanovdb::Coord(7, 7, 7)));
    auto handle = builder.getHandle<>();
    auto asset = std::make_shared<VolumeAsset>(name + "/density");
    asset->kind = VolumeAsset::NANOVDB_FLOAT;
    asset->boundsMin = float4{lower.x, lower.y, lower.z, 0.0f};
    asset->boundsMax = float4{upper.x, upper.y, upper.z, 0.0f};
    asset->data.assign(handle.data(), handle.data() + handle.size());
    auto bound = std::make_shared<VolumeBound>(name);
    bound->asset = name;
    bound->materialId = material;
    TransformMatrix identity;
    identity.matrix = compute::make_float4x4(1.0f);
    bound->motionTransforms.emplace(0.0f, identity);
    auto guard = render.GetScene().BeginEditing();
    render.GetScene().AddVolumeAsset(asset);
    render.GetScene().AddVolumeBound(bound);
}

// A keyframe moving by x along the x axis.
inline TransformMatrix Translation(float x) {
    TransformMatrix m;
    m.matrix = compute::make_float4x4(1.0f);
    m.matrix[3] = float4{x, 0.0f, 0.0f, 1.0f};
    m.translation = float3{x, 0.0f, 0.0f};
    return m;
}

} // namespace orvane::test
