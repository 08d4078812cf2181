#pragma once
// Where thin geometry (points, curves) covers the picture, measured two
// ways: from a render, as the fraction of each pixel that shows a foreground
// colour whose green is 0 over the white dome of radiance 1 behind it
// (green 1; a foreground of no green reflects none, however it is lit), and
// from the geometry itself, by the camera's rays through the pixel
// (the end-to-end scene's camera: at z = 4 looking down -z, 64 x 64 pixels
// over 0.8 of the distance, row 0 at the film's lower edge), or by the
// convex film polygons a planar face projects to.

#include "EndToEndScene.h"
#include "HydraSession.h"
#include "PreviewStages.h"

#include <orvane/compute/Vector.h>

#include <pxr/base/gf/vec2d.h>
#include <pxr/base/gf/vec3d.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace orvane::test::coverage {

constexpr int kSize = hydra_scene::size;

// The camera ray through film position (x, y) in pixels (the film's lower
// left corner at (0, 0)): from the camera, direction not normalised.
struct Ray {
    compute::float3 origin, direction;
};
inline Ray CameraRay(double x, double y) {
    const double scale = hydra_scene::aperture / hydra_scene::focal;
    return {{0.0f, 0.0f, hydra_scene::cameraZ},
            {float((x / kSize - 0.5) * scale), float((y / kSize - 0.5) * scale), -1.0f}};
}

// The pixel of film position (x, y), or -1 outside the film.
inline int PixelAt(double x, double y) {
    const int px = int(std::floor(x)), py = int(std::floor(y));
    return px < 0 || py < 0 || px >= kSize || py >= kSize ? -1 : py * kSize + px;
}

// The fraction of each pixel the rendered foreground covers.
inline std::vector<double> RenderedCoverage(const std::vector<compute::float4> &picture) {
    std::vector<double> c(picture.size());
    for (size_t i = 0; i < picture.size(); ++i) c[i] = 1.0 - double(picture[i].y);
    return c;
}

// The fraction of each pixel whose rays (n x n, stratified over the pixel)
// `hits` says meet the geometry.
inline std::vector<double> ExpectedCoverage(const std::function<bool(const Ray &)> &hits, int n = 8) {
    std::vector<double> c(size_t(kSize) * kSize, 0.0);
    for (int py = 0; py < kSize; ++py)
        for (int px = 0; px < kSize; ++px) {
            int inside = 0;
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) inside += hits(CameraRay(px + (i + 0.5) / n, py + (j + 0.5) / n));
            c[size_t(py) * kSize + px] = double(inside) / (n * n);
        }
    return c;
}

// The stage rendered at 2^exponent samples a pixel (box filter, no clamps).
inline std::vector<compute::float4> Render(const std::string &stage, usd::Population population, int exponent = 8) {
    HydraSession session(StageFromText(stage), population);
    hydra_scene::UseReferenceSettings(session);
    session.Setting("sampleCount", PXR_NS::VtValue(exponent));
    return session.Render(kSize, kSize);
}
constexpr int kSamples = 256; // of the default exponent

// Where the camera sees a point of the world, in pixels from the lower-left
// corner of a film `size` pixels across.
inline PXR_NS::GfVec2d Project(const PXR_NS::GfVec3d &p, int size = kSize) {
    const double scale = hydra_scene::focal / (hydra_scene::cameraZ - p[2]) / hydra_scene::aperture * size;
    return {size / 2.0 + p[0] * scale, size / 2.0 + p[1] * scale};
}

// A convex polygon on the film (pixels), its corners in either order.
using FilmPolygon = std::vector<PXR_NS::GfVec2d>;

// The least signed distance, in pixels, from a film point to the edges of a
// convex polygon (positive inside).
inline double Inside(const FilmPolygon &polygon, const PXR_NS::GfVec2d &point) {
    double area = 0.0;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const PXR_NS::GfVec2d &a = polygon[i], &b = polygon[(i + 1) % polygon.size()];
        area += a[0] * b[1] - a[1] * b[0];
    }
    double least = 1e30;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const PXR_NS::GfVec2d &a = polygon[i], &b = polygon[(i + 1) % polygon.size()];
        const PXR_NS::GfVec2d edge = b - a;
        const double cross = edge[0] * (point[1] - a[1]) - edge[1] * (point[0] - a[0]);
        least = std::min(least, (area > 0 ? cross : -cross) / edge.GetLength());
    }
    return least;
}

// How much of the picture a polygon covers (pixels) and where: the
// coverage-weighted mean of the pixels' centres, over the pixels within two
// of its bounds; for the polygon's own figures, their standard errors in a
// render of `samples` a pixel (each pixel's coverage a mean of that many
// hits and misses).
struct Footprint {
    double area = 0.0;
    PXR_NS::GfVec2d centre{0.0, 0.0};
    double areaError = 0.0, centreError = 0.0;
};

inline Footprint FootprintOf(const FilmPolygon &polygon, const std::function<double(int, int)> &coverage,
                             int samples = 0) {
    double x0 = 1e30, x1 = -1e30, y0 = 1e30, y1 = -1e30;
    for (const PXR_NS::GfVec2d &p : polygon)
        x0 = std::min(x0, p[0]), x1 = std::max(x1, p[0]), y0 = std::min(y0, p[1]), y1 = std::max(y1, p[1]);
    const int px0 = std::max(0, int(std::floor(x0)) - 2), px1 = std::min(kSize - 1, int(std::floor(x1)) + 2);
    const int py0 = std::max(0, int(std::floor(y0)) - 2), py1 = std::min(kSize - 1, int(std::floor(y1)) + 2);
    Footprint f;
    double sx = 0.0, sy = 0.0;
    for (int py = py0; py <= py1; ++py)
        for (int px = px0; px <= px1; ++px) {
            const double c = coverage(px, py);
            f.area += c, sx += c * (px + 0.5), sy += c * (py + 0.5);
        }
    if (!(f.area > 0.0)) return f;
    f.centre = {sx / f.area, sy / f.area};
    if (samples <= 0) return f;
    // A pixel's coverage spread c (1 - c) / samples moves the area by as
    // much and the centre by its distance from the centre over the area.
    double areaVariance = 0.0, centreVariance = 0.0;
    for (int py = py0; py <= py1; ++py)
        for (int px = px0; px <= px1; ++px) {
            const double c = coverage(px, py), v = c * (1.0 - c) / samples;
            areaVariance += v;
            centreVariance += v * (PXR_NS::GfVec2d(px + 0.5, py + 0.5) - f.centre).GetLengthSq();
        }
    f.areaError = std::sqrt(areaVariance);
    f.centreError = std::sqrt(centreVariance) / f.area;
    return f;
}

// The footprint of the rendered coverage about the polygon.
inline Footprint RenderedFootprint(const std::vector<double> &rendered, const FilmPolygon &polygon) {
    return FootprintOf(polygon, [&](int px, int py) { return rendered[size_t(py) * kSize + px]; });
}

// The fraction of pixel (px, py) the polygon covers, of 16 x 16 rays.
inline double PolygonCoverage(const FilmPolygon &polygon, int px, int py) {
    int inside = 0;
    for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i) inside += Inside(polygon, {px + (i + 0.5) / 16, py + (j + 0.5) / 16}) >= 0.0;
    return inside / 256.0;
}

// The polygon's own footprint and its errors in a render of `samples` a
// pixel.
inline Footprint ExpectedFootprint(const FilmPolygon &polygon, int samples) {
    return FootprintOf(polygon, [&](int px, int py) { return PolygonCoverage(polygon, px, py); }, samples);
}

// Whether `other` reaches the pixels a footprint of `polygon` sums (so that
// its coverage would count as the polygon's).
inline bool Reaches(const FilmPolygon &other, const FilmPolygon &polygon) {
    return FootprintOf(polygon, [&](int px, int py) { return PolygonCoverage(other, px, py); }).area > 0.0;
}

// The pixels of a render read against the polygons that should be drawn:
// every pixel whose centre lies more than half a pixel's diagonal inside one
// is covered, every one as far outside all of them uncovered (the first few
// of each kind that are not, reported). Returns, of each polygon, the pixels
// found inside it; `outside` counts the pixels found outside all.
inline std::vector<int> ExpectDrawn(const std::vector<double> &rendered, const std::vector<FilmPolygon> &drawn,
                                    int *outside = nullptr) {
    const double margin = std::sqrt(0.5);
    std::vector<int> inside(drawn.size(), 0);
    int out = 0, wrong = 0;
    for (int py = 0; py < kSize; ++py)
        for (int px = 0; px < kSize; ++px) {
            const PXR_NS::GfVec2d centre(px + 0.5, py + 0.5);
            double nearest = -1e30;
            size_t which = 0;
            for (size_t k = 0; k < drawn.size(); ++k)
                if (const double d = Inside(drawn[k], centre); d > nearest) nearest = d, which = k;
            const double seen = rendered[size_t(py) * kSize + px];
            if (nearest > margin) {
                ++inside[which];
                if (!(seen > 0.99) && wrong++ < 5)
                    ADD_FAILURE() << "pixel (" << px << ", " << py << ") inside polygon " << which << " is covered "
                                  << seen;
            } else if (nearest < -margin) {
                ++out;
                if (!(seen < 0.01) && wrong++ < 5)
                    ADD_FAILURE() << "pixel (" << px << ", " << py << ") outside every drawn polygon is covered "
                                  << seen;
            }
        }
    EXPECT_EQ(wrong, 0) << "pixels that read otherwise than the polygons say";
    if (outside) *outside = out;
    return inside;
}

} // namespace orvane::test::coverage
