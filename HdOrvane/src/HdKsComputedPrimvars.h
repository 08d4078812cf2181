#pragma once
// Primvars a scene delegate computes instead of holding: UsdImaging's
// legacy delegate hands a skinned prim's posed points as the output of
// skinning computations (Hydra's ext computations, run here on the CPU),
// while the prim's own "points" still read its rest pose. A prim's reads of
// such a primvar go through these, which take the computed value where the
// delegate names a computation for it and the delegate's own value
// otherwise (every prim of the scene-index path, whose skinning is resolved
// upstream).
//
// The legacy delegate lists no normals for a skinned prim (it leaves them to
// the renderer), though it answers for its authored ones at rest; those
// are posed here from the same computation's inputs, as USD's skinning
// poses normals (UsdSkelSkinNormals: the normal matrices of the joints'
// skinning transforms and of the geomBindTransform, linear or
// dual-quaternion as the computation skins points), then moved from the
// skeleton's space into the prim's.

#include <pxr/imaging/hd/sceneDelegate.h>

#include <cstddef>

namespace HdKsComputedPrimvars {
// The primvar's value at the delegate's time: computed, or Get's.
PXR_NS::VtValue Get(PXR_NS::HdSceneDelegate *delegate, const PXR_NS::SdfPath &id, const PXR_NS::TfToken &name);
// Whether the delegate computes it.
bool Computed(PXR_NS::HdSceneDelegate *delegate, const PXR_NS::SdfPath &id, const PXR_NS::TfToken &name);
// Its samples over the shutter, as SamplePrimvar gives them: the number of
// samples there are, of which the first `maxSamples` are written (a
// computed primvar is sampled at most `maxSamples` times).
size_t Sample(PXR_NS::HdSceneDelegate *delegate, const PXR_NS::SdfPath &id, const PXR_NS::TfToken &name,
              size_t maxSamples, float *times, PXR_NS::VtValue *values);
// Poses `normals`, the prim's authored ones at rest, one per point or, with
// `faceVertexIndices`, one per face corner, as its skinning computation
// poses its points; false, leaving them as they are, when the delegate
// skins none of its points or its computation lacks what skinning reads.
bool SkinNormals(PXR_NS::HdSceneDelegate *delegate, const PXR_NS::SdfPath &id,
                 const PXR_NS::VtIntArray *faceVertexIndices, PXR_NS::VtVec3fArray &normals);
} // namespace HdKsComputedPrimvars
