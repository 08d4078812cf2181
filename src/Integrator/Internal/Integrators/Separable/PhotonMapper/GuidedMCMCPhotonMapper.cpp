/*
 * Gives the shared chain mapper its own small step, its estimate of the acceptable fraction and a
 * side store of fitted Gaussians. Sizes are checked before an object exists, so a refused request
 * never reaches the constructor. Compile lets the base set itself up and then fits again from the
 * resource it was handed, so the store follows each recompile. Its count, not the buffer's size,
 * tells which entries are valid.
 */
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/GuidedMCMCPhotonMapper.h"

#include "Integrator/Internal/Integrators/Separable/PhotonMapper/PrefittingGuidingInitializer.h"
#include "Integrator/Internal/Sampler/Sampler.h"
#include "Internal/Logger.h"
#include "Internal/Records/DeviceResource.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <algorithm>
#include <cmath>

namespace orvane {

using namespace compute;

namespace {

MarkovChainPhotonMapper::ChainSizes ToChainSizes(const GuidedMCMCPhotonMapper::Sizes &s) noexcept {
    return {s.chains, s.bootstrapDispatches, s.candidateCapacity, 1u};
}

} // namespace

float GuidedMCMCPhotonMapper::AcceptedFraction(uint32_t taken, uint32_t accepted, uint32_t bootstrapFound,
                                              uint64_t bootstrapPaths) noexcept {
    // Integer division drops remainders before the ratio: 130 taken and 70 accepted give 2 and 1,
    // so 0.5. With 63 taken a1 is 0 and the bootstrap's counts decide.
    const float a1 = static_cast<float>(taken / 64u), a2 = static_cast<float>(accepted / 64u);
    if (a1 > 0.0f) return a2 / a1;
    // The bootstrap's paths are fresh large steps under the same test.
    if (bootstrapPaths > 0u) return static_cast<float>(static_cast<double>(bootstrapFound) /
                                                       static_cast<double>(bootstrapPaths));
    return 1.0f;
}

// Box-Muller, keeping only the cosine half: a sets the radius and b the angle. For a = 0.5 and b =
// 0 the offset is 0.001 * 1.177, about 0.0012; b = 0.5 gives the same with a minus sign.
float GuidedMCMCPhotonMapper::SmallStepOffset(float a, float b) noexcept {
    // ln(1 - a): a is below 1, so the offset stays finite (a = 0 gives 0).
    return kSmallStepSigma * std::sqrt(-2.0f * std::log(1.0f - a)) * std::cos(kPhotonTwoPi * b);
}

std::unique_ptr<GuidedMCMCPhotonMapper> GuidedMCMCPhotonMapper::Create(Device &device, const Sizes &sizes) {
    if (!MarkovChainPhotonMapper::SizesAcceptable(ToChainSizes(sizes), "guided MCMC photon mapper")) return nullptr;
    // The constructor is protected, so std::make_unique could not call it.
    return std::unique_ptr<GuidedMCMCPhotonMapper>{new GuidedMCMCPhotonMapper{device, sizes}};
}

GuidedMCMCPhotonMapper::GuidedMCMCPhotonMapper(Device &device, const Sizes &s)
    : MarkovChainPhotonMapper{device, ToChainSizes(s)}, sizes{s},
      sceneGaussianStore{device.create_buffer<float4>(kSceneGaussianCapacity)} {
    std::fill(sceneGaussianStore.data(), sceneGaussianStore.data() + kSceneGaussianCapacity, float4{0.0f});
}

void GuidedMCMCPhotonMapper::Compile(Device &device, const DeviceResource *resource, const IntegratorOptions &options,
                                     const PhotonMapperComponents &parts, uint2 resolution) {
    MarkovChainPhotonMapper::Compile(device, resource, options, parts, resolution);
    FitGaussians(device, resource);
}

void GuidedMCMCPhotonMapper::FitGaussians(Device &device, const DeviceResource *resource) {
    // A fitter only (it never initializes): world units, one match slot.
    PrefittingGuidingInitializer fitter{resource, device, 1u, photons, 1.0f, 1.0f, float3{0.0f}};
    // Cleared ahead of the early return, so a recompile without casters does not go on reporting
    // the previous scene's entries.
    sceneGaussianCount = 0;
    // Without a caster instance there is nothing to keep.
    if (resource == nullptr || !fitter.Usable()) return;
    Stream stream = device.create_stream();
    // Every caster instance again, after the kd-ordered list.
    fitter.FitCasters(device, stream);
    const std::vector<float4> &list = fitter.SceneGaussians();
    if (list.size() > kSceneGaussianCapacity)
        logger::warning("The guided MCMC photon mapper keeps {} of its casters' {} scene Gaussians.",
                        kSceneGaussianCapacity, list.size());
    sceneGaussianCount = static_cast<uint32_t>(std::min<size_t>(list.size(), kSceneGaussianCapacity));
    // The list belongs to the local fitter, so the copy has to finish before this function
    // returns. Slots past the count keep whatever an earlier fit left there.
    stream << sceneGaussianStore.view().subview(0, sceneGaussianCount).copy_from(list.data()) << synchronize();
}

void GuidedMCMCPhotonMapper::ProposeSmallStep(uint32_t, uint32_t, SamplerState &fresh, float *chain) const {
    // 0x1.fffffep-1f: a stays below 1.
    for (uint32_t d = 0; d < kDimensions; ++d) {
        const float2 ab = fresh.get2D();
        // The second half of chain is read and the first half written, so the state stepped from
        // survives a rejection. The largest a the clamp lets through leaves 1 - a = 2^-24, which
        // bounds the offset at about 0.0058.
        chain[d] = WrapDimension(chain[kDimensions + d] + SmallStepOffset(std::min(ab.x, 0x1.fffffep-1f), ab.y));
    }
}

} // namespace orvane
