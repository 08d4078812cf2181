// UsdPreviewSurface's ior as the definition (shaderDefs.usda) gives it: the
// specular layer reflects F0 = ((1 - ior) / (1 + ior))^2 at normal incidence
// and white at grazing angles, Schlick's F0 + (1 - F0)(1 - cos)^5 between,
// for every ior, below 1 included (an opaque surface: no total internal
// reflection). A smooth black sphere (a point of width 2) under a uniform
// white dome of radiance 1, seen through an orthographic camera, reflects the
// dome: each point of it reads the definition's F at the cosine
// sqrt(1 - r^2) of its distance r from the centre (a furnace of the
// specular layer alone); a white rough one passes down to its diffuse layer
// what the specular does not reflect and reads 1 (a white furnace). A partly
// transparent surface is there in the share of its opacity and shows what
// lies behind it in the rest.

#include "Support/HydraSession.h"
#include "Support/PreviewStages.h"
#include "Support/SphereStages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

using preview::Num;
using sphere::kSize;
using sphere::Coordinate;

// The definition's specular reflectance of a dielectric of `ior`.
double Reflectance(double ior, double cosine) {
    const double r = (1.0 - ior) / (1.0 + ior), f0 = r * r;
    return f0 + (1.0 - f0) * std::pow(1.0 - cosine, 5.0);
}

// A black, smooth preview surface of `ior` (and `more` inputs).
std::string Look(double ior, const std::string &more = {}, const std::string &colour = "(0, 0, 0)",
                 double roughness = 0.0) {
    return preview::Material("look", "        color3f inputs:diffuseColor = " + colour + "\n"
                                     "        float inputs:roughness = " + Num(roughness) + "\n"
                                     "        float inputs:ior = " + Num(ior) + "\n" + more);
}

std::string SphereStage(double ior, const std::string &colour = "(0, 0, 0)", double roughness = 0.0) {
    return sphere::Stage(Look(ior, {}, colour, roughness));
}

// Rings of the sphere's disc, each read as the mean over the pixels whose
// centres lie in it against the mean of the definition's F over the same
// pixels.
constexpr sphere::Ring kRings[] = {{0.0, 0.5}, {0.5, 0.8}, {0.8, 0.95}};

void ExpectSphereReads(const std::vector<compute::float4> &picture, double ior) {
    for (const sphere::Ring &ring : kRings) {
        const sphere::RingReading r = sphere::ReadRing(picture, ring, [ior](double cosine) {
            return compute::float3{float(Reflectance(ior, cosine))};
        });
        const double seen = (double(r.seen.x) + r.seen.y + r.seen.z) / 3.0, wanted = r.wanted.x;
        EXPECT_NEAR(seen, wanted, 0.01 * wanted + 1e-4)
            << "ior " << ior << ", the ring from " << ring.from << " to " << ring.to << " of the disc (" << r.pixels
            << " pixels)";
    }
}

class PreviewSurfaceIor : public HydraPopulationTest {
protected:
    std::vector<compute::float4> Render(const std::string &stage, int integrator = 0) const {
        return sphere::Render(stage, GetParam(), 64, integrator);
    }
};

TEST_P(PreviewSurfaceIor, ASmoothSphereReflectsTheDefinitionsFresnel) {
    // 0.5 and 2 share their F0 (1/9); 1 reflects only towards the rim.
    for (const double ior : {0.5, 1.0, 1.5, 2.0}) {
        SCOPED_TRACE(ior);
        ExpectSphereReads(Render(SphereStage(ior)), ior);
    }
}

TEST_P(PreviewSurfaceIor, TheWavefrontReadsTheSame) { ExpectSphereReads(Render(SphereStage(0.5), 1), 0.5); }

// White and rough: what the specular layer reflects and what it passes to
// the diffuse layer sum to the dome's 1, for an ior below 1 as above it.
TEST_P(PreviewSurfaceIor, AWhiteSphereReadsTheDome) {
    for (const double ior : {0.5, 1.5}) {
        SCOPED_TRACE(ior);
        const std::vector<compute::float4> picture = Render(SphereStage(ior, "(1, 1, 1)", 0.5));
        double sum = 0.0;
        int n = 0;
        for (int py = 0; py < kSize; ++py)
            for (int px = 0; px < kSize; ++px) {
                if (std::hypot(Coordinate(px + 0.5), Coordinate(py + 0.5)) >= 0.95) continue;
                const compute::float4 &p = picture[size_t(py) * kSize + px];
                sum += (double(p.x) + p.y + p.z) / 3.0;
                ++n;
            }
        EXPECT_NEAR(sum / n, 1.0, 0.01);
    }
}

// A half-opaque smooth black quad turned 60 degrees from the view, ior 0.5:
// there in half the samples, where it reflects the dome by the definition's
// F at cosine 0.5 (beyond 30 degrees a dielectric of relative index 0.5
// would reflect all), and letting the dome through in the other half.
TEST_P(PreviewSurfaceIor, APartlyTransparentSurfaceBlendsItsReflectance) {
    const double c = 0.5, s = std::sqrt(0.75); // the quad's normal: (0, s, c)
    const std::string quad = "def Mesh \"quad\" (\n    prepend apiSchemas = [\"MaterialBindingAPI\"]\n)\n{\n"
                             "    int[] faceVertexCounts = [4]\n    int[] faceVertexIndices = [0, 1, 2, 3]\n"
                             "    point3f[] points = [(-2, " + Num(-2 * c) + ", " + Num(2 * s) + "), (2, " +
                             Num(-2 * c) + ", " + Num(2 * s) + "), (2, " + Num(2 * c) + ", " + Num(-2 * s) +
                             "), (-2, " + Num(2 * c) + ", " + Num(-2 * s) + ")]\n"
                             "    rel material:binding = </World/look>\n}\n";
    const std::string stage = sphere::Around(Look(0.5, "        float inputs:opacity = 0.5\n") + quad);
    const std::vector<compute::float4> picture = Render(stage);
    // The middle of the view, which the quad covers.
    double sum = 0.0, sum2 = 0.0;
    int n = 0;
    for (int py = 16; py < 48; ++py)
        for (int px = 16; px < 48; ++px) {
            const compute::float4 &p = picture[size_t(py) * kSize + px];
            const double v = (double(p.x) + p.y + p.z) / 3.0;
            sum += v;
            sum2 += v * v;
            ++n;
        }
    const double mean = sum / n, error = std::sqrt(std::max(0.0, sum2 / n - mean * mean) / (n - 1));
    const double expected = 0.5 * Reflectance(0.5, c) + 0.5;
    EXPECT_NEAR(mean, expected, 4.0 * error + 0.01 * expected) << "+- " << error;
}

INSTANTIATE_TEST_SUITE_P(Population, PreviewSurfaceIor,
                         ::testing::Values(usd::Population::SceneIndices, usd::Population::LegacyDelegate),
                         PopulationName);

} // namespace
} // namespace orvane::test
