#pragma once
// Where thin geometry (points, curves) covers the picture, measured two
// ways: from a render, as the fraction of each pixel that shows a foreground
// colour whose green is 0 over the white dome of radiance 1 behind it
// (green 1; a foreground of no green reflects none, however it is lit), and
// from the geometry itself, by the camera's rays through the pixel
// (the end-to-end scene's camera: at z = 4 looking down -z, 64 x 64 pixels
// over 0.8 of the distance, row 0 at the film's lower edge).

#include "EndToEndScene.h"
#include "HydraSession.h"
#include "PreviewStages.h"

#include <orvane/compute/Vector.h>

#include <array>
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

// The film position (in pixels, as CameraRay takes it) at which the camera
// sees the point (x, y, z) in front of it: CameraRay's inverse.
inline std::array<double, 2> FilmPosition(double x, double y, double z) {
    const double scale = hydra_scene::aperture / hydra_scene::focal, depth = hydra_scene::cameraZ - z;
    return {(x / depth / scale + 0.5) * kSize, (y / depth / scale + 0.5) * kSize};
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

} // namespace orvane::test::coverage
