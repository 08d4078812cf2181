#pragma once
// The wavefront path tracer (integrator type 1): a bounce of a path is split
// into stages (trace to surface, the volume traverse in scenes with media,
// miss shading, one surface kernel per kind of BSDF with its deferred shadow
// rays, shadow trace, the subsurface walk), and the live paths move between
// the stages and the bounces as indices in queues. A pass is one dispatch
// over the film's blocks of pixels: each block starts its pixels' paths and
// runs the stages one after the other over its live paths, bounce after
// bounce, its queues held in its queue batch (Kernels/PathBlock.h,
// Kernels/BounceBlock.h). A path's records are thus still in the core's
// cache at its next stage, and no core waits for another at a stage's or a
// bounce's end. It shares with the mega-kernel integrator, its base, the
// components, the per-pixel kernels (reset, normalization, auxiliary AOVs,
// variance, adaptive sampling), the sample loop around the path kernels and
// every path step: a stage runs the mega-kernel's step on the path loaded
// from its slot (WavefrontBuffers).

#include "Integrator/Internal/Integrators/Wavefront/Kernels/HitKind.h"
#include "Integrator/Internal/Integrators/Wavefront/WavefrontBuffers.h"
#include "Integrator/Internal/IntegratorImpl.h"

#include <array>
#include <atomic>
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

    // The most bounces a block of the last pass ran (for tests of the
    // loop).
    uint32_t LastBounceCount() const noexcept { return lastBounces; }
    // Which stages the last compilation's pass kernel runs (for tests of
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
    using QueueShader = compute::Shader<1>;

    wavefront::WavefrontBuffers buffers;
    std::shared_ptr<wavefront::StageContext> stage;
    uint32_t maxDepth = 8;
    uint32_t lastBounces = 0;
    // The pass's blocks raise it to the bounces they ran.
    std::atomic<uint32_t> passBounces{0};
    std::shared_ptr<QueueShader> queueResetShader;
    std::shared_ptr<PassShader> passShader;
    std::shared_ptr<QueueShader> classifyShader;
    // The stages the pass kernel runs: surface kernel k, the volume
    // traverse, the subsurface walk.
    std::array<bool, wavefront::kSurfaceKinds> surfacePhases{};
    bool volumePhase = false, walkPhase = false;
};

} // namespace orvane
