#include "Integrator/Internal/Integrators/Wavefront/WavefrontIntegrator.h"

#include "Integrator/Internal/Integrators/Wavefront/Kernels/ClassifyHit.h"
#include "Integrator/Internal/Integrators/Wavefront/Kernels/PathBlock.h"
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
#include <atomic>

namespace orvane {

using namespace compute;
using namespace wavefront;

namespace {

// The pass kernel's block: 8 x 8 pixels, whose paths one task of the CPU's
// pool takes through every bounce; enough blocks for every core to the end
// of a pass, and a block's records stay within its core's cache.
constexpr uint3 kPathBlock{8u, 8u, 1u};
static_assert(kPathBlock.x * kPathBlock.y <= kPathBlockPixels);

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
    passShader.reset();
    classifyShader.reset();
    surfacePhases = {};
    volumePhase = walkPhase = false;
    // The hair pre-pass fills the base's hair buffers before every pass's
    // ray generation, which continues the paths it carried through hair.
    const HairPassBuffers hairPass{hairBuffer0, hairBuffer1, hairBuffer2, hairBuffer3};
    hairShader = BuildHairKernel(*this, *device, resource, options, hairPass);
    auto path = std::make_shared<PathContext>(*this, resource, options);
    if (hairShader) path->hair = {&hairBuffer0, &hairBuffer1, &hairBuffer2, &hairBuffer3};

    auto context = std::make_shared<StageContext>();
    context->kinds = HitKindTable{resource};
    context->mediaStage = path->volumeHandler != nullptr;
    context->surfaceHit = SurfaceHitStepOf(path->shape);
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
    const ClassifyLimits limits{maxDepth};
    classifyShader =
        std::make_shared<QueueShader>(device->compile<1>([b, limits]() { ClassifyHit(*b, limits, dispatch_id().x); }));
    for (uint32_t k = 0; k < kSurfaceKinds; ++k) surfacePhases[k] = context->kinds.Enabled(k);
    volumePhase = context->mediaStage;
    walkPhase = context->walkStage;
    // The trace stage ends every path at its bounce bound, so only opacity
    // pass-throughs, which move a path on through finitely many surfaces,
    // keep a path going past it; the cap only guards against a scene that
    // would pass paths on without end.
    const uint32_t cap = 64u * context->bounceLimit;
    std::atomic<uint32_t> *bounces = &passBounces;
    passShader = std::make_shared<PassShader>(device->compile_block<2>(
        [context, b, cap, bounces](BlockContext &block, uint4 frame, KernelCamera camera) {
            QueueBatch out{*b};
            HoldBlockQueues(out);
            block.for_each_thread(
                [&](uint3) { RayGen(*context, dispatch_id().xy(), context->resolution, frame, camera, out); });
            const uint32_t ran = RunPathBlock(*context, out, camera, cap);
            uint32_t most = bounces->load(std::memory_order_relaxed);
            while (ran > most && !bounces->compare_exchange_weak(most, ran, std::memory_order_relaxed)) {
            }
        },
        kPathBlock));
}

void WavefrontIntegrator::RunPathKernels(Stream &stream, uint4 frame, const KernelCamera &camera) {
    if (!passShader) return;
    buffers.SetFrame(frame);
    passBounces.store(0u, std::memory_order_relaxed);
    stream << (*queueResetShader)().dispatch(kCounterCount);
    stream << (*passShader)(frame, camera).dispatch(resolution);
    stream.synchronize();
    lastBounces = passBounces.load(std::memory_order_relaxed);
}

} // namespace orvane
