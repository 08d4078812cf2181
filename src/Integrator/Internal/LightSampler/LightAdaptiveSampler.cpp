#include "Integrator/Internal/LightSampler/LightAdaptiveSampler.h"

#include "Internal/Records/ShaderGlobals.h"
#include "Internal/Records/DeviceResource.h"

#include <algorithm>
#include <cmath>

namespace orvane {

using namespace compute;

namespace {

// One 128th of the scene's extent per axis. A flat or empty axis would give
// a zero cell (a division by zero in the position hash): it takes the
// largest extent instead, or 1 when the scene has none.
float3 GridCellSize(const float3 &lower, const float3 &upper) {
    float3 e = upper - lower;
    float largest = 0.0f;
    for (int a = 0; a < 3; ++a) {
        if (!std::isfinite(e[a]) || e[a] < 0.0f) e[a] = 0.0f;
        largest = std::max(largest, e[a]);
    }
    if (!(largest >= 1e-6f)) largest = 1.0f;
    for (int a = 0; a < 3; ++a)
        if (!(e[a] >= 1e-6f)) e[a] = largest;
    return e / static_cast<float>(LightAdaptiveSampler::kCellsPerAxis);
}

} // namespace

void LightAdaptiveSampler::Build(compute::Device *device, const DeviceResource *resource) {
    LightUniformSampler::Build(device, resource);
    // The grid chooses among the table's lights (lights the table leaves out
    // cannot be sampled), so it is sized by the table.
    distributionGrid.reset();
    if (LightCount() > 0u) {
        const float3 lower = resource != nullptr ? resource->geometry.sceneLower : float3{0.0f, 0.0f, 0.0f};
        const float3 upper = resource != nullptr ? resource->geometry.sceneUpper : float3{0.0f, 0.0f, 0.0f};
        distributionGrid = std::make_unique<LightDistributionGrid>(device, LightCount(), kCellsPerAxis, kTableSize,
                                                                   GridCellSize(lower, upper));
    }
    passCount = 0;
}

uint32_t LightAdaptiveSampler::Epoch(const ShaderGlobals &globals) noexcept { return globals.frameIndex / 2u; }

void LightAdaptiveSampler::PostSampling(uint32_t, compute::Stream *stream) {
    if ((passCount & 1u) != 0u && distributionGrid) {
        CommandList build = distributionGrid->Build(passCount / 2u);
        if (stream != nullptr) {
            *stream << build.commit();
        } else {
            Stream own;
            own << build.commit() << synchronize();
        }
    }
    ++passCount;
}

void LightAdaptiveSampler::RecordSampleResult(const ShaderGlobals &globals, const LightSample &sample, float,
                                              SamplerState &) const {
    if (!distributionGrid) return;
    distributionGrid->Record(Epoch(globals), globals.position, sample.lightIndex, reduce_max(sample.radiance));
}

uint LightAdaptiveSampler::SampleLightIndex(const ShaderGlobals &globals, SamplerState &sampler, SamplerState &,
                                            float &pdf) const {
    if (!distributionGrid) {
        pdf = 0.0f;
        return 0u;
    }
    return distributionGrid->Sample(Epoch(globals), globals.position, sampler, pdf);
}

float LightAdaptiveSampler::SelectionPdf(const ShaderGlobals &globals, uint lightIndex) const noexcept {
    return distributionGrid ? distributionGrid->Pdf(Epoch(globals), globals.position, lightIndex) : 0.0f;
}

} // namespace orvane
