#pragma once
// The delegate's instancer: it keeps the instance translations, rotations,
// scales and transforms per time sample and composes, on demand, each
// prototype's placements (with those of an enclosing instancer). The Rprims
// it instances ask for them while they synchronise.

#include "gf/GfMatrix4d.h"
#include "gf/GfQuath.h"
#include "gf/GfVec3f.h"
#include "hd/HdInstancer.h"
#include "vt/VtArray.h"

#include "Scene/Primvar.h"

#include <map>
#include <string>

struct InstanceSample {
    VtArray<GfMatrix4d> transforms;
    VtArray<GfVec3f> translations;
    VtArray<GfQuath> rotations;
    VtArray<GfVec3f> scales;
};

class HdKsInstancer : public HdInstancer {
public:
    HdKsInstancer(HdSceneDelegate *delegate, const SdfPath &id) : HdInstancer(delegate, id) {}
    ~HdKsInstancer() override;
    void Finalize(HdRenderParam *renderParam) override;

    // Refreshes the samples from the scene delegate when its primvars are dirty.
    void UpdateInstanceSamples();
    // The prototype's placements at the sample nearest time 0 / at the last
    // sample, composed with the parent instancer's.
    VtArray<GfMatrix4d> GetInstanceTransforms(const SdfPath &prototype);
    VtArray<GfMatrix4d> GetEndInstanceTransforms(const SdfPath &prototype);
    // Adds the per-instance float, float2, float3 and float4 arrays to the map.
    void CopyInstancePrimvars(const SdfPath &prototype, std::map<std::string, orvane::Primvar> &primvars);
    // The material of the prototype the first instance index names.
    SdfPath GetPrototypeMaterialId(const SdfPath &prototype);
    // The sample used for time t; null when there is none. The caller holds
    // the instancer mutex.
    const InstanceSample *FindInstanceSample(float t) const;

private:
    VtArray<GfMatrix4d> Compose(const SdfPath &prototype, bool end);
    std::map<float, InstanceSample> samples;
};
