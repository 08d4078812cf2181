/*
 * Keeps one block of mixture parameters per light and runs the loop that learns them. Emission
 * reads the blocks to place photons; after a gathering frame PostRender lets the initializer
 * replace them, takes a training step and offers the light grid a rebuild. The gradient weighs
 * photons by how often they were used, so training has to follow the gather that counted them.
 * Compile builds this state anew, and a scene without lights leaves it empty, which the other
 * methods test for.
 */
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/GuidedPhotonMapper.h"

#include "Integrator/Internal/Integrators/Separable/PhotonMapper/KMeansGuidingInitializer.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/MixtureEmission.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/MixtureTraining.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/PrefittingGuidingInitializer.h"
#include "Integrator/Internal/LightSampler/LightSampler.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Utility/AOVAccessor.h"
#include "Internal/MachineLearning/AdamOptimizer.h"
#include "Internal/Utility/Distributions/LightDistributionGrid.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <cmath>
#include <vector>

namespace orvane {

using namespace compute;

// The order of the members matters: debug is looked up in aovs, which must be constructed first.
struct GuidedPhotonMapper::DebugSlot {
    AOVAccessor aovs;
    AOVAccessor::Slot debug;
    explicit DebugSlot(const DeviceResource *resource) : aovs{resource}, debug{aovs.Find("debug")} {}
};

float GuidingScaleOf(const float3 &lower, const float3 &upper) noexcept {
    const float3 e = upper - lower;
    // A box of 10 by 4 by 2 gives 40 / 10 = 4. A flat or inverted box falls back to the minimum
    // extent, hence 400000, and an infinite extent yields 1.
    const float extent = std::max({e.x, e.y, e.z, GuidedPhotonMapper::kMinSceneExtent});
    return std::isfinite(extent) ? 40.0f / extent : 1.0f;
}

GuidedPhotonMapper::GuidedPhotonMapper(Device &device, Start start) : PhotonMapper{device}, start{start} {}

// Defined here because the header only forward-declares AdamOptimizer, and unique_ptr needs the
// complete type to delete it.
GuidedPhotonMapper::~GuidedPhotonMapper() = default;

void GuidedPhotonMapper::Compile(Device &device, const DeviceResource *resource, const IntegratorOptions &options,
                                 const PhotonMapperComponents &parts, uint2 resolution) {
    // Users go before what they use: the optimizer was built on mixtureParameters, and a k-means
    // initializer holds the address of an order inside gradientSums. The empty buffer is what
    // makes emission and Debug return early when the new scene has no lights.
    photonShader.reset();
    optimizer.reset();
    initializer.reset();
    gradientSums.reset();
    lightGrid.reset();
    mixtureParameters = Buffer<float>{};
    emittedThisFrame = false;
    prefitted = false;
    lightCount = parts.lightSampler != nullptr ? parts.lightSampler->LightCount() : 0u;
    guidingScale = 1.0f;
    guidingOffset = float3{0.0f};
    if (resource != nullptr) {
        guidingScale = GuidingScaleOf(resource->geometry.sceneLower, resource->geometry.sceneUpper);
        guidingOffset = -resource->geometry.sceneLower;
    }
    debugSlot = std::make_shared<DebugSlot>(resource);
    if (lightCount > 0u) {
        mixtureParameters = device.create_buffer<float>(size_t{lightCount} * kBlockFloats);
        gradientSums = std::make_unique<PhotonGradientSums>(
            device, photons, photonUseCounts, lightCount, kBlockFloats,
            [this](uint32_t i) {
                // A photon no gather used has count 0 and so weight 0. The value lightCount, one
                // past the last index, stands for no light, so a photon with a bad index or a NaN
                // weight never selects a parameter block.
                const float weight = photons.Read(i).pdf * static_cast<float>(photonUseCounts.read(i));
                const uint32_t light = photons.LightIdx(i);
                return weight > kMixtureWeightThreshold && light < lightCount ? light : lightCount;
            },
            [this](uint32_t i, uint32_t light, uint32_t n, float *grad) {
                const Photon photon = photons.Read(i);
                const float weight = photon.pdf * static_cast<float>(photonUseCounts.read(i));
                // The first hit is scaled into guiding units, the same units in which emission and
                // Debug evaluate the mixture; all three must change together.
                MixtureNLLGradient(mixtureParameters.data() + size_t{light} * kBlockFloats,
                                   photon.initialPos * guidingScale, weight, 1.0f / static_cast<float>(n), kMaxSigma,
                                   grad);
                return true;
            });
        // The casters' scene Gaussians when the scene has any; without
        // them prefitting has nothing to start from, and the photons'
        // k-means starts the mixtures.
        if (start == Start::Casters) {
            auto prefitting = std::make_unique<PrefittingGuidingInitializer>(
                resource, device, photons.Capacity(), photons, kMaxSigma, guidingScale, guidingOffset);
            // Recorded separately from the initializer because GuidingFraction goes on needing it
            // after the initializer has been dropped.
            prefitted = prefitting->Usable();
            if (prefitted) initializer = std::move(prefitting);
        }
        // Reached for Start::KMeans as well as for a scene without usable casters. It is handed
        // the photon order by address, so PostRender must fill that order before calling
        // Initialize.
        if (!initializer)
            initializer = std::make_unique<KMeansGuidingInitializer>(device, photons.Capacity(), photons, kMaxSigma,
                                                                     guidingScale, guidingOffset, &gradientSums->Order());
        CreateLightGrid(device);
        optimizer = std::make_unique<AdamOptimizer>(mixtureParameters, &device, false);
    }
    // The base records the emission kernel, which reads the parameters and
    // the grid: they exist before it.
    PhotonMapper::Compile(device, resource, options, parts, resolution);
    if (lightCount == 0u) return;
    std::vector<float> blocks(mixtureParameters.size(), 0.0f);
    for (uint32_t l = 0; l < lightCount; ++l)
        for (uint32_t k = 0; k < kComponents; ++k) {
            // A block holds four floats per component, then one weight per component: component 2
            // has its fourth float at offset 11 and its weight, 1/32, at 128 + 2 = 130. Pass 0 has
            // guiding fraction 0, so these placeholders do not steer the first photons.
            blocks[size_t{l} * kBlockFloats + 4 * k + 3] = 1.0f;
            blocks[size_t{l} * kBlockFloats + 4 * kComponents + k] = 1.0f / static_cast<float>(kComponents);
        }
    Stream stream = device.create_stream();
    // The wait keeps the local blocks alive until the upload has finished.
    stream << optimizer->Initialize() << mixtureParameters.copy_from(blocks.data()) << synchronize();
}

void GuidedPhotonMapper::Train(Stream &stream, uint32_t n) {
    if (!optimizer || !gradientSums || emitPassIndex > kLastTrainedPass) return;
    stream << optimizer->ZeroGrad();
    gradientSums->Sum(stream, n, optimizer->Gradients());
    // The rate falls from about 0.0098 at pass 1 to 0.0022 at pass 100 and levels off at 0.0015.
    stream << optimizer->Step(LearningRate(emitPassIndex));
}

void GuidedPhotonMapper::PostRender(Stream &stream) {
    PhotonMapper::PostRender(stream);
    if (lightCount == 0u) return;
    // A frame that emitted photons ends here; the rest needs the use counts of a gather.
    if (TakeEmissionFrame()) return;
    const uint32_t n = photonCount;
    if (initializer) stream << gradientSums->OrderPhotons(n);
    // On failure the initializer stays for the next gathering pass, and Train still steps the
    // mixtures as they are. On success the same frame already trains the new ones.
    if (initializer && initializer->Initialize(stream, n, mixtureParameters)) initializer.reset();
    Train(stream, n);
    RebuildLightGrid(stream);
}

void GuidedPhotonMapper::Debug(const DeviceResource *, uint32_t pixel, const float3 &direction,
                               const float3 &origin) const {
    if (!debugSlot || !debugSlot->debug || !mixtureParameters) return;
    float sum = 0.0f;
    for (uint32_t l = 0; l < lightCount; ++l) {
        EmissionMixture mixture;
        mixture.fill_parameters(mixtureParameters.data() + size_t{l} * kBlockFloats, kMaxSigma);
        // Turns the mixture over positions into one over directions seen from origin. Only the
        // origin is scaled, since a uniform scale leaves directions unchanged.
        construct_directional(mixture, origin * guidingScale);
        sum += pdf_directional(mixture, direction);
    }
    debugSlot->aovs.OverwriteValue(debugSlot->debug, pixel, float3{sum}, 1.0f);
}

PhotonSample GuidedPhotonMapper::SamplePhotonEmission(uint32_t pass, const DeviceResource *resource,
                                                      const LightSampler *sampler, SamplerState &emission,
                                                      SamplerState &selection) const {
    // Both pairs are drawn before the early return and before the mixture takes further numbers
    // from the same generator, so they keep their place in its sequence. The light's choice uses
    // the other generator.
    const float2 uPos = emission.get2D();
    const float2 uDir = emission.get2D();
    if (!lightGrid || !mixtureParameters) return PhotonSample{};
    float lightPdf = 0.0f;
    const uint32_t light = SampleGridLight(pass, selection, lightPdf);
    LightShapeClosure c{};
    sampler->FillLightShape(light, resource, c);
    EmissionMixture mixture;
    mixture.fill_parameters(mixtureParameters.data() + size_t{light} * kBlockFloats, kMaxSigma);
    // Under k-means pass 30 guides 0.3 of the photons and pass 75 reaches the cap of 0.75.
    mixture.guidingFraction = GuidingFraction(pass, prefitted);
    const LightEmitter emitter = sampler->EmitLight(light, uPos);
    PhotonSample s =
        SampleMixtureEmission(emitter, mixture, mixture.guidingFraction, guidingScale, uDir, emission, sceneDisk);
    // The mixture sampler was not told lightPdf, so the sample is incomplete until this call
    // brings in the light's selection.
    FinishLightPhoton(s, light, lightPdf, c, emitter, resource, sampler);
    return s;
}

} // namespace orvane
