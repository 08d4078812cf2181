#pragma once
// Turns one Hydra material network into nodes and links of one core shader
// graph. Foreign nodes become core nodes through the foreign-shader mapping
// tables; Houdini ramp subnets, Arnold mix and state-vector nodes and nested
// Arnold colour corrects, which no single table row expresses, are handled
// here. Every node of the network is translated, whether it feeds the root
// or not; a node the renderer has nothing for is left out with a warning
// (once for each kind of node), and links to it connect nothing. USD's
// preview nodes are finished after the links (HdKsPreviewTranslation.h),
// which also decide which of their links carry, and a texture's coordinate
// follows its "st" through texture transforms (HdKsTextureCoordinates.h).

#include <pxr/imaging/hd/material.h>

#include <string>

namespace orvane {
class ShaderGraph;
}

class HdKsMaterial;

// Core nodes are named by their network path relative to the material's
// path. Sets the graph's root name to rootName (also when it names no
// node); adds to the graph and never removes from it.
void TranslateNetwork(HdKsMaterial &material, const PXR_NS::HdMaterialNetwork &network, orvane::ShaderGraph *graph,
                      std::string rootName);
