#include "Integrator/Internal/Integrators/Separable/PhotonMapper/GuidedMCMCPhotonMapper.h"

#include "Integrator/Internal/LightSampler/LightSampler.h"
#include "Integrator/Internal/Sampler/MLTSampler.h"
#include "Integrator/Internal/Sampler/Sampler.h"
#include "Internal/Logger.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Utility/ShadingMath.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace orvane {

using namespace compute;

namespace {

// The largest float below 1: fresh and wrapped numbers stay in [0, 1).
constexpr float kBelowOne = 0x1.fffffep-1f;
// The PCG32 pixel of the candidate choice.
constexpr uint2 kChoicePixel{255u, 65535u};

float Below1(float u) noexcept { return std::min(u, kBelowOne); }

} // namespace

float GuidedMCMCPhotonMapper::AcceptedFraction(uint32_t taken, uint32_t accepted, uint32_t bootstrapFound,
                                              uint64_t bootstrapPaths) noexcept {
    const float a1 = static_cast<float>(taken / 64u), a2 = static_cast<float>(accepted / 64u);
    if (a1 > 0.0f) return a2 / a1;
    // The bootstrap's paths are fresh large steps under the same test.
    if (bootstrapPaths > 0u) return static_cast<float>(static_cast<double>(bootstrapFound) /
                                                       static_cast<double>(bootstrapPaths));
    return 1.0f;
}

float GuidedMCMCPhotonMapper::WrapDimension(float v) noexcept {
    // v - floor(v) of a tiny negative v rounds up to 1.
    return Below1(v - std::floor(v));
}

float GuidedMCMCPhotonMapper::SmallStepOffset(float a, float b) noexcept {
    // ln(1 - a): a is below 1, so the offset stays finite (a = 0 gives 0).
    return kSmallStepSigma * std::sqrt(-2.0f * std::log(1.0f - a)) * std::cos(kPhotonTwoPi * b);
}

std::unique_ptr<GuidedMCMCPhotonMapper> GuidedMCMCPhotonMapper::Create(Device &device, const Sizes &sizes) {
    if (sizes.chains == 0u || sizes.bootstrapDispatches == 0u || sizes.candidateCapacity == 0u ||
        sizes.chains > kPhotonCapacity) {
        logger::error("guided MCMC photon mapper: refusing {} chains, {} bootstrap dispatches and {} candidates "
                      "(each at least 1, at most {} chains)",
                      sizes.chains, sizes.bootstrapDispatches, sizes.candidateCapacity, kPhotonCapacity);
        return nullptr;
    }
    return std::unique_ptr<GuidedMCMCPhotonMapper>{new GuidedMCMCPhotonMapper{device, sizes}};
}

GuidedMCMCPhotonMapper::GuidedMCMCPhotonMapper(Device &device, const Sizes &s) : PhotonMapper{device}, sizes{s} {
    // The photon map of a pass, then every chain's current photon.
    photons = PhotonStore{2u * sizes.chains};
    treeNodes = device.create_buffer<PhotonTreeNode>(sizes.chains);
    photonUseCounts = device.create_buffer<uint32_t>(sizes.chains);
    primarySamples = device.create_buffer<float>(size_t{sizes.chains} * kChainFloats);
    counters = device.create_buffer<uint32_t>(4);
    candidates = device.create_buffer<uint2>(sizes.candidateCapacity);
    chainOrigins = device.create_buffer<uint2>(sizes.chains);
    std::fill(chainOrigins.data(), chainOrigins.data() + chainOrigins.size(), uint2{0u});
    std::fill(primarySamples.data(), primarySamples.data() + primarySamples.size(), 0.0f);
    std::fill(counters.data(), counters.data() + counters.size(), 0u);
    std::fill(candidates.data(), candidates.data() + candidates.size(), uint2{0u});
}

GuidedMCMCPhotonMapper::~GuidedMCMCPhotonMapper() {
    normalizeShader.reset();
    clearImageShader.reset();
    seedChainsShader.reset();
    bootstrapShader.reset();
}

bool GuidedMCMCPhotonMapper::Acceptable(const CausticPathOutcome &o, const PhotonSample &s) const noexcept {
    return o.inImage && kernel_math::luminance(s.power) > kAcceptLuminance;
}

void GuidedMCMCPhotonMapper::DepositPhoton(const PhotonSample &s) const {
    if (any(isnan(s.power)) || any(s.power < float3{0.0f})) return;
    const uint32_t i = photonCounter.atomic(0).fetch_add(1u);
    if (i >= sizes.chains) return;
    photons.Write(i, Photon{s.power, s.direction, s.position, float3{0.0f}, 0.0f, 0u});
    treeNodes.write(i, PhotonTreeNode::Of(s.position, i));
    photonUseCounts.write(i, 0u);
}

void GuidedMCMCPhotonMapper::BootstrapPath(uint32_t t, uint32_t iteration, const KernelCamera &camera) const {
    SamplerState fresh = emissionSampler->init(uint2{t << 8u, 0u}, iteration, 0u);
    float *chain = primarySamples.data() + size_t{t} * kChainFloats;
    for (uint32_t d = 0; d < kDimensions; ++d) chain[d] = Below1(fresh.get1D());
    SamplerState mlt = chainSampler->init(uint2{t, 0u}, iteration, 0u);
    SamplerState second = selectionSampler->init(uint2{t, 0u}, iteration, 0u);
    PhotonSample s;
    const CausticPathOutcome o = TraceCausticPhotonPath(pathScene, iteration, camera, mlt, second, s);
    if (!Acceptable(o, s)) return;
    const uint32_t slot = counters.atomic(0).fetch_add(1u);
    if (slot < candidates.size()) candidates.write(slot, uint2{t << 8u, iteration});
}

void GuidedMCMCPhotonMapper::SeedChain(uint32_t t) const {
    const uint32_t n = std::min(counters.read(0), static_cast<uint32_t>(candidates.size()));
    SamplerState numbers = emissionSampler->init(kChoicePixel, t, 0u);
    uint2 origin{t, 0u};
    if (n > 0u) {
        const float u = numbers.get1D();
        const uint32_t k = std::min(static_cast<uint32_t>(u * static_cast<float>(n)), n - 1u);
        const uint2 c = candidates.read(k);
        numbers = emissionSampler->init(uint2{c.x, 0u}, c.y, 0u);
        origin = uint2{c.x >> 8u, c.y};
    }
    chainOrigins.write(t, origin);
    float *chain = primarySamples.data() + size_t{t} * kChainFloats;
    for (uint32_t d = 0; d < kDimensions; ++d) chain[d] = chain[kDimensions + d] = Below1(numbers.get1D());
    // No accepted path yet: a rejection re-deposits nothing.
    photons.Write(sizes.chains + t, Photon{});
}

void GuidedMCMCPhotonMapper::StepChain(uint32_t t, uint32_t pass, const KernelCamera &camera) const {
    SamplerState fresh = emissionSampler->init(uint2{t, 0u}, pass, 0u);
    // Pass 0 retraces the bootstrap path the chain was seeded from, with the
    // second generator and sample index that path had, so that every chain
    // holds an accepted photon from the start (a fresh generator would lose
    // the paths whose BSDF lobe choice it changes, and the first passes
    // would miss their light).
    const uint2 origin = pass == 0u ? chainOrigins.read(t) : uint2{t, pass};
    SamplerState second = selectionSampler->init(uint2{origin.x, 0u}, origin.y, 0u);
    const uint32_t sampleIndex = origin.y;
    float *chain = primarySamples.data() + size_t{t} * kChainFloats;
    PhotonSample s;
    if (pass > 0u) {
        counters.atomic(1).fetch_add(1u);
        for (uint32_t d = 0; d < kDimensions; ++d) {
            chain[kDimensions + d] = chain[d];
            chain[d] = Below1(fresh.get1D());
        }
    }
    SamplerState mlt = chainSampler->init(uint2{t, 0u}, pass, 0u);
    CausticPathOutcome o = TraceCausticPhotonPath(pathScene, sampleIndex, camera, mlt, second, s);
    if (Acceptable(o, s)) {
        photons.Write(sizes.chains + t, Photon{s.power, s.direction, s.position, float3{0.0f}, 0.0f, 0u});
        DepositPhoton(s);
        if (pass > 0u) counters.atomic(2).fetch_add(1u);
        return;
    }
    if (pass == 0u) return;
    // The small step perturbs the state before this pass's large step.
    for (uint32_t d = 0; d < kDimensions; ++d) {
        const float2 ab = fresh.get2D();
        chain[d] = WrapDimension(chain[kDimensions + d] + SmallStepOffset(Below1(ab.x), ab.y));
    }
    mlt = chainSampler->init(uint2{t, 0u}, pass, 0u);
    o = TraceCausticPhotonPath(pathScene, pass, camera, mlt, second, s);
    if (Acceptable(o, s)) {
        photons.Write(sizes.chains + t, Photon{s.power, s.direction, s.position, float3{0.0f}, 0.0f, 0u});
        DepositPhoton(s);
        return;
    }
    // Rejected: the chain stays where it was, bit for bit, and its photon
    // counts again (once it has one).
    const Photon current = photons.Read(sizes.chains + t);
    if (kernel_math::luminance(current.radiance) > 0.0f) {
        s.power = current.radiance;
        s.position = current.pos;
        s.direction = current.dir;
        DepositPhoton(s);
    }
    for (uint32_t d = 0; d < kDimensions; ++d) chain[d] = chain[kDimensions + d];
}

void GuidedMCMCPhotonMapper::Compile(Device &device, const DeviceResource *resource, const IntegratorOptions &options,
                                     const PhotonMapperComponents &parts, uint2 size) {
    bootstrapShader.reset();
    seedChainsShader.reset();
    normalizeShader.reset();
    clearImageShader.reset();
    // The base's tree builder, ray tracer, caster set and path scene; its
    // own tracing kernel is replaced below.
    PhotonMapper::Compile(device, resource, options, parts, size);
    photonShader.reset();
    resolution = size;
    Stream stream = device.create_stream();
    // Fresh numbers from PCG32; the BSDFs' second generator stays the LCG.
    emissionSampler = Sampler::GetSampler(SAMPLER_TYPE_PCG32, 0u, &device, &stream);
    chainSampler = std::make_unique<MLTSampler>(primarySamples);
    const uint32_t pixels = std::max(1u, size.x * size.y);
    photonImage = device.create_buffer<float4>(pixels);
    photonCorrection = device.create_buffer<float4>(pixels);
    std::fill(photonImage.data(), photonImage.data() + pixels, float4{0.0f});
    std::fill(photonCorrection.data(), photonCorrection.data() + pixels, float4{0.0f});
    lights = resource != nullptr && !resource->lights.empty() && parts.lightSampler != nullptr &&
             parts.lightSampler->LightCount() > 0u;
    imageSlots = std::make_shared<const ImageSlots>(resource);

    const bool on = lights;
    bootstrapShader = std::make_shared<Shader<1, uint32_t, KernelCamera>>(
        device.compile<1>([this, on](uint32_t iteration, KernelCamera camera) {
            if (on) BootstrapPath(dispatch_x(), iteration, camera);
        }));
    photonShader = std::make_shared<Shader<1, uint32_t, KernelCamera>>(
        device.compile<1>([this, on](uint32_t pass, KernelCamera camera) {
            if (on) StepChain(dispatch_x(), pass, camera);
        }));
    seedChainsShader = std::make_shared<Shader<1>>(device.compile<1>([this]() { SeedChain(dispatch_x()); }));
    clearImageShader = std::make_shared<Shader<1>>(device.compile<1>([this]() {
        const uint32_t i = dispatch_x();
        photonImage.write(i, float4{0.0f});
        photonCorrection.write(i, float4{0.0f});
    }));
    const uint64_t bootstrapPaths = uint64_t{sizes.chains} * sizes.bootstrapDispatches;
    normalizeShader = std::make_shared<Shader<1>>(device.compile<1>([this, slots = imageSlots, bootstrapPaths]() {
        const uint32_t i = dispatch_x();
        const float f = AcceptedFraction(counters.read(1), counters.read(2), counters.read(0), bootstrapPaths);
        const float3 p = photonImage.read(i).xyz();
        const float3 move = p * (f - 1.0f);
        const float4 beauty = slots->aovs.GetValue(slots->beauty, i);
        slots->aovs.SetValue(slots->beauty, i,
                             float4{beauty.xyz() + move - photonCorrection.read(i).xyz(), beauty.w});
        photonCorrection.write(i, float4{move.x, move.y, move.z, 0.0f});
        if (slots->caustics) slots->aovs.SetValue(slots->caustics, i, float4{p * f, beauty.w});
    }));
}

void GuidedMCMCPhotonMapper::Bootstrap(Stream &stream, const KernelCamera &camera) {
    static const std::array<uint32_t, 4> zeros{};
    std::array<uint32_t, 4> counts{};
    stream << counters.copy_from(zeros.data());
    for (uint32_t i = 0; i < sizes.bootstrapDispatches; ++i)
        stream << (*bootstrapShader)(i, camera).dispatch(sizes.chains);
    stream << (*seedChainsShader)().dispatch(sizes.chains) << (*clearImageShader)().dispatch(photonImage.size())
           << counters.copy_to(counts.data()) << synchronize();
    candidateCount = counts[0];
    logger::message("generate {} candidates", candidateCount);
}

void GuidedMCMCPhotonMapper::EmitPhotons(Stream &stream, uint32_t pass, const KernelCamera &camera) {
    if (pass == 0u) {
        if (bootstrapShader) Bootstrap(stream, camera);
        emitPassIndex = 0u;
    }
    if (photonShader) stream << (*photonShader)(emitPassIndex, camera).dispatch(sizes.chains);
    stream << photonCounter.copy_to(&photonCount);
    emitPassIndex += 1u;
}

void GuidedMCMCPhotonMapper::ExecuteCustomNormalization(Stream &stream) {
    if (normalizeShader && imageSlots && imageSlots->beauty)
        stream << (*normalizeShader)().dispatch(static_cast<uint32_t>(photonImage.size()));
}

} // namespace orvane
