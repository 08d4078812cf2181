/*
 * Gives each Markov chain its own mutation size and adapts it to how often the chain's small steps
 * are accepted. ProposeSmallStep reads the size to perturb the chain's state, and AfterSmallStep
 * updates count and size from the outcome. Both live in per-chain buffers that ResetChain returns
 * to 0 and 1.
 */
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/MCMCPhotonMapper.h"

#include "Integrator/Internal/BSDF/BSDF.h"
#include "Integrator/Internal/Sampler/Sampler.h"
#include "Internal/Logger.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Utility/ShadingMath.h"

#include <orvane/compute/Device.h>

#include <algorithm>
#include <cmath>

namespace orvane {

using namespace compute;

namespace {

MarkovChainPhotonMapper::ChainSizes ToChainSizes(const MCMCPhotonMapper::Sizes &s) noexcept {
    return {s.chains, s.bootstrapDispatches, s.candidateCapacity, s.tracingDispatches};
}

} // namespace

// With nothing taken yet the fraction is 1, which avoids dividing by zero.
float MCMCPhotonMapper::AcceptedFraction(uint32_t taken, uint32_t accepted) noexcept {
    const float a1 = static_cast<float>(taken);
    return a1 > 0.0f ? static_cast<float>(accepted) / a1 : 1.0f;
}

float MCMCPhotonMapper::SmallStepDelta(float a, float b, float s) noexcept {
    return std::copysign(1.0f, 2.0f * a - 1.0f) * std::pow(b, 1.0f / s + 1.0f);
}

// Grows the size while the acceptance rate is above target and shrinks it below. Dividing by n
// damps later changes: at pass 9, 5 acceptances move s by (0.5 - target) / 10.
float MCMCPhotonMapper::AdaptedMutationSize(float s, uint32_t accepted, uint32_t pass) noexcept {
    const float n = static_cast<float>(pass + 1u);
    return std::max(kMinimumMutationSize, s + (static_cast<float>(accepted) / n - kTargetAcceptance) / n);
}

// Sizes are checked before anything is allocated; unacceptable ones give null.
std::unique_ptr<MCMCPhotonMapper> MCMCPhotonMapper::Create(Device &device, const Sizes &sizes) {
    if (!MarkovChainPhotonMapper::SizesAcceptable(ToChainSizes(sizes), "MCMC photon mapper")) return nullptr;
    return std::unique_ptr<MCMCPhotonMapper>{new MCMCPhotonMapper{device, sizes}};
}

MCMCPhotonMapper::MCMCPhotonMapper(Device &device) : MCMCPhotonMapper{device, Sizes{}} {}

MCMCPhotonMapper::MCMCPhotonMapper(Device &device, const Sizes &s)
    : MarkovChainPhotonMapper{device, ToChainSizes(s)}, sizes{s},
      mutationCounts{device.create_buffer<uint32_t>(s.chains)}, mutationSizes{device.create_buffer<float>(s.chains)} {
    std::fill(mutationCounts.data(), mutationCounts.data() + mutationCounts.size(), 0u);
    std::fill(mutationSizes.data(), mutationSizes.data() + mutationSizes.size(), 1.0f);
}

MCMCPhotonMapper::~MCMCPhotonMapper() = default;

void MCMCPhotonMapper::ResetChain(uint32_t t) const {
    mutationCounts.write(t, 0u);
    mutationSizes.write(t, 1.0f);
}

// The chain's second kDimensions floats are the state stepped from; the proposal goes into the
// first, leaving that state intact.
void MCMCPhotonMapper::ProposeSmallStep(uint32_t t, uint32_t, SamplerState &fresh, float *chain) const {
    const float s = mutationSizes.read(t);
    for (uint32_t d = 0; d < kDimensions; ++d) {
        const float2 ab = fresh.get2D();
        chain[d] = WrapDimension(chain[kDimensions + d] + SmallStepDelta(ab.x, ab.y, s));
    }
}

void MCMCPhotonMapper::AfterSmallStep(uint32_t t, uint32_t pass, bool accepted) const {
    if (t == 0u) logger::debug("mutate {}", accepted ? "accepted" : "rejected");
    // The count accumulates since the last reset, and the adaptation uses it with this step
    // included.
    const uint32_t cnt = mutationCounts.read(t) + (accepted ? 1u : 0u);
    mutationCounts.write(t, cnt);
    mutationSizes.write(t, AdaptedMutationSize(mutationSizes.read(t), cnt, pass));
}

} // namespace orvane
