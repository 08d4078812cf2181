// The lobe-limited path weights: sums over classings of recorded vertices
// with at most one diffuse and one specular earlier vertex.

#include "Integrator/Internal/Kernels/Path/PathState.h"
#include "Integrator/Internal/Kernels/Path/PathWeights.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using compute::float3;

// Compares to within 4 units in the last place, so an expected value may multiply its factors in
// another order than the code under test. A failing channel does not stop the others from being
// checked.
void ExpectFloat3(const float3 &a, const float3 &b) {
    for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(a[c], b[c]) << "channel " << c;
}

// Builds the earlier vertices in path order: each pair is (diffuse, specular) throughput, stored
// at index 0 and 1, and the record count ends as the length of the list.
LobeRecords Records(std::initializer_list<std::pair<float3, float3>> vertices) {
    LobeRecords r;
    uint32_t i = 0;
    for (const auto &[d, s] : vertices) {
        r.records[i].throughputs[0] = d;
        r.records[i].throughputs[1] = s;
        ++i;
    }
    r.recordCount = i;
    return r;
}

TEST(PathWeights, FirstVertexKeepsItsOwnSplit) {
    const LobeRecords lobes;
    const float3 current[2] = {float3{0.3f, 0.2f, 0.1f}, float3{0.5f, 0.6f, 0.7f}};
    float3 out[2];
    SumLobeClassings(lobes, 0u, current, out);
    ExpectFloat3(out[0], current[0]);
    ExpectFloat3(out[1], current[1]);
}

// The current vertex's own split no longer matters here, only its sum: in the first channel the
// shares are 0.5 x (1 + 4) = 2.5 and 0.1 x (1 + 4) = 0.5.
TEST(PathWeights, SecondVertexIsSplitByTheFirstVertexClass) {
    const float3 d0{0.5f, 0.25f, 2.0f}, s0{0.1f, 0.2f, 0.3f};
    const LobeRecords lobes = Records({{d0, s0}});
    const float3 current[2] = {float3{1.0f, 2.0f, 3.0f}, float3{4.0f, 5.0f, 6.0f}};
    float3 out[2];
    SumLobeClassings(lobes, 1u, current, out);
    ExpectFloat3(out[0], d0 * (current[0] + current[1]));
    ExpectFloat3(out[1], s0 * (current[0] + current[1]));
}

TEST(PathWeights, ThirdVertexAcceptsOnlyMixedEarlierClasses) {
    const float3 d0{0.5f}, s0{0.25f}, d1{0.2f}, s1{0.1f};
    const LobeRecords lobes = Records({{d0, s0}, {d1, s1}});
    const float3 current[2] = {float3{1.0f}, float3{3.0f}};
    float3 out[2];
    SumLobeClassings(lobes, 2u, current, out);
    // (diffuse, specular) goes to the diffuse share, (specular, diffuse) to the specular one.
    ExpectFloat3(out[0], d0 * s1 * (current[0] + current[1]));
    // A pair of one class twice must add nothing: two diffuse vertices would bring 0.5 x 0.2 x 4 =
    // 0.4 on top of the 0.5 x 0.1 x 4 = 0.2 expected in the diffuse share.
    ExpectFloat3(out[1], s0 * d1 * (current[0] + current[1]));
}

// Three earlier vertices cannot be classed without repeating diffuse or specular, so no classing
// is left. With unit throughputs, one wrongly accepted would show as a non-zero share.
TEST(PathWeights, FourthAndLaterVerticesGetNothing) {
    const LobeRecords lobes = Records({{float3{1.0f}, float3{1.0f}}, {float3{1.0f}, float3{1.0f}},
                                       {float3{1.0f}, float3{1.0f}}});
    const float3 current[2] = {float3{1.0f}, float3{1.0f}};
    // The counts above 3 exceed the records filled in, so the zero has to follow from the count.
    for (uint32_t n : {3u, 4u, 31u, 200u}) {
        float3 out[2];
        SumLobeClassings(lobes, n, current, out);
        ExpectFloat3(out[0], float3{0.0f});
        ExpectFloat3(out[1], float3{0.0f});
    }
}

// Recording stops at the "depth" setting: the count never passes it and the
// array is never written out of range.
TEST(PathWeights, RecordingStopsAtTheDepthSetting) {
    for (uint32_t capacity : {0u, 1u, 2u, 5u}) {
        PathState state{LCGGenerator{}, LCGGenerator{}};
        state.depthData.x = 1u; // after the first bounce
        SurfaceClosure closure{};
        closure.weight = 1.0f;
        for (int vertex = 0; vertex < 8; ++vertex) {
            SurfaceSample sample{};
            sample.diffuse_value = float3{0.5f};
            sample.glossy_value = float3{0.25f};
            sample.diffuse_event = LIGHT_PATH_DIFFUSE;
            sample.glossy_event = LIGHT_PATH_SPECULAR;
            sample.pdf = 1.0f;
            SurfaceEvaluation evaluation{};
            LobeLimitedWeights(state, closure, sample, evaluation, false, capacity);
        }
        // Eight vertices are offered, more than the largest capacity. Equality also demands that
        // recording reaches the limit: capacity 5 keeps five and turns three away, capacity 0
        // keeps none.
        EXPECT_EQ(state.lobes.recordCount, capacity);
    }
}

TEST(PathWeights, RefractionAfterARecordedVertexStopsThePath) {
    PathState state{LCGGenerator{}, LCGGenerator{}};
    SurfaceClosure closure{};
    closure.weight = 1.0f;
    SurfaceSample sample{};
    sample.glossy_value = float3{0.9f};
    sample.glossy_event = LIGHT_PATH_TRANSMISSION;
    sample.pdf = 0.5f;
    SurfaceEvaluation evaluation{};
    // Entering as the first bounce: not recorded, the path goes on.
    LobeLimitedWeights(state, closure, sample, evaluation, true, 3u);
    EXPECT_FALSE(state.lobes.stopFlag);
    // The value over the density: 0.9 / 0.5 = 1.8, with a closure weight of 1.
    ExpectFloat3(state.lobes.unrecordedWeight, float3{1.8f});
    // A recorded diffuse vertex, then entering again: stop.
    SurfaceSample diffuse{};
    diffuse.diffuse_value = float3{0.5f};
    diffuse.diffuse_event = LIGHT_PATH_DIFFUSE;
    diffuse.pdf = 1.0f;
    LobeLimitedWeights(state, closure, diffuse, evaluation, false, 3u);
    // A count of 1 shows that the diffuse vertex was recorded and the refraction before it was
    // not.
    EXPECT_EQ(state.lobes.recordCount, 1u);
    // The same arguments as the first call, with room left under the capacity of 3: only the state
    // carried between the calls differs, so the stop comes from the recorded vertex.
    LobeLimitedWeights(state, closure, sample, evaluation, true, 3u);
    EXPECT_TRUE(state.lobes.stopFlag);
}

} // namespace
} // namespace orvane
