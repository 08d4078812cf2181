#pragma once
// The surface evaluator: how an integrator samples and evaluates the BSDF at
// a surface hit, and where it feeds recorded radiance back so that a learning
// evaluator can guide later samples. The uniform evaluator (type 0) asks the
// hit's BSDF itself; guiding evaluators plug in behind the same interface.
//
// Kernel-side operations are const and run on many threads at once. A path
// runs on one thread from InKernelInitialize to InKernelFinalize, so an
// evaluator that keeps per-path state keeps it per thread.
//
// The learning evaluators (types 1 to 3) keep that state within one
// kernel: an integrator that splits a path over several kernels creates the
// uniform evaluator in their place.

#include "Integrator/Internal/BSDF/SubsurfaceProfile.h"
#include "Internal/Records/SurfaceClosure.h"
#include "Integrator/Internal/BSDF/SurfaceSample.h"
#include "Integrator/Internal/Sampler/SamplerState.h"
#include "Internal/Records/ShaderGlobals.h"

#include <orvane/compute/Math.h>

#include <cstdint>
#include <memory>

namespace orvane::compute {
class Device;
class Stream;
} // namespace orvane::compute

namespace orvane {

class DeviceResource;

enum SurfaceEvaluatorType : uint32_t {
    SURFACE_EVALUATOR_UNIFORM = 0,        // UniformEvaluator
    SURFACE_EVALUATOR_GUIDED = 1,         // GuidedEvaluator
    SURFACE_EVALUATOR_FOCAL_GUIDING = 2,  // FocalGuidingEvaluator
    SURFACE_EVALUATOR_PG3D = 3,           // PG3DEvaluator
    SURFACE_EVALUATOR_NASG_GUIDED = 4,    // NASGGuidedEvaluator
};

class SurfaceEvaluator {
public:
    // Never empty: 1 guided, 2 focal guiding, 3 polynomial G3D, 4 the
    // NASG-guided evaluator, any other value the uniform evaluator.
    static std::unique_ptr<SurfaceEvaluator> Create(SurfaceEvaluatorType type, compute::Device &device);

    virtual ~SurfaceEvaluator() = default;

    // Evaluates the hit's BSDF (selected from resource->shading.bsdfs by `bsdfType`)
    // for light arriving from `wi` towards `wo` into `evaluation`, then samples
    // it into `sample`. The closure must have been transformed by that BSDF.
    // With no BSDF at that tag both records are left as they are.
    virtual void EvaluateSurface(const DeviceResource *resource, const SurfaceClosure &closure,
                                 const ShaderGlobals &sg, const compute::float3 &wi, const compute::float3 &wo,
                                 SamplerState &lcgSampler, SamplerState &pathSampler, uint32_t bsdfType,
                                 SubsurfaceProfile &profile, SurfaceSample &sample,
                                 SurfaceEvaluation &evaluation) const = 0;

    // A radiance contribution of the current path, split into its diffuse and
    // specular parts.
    virtual void RecordRadiance(const compute::float3 &diffuse, const compute::float3 &specular) const {
        (void)diffuse;
        (void)specular;
    }
    // Per-path start and end hooks.
    virtual void InKernelInitialize(uint32_t sampleIndex, compute::uint2 pixel) const {
        (void)sampleIndex;
        (void)pixel;
    }
    virtual void InKernelFinalize() const {}

    // Called by the integrator when it builds the kernels that will call the
    // hooks below, with the device scene they render: what an evaluator
    // needs of it (scene bounds, AOV slots, the film) it takes here, before
    // any kernel runs, never from the per-hit calls.
    virtual void PrepareRecording(const DeviceResource *resource) { (void)resource; }

    // Host hooks around every sample pass.
    virtual void PreSampling(compute::Stream &stream) { (void)stream; }
    virtual void PostSampling(uint32_t frameIndex, compute::Stream &stream) {
        (void)frameIndex;
        (void)stream;
    }
    // Called after creation and on every resize of the integrator.
    virtual void Setup(uint32_t width, uint32_t height) {
        (void)width;
        (void)height;
    }

protected:
    SurfaceEvaluator() = default;
};

} // namespace orvane
