#pragma once
// The material of a mesh that binds none, as Hydra shades such a mesh: a
// diffuse surface of the mesh's "displayColor" primvar (grey 0.5 without
// one) and, for a mesh that carries one, its "displayOpacity". Two core
// materials serve every such mesh of the scene (with and without the
// opacity, so that opaque meshes stay out of the transparent ones' work),
// each made and handed to the render state on first use.

#include <string>

namespace orvane {
class Scene;
}

class HdKsRenderState;

namespace HdKsFallbackMaterial {

// The material a mesh bound to `bound` (empty when it binds none) renders
// with: `bound` when it is set, else the fallback material for a mesh with
// or without a "displayOpacity" primvar. The caller holds the scene lock.
std::string MaterialFor(orvane::Scene &scene, HdKsRenderState &state, const std::string &bound, bool opacity);

} // namespace HdKsFallbackMaterial
