// Walker creation by type, and the walk of this build: the entry is consumed
// and the path ends with no energy.

#include "Integrator/Internal/SubsurfaceWalker/SubsurfaceWalker.h"

#include <orvane/compute/Device.h>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using compute::float3;

TEST(SubsurfaceWalker, CreatedForTypesZeroAndOne) {
    compute::Device device;
    EXPECT_NE(SubsurfaceWalker::CreateSubsurfaceWalker(SUBSURFACE_WALKER_UNIFORM, device), nullptr);
    EXPECT_NE(SubsurfaceWalker::CreateSubsurfaceWalker(SUBSURFACE_WALKER_GUIDED, device), nullptr);
    EXPECT_EQ(SubsurfaceWalker::CreateSubsurfaceWalker(static_cast<SubsurfaceWalkerType>(2), device), nullptr);
}

TEST(SubsurfaceWalker, NoWalkEndsThePath) {
    compute::Device device;
    const auto walker = SubsurfaceWalker::CreateSubsurfaceWalker(SUBSURFACE_WALKER_UNIFORM, device);
    SamplerState sampler{LCGGenerator{9, {}}};
    for (const bool timed : {false, true}) {
        SubsurfaceProfile profile;
        profile.active = true;
        profile.mode = 1;
        float3 origin{1, 2, 3}, direction{0, 0, -1}, weight{1, 1, 1}, emission{5, 5, 5};
        const compute::CommittedHit hit =
            timed ? walker->RandomWalk(0.5f, nullptr, nullptr, sampler, nullptr, nullptr, profile, origin, direction,
                                       float3{1, 1, 1}, weight, emission)
                  : walker->RandomWalk(nullptr, nullptr, sampler, nullptr, nullptr, profile, origin, direction,
                                       float3{1, 1, 1}, weight, emission);
        EXPECT_TRUE(hit.miss());
        EXPECT_FALSE(profile.active);
        EXPECT_EQ(weight.x + weight.y + weight.z, 0.0f);
        EXPECT_EQ(emission.x + emission.y + emission.z, 0.0f);
    }
}

} // namespace
} // namespace orvane
