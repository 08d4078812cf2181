#pragma once
// The delegate's instancer: it keeps the instance translations, rotations,
// scales and transforms, and its own transform, at the shutter's two ends
// (HdKsShutter.h) and composes, on demand, each prototype's placements
// (with those of an enclosing instancer). The Rprims it instances ask for
// them while they synchronise.

#include "Scene/Primvar.h"

#include <pxr/base/gf/matrix4d.h>
#include <pxr/base/gf/quatf.h>
#include <pxr/base/gf/vec3f.h>
#include <pxr/base/vt/array.h>
#include <pxr/imaging/hd/instancer.h>

#include <map>
#include <set>
#include <string>
#include <vector>

class HdKsRenderState;

struct InstanceSample {
    PXR_NS::VtArray<PXR_NS::GfMatrix4d> transforms;
    PXR_NS::VtArray<PXR_NS::GfVec3f> translations;
    // Of half or single precision as the scene gives them (a point
    // instancer's orientations or orientationsf), held in single.
    PXR_NS::VtArray<PXR_NS::GfQuatf> rotations;
    PXR_NS::VtArray<PXR_NS::GfVec3f> scales;
};

class HdKsInstancer : public PXR_NS::HdInstancer {
public:
    HdKsInstancer(PXR_NS::HdSceneDelegate *delegate, const PXR_NS::SdfPath &id, HdKsRenderState &state)
        : HdInstancer(delegate, id), state(state) {}
    ~HdKsInstancer() override;
    // Hydra syncs an instancer (and its parents) when a prim it instances
    // syncs (HdInstancer::_SyncInstancerAndParents): the samples of the
    // dirty instance primvars are read again.
    void Sync(PXR_NS::HdSceneDelegate *delegate, PXR_NS::HdRenderParam *renderParam,
              PXR_NS::HdDirtyBits *dirtyBits) override;
    void Finalize(PXR_NS::HdRenderParam *renderParam) override;

    // The prototype's placements at the shutter's opening / closing,
    // composed with the parent instancer's.
    PXR_NS::VtArray<PXR_NS::GfMatrix4d> GetInstanceTransforms(const PXR_NS::SdfPath &prototype);
    PXR_NS::VtArray<PXR_NS::GfMatrix4d> GetEndInstanceTransforms(const PXR_NS::SdfPath &prototype);
    // Where the instances of a prototype prim of transform `prim` go: prim
    // times each instance transform (the prim's own transform first).
    PXR_NS::VtArray<PXR_NS::GfMatrix4d> GetPlacements(const PXR_NS::SdfPath &prototype, const PXR_NS::GfMatrix4d &prim);
    // Adds the per-instance float, float2, float3 and float4 arrays to the
    // map, one value per placement of the prototype (the value of the
    // instance it is); an array of another length than the instancer's
    // instances is left out with a warning.
    void CopyInstancePrimvars(const PXR_NS::SdfPath &prototype, std::map<std::string, orvane::Primvar> &primvars);
    // The material of the prototype the first instance index names.
    PXR_NS::SdfPath GetPrototypeMaterialId(const PXR_NS::SdfPath &prototype);
    // The sample used for time t; null when there is none. The caller holds
    // the instancer mutex.
    const InstanceSample *FindInstanceSample(float t) const;

private:
    // The instances of the prototype, in placement order (every instance of
    // the sample's transforms when the delegate names none). The caller
    // holds the instancer mutex.
    std::vector<size_t> InstancesOf(const PXR_NS::SdfPath &prototype, const InstanceSample &sample) const;
    PXR_NS::VtArray<PXR_NS::GfMatrix4d> Compose(const PXR_NS::SdfPath &prototype, bool end);
    HdKsRenderState &state;
    // Keyed 0 (the shutter's opening) and 1 (its closing), under the
    // instancer mutex, as are the instancer's own transform at both and the
    // names of the parts that move ("transform" for that one).
    std::map<float, InstanceSample> samples;
    PXR_NS::GfMatrix4d instancerTransforms[2] = {PXR_NS::GfMatrix4d(1.0), PXR_NS::GfMatrix4d(1.0)};
    std::set<PXR_NS::TfToken> moving;
};
