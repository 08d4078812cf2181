#pragma once
// A perfect mirror for the caustic scenes of the photon-mapping tests: a
// standard-surface metal of colour 0.9 and roughness 0, named "mirror".

#include "Integrator/Internal/Kernels/Path/MegaKernelRenderScene.h"

namespace orvane::test {

inline void AddMirrorMaterial(MegaKernelRender &r) {
    std::shared_ptr<GraphMaterial> material = GraphMaterial::Create("mirror");
    const auto &node = material->CreateNode("standard_surface", "mirror_surface");
    ASSERT_TRUE(node);
    node->SetValue("base", 1.0f, false);
    node->SetValue("base_color", compute::float3{0.9f}, false);
    node->SetValue("metalness", 1.0f, false);
    node->SetValue("specular", 1.0f, false);
    node->SetValue("specular_color", compute::float3{1.0f}, false);
    node->SetValue("specular_roughness", 0.0f, false);
    material->SetRoot("mirror_surface");
    auto guard = r.GetScene().BeginEditing();
    r.GetScene().AddMaterial(std::move(material));
}

} // namespace orvane::test
