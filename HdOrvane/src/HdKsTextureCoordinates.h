#pragma once
// Where a UsdUVTexture reads its image: its "st", followed upstream, on the
// core "tex2d" that stands for it. A reader of the mesh's primary texture
// coordinates (or nothing linked) is the hit's uv, which the texture reads
// by itself; a reader of another primvar is linked into the texture's
// "coord". Between them may stand UsdTransform2d nodes (result =
// rotate(in x scale) + translation, the rotation counter-clockwise in
// degrees about the origin, as the shader's definition says): one over the
// hit's uv with no zero scale is folded into the texture's own tiling,
// rotation about the image's centre and offset, which make exactly that map
// and keep the texture on the plain lookup; anything else (a chain of them,
// another input, a zero scale, or any transform of a UDIM set, whose tile
// follows the st the texture receives as USD's renderers read it, where
// the texture's own placement keeps the tile of the untransformed uv)
// becomes three "arithmetic" nodes (multiply, rotate, add) named by the
// transform's path linked into "coord". Writes are unforced.

#include <pxr/imaging/hd/material.h>

#include <functional>
#include <string>

namespace orvane {
class ShaderGraph;
}

// `coreName` names the core node that stands for a network node (empty for
// none); `relativeName` a network node's path as the material names its
// nodes.
using HdKsNodeNaming = std::function<std::string(const PXR_NS::SdfPath &)>;

void ConnectTextureCoordinate(const PXR_NS::HdMaterialNetwork &network, const PXR_NS::HdMaterialNode &texture,
                              orvane::ShaderGraph &graph, const HdKsNodeNaming &coreName,
                              const HdKsNodeNaming &relativeName);

// After every link of the network: a reader of the hit's texture
// coordinates (HdKsPrimvarNames.h) that feeds anything besides a texture's
// lookup (a colour, a MaterialX image's texcoord, another node) reads them
// on a prim that keeps them among its named primvars (a point set's), and
// takes the hit's uv, which meshes and curves keep for their hits alone,
// where the prim has no such primvar.
void LinkHitUVReaders(orvane::ShaderGraph &graph);
