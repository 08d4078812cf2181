// The photon density estimate: the nearest-photon search agrees with a
// brute-force search over random photon sets and radii; the estimate of a
// single photon at the query point is radiance x f x c x 3 / (2^20 pi r^2);
// the radius stays while fewer than four photons are found and becomes the
// fourth distance otherwise; a grazing photon stays finite; a specular part
// that is untyped or NaN is left out.

#include "Integrator/Internal/BSDF/BSDF.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/PhotonGather.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/PhotonMapper.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Utility/ShadingMath.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace orvane {
namespace {

using compute::float3;

// A BSDF of fixed value, whatever the directions.
class FixedBSDF final : public bsdf::BSDF {
public:
    // Tests read this to work out the radiance they expect.
    SurfaceEvaluation value;
    SurfaceSample SampleClosure(SamplerState &, SamplerState &, const float3 &, const SurfaceClosure *,
                                const ShaderGlobals *, SubsurfaceProfile &, bool) const override {
        return {};
    }
    // Ignoring the directions leaves the photon's own weighting as the only thing that varies in
    // an estimate.
    SurfaceEvaluation EvaluateClosure(const SurfaceClosure *, const float3 &, const float3 &,
                                      const SubsurfaceProfile &, const ShaderGlobals *) const override {
        return value;
    }
    void TransformClosure(const ShaderGlobals *, SurfaceClosure *) const override {}
};

// Everything an estimate needs on the CPU device: photon storage, the tree builder and a resource
// whose BSDF list has one entry. Call Store before querying; a later Store overwrites from slot 0,
// so queries must pass the current photon count.
struct GatherScene {
    compute::Device device = compute::Context{"."}.create_device("cpu");
    compute::Stream stream = device.create_stream();
    PhotonKdTreeBuilder builder;
    PhotonMapper mapper{device};
    DeviceResource resource;
    // Shared with the resource's list, so tests can still reach the BSDF after it has been handed
    // over.
    std::shared_ptr<FixedBSDF> bsdf = std::make_shared<FixedBSDF>();

    GatherScene() {
        // Done here once, ahead of the tree builds in Store.
        builder.CompileShaders(device);
        resource.shading.bsdfs = std::make_shared<Polymorphic<bsdf::BSDF>>();
        resource.shading.bsdfs->emplace(bsdf);
        bsdf->value.diffuse_value = float3{0.1f, 0.2f, 0.3f};
    }

    // Stores the photons in emission order and builds their tree.
    void Store(const std::vector<Photon> &photons) {
        for (uint32_t i = 0; i < photons.size(); ++i) {
            mapper.Photons().Write(i, photons[i]);
            // The node carries the photon's index because the build reorders nodes while the
            // photons stay where they were written.
            mapper.TreeNodes().write(i, PhotonTreeNode::Of(photons[i].pos, i));
        }
        // TreeNodes() gives const access, but the build rearranges the nodes in place.
        compute::Buffer<PhotonTreeNode> &nodes = const_cast<compute::Buffer<PhotonTreeNode> &>(mapper.TreeNodes());
        builder.GPUBuildTreeInPlace(stream, nodes, static_cast<uint32_t>(photons.size()));
        // The queries that follow read the finished tree, so the build must have completed.
        stream.synchronize();
    }
};

// A shading point at the origin facing +z, seen from above.
ShaderGlobals ShadingPoint() {
    ShaderGlobals sg{};
    sg.position = float3{0.0f};
    sg.geometricNormal = sg.normal = float3{0.0f, 0.0f, 1.0f};
    // The ray travels down, so the direction back to the viewer is +z.
    sg.rayDirection = float3{0.0f, 0.0f, -1.0f};
    return sg;
}

TEST(PhotonGather, NearestSearchAgreesWithBruteForce) {
    GatherScene s;
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    // The counts sit just below, at and above the limit of four candidates, then grow to deeper
    // trees.
    for (uint32_t n : {1u, 3u, 4u, 5u, 40u, 3000u}) {
        std::vector<Photon> photons(n);
        // The z range is a fifth of the others, so the photons form a flat slab around the plane
        // of the queries.
        for (Photon &p : photons) p.pos = float3{u(rng), u(rng), 0.2f * u(rng)};
        s.Store(photons);
        for (int q = 0; q < 50; ++q) {
            const float3 at{u(rng), u(rng), 0.0f};
            // Alternates a radius of about 0.22, which can leave fewer than four photons in reach,
            // with a radius of 2, which covers much of the set.
            const float r2 = q % 2 == 0 ? 0.05f : 4.0f;
            const PhotonCandidates found = FindNearestPhotons(s.mapper.TreeNodes().view(), n, at, r2);
            std::vector<float> d2;
            for (const Photon &p : photons) {
                const float3 v = p.pos - at;
                // The comparison is strict: a photon exactly at the search radius is not a
                // candidate.
                if (dot(v, v) < r2) d2.push_back(dot(v, v));
            }
            std::sort(d2.begin(), d2.end());
            const uint32_t expected = std::min<uint32_t>(4u, static_cast<uint32_t>(d2.size()));
            // Stops here on a mismatch, because the loop below reads that many candidates.
            ASSERT_EQ(found.count, expected) << "n " << n << " query " << q;
            for (uint32_t i = 0; i < expected; ++i) {
                // Compared with the sorted list entry by entry, so candidates must come nearest
                // first.
                EXPECT_FLOAT_EQ(found.dist2[i], d2[i]);
                const float3 v = photons[found.index[i]].pos - at;
                EXPECT_FLOAT_EQ(dot(v, v), found.dist2[i]); // the index leads to that photon
            }
            EXPECT_FLOAT_EQ(found.radius2, expected == 4u ? d2[3] : r2);
        }
    }
}

TEST(PhotonGather, SinglePhotonAtTheQueryPoint) {
    GatherScene s;
    const ShaderGlobals sg = ShadingPoint();
    SurfaceClosure closure{};
    closure.normal = sg.normal;
    // The estimate gathers around the offset point, not the surface point itself; a photon placed
    // here is at distance 0.
    const float3 p = kernel_math::offset_ray(sg.position, sg.geometricNormal);
    const float3 radiance{1.0f, 2.0f, 3.0f};
    const float3 f = s.bsdf->value.diffuse_value;
    // The radius is the reciprocal of the photon range 200 passed below.
    const float r = 1.0f / 200.0f;
    // 2^20 pi r^2 is about 82.36, so red comes to 1 * 0.1 * 3 / 82.36 = 0.00364 and blue to 3 *
    // 0.3 * 3 / 82.36 = 0.0328.
    const float3 expected = radiance * f * 3.0f / (1048576.0f * 3.14159265f * r * r);

    s.Store({Photon{radiance, float3{0.0f, 0.0f, 1.0f}, p, p, 1.0f, 0u}});
    float r2 = 0.0f;
    const float3 l = s.mapper.EvaluateRadiance(200u, &s.resource, 1u, 1u, 0u, closure, sg, r2);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(l[k], expected[k], 1e-5f * expected[k]);
    EXPECT_FLOAT_EQ(r2, r * r); // fewer than four photons: the radius stays

    // A photon count of 0 reads nothing; photon range 0 counts as 1.
    EXPECT_EQ(s.mapper.EvaluateRadiance(200u, &s.resource, 0u, 1u, 0u, closure, sg, r2).x, 0.0f);
    // Only the radius matters here: it is written even with no photons to gather, replacing the
    // earlier r * r.
    s.mapper.EvaluateRadiance(0u, &s.resource, 0u, 1u, 0u, closure, sg, r2);
    EXPECT_FLOAT_EQ(r2, 1.0f);

    // Grazing: the cosine factor is bounded, the estimate finite.
    s.Store({Photon{radiance, float3{1.0f, 0.0f, 0.0f}, p, p, 1.0f, 0u}});
    const float3 grazing = s.mapper.EvaluateRadiance(200u, &s.resource, 1u, 1u, 0u, closure, sg, r2);
    EXPECT_TRUE(std::isfinite(grazing.x) && std::isfinite(grazing.y) && std::isfinite(grazing.z));
    // The photon travels at right angles to the normal, where the factor reaches 1e4, as for a
    // reciprocal cosine held at 1e-4; blue becomes about 328.
    EXPECT_NEAR(grazing.z, expected.z * 1e4f, 1e-3f * expected.z * 1e4f);
}

TEST(PhotonGather, FourthPhotonSetsTheRadiusAndWeighsNothing) {
    GatherScene s;
    const ShaderGlobals sg = ShadingPoint();
    SurfaceClosure closure{};
    closure.normal = sg.normal;
    const float3 p = kernel_math::offset_ray(sg.position, sg.geometricNormal);
    const float3 up{0.0f, 0.0f, 1.0f};
    std::vector<Photon> photons;
    // All five distances lie within the starting radius 0.005, so it is the limit of four, not the
    // radius, that drops the last one.
    const float d[5] = {0.0f, 0.001f, 0.002f, 0.003f, 0.004f};
    for (float x : d) photons.push_back(Photon{float3{1.0f}, up, p + float3{x, 0.0f, 0.0f}, p, 1.0f, 0u});
    s.Store(photons);
    float r2 = 0.0f;
    const float3 l = s.mapper.EvaluateRadiance(200u, &s.resource, 5u, 1u, 0u, closure, sg, r2);
    EXPECT_NEAR(r2, 0.003f * 0.003f, 1e-9f);
    float w = 0.0f;
    // Sums three weights only: the fourth photon lies exactly on the new radius, so the estimate
    // matches only if its weight there is zero.
    for (int i = 0; i < 3; ++i) w += GatherKernelWeight(d[i] * d[i], r2);
    // 0.1 is the red diffuse value, multiplied by a photon radiance of 1.
    const float expected = 0.1f * w / (1048576.0f * 3.14159265f * r2);
    EXPECT_NEAR(l.x, expected, 1e-4f * expected);
}

// Records the directions it is evaluated with.
class RecordingBSDF final : public bsdf::BSDF {
public:
    // Mutable because EvaluateClosure is const yet has to record its arguments.
    mutable float3 wi{0.0f}, wo{0.0f};
    SurfaceSample SampleClosure(SamplerState &, SamplerState &, const float3 &, const SurfaceClosure *,
                                const ShaderGlobals *, SubsurfaceProfile &, bool) const override {
        return {};
    }
    SurfaceEvaluation EvaluateClosure(const SurfaceClosure *, const float3 &in, const float3 &out,
                                      const SubsurfaceProfile &profile, const ShaderGlobals *) const override {
        wi = in;
        wo = out;
        SurfaceEvaluation e{};
        // Reports the profile through the sign of the result: -1 if it was active, 1 if not.
        e.diffuse_value = float3{profile.active ? -1.0f : 1.0f};
        return e;
    }
    void TransformClosure(const ShaderGlobals *, SurfaceClosure *) const override {}
};

TEST(PhotonGather, PhotonBSDFSeesThePhotonAsTheLight) {
    RecordingBSDF b;
    ShaderGlobals sg = ShadingPoint();
    // The ray tilts along x and the photon direction along y, so the two recorded vectors cannot
    // be mistaken for each other.
    sg.rayDirection = normalize(float3{0.3f, 0.0f, -1.0f});
    const float3 dir = normalize(float3{0.0f, 0.5f, 1.0f});
    const SurfaceEvaluation e = EvaluatePhotonBSDF(&b, SurfaceClosure{}, dir, sg);
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(b.wi[k], dir[k]);
        // The outgoing direction points back along the ray towards the viewer, hence the sign.
        EXPECT_FLOAT_EQ(b.wo[k], -sg.rayDirection[k]);
    }
    EXPECT_EQ(e.diffuse_value.x, 1.0f) << "a zero subsurface profile";
    // Without a BSDF the photon contributes nothing.
    EXPECT_EQ(EvaluatePhotonBSDF(nullptr, SurfaceClosure{}, dir, sg).diffuse_value.x, 0.0f);
}

TEST(PhotonGather, SpecularPartOnlyWhenTypedAndFinite) {
    SurfaceEvaluation e{};
    e.diffuse_value = float3{0.25f};
    e.glossy_value = float3{0.5f};
    const struct {
        uint32_t event;
        float glossy;
        float expected;
    } cases[] = {{2u, 0.5f, 0.75f}, {0u, 0.5f, 0.25f}, {2u, std::nanf(""), 0.25f}};
    for (const auto &c : cases) {
        // Both glossy fields are set in each round, so nothing carries over from the previous
        // case.
        e.glossy_event = c.event;
        e.glossy_value = float3{c.glossy, 0.5f, 0.5f};
        EXPECT_FLOAT_EQ(GatherBSDFValue(e).x, c.expected) << "event " << c.event << " glossy " << c.glossy;
    }
}

} // namespace
} // namespace orvane
