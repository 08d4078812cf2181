#pragma once
// The mega-kernel integrator, and the base of the wavefront and separable
// integrators: it owns the kernel components (samplers, light sampler,
// camera model, material handler, surface evaluator, ray tracer, subsurface
// walker, visibility tester, volume handler, profiler), builds them afresh at
// every CompileShaders, compiles the small per-pixel kernels (reset,
// normalization, auxiliary AOVs, variance, adaptive sampling) and the
// mega-kernel, and runs the sample loop.
//
// Kernel builders (the mega-kernel, subclasses) read the components through
// the public accessors below; everything is owned by the integrator alone,
// except the compiled shaders, which are shared.
//
// Frame vector of a pass: (frame index, seedPair.x, seedPair.y, target).

#include "Integrator/Integrator.h"
#include "Integrator/IntegratorOptions.h"
#include "Integrator/Internal/Kernels/Path/MegaKernel.h"
#include "Scene/Camera.h"

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Kernel.h>
#include <orvane/compute/Vector.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvane {

class CameraModel;
class GaussianSplatObjectSet;
class InKernelProfiler;
class LightSampler;
class MaterialHandler;
class PixelFilterSampler;
class RayTracer;
class Sampler;
class SamplerState;
class SubsurfaceWalker;
class SurfaceEvaluator;
class VisibilityTester;
class VolumeHandler;
enum SurfaceEvaluatorType : uint32_t;

class IntegratorImpl : public Integrator {
public:
    // 2-D per-pass kernel: (frame vector, camera record).
    using PassShader = compute::Shader<2, compute::uint4, KernelCamera>;
    // 1-D kernel over the pixels or the reset range, no arguments.
    using PlainShader = compute::Shader<1>;
    // 1-D kernel rewriting an image buffer in place.
    using ImageShader = compute::Shader<1, compute::BufferView<compute::float4>>;
    // (minimum sample, error threshold, frame index, convergence mask).
    using AdaptiveShader = compute::Shader<2, uint32_t, float, uint32_t, compute::BufferView<int32_t>>;

    // One variance kernel per source resolution; argument: the frame index.
    struct VarianceShaderEntry {
        compute::Shader<2, uint32_t> shader;
        compute::uint2 dispatchSize{0u, 0u};
        VarianceShaderEntry() = default;
        VarianceShaderEntry(compute::Shader<2, uint32_t> s, compute::uint2 size) : shader{std::move(s)}, dispatchSize{size} {}
        VarianceShaderEntry(VarianceShaderEntry &&) noexcept = default;
        VarianceShaderEntry &operator=(VarianceShaderEntry &&) noexcept = default;
        VarianceShaderEntry(const VarianceShaderEntry &) = delete;
        VarianceShaderEntry &operator=(const VarianceShaderEntry &) = delete;
    };

    // What CompileShaders uses instead of CreateMegaKernel, for tests that run
    // the sample loop with a kernel of their own; empty restores the default.
    using MegaKernelFactory = std::function<std::unique_ptr<MegaKernel>(
        const IntegratorImpl &, compute::Device &, const DeviceResource *, const IntegratorOptions &)>;
    static void OverrideMegaKernelFactory(MegaKernelFactory factory);

    // The device is not used: nothing is allocated before the first Resize.
    explicit IntegratorImpl(compute::Device *device);
    ~IntegratorImpl() override;
    IntegratorImpl(const IntegratorImpl &) = delete;
    IntegratorImpl &operator=(const IntegratorImpl &) = delete;

    // ---- Integrator ----
    bool Compiled() const override { return compiled; }
    void CompileShaders(compute::Device &device, const DeviceResource *resource,
                        const IntegratorOptions &options) override;
    // bsdf::CreateBSDF's object for the type; empty outside 0..5.
    std::shared_ptr<bsdf::BSDF> CreateBSDF(BSDF_TYPE type) override;
    // Clears the convergence mask (when it exists), the pixel weights and every
    // registered AOV, and waits.
    void Reset(compute::Stream &stream, const DeviceResource *resource) override;
    void Resize(compute::Device *device, compute::uint2 resolution, bool varianceNeeded) override;
    void Sample(uint32_t firstSample, const KernelCamera *camera, compute::Device &device, compute::Stream &stream,
                uint32_t count, uint32_t targetSamples, PostProcessor *progressiveProcessor) override;

    // In-place conversions of a width x height image between accumulated sums
    // and averages by the pixel weights; they do not wait for the stream.
    void NormalizeImage(compute::Stream &stream, compute::BufferView<compute::float4> &image);
    void UnnormalizeImage(compute::Stream &stream, compute::BufferView<compute::float4> &image);
    void NormalizeCryptomatteImage(compute::Stream &stream, compute::BufferView<compute::float4> &image);
    void UnnormalizeCryptomatteImage(compute::Stream &stream, compute::BufferView<compute::float4> &image);

    // ---- what kernel builders read ----
    compute::uint2 Resolution() const noexcept { return resolution; }
    compute::uint2 SeedPair() const noexcept { return seedPair; }
    // The seed pair of the passes compiled now: from the options' seed, or
    // a new one from the clock.
    void ChooseSeedPair(const IntegratorOptions &options);
    bool UseAdaptiveSampling() const noexcept { return useAdaptiveSampling; }
    bool VarianceEnabled() const noexcept { return varianceEnabled; }
    // One int per pixel of the resolution, 1 = converged; empty until adaptive
    // sampling has been compiled in.
    const compute::Buffer<int32_t> &ConvergenceMask() const noexcept { return convergenceMask; }
    InKernelProfiler *GetProfiler() const noexcept { return profiler.get(); }
    Sampler *GetLCGSampler() const noexcept { return lcgSampler.get(); }
    Sampler *GetPathSampler() const noexcept { return pathSampler.get(); }
    LightSampler *GetLightSampler() const noexcept { return lightSampler.get(); }
    CameraModel *GetCameraModel() const noexcept { return cameraModel.get(); }
    SurfaceEvaluator *GetSurfaceEvaluator() const noexcept { return surfaceEvaluator.get(); }
    VolumeHandler *GetVolumeHandler() const noexcept { return volumeHandler.get(); } // null without volumes
    RayTracer *GetRayTracer() const noexcept { return rayTracer.get(); }
    SubsurfaceWalker *GetSubsurfaceWalker() const noexcept { return subsurfaceWalker.get(); }
    MaterialHandler *GetMaterialHandler() const noexcept { return materialHandler.get(); }
    VisibilityTester *GetVisibilityTester() const noexcept { return visibilityTester.get(); }
    // Empty in this integrator (the hair pre-pass is never compiled here).
    const std::shared_ptr<PassShader> &HairShader() const noexcept { return hairShader; }

    // ---- film services used by the per-pass kernels (defined with the film) ----
    // The camera samples' pixel filter as a kernel records it: its bin table
    // is built here, when the kernel is built, and the kernel captures the
    // sampler, whose Sample draws each camera sample's sub-pixel offset (x, y,
    // in pixels) and weight (z) from two uniform numbers.
    static PixelFilterSampler ImportanceSampleFilter(FILM_FILTER_TYPE type, float width);
    // Kernel side: the auxiliary AOVs ("motion_vector", "ao", the cryptomatte
    // and custom AOVs) of one camera sample; nothing for a converged pixel
    // with adaptive sampling on. `time` is present exactly with motion blur.
    void RenderAuxAOVs(const KernelCamera &camera, const IntegratorOptions &options, const DeviceResource *resource,
                       SamplerState &sampler, compute::float2 filmPosition, compute::uint2 pixel,
                       compute::float3 origin, compute::float3 direction, float weight,
                       std::optional<float> time) const;

protected:
    // Creates every component from the options and "renderer.ini",
    // replacing those of the previous preparation.
    void CreateComponents(const IntegratorOptions &options, compute::Device *device, const DeviceResource *resource);
    // The evaluator CreateComponents makes for the one the settings or
    // "renderer.ini" ask for: the same here; a subclass whose kernels cannot
    // serve an evaluator substitutes one (and says so).
    virtual SurfaceEvaluatorType SupportedEvaluator(SurfaceEvaluatorType requested) const;
    void CompileResetKernel(compute::Device *device, const DeviceResource *resource);
    // The beauty, image and cryptomatte (un)normalization kernels.
    virtual void CompileNormalizationKernels(compute::Device *device, const DeviceResource *resource);
    // Empties aovShader when no registered AOV needs the auxiliary pass.
    void CompileAOVKernel(compute::Device *device, const DeviceResource *resource, const IntegratorOptions &options);
    void CompileMegaKernel(compute::Device *device, const DeviceResource *resource, const IntegratorOptions &options);
    // The kernels that trace the camera paths of a pass, compiled after the
    // per-pixel kernels and the convergence mask: here the mega-kernel; a
    // subclass that splits paths into stages compiles those instead.
    virtual void CompilePathKernels(compute::Device *device, const DeviceResource *resource,
                                    const IntegratorOptions &options);
    // Traces the camera paths of one pass, between the components' pre- and
    // post-sampling hooks.
    virtual void RunPathKernels(compute::Stream &stream, compute::uint4 frame, const KernelCamera &camera);
    void CompileVarianceShader(compute::Device *device, const DeviceResource *resource,
                               const IntegratorOptions &options);
    // A new int buffer of one element per pixel unless the mask already has
    // exactly that size.
    void EnsureConvergenceMask(compute::Device *device);

    // Declaration order is the reverse of the release order.
    bool compiled = false;
    compute::uint2 resolution{0u, 0u};
    compute::uint2 seedPair{0u, 0u};
    std::shared_ptr<MegaKernel> megaKernelShader;
    std::shared_ptr<PassShader> hairShader;
    std::shared_ptr<PassShader> aovShader;
    std::shared_ptr<PlainShader> beautyNormalizeShader;
    std::shared_ptr<ImageShader> normalizeShader;
    std::shared_ptr<ImageShader> unnormalizeShader;
    std::shared_ptr<ImageShader> normalizeCryptomatteShader;
    std::shared_ptr<ImageShader> unnormalizeCryptomatteShader;
    std::shared_ptr<PlainShader> resetShader;
    uint64_t resetDispatchSize = 0;
    // float4, float3, float3, float4 per pixel; filled only by a hair pre-pass.
    compute::Buffer<compute::float4> hairBuffer0;
    compute::Buffer<compute::float3> hairBuffer1;
    compute::Buffer<compute::float3> hairBuffer2;
    compute::Buffer<compute::float4> hairBuffer3;
    compute::Buffer<int32_t> convergenceMask;
    AdaptiveShader adaptiveShader;
    std::vector<VarianceShaderEntry> varianceShaders;
    bool useAdaptiveSampling = false;
    bool varianceEnabled = false;
    uint32_t adaptiveMinimumSample = 0;
    float adaptiveErrorThreshold = 0.0f;
    std::unique_ptr<InKernelProfiler> profiler;
    std::unique_ptr<Sampler> lcgSampler;
    std::unique_ptr<Sampler> pathSampler;
    std::unique_ptr<LightSampler> lightSampler;
    std::unique_ptr<CameraModel> cameraModel;
    std::unique_ptr<SurfaceEvaluator> surfaceEvaluator;
    std::unique_ptr<VolumeHandler> volumeHandler;
    // The splat objects the light sampler's Gaussian-splat lights read.
    std::unique_ptr<GaussianSplatObjectSet> splatObjects;
    std::unique_ptr<RayTracer> rayTracer;
    std::unique_ptr<SubsurfaceWalker> subsurfaceWalker;
    std::unique_ptr<MaterialHandler> materialHandler;
    std::unique_ptr<VisibilityTester> visibilityTester;
};

} // namespace orvane
