/*
 * Builds a path's starting state and, once its bounces are over, writes the result to the film.
 * BeginPath seeds both samplers, draws a film position, turns it into a camera ray, starts the
 * components' records and lets the hair buffers replace that ray. FinishPath reads what the
 * bounces left in the same PathState: the radiance, the alpha flag and the records, which go to
 * the finalizers of their components. The weight set at the start is multiplied into the radiance
 * in FinishPath, not in BeginPath.
 */
#include "Integrator/Internal/Kernels/Path/PathLifecycle.h"

#include "Integrator/Internal/CameraModel/CameraModel.h"
#include "Integrator/Internal/Kernels/Path/CameraRaySplats.h"
#include "Integrator/Internal/Kernels/Path/ClippingRange.h"
#include "Integrator/Internal/Kernels/Path/MissShading.h"
#include "Integrator/Internal/Kernels/Path/PathContext.h"
#include "Integrator/Internal/Kernels/Path/PathState.h"
#include "Integrator/Internal/Sampler/Sampler.h"
#include "Integrator/Internal/SubsurfaceWalker/SubsurfaceWalker.h"
#include "Integrator/Internal/SurfaceEvaluator/SurfaceEvaluator.h"
#include "Integrator/Internal/Volume/VolumeHandler.h"
#include "Internal/InKernelProfiler.h"
#include "Internal/Records/DeviceResource.h"
#include "Scene/Camera.h"

#include <cmath>

namespace orvane {

using namespace compute;

namespace {

// Picks the path up where the hair pre-pass left it, for pixels it handled.
void ContinueFromHair(const HairContinuationBuffers &hair, PathState &state) {
    const uint i = state.pixelIndex;
    // Only the radiance buffer's length is tested; the other three are indexed with the same i and
    // must be at least as long.
    if (i >= hair.radiance->size()) return;
    const float4 h = hair.radiance->data()[i];
    // A w of zero, below zero or NaN fails this test and leaves the camera ray as it was.
    if (!(h.w > 0.0f)) return;
    const float4 c = hair.continuation->data()[i];
    // A handled pixel's path can already be over: with c.w at 0 alive turns false, but the
    // radiance and the alpha flags are still set for FinishPath to record.
    state.alive = c.w > 0.0f;
    const auto depth = state.Depth();
    depth.set_alpha_determined();
    depth.set_record_alpha(true);
    state.radiance = h.xyz();
    state.throughputSpecular = c.xyz();
    // The whole continuation weight travels in the specular part; a zero diffuse throughput keeps
    // it from being counted twice.
    state.throughputDiffuse = float3{0.0f};
    state.diffuseType = LIGHT_PATH_NONE;
    state.specularType = LIGHT_PATH_TRANSMISSION;
    state.ray.origin = hair.origin->data()[i];
    state.ray.direction = hair.direction->data()[i];
    state.depthData.x += 1u;
}

} // namespace

// Only a mask value of exactly 1 stops a pixel. A null mask, or an index past its end, counts as
// not converged.
bool PixelConverged(const PathContext &context, const Buffer<int32_t> *convergenceMask, uint pixelIndex) {
    return context.config.adaptiveSampling && convergenceMask != nullptr && pixelIndex < convergenceMask->size() &&
           convergenceMask->data()[pixelIndex] == 1;
}

PathState BeginPath(const PathContext &context, uint4 frame, const KernelCamera &camera, uint2 pixel,
                    uint2 resolution) {
    const PathConfig &config = context.config;
    const uint pixelIndex = pixel.y * resolution.x + pixel.x;
    // The pass's seed pair shifts the pixel for both samplers. Sampler 0 is given the pass index
    // times 1024, so 3072 for pass 3, while sampler 1 gets the plain index.
    const uint2 seeded = pixel + uint2{frame.y, frame.z};
    PathState state{context.lcgSampler->init(seeded, frame.x << 10u, frame.w),
                    context.pathSampler->init(seeded, frame.x, frame.w)};
    state.frame = frame;
    state.pixel = pixel;
    state.resolution = resolution;
    state.pixelIndex = pixelIndex;

    const float3 filter = context.pixelFilter.Sample(state.sampler1.get2D());
    state.weight = filter.z;
    state.filterOffset = float2{filter.x, filter.y};
    // Pixel 10 of a raster 100 wide with an offset of 0.25 gives (10 + 0.5 + 0.25) / 100 = 0.1075.
    // An offset beyond half a pixel can carry a border pixel's sample outside 0 to 1.
    const float2 film = (float2{static_cast<float>(pixel.x), static_cast<float>(pixel.y)} + float2{0.5f, 0.5f} +
                         state.filterOffset) /
                        float2{static_cast<float>(resolution.x), static_cast<float>(resolution.y)};
    if (config.motionBlur) state.time = state.sampler0.get1D();
    // Skipped, not used: it keeps the order in which sampler 1 hands out
    // its dimensions.
    state.sampler1.skip(2u);

    float3 origin{0.0f}, direction{0.0f};
    const float cameraWeight =
        config.motionBlur
            ? context.cameraModel->GenerateCameraRay(frame.x, resolution, camera, state.sampler0, film, origin,
                                                     direction, state.time, state.components.camera)
            : context.cameraModel->GenerateCameraRay(frame.x, resolution, camera, state.sampler0, film, origin,
                                                     direction, state.components.camera);
    state.weight *= cameraWeight;
    state.ray.origin = origin;
    state.ray.direction = direction;
    if (camera.panorama == CAMERA_PROJECTION_ORTHOGRAPHIC) {
        // Parallel rays: a cone a pixel of the film wide that does not grow.
        state.ray.spread = 0.0f;
        // An aperture 36 wide over 1920 pixels gives a width of 0.01875.
        state.ray.width = camera.apertureSize.x / static_cast<float>(resolution.x);
    } else {
        state.ray.spread = CameraRaySpread(camera.apertureSize.x, camera.focalLength, resolution.x);
        state.ray.width = 0.0f;
    }
    if (context.volumeHandler != nullptr) context.volumeHandler->Initialize(state.components.volume);

    // The path starts on the near clipping plane, not at the lens.
    const float t0 = NearPlaneDistance(camera, direction);
    // Distances along the ray now count from the near plane, which is why tMin can be 0: whatever
    // lies between lens and plane is behind the origin.
    state.ray.origin = state.ray.origin + state.ray.direction * t0;
    state.ray.tMin = 0.0f;

    context.surfaceEvaluator->InKernelInitialize(frame.x, pixel, state.components.evaluator);
    if (context.subsurfaceWalker != nullptr) context.subsurfaceWalker->InKernelInitialize(state.components.walker);
    // Along the camera ray, before the hair pre-pass may move the ray on.
    if (context.splats) context.splats->Evaluate(state);
    if (context.hair) ContinueFromHair(context.hair, state);
    return state;
}

void FinishPath(const PathContext &context, PathState &state, const KernelCamera &camera) {
    const uint pixelIndex = state.pixelIndex;
    // Runs before the alpha flag and the radiance are read below, so a change it makes to either
    // still reaches the film.
    if (context.splats) RecordCameraRaySplats(context, state);
    float alpha = 0.0f;
    // Alpha is all or nothing for one path. A path that ended with its subsurface walk active
    // covers the pixel even without the flag, and no background is written for it.
    if (state.Depth().record_alpha() || state.subsurface.active) alpha = 1.0f;
    else WriteBackground(context, state);
    // Pixel weight and alpha grow by the same coefficient, so their ratio is the covered share:
    // two paths of coefficient 1, one of them a miss, give 1 / 2 = 0.5. The radiance is scaled by
    // state.weight instead.
    const float coefficient = context.cameraModel->AccumulationCoefficient(state.components.camera);
    if (context.resource->film.pixelWeights) {
        float *weights = context.resource->film.pixelWeights->data();
        if (pixelIndex < context.resource->film.pixelWeights->size()) weights[pixelIndex] += coefficient;
    }
    context.recorder.Accessor().AddValue(context.aovSlots.beauty, pixelIndex, state.radiance * state.weight,
                                         alpha * coefficient);
    context.cameraModel->InKernelFinalize(state.frame.x, camera, state.radiance * state.weight,
                                          state.components.camera);
    context.surfaceEvaluator->InKernelFinalize(state.components.evaluator);
    // Same null test as in BeginPath, so a walker record that was not started is not finalized.
    if (context.subsurfaceWalker != nullptr) context.subsurfaceWalker->InKernelFinalize(state.components.walker);
    if (context.profiler) context.profiler->InKernelFinalize();
}

} // namespace orvane
