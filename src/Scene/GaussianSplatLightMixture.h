#pragma once
// The next-event mixture of a Gaussian-splat light: the set's splats, each
// weighted by its emission, cut along a Morton curve into 32 clusters of
// about equal weight, each cluster moment-matched by one anisotropic
// Gaussian (standard deviations at least 0.2). Published as 32 lobes of 12
// floats (mu, u, v, scale) in the resource's splatLightData under
// LightDistributionKey, with a texture slot of that name and the bindless
// buffer at that slot. Readers weight every lobe 1/32, so a lobe that no
// splat fills (fewer than 32 splats, or an empty cluster behind a dominant
// splat) copies the nearest filled lobe before it (or the first one): the
// weights stay right and no degenerate lobe reaches sampling.

#include "Internal/Utility/Distributions/AnisotropicG3D.h"

#include <orvane/compute/Math.h>

#include <cstddef>
#include <cstdint>

namespace orvane::compute {
class Device;
class Stream;
} // namespace orvane::compute

namespace orvane {

class DeviceResource;
class GaussianSplatting;
class Light;

inline constexpr uint32_t kGSLightMixtureLobes = 32;

struct GSItem {
    compute::float3 position{0.0f, 0.0f, 0.0f};
    compute::float4 rotation{0.0f, 0.0f, 0.0f, 0.0f}; // (x, y, z, w), w the real part
    compute::float3 scale{0.0f, 0.0f, 0.0f};         // standard deviations on the local axes
    uint32_t index = 0;                              // position in the set
    float weight = 0.0f;
    uint64_t key = 0; // Morton key of the normalised position
};

void GeneratePDFForGSLight(const GaussianSplatting &splats, const Light &light, DeviceResource &resource,
                           compute::Device &device, compute::Stream &stream);

// The moment-matched Gaussian of `count` weighted items (all zero for none):
// mu the weighted mean, u, v the two major axes of the covariance and scale
// the square roots of its eigenvalues, descending.
AnisotropicG3D FitG3DFromGaussians(const GSItem *items, size_t count);

// R S S' R' of one splat, R the matrix of the (not renormalised) quaternion.
compute::float3x3 ComputeCovariance(const compute::float4 &rotation, const compute::float3 &scale);

// Cyclic Jacobi (four sweeps) on a symmetric matrix: eigenvalues descending,
// eigenvectors[i] the unit vector of eigenvalue component i.
void SolveEigenSystem(const compute::float3x3 &matrix, compute::float3 eigenvectors[3], compute::float3 &eigenvalues);

void Swap(compute::float3 &a, compute::float3 &b) noexcept;

} // namespace orvane
