#pragma once
// The device functions of the Gaussian-splat renderer that every splat
// kernel shares: the alpha of a ray crossing one splat, and the quaternion
// and scale helpers it is built from. Quaternions are (x, y, z, w) with the
// scalar part last. Kernel side: pure functions of their arguments.

#include "Scene/SplatGaussian.h"

#include <orvane/compute/Math.h>

#include <cstdint>

// q over its length, the length floored at 1e-12 so that a zero quaternion
// stays zero instead of turning into NaN.
orvane::compute::float4 normalize_quat(orvane::compute::float4 q) noexcept;

// v rotated by q; q is taken as it is, so it rotates only when of unit length.
orvane::compute::float3 rotate_by_quat(orvane::compute::float3 v, orvane::compute::float4 q) noexcept;

// v rotated by the conjugate of q: the inverse rotation of a unit q.
orvane::compute::float3 rotate_by_quat_conj(orvane::compute::float3 v, orvane::compute::float4 q) noexcept;

// Per component 1 / max(|s|, 1e-6): signs dropped, at most 1e6.
orvane::compute::float3 safe_inv_scale(orvane::compute::float3 s) noexcept;

// The alpha of the ray (origin, direction) through `splat`: the splat's
// response at the ray's closest approach to its centre, measured in the
// splat's own frame scaled to unit deviations, is exp(-g^2 / 18) for the
// squared distance g of that approach; times the opacity (or 1 without
// `use_opacity`), clamped to [0, 0.99]. `hit` says whether the splat counts
// (response above min_response and alpha above min_alpha); `hit_distance`
// is the distance from the origin to the point of closest approach for a
// unit direction. Both are always written; a miss returns 0. `reserved` is
// not read. The quaternion need not be normalised.
float gaussian_alpha_hit_3dgrut(const orvane::SplatGaussian &splat, orvane::compute::float3 ray_origin,
                                orvane::compute::float3 ray_direction, uint32_t reserved, float min_response,
                                float min_alpha, bool use_opacity, float &hit_distance, bool &hit) noexcept;
