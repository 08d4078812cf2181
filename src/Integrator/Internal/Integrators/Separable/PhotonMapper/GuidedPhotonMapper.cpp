#include "Integrator/Internal/Integrators/Separable/PhotonMapper/GuidedPhotonMapper.h"

#include "Integrator/Internal/Integrators/Separable/PhotonMapper/KMeansGuidingInitializer.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/MixtureEmission.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/MixtureTraining.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/PrefittingGuidingInitializer.h"
#include "Integrator/Internal/LightSampler/LightSampler.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Utility/AOVAccessor.h"
#include "Internal/MachineLearning/AdamOptimizer.h"
#include "Internal/MachineLearning/GroupedChunks.h"
#include "Internal/Utility/Distributions/LightDistributionGrid.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <tuple>
#include <vector>

namespace orvane {

using namespace compute;

struct GuidedPhotonMapper::DebugSlot {
    AOVAccessor aovs;
    AOVAccessor::Slot debug;
    explicit DebugSlot(const DeviceResource *resource) : aovs{resource}, debug{aovs.Find("debug")} {}
};

float GuidingScaleOf(const float3 &lower, const float3 &upper) noexcept {
    const float3 e = upper - lower;
    const float extent = std::max({e.x, e.y, e.z, GuidedPhotonMapper::kMinSceneExtent});
    return std::isfinite(extent) ? 40.0f / extent : 1.0f;
}

GuidedPhotonMapper::GuidedPhotonMapper(Device &device, Start start) : PhotonMapper{device}, start{start} {}

GuidedPhotonMapper::~GuidedPhotonMapper() = default;

void GuidedPhotonMapper::Compile(Device &device, const DeviceResource *resource, const IntegratorOptions &options,
                                 const PhotonMapperComponents &parts, uint2 resolution) {
    photonShader.reset();
    trainShader.reset();
    lightSumShader.reset();
    optimizer.reset();
    initializer.reset();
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
        // The casters' scene Gaussians when the scene has any; without
        // them prefitting has nothing to start from, and the photons'
        // k-means starts the mixtures.
        if (start == Start::Casters) {
            auto prefitting = std::make_unique<PrefittingGuidingInitializer>(
                resource, device, photons.Capacity(), photons, kMaxSigma, guidingScale, guidingOffset);
            prefitted = prefitting->Usable();
            if (prefitted) initializer = std::move(prefitting);
        }
        if (!initializer)
            initializer = std::make_unique<KMeansGuidingInitializer>(device, photons.Capacity(), photons, kMaxSigma,
                                                                     guidingScale, guidingOffset, &photonOrder);
        CreateLightGrid(device);
        optimizer = std::make_unique<AdamOptimizer>(mixtureParameters, &device, false);
        const uint32_t maxChunks = photons.Capacity() / kTrainChunk + lightCount + 1u;
        photonOrder = device.create_buffer<uint32_t>(std::max(photons.Capacity(), 1u));
        trainOrder = device.create_buffer<uint32_t>(std::max(photons.Capacity(), 1u));
        trainChunks = device.create_buffer<uint32_t>(size_t{3} * maxChunks);
        lightChunks = device.create_buffer<uint32_t>(size_t{lightCount} + 2u);
        chunkSums = device.create_buffer<float>(size_t{kBlockFloats} * maxChunks);
        // One thread a chunk: its photons' gradients, in order.
        trainShader = std::make_shared<Shader<1, uint32_t>>(device.compile<1>(
            [this](uint32_t n) {
                const uint32_t c = dispatch_x();
                if (c >= lightChunks.read(lightCount)) return;
                const uint32_t first = trainChunks.read(3u * c), end = trainChunks.read(3u * c + 1u);
                const uint32_t light = trainChunks.read(3u * c + 2u);
                const float invCount = 1.0f / static_cast<float>(n);
                const float *parameters = mixtureParameters.data() + size_t{light} * kBlockFloats;
                float sum[kBlockFloats] = {}, grad[kBlockFloats];
                for (uint32_t k = first; k < end; ++k) {
                    const uint32_t i = photonOrder.read(trainOrder.read(k));
                    const Photon photon = photons.Read(i);
                    const float weight = photon.pdf * static_cast<float>(photonUseCounts.read(i));
                    MixtureNLLGradient(parameters, photon.initialPos * guidingScale, weight, invCount, kMaxSigma, grad);
                    for (uint32_t j = 0; j < kBlockFloats; ++j) sum[j] += grad[j];
                }
                float *out = chunkSums.data() + size_t{c} * kBlockFloats;
                for (uint32_t j = 0; j < kBlockFloats; ++j) out[j] = sum[j];
            },
            ShaderOption{}, uint3{1u, 1u, 1u}));
        // One thread a light: its chunks, in order.
        lightSumShader = std::make_shared<Shader<1>>(device.compile<1>(
            [this] {
                const uint32_t light = dispatch_x();
                const uint32_t first = lightChunks.read(light), end = lightChunks.read(light + 1u);
                float *g = optimizer->Gradients().data() + size_t{light} * kBlockFloats;
                for (uint32_t c = first; c < end; ++c)
                    for (uint32_t j = 0; j < kBlockFloats; ++j) g[j] += chunkSums.read(size_t{c} * kBlockFloats + j);
            },
            ShaderOption{}, uint3{1u, 1u, 1u}));
    }
    // The base records the emission kernel, which reads the parameters and
    // the grid: they exist before it.
    PhotonMapper::Compile(device, resource, options, parts, resolution);
    if (lightCount == 0u) return;
    std::vector<float> blocks(mixtureParameters.size(), 0.0f);
    for (uint32_t l = 0; l < lightCount; ++l)
        for (uint32_t k = 0; k < kComponents; ++k) {
            blocks[size_t{l} * kBlockFloats + 4 * k + 3] = 1.0f;
            blocks[size_t{l} * kBlockFloats + 4 * kComponents + k] = 1.0f / static_cast<float>(kComponents);
        }
    Stream stream = device.create_stream();
    stream << optimizer->Initialize() << mixtureParameters.copy_from(blocks.data()) << synchronize();
}

void GuidedPhotonMapper::Train(Stream &stream, uint32_t n) {
    if (!optimizer || !trainShader || emitPassIndex > kLastTrainedPass) return;
    stream << optimizer->ZeroGrad();
    if (n > 0u) {
        const uint32_t maxChunks = static_cast<uint32_t>(chunkSums.size() / kBlockFloats);
        stream << OrderPhotons(n) << Command{[this, n] {
            // Photons that train nothing (unused, or of no light) go to the
            // last group, which no light sums.
            GroupIntoChunks(
                n, lightCount + 1u, kTrainChunk,
                [this](uint32_t k) {
                    const uint32_t i = photonOrder.read(k);
                    const Photon photon = photons.Read(i);
                    const float weight = photon.pdf * static_cast<float>(photonUseCounts.read(i));
                    const bool trains = weight > kMixtureWeightThreshold && photon.lightIdx < lightCount;
                    return trains ? photon.lightIdx : lightCount;
                },
                trainOrder.data(), trainChunks.data(), lightChunks.data());
        }} << (*trainShader)(n).dispatch(maxChunks)
               << (*lightSumShader)().dispatch(lightCount);
    }
    stream << optimizer->Step(LearningRate(emitPassIndex));
}

Command GuidedPhotonMapper::OrderPhotons(uint32_t n) const {
    return Command{[this, n] {
        // Photons alike in all that the initializers and training read are
        // interchangeable: their order among themselves changes nothing.
        struct Key {
            uint32_t light, x, y, z, pdf, uses, slot;
            auto Tied() const noexcept { return std::tie(light, x, y, z, pdf, uses); }
        };
        std::vector<Key> keys(n);
        for (uint32_t i = 0; i < n; ++i) {
            const Photon p = photons.Read(i);
            keys[i] = Key{p.lightIdx,
                          std::bit_cast<uint32_t>(p.initialPos.x),
                          std::bit_cast<uint32_t>(p.initialPos.y),
                          std::bit_cast<uint32_t>(p.initialPos.z),
                          std::bit_cast<uint32_t>(p.pdf),
                          photonUseCounts.read(i),
                          i};
        }
        std::sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) { return a.Tied() < b.Tied(); });
        for (uint32_t i = 0; i < n; ++i) photonOrder.write(i, keys[i].slot);
    }};
}

void GuidedPhotonMapper::PostRender(Stream &stream) {
    PhotonMapper::PostRender(stream);
    if (lightCount == 0u) return;
    if (TakeEmissionFrame()) return;
    const uint32_t n = std::min(photonCount, photons.Capacity());
    if (initializer) stream << OrderPhotons(n);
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
        construct_directional(mixture, origin * guidingScale);
        sum += pdf_directional(mixture, direction);
    }
    debugSlot->aovs.OverwriteValue(debugSlot->debug, pixel, float3{sum}, 1.0f);
}

PhotonSample GuidedPhotonMapper::SamplePhotonEmission(uint32_t pass, const DeviceResource *resource,
                                                      const LightSampler *sampler, SamplerState &emission,
                                                      SamplerState &selection) const {
    const float2 uPos = emission.get2D();
    const float2 uDir = emission.get2D();
    if (!lightGrid || !mixtureParameters) return PhotonSample{};
    float lightPdf = 0.0f;
    const uint32_t light = SampleGridLight(pass, selection, lightPdf);
    LightShapeClosure c{};
    sampler->FillLightShape(light, resource, c);
    EmissionMixture mixture;
    mixture.fill_parameters(mixtureParameters.data() + size_t{light} * kBlockFloats, kMaxSigma);
    mixture.guidingFraction = GuidingFraction(pass, prefitted);
    const LightEmitter emitter = sampler->EmitLight(light, uPos);
    PhotonSample s =
        SampleMixtureEmission(emitter, mixture, mixture.guidingFraction, guidingScale, uDir, emission, sceneDisk);
    FinishLightPhoton(s, light, lightPdf, c, emitter, resource, sampler);
    return s;
}

} // namespace orvane
