/*
 * Learns for each light where the photons that get used go, and steers later emission there.
 * PostRender turns the use counts of stored photons into integer bin counts, those into float
 * histograms, and those into one guide distribution per light, which SamplePhotonEmission mixes
 * with the base strategy. The kernels capture the mapper and work on its member buffers, so
 * Compile creates buffers, grid and guides before the base records the emission kernel. Each
 * rebuild keeps the order histogram kernel, host copy, distribution update.
 */
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/H2DPhotonMapper.h"

#include "Integrator/Internal/Integrators/Separable/PhotonMapper/GuidedEmission.h"

#include "Integrator/Internal/LightSampler/LightSampler.h"
#include "Integrator/Internal/Sampler/SamplerState.h"
#include "Internal/AOVNames.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Utility/AOVAccessor.h"
#include "Internal/Utility/Distributions/Distribution2D.h"
#include "Internal/Utility/Distributions/LightDistributionGrid.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Sampler.h>
#include <orvane/compute/Stream.h>

#include <span>
#include <string>

namespace orvane {

using namespace compute;

// The AOV slots are looked up once per Compile and then shared as const, so Debug only tests and
// writes them for each pixel.
struct H2DPhotonMapper::DebugSlots {
    AOVAccessor aovs;
    AOVAccessor::Slot sum;
    // One entry per light, registered or not, so that entry l belongs to light l.
    std::vector<AOVAccessor::Slot> perLight;
    explicit DebugSlots(const DeviceResource *resource) : aovs{resource} {}
};

H2DPhotonMapper::H2DPhotonMapper(Device &device) : PhotonMapper{device} {}

H2DPhotonMapper::~H2DPhotonMapper() = default;

// Without lights there is no bindless array and the result wraps an empty view; GuidedLightCount
// tells which indices have a guide.
Distribution2D H2DPhotonMapper::Guide(uint32_t light) const noexcept {
    return Distribution2D{guideArray ? guideArray->view() : BindlessArrayView{}, light};
}

void H2DPhotonMapper::Compile(Device &device, const DeviceResource *resource, const IntegratorOptions &options,
                              const PhotonMapperComponents &parts, uint2 resolution) {
    // Everything from the last Compile is dropped first, so recompiling for a scene without lights
    // leaves no old kernel, guide or grid for later calls to pick up.
    photonShader.reset();
    histogramShader.reset();
    recordShader.reset();
    guiding = options.photonUseGuide;
    guideDistributions.clear();
    guideArray.reset();
    lightGrid.reset();
    emittedThisFrame = false;
    lightCount = parts.lightSampler != nullptr ? parts.lightSampler->LightCount() : 0u;
    histogramBuffer = Buffer<float>{};
    useCounts = Buffer<ulong>{};
    histogramHost.clear();

    auto slots = std::make_shared<DebugSlots>(resource);
    slots->sum = slots->aovs.Find("debug");
    for (uint32_t l = 0; l < lightCount; ++l) slots->perLight.push_back(slots->aovs.Find(PerLightDebugAOV(l)));
    debugSlots = slots;

    if (lightCount > 0u) {
        // Widened before multiplying: at 16384 bins per light a 32-bit product would wrap from
        // 262144 lights on.
        const size_t bins = size_t{lightCount} * kGuideBins;
        histogramBuffer = device.create_buffer<float>(bins);
        useCounts = device.create_buffer<ulong>(bins);
        std::fill(histogramBuffer.data(), histogramBuffer.data() + bins, 0.0f);
        std::fill(useCounts.data(), useCounts.data() + bins, ulong{0});
        histogramHost.assign(bins, 0.0f);
        lightGrid = std::make_unique<LightDistributionGrid>(&device, lightCount, 1u, 1u, float3{1.0f});
        const uint32_t n = lightCount;
        // One thread takes one bin position and writes it for all lights, so the dispatch stays
        // 128 x 128 whatever the light count.
        histogramShader = std::make_shared<Shader<2>>(device.compile<2>([this, n]() {
            const uint2 bin = dispatch_id().xy();
            const size_t k = size_t{bin.y} * kGuideResolution + bin.x;
            for (uint32_t l = 0; l < n; ++l) {
                const size_t i = size_t{l} * kGuideBins + k;
                // Rewritten from the counts instead of added to, so running the kernel again
                // changes nothing: 0 uses give 1, 6 uses give 7.
                histogramBuffer.data()[i] = static_cast<float>(useCounts.data()[i] + 1u);
            }
        }));
        recordShader = std::make_shared<Shader<1>>(device.compile<1>([this]() { RecordPhoton(dispatch_x()); }));
        guideArray = std::make_unique<BindlessArray>(device.create_bindless_array(lightCount));
        for (uint32_t l = 0; l < lightCount; ++l) {
            guideDistributions.push_back(
                device.create_image<float>(PixelStorage::FLOAT4, kGuideResolution + 1u, kGuideResolution, 1u));
            // The slot is only queued here; it takes effect with guideArray->update() in the
            // stream below.
            guideArray->emplace_on_update(l, guideDistributions.back(), TextureSampler::point_edge());
        }
    }
    // The base records the emission kernel, which reads the grid and the
    // guides: they exist before it.
    PhotonMapper::Compile(device, resource, options, parts, resolution);
    if (lightCount == 0u) return;
    Stream stream = device.create_stream();
    // All counts are still 0, so this first round puts 1 in each bin and gives the first emission
    // pass uniform guides.
    stream << (*histogramShader)().dispatch(uint2{kGuideResolution, kGuideResolution});
    stream << guideArray->update();
    RebuildGuides(stream);
}

void H2DPhotonMapper::RebuildGuides(Stream &stream) {
    // The distributions are built from host memory, so the copy must have finished before the
    // spans below are read.
    stream << histogramBuffer.copy_to(histogramHost.data()) << synchronize();
    for (uint32_t l = 0; l < lightCount; ++l)
        Distribution2D::UpdateDistribution(
            guideDistributions[l], stream,
            std::span<const float>{histogramHost.data() + size_t{l} * kGuideBins, kGuideBins}, kGuideResolution,
            kGuideResolution);
}

// Runs once per stored photon. A use count of 3 at coordinates (0.5, 0.25) truncates to bin (64,
// 32) and adds 3 to columns 64 and 65 of rows 32 and 33.
void H2DPhotonMapper::RecordPhoton(uint32_t i) const noexcept {
    const uint32_t n = photonUseCounts.read(i);
    if (n == 0u) return;
    const uint32_t light = photons.LightIdx(i);
    // Keeps the write below inside useCounts, which has room for lightCount histograms only.
    if (light >= lightCount) return;
    LightShapeClosure closure{};
    const uint32_t shape = components.lightSampler->FillLightShape(light, compiledResource, closure);
    float2 c{0.0f};
    if (!HistogramCoordinates(shape, closure, sceneDisk, photons.InitialPos(i), c)) return;
    const uint2 bin = HistogramBin(c);
    AddHistogramFootprint(useCounts.data() + size_t{light} * kGuideBins, bin, ulong{n});
}

void H2DPhotonMapper::PostRender(Stream &stream) {
    PhotonMapper::PostRender(stream);
    if (lightCount == 0u) return;
    // The histograms learn from gathering passes only, so a frame that emitted stops here.
    if (TakeEmissionFrame()) return;
    // Counts come before floats and floats before guides. With no photons stored, recording is
    // skipped and the guides are rebuilt from unchanged counts.
    if (photonCount > 0u) stream << (*recordShader)().dispatch(photonCount);
    stream << (*histogramShader)().dispatch(uint2{kGuideResolution, kGuideResolution});
    RebuildGuides(stream);
    // Odd pass indices build the grid: 1, 3 and 5 hand 0, 1 and 2 to Build.
    if ((emitPassIndex & 1u) != 0u && lightGrid) stream << lightGrid->Build(emitPassIndex >> 1u).commit();
}

void H2DPhotonMapper::Debug(const DeviceResource *, uint32_t pixel, const float3 &, const float3 &) const {
    const DebugSlots &slots = *debugSlots;
    if (!slots.sum && slots.perLight.empty()) return;
    const uint2 xy = dispatch_id().xy();
    const uint2 size = dispatch_size().xy();
    // Takes the pixel's corner, not its centre, so uv starts at 0 and stays below 1; in a frame
    // 1280 wide, pixel 640 reads u = 0.5.
    const float2 uv{static_cast<float>(xy.x) / static_cast<float>(size.x),
                    static_cast<float>(xy.y) / static_cast<float>(size.y)};
    float sum = 0.0f;
    for (uint32_t l = 0; l < guideDistributions.size(); ++l) {
        const float d = Guide(l).Pdf(uv);
        sum += d;
        if (l < slots.perLight.size() && slots.perLight[l]) slots.aovs.OverwriteValue(slots.perLight[l], pixel, float3{d}, 1.0f);
    }
    if (slots.sum) slots.aovs.OverwriteValue(slots.sum, pixel, float3{sum}, 1.0f);
}

PhotonSample H2DPhotonMapper::SamplePhotonEmission(uint32_t pass, const DeviceResource *resource,
                                                   const LightSampler *sampler, SamplerState &emission,
                                                   SamplerState &selection) const {
    // Both draws come before the early return, so each call takes the same two 2D samples from the
    // emission sampler.
    const float2 uPos = emission.get2D();
    const float2 uDir = emission.get2D();
    if (!lightGrid) return PhotonSample{};
    float lightPdf = 0.0f;
    const uint32_t light = SampleGridLight(pass, selection, lightPdf);
    LightShapeClosure c{};
    sampler->FillLightShape(light, resource, c);
    // Has to live until the photon is sampled, because the guide mixture only points to it.
    const Distribution2D distribution = Guide(light);
    // Pass 0 gives probability 0, pass 10 gives 0.1, and from about pass 75 on it stays at 0.75.
    const GuideMixture guide{light < guideDistributions.size() ? &distribution : nullptr, guiding ? GuideProbability(pass) : 0.0f};
    HistogramEmissionGuide histogram{guide};
    const LightEmitter emitter = sampler->EmitLight(light, uPos);
    PhotonSample s = SampleGuidedLightEmission(emitter, histogram, uDir, selection, sceneDisk);
    FinishLightPhoton(s, light, lightPdf, c, emitter, resource, sampler);
    return s;
}

} // namespace orvane
