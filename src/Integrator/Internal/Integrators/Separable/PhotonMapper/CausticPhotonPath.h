#pragma once
// One caustic photon path: a photon leaves a light, is scattered by BSDF
// sampling at caustic casters (at most 16 segments) and ends where it
// reaches a caustic receiver after at least one bounce. The base photon
// mapper follows paths it starts itself (FollowCausticPhotonPath); the
// Markov-chain mappers start them from a chain's numbers too
// (TraceCausticPhotonPath), so that a chain's primary-sample vector decides
// the whole path: light, emission, every closure and BSDF draw. Only what a
// BSDF draws from its second generator comes from elsewhere.
//
// A path counts for a chain when it reached a receiver and some vertex
// after a bounce projects into the image (strictly inside, in front of the
// camera).

#include "Integrator/Internal/Integrators/Separable/PhotonMapper/Photon.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/PhotonEmission.h"
#include "Scene/Camera.h"

#include <orvane/compute/Math.h>

#include <cstdint>
#include <vector>

namespace orvane {

class DeviceResource;
class LightSampler;
class MaterialHandler;
class RayTracer;
class SamplerState;
class VolumeHandler;

// What a caustic path reads, fixed when its kernel is built; every pointer
// outlives the kernel.
struct CausticPathScene {
    const DeviceResource *resource = nullptr;
    const LightSampler *lightSampler = nullptr;
    const MaterialHandler *materialHandler = nullptr;
    const RayTracer *rayTracer = nullptr;
    // Per material index: the material belongs to a caustic caster. A caster
    // surface of another material ends the path.
    const std::vector<bool> *casterMaterial = nullptr;
    SceneDisk disk;
    // At least 1 where a path is traced.
    uint32_t lightCount = 0;
    // The image of the in-image test.
    compute::uint2 resolution{0u};
    // The media along the paths (null without any): a photon keeps its
    // power times the transmittance of each segment (what scatters on the
    // way is the camera paths' light, not the photons').
    const VolumeHandler *volumes = nullptr;
};

struct CausticPathOutcome {
    // Ended on a receiver after at least one bounce.
    bool receiver = false;
    // Reached a receiver, and a vertex after a bounce lies in the image.
    bool inImage = false;
};

// The caster and receiver bits of a mesh's flag word.
inline constexpr uint32_t kCausticCasterFlag = 0x200u;
inline constexpr uint32_t kCausticReceiverFlag = 0x400u;

// Per material index of the resource: whether a caustic-caster mesh uses it
// (empty without casters).
std::vector<bool> CasterMaterialsOf(const DeviceResource *resource);

// The scene has instances to trace against.
bool HasTraceableInstances(const DeviceResource *resource);

// Kernel side: the emission of a chain path, drawn from `first` in order:
// two 2-D samples (position, direction), then the light as
// u x lightCount (clamped below lightCount). Shapes follow the base
// emission (PhotonEmission.h); power holds the light's emission times its
// caustic multiplier, pdf the whole density with the light's selection.
// A shape that is not emitted writes pdf 0 only.
void SampleChainPhotonEmission(const CausticPathScene &scene, SamplerState &first, PhotonSample &s) noexcept;

// Kernel side: follows s from its emission (power not yet divided by pdf;
// nothing is traced for a photon of luminance at most 1e-5 or of zero
// density). At a receiver reached after a bounce, s holds the store point
// (offset along the geometric normal) and the direction back along the
// path; s.firstHit receives the first hit and 1 / its area density. With a
// camera, every vertex after a bounce is tested against the image.
// `first` draws the closures and the BSDFs' first numbers, `second` their
// second generator and the media's transmittance estimates.
CausticPathOutcome FollowCausticPhotonPath(const CausticPathScene &scene, uint32_t pass, const KernelCamera *camera,
                                           SamplerState &first, SamplerState &second, PhotonSample &s) noexcept;

// Kernel side: emission and path of one chain photon, every number from
// `first` but the BSDFs' second generator. s is not cleared: a second call
// on the same record (a chain's small step) starts from what the first left.
CausticPathOutcome TraceCausticPhotonPath(const CausticPathScene &scene, uint32_t pass, const KernelCamera &camera,
                                          SamplerState &first, SamplerState &second, PhotonSample &s) noexcept;

} // namespace orvane
