#pragma once
// Lookups of a hit instance from its global instance id (InstanceAccelIndex:
// the accel's position in DeviceGeometry::accels, InstanceLocalIndex: the
// instance in it): the object-to-world matrix, the user id the device scene build stored,
// the SRT key frames of a motion instance, and the matrix of a motion
// instance at a ray time.
//
// An id whose accel does not exist reads the identity, user id 0 or an
// all-zero key frame. Kernel-side: plain functions, any thread, no
// allocation.

#include "Internal/Records/DeviceResource.h"

#include <orvane/compute/Accel.h>
#include <orvane/compute/Math.h>
#include <orvane/compute/Ray.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

// R of a unit quaternion q = (x, y, z, w), w the scalar part; q is not
// normalized.
template <typename T>
inline orvane::compute::float4x4 quaternionToRotationMatrix(const orvane::compute::Vector<T, 4> &q) noexcept {
    const T xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const T xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const T wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    using orvane::compute::float4;
    return orvane::compute::make_float4x4(
        float4{1 - 2 * (yy + zz), 2 * (xy + wz), 2 * (xz - wy), 0},
        float4{2 * (xy - wz), 1 - 2 * (xx + zz), 2 * (yz + wx), 0},
        float4{2 * (xz + wy), 2 * (yz - wx), 1 - 2 * (xx + yy), 0}, float4{0, 0, 0, 1});
}

namespace orvane {

namespace detail {
// The accel of a global id, or null when the list has no such entry.
inline const compute::Accel *InstanceAccel(const DeviceResource *resource, uint32_t instanceId) noexcept {
    const auto &accels = resource->geometry.accels;
    const uint32_t accel = InstanceAccelIndex(instanceId);
    return accel < accels.size() ? accels[accel].get() : nullptr;
}
} // namespace detail

// Object-to-world matrix of the instance (its accel transform).
inline compute::float4x4 AccelInstanceTransform(const DeviceResource *resource, const uint32_t &instanceId) noexcept {
    const compute::Accel *accel = detail::InstanceAccel(resource, instanceId);
    return accel ? accel->instance_transform(InstanceLocalIndex(instanceId)) : compute::make_float4x4(1.0f);
}

// The user id stored with the instance (for triangle instances 2 marks an SRT
// motion instance, 1 a deforming mesh).
inline uint32_t AccelInstanceUserId(const DeviceResource *resource, const uint32_t &instanceId) noexcept {
    const compute::Accel *accel = detail::InstanceAccel(resource, instanceId);
    return accel ? accel->instance_user_id(InstanceLocalIndex(instanceId)) : 0u;
}

// Key frame `key` of a motion instance.
inline compute::MotionInstanceTransformSRT AccelInstanceMotionSrt(const DeviceResource *resource,
                                                                  const uint32_t &instanceId,
                                                                  const uint32_t &key) noexcept {
    const compute::Accel *accel = detail::InstanceAccel(resource, instanceId);
    if (accel) return accel->instance_motion_srt(InstanceLocalIndex(instanceId), key);
    compute::MotionInstanceTransformSRT zero{};
    return zero;
}

// Spherical interpolation of unit quaternions (x, y, z, w); a normalized
// linear blend when they are nearly equal (dot > 0.9995). q1 is not negated
// for a negative dot: the device scene build puts both keys on one
// hemisphere.
inline compute::float4 QuaternionSlerp(const compute::float4 &q0, const compute::float4 &q1, float t) noexcept {
    const float d = compute::dot(q0, q1);
    if (d > 0.9995f) return compute::normalize(q0 * (1.0f - t) + q1 * t);
    const float theta = std::acos(std::clamp(d, -1.0f, 1.0f)) * t;
    const compute::float4 q2 = compute::normalize(q1 - q0 * d);
    return q0 * std::cos(theta) + q2 * std::sin(theta);
}

// The object-to-world matrix of the motion instance `hit.inst` at `time`:
// T * R * S from the two key frames (scale and translation blended linearly,
// rotation spherically; pivot and shear not read). Time is not clamped.
// Only for instances whose user id marks them as motion instances: other
// instances have zero key frames and give a non-finite matrix.
inline void AccelInstanceMotionTransform(const DeviceResource *resource, const compute::CommittedHit &hit,
                                         const float &time, compute::float4x4 &result) noexcept {
    const compute::MotionInstanceTransformSRT k0 = AccelInstanceMotionSrt(resource, hit.inst, 0u);
    const compute::MotionInstanceTransformSRT k1 = AccelInstanceMotionSrt(resource, hit.inst, 1u);
    auto lerp3 = [time](const float a[3], const float b[3]) {
        return compute::float3{a[0] + (b[0] - a[0]) * time, a[1] + (b[1] - a[1]) * time,
                               a[2] + (b[2] - a[2]) * time};
    };
    const compute::float3 scale = lerp3(k0.scale, k1.scale);
    const compute::float4 q0{k0.quaternion[0], k0.quaternion[1], k0.quaternion[2], k0.quaternion[3]};
    const compute::float4 q1{k1.quaternion[0], k1.quaternion[1], k1.quaternion[2], k1.quaternion[3]};
    const compute::float4 q = QuaternionSlerp(q0, q1, time);
    const compute::float3 translation = lerp3(k0.translation, k1.translation);
    const compute::float4x4 S = compute::scaling(scale);
    const compute::float4x4 R = quaternionToRotationMatrix(q);
    const compute::float4x4 T = compute::translation(translation);
    result = T * (R * S);
}

} // namespace orvane
