#pragma once
// The surface evaluator: how an integrator samples and evaluates the BSDF at
// a surface hit, and where it feeds recorded radiance back so that a learning
// evaluator can guide later samples. The uniform evaluator (type 0) asks the
// hit's BSDF itself; guiding evaluators plug in behind the same interface.
//
// Kernel-side operations are const and run on many threads at once. What an
// evaluator keeps along one path (the learning evaluators' vertices) lives
// in the path's evaluator slot (ComponentPathState.h), which every kernel
// hook takes and the integrators carry with the path, whichever kernels run
// its hooks.

#include "Integrator/Internal/BSDF/SubsurfaceProfile.h"
#include "Internal/Records/SurfaceClosure.h"
#include "Integrator/Internal/BSDF/SurfaceSample.h"
#include "Integrator/Internal/Kernels/Path/ComponentPathState.h"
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
    // With no BSDF at that tag both records are left as they are. `path` is
    // the path's evaluator slot.
    virtual void EvaluateSurface(const DeviceResource *resource, const SurfaceClosure &closure,
                                 const ShaderGlobals &sg, const compute::float3 &wi, const compute::float3 &wo,
                                 SamplerState &lcgSampler, SamplerState &pathSampler, uint32_t bsdfType,
                                 SubsurfaceProfile &profile, SurfaceSample &sample, SurfaceEvaluation &evaluation,
                                 EvaluatorPathState &path) const = 0;

    // A radiance contribution of the path, split into its diffuse and
    // specular parts.
    virtual void RecordRadiance(const compute::float3 &diffuse, const compute::float3 &specular,
                                EvaluatorPathState &path) const {
        (void)diffuse;
        (void)specular;
        (void)path;
    }
    // Per-path start and end hooks; the start is called in a kernel that
    // runs one thread per pixel of the film.
    virtual void InKernelInitialize(uint32_t sampleIndex, compute::uint2 pixel, EvaluatorPathState &path) const {
        (void)sampleIndex;
        (void)pixel;
        (void)path;
    }
    virtual void InKernelFinalize(EvaluatorPathState &path) const { (void)path; }

    // The bytes of the evaluator slot that its paths carry from one kernel
    // to the next; 0 for an evaluator that keeps nothing per path.
    uint32_t PathStateBytes() const noexcept { return pathStateBytes; }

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
    // The record type an evaluator keeps in its paths' slots; an evaluator
    // holds one such view as a member (built with pathStateBytes).
    template <typename Record>
    using RecordView = PathRecordView<Record, EvaluatorPathState::kCapacity>;
    uint32_t pathStateBytes = 0;
};

} // namespace orvane
