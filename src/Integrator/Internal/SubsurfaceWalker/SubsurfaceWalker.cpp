#include "Integrator/Internal/SubsurfaceWalker/SubsurfaceWalker.h"

#include "Integrator/Internal/SubsurfaceWalker/SubsurfaceWalkers.h"

namespace orvane {

std::unique_ptr<SubsurfaceWalker> SubsurfaceWalker::CreateSubsurfaceWalker(SubsurfaceWalkerType type,
                                                                           compute::Device &) {
    switch (type) {
    case SUBSURFACE_WALKER_UNIFORM: return std::make_unique<UniformSubsurfaceWalker>();
    case SUBSURFACE_WALKER_GUIDED: return std::make_unique<GuidedSubsurfaceWalker>();
    default: return nullptr;
    }
}

compute::CommittedHit SubsurfaceWalker::Walk(const float *, const SubsurfaceWalkContext &, SamplerState &,
                                             SubsurfaceProfile &profile, compute::float3 &, compute::float3 &,
                                             const compute::float3 &, compute::float3 &weight,
                                             compute::float3 &emission) const {
    // No walk: the entry is consumed and the path ends here, carrying no
    // energy out of the medium (a miss, as for a walk that escapes).
    profile.active = false;
    weight = compute::float3{0.0f, 0.0f, 0.0f};
    emission = compute::float3{0.0f, 0.0f, 0.0f};
    compute::CommittedHit hit{};
    hit.hit_type = compute::HitType::miss;
    return hit;
}

} // namespace orvane
