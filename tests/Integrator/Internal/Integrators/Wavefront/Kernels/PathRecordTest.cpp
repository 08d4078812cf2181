// A path stored to its records and loaded back gives every stage the step
// state it left: each field a path carries between stages comes back, the
// pixel and the pass's frame are derived, the shading and lobe records
// survive only where the compilation keeps them, and a subsurface profile
// is kept once it has been activated.

#include "Integrator/Internal/Integrators/Wavefront/Kernels/PathRecord.h"
#include "Integrator/Internal/Integrators/Wavefront/Kernels/StageContext.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane::wavefront {
namespace {

using namespace compute;

// Compares components exactly, with no tolerance, because a stored value has to come back
// unchanged and not merely close. The label tells which vector failed, as the reported line lies
// inside this helper.
void ExpectEqual(const float3 &a, const float3 &b, const std::string &what) {
    EXPECT_EQ(a.x, b.x) << what;
    EXPECT_EQ(a.y, b.y) << what;
    EXPECT_EQ(a.z, b.z) << what;
}

// A step state whose every carried field differs from its default.
orvane::PathState Filled(uint32_t pixelIndex) {
    // The two samplers get different generator kinds and seeds, so a load that swaps them or
    // restores the wrong kind shows up in the draws compared later.
    orvane::PathState s{SamplerState{LCGGenerator{12345u, {}}}, SamplerState{PCG32Generator{ulong2{77u, 9u}, {}}}};
    s.pixelIndex = pixelIndex;
    s.filterOffset = float2{0.25f, -0.5f};
    s.weight = 0.75f;
    s.time = 0.3f;
    s.lobes.recordCount = 2u;
    s.lobes.unrecordedWeight = float3{0.5f, 0.25f, 0.125f};
    s.lobes.stopFlag = true;
    s.ray.origin = float3{1.0f, 2.0f, 3.0f};
    // This direction is deliberately left unnormalised (its length is about 1.118), so a store or
    // load that normalised it would fail the exact comparison.
    s.ray.direction = float3{0.0f, -1.0f, 0.5f};
    s.ray.tMin = 0.01f;
    s.ray.spread = 0.002f;
    s.ray.width = 0.04f;
    // The traced ray differs from s.ray in origin, direction and range, so restoring one from the
    // other is caught.
    s.traced = make_ray(float3{4.0f, 5.0f, 6.0f}, float3{1.0f, 0.0f, 0.0f}, 0.02f, 99.0f);
    // The second component has bits set in both 16-bit halves: cut to 16 bits, 0x10001 would come
    // back as 1.
    s.depthData = uint4{3u, 0x10001u, 2u, 1u};
    s.throughputDiffuse = float3{0.9f, 0.8f, 0.7f};
    s.throughputSpecular = float3{0.6f, 0.5f, 0.4f};
    s.diffuseType = 4u;
    s.specularType = 5u;
    s.lastLightingSet = 6u;
    s.lastShadowSet = 7u;
    s.lastPdf = 2.5f;
    s.hit = CommittedHit{11u, 12u, {0.2f, 0.3f}, HitType::surface, 7.5f};
    s.confidence = 0.125f;
    s.passedDistance = 2.5f;
    s.visibilityMask = 4u;
    s.radiance = float3{0.1f, 0.2f, 0.3f};
    s.shaderGlobals.position = float3{8.0f, 9.0f, 10.0f};
    s.shaderGlobals.objectFlags = 0x55u;
    s.alive = false;
    return s;
}

// One set of optional records to allocate. The same flags later decide whether the stored values
// or the defaults are expected back.
struct RecordCase {
    std::string name;
    RecordSet records;
};

class PathRecordTable : public ::testing::TestWithParam<RecordCase> {};

TEST_P(PathRecordTable, LoadGivesBackWhatStoreKept) {
    const RecordCase &c = GetParam();
    WavefrontBuffers buffers;
    // One slot for each pixel of the 7 x 5 film, so both slots used below, 26 and 27, are in
    // range.
    buffers.Allocate(35u, c.records);
    // The frame is set on the buffers and Filled leaves it alone, so the values expected in the
    // loaded state can only come from here.
    buffers.SetFrame(uint4{9u, 10u, 11u, 12u});
    StageContext stage;
    stage.buffers = &buffers;
    stage.resolution = uint2{7u, 5u};

    // The pixel of slot 26 on a 7 x 5 film is (5, 3).
    const uint32_t p = 26u;
    // Not const, since drawing from its samplers below advances them. Nothing may draw from it
    // before it is stored, or the two streams would start apart.
    orvane::PathState stored = Filled(p);
    StorePath(stage, p, stored);
    // Another path's records in the next slot must not leak in.
    StorePath(stage, p + 1u, Filled(p + 1u));
    orvane::PathState loaded = LoadPath(stage, p);

    EXPECT_EQ(loaded.pixelIndex, p);
    // Derived from slot and film width: 26 % 7 = 5 and 26 / 7 = 3.
    EXPECT_EQ(loaded.pixel.x, 5u);
    EXPECT_EQ(loaded.pixel.y, 3u);
    EXPECT_EQ(loaded.resolution.x, 7u);
    EXPECT_EQ(loaded.resolution.y, 5u);
    EXPECT_EQ(loaded.frame.x, 9u);
    EXPECT_EQ(loaded.frame.w, 12u);
    EXPECT_EQ(loaded.filterOffset.x, 0.25f);
    EXPECT_EQ(loaded.filterOffset.y, -0.5f);
    EXPECT_EQ(loaded.weight, 0.75f);
    EXPECT_EQ(loaded.time, 0.3f);
    ExpectEqual(loaded.ray.origin, stored.ray.origin, "ray origin");
    ExpectEqual(loaded.ray.direction, stored.ray.direction, "ray direction");
    EXPECT_EQ(loaded.ray.tMin, 0.01f);
    EXPECT_EQ(loaded.ray.spread, 0.002f);
    EXPECT_EQ(loaded.ray.width, 0.04f);
    ExpectEqual(ray_origin(loaded.traced), float3{4.0f, 5.0f, 6.0f}, "traced origin");
    EXPECT_EQ(loaded.traced.compressed_t_min, 0.02f);
    EXPECT_EQ(loaded.traced.compressed_t_max, 99.0f);
    EXPECT_EQ(loaded.depthData.y, 0x10001u);
    EXPECT_EQ(loaded.depthData.w, 1u);
    ExpectEqual(loaded.throughputDiffuse, stored.throughputDiffuse, "diffuse throughput");
    ExpectEqual(loaded.throughputSpecular, stored.throughputSpecular, "specular throughput");
    ExpectEqual(loaded.radiance, stored.radiance, "radiance");
    EXPECT_EQ(loaded.diffuseType, 4u);
    EXPECT_EQ(loaded.specularType, 5u);
    EXPECT_EQ(loaded.lastLightingSet, 6u);
    EXPECT_EQ(loaded.lastShadowSet, 7u);
    EXPECT_EQ(loaded.lastPdf, 2.5f);
    EXPECT_EQ(loaded.hit.inst, 11u);
    EXPECT_EQ(loaded.hit.prim, 12u);
    EXPECT_EQ(loaded.hit.committed_ray_t, 7.5f);
    EXPECT_FALSE(loaded.hit.miss());
    EXPECT_EQ(loaded.confidence, 0.125f);
    EXPECT_EQ(loaded.passedDistance, 2.5f);
    EXPECT_EQ(loaded.visibilityMask, 4u);
    EXPECT_FALSE(loaded.alive);
    // Both samplers go on where the stored ones stood.
    for (int i = 0; i < 4; ++i) {
        // Each draw advances both copies together, so four equal draws compare the continuing
        // streams and not just one value.
        EXPECT_EQ(loaded.sampler0.get1D(), stored.sampler0.get1D()) << "sampler 0 draw " << i;
        EXPECT_EQ(loaded.sampler1.get1D(), stored.sampler1.get1D()) << "sampler 1 draw " << i;
    }
    // Supplies the defaults expected for records that are not kept. Its seeds do not matter,
    // because only its lobes and shader globals are read.
    const orvane::PathState fresh{SamplerState{LCGGenerator{0u, {}}}, SamplerState{LCGGenerator{0u, {}}}};
    // With lobe records the count must come back as the stored 2, without them as the default of a
    // fresh state.
    const orvane::PathState &lobes = c.records.lobes ? stored : fresh;
    EXPECT_EQ(loaded.lobes.recordCount, lobes.lobes.recordCount) << c.name;
    EXPECT_EQ(loaded.lobes.stopFlag, lobes.lobes.stopFlag) << c.name;
    ExpectEqual(loaded.lobes.unrecordedWeight, lobes.lobes.unrecordedWeight, c.name + " lobe weight");
    const orvane::PathState &shading = c.records.shading ? stored : fresh;
    ExpectEqual(loaded.shaderGlobals.position, shading.shaderGlobals.position, c.name + " shading position");
    EXPECT_EQ(loaded.shaderGlobals.objectFlags, shading.shaderGlobals.objectFlags) << c.name;

    // A profile never activated stays the default; once activated it is
    // kept, the walk's exit (inactive) included.
    EXPECT_FALSE(loaded.subsurface.active);
    EXPECT_EQ(loaded.subsurface.instance, 0u);
    loaded.subsurface.active = true;
    loaded.subsurface.mode = 1u;
    loaded.subsurface.instance = 3u;
    loaded.subsurface.sigma_t = float3{2.0f, 4.0f, 8.0f};
    // Overwrites the same slot with the activated profile. The checks from here on do not depend
    // on the record set, so the profile has to survive in both cases.
    StorePath(stage, p, loaded);
    orvane::PathState inside = LoadPath(stage, p);
    EXPECT_TRUE(inside.subsurface.active);
    EXPECT_EQ(inside.subsurface.instance, 3u);
    ExpectEqual(inside.subsurface.sigma_t, float3{2.0f, 4.0f, 8.0f}, "profile extinction");
    // Only the flag is cleared. Mode 1 and instance 3 must still come back, so a load may not drop
    // the profile just because it is inactive.
    inside.subsurface.active = false;
    StorePath(stage, p, inside);
    const orvane::PathState exited = LoadPath(stage, p);
    EXPECT_FALSE(exited.subsurface.active);
    EXPECT_EQ(exited.subsurface.mode, 1u);
    EXPECT_EQ(exited.subsurface.instance, 3u);
    // Activating the profile in slot 26 must leave slot 27, stored without one, inactive.
    EXPECT_FALSE(LoadPath(stage, p + 1u).subsurface.active);
}

INSTANTIATE_TEST_SUITE_P(Sets, PathRecordTable,
                         ::testing::Values(RecordCase{"no optional records", RecordSet{}},
                                           RecordCase{"every optional record", RecordSet{true, true, true}}),
                         [](const ::testing::TestParamInfo<RecordCase> &info) {
                             // GoogleTest allows no spaces in test names, so the case names cannot
                             // serve here. The suffix depends on position: reordering the cases
                             // mislabels them, and a third case would repeat "all", which
                             // GoogleTest rejects as a duplicate.
                             return info.index == 0 ? std::string{"none"} : std::string{"all"};
                         });

} // namespace
} // namespace orvane::wavefront
