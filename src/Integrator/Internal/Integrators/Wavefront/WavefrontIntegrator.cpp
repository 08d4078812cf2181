#include "Integrator/Internal/Integrators/Wavefront/WavefrontIntegrator.h"

#include "Integrator/Internal/Integrators/Wavefront/Kernels/ClassifyHit.h"
#include "Integrator/Internal/Integrators/Wavefront/Kernels/MissShade.h"
#include "Integrator/Internal/Integrators/Wavefront/Kernels/QueueBatch.h"
#include "Integrator/Internal/Integrators/Wavefront/Kernels/QueueKernels.h"
#include "Integrator/Internal/Integrators/Wavefront/Kernels/RayGen.h"
#include "Integrator/Internal/Integrators/Wavefront/Kernels/ShadowTrace.h"
#include "Integrator/Internal/Integrators/Wavefront/Kernels/StageContext.h"
#include "Integrator/Internal/Integrators/Wavefront/Kernels/SubsurfaceWalk.h"
#include "Integrator/Internal/Integrators/Wavefront/Kernels/SurfaceShade.h"
#include "Integrator/Internal/Integrators/Wavefront/Kernels/TraceToSurface.h"
#include "Integrator/Internal/Integrators/Wavefront/Kernels/VolumeTraverse.h"
#include "Integrator/Internal/Kernels/Path/HairKernel.h"
#include "Integrator/Internal/SurfaceEvaluator/SurfaceEvaluator.h"
#include "Internal/Records/BSDFType.h"
#include "Internal/Records/DeviceResource.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Kernel.h>
#include <orvane/compute/Stream.h>

#include <algorithm>

namespace orvane {

using namespace compute;
using namespace wavefront;

namespace {

// The stage kernels' block: one block is one task of the CPU's pool, and
// the paths of a bounce are few in its last bounces, so blocks of 256 would
// leave most cores idle while one finishes; a path's work at a stage is long
// enough that 32 costs nothing in dispatch.
constexpr uint3 kStageBlock{32u, 1u, 1u};
constexpr uint3 kImageBlock{16u, 16u, 1u};

// A stage kernel that appends to queues: its blocks gather their appends
// and write them at the block's end (QueueBatch).
template <typename Stage>
std::shared_ptr<Shader<1, KernelCamera>> CompileQueuingStage(Device &device, const WavefrontBuffers &buffers,
                                                             Stage stage) {
    return std::make_shared<Shader<1, KernelCamera>>(device.compile_block<1>(
        [&buffers, stage](BlockContext &block, KernelCamera camera) {
            QueueBatch out{buffers};
            block.for_each_thread([&](uint3) { stage(dispatch_id().x, camera, out); });
            out.Flush();
        },
        kStageBlock));
}

bool HasInstances(const DeviceResource *resource) {
    return resource != nullptr && !resource->geometry.accels.empty() && resource->geometry.accels.front() &&
           resource->geometry.accels.front()->size() > 0;
}

// The subsurface switch: a walker exists and some material's BSDF enters
// subsurface media in walk mode (the standard surface and the V-Ray-style
// material).
bool WalksSubsurface(const PathContext &path, const DeviceResource *resource) {
    if (path.subsurfaceWalker == nullptr) return false;
    return std::any_of(resource->shading.materialBSDF.begin(), resource->shading.materialBSDF.end(), [](uint32_t id) {
        return id == BSDF_STANDARD_SURFACE || id == BSDF_VRAY_MATERIAL;
    });
}

} // namespace

WavefrontIntegrator::WavefrontIntegrator(Device *device) : IntegratorImpl{device} {}

WavefrontIntegrator::~WavefrontIntegrator() = default;

void WavefrontIntegrator::Resize(Device *device, uint2 size, bool varianceNeeded) {
    IntegratorImpl::Resize(device, size, varianceNeeded);
    // The kernels of the last compilation point at the buffers being
    // replaced; the render core compiles again after every resize.
    buffers.Allocate(std::max(1u, size.x * size.y));
}

void WavefrontIntegrator::CompilePathKernels(Device *device, const DeviceResource *resource,
                                             const IntegratorOptions &options) {
    if (surfaceEvaluator) surfaceEvaluator->PrepareRecording(resource);
    maxDepth = static_cast<uint32_t>(std::max(0, options.depth));
    hairShader.reset();
    rayGenShader.reset();
    traceToSurfaceShader.reset();
    classifyShader.reset();
    for (auto &shader : surfaceShaders) shader.reset();
    volumeShader.reset();
    walkShader.reset();
    missShadeShader.reset();
    shadowTraceShader.reset();
    finishShader.reset();
    // Without a top-level structure holding instances no path starts.
    if (!HasInstances(resource)) {
        if (buffers.PathCount() != resolution.x * resolution.y)
            buffers.Allocate(std::max(1u, resolution.x * resolution.y));
        return;
    }

    // The hair pre-pass fills the base's hair buffers before every pass's
    // ray generation, which continues the paths it carried through hair.
    const HairPassBuffers hairPass{hairBuffer0, hairBuffer1, hairBuffer2, hairBuffer3};
    hairShader = BuildHairKernel(*this, *device, resource, options, hairPass);
    auto path = std::make_shared<PathContext>(*this, resource, options);
    if (hairShader) path->hair = {&hairBuffer0, &hairBuffer1, &hairBuffer2, &hairBuffer3};

    auto context = std::make_shared<StageContext>();
    context->kinds = HitKindTable{resource};
    context->mediaStage = path->volumeHandler != nullptr;
    context->walkStage = WalksSubsurface(*path, resource);
    context->bounceLimit = std::max(maxDepth, 16u) + 1u;
    context->resolution = uint2{std::max(1u, resolution.x), std::max(1u, resolution.y)};
    context->learnsFromLight = path->componentLayout.walker > 0u || path->componentLayout.evaluator > 0u;
    const RecordSet records{context->walkStage, path->config.arnoldStyle, context->mediaStage,
                            path->splats != nullptr, path->componentLayout.Stride()};
    context->path = std::move(path);
    context->buffers = &buffers;
    context->convergenceMask = useAdaptiveSampling ? &convergenceMask : nullptr;
    stage = context;
    // The records only some scenes need exist only there.
    if (buffers.PathCount() != std::max(1u, resolution.x * resolution.y) || !(buffers.Records() == records))
        buffers.Allocate(std::max(1u, resolution.x * resolution.y), records);

    WavefrontBuffers *b = &buffers;
    queueResetShader = std::make_shared<QueueShader>(device->compile<1>([b]() { QueueReset(*b, dispatch_id().x); }));
    handoverShader = std::make_shared<QueueShader>(device->compile<1>([b]() { HandOver(*b, dispatch_id().x); }));
    counterClearShader =
        std::make_shared<QueueShader>(device->compile<1>([b]() { CounterClear(*b, dispatch_id().x); }));
    rayGenShader = std::make_shared<PassShader>(device->compile_block<2>(
        [context, b](BlockContext &block, uint4 frame, KernelCamera camera) {
            QueueBatch out{*b};
            block.for_each_thread(
                [&](uint3) { RayGen(*context, dispatch_id().xy(), dispatch_size().xy(), frame, camera, out); });
            out.Flush();
        },
        kImageBlock));
    traceToSurfaceShader = std::make_shared<StageShader>(device->compile<1>(
        [context](KernelCamera camera) { TraceToSurface(*context, dispatch_id().x, camera); }, {}, kStageBlock));
    const ClassifyLimits limits{maxDepth};
    classifyShader =
        std::make_shared<QueueShader>(device->compile<1>([b, limits]() { ClassifyHit(*b, limits, dispatch_id().x); }));
    for (uint32_t k = 0; k < kSurfaceKinds; ++k)
        if (context->kinds.Enabled(k))
            surfaceShaders[k] = CompileQueuingStage(
                *device, buffers, [context, k](uint32_t t, const KernelCamera &camera, QueueBatch &out) {
                    SurfaceShade(*context, k, t, camera, out);
                });
    shadowTraceShader = std::make_shared<StageShader>(
        device->compile<1>([context](KernelCamera camera) { ShadowTrace(*context, dispatch_id().x, camera); }, {},
                           kStageBlock));
    missShadeShader = std::make_shared<StageShader>(
        device->compile<1>([context](KernelCamera camera) { MissShade(*context, dispatch_id().x, camera); }, {},
                           kStageBlock));
    if (context->mediaStage)
        volumeShader = CompileQueuingStage(*device, buffers,
                                           [context](uint32_t t, const KernelCamera &camera, QueueBatch &out) {
                                               VolumeTraverse(*context, t, camera, out);
                                           });
    if (context->walkStage)
        walkShader = CompileQueuingStage(*device, buffers,
                                         [context](uint32_t t, const KernelCamera &camera, QueueBatch &out) {
                                             SubsurfaceWalk(*context, t, camera, out);
                                         });
    finishShader = std::make_shared<StageShader>(
        device->compile<1>([context](KernelCamera camera) { FinishLivePaths(*context, dispatch_id().x, camera); }));
}

void WavefrontIntegrator::RunPathKernels(Stream &stream, uint4 frame, const KernelCamera &camera) {
    if (!rayGenShader) return;
    buffers.SetFrame(frame);
    stream << (*queueResetShader)().dispatch(kCounterCount);
    stream << (*rayGenShader)(frame, camera).dispatch(resolution);
    stream.synchronize();
    // Every stage tests its thread against its counter, so the first bounce
    // may be dispatched over the paths ray generation actually started.
    uint32_t live = buffers.Counters()[kPathCounter];
    // The trace stage ends every path at its bounce bound, so only opacity
    // pass-throughs, which move a path on through finitely many surfaces,
    // run the loop past it; the cap only guards against a scene that would
    // pass paths on without end.
    const uint32_t cap = 64u * stage->bounceLimit;
    uint32_t bounce = 0;
    for (; bounce < cap && live > 0u; ++bounce) {
        stream << (*traceToSurfaceShader)(camera).dispatch(live);
        if (volumeShader) stream << (*volumeShader)(camera).dispatch(live);
        stream << (*missShadeShader)(camera).dispatch(live);
        for (const auto &shader : surfaceShaders)
            if (shader) stream << (*shader)(camera).dispatch(live);
        stream << (*shadowTraceShader)(camera).dispatch(live);
        if (walkShader) stream << (*walkShader)(camera).dispatch(live);
        stream << (*handoverShader)().dispatch(live);
        stream << (*counterClearShader)().dispatch(kCounterCount);
        stream.synchronize();
        live = buffers.Counters()[kPathCounter];
    }
    lastBounces = bounce;
    // Paths still going at the cap are recorded as they stand.
    if (live > 0u) stream << (*finishShader)(camera).dispatch(live);
}

} // namespace orvane
