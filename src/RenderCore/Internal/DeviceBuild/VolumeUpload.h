#pragma once
// The volume upload, last step of a geometry rebuild: a volume accel of its
// own, one VolumeInstance per volume (the volume meshes first, in the order
// the mesh upload found them, then the volume bounds in ascending byte order
// of their ids), the kernel instances of the volume materials in
// geometry.volumeMaterials (a material's tag is its position there), and the
// grids of the scene's volume assets in the texture bindless array:
// - a NanoVDB float grid (kind 1) is copied into geometry.volumeGrids under
//   the asset name; the bound's grid g (0 "density", 1 "temperature",
//   2 "heat") is the asset VolumeGridKey(bound asset, grid name) and sits in
//   buffer slot VolumeGridSlot(r, g) of the bound's record index r, with bit
//   16 + g of the record's materialIdx set; a bound that names no asset is
//   a box of uniform density (kVolumeUniformDensity set, no grid);
// - a dense float grid (kind 0) becomes a 3-D float image in
//   geometry.denseVolumes, bound with linear filtering and edge addressing at
//   a texture slot of its own (textures.textureSlots under the asset name, so
//   the texture build keeps clear of it; an asset keeps its slot across
//   rebuilds).
// Every rebuild uploads the assets afresh and drops those that left the
// scene, so an edited asset never renders stale data.
//
// Volume meshes are instances of their own triangle mesh (user id 0), never
// opaque, so that ray queries see their triangles as candidates; all bounds
// together are one procedural primitive of world boxes of the callback kind
// (identity transform, user id 2), whose box index is the bound's position
// among the placed bounds: the medium walk's queries intersect the boxes
// themselves, and closest-hit traces of the volume accel meet only meshes. A bound maps the unit cube [-0.5, 0.5]^3 by
// M0 * T(c) * S(s), M0 its transform at time 0 and (c, s) the centre and size
// of its density asset's box, or by M0 alone without a density asset.
// Geometry with visibility mask 0 gets no record and no instance. There is no
// budget check for volumes.

#include "Internal/Records/VolumeInstance.h"
#include "RenderCore/Internal/DeviceBuild/MeshUpload.h"

#include <orvane/compute/ProceduralPrimitive.h>

#include <vector>

namespace orvane {

class Mesh;
class VolumeAsset;
class VolumeBound;

// The record's affine layout: element k holds column k of the 3x3 part in
// x, y, z and the k-th translation component in w.
void StoreVolumeTransform(const compute::float4x4 &m, compute::float4 out[3]) noexcept;

// The bound's object-to-world map of the unit cube (see above); `density` is
// its density asset or null.
compute::float4x4 VolumeBoxTransform(const VolumeBound &bound, const VolumeAsset *density) noexcept;

// The world box of the unit cube under `m`.
compute::AABB VolumeWorldBox(const compute::float4x4 &m) noexcept;

// Rebuilds the volume accel, records, materials and grids. Without any placed
// volume the volume accel is released.
void RebuildVolumes(GeometryBuildTarget &target, const std::vector<const Mesh *> &volumeMeshes);

} // namespace orvane
