/*
 * Turns a committed hit on a curve into shading data. The instance leads to its curve record, the
 * primitive to its first control point, and from there come uv, strand and ids. The control points
 * are blended for motion, moved to world space and passed to CurveEvaluator, whose frame replaces
 * the raw hit point. The caller must have set the hit distance and ray direction in the globals
 * beforehand.
 */
#include "Integrator/Internal/Kernels/Hit/CurveShadingRecord.h"

#include "Integrator/Internal/Kernels/Hit/InstanceTransform.h"
#include "Integrator/Internal/Kernels/Hit/ShadingRecord.h"
#include "Internal/Records/DeviceResource.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace orvane {

using compute::float3;
using compute::float4;
using compute::uint;

float CurveFibrePosition(const float3 &incident, const float3 &tangent, const float3 &normal) noexcept {
    const float3 wo = -incident;
    const float3 w = compute::normalize(wo - tangent * compute::dot(wo, tangent));
    const float3 b = compute::normalize(compute::cross(w, tangent));
    // Rounding can push the dot product above 1, which would put a negative number under the root;
    // a normal turned away from the viewer counts as the edge, h = 1 or -1.
    const float c = std::clamp(compute::dot(w, normal), 0.0f, 1.0f);
    const float h = std::sqrt(1.0f - c * c) * (compute::dot(b, normal) > 0.0f ? 1.0f : -1.0f);
    return 0.5f + 0.5f * h;
}

CurveSegmentKind SegmentKindOf(const DeviceResource &resource, uint flags) noexcept {
    // The Bezier flag is tested first, so it wins even when linearCurveMode turns the other curves
    // linear.
    if ((flags & CURVE_ATTRIBUTE_BEZIER) != 0u) return CurveSegmentKind::Bezier;
    if ((flags & CURVE_ATTRIBUTE_LINEAR) != 0u || resource.geometry.linearCurveMode) return CurveSegmentKind::Linear;
    return CurveSegmentKind::BSpline;
}

void FillCurveShaderGlobal(const DeviceResource &resource, ShaderGlobals &sg, const compute::CommittedHit &hit,
                           uint &materialIdx, const compute::Ray &ray, bool timed, float time) {
    // On this return the globals and materialIdx keep the caller's values.
    if (resource.geometry.curves.empty() || !resource.geometry.geometryBindless) return;
    const compute::BindlessArrayView bindless = resource.geometry.geometryBindless->view();
    const size_t slots = bindless.size();
    const uint inst = hit.inst;
    const float uHit = hit.bary.x;

    sg.instanceIndex = inst;
    const float3 hitPoint = compute::ray_origin(ray) + compute::ray_direction(ray) * sg.hitDistance;

    const uint recordIndex = bindless.buffer<uint>(CurveIndicesSlot(slots)).read(inst);
    const CurveInstance ci = bindless.buffer<CurveInstance>(CurveInstancesSlot(slots)).read(recordIndex);
    materialIdx = ci.materialIdx;
    // The record holds the low half only; the high half is the light-link set.
    sg.objectFlags = ci.flags & 0xFFFFu;
    sg.lightingSet = ci.flags >> 16u;
    sg.backFacing = false;

    // This u is the index of the segment's first control point, which also indexes the segment
    // records; the curve parameter is uHit.
    const uint u = bindless.buffer<uint>(CurveSlot(ci.dataIdx, CURVE_SLOT_SEGMENT_STARTS)).read(hit.prim);
    const float4 record = bindless.buffer<float4>(CurveSlot(ci.dataIdx, CURVE_SLOT_SEGMENT_RECORDS)).read(u);
    sg.uv = compute::float2{record.z, record.w};
    // The float holds integer bits, so it must be reinterpreted; a numeric conversion would give
    // another strand.
    const uint strand = std::bit_cast<uint>(record.y);
    sg.primitiveIndex = strand;
    const uint params = std::bit_cast<uint>(record.x);
    const float q0 = compute::half_bits_to_float(static_cast<uint16_t>(params & 0xFFFFu));
    const float q1 = compute::half_bits_to_float(static_cast<uint16_t>(params >> 16u));
    // Two packed halves give the values at the segment's ends: with 0 and 1, a hit at uHit 0.25
    // yields 0.25.
    sg.barycentrics.y = q0 + uHit * (q1 - q0);
    sg.idHash = hash_instance_id(ci.idHash, strand);

    // Curve instances are never motion instances: the static transform.
    const compute::float4x4 m = AccelInstanceTransform(&resource, inst);
    const compute::float3x3 m3 = compute::make_float3x3(m);
    const float3 t = m[3].xyz();
    const float radiusScale = compute::length(m3[0]);

    const compute::BufferView<float4> points =
        bindless.buffer<float4>(CurveSlot(ci.dataIdx, CURVE_SLOT_CONTROL_POINTS));
    const CurveSegmentKind kind = SegmentKindOf(resource, ci.flags);
    const uint count = SegmentPointCount(kind);
    float4 c[4];
    for (uint k = 0; k < count; ++k) c[k] = points.read(u + k);
    if (timed && (ci.flags & CURVE_ATTRIBUTE_MOTION_KEYS) != 0u) {
        // The instance's user id is the distance, in points, to the second motion key in the same
        // buffer. Radii are blended along with positions.
        const uint keyOffset = AccelInstanceUserId(&resource, inst);
        for (uint k = 0; k < count; ++k) c[k] = compute::lerp(c[k], points.read(u + k + keyOffset), time);
    }
    // Blending comes first because both keys are in object space; the evaluator needs world space,
    // where hitPoint lies. The radius follows the length of the matrix's first column, so a scale
    // of 2 doubles it.
    for (uint k = 0; k < count; ++k) c[k] = float4{m3 * c[k].xyz() + t, c[k].w * radiusScale};

    const CurveEvaluator evaluator = CurveEvaluator::create(kind, c);
    const CurveEvaluation e = evaluator.evaluate(uHit, hitPoint);
    sg.tangent = e.tangent;
    sg.position = e.position;
    sg.geometricNormal = e.normal;
    sg.normal = e.normal;
    sg.barycentrics.x = CurveFibrePosition(sg.rayDirection, e.tangent, e.normal);
    sg.backFacing = false;
}

} // namespace orvane
