#pragma once
// The GI-caching integrator: instead of tracing whole paths per pixel, every
// sample runs a fixed chain of screen-space stages around a cache of
// radiance probes. A primary-hit stage writes a per-pixel G-buffer from the
// camera model's rays (the scene's thin lens, lens system or learning
// camera, as the other integrators make them, placed in the pixel by the
// scene's pixel filter, at a shutter time of their own with motion blur,
// through the scene's media, glass and subsurface walks, passing cut-outs
// as the path tracers do) with one mirror-reflected secondary ray per
// pixel; a 32 x 32 x 32 grid of probes
// (four spherical-Gaussian lobes each) is claimed where the camera sees
// geometry and fitted by Adam every sample; direct lighting with probe
// lighting at the secondary hits, a roughness-driven blur of that reflection
// signal and GI shading at the primary hits (with the lights, the dome and
// the splats the camera ray sees) then write the AOVs.
//
// It owns its components (samplers, light sampler, ray tracer, material
// handler, visibility tester, volume handler, subsurface walker), its shaders and every per-pixel and probe
// buffer. Its AOVs average the camera samples since the last Reset, the
// n-th of them weighing AccumulationWeight (n^2, and next to nothing while
// the probes are young): the picture follows the probes while they learn,
// the samples of a young cache fading from it, and still averages the
// camera's pixel-filter, lens and shutter samples, so edges are
// anti-aliased and the noise falls as more samples come.
//
// On the "dx" backend, once Streamline has taken the device, it renders at
// the size DLSS asks for and a second command list per sample has DLSS
// upscale "beauty" to the display size (DLSS gathers the jittered samples
// over time itself, so there every sample replaces the AOVs); "depth", "albedo", the two
// indirect AOVs and "background" are resampled bilinearly to it, so that
// every AOV downloads in the display layout. Anywhere else it renders at the
// requested size.
//
// Integrator::CreateIntegrator makes it for INTEGRATOR_GI_CACHING (4), the
// number hosts choose it by; it is then driven through the Integrator
// interface like the others. Resize must be followed by
// CompileShaders before the next Sample (the kernels bind the buffers that
// exist when they are built), which the render core does.

#include "Integrator/Integrator.h"
#include "Integrator/IntegratorOptions.h"
#include "Integrator/Internal/Integrators/AurenRT/CameraChain.h"
#include "Integrator/Internal/Integrators/AurenRT/OutputResampling.h"
#include "Integrator/Internal/Integrators/AurenRT/PixelClosure.h"
#include "Integrator/Internal/Integrators/AurenRT/TrainingPath.h"

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Image.h>
#include <orvane/compute/Kernel.h>
#include <orvane/compute/Ray.h>
#include <orvane/compute/Vector.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace orvane::compute {
class CommandList;
}

namespace orvane {

class AdamOptimizer;
class AurenStreamlinePlugins;
class CameraModel;
class LightSampler;
class MaterialHandler;
class RayTracer;
class Sampler;
class SubsurfaceWalker;
class VisibilityTester;
class VolumeHandler;
struct AurenStageContext;

class AurenIntegrator : public Integrator {
public:
    AurenIntegrator();
    ~AurenIntegrator() override;
    AurenIntegrator(const AurenIntegrator &) = delete;
    AurenIntegrator &operator=(const AurenIntegrator &) = delete;

    bool Compiled() const override { return compiled; }
    void CompileShaders(compute::Device &device, const DeviceResource *resource,
                        const IntegratorOptions &options) override;
    // 0 standard surface, 1 smooth glass, 2 hair, 3 gem, 4 the V-Ray-style
    // material, 5 the multiple-scattering dielectric; empty otherwise.
    std::shared_ptr<bsdf::BSDF> CreateBSDF(BSDF_TYPE type) override;
    // Clears the AOVs and the pixel weights: the average starts again.
    void Reset(compute::Stream &stream, const DeviceResource *resource) override;
    void Resize(compute::Device *device, compute::uint2 resolution, bool varianceNeeded) override;
    void Sample(uint32_t firstSample, const KernelCamera *camera, compute::Device &device, compute::Stream &stream,
                uint32_t count, uint32_t targetSamples, PostProcessor *progressiveProcessor) override;

    // ---- state a caller may inspect (after the stream has run) ----
    compute::uint2 RenderResolution() const noexcept { return renderResolution; }
    // The display size while DLSS is on; whatever it last was otherwise.
    compute::uint2 OutputResolution() const noexcept { return outputResolution; }
    // Whether samples end with the DLSS list: on "dx", with the device
    // handed to Streamline and a "depth" AOV to give it.
    bool DLSSActive() const noexcept { return dlssActive; }
    compute::float2 Jitter() const noexcept { return jitter; }
    uint32_t FrameCount() const noexcept { return frameCount; }
    // The components the last compilation built (null before one).
    const LightSampler *GetLightSampler() const noexcept { return lightSampler.get(); }
    const CameraModel *GetCameraModel() const noexcept { return cameraModel.get(); }
    const VolumeHandler *GetVolumeHandler() const noexcept { return volumeHandler.get(); } // null without volumes
    // Element 0: cells claimed by the last sample; then their indices, in
    // cell order.
    const compute::Buffer<uint32_t> &ActiveProbes() const noexcept { return activeProbes; }
    const compute::Buffer<float> &ProbeParameters() const noexcept { return probeParameters; }
    // Mean over the pixels of the last training dispatch's loss.
    float MeanTrainingLoss() const;
    // The learning rate of the optimiser step after `frames` training steps.
    static float LearningRate(uint32_t frames) noexcept;
    // The weight in the AOVs' average of the n-th sample since the last
    // Reset (n from 1), taken after `trainingSteps` training steps of the
    // probes (that sample's own included).
    static float AccumulationWeight(uint32_t n, uint32_t trainingSteps) noexcept;
    // The training paths each pixel follows in a step with `probes` active
    // probes (0 without probes or pixels).
    static uint32_t TrainingPathsPerPixel(uint32_t probes, uint32_t pixels) noexcept;
    // The most chunks the gradient sums cut up to `paths` paths of up to
    // `probes` probes into.
    static size_t TrainingChunkCapacity(size_t paths, uint32_t probes) noexcept;

    using PassShader = compute::Shader<2, uint32_t>;

protected:
    void CompilePrimaryHit(compute::Device *device, const DeviceResource *resource, const IntegratorOptions &options);
    void CompileDirectLighting(compute::Device *device, const DeviceResource *resource,
                               const IntegratorOptions &options);
    void CompileProbeInitialization(compute::Device *device, const DeviceResource *resource,
                                    const IntegratorOptions &options);
    void CompileProbeTraining(compute::Device *device, const DeviceResource *resource,
                              const IntegratorOptions &options);
    void CompileGIShading(compute::Device *device, const DeviceResource *resource, const IntegratorOptions &options);
    void CompileSecondaryFilter(compute::Device *device, const DeviceResource *resource,
                                const IntegratorOptions &options);
    void InitializeProbes(compute::CommandList &list);
    void AllocateProbes(compute::CommandList &list);
    // Sums the training paths' gradients into the optimiser's, per probe in
    // path order (in chunks, then the chunks' sums).
    void GatherTrainingGradients(compute::CommandList &list);

private:
    void AllocatePixelBuffers(compute::Device *device, compute::uint2 size);
    // Takes the AOV windows DLSS reads and writes; false (with a warning)
    // when "beauty" or "depth" is missing.
    bool TakeDLSSViews(const DeviceResource *resource);
    void DropDLSS(compute::Device *device);
    // The second list of a sample: DLSS and the resampling of the others.
    void EnqueueDLSS(compute::Stream &stream);

private:
    // Declaration order is the reverse of the release order.
    bool compiled = false;
    uint32_t frameCount = 0;
    compute::uint2 renderResolution{0u, 0u};
    compute::float2 jitter{0.0f, 0.0f};
    compute::Shader<2, uint32_t, KernelCamera, compute::float2> primaryHitShader;
    PassShader directLightingShader;
    // Frame index, camera, the sample's accumulation weight.
    compute::Shader<2, uint32_t, KernelCamera, float> giShadingShader;
    compute::Shader<1> probeAllocationShader;
    compute::Shader<1> probeInitializationShader;
    PassShader probeTrainingShader;
    compute::Shader<1> chunkGradientShader;
    compute::Shader<1> probeGradientShader;
    compute::Shader<2, compute::uint2> secondaryFilterPass2Shader;
    compute::Shader<2, compute::uint2> secondaryFilterPass1Shader;
    compute::Buffer<PixelClosure> pixelClosures;
    compute::Buffer<compute::CommittedHit> primaryHits;
    compute::Buffer<compute::Ray> primaryRays;
    compute::Buffer<compute::Ray> secondaryRays;
    compute::Buffer<compute::CommittedHit> secondaryHits;
    compute::Buffer<float> probeParameters;
    compute::Buffer<uint32_t> cellClaims;
    compute::Buffer<compute::float3> probePositions;
    // Per pixel, the radiance arriving along the secondary ray (the direct
    // lighting stage's result, the filter's input).
    compute::Buffer<compute::float4> secondaryRadiance;
    compute::Buffer<compute::float4> filteredRadiance;
    compute::Buffer<compute::float4> filterScratch;
    compute::Buffer<uint32_t> activeProbes;
    // The last training step's paths (pixel by pixel, each pixel's in
    // turn), their indices grouped by slot, each slot's first chunk
    // (PROBE_COUNT + 2 entries), each chunk's first and end place in that
    // order and its slot, and its gradients' sum.
    compute::Buffer<TrainingPath> trainingPaths;
    compute::Buffer<uint32_t> trainingOrder;
    compute::Buffer<uint32_t> slotChunks;
    compute::Buffer<uint32_t> trainingChunks;
    compute::Buffer<float> chunkGradients;
    compute::uint2 outputResolution{0u, 0u};
    compute::Image<float> dlssColor;
    compute::Image<float> dlssMotionVectors;
    compute::Image<float> dlssDepth;
    compute::Image<float> dlssOutput;
    // Holds each AOV that is resampled to the display size in turn.
    compute::Image<float> resampleScratch;
    compute::BufferView<compute::float4> beautyView;
    compute::BufferView<compute::float4> depthView;
    // Render-size and display-size windows of the AOVs that are resampled
    // ("depth" is resampled from the DLSS depth image).
    struct ResampledAOV {
        compute::BufferView<compute::float4> render, display;
    };
    std::vector<ResampledAOV> resampledAOVs;
    compute::BufferView<compute::float4> depthDisplayView;
    OutputResampleShader outputResampleShader;
    bool dlssActive = false;
    // Per pixel, the loss of its training sample in the last dispatch.
    compute::Buffer<float> trainingLoss;
    // Per pixel, the camera ray's way to its shaded hit, the sample's
    // accumulation coefficient, and the camera model's record of the
    // pixel's path (the model's declared bytes each; empty when it keeps
    // none).
    compute::Buffer<CameraChain> cameraChains;
    compute::Buffer<float> cameraCoefficients;
    std::vector<std::byte> cameraPaths;
    std::unique_ptr<AurenStreamlinePlugins> streamline;
    std::unique_ptr<AdamOptimizer> optimizer;
    std::unique_ptr<LightSampler> lightSampler;
    std::unique_ptr<Sampler> lcgSampler;
    std::unique_ptr<Sampler> pmjSampler;
    std::unique_ptr<RayTracer> rayTracer;
    std::unique_ptr<MaterialHandler> materialHandler;
    std::unique_ptr<VisibilityTester> visibilityTester;
    std::unique_ptr<CameraModel> cameraModel;
    // Empty when the scene holds no volume data.
    std::unique_ptr<VolumeHandler> volumeHandler;
    std::unique_ptr<SubsurfaceWalker> subsurfaceWalker;
    // What every stage kernel reads; rebuilt by CompileShaders.
    std::shared_ptr<const AurenStageContext> context;
    const DeviceResource *boundResource = nullptr;
    // Clears the film for Reset; built with the kernels.
    compute::Shader<1> resetShader;
    uint64_t resetDispatchSize = 0;
    // Sub-pixel jitter, private so that the C library's generator is left
    // alone; seeded once per integrator.
    std::minstd_rand jitterGenerator;
};

} // namespace orvane
