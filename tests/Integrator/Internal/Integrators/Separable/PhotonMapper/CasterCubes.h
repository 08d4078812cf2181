#pragma once
// The scene-Gaussian fixture: a caster cube of 8 corners placed by
// `instances` transforms (each turned about a skew axis, so that no two
// corners share a coordinate), a caster square of 4 corners far off, and a
// receiver floor that is no caster.

#include "Integrator/Internal/Kernels/Path/MegaKernelRenderScene.h"
#include "Scene/Geometry.h"
#include "Scene/Mesh.h"

#include <memory>

namespace orvane::test {

inline constexpr float kCubeSpacing = 3.0f;

// Instance j's placement: the turn, then j spacings along x.
inline compute::float4x4 CasterCubePlacement(uint32_t j) {
    using compute::float3;
    return compute::translation(float3{kCubeSpacing * static_cast<float>(j), 0.5f, 0.25f}) *
           compute::rotation(normalize(float3{0.3f, 0.5f, 0.7f}), 0.6f + 0.1f * static_cast<float>(j));
}

inline void AddCasterCubes(MegaKernelRender &r, uint32_t instances) {
    using compute::float3;
    r.AddMaterial("grey", SurfaceSpec{float3{0.5f}});
    auto mesh = std::make_shared<Mesh>("cubes");
    for (uint32_t i = 0; i < 8; ++i)
        mesh->vertices.push_back(float3{(i & 1u) ? 0.5f : -0.5f, (i & 2u) ? 0.5f : -0.5f, (i & 4u) ? 0.5f : -0.5f});
    mesh->faceVertexCounts = {4u, 4u, 4u, 4u, 4u, 4u};
    mesh->faceVertexIndices = {0, 2, 3, 1, 4, 5, 7, 6, 0, 1, 5, 4, 2, 6, 7, 3, 0, 4, 6, 2, 1, 3, 7, 5};
    mesh->leftHanded = false;
    mesh->materialId = "grey";
    mesh->SetFlag(GEOMETRY_FLAG_CAUSTIC_CASTER, true);
    for (uint32_t j = 0; j < instances; ++j) {
        TransformMatrix t;
        t.matrix = CasterCubePlacement(j);
        mesh->instanceTransforms.push_back(t);
    }
    {
        auto guard = r.GetScene().BeginEditing();
        r.GetScene().AddMesh(std::move(mesh));
    }
    r.AddQuad("square",
              {float3{-4.0f, -4.3f, 1.1f}, float3{-3.0f, -4.3f, 1.1f}, float3{-3.0f, -3.3f, 1.2f},
               float3{-4.0f, -3.3f, 1.2f}},
              float3{0.0f, 0.0f, 1.0f}, "grey", GEOMETRY_FLAG_CAUSTIC_CASTER);
    r.AddSquareZ("floor", -2.0f, 6.0f, float3{0.0f, 0.0f, 1.0f}, "grey", GEOMETRY_FLAG_CAUSTIC_RECEIVER);
    r.SetCamera(float3{0.0f, 0.0f, 10.0f}, float3{0.0f, 0.0f, -1.0f}, float3{0.0f, 1.0f, 0.0f}, 1.0f);
}

} // namespace orvane::test
