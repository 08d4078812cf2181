#pragma once
// Host side of the uber material handler: which materials are "uber" (plain
// standard-surface graphs) and how one such graph becomes an
// UberMaterialData record. The record takes the root standard_surface node's
// stored values (linked or not); only four inputs follow links, to a texture:
// "base_color", "normal" (directly or through a normal_map),
// "specular_roughness" and "metalness", plus a "tex_ptex" base color.

#include "Integrator/Internal/MaterialHandler/UberMaterialData.h"

#include <string>
#include <vector>

namespace orvane {

class DeviceResource;
class GraphMaterialInstance;
class MaterialInstance;

// True when every node of the instance's material graph is a
// "standard_surface", "normal_map", "tex2d" or "tex_ptex" node (a graph
// without nodes counts), and every "tex2d" reads as the record reads it (no
// colour gain or offset, the repeating wrap, and a colour space that is
// empty, "auto", or sRGB for a texture of the base colour and raw for any
// other); false for an instance that is not a graph material's.
bool IsUberMaterial(const MaterialInstance &instance);

// The record of one uber material. UDIM tile tables are appended to
// `textureIndices`, Ptex primvar bindings to the two binding lists; the
// record holds where they start. A graph without a standard_surface root
// gives the default record with empty texture slots.
UberMaterialData GetUberMaterialData(const DeviceResource *resource, const GraphMaterialInstance &instance,
                                     std::vector<int> &textureIndices,
                                     std::vector<UberPrimvarBinding> &faceIdBindings,
                                     std::vector<UberPrimvarBinding> &uvBindings);

} // namespace orvane
