#pragma once
// Pinhole projection of a world-space point onto the image, in pixels, with
// the film framing of the camera: the film (apertureSize at focalLength) is
// cropped (cropAperture != 0) or fitted (0) to the image aspect, exactly as
// the camera frames its rays. Lens, depth of field and clipping planes are
// ignored. Motion vectors project through camera samples 0 and 1.
//
// Raster x grows along `right`, y along `up`; (0, 0) is the film corner where
// both film coordinates are smallest. Points behind the camera give the
// mirrored projection and z = 0 a non-finite result: callers that can meet
// such points test the depth themselves.

#include "Scene/Camera.h"

#include <orvane/compute/Math.h>

namespace orvane {

inline compute::float2 GetRasterPosition(const KernelCamera &camera, const compute::float3 &point,
                                         compute::uint sample, compute::uint2 resolution) noexcept {
    using namespace compute;
    // Film size at unit distance from the pinhole.
    float2 v = camera.apertureSize / camera.focalLength;
    const float width = static_cast<float>(resolution.x);
    const float height = static_cast<float>(resolution.y);
    const float aspect = width / height;
    const float filmAspect = v.x / v.y;
    if (camera.cropAperture > 0u) {
        // Crop: the film shrinks in its longer direction to the image aspect.
        if (filmAspect > aspect) v.x = v.y * aspect;
        else if (filmAspect < aspect) v.y = v.x / aspect;
    } else {
        // Fit: the film grows in its shorter direction to the image aspect.
        if (filmAspect > aspect) v.y = v.x / aspect;
        else if (filmAspect < aspect) v.x = v.y * aspect;
    }
    const float3 d = point - camera.position[sample];
    const float z = dot(d, camera.forward[sample]);
    const float x = (dot(d, camera.right[sample]) / z) / (0.5f * v.x);
    const float y = (dot(d, camera.up[sample]) / z) / (0.5f * v.y);
    return float2{(x * 0.5f + 0.5f) * width, (y * 0.5f + 0.5f) * height};
}

} // namespace orvane
