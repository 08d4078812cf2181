// Photon emission per light shape (those whose starts have closed forms):
// positions and directions follow the densities emission reports
// (chi-square over equally likely cells), the mean of power / pdf is the
// light's power, and with uniform guides the guided mixtures' densities are
// (1 - p) base + p guide (the estimates of known integrals stay exact for
// any p).

#include "Integrator/Internal/Integrators/Separable/PhotonMapper/GuidedEmission.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/EmissionFixture.h"
#include "Integrator/Internal/Integrators/Separable/PhotonMapper/PhotonEmission.h"
#include "Integrator/Internal/Sampler/Sampler.h"
#include "Internal/Utility/SamplingStats.h"

#include <orvane/compute/BindlessArray.h>
#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace orvane {
namespace {

using compute::float2;
using compute::float3;

constexpr float kPi = 3.14159265f;
// 64 cells share 200000 draws, so a uniform mapping expects 3125 hits per cell, enough for the
// chi-square approximation to hold.
constexpr uint32_t kCells = 8;
constexpr uint64_t kDraws = 200000;

// The chi-square of the cells (kCells x kCells over [0, 1)^2) that `cell`
// maps each sample to, and the mean of power / pdf.
struct ShapeCase {
    std::string name;
    LightShapeClosure closure;
    // One of the LIGHT_ constants, handed to ShapeStart together with the closure.
    uint32_t shape;
    // The sample's place in the unit square under which the density is
    // uniform; false for a sample outside the shape's support.
    std::function<bool(const PhotonSample &, float2 &)> cell;
    // For a surface that emits by the cosine law this is pi times its area: the 2 x 0.5 rectangle
    // has area 1 and so power pi.
    double power; // the light's power for unit emission
};

// Value-initialised first, so the fields not set here are zero.
LightShapeClosure Closure(float3 position, float3 direction, float3 up, float3 size) {
    LightShapeClosure c{};
    c.position = position;
    c.direction = direction;
    c.up = up;
    c.size = size;
    return c;
}

// Clamps to just below 1 so that the cell index stays in range: 0.99999 * 8 truncates to 7, while
// an exact 1 from rounding would give column or row 8 and count past the table.
float Fraction(float x) { return std::min(std::max(x, 0.0f), 0.99999f); }

// The direction's cosine-lobe cell about n: (sin^2 theta, phi / 2 pi) are
// uniform for a cosine-distributed direction.
bool CosineCell(const float3 &w, const float3 &n, float2 &cell) {
    kernel_math::Onb frame;
    frame.Construct(n);
    const float3 l = frame.GetTransform(w);
    // The negated comparison turns away directions at or below the horizon, and a NaN as well.
    if (!(l.z > 0.0f)) return false;
    float phi = std::atan2(l.y, l.x);
    // atan2 returns values from -pi to pi; moving the negative half up by a turn gives one
    // continuous range from 0 to 2 pi.
    if (phi < 0.0f) phi += 2.0f * kPi;
    // With z along n, 1 - z^2 is sin^2 theta. At 45 degrees it is 0.5, so half of a cosine lobe's
    // samples lie on either side.
    cell = float2{Fraction(1.0f - l.z * l.z), Fraction(phi / (2.0f * kPi))};
    return true;
}

// A sample has both a position and a direction, but a cell has two dimensions, so area lights
// appear twice: one case bins positions, the other directions. Both expect the same total power.
TEST(PhotonEmission, EachShapeFollowsItsDensityAndCarriesItsPower) {
    // The radius 4 gives the cross-section pi * 16 that appears in the powers of the directional
    // and dome lights. The centre lies off the origin, so positions have to be taken relative to
    // it.
    const SceneDisk disk{float3{1.0f, 2.0f, 3.0f}, 4.0f};
    const float3 z{0.0f, 0.0f, 1.0f}, y{0.0f, 1.0f, 0.0f};
    const float rw = 2.0f, rh = 0.5f, radius = 0.7f, angle = 20.0f;
    // The angle is the full opening in degrees: 20 gives a half angle of 10 degrees and a cosine
    // of about 0.985.
    const float cosMax = std::cos(angle * 0.5f * kPi / 180.0f);
    // Several lambdas capture the constants above by reference, so the table must not outlive this
    // test body.
    const std::vector<ShapeCase> cases = {
        {"point", Closure(float3{0.0f}, z, y, float3{0.0f}), LIGHT_POINT,
         [](const PhotonSample &s, float2 &c) {
             c = WorldDir2Cylinder(s.direction); // equal-area
             c = float2{Fraction(c.x), Fraction(c.y)};
             return true;
         },
         4.0 * kPi},
        {"rectangle position", Closure(float3{0.0f}, z, y, float3{rw, rh, 0.0f}), LIGHT_RECT,
         [&](const PhotonSample &s, float2 &c) {
             // The rectangle is centred on the origin, so x / 2 + 0.5 maps -1..1 to 0..1; x = -0.5
             // gives 0.25 and lands in column 2.
             c = float2{Fraction(s.position.x / rw + 0.5f), Fraction(s.position.y / rh + 0.5f)};
             return std::abs(s.position.z) < 1e-6f;
         },
         kPi * rw * rh},
        {"rectangle direction", Closure(float3{0.0f}, z, y, float3{rw, rh, 0.0f}), LIGHT_RECT,
         [&](const PhotonSample &s, float2 &c) { return CosineCell(s.direction, z, c); }, kPi * rw * rh},
        {"sphere position", Closure(float3{1.0f}, z, y, float3{radius, 0.0f, 0.0f}), LIGHT_POINT,
         [&](const PhotonSample &s, float2 &c) {
             // Undoing the centre and radius gives the outward unit normal, whose length doubles
             // as the check that the point lies on the sphere.
             const float3 n = (s.position - float3{1.0f}) / radius;
             c = WorldDir2Cylinder(n);
             c = float2{Fraction(c.x), Fraction(c.y)};
             return std::abs(length(n) - 1.0f) < 1e-4f;
         },
         kPi * 4.0 * kPi * radius * radius},
        {"sphere direction", Closure(float3{1.0f}, z, y, float3{radius, 0.0f, 0.0f}), LIGHT_POINT,
         [&](const PhotonSample &s, float2 &c) {
             // The lobe's axis is the normal at this sample's own position, so the frame differs
             // from draw to draw.
             return CosineCell(s.direction, normalize(s.position - float3{1.0f}), c);
         },
         kPi * 4.0 * kPi * radius * radius},
        {"directional", Closure(float3{0.0f}, normalize(float3{1.0f, -1.0f, 0.5f}), y, float3{0.0f}),
         LIGHT_DIRECTIONAL,
         [&](const PhotonSample &s, float2 &c) {
             // Must equal the direction given to this case's closure.
             const float3 w = normalize(float3{1.0f, -1.0f, 0.5f});
             kernel_math::Onb frame;
             frame.Construct(w);
             // Starts lie on a plane one radius upstream of the disk's centre. Adding w * radius
             // brings them back to the centre's plane, and the division scales them to a unit
             // disk, so l.z should be near 0.
             const float3 l = frame.GetTransform(s.position - disk.centre + w * disk.radius) / disk.radius;
             float phi = std::atan2(l.y, l.x);
             if (phi < 0.0f) phi += 2.0f * kPi;
             // For uniform points on a disk the squared radius is uniform, not the radius: a
             // quarter of them lie within half the radius.
             c = float2{Fraction(l.x * l.x + l.y * l.y), Fraction(phi / (2.0f * kPi))};
             return length(s.direction - w) < 1e-6f && std::abs(l.z) < 1e-4f;
         },
         kPi * 16.0},
        {"directional cone", Closure(float3{0.0f}, z, y, float3{angle, 0.0f, 0.0f}), LIGHT_DIRECTIONAL,
         [&](const PhotonSample &s, float2 &c) {
             float phi = std::atan2(s.direction.y, s.direction.x);
             if (phi < 0.0f) phi += 2.0f * kPi;
             // Directions spread evenly over a cone have a uniform cosine between cosMax and 1,
             // which this maps to 0..1.
             c = float2{Fraction((s.direction.z - cosMax) / (1.0f - cosMax)), Fraction(phi / (2.0f * kPi))};
             // The small slack admits directions on the cone's rim that rounding pushes just
             // outside.
             return s.direction.z >= cosMax - 1e-6f;
         },
         kPi * 16.0},
        {"disk position", Closure(float3{0.0f}, z, y, float3{radius, 0.0f, 180.0f}), LIGHT_DISK,
         [&](const PhotonSample &s, float2 &c) {
             float phi = std::atan2(s.position.y, s.position.x);
             if (phi < 0.0f) phi += 2.0f * kPi;
             // Squared distance over squared radius, uniform by the same area argument as for the
             // directional light.
             c = float2{Fraction((s.position.x * s.position.x + s.position.y * s.position.y) / (radius * radius)),
                        Fraction(phi / (2.0f * kPi))};
             return std::abs(s.position.z) < 1e-6f;
         },
         kPi * kPi * radius * radius},
        {"disk direction", Closure(float3{0.0f}, z, y, float3{radius, 0.0f, 180.0f}), LIGHT_DISK,
         [&](const PhotonSample &s, float2 &c) { return CosineCell(s.direction, z, c); }, kPi * kPi * radius * radius},
        // A tube along y (up) with the frame's second axis z: its points are
        // uniform in (height, angle about y).
        {"cylinder position", Closure(float3{0.0f}, z, y, float3{rw, radius, 0.0f}), LIGHT_CYLINDER,
         [&](const PhotonSample &s, float2 &c) {
             // The tube runs along y, so the angle is taken in the x-z plane, with 0 at +z.
             float phi = std::atan2(s.position.x, s.position.z);
             if (phi < 0.0f) phi += 2.0f * kPi;
             c = float2{Fraction(s.position.y / rw + 0.5f), Fraction(phi / (2.0f * kPi))};
             return std::abs(std::hypot(s.position.x, s.position.z) - radius) < 1e-5f;
         },
         kPi * 2.0 * kPi * radius * rw},
        {"cylinder direction", Closure(float3{0.0f}, z, y, float3{rw, radius, 0.0f}), LIGHT_CYLINDER,
         [&](const PhotonSample &s, float2 &c) {
             // Dropping the height leaves the vector straight out from the axis, which is the
             // side's normal at that point.
             return CosineCell(s.direction, normalize(float3{s.position.x, 0.0f, s.position.z}), c);
         },
         kPi * 2.0 * kPi * radius * rw},
        {"dome", Closure(float3{0.0f}, z, y, float3{0.0f}), LIGHT_DOME,
         [](const PhotonSample &s, float2 &c) {
             c = WorldDir2Cylinder(s.direction);
             c = float2{Fraction(c.x), Fraction(c.y)};
             return true;
         },
         4.0 * kPi * kPi * 16.0},
    };
    for (const ShapeCase &t : cases) {
        SCOPED_TRACE(t.name);
        // A fresh generator with a fixed seed per case keeps results repeatable and independent of
        // the order of the table.
        test::Uniform u{42};
        std::vector<uint64_t> counts(kCells * kCells, 0);
        double sum = 0.0;
        for (uint64_t i = 0; i < kDraws; ++i) {
            // Braced initialisers are evaluated left to right, so the four numbers go to the same
            // dimensions on any compiler.
            const float2 uPos{u.next(), u.next()}, uDir{u.next(), u.next()};
            const PhotonSample s = SampleLightShapeEmission(test::ShapeStart(t.shape, t.closure, uPos), uDir, disk);
            // The next line divides by the density, so a zero must stop the test here.
            ASSERT_GT(s.pdf, 0.0f);
            sum += static_cast<double>(s.power.x) / s.pdf;
            float2 c{0.0f};
            ASSERT_TRUE(t.cell(s, c)) << "sample " << i << " leaves the shape";
            // Row from c.y, column from c.x: (0.3, 0.9) gives 7 * 8 + 2 = 58.
            counts[static_cast<uint32_t>(c.y * kCells) * kCells + static_cast<uint32_t>(c.x * kCells)] += 1;
        }
        EXPECT_LT(test::chi_square_equal(counts), test::chi_square_limit(counts.size()));
        EXPECT_NEAR(sum / kDraws, t.power, 0.01 * t.power);
    }
    // A type without a shape gives no photon.
    EXPECT_EQ(
        SampleLightShapeEmission(test::ShapeStart(kLightShapeCount, cases[0].closure, float2{0.5f}), float2{0.5f}, disk)
            .pdf,
        0.0f);
}

// A uniform guide over 128 x 128 cells in a bindless slot of its own.
struct UniformGuide {
    // Members are initialised in declaration order, and the stream and the sampler are made from
    // the device, so it has to come first.
    compute::Device device = compute::Context{"."}.create_device("cpu");
    compute::Stream stream = device.create_stream();
    compute::Image<float> image;
    compute::BindlessArray bindless{1};
    std::unique_ptr<Sampler> sampler = Sampler::GetSampler(SAMPLER_TYPE_LCG, 0u, &device, &stream);
    UniformGuide() {
        // Equal weights make the guide's density constant over the unit square.
        const std::vector<float> ones(128 * 128, 1.0f);
        image = Distribution2D::BuildDistribution2D(device, stream, std::span<const float>{ones}, 128, 128);
        bindless.emplace_on_update(0u, image, compute::TextureSampler::point_edge());
        // Waits for the queued work, so the slot can be read as soon as the constructor returns.
        stream << bindless.update() << compute::synchronize();
    }
};

TEST(PhotonEmission, UniformGuidesMixWithTheBaseDensity) {
    UniformGuide g;
    const Distribution2D guide{g.bindless.view(), 0u};
    const float3 n = normalize(float3{0.3f, -0.2f, 1.0f});
    kernel_math::Onb frame;
    frame.Construct(n);
    const SceneDisk disk{float3{0.0f}, 2.0f};
    for (float p : {0.0f, 0.3f, 0.75f}) {
        SCOPED_TRACE(testing::Message() << "p = " << p);
        // Holds the guide's address, so the guide must outlive the mixture.
        const GuideMixture mixture{&guide, p};
        test::Uniform u{7};
        double hemisphere = 0.0, projected = 0.0, area = 0.0;
        for (uint32_t i = 0; i < kDraws; ++i) {
            // Gives each draw its own pixel, and so its own selection numbers: i = 2050 becomes
            // (2, 2).
            SamplerState selection = g.sampler->init(compute::uint2{i % 1024u, i / 1024u}, 3u, 0u);
            const float2 uDir{u.next(), u.next()};
            float3 w{0.0f};
            float dirPdf = 0.0f, cosine = 0.0f;
            DirectionMixture(mixture, frame, uDir, selection, w, dirPdf, cosine);
            // A guide over the whole sphere also proposes directions below the surface. Draws of
            // zero density add nothing but still count in the divisor kDraws, as the estimates
            // require.
            if (dirPdf > 0.0f) {
                const float c = dot(w, n);
                // At p = 0.3 along the normal this is 0.7 / pi + 0.3 / (4 pi), about 0.247.
                EXPECT_NEAR(dirPdf, (1.0f - p) * c / kPi + p / (4.0f * kPi), 1e-4f);
                hemisphere += 1.0 / dirPdf;
                projected += cosine / dirPdf;
            }
            float3 position{0.0f};
            const float areaPdf = DiskMixture(mixture, disk, n, uDir, selection, position);
            // The disk is centred on the origin, so this is the offset from its centre within the
            // plane.
            const float3 onPlane = position + n * disk.radius;
            // The guide covers the square around the disk, 4 x 4 = 16 in area; points in its
            // corners miss the disk and add nothing to the area.
            if (length(onPlane) <= disk.radius) {
                EXPECT_NEAR(areaPdf, (1.0f - p) / (kPi * 4.0f) + p / 16.0f, 1e-5f);
                area += 1.0 / areaPdf;
            }
        }
        // The wider 2 % tolerance suits p = 0, where 1 / pdf = pi / cosine grows without bound
        // near the horizon.
        EXPECT_NEAR(hemisphere / kDraws, 2.0 * kPi, 0.02 * 2.0 * kPi);
        EXPECT_NEAR(projected / kDraws, kPi, 0.01 * kPi);
        EXPECT_NEAR(area / kDraws, kPi * 4.0, 0.01 * kPi * 4.0);
    }
}

} // namespace
} // namespace orvane
