#pragma once
// Primvars a scene delegate computes instead of holding: UsdImaging's
// legacy delegate hands a skinned prim's posed points as the output of
// skinning computations (Hydra's ext computations, run here on the CPU),
// while the prim's own "points" still read its rest pose. A prim's reads of
// such a primvar go through these, which take the computed value where the
// delegate names a computation for it and the delegate's own value
// otherwise (every prim of the scene-index path, whose skinning is resolved
// upstream).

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
} // namespace HdKsComputedPrimvars
