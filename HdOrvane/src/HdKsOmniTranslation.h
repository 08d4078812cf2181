#pragma once
// MDL OmniPBR and OmniGlass materials, which the renderer does not run as
// MDL: the one shader node's parameters become a graph around a single
// "standard_surface" node named "root" (constants as its values, each
// texture file a "tex2d" node into the matching input, the normal texture
// through a "normal_map" node).

#include <pxr/imaging/hd/material.h>
#include <pxr/imaging/hd/sprim.h>

#include <string>
#include <vector>

namespace orvane {
class ShaderGraph;
}

// Finds the node whose path relative to the material's is `shaderName`;
// without one the graph stays empty. Every write is unforced.
void TranslateOmniMaterial(const PXR_NS::HdSprim &material, const std::vector<PXR_NS::HdMaterialNode> &nodes,
                           orvane::ShaderGraph *graph, std::string shaderName);
