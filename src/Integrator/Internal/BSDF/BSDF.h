#pragma once
// The BSDF interface. A BSDF object holds no data: its class alone decides how
// a hit's closure scatters light. Kernel code reaches the BSDF of a hit through
// the BSDF table (DeviceShading::bsdfs), whose tag is the BSDF_TYPE that the
// material handler returned while filling the closure, and calls one of these
// operations per thread:
//
//   const bsdf::BSDF *b = (*resource.shading.bsdfs)[tag];
//   b->TransformClosure(&sg, &closure);
//   SurfaceSample s = b->SampleClosure(pathSampler, lcgSampler, wo, &closure, &sg, profile, false);
//
// Directions are world-space unit vectors; wo points from the hit towards the
// previous path vertex (the negated ray direction), wi towards the light or
// the next vertex.

#include "Integrator/Internal/BSDF/SubsurfaceProfile.h"
#include "Internal/Records/SurfaceClosure.h"
#include "Integrator/Internal/BSDF/SurfaceSample.h"
#include "Integrator/Internal/Sampler/SamplerState.h"
#include "Internal/Records/ShaderGlobals.h"

#include <orvane/compute/Math.h>

namespace orvane::bsdf {

class BSDF {
public:
    virtual ~BSDF() = default;

    // Chooses a scattering direction for the closure, drawing from `sampler`
    // (the integrator's path sampler) and, where the class needs it,
    // `secondSampler` (its LCG sampler). May fill `profile` when the path
    // enters an interior. The integrator passes false for `flag`.
    virtual SurfaceSample SampleClosure(SamplerState &sampler, SamplerState &secondSampler,
                                        const compute::float3 &wo, const SurfaceClosure *closure,
                                        const ShaderGlobals *sg, SubsurfaceProfile &profile,
                                        bool flag) const = 0;

    // The scattering of light arriving from wi towards wo, and the density with
    // which SampleClosure would have chosen wi.
    virtual SurfaceEvaluation EvaluateClosure(const SurfaceClosure *closure, const compute::float3 &wi,
                                              const compute::float3 &wo, const SubsurfaceProfile &profile,
                                              const ShaderGlobals *sg) const = 0;

    // Roughens the closure after rough bounces; `factor` is the caller's blend
    // of 1 (no roughening) and the path's confidence, `depthRecord` the path's
    // packed bounce counters. Does nothing unless a class overrides it.
    virtual void PathRegularization(const float &factor, const compute::uint4 &depthRecord,
                                    SurfaceClosure *closure) const {
        (void)factor;
        (void)depthRecord;
        (void)closure;
    }

    // Adjusts the freshly filled closure before any sampling or evaluation
    // (for example turns layer parameters into lobe weights).
    virtual void TransformClosure(const ShaderGlobals *sg, SurfaceClosure *closure) const = 0;

    // TransformClosure ahead of any hit, for a closure filled once for every
    // hit: true, the closure transformed, where TransformClosure would give
    // these floats at every hit whose view cosine (|dot| of the ray direction
    // and the shading normal, LayerCosine of ClosureTransform.h) is a number,
    // and leaves the emission as it was. False, the closure untouched, where
    // the transform reads more of the hit (the default).
    virtual bool TransformClosureAhead(SurfaceClosure *closure) const {
        (void)closure;
        return false;
    }

protected:
    BSDF() = default;
};

} // namespace orvane::bsdf
