#pragma once
// The wavefront path tracer (integrator type 1): a bounce of every path of a
// pass is split into stage kernels (trace to surface, the volume traverse in
// scenes with media, miss shading, one surface kernel per kind of BSDF with
// its deferred shadow rays, shadow trace, the subsurface walk), each
// dispatched over the live paths, which move between the stages as indices
// in queues (WavefrontBuffers). It shares with the
// mega-kernel integrator, its base, the components, the per-pixel kernels
// (reset, normalization, auxiliary AOVs, variance, adaptive sampling), the
// sample loop around the path kernels and every path step: a stage runs the
// mega-kernel's step on the path loaded from its slot.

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
    // Which stages the last compilation made (for tests of the set-up):
    // surface kernel k, the volume traverse, the subsurface walk, hit
    // classification (compiled, never dispatched).
    bool HasSurfaceKernel(uint32_t k) const noexcept { return k < surfaceShaders.size() && surfaceShaders[k]; }
    bool HasVolumeStage() const noexcept { return volumeShader != nullptr; }
    bool HasSubsurfaceStage() const noexcept { return walkShader != nullptr; }
    bool HasClassifyKernel() const noexcept { return classifyShader != nullptr; }

protected:
    void CompilePathKernels(compute::Device *device, const DeviceResource *resource,
                            const IntegratorOptions &options) override;
    void RunPathKernels(compute::Stream &stream, compute::uint4 frame, const KernelCamera &camera) override;

private:
    using StageShader = compute::Shader<1, KernelCamera>;
    using QueueShader = compute::Shader<1>;

    wavefront::WavefrontBuffers buffers;
    std::shared_ptr<wavefront::StageContext> stage;
    uint32_t maxDepth = 8;
    uint32_t lastBounces = 0;
    std::shared_ptr<QueueShader> queueResetShader;
    std::shared_ptr<QueueShader> handoverShader;
    std::shared_ptr<QueueShader> counterClearShader;
    std::shared_ptr<PassShader> rayGenShader;
    std::shared_ptr<StageShader> traceToSurfaceShader;
    std::shared_ptr<QueueShader> classifyShader;
    std::array<std::shared_ptr<StageShader>, wavefront::kSurfaceKinds> surfaceShaders;
    std::shared_ptr<StageShader> volumeShader;
    std::shared_ptr<StageShader> walkShader;
    std::shared_ptr<StageShader> shadowTraceShader;
    std::shared_ptr<StageShader> missShadeShader;
    std::shared_ptr<StageShader> finishShader;
};

} // namespace orvane
