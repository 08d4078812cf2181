#pragma once
// The primary-hit stage's pinhole camera ray, shared with its tests.

#include <orvane/compute/Ray.h>
#include <orvane/compute/Vector.h>

namespace orvane {

struct KernelCamera;

// The camera ray of film position uv in [0, 1]^2 (v growing with the row)
// on an image of `size` pixels. The film is rescaled so that the focal
// length is 100 (the field of view is unchanged) and fitted to or cropped
// by the image's aspect; the ray starts on the near plane, which is
// perpendicular to forward.
compute::Ray CameraRay(const KernelCamera &camera, compute::uint2 size, compute::float2 uv);

} // namespace orvane
