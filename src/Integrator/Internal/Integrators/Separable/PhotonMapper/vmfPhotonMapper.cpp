/*
 * Guides photon emission with one learned direction mixture per light and retrains it from the
 * photons that were gathered. Compile creates the raw parameter buffer, its optimizer and the
 * gradient kernels, then fills the buffer with random starting values. From then on
 * SamplePhotonEmission decodes a light's block to draw photons, and PostRender turns the use
 * counts of those photons into one optimizer step and rebuilds the light grid. The parameter
 * buffer links the two halves, so training must finish before the next emission reads it.
 */
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/vmfPhotonMapper.h"

#include "Integrator/Internal/Integrators/Separable/PhotonMapper/VMFEmission.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/VMFTraining.h"
#include "Integrator/Internal/LightSampler/LightSampler.h"
#include "Internal/ImageKernels/SharedKernels.h"
#include "Internal/MachineLearning/AdamOptimizer.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Utility/AOVAccessor.h"
#include "Internal/Utility/Distributions/LightDistributionGrid.h"
#include "Internal/Utility/Random.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <algorithm>
#include <cmath>

namespace orvane {

using namespace compute;

// The member order matters: debug is looked up through aovs, so aovs has to be constructed first.
struct vmfPhotonMapper::DebugSlot {
    AOVAccessor aovs;
    AOVAccessor::Slot debug;
    explicit DebugSlot(const DeviceResource *resource) : aovs{resource}, debug{aovs.Find("debug")} {}
};

vmfPhotonMapper::vmfPhotonMapper(Device &device) : PhotonMapper{device} {
    gatherCounter = device.create_buffer<uint32_t>(1);
    gatherCounter.write(0, 0u);
}

vmfPhotonMapper::~vmfPhotonMapper() = default;

void vmfPhotonMapper::Compile(Device &device, const DeviceResource *resource, const IntegratorOptions &options,
                              const PhotonMapperComponents &parts, uint2 resolution) {
    // Recompiling starts learning afresh. What was built on the old parameter buffer is released
    // before the buffer itself is replaced.
    photonShader.reset();
    initShader.reset();
    gradientSums.reset();
    optimizer.reset();
    vmfParameters = Buffer<float>{};
    emittedThisFrame = false;
    // A null light sampler counts as zero lights: no parameter buffer, optimizer or gradient sums
    // are then created, and the later methods test for that.
    lightCount = parts.lightSampler != nullptr ? parts.lightSampler->LightCount() : 0u;
    CreateLightGrid(device);
    debugSlot = std::make_shared<DebugSlot>(resource);
    debugResolution = resolution;
    SharedKernels::Manager()->Init(&device);
    if (lightCount > 0u) {
        // 160 floats per light, so 3 lights take 480. The product is widened to size_t so that it
        // cannot wrap in 32 bits.
        vmfParameters = device.create_buffer<float>(size_t{lightCount} * VMF_PARAMETERS_PER_LIGHT);
        optimizer = std::make_unique<AdamOptimizer>(vmfParameters, &device, false);
        // Every raw float gets its own seed i / size and one draw, mapped by 2x - 1: a draw of
        // 0.75 is stored as 0.5.
        initShader = std::make_shared<Shader<1>>(device.compile<1>([params = vmfParameters.view()] {
            const uint32_t i = dispatch_x();
            uint32_t state = rng_init(static_cast<float>(i) / static_cast<float>(dispatch_size_x()));
            params[i] = 2.0f * rng_next(state) - 1.0f;
        }));
        const LightSampler *sampler = parts.lightSampler;
        const SceneDisk disk = SceneDiskOf(resource);
        const uint32_t lights = lightCount;
        gradientSums = std::make_unique<PhotonGradientSums>(
            device, photons, photonUseCounts, lights, VMF_PARAMETERS_PER_LIGHT,
            [this, lights](uint32_t i) {
                const uint32_t light = photons.LightIdx(i);
                // Photons that were never gathered, or whose light index is out of range, get the
                // key `lights`, one past the last real light.
                return photonUseCounts.read(i) > 0u && light < lights ? light : lights;
            },
            [this, resource, sampler, disk](uint32_t i, uint32_t light, uint32_t n, float *grad) {
                LightShapeClosure c{};
                const uint32_t shape = sampler->FillLightShape(light, resource, c);
                float3 w{0.0f};
                // A photon that yields no training direction is turned down before anything is
                // written to grad.
                if (!VMFTrainingDirection(shape, c, disk, photons.InitialPos(i), w)) return false;
                // The square root damps heavily used photons: one gathered 9 times weighs 3.
                VMFNLLGradient(vmfParameters.data() + size_t{light} * VMF_PARAMETERS_PER_LIGHT, w,
                               std::sqrt(static_cast<float>(photonUseCounts.read(i))), 1.0f / static_cast<float>(n),
                               grad);
                return true;
            });
    }
    // The base records the emission kernel, which reads the parameters and
    // the grid: they exist before it.
    PhotonMapper::Compile(device, resource, options, parts, resolution);
    if (lightCount == 0u) return;
    Stream stream = device.create_stream();
    // One thread per raw float. The wait ensures the starting values are in place before Compile
    // returns.
    stream << optimizer->Initialize() << (*initShader)().dispatch(static_cast<uint32_t>(vmfParameters.size()))
           << synchronize();
}

// The order is fixed: clear the gradients, sum this pass's into them, then step. The learning rate
// decays with the pass index, from 0.2 at pass 0 to about 0.105 at pass 40.
void vmfPhotonMapper::Train(Stream &stream, uint32_t n) {
    if (!optimizer || !gradientSums) return;
    stream << optimizer->ZeroGrad();
    gradientSums->Sum(stream, n, optimizer->Gradients());
    stream << optimizer->Step(VMFLearningRate(emitPassIndex));
}

void vmfPhotonMapper::PostRender(Stream &stream) {
    PhotonMapper::PostRender(stream);
    // When this returns true the frame ends here, with neither training nor a grid rebuild.
    if (TakeEmissionFrame()) return;
    if (lightCount == 0u) return;
    CollectGatherCounter(stream, gatherCounterValue);
    Train(stream, photonCount);
    RebuildLightGrid(stream);
    stream.synchronize();
}

// Shows the learned densities as a cylinder map of all directions. In a 1280 x 720 image pixel
// 461440 is column 640, row 360, so (u, v) = (0.5, 0.5).
void vmfPhotonMapper::Debug(const DeviceResource *, uint32_t pixel, const float3 &, const float3 &) const {
    if (!debugSlot || !debugSlot->debug || !vmfParameters || debugResolution.x == 0u || debugResolution.y == 0u)
        return;
    const float u = static_cast<float>(pixel % debugResolution.x) / static_cast<float>(debugResolution.x);
    const float v = static_cast<float>(pixel / debugResolution.x) / static_cast<float>(debugResolution.y);
    const float3 d = Cylinder2WorldDir(float2{u, v});
    float sum = 0.0f;
    // A plain sum: each light counts equally, whatever its power.
    for (uint32_t l = 0; l < lightCount; ++l)
        sum += DecodeVMFMixture(vmfParameters.data() + size_t{l} * VMF_PARAMETERS_PER_LIGHT).pdf(d);
    debugSlot->aovs.OverwriteValue(debugSlot->debug, pixel, float3{sum}, 1.0f);
}

PhotonSample vmfPhotonMapper::SamplePhotonEmission(uint32_t pass, const DeviceResource *resource,
                                                   const LightSampler *sampler, SamplerState &emission,
                                                   SamplerState &selection) const {
    // Both pairs are drawn ahead of the early return, so they are consumed even when no photon
    // results.
    const float2 uPos = emission.get2D();
    const float2 uDir = emission.get2D();
    if (!lightGrid || !vmfParameters) return PhotonSample{};
    float lightPdf = 0.0f;
    const uint32_t light = SampleGridLight(pass, selection, lightPdf);
    LightShapeClosure c{};
    sampler->FillLightShape(light, resource, c);
    const VMFMixture mixture = DecodeVMFMixture(vmfParameters.data() + size_t{light} * VMF_PARAMETERS_PER_LIGHT);
    // The guide keeps a reference to the local mixture, which must therefore outlive it. The
    // learned share is 0 at pass 0, 0.3 at pass 30 and stays at 0.75 from pass 75.
    VMFEmissionGuide guide{mixture, VMFGuidingFraction(pass)};
    const LightEmitter emitter = sampler->EmitLight(light, uPos);
    PhotonSample s = SampleGuidedLightEmission(emitter, guide, uDir, selection, sceneDisk);
    FinishLightPhoton(s, light, lightPdf, c, emitter, resource, sampler);
    return s;
}

} // namespace orvane
