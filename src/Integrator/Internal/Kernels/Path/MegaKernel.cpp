#include "Integrator/Internal/Kernels/Path/MegaKernel.h"

#include "Integrator/Internal/BSDF/SurfaceSample.h"
#include "Integrator/Internal/CameraModel/CameraModel.h"
#include "Integrator/Internal/IntegratorImpl.h"
#include "Integrator/Internal/Kernels/Path/CameraRaySplats.h"
#include "Integrator/Internal/Kernels/Path/HairKernel.h"
#include "Integrator/Internal/Kernels/Path/HitEvaluation.h"
#include "Integrator/Internal/Kernels/Path/PathContext.h"
#include "Integrator/Internal/Kernels/Path/PathLifecycle.h"
#include "Integrator/Internal/Kernels/Path/MissShading.h"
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

const std::vector<std::string> kProfilerSections{"Tracing", "Surface", "Shader", "Lighting"};

bool HasInstances(const DeviceResource *resource) {
    return resource != nullptr && !resource->accels.empty() && resource->accels.front() &&
           resource->accels.front()->size() > 0;
}

// One path of one pixel: start-up, the bounce loop and the pixel's records.
void RunPath(const PathContext &context, const Buffer<int32_t> *convergenceMask, uint4 frame,
             const KernelCamera &camera) {
    if (context.profiler) context.profiler->InKernelInitialize(kProfilerSections);
    const uint2 pixel = dispatch_id().xy();
    const uint2 resolution = dispatch_size().xy();
    if (PixelConverged(context, convergenceMask, pixel.y * resolution.x + pixel.x)) return;
    PathState state = BeginPath(context, frame, camera, pixel, resolution);

    while (state.alive) {
        state.traced = make_ray(state.ray.origin, state.ray.direction, state.ray.tMin, kSegmentEnd);
        state.ray.tMin = 0.0f;
        const StepOutcome traced = TraceNextEvent(context, state);
        if (traced == StepOutcome::EndPath) break;
        if (traced == StepOutcome::NextIteration) continue;
        if (state.hit.miss()) {
            ShadeMiss(context, state);
            break;
        }
        if (EvaluateSurfaceHit(context, state, camera) == StepOutcome::EndPath) break;
    }
    if (context.splats) RecordCameraRaySplats(context, state);
    FinishPath(context, state, camera);
}

std::shared_ptr<const PathContext> MakeContext(const IntegratorImpl &integrator, const DeviceResource *resource,
                                               const IntegratorOptions &options, const HairPassBuffers *hairPass) {
    auto context = std::make_shared<PathContext>(integrator, resource, options);
    context->splats = CameraRaySplats::Create(resource);
    // The continuation is recorded only when the pre-pass exists.
    if (hairPass != nullptr && integrator.HairShader())
        context->hair = {&hairPass->radiance, &hairPass->origin, &hairPass->direction, &hairPass->continuation};
    return context;
}

class CompiledMegaKernel final : public MegaKernel {
public:
    CompiledMegaKernel(const IntegratorImpl &integrator, Device &device, const DeviceResource *resource,
                       const IntegratorOptions &options, const HairPassBuffers *hairPass)
        : context{MakeContext(integrator, resource, options, hairPass)}, resolution{integrator.Resolution()} {
        // Without a top-level structure holding instances the kernel does
        // nothing at all.
        if (!HasInstances(resource)) return;
        const Buffer<int32_t> *mask =
            context->config.adaptiveSampling ? &integrator.ConvergenceMask() : nullptr;
        shader = device.compile<2>([ctx = context, mask](uint4 frame, KernelCamera camera) {
            RunPath(*ctx, mask, frame, camera);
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

} // namespace

std::unique_ptr<MegaKernel> CreateMegaKernel(const IntegratorImpl &integrator, Device &device,
                                             const DeviceResource *resource, const IntegratorOptions &options) {
    return std::make_unique<CompiledMegaKernel>(integrator, device, resource, options, nullptr);
}

std::unique_ptr<MegaKernel> CreateMegaKernel(const IntegratorImpl &integrator, Device &device,
                                             const DeviceResource *resource, const IntegratorOptions &options,
                                             const HairPassBuffers *hairPass) {
    return std::make_unique<CompiledMegaKernel>(integrator, device, resource, options, hairPass);
}

} // namespace orvane
