#pragma once
// Projection of a world-space point onto the image, in pixels, with the
// film framing of the camera: the film (apertureSize at focalLength) fitted
// to the image aspect as cropAperture says (FitFilm), about its centre at
// filmOffset, exactly as the camera frames its rays; an orthographic camera
// (CAMERA_PROJECTION) projects along its axis. Lens, depth of field and
// clipping planes are ignored. Motion vectors project through camera samples
// 0 and 1.
//
// Raster x grows along `right`, y along `up`; (0, 0) is the film corner where
// both film coordinates are smallest. Points behind a perspective camera give
// the mirrored projection and z = 0 a non-finite result: callers that can
// meet such points test the depth themselves.

#include "Scene/Camera.h"

#include <orvane/compute/Math.h>

namespace orvane {

inline compute::float2 GetRasterPosition(const KernelCamera &camera, const compute::float3 &point,
                                         compute::uint sample, compute::uint2 resolution) noexcept {
    using namespace compute;
    const float width = static_cast<float>(resolution.x);
    const float height = static_cast<float>(resolution.y);
    const float aspect = width / height;
    const float3 d = point - camera.position[sample];
    float x, y;
    if (camera.panorama == CAMERA_PROJECTION_ORTHOGRAPHIC) {
        // The film in scene units on the camera's plane.
        const float2 v = FitFilm(camera.apertureSize, camera.cropAperture, aspect);
        x = (dot(d, camera.right[sample]) - camera.filmOffset.x) / (0.5f * v.x);
        y = (dot(d, camera.up[sample]) - camera.filmOffset.y) / (0.5f * v.y);
    } else {
        // Film size and offset at unit distance from the pinhole.
        const float2 v = FitFilm(camera.apertureSize / camera.focalLength, camera.cropAperture, aspect);
        const float2 shift = camera.filmOffset / camera.focalLength;
        const float z = dot(d, camera.forward[sample]);
        x = (dot(d, camera.right[sample]) / z - shift.x) / (0.5f * v.x);
        y = (dot(d, camera.up[sample]) / z - shift.y) / (0.5f * v.y);
    }
    return float2{(x * 0.5f + 0.5f) * width, (y * 0.5f + 0.5f) * height};
}

} // namespace orvane
