// UsdGeomBasisCurves as the schema defines them: linear curves and cubic
// ones of each basis (bezier, bspline, catmullRom) and wrap (nonperiodic,
// periodic, pinned), of constant, vertex and varying widths. The test
// evaluates each curve itself from the schema's segment rules and basis
// matrices, and every pixel whose centre ray passes the tube around that
// centre line (a sphere of the local radius swept along it) more than a
// pixel's half-diagonal inside must be covered, every pixel more than that
// outside uncovered (CoverageStages.h); a curve of another basis or wrap
// misses thousands of them. Uniform displayColor and displayOpacity give
// each curve of a prim its own: a tube's pixels read its colour's balance of
// red and blue, and a curve of opacity 0 covers none of them.

#include "Support/CoverageStages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

using compute::float3;

struct Vertex {
    float3 p;
    float w; // the width value of the vertex (vertex widths)
};

struct Case {
    const char *type, *basis, *wrap;
    std::vector<float3> points;
    // "constant": one width kWidth; "vertex": widths[i] per point;
    // "varying": widths per segment end.
    const char *widthKind = "constant";
    std::vector<float> widths{};
};

constexpr float kWidth = 0.3f;

// The cubic of the basis through window c at t.
template <class T>
T Cubic(const std::string &basis, const T c[4], double t) {
    const double s = 1.0 - t;
    double b[4];
    if (basis == "bezier") {
        b[0] = s * s * s, b[1] = 3 * t * s * s, b[2] = 3 * t * t * s, b[3] = t * t * t;
    } else if (basis == "bspline") {
        b[0] = s * s * s / 6, b[1] = (3 * t * t * t - 6 * t * t + 4) / 6, b[2] = (-3 * t * t * t + 3 * t * t + 3 * t + 1) / 6,
        b[3] = t * t * t / 6;
    } else { // catmullRom
        b[0] = 0.5 * (-t * t * t + 2 * t * t - t), b[1] = 0.5 * (3 * t * t * t - 5 * t * t + 2),
        b[2] = 0.5 * (-3 * t * t * t + 4 * t * t + t), b[3] = 0.5 * (t * t * t - t * t);
    }
    return c[0] * float(b[0]) + c[1] * float(b[1]) + c[2] * float(b[2]) + c[3] * float(b[3]);
}

// Centre-line samples (position, radius) of the case, by the schema's
// segment rules; the ends of a nonperiodic curve are returned in `ends`.
std::vector<std::pair<float3, float>> Samples(const Case &c, std::vector<float3> &ends) {
    const std::string type = c.type, basis = c.basis, wrap = c.wrap;
    std::vector<float3> p = c.points;
    std::vector<float> w(p.size(), kWidth);
    if (std::string(c.widthKind) == "vertex") w = c.widths;
    std::vector<std::pair<float3, float>> out;
    constexpr int kSteps = 100;
    const bool periodic = wrap == "periodic";
    if (type == "linear") {
        const size_t segments = periodic ? p.size() : p.size() - 1;
        for (size_t s = 0; s < segments; ++s) {
            const size_t a = s, b = (s + 1) % p.size();
            const bool varying = std::string(c.widthKind) == "varying";
            const float wa = varying ? c.widths[a] : w[a], wb = varying ? c.widths[b] : w[b];
            for (int k = 0; k <= kSteps; ++k) {
                const float t = float(k) / kSteps;
                out.push_back({p[a] * (1 - t) + p[b] * t, 0.5f * (wa * (1 - t) + wb * t)});
            }
        }
    } else {
        if (wrap == "pinned" && basis != "bezier") {
            p.insert(p.begin(), p[0] * 2.0f - p[1]);
            p.push_back(p.back() * 2.0f - p[p.size() - 2]);
            w.insert(w.begin(), w[0] * 2.0f - w[1]);
            w.push_back(w.back() * 2.0f - w[w.size() - 2]);
        }
        const size_t n = p.size(), vstep = basis == "bezier" ? 3 : 1;
        const size_t segments = periodic ? n / vstep : (n - 4) / vstep + 1;
        for (size_t s = 0; s < segments; ++s) {
            float3 cp[4];
            float cw[4];
            for (size_t i = 0; i < 4; ++i) cp[i] = p[(s * vstep + i) % n], cw[i] = w[(s * vstep + i) % n];
            for (int k = 0; k <= kSteps; ++k) {
                const double t = double(k) / kSteps;
                float r = 0.5f * Cubic(basis, cw, t);
                if (std::string(c.widthKind) == "varying") {
                    const size_t e0 = s, e1 = periodic ? (s + 1) % segments : s + 1;
                    r = 0.5f * float(c.widths[e0] * (1 - t) + c.widths[e1] * t);
                }
                out.push_back({Cubic(basis, cp, t), std::max(0.0f, r)});
            }
        }
    }
    if (!periodic) ends = {out.front().first, out.back().first};
    // Bezier segments meet at a corner where their tangents differ: there
    // the two tubes' ends meet, capped or not.
    if (type != "linear" && basis == "bezier")
        for (size_t i = 0; i < p.size(); i += 3) ends.push_back(p[i]);
    return out;
}

std::string Stage(const Case &c) {
    std::string points;
    for (size_t i = 0; i < c.points.size(); ++i)
        points += (i ? ", " : "") + preview::Vec(c.points[i].x, c.points[i].y, c.points[i].z);
    std::string widths = "[" + std::to_string(kWidth) + "] (\n        interpolation = \"constant\"\n    )";
    if (std::string(c.widthKind) != "constant") {
        widths = "[";
        for (size_t i = 0; i < c.widths.size(); ++i) widths += (i ? ", " : "") + std::to_string(c.widths[i]);
        widths += std::string("] (\n        interpolation = \"") + c.widthKind + "\"\n    )";
    }
    return preview::Stage(preview::Dome() + "def BasisCurves \"curve\"\n{\n    uniform token type = \"" + c.type +
                          "\"\n    uniform token basis = \"" + c.basis + "\"\n    uniform token wrap = \"" + c.wrap +
                          "\"\n    int[] curveVertexCounts = [" + std::to_string(c.points.size()) +
                          "]\n    point3f[] points = [" + points + "]\n    float[] widths = " + widths +
                          "\n    color3f[] primvars:displayColor = [(0.8, 0, 0.2)]\n}\n");
}

// Distance from the ray's line to q.
double Distance(const coverage::Ray &ray, const float3 &q) {
    const float3 d = compute::normalize(ray.direction), v = q - ray.origin;
    return compute::length(v - d * compute::dot(v, d));
}

std::vector<Case> Cases() {
    // A wave across the view, and a loop for the periodic curves.
    const std::vector<float3> seven{{-1.3f, -0.5f, 0}, {-0.9f, 0.9f, 0}, {-0.4f, -1.0f, 0}, {0.0f, 0.2f, 0},
                                    {0.4f, 1.2f, 0},   {0.9f, -1.1f, 0}, {1.3f, 0.4f, 0}};
    const std::vector<float3> loop{{-1.0f, -0.8f, 0}, {0.1f, -1.2f, 0}, {1.1f, -0.6f, 0},
                                   {1.0f, 0.9f, 0},   {-0.2f, 1.1f, 0}, {-1.2f, 0.5f, 0}};
    std::vector<Case> cases;
    for (const char *basis : {"bezier", "bspline", "catmullRom"}) {
        cases.push_back({"cubic", basis, "nonperiodic", seven});
        cases.push_back({"cubic", basis, "periodic", loop});
        cases.push_back({"cubic", basis, "pinned", basis == std::string("bezier") ? seven : loop});
    }
    cases.push_back({"linear", "bezier", "nonperiodic", seven});
    cases.push_back({"linear", "bezier", "periodic", loop});
    cases.push_back({"linear", "bezier", "nonperiodic", loop, "vertex", {0.1f, 0.2f, 0.3f, 0.4f, 0.2f, 0.3f}});
    cases.push_back({"cubic", "catmullRom", "pinned", loop, "vertex", {0.1f, 0.2f, 0.3f, 0.4f, 0.2f, 0.3f}});
    cases.push_back({"cubic", "bspline", "periodic", loop, "varying", {0.1f, 0.2f, 0.3f, 0.4f, 0.2f, 0.3f}});
    cases.push_back({"cubic", "bezier", "nonperiodic", seven, "varying", {0.1f, 0.4f, 0.2f}});
    return cases;
}

class BasisCurvesCoverage : public HydraPopulationTest {};

TEST_P(BasisCurvesCoverage, EachCurveCoversTheTubeItsBasisSays) {
    const double unit = coverage::kSize / (hydra_scene::aperture * hydra_scene::cameraZ); // pixels per unit at z = 0
    const double margin = std::sqrt(0.5);                                                 // half a pixel's diagonal
    for (const Case &c : Cases()) {
        SCOPED_TRACE(std::string(c.type) + " " + c.basis + " " + c.wrap + ", " + c.widthKind + " widths");
        std::vector<float3> ends;
        const std::vector<std::pair<float3, float>> line = Samples(c, ends);
        const std::vector<double> rendered = coverage::RenderedCoverage(coverage::Render(Stage(c), GetParam(), 4));
        int inside = 0, outside = 0, wrongInside = 0, wrongOutside = 0;
        for (int py = 0; py < coverage::kSize; ++py)
            for (int px = 0; px < coverage::kSize; ++px) {
                const coverage::Ray ray = coverage::CameraRay(px + 0.5, py + 0.5);
                double gap = 1e9; // how far the ray passes outside the tube, in pixels
                for (const auto &[q, r] : line) gap = std::min(gap, (Distance(ray, q) - r) * unit);
                // Whether a tube ends in a cap is the renderer's choice (the
                // core's are open).
                bool nearEnd = false;
                for (const float3 &e : ends) nearEnd |= Distance(ray, e) * unit < 0.25 * unit + 2.0;
                const double seen = rendered[size_t(py) * coverage::kSize + px];
                if (gap < -margin && !nearEnd) {
                    ++inside;
                    wrongInside += seen < 0.99;
                } else if (gap > margin) {
                    ++outside;
                    wrongOutside += seen > 0.01;
                }
            }
        EXPECT_GT(inside, 100);
        EXPECT_EQ(wrongInside, 0) << "of " << inside << " pixels inside the tube";
        EXPECT_EQ(wrongOutside, 0) << "of " << outside << " pixels outside the tube";
    }
}

TEST_P(BasisCurvesCoverage, EachCurveShowsItsOwnUniformColourAndOpacity) {
    // Four linear curves of one prim, of 4, 2, 3 and 2 points, a colour and
    // an opacity each: the last is not seen.
    const std::vector<std::vector<float3>> curves{
        {{-1.2f, 1.05f, 0}, {-0.4f, 1.15f, 0}, {0.4f, 0.95f, 0}, {1.2f, 1.05f, 0}},
        {{-1.2f, 0.35f, 0}, {1.2f, 0.35f, 0}},
        {{-1.2f, -0.35f, 0}, {0.0f, -0.25f, 0}, {1.2f, -0.35f, 0}},
        {{-1.2f, -1.05f, 0}, {1.2f, -1.05f, 0}}};
    const std::vector<float3> colours{{0.8f, 0, 0.2f}, {0.2f, 0, 0.8f}, {0.5f, 0, 0.5f}, {0.8f, 0, 0.2f}};
    const std::vector<float> opacities{1, 1, 1, 0};
    std::string counts, points, colourList, opacityList;
    for (size_t k = 0; k < curves.size(); ++k) {
        const char *sep = k ? ", " : "";
        counts += sep + std::to_string(curves[k].size());
        for (const float3 &p : curves[k]) points += (points.empty() ? "" : ", ") + preview::Vec(p.x, p.y, p.z);
        colourList += sep + preview::Vec(colours[k].x, colours[k].y, colours[k].z);
        opacityList += sep + std::to_string(opacities[k]);
    }
    const std::string stage = preview::Stage(
        preview::Dome() + "def BasisCurves \"strands\"\n{\n    uniform token type = \"linear\"\n"
        "    int[] curveVertexCounts = [" + counts + "]\n    point3f[] points = [" + points + "]\n"
        "    float[] widths = [" + std::to_string(kWidth) + "] (\n        interpolation = \"constant\"\n    )\n"
        "    color3f[] primvars:displayColor = [" + colourList + "] (\n        interpolation = \"uniform\"\n    )\n"
        "    float[] primvars:displayOpacity = [" + opacityList +
        "] (\n        interpolation = \"uniform\"\n    )\n}\n");
    std::vector<std::vector<std::pair<float3, float>>> tubes;
    std::vector<float3> ends;
    for (const std::vector<float3> &c : curves) tubes.push_back(Samples({"linear", "bezier", "nonperiodic", c}, ends));

    const std::vector<compute::float4> picture = coverage::Render(stage, GetParam(), 4);
    const std::vector<double> rendered = coverage::RenderedCoverage(picture);
    const double unit = coverage::kSize / (hydra_scene::aperture * hydra_scene::cameraZ); // pixels per unit at z = 0
    const double margin = std::sqrt(0.5);
    std::vector<int> inside(curves.size(), 0), wrong(curves.size(), 0);
    std::vector<float3> sums(curves.size(), float3{0.0f});
    for (int py = 0; py < coverage::kSize; ++py)
        for (int px = 0; px < coverage::kSize; ++px) {
            const coverage::Ray ray = coverage::CameraRay(px + 0.5, py + 0.5);
            bool nearEnd = false;
            for (const float3 &e : ends) nearEnd |= Distance(ray, e) * unit < 0.25 * unit + 2.0;
            for (size_t k = 0; k < tubes.size() && !nearEnd; ++k) {
                double gap = 1e9;
                for (const auto &[q, r] : tubes[k]) gap = std::min(gap, (Distance(ray, q) - r) * unit);
                if (gap >= -margin) continue;
                const size_t i = size_t(py) * coverage::kSize + px;
                ++inside[k];
                sums[k] += picture[i].xyz();
                wrong[k] += opacities[k] > 0.0f ? rendered[i] < 0.99 : rendered[i] > 0.01;
            }
        }
    for (size_t k = 0; k < curves.size(); ++k) {
        SCOPED_TRACE("curve " + std::to_string(k));
        EXPECT_GT(inside[k], 100);
        EXPECT_EQ(wrong[k], 0) << "of " << inside[k] << " pixels inside the tube, "
                               << (opacities[k] > 0.0f ? "uncovered" : "covered");
        if (opacities[k] == 0.0f) continue;
        // A lambert tube of the colour under the white dome reflects each
        // channel in proportion to it: red over red and blue is the
        // colour's, whatever the light.
        const float seen = sums[k].x / (sums[k].x + sums[k].z), wanted = colours[k].x / (colours[k].x + colours[k].z);
        EXPECT_NEAR(seen, wanted, 0.02) << "red " << sums[k].x / inside[k] << ", blue " << sums[k].z / inside[k];
    }
}

INSTANTIATE_TEST_SUITE_P(Population, BasisCurvesCoverage,
                         ::testing::Values(usd::Population::SceneIndices, usd::Population::LegacyDelegate),
                         PopulationName);

} // namespace
} // namespace orvane::test
