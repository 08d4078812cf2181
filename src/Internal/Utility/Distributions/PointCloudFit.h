#pragma once
// A moment fit of one anisotropic 3-D Gaussian to a point cloud (host side).

#include "Internal/Utility/Distributions/AnisotropicG3D.h"

#include <orvane/compute/Math.h>

#include <cstdint>

namespace orvane {

// mu: the mean; scale: the three eigenvalues of the population covariance
// (divisor n), largest first and each at least 1e-12; u and v: the unit
// eigenvectors of the two largest; n and observation_point stay 0. No
// points give mu 0, scale (0.001, 0.001, 0.001), u = x and v = y.
//
// scale holds variances, not the standard deviations that the splat light
// reads from the same field; nothing feeds a fit to the splat light, and a
// caller that does takes the square roots first.
AnisotropicG3D FitG3DFromPointCloud(const compute::float3 *points, uint32_t count);

} // namespace orvane
