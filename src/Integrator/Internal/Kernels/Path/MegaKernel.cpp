#include "Integrator/Internal/Kernels/Path/MegaKernel.h"

#include "Integrator/Internal/BSDF/SurfaceSample.h"
#include "Integrator/Internal/CameraModel/CameraModel.h"
#include "Integrator/Internal/IntegratorImpl.h"
#include "Integrator/Internal/Kernels/Path/HairKernel.h"
#include "Integrator/Internal/Kernels/Path/HitEvaluation.h"
#include "Integrator/Internal/Kernels/Path/PathContext.h"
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

// Upper bound of every traced segment.
constexpr float kSegmentEnd = 1e12f;

bool HasInstances(const DeviceResource *resource) {
    return resource != nullptr && !resource->accels.empty() && resource->accels.front() &&
           resource->accels.front()->size() > 0;
}

// Picks the path up where the hair pre-pass left it, for pixels it handled.
void ContinueFromHair(const HairContinuationBuffers &hair, PathState &state) {
    const uint i = state.pixelIndex;
    if (i >= hair.radiance->size()) return;
    const float4 h = hair.radiance->data()[i];
    if (!(h.w > 0.0f)) return;
    const float4 c = hair.continuation->data()[i];
    state.alive = c.w > 0.0f;
    const auto depth = state.Depth();
    depth.set_alpha_determined();
    depth.set_record_alpha(true);
    state.radiance = h.xyz();
    state.throughputSpecular = c.xyz();
    state.throughputDiffuse = float3{0.0f};
    state.diffuseType = LIGHT_PATH_NONE;
    state.specularType = LIGHT_PATH_TRANSMISSION;
    state.ray.origin = hair.origin->data()[i];
    state.ray.direction = hair.direction->data()[i];
    state.depthData.x += 1u;
}

// One path of one pixel: start-up, the bounce loop and the pixel's records.
void RunPath(const PathContext &context, const Buffer<int32_t> *convergenceMask, uint4 frame,
             const KernelCamera &camera) {
    const PathConfig &config = context.config;
    if (context.profiler) context.profiler->InKernelInitialize(kProfilerSections);
    const uint2 pixel = dispatch_id().xy();
    const uint2 resolution = dispatch_size().xy();
    const uint pixelIndex = pixel.y * resolution.x + pixel.x;
    if (config.adaptiveSampling && convergenceMask != nullptr && pixelIndex < convergenceMask->size() &&
        convergenceMask->data()[pixelIndex] == 1)
        return;

    const uint2 seeded = pixel + uint2{frame.y, frame.z};
    PathState state{context.lcgSampler->init(seeded, frame.x << 10u, frame.w),
                    context.pathSampler->init(seeded, frame.x, frame.w)};
    state.frame = frame;
    state.pixel = pixel;
    state.resolution = resolution;
    state.pixelIndex = pixelIndex;

    const float3 filter = IntegratorImpl::ImportanceSampleFilter(config.filterType, config.filterSize,
                                                                 state.sampler1.get2D());
    state.weight = filter.z;
    state.filterOffset = float2{filter.x, filter.y};
    const float2 film = (float2{static_cast<float>(pixel.x), static_cast<float>(pixel.y)} + float2{0.5f, 0.5f} +
                         state.filterOffset) /
                        float2{static_cast<float>(resolution.x), static_cast<float>(resolution.y)};
    if (config.motionBlur) state.time = state.sampler0.get1D();
    // Drawn and not used: it keeps the order in which sampler 1 hands out
    // its dimensions.
    (void)state.sampler1.get2D();

    float3 origin{0.0f}, direction{0.0f};
    const float cameraWeight =
        config.motionBlur
            ? context.cameraModel->GenerateCameraRay(frame.x, resolution, camera, state.sampler0, film, origin,
                                                     direction, state.time)
            : context.cameraModel->GenerateCameraRay(frame.x, resolution, camera, state.sampler0, film, origin,
                                                     direction);
    state.weight *= cameraWeight;
    state.ray.origin = origin;
    state.ray.direction = direction;
    state.ray.spread = CameraRaySpread(camera.apertureSize.x, camera.focalLength, resolution.x);
    state.ray.width = 0.0f;
    if (context.volumeHandler != nullptr) context.volumeHandler->Initialize();

    // The path starts on the near clipping plane, not at the lens.
    const float nearPlane = camera.clippingPlanes.x;
    const float t0 = camera.panorama != 0u ? nearPlane : nearPlane / std::abs(dot(direction, camera.forward[0]));
    state.ray.origin = state.ray.origin + state.ray.direction * t0;
    state.ray.tMin = 0.0f;

    context.surfaceEvaluator->InKernelInitialize(frame.x, pixel);
    if (context.subsurfaceWalker != nullptr) context.subsurfaceWalker->InKernelInitialize();
    if (context.hair) ContinueFromHair(context.hair, state);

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

    float alpha = 0.0f;
    if (state.Depth().record_alpha() || state.subsurface.active) alpha = 1.0f;
    else WriteBackground(context, state);
    const float coefficient = context.cameraModel->AccumulationCoefficient();
    if (context.resource->pixelWeights) {
        float *weights = context.resource->pixelWeights->data();
        if (pixelIndex < context.resource->pixelWeights->size()) weights[pixelIndex] += coefficient;
    }
    context.recorder.Accessor().AddValue(context.aovSlots.beauty, pixelIndex, state.radiance * state.weight,
                                         alpha * coefficient);
    context.cameraModel->InKernelFinalize(frame.x, camera, state.radiance * state.weight);
    context.surfaceEvaluator->InKernelFinalize();
    if (context.subsurfaceWalker != nullptr) context.subsurfaceWalker->InKernelFinalize();
    if (context.profiler) context.profiler->InKernelFinalize();
}

std::shared_ptr<const PathContext> MakeContext(const IntegratorImpl &integrator, const DeviceResource *resource,
                                               const IntegratorOptions &options, const HairPassBuffers *hairPass) {
    auto context = std::make_shared<PathContext>(integrator, resource, options);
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
