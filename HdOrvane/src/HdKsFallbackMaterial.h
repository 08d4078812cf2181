#pragma once
// The material of a mesh that binds none, or binds a material that is not
// there, as Hydra shades such a mesh: a diffuse surface of the mesh's
// "displayColor" primvar (grey 0.5 without one) and, for a mesh that carries
// one, its "displayOpacity". Two core materials serve every such mesh of the
// scene (with and without the opacity, so that opaque meshes stay out of the
// transparent ones' work), each made and handed to the render state on
// first use.

#include <pxr/usd/sdf/path.h>

#include <string>

PXR_NAMESPACE_OPEN_SCOPE
class HdRenderIndex;
PXR_NAMESPACE_CLOSE_SCOPE

namespace orvane {
class Scene;
}

class HdKsRenderState;

namespace HdKsFallbackMaterial {

// The material mesh `prim`, bound to `bound` (empty when it binds none),
// renders with: `bound` when the render index holds a material there, else
// the fallback material for a mesh with or without a "displayOpacity"
// primvar; a binding to a material that is not there is warned about,
// naming the prim and the binding's target, once for each delegate, prim
// and target. The caller holds the scene lock.
std::string MaterialFor(orvane::Scene &scene, HdKsRenderState &state, const PXR_NS::HdRenderIndex &index,
                        const PXR_NS::SdfPath &prim, const PXR_NS::SdfPath &bound, bool opacity);

} // namespace HdKsFallbackMaterial
