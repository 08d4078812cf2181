#pragma once
// A sphere of radius 1 under a uniform white dome of radiance 1, seen
// through an orthographic camera straight along -z, for the tests that read
// a surface's reflectance: each point of the sphere's disc at distance r
// from its centre is seen at the cosine sqrt(1 - r^2) to its normal, so a
// smooth surface there reads its reflectance at that cosine (what it
// reflects of the dome) and a rough one its directional albedo. The sphere
// is a point of width 2 bound to the material /World/look.

#include "HydraSession.h"
#include "PreviewStages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace orvane::test::sphere {

constexpr int kSize = 64;
constexpr double kView = 2.2; // the orthographic view's width and height, in units

inline std::string Camera() {
    return "def Camera \"camera\"\n{\n    token projection = \"orthographic\"\n"
           "    float horizontalAperture = " + preview::Num(10.0 * kView) +
           "\n    float verticalAperture = " + preview::Num(10.0 * kView) +
           "\n    double3 xformOp:translate = (0, 0, 10)\n    uniform token[] xformOpOrder = [\"xformOp:translate\"]\n}\n";
}

// The stage of `prims` (the material /World/look among them), the camera
// and what lights the sphere (the dome unless given).
inline std::string Around(const std::string &prims, const std::string &lighting = preview::Dome()) {
    return "#usda 1.0\n(\n    upAxis = \"Y\"\n)\ndef Xform \"World\"\n{\n" + Camera() + lighting + prims + "}\n";
}

// The sphere of the material `look` (the text of /World/look), lit by the
// dome unless `lighting` says otherwise.
inline std::string Stage(const std::string &look, const std::string &lighting = preview::Dome()) {
    return Around(look + "def Points \"ball\" (\n    prepend apiSchemas = [\"MaterialBindingAPI\"]\n)\n{\n"
                         "    point3f[] points = [(0, 0, 0)]\n    float[] widths = [2]\n"
                         "    rel material:binding = </World/look>\n}\n",
                  lighting);
}

// The stage rendered at `samples` a pixel (a box filter) through the
// integrator of that number.
inline std::vector<compute::float4> Render(const std::string &stage, usd::Population population, int samples = 64,
                                           int integrator = 0) {
    HydraSession session(StageFromText(stage), population);
    UseRenderSettings(session, samples);
    session.Setting("integrator", PXR_NS::VtValue(integrator));
    return session.Render(kSize, kSize);
}

// The view's coordinate of film position p in pixels.
inline double Coordinate(double p) { return (p / kSize - 0.5) * kView; }

// A ring of the sphere's disc (radii as fractions of its own).
struct Ring {
    double from, to;
};

// Per channel, the mean over the pixels whose centres lie in the ring, and
// the mean there of `expected` (of the cosine to the normal) over 4 x 4
// points of each pixel.
struct RingReading {
    compute::float3 seen{0.0f}, wanted{0.0f};
    int pixels = 0;
};

inline RingReading ReadRing(const std::vector<compute::float4> &picture, const Ring &ring,
                            const std::function<compute::float3(double)> &expected) {
    double seen[3] = {0, 0, 0}, wanted[3] = {0, 0, 0};
    RingReading reading;
    for (int py = 0; py < kSize; ++py)
        for (int px = 0; px < kSize; ++px) {
            const double r = std::hypot(Coordinate(px + 0.5), Coordinate(py + 0.5));
            if (r < ring.from || r >= ring.to) continue;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i) {
                    const double x = Coordinate(px + (i + 0.5) / 4), y = Coordinate(py + (j + 0.5) / 4);
                    const compute::float3 f = expected(std::sqrt(std::max(0.0, 1.0 - x * x - y * y)));
                    for (int k = 0; k < 3; ++k) wanted[k] += f[k] / 16.0;
                }
            const compute::float4 &p = picture[size_t(py) * kSize + px];
            for (int k = 0; k < 3; ++k) seen[k] += p[k];
            ++reading.pixels;
        }
    EXPECT_GT(reading.pixels, 0) << "no pixel in the ring from " << ring.from << " to " << ring.to;
    if (reading.pixels == 0) return reading;
    for (int k = 0; k < 3; ++k) {
        reading.seen[k] = float(seen[k] / reading.pixels);
        reading.wanted[k] = float(wanted[k] / reading.pixels);
    }
    return reading;
}

// The mean of a channel over the pixels whose centres lie in the ring, and
// its standard error from the pixels' spread.
struct DiscReading {
    double mean = 0.0, error = 0.0;
};

inline DiscReading ReadDisc(const std::vector<compute::float4> &picture, int channel, const Ring &ring = {0.0, 0.95}) {
    double sum = 0.0, squares = 0.0;
    int n = 0;
    for (int py = 0; py < kSize; ++py)
        for (int px = 0; px < kSize; ++px) {
            const double r = std::hypot(Coordinate(px + 0.5), Coordinate(py + 0.5));
            if (r < ring.from || r >= ring.to) continue;
            const double v = picture[size_t(py) * kSize + px][channel];
            sum += v;
            squares += v * v;
            ++n;
        }
    DiscReading d;
    if (n < 2) return d;
    d.mean = sum / n;
    d.error = std::sqrt(std::max(0.0, squares / n - d.mean * d.mean) / (n - 1));
    return d;
}

} // namespace orvane::test::sphere
