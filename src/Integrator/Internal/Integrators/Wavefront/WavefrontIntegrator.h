#pragma once
// The wavefront path tracer (integrator type 1): a bounce of every path of a
// pass is split into stages (trace to surface, the volume traverse in scenes
// with media, miss shading, one surface kernel per kind of BSDF with its
// deferred shadow rays, shadow trace, the subsurface walk), and the live
// paths move between bounces as indices in queues (WavefrontBuffers). One
// dispatch runs a bounce: each block of live paths runs the stages one after
// the other over its own paths (Kernels/BounceBlock.h), so that a path's
// records are still in the cache at its next stage and no core waits at a
// stage's end for the others. A pass starts its paths band of rows by band of
// rows, topping the live paths up to a window whenever the bounces have ended
// enough of them, so the records in flight stay few enough for the cache. It
// shares with the mega-kernel integrator, its base, the components, the
// per-pixel kernels (reset, normalization, auxiliary AOVs, variance, adaptive
// sampling), the sample loop around the path kernels and every path step: a
// stage runs the mega-kernel's step on the path loaded from its slot.

#include "Integrator/Internal/Integrators/Wavefront/Kernels/HitKind.h"
#include "Integrator/Internal/Integrators/Wavefront/WavefrontBuffers.h"
#include "Integrator/Internal/IntegratorImpl.h"

#include <array>
#include <memory>

namespace orvane {

struct PathContext;

namespace wavefront {
struct StageContext;
}

class WavefrontIntegrator final : public IntegratorImpl {
public:
    explicit WavefrontIntegrator(compute::Device *device);
    ~WavefrontIntegrator() override;

    void Resize(compute::Device *device, compute::uint2 resolution, bool varianceNeeded) override;

    // The live-path count the host read back after the last bounce of the
    // last pass, and the bounces that pass ran (for tests of the loop).
    uint32_t LastBounceCount() const noexcept { return lastBounces; }
    // Which stages the last compilation's bounce kernel runs (for tests of
    // the set-up): surface kernel k, the volume traverse, the subsurface
    // walk; and hit classification (compiled, never dispatched).
    bool HasSurfaceKernel(uint32_t k) const noexcept { return k < surfacePhases.size() && surfacePhases[k]; }
    bool HasVolumeStage() const noexcept { return volumePhase; }
    bool HasSubsurfaceStage() const noexcept { return walkPhase; }
    bool HasClassifyKernel() const noexcept { return classifyShader != nullptr; }

protected:
    void CompilePathKernels(compute::Device *device, const DeviceResource *resource,
                            const IntegratorOptions &options) override;
    void RunPathKernels(compute::Stream &stream, compute::uint4 frame, const KernelCamera &camera) override;

private:
    using StageShader = compute::Shader<1, KernelCamera>;
    using QueueShader = compute::Shader<1>;
    // Ray generation over a band of rows: the pass's record, the camera and
    // the band's first row.
    using RayGenShader = compute::Shader<2, compute::uint4, KernelCamera, uint32_t>;

    wavefront::WavefrontBuffers buffers;
    std::shared_ptr<wavefront::StageContext> stage;
    uint32_t maxDepth = 8;
    uint32_t lastBounces = 0;
    std::shared_ptr<QueueShader> queueResetShader;
    std::shared_ptr<QueueShader> handoverShader;
    std::shared_ptr<QueueShader> counterClearShader;
    std::shared_ptr<RayGenShader> rayGenShader;
    std::shared_ptr<StageShader> bounceShader;
    std::shared_ptr<QueueShader> classifyShader;
    // The stages the bounce kernel runs: surface kernel k, the volume
    // traverse, the subsurface walk.
    std::array<bool, wavefront::kSurfaceKinds> surfacePhases{};
    bool volumePhase = false, walkPhase = false;
    std::shared_ptr<StageShader> finishShader;
};

} // namespace orvane
