#include "Integrator/Internal/Integrators/Wavefront/WavefrontIntegrator.h"

#include "Integrator/Internal/Integrators/Wavefront/Kernels/BounceBlock.h"
#include "Integrator/Internal/Integrators/Wavefront/Kernels/ClassifyHit.h"
#include "Integrator/Internal/Integrators/Wavefront/Kernels/MissShade.h"
#include "Integrator/Internal/Integrators/Wavefront/Kernels/QueueBatch.h"
#include "Integrator/Internal/Integrators/Wavefront/Kernels/QueueKernels.h"
#include "Integrator/Internal/Integrators/Wavefront/Kernels/RayGen.h"
#include "Integrator/Internal/Integrators/Wavefront/Kernels/StageContext.h"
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

// The bounce kernel's block: one block is one task of the CPU's pool, and
// the paths of a bounce are few in a pass's last bounces, so blocks of 256
// would leave most cores idle while one finishes; a path's work at a bounce
// is long enough that 32 costs nothing in dispatch. A block's paths append
// at most once each to the queues its batch holds.
constexpr uint3 kStageBlock{kBounceBlockPaths, 1u, 1u};
static_assert(kStageBlock.x <= QueueBatch::kCapacity);
constexpr uint3 kImageBlock{16u, 16u, 1u};

// The paths a pass keeps in flight: the live paths are topped up to this
// many with the next rows whenever the bounces have ended some. Their
// records (path record, shadow payload, component record, profile: about
// half a kilobyte a path) then stay within the processors' shared cache
// while every stage streams through them, instead of being read from
// memory at every stage as a whole film's records were; it is still many
// blocks for every core.
constexpr uint32_t kPathsInFlight = 16384u;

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
    bounceShader.reset();
    classifyShader.reset();
    finishShader.reset();
    surfacePhases = {};
    volumePhase = walkPhase = false;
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
    rayGenShader = std::make_shared<RayGenShader>(device->compile_block<2>(
        [context, b](BlockContext &block, uint4 frame, KernelCamera camera, uint32_t firstRow) {
            QueueBatch out{*b};
            block.for_each_thread([&](uint3) {
                const uint2 pixel = dispatch_id().xy() + uint2{0u, firstRow};
                RayGen(*context, pixel, context->resolution, frame, camera, out);
            });
            out.Flush();
        },
        kImageBlock));
    const ClassifyLimits limits{maxDepth};
    classifyShader =
        std::make_shared<QueueShader>(device->compile<1>([b, limits]() { ClassifyHit(*b, limits, dispatch_id().x); }));
    for (uint32_t k = 0; k < kSurfaceKinds; ++k) surfacePhases[k] = context->kinds.Enabled(k);
    volumePhase = context->mediaStage;
    walkPhase = context->walkStage;
    bounceShader = std::make_shared<StageShader>(device->compile_block<1>(
        [context, b](BlockContext &block, KernelCamera camera) {
            const uint32_t first = block.block_id().x * block.block_size().x;
            const uint32_t last = std::min(first + block.block_size().x, block.dispatch_size().x);
            QueueBatch out{*b};
            out.Hold(kShadowQueue);
            out.Hold(kSubsurfaceQueue);
            RunBounceBlock(*context, first, last, camera, out);
            out.Flush();
        },
        kStageBlock));
    finishShader = std::make_shared<StageShader>(
        device->compile<1>([context](KernelCamera camera) { FinishLivePaths(*context, dispatch_id().x, camera); }));
}

void WavefrontIntegrator::RunPathKernels(Stream &stream, uint4 frame, const KernelCamera &camera) {
    if (!rayGenShader) return;
    buffers.SetFrame(frame);
    stream << (*queueResetShader)().dispatch(kCounterCount);
    const uint32_t width = stage->resolution.x, height = stage->resolution.y;
    // The trace stage ends every path at its bounce bound, so only opacity
    // pass-throughs, which move a path on through finitely many surfaces,
    // keep a path going past it; the cap on the bounces since the last band
    // started only guards against a scene that would pass paths on without
    // end: the paths still going then are recorded as they stand.
    const uint32_t cap = 64u * stage->bounceLimit;
    uint32_t live = 0, nextRow = 0, bounce = 0, sinceStart = 0;
    for (;;) {
        // Ray generation appends to the path queue behind the paths the last
        // bounce continued, and every stage tests its thread against the
        // counters, so a bounce is dispatched over the paths actually live.
        if (live < kPathsInFlight && nextRow < height) {
            const uint32_t rows = std::min(height - nextRow, std::max(1u, (kPathsInFlight - live) / width));
            stream << (*rayGenShader)(frame, camera, nextRow).dispatch(uint2{width, rows});
            stream.synchronize();
            nextRow += rows;
            sinceStart = 0;
            live = buffers.Counters()[kPathCounter];
        }
        if (live == 0u) {
            if (nextRow < height) continue;
            break;
        }
        if (sinceStart == cap) {
            stream << (*finishShader)(camera).dispatch(live);
            stream.synchronize();
            buffers.Counters()[kPathCounter] = 0u;
            live = 0u;
            continue;
        }
        // Every path of the bounce takes the trace slot of its queue entry,
        // which the later stages of its block read.
        buffers.Counters()[kTraceSlotCounter] = live;
        stream << (*bounceShader)(camera).dispatch(live);
        stream << (*handoverShader)().dispatch(live);
        stream << (*counterClearShader)().dispatch(kCounterCount);
        stream.synchronize();
        live = buffers.Counters()[kPathCounter];
        ++bounce;
        ++sinceStart;
    }
    lastBounces = bounce;
}

} // namespace orvane
