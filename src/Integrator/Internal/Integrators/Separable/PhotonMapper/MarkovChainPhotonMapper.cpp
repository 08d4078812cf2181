#include "Integrator/Internal/Integrators/Separable/PhotonMapper/MarkovChainPhotonMapper.h"

#include "Integrator/Internal/Integrators/Separable/PhotonMapper/MCMCPhotonGather.h"

#include "Integrator/Internal/BSDF/SurfaceSample.h"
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

bool MarkovChainPhotonMapper::SizesAcceptable(const ChainSizes &s, std::string_view mapper) {
    const uint64_t map = uint64_t{s.chains} * s.tracingDispatches;
    if (s.chains != 0u && s.bootstrapDispatches != 0u && s.candidateCapacity != 0u && s.tracingDispatches != 0u &&
        map <= kPhotonCapacity)
        return true;
    logger::error("{}: refusing {} chains, {} bootstrap dispatches, {} candidates and {} tracing dispatches "
                  "(each at least 1, at most {} chains times tracing dispatches)",
                  mapper, s.chains, s.bootstrapDispatches, s.candidateCapacity, s.tracingDispatches, kPhotonCapacity);
    return false;
}

float MarkovChainPhotonMapper::WrapDimension(float v) noexcept {
    // v - floor(v) of a tiny negative v rounds up to 1.
    return Below1(v - std::floor(v));
}

MarkovChainPhotonMapper::MarkovChainPhotonMapper(Device &device, const ChainSizes &s)
    : PhotonMapper{device}, chainSizes{s} {
    const uint32_t map = MapCapacity();
    // The photon map of a pass, then every chain's current photon.
    photons = PhotonStore{map + s.chains};
    treeNodes = device.create_buffer<PhotonTreeNode>(map);
    photonUseCounts = device.create_buffer<uint32_t>(map);
    primarySamples = device.create_buffer<float>(size_t{s.chains} * kChainFloats);
    counters = device.create_buffer<uint32_t>(4);
    // Room for one more dispatch's paths past the capacity: OrderCandidates.
    candidates = device.create_buffer<uint2>(size_t{s.candidateCapacity} + s.chains);
    chainOrigins = device.create_buffer<uint2>(s.chains);
    std::fill(chainOrigins.data(), chainOrigins.data() + chainOrigins.size(), uint2{0u});
    std::fill(primarySamples.data(), primarySamples.data() + primarySamples.size(), 0.0f);
    std::fill(counters.data(), counters.data() + counters.size(), 0u);
    std::fill(candidates.data(), candidates.data() + candidates.size(), uint2{0u});
}

MarkovChainPhotonMapper::~MarkovChainPhotonMapper() {
    normalizeShader.reset();
    clearImageShader.reset();
    seedChainsShader.reset();
    bootstrapShader.reset();
}

bool MarkovChainPhotonMapper::Acceptable(const CausticPathOutcome &o, const PhotonSample &s) const noexcept {
    return o.inImage && kernel_math::luminance(s.power) > kAcceptLuminance;
}

bool MarkovChainPhotonMapper::DepositPhoton(uint32_t slot, const PhotonSample &s) const {
    if (!StorablePower(s.power)) return false;
    photons.Write(slot, Photon{s.power, s.direction, s.position, float3{0.0f}, 0.0f, 0u});
    return true;
}

bool MarkovChainPhotonMapper::AcceptPhoton(uint32_t t, uint32_t slot, const PhotonSample &s) const {
    photons.Write(MapCapacity() + t, Photon{s.power, s.direction, s.position, float3{0.0f}, 0.0f, 0u});
    return DepositPhoton(slot, s);
}

void MarkovChainPhotonMapper::OrderCandidates() const {
    // Every dispatch's accepted paths take the slots after the previous
    // dispatch's, in the order its threads finish. Past the capacity the
    // store holds one dispatch more, so it holds every path of the
    // dispatch that crosses the capacity: sorted by (iteration, thread),
    // the first `candidateCapacity` are the first that many accepted paths
    // in that order, however the threads ran.
    const uint32_t n = std::min(counters.read(0), static_cast<uint32_t>(candidates.size()));
    std::sort(candidates.data(), candidates.data() + n, [](const uint2 &a, const uint2 &b) {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
}

void MarkovChainPhotonMapper::BootstrapPath(uint32_t t, uint32_t iteration, const KernelCamera &camera) const {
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

void MarkovChainPhotonMapper::SeedChain(uint32_t t) const {
    ResetChain(t);
    const uint32_t n = std::min(counters.read(0), chainSizes.candidateCapacity);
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
    photons.Write(MapCapacity() + t, Photon{});
}

bool MarkovChainPhotonMapper::StepChain(uint32_t t, uint32_t pass, const KernelCamera &camera,
                                        uint32_t slot) const {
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
        if (pass > 0u) counters.atomic(2).fetch_add(1u);
        return AcceptPhoton(t, slot, s);
    }
    if (pass == 0u) return false;
    // The small step perturbs the state before this pass's large step.
    ProposeSmallStep(t, pass, fresh, chain);
    mlt = chainSampler->init(uint2{t, 0u}, pass, 0u);
    o = TraceCausticPhotonPath(pathScene, pass, camera, mlt, second, s);
    const bool accepted = Acceptable(o, s);
    bool deposited = false;
    if (accepted) {
        deposited = AcceptPhoton(t, slot, s);
    } else {
        // Rejected: the chain stays where it was, bit for bit, and its
        // photon counts again (once it has one).
        const Photon current = photons.Read(MapCapacity() + t);
        if (kernel_math::luminance(current.radiance) > 0.0f) {
            s.power = current.radiance;
            s.position = current.pos;
            s.direction = current.dir;
            deposited = DepositPhoton(slot, s);
        }
        for (uint32_t d = 0; d < kDimensions; ++d) chain[d] = chain[kDimensions + d];
    }
    AfterSmallStep(t, pass, accepted);
    return deposited;
}

void MarkovChainPhotonMapper::Compile(Device &device, const DeviceResource *resource, const IntegratorOptions &options,
                                      const PhotonMapperComponents &parts, uint2 size) {
    bootstrapShader.reset();
    seedChainsShader.reset();
    normalizeShader.reset();
    clearImageShader.reset();
    // The base's tree builder, ray tracer, caster set and path scene; its
    // own tracing kernel is replaced below.
    PhotonMapper::Compile(device, resource, options, parts, size);
    photonShader.reset();
    runs = std::make_unique<PhotonRuns>(device, photons, treeNodes, photonUseCounts, photonCounter, chainSizes.chains,
                                        chainSizes.tracingDispatches);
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
    lights = resource != nullptr && !resource->lighting.lights.empty() && parts.lightSampler != nullptr &&
             parts.lightSampler->LightCount() > 0u;
    imageSlots = std::make_shared<const ImageSlots>(resource);

    const bool on = lights;
    bootstrapShader = std::make_shared<Shader<1, uint32_t, KernelCamera>>(
        device.compile<1>([this, on](uint32_t iteration, KernelCamera camera) {
            if (on) BootstrapPath(dispatch_x(), iteration, camera);
        }));
    // Step k of an emission pass fills part k of the map.
    photonShader = std::make_shared<Shader<1, uint32_t, KernelCamera>>(device.compile_block<1>(
        [this, on](BlockContext &block, uint32_t pass, KernelCamera camera) {
            runs->StageBlock(block, pass % chainSizes.tracingDispatches,
                             [&](uint32_t slot) { return on && StepChain(dispatch_x(), pass, camera, slot); });
        },
        PhotonRuns::kBlockSize));
    seedChainsShader = std::make_shared<Shader<1>>(device.compile<1>([this]() { SeedChain(dispatch_x()); }));
    clearImageShader = std::make_shared<Shader<1>>(device.compile<1>([this]() {
        const uint32_t i = dispatch_x();
        photonImage.write(i, float4{0.0f});
        photonCorrection.write(i, float4{0.0f});
    }));
    const uint64_t bootstrapPaths = uint64_t{chainSizes.chains} * chainSizes.bootstrapDispatches;
    normalizeShader = std::make_shared<Shader<1>>(device.compile<1>([this, slots = imageSlots, bootstrapPaths]() {
        const uint32_t i = dispatch_x();
        const float f = Fraction(counters.read(1), counters.read(2), counters.read(0), bootstrapPaths);
        const float3 p = photonImage.read(i).xyz();
        const float3 move = p * (f - 1.0f);
        const float4 beauty = slots->aovs.GetValue(slots->beauty, i);
        const float3 change = move - photonCorrection.read(i).xyz();
        slots->aovs.SetValue(slots->beauty, i, float4{beauty.xyz() + change, beauty.w});
        // The light-path AOVs hold the gathered light as the camera pass
        // recorded it (direct emission): they move with the beauty, so that
        // they still sum to it.
        slots->aovs.AddRadiance(i, change, 0.0f, LIGHT_PATH_EMISSION, false, 0u);
        photonCorrection.write(i, float4{move.x, move.y, move.z, 0.0f});
        if (slots->caustics) slots->aovs.SetValue(slots->caustics, i, float4{p * f, beauty.w});
    }));
}

void MarkovChainPhotonMapper::Bootstrap(Stream &stream, const KernelCamera &camera) {
    static const std::array<uint32_t, 4> zeros{};
    std::array<uint32_t, 4> counts{};
    stream << counters.copy_from(zeros.data());
    for (uint32_t i = 0; i < chainSizes.bootstrapDispatches; ++i)
        stream << (*bootstrapShader)(i, camera).dispatch(chainSizes.chains);
    stream << [this] { OrderCandidates(); };
    stream << (*seedChainsShader)().dispatch(chainSizes.chains)
           << (*clearImageShader)().dispatch(photonImage.size()) << counters.copy_to(counts.data()) << synchronize();
    candidateCount = counts[0];
    logger::message("generate {} candidates", candidateCount);
}

void MarkovChainPhotonMapper::EmitPhotons(Stream &stream, uint32_t pass, const KernelCamera &camera) {
    if (pass == 0u) {
        if (bootstrapShader) Bootstrap(stream, camera);
        emitPassIndex = 0u;
    }
    for (uint32_t k = 0; k < chainSizes.tracingDispatches; ++k) {
        if (photonShader) stream << (*photonShader)(emitPassIndex, camera).dispatch(chainSizes.chains);
        emitPassIndex += 1u;
    }
    if (runs) runs->Compact(stream);
    stream << photonCounter.copy_to(&photonCount);
}

void MarkovChainPhotonMapper::ExecuteCustomNormalization(Stream &stream) {
    if (normalizeShader && imageSlots && imageSlots->beauty)
        stream << (*normalizeShader)().dispatch(static_cast<uint32_t>(photonImage.size()));
}

float3 MarkovChainPhotonMapper::EvaluateRadiance(uint32_t photonRange, const DeviceResource *resource, uint32_t count,
                                          uint32_t, uint32_t bsdfId, const SurfaceClosure &closure,
                                          const ShaderGlobals &sg, float &radius2) const {
    const float r = InitialGatherRadius(photonRange, resource);
    const uint32_t n = std::min({count, MapCapacity(), static_cast<uint32_t>(treeNodes.size())});
    const float3 p = kernel_math::offset_ray(sg.position, sg.geometricNormal);
    const DistinctPhotonCandidates found = FindDistinctNearestPhotons(treeNodes.view(), n, p, r * r);
    radius2 = found.radius2;
    if (found.count == 0u) return float3{0.0f};
    const bsdf::BSDF *bsdf =
        resource != nullptr && resource->shading.bsdfs ? (*resource->shading.bsdfs)[bsdfId] : nullptr;
    float3 sum{0.0f};
    for (uint32_t i = 0; i < found.count; ++i) {
        const uint32_t index = found.index[i];
        const float3 dir = photons.Dir(index);
        const float3 f = GatherBSDFValue(EvaluatePhotonBSDF(bsdf, closure, dir, sg));
        const float w = GatherKernelWeight(found.dist2[i], found.radius2);
        const float c = GatherCosineFactor(closure.normal, dir);
        sum = sum + photons.Radiance(index) * f * c * w * static_cast<float>(found.multiplicity[i]);
    }
    return sum / (static_cast<float>(PhotonsPerPass()) * found.radius2 * 3.14159274f);
}

} // namespace orvane
