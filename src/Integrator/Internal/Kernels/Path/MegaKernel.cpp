#include "Integrator/Internal/Kernels/Path/MegaKernel.h"

#include "Integrator/Internal/BSDF/SurfaceSample.h"
#include "Integrator/Internal/CameraModel/CameraModel.h"
#include "Integrator/Internal/IntegratorImpl.h"
#include "Integrator/Internal/Kernels/Path/ClippingRange.h"
#include "Integrator/Internal/Kernels/Path/HairKernel.h"
#include "Integrator/Internal/Kernels/Path/HitEvaluation.h"
#include "Integrator/Internal/Kernels/Path/PathContext.h"
#include "Integrator/Internal/Kernels/Path/PathLifecycle.h"
#include "Integrator/Internal/Kernels/Path/PathShape.h"
#include "Integrator/Internal/Kernels/Path/MissShading.h"
#include "Integrator/Internal/Kernels/Path/PathStages.h"
#include "Integrator/Internal/Kernels/Path/PathState.h"
#include "Integrator/Internal/Kernels/Path/TracingStep.h"
#include "Integrator/Internal/Sampler/Sampler.h"
#include "Integrator/Internal/SubsurfaceWalker/SubsurfaceWalker.h"
#include "Integrator/Internal/SurfaceEvaluator/SurfaceEvaluator.h"
#include "Integrator/Internal/Volume/VolumeHandler.h"
#include "Internal/InKernelProfiler.h"
#include "Internal/Records/DeviceResource.h"
#include "Scene/Camera.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Kernel.h>
#include <orvane/compute/Stream.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace orvane {

using namespace compute;

namespace {

// One path of one pixel: start-up, the bounce loop and the pixel's records,
// with the stages of the context's shape `kShape` (PathShape.h), whose
// surface step is `surfaceHit`.
// With `kProfiled` every stage of the path is timed on `stages`, registered
// with the stage names when the kernel was built.
template <bool kProfiled, unsigned kShape>
void RunPath(const PathContext &context, SurfaceHitStep surfaceHit, const Buffer<int32_t> *convergenceMask,
             uint4 frame, const KernelCamera &camera, const InKernelClockBasedProfiler::Sections *stages) {
    if constexpr (kProfiled) {
        context.stageProfiler->InKernelStart(*stages);
        EnterStage<kProfiled>(context, PathStage::Camera);
    }
    const uint2 pixel = dispatch_id().xy();
    const uint2 resolution = dispatch_size().xy();
    if (PixelConverged(context, convergenceMask, pixel.y * resolution.x + pixel.x)) {
        if constexpr (kProfiled) context.stageProfiler->InKernelFinalize();
        return;
    }
    PathState state = BeginPath(context, frame, camera, pixel, resolution);

    while (state.alive) {
        state.traced = make_ray(state.ray.origin, state.ray.direction, state.ray.tMin, NextSegmentEnd(state, camera));
        state.ray.tMin = 0.0f;
        EnterStage<kProfiled>(context, PathStage::Trace);
        const StepOutcome traced = TraceNextEvent<ShapeKeeps<kShape>(kShapeMedia)>(context, state);
        if (traced == StepOutcome::EndPath) break;
        if (traced == StepOutcome::NextIteration) continue;
        if (state.hit.miss()) {
            EnterStage<kProfiled>(context, PathStage::Recording);
            ShadeMiss(context, state);
            break;
        }
        if (surfaceHit(context, state, camera, nullptr) == StepOutcome::EndPath) break;
    }
    EnterStage<kProfiled>(context, PathStage::Recording);
    FinishPath(context, state, camera);
    if constexpr (kProfiled) {
        context.stageProfiler->Switch(InKernelClockBasedProfiler::maxSections); // closes the last stage
        context.stageProfiler->InKernelFinalize();
    }
}

std::shared_ptr<const PathContext> MakeContext(const IntegratorImpl &integrator, const DeviceResource *resource,
                                               const IntegratorOptions &options, const HairPassBuffers *hairPass,
                                               InKernelClockBasedProfiler *stages) {
    auto context = std::make_shared<PathContext>(integrator, resource, options);
    // The path's time is measured by stage or not at all: the shared steps'
    // own sections would cut across the stages, and a kernel built without the
    // split calls no profiler.
    context->profiler = nullptr;
    context->stageProfiler = stages;
    // The continuation is recorded only when the pre-pass exists.
    if (hairPass != nullptr && integrator.HairShader())
        context->hair = {&hairPass->radiance, &hairPass->origin, &hairPass->direction, &hairPass->continuation};
    return context;
}

class CompiledMegaKernel final : public MegaKernel {
public:
    CompiledMegaKernel(const IntegratorImpl &integrator, Device &device, const DeviceResource *resource,
                       const IntegratorOptions &options, const HairPassBuffers *hairPass,
                       InKernelClockBasedProfiler *stages)
        : context{MakeContext(integrator, resource, options, hairPass, stages)}, resolution{integrator.Resolution()} {
        // Built also for a scene without geometry: its camera rays meet
        // nothing but the lights they see.
        const Buffer<int32_t> *mask =
            context->config.adaptiveSampling ? &integrator.ConvergenceMask() : nullptr;
        // The path's shape was decided with the context: the kernel runs its
        // instantiation.
        const SurfaceHitStep hit = SurfaceHitStepOf(context->shape, stages != nullptr);
        WithPathShape(context->shape, [&]<unsigned kShape>() {
            if (stages == nullptr) {
                shader = device.compile<2>([ctx = context, hit, mask](uint4 frame, KernelCamera camera) {
                    RunPath<false, kShape>(*ctx, hit, mask, frame, camera, nullptr);
                });
            } else {
                const InKernelClockBasedProfiler::Sections *table = &stages->Register(PathStageNames());
                shader = device.compile<2>([ctx = context, hit, mask, table](uint4 frame, KernelCamera camera) {
                    RunPath<true, kShape>(*ctx, hit, mask, frame, camera, table);
                });
            }
        });
    }

    void Run(Stream &stream, uint4 frame, const KernelCamera &camera) override {
        if (!shader) return;
        stream << shader(frame, camera).dispatch(resolution);
    }

private:
    std::shared_ptr<const PathContext> context;
    uint2 resolution;
    Shader<2, uint4, KernelCamera> shader;
};

// The integrator's own profiler splits the kernel when it is a clock-based
// one; the do-nothing profiler the integrators create leaves it whole.
InKernelClockBasedProfiler *StageProfilerOf(const IntegratorImpl &integrator) {
    return dynamic_cast<InKernelClockBasedProfiler *>(integrator.GetProfiler());
}

} // namespace

std::unique_ptr<MegaKernel> CreateMegaKernel(const IntegratorImpl &integrator, Device &device,
                                             const DeviceResource *resource, const IntegratorOptions &options) {
    return std::make_unique<CompiledMegaKernel>(integrator, device, resource, options, nullptr,
                                                StageProfilerOf(integrator));
}

std::unique_ptr<MegaKernel> CreateMegaKernel(const IntegratorImpl &integrator, Device &device,
                                             const DeviceResource *resource, const IntegratorOptions &options,
                                             const HairPassBuffers *hairPass) {
    return std::make_unique<CompiledMegaKernel>(integrator, device, resource, options, hairPass,
                                                StageProfilerOf(integrator));
}

std::unique_ptr<MegaKernel> CreateStageProfiledMegaKernel(const IntegratorImpl &integrator, Device &device,
                                                          const DeviceResource *resource,
                                                          const IntegratorOptions &options,
                                                          InKernelClockBasedProfiler &stages) {
    return std::make_unique<CompiledMegaKernel>(integrator, device, resource, options, nullptr, &stages);
}

} // namespace orvane
