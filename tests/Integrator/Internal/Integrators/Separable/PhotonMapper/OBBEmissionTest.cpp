// Box-guided photon emission against its own densities and against the
// unguided emission:
// - the directions toward the boxes, binned by the cell of the box face
//   they enter, follow PDFOBBs integrated over each cell (chi-square), the
//   density integrates to 1 and gives each visible face the share
//   1 / (visible faces); for a light outside a box on one, two and three
//   sides, a flat caster, and two boxes beside one that holds the light
//   (left out of choice and density);
// - positions for a direction fall inside the box's projected outline, with
//   the density 1 / (outline area): 1 / (dx dy) along -z;
// - per light type, the mean power over pdf of guided photons equals that
//   of the unguided photons whose ray meets the box.

#include "Integrator/Internal/Integrators/Separable/PhotonMapper/EmissionFixture.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/OBBEmission.h"
#include "Support/StatisticReport.h"
#include "Support/TestSeeds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace orvane {
namespace {

using compute::float2;
using compute::float3;

// Uniform numbers in [0, 1) with get1D and get2D, as the samplers; the seed
// moved by the seed sweep's offset (ShiftedSeed).
struct Uniform {
    std::mt19937 rng;
    explicit Uniform(uint32_t seed) : rng{test::ShiftedSeed(seed)} {}
    float get1D() { return static_cast<float>(rng() >> 8) * 0x1p-24f; }
    float2 get2D() {
        const float a = get1D();
        return float2{a, get1D()};
    }
};

struct Box {
    float3 lo, hi;
};

// Corner storage of a list of boxes.
struct BoxList {
    std::vector<float3> corners;
    explicit BoxList(const std::vector<Box> &boxes) {
        for (const Box &b : boxes) corners.insert(corners.end(), {b.lo, b.hi});
    }
    OBBSet Set() const { return OBBSet{corners.data(), static_cast<uint32_t>(corners.size() / 2)}; }
};

// The bin of the face cell where d from p first enters one of the boxes
// (-1: none): box, face (2 axis + side), cell of a cells x cells grid.
constexpr int kCells = 4;
int Bin(const BoxList &list, const float3 &p, const float3 &d) {
    const OBBSet set = list.Set();
    float best = INFINITY;
    int bin = -1;
    for (uint32_t i = 0; i < set.count; ++i) {
        const float3 lo = set.Lo(i), hi = set.Hi(i);
        float t = 0.0f;
        if (!rbIntersection(lo, hi, p, d, t) || !(t > 0.0f) || t >= best) continue;
        const float3 h = p + d * t;
        // The face whose plane holds the entry point.
        int face = 0;
        float gap = INFINITY;
        for (int k = 0; k < 3; ++k)
            for (int side = 0; side < 2; ++side) {
                const float g = std::abs(h[k] - (side != 0 ? hi[k] : lo[k]));
                if (g < gap && std::abs(d[k]) > 0.0f && ((side == 0) == (d[k] > 0.0f))) {
                    gap = g;
                    face = 2 * k + side;
                }
            }
        const int a1 = ((face / 2) + 1) % 3, a2 = ((face / 2) + 2) % 3;
        const int first = std::min(a1, a2), second = std::max(a1, a2);
        const auto cell = [&](int axis) {
            const float e = hi[axis] - lo[axis];
            const float f = e > 0.0f ? (h[axis] - lo[axis]) / e : 0.0f;
            return std::clamp(static_cast<int>(f * kCells), 0, kCells - 1);
        };
        best = t;
        bin = ((static_cast<int>(i) * 6 + face) * kCells + cell(first)) * kCells + cell(second);
    }
    return bin;
}

TEST(OBBEmission, DirectionsFollowTheirDensity) {
    const Box slab{float3{-1.0f, -0.5f, -0.25f}, float3{1.0f, 0.5f, 0.25f}};
    const Box flat{float3{-1.0f, -1.0f, 0.0f}, float3{1.0f, 1.0f, 0.0f}};
    const struct {
        const char *name;
        std::vector<Box> boxes;
        float3 p;
        int visibleFaces; // of the first box
    } cases[] = {
        {"outside on one side", {slab}, float3{-3.0f, 0.1f, -0.05f}, 1},
        {"outside on two sides", {slab}, float3{-3.0f, 2.0f, 0.1f}, 2},
        {"outside on three sides", {slab}, float3{-3.0f, 2.0f, -1.5f}, 3},
        {"flat caster", {flat}, float3{0.3f, -2.0f, 3.0f}, 1},
        {"two boxes and one around the light",
         {Box{float3{2.0f, -0.5f, -0.5f}, float3{3.0f, 0.5f, 0.5f}},
          Box{float3{-3.0f, -1.0f, -0.2f}, float3{-2.0f, 0.0f, 0.7f}}, Box{float3{-1.0f}, float3{1.0f}}},
         float3{0.0f}, 1},
    };
    constexpr int draws = 200000;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const BoxList list{c.boxes};
        const OBBSet set = list.Set();
        const size_t bins = set.count * 6 * kCells * kCells;
        std::vector<double> observed(bins, 0.0);
        Uniform u{7u};
        int missed = 0;
        for (int i = 0; i < draws; ++i) {
            float3 d;
            ASSERT_TRUE(SampleDirectionFromOBBs(set, c.p, u, d));
            const int bin = Bin(list, c.p, d);
            // A point on a box edge may round just outside the slabs.
            if (bin < 0) {
                ++missed;
                continue;
            }
            observed[bin] += 1.0;
            ASSERT_GT(PDFOBBs(set, c.p, d), 0.0f);
        }
        EXPECT_LE(missed, draws / 10000) << "directions meet the box";
        // Expected: the density over each face cell, as solid angle
        // d omega = |cos| / r^2 dA, by the midpoint rule on 8 x 8 points.
        std::vector<double> expected(bins, 0.0);
        std::vector<double> faceShare(6, 0.0);
        double total = 0.0;
        for (uint32_t b = 0; b < set.count; ++b) {
            const float3 lo = set.Lo(b), hi = set.Hi(b);
            for (int face = 0; face < 6; ++face) {
                const int axis = face / 2;
                const int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
                const int first = std::min(a1, a2), second = std::max(a1, a2);
                const float e1 = hi[first] - lo[first], e2 = hi[second] - lo[second];
                if (!(e1 * e2 > 0.0f)) continue;
                constexpr int sub = 8;
                for (int i = 0; i < kCells * sub; ++i)
                    for (int j = 0; j < kCells * sub; ++j) {
                        float3 x;
                        x[axis] = (face & 1) != 0 ? hi[axis] : lo[axis];
                        x[first] = lo[first] + e1 * (static_cast<float>(i) + 0.5f) / (kCells * sub);
                        x[second] = lo[second] + e2 * (static_cast<float>(j) + 0.5f) / (kCells * sub);
                        const float3 v = x - c.p;
                        const float r2 = compute::dot(v, v);
                        const float3 d = v / std::sqrt(r2);
                        // Only the points that face p are entered there.
                        if (!(((face & 1) != 0) ? c.p[axis] > hi[axis] : c.p[axis] < lo[axis])) continue;
                        const double dA = static_cast<double>(e1) * e2 / (kCells * sub * kCells * sub);
                        const double mass = PDFOBBs(set, c.p, d) * std::abs(d[axis]) / r2 * dA;
                        expected[((b * 6 + face) * kCells + i / sub) * kCells + j / sub] += mass;
                        if (b == 0) faceShare[face] += mass;
                        total += mass;
                    }
            }
        }
        EXPECT_NEAR(total, 1.0, 2e-3) << "the density integrates to 1";
        for (double share : faceShare) {
            if (share > 0.0) {
                EXPECT_NEAR(share, 1.0 / (c.visibleFaces * (set.count > 1 ? 2 : 1)), 2e-3);
            }
        }
        double chi2 = 0.0;
        int df = -1;
        for (size_t k = 0; k < bins; ++k) {
            if (expected[k] <= 0.0) {
                EXPECT_EQ(observed[k], 0.0) << "bin " << k << " cannot be reached";
                continue;
            }
            const double e = expected[k] * draws;
            chi2 += (observed[k] - e) * (observed[k] - e) / e;
            ++df;
        }
        ASSERT_GT(df, 0);
        // Far past any plausible chance: df + 6 standard deviations.
        const double limit = df + 6.0 * std::sqrt(2.0 * df);
        EXPECT_LT(chi2, limit) << "df " << df;
        test::ReportStatistic("chi_square df " + std::to_string(df), chi2, limit);
    }
}

TEST(OBBEmission, DensityOfOneSideIsTheFaceDensity) {
    // One face seen: t^2 / (dy dz |d.x|) toward any point of it.
    const BoxList list{{Box{float3{-1.0f, -0.5f, -0.25f}, float3{1.0f, 0.5f, 0.25f}}}};
    const float3 p{-3.0f, 0.1f, -0.05f};
    for (const float3 q : {float3{-1.0f, 0.0f, 0.0f}, float3{-1.0f, 0.4f, -0.2f}, float3{-1.0f, -0.45f, 0.2f}}) {
        const float3 v = q - p;
        const float t = compute::length(v);
        const float3 d = v / t;
        EXPECT_NEAR(PDFOBBs(list.Set(), p, d), t * t / (1.0f * 0.5f * std::abs(d.x)), 1e-3f);
    }
    EXPECT_EQ(PDFOBBs(list.Set(), p, float3{1.0f, 0.0f, 0.0f} * -1.0f), 0.0f) << "away from the box";
    float3 d;
    Uniform u{1u};
    EXPECT_FALSE(SampleDirectionFromOBBs(list.Set(), float3{0.0f}, u, d)) << "from inside no box is usable";
    EXPECT_EQ(PDFOBBs(list.Set(), float3{0.0f}, float3{1.0f, 0.0f, 0.0f}), 0.0f);
    EXPECT_FALSE(SampleDirectionFromOBBs(OBBSet{}, p, u, d)) << "no boxes";
}

TEST(OBBEmission, PositionsFillTheProjectedOutline) {
    const Box box{float3{-1.0f, -0.5f, 0.0f}, float3{1.0f, 0.5f, 2.0f}};
    const float3 e = box.hi - box.lo;
    const float3 tilted = compute::normalize(float3{1.0f, -2.0f, 0.5f});
    const struct {
        const char *name;
        float3 d;
        float area;
    } cases[] = {
        {"along -z", float3{0.0f, 0.0f, -1.0f}, e.x * e.y},
        {"tilted", tilted,
         std::abs(tilted.x) * e.y * e.z + std::abs(tilted.y) * e.x * e.z + std::abs(tilted.z) * e.x * e.y},
    };
    const BoxList list{{box}};
    const float3 c{0.3f, 0.2f, 1.0f};
    for (const auto &t : cases) {
        SCOPED_TRACE(t.name);
        Uniform u{5u};
        float3 mean{0.0f};
        constexpr int n = 20000;
        for (int i = 0; i < n; ++i) {
            float3 x;
            ASSERT_TRUE(SamplePositionFromOBBs(list.Set(), c, t.d, u, x));
            EXPECT_NEAR(compute::dot(x - c, t.d), 0.0f, 1e-4f) << "on the plane";
            float hit = 0.0f;
            ASSERT_TRUE(rbIntersection(box.lo, box.hi, x - t.d * 10.0f, t.d, hit)) << "inside the outline";
            EXPECT_NEAR(PositionPDFOBBs(list.Set(), c, t.d, x), 1.0f / t.area, 1e-4f / t.area);
            mean = mean + x / static_cast<float>(n);
        }
        // Uniform over the outline: the mean is the projected box centre.
        const float3 centre = ProjectPointOntoPlane((box.lo + box.hi) * 0.5f, c, t.d);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(mean[k], centre[k], 0.02f);
    }
    // Along -z, outside the rectangle: 0.
    EXPECT_EQ(PositionPDFOBBs(list.Set(), c, float3{0.0f, 0.0f, -1.0f}, float3{1.5f, 0.0f, 1.0f}), 0.0f);
    // A flat box seen edge-on has no outline: not usable.
    const BoxList flat{{Box{float3{-1.0f, -1.0f, 0.0f}, float3{1.0f, 1.0f, 0.0f}}}};
    Uniform u{2u};
    float3 x;
    EXPECT_FALSE(SamplePositionFromOBBs(flat.Set(), float3{0.0f}, float3{1.0f, 0.0f, 0.0f}, u, x));
    EXPECT_EQ(PositionPDFOBBs(flat.Set(), float3{0.0f}, float3{1.0f, 0.0f, 0.0f}, float3{0.0f}), 0.0f);
}

LightShapeClosure Closure(float3 position, float3 direction, float3 up, float3 size) {
    LightShapeClosure c{};
    c.position = position;
    c.direction = direction;
    c.up = up;
    c.size = size;
    c.dataIndex = -1;
    return c;
}

TEST(OBBEmission, GuidedPowerMatchesTheUnguidedPhotonsThatMeetTheBox) {
    const Box box{float3{-0.5f, -0.2f, -0.4f}, float3{0.5f, 0.2f, 0.4f}};
    const BoxList list{{box}};
    const SceneDisk disk{float3{0.0f}, 4.0f};
    const float3 down{0.0f, -1.0f, 0.0f}, z{0.0f, 0.0f, 1.0f};
    const struct {
        const char *name;
        uint32_t shape;
        LightShapeClosure closure;
    } cases[] = {
        {"point", LIGHT_POINT, Closure(float3{0.3f, 1.2f, 0.2f}, down, z, float3{0.0f})},
        {"sphere", LIGHT_POINT, Closure(float3{0.3f, 1.2f, 0.2f}, down, z, float3{0.3f, 0.0f, 0.0f})},
        {"rectangle", LIGHT_RECT, Closure(float3{0.1f, 1.2f, 0.0f}, down, z, float3{0.8f, 0.6f, 0.0f})},
        {"parallel directional", LIGHT_DIRECTIONAL,
         Closure(float3{0.0f}, compute::normalize(float3{0.2f, -1.0f, 0.1f}), z, float3{0.0f})},
        {"directional cone", LIGHT_DIRECTIONAL, Closure(float3{0.0f}, down, z, float3{20.0f, 0.0f, 0.0f})},
        {"dome", LIGHT_DOME, Closure(float3{0.0f}, float3{1.0f, 0.0f, 0.0f}, float3{0.0f, 1.0f, 0.0f}, float3{0.0f})},
    };
    constexpr int guidedDraws = 100000, plainDraws = 1000000;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Uniform u{9u};
        double gs = 0.0, gs2 = 0.0;
        int misses = 0;
        for (int i = 0; i < guidedDraws; ++i) {
            const float2 uPos = u.get2D();
            PhotonSample s;
            ASSERT_TRUE(SampleOBBShapeEmission(test::ShapeStart(c.shape, c.closure, uPos), list.Set(), disk, u, s));
            ASSERT_GT(s.pdf, 0.0f);
            float t = 0.0f;
            misses += rbIntersection(box.lo, box.hi, s.position, s.direction, t) && t > 0.0f ? 0 : 1;
            const double w = s.power.x / s.pdf;
            ASSERT_TRUE(std::isfinite(w));
            gs += w;
            gs2 += w * w;
        }
        EXPECT_LE(misses, guidedDraws / 10000) << "aimed at the box";
        double ps = 0.0, ps2 = 0.0;
        for (int i = 0; i < plainDraws; ++i) {
            const float2 uPos = u.get2D(), uDir = u.get2D();
            const PhotonSample s = SampleLightShapeEmission(test::ShapeStart(c.shape, c.closure, uPos), uDir, disk);
            float t = 0.0f;
            if (!(s.pdf > 0.0f) || !rbIntersection(box.lo, box.hi, s.position, s.direction, t) || !(t > 0.0f))
                continue;
            const double w = s.power.x / s.pdf;
            ps += w;
            ps2 += w * w;
        }
        const double gm = gs / guidedDraws, pm = ps / plainDraws;
        const double ge = std::sqrt(std::max(0.0, gs2 / guidedDraws - gm * gm) / guidedDraws);
        const double pe = std::sqrt(std::max(0.0, ps2 / plainDraws - pm * pm) / plainDraws);
        EXPECT_GT(pm, 0.0);
        EXPECT_NEAR(gm, pm, 5.0 * std::hypot(ge, pe) + 1e-4 * pm) << "guided " << gm << " +- " << ge;
    }
    PhotonSample s;
    Uniform u{1u};
    ASSERT_TRUE(SampleOBBShapeEmission(test::ShapeStart(kLightShapeCount, cases[0].closure, float2{0.5f}), list.Set(),
                                       disk, u, s));
    EXPECT_EQ(s.pdf, 0.0f) << "a type without a shape gives no photon";
}

} // namespace
} // namespace orvane
