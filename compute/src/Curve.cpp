/*
 * Supplies the curve primitives for the common build in GeometryState. A CurveState keeps raw
 * views of the control points and segment indices, and their contents are read when a build runs,
 * not at construction. validate() checks both views first, because create() and refill() copy from
 * them without further tests. A full build copies points and indices into Embree buffers, while a
 * refit copies the points alone. Curve is a thin handle that reads its properties back from this
 * state.
 */
#include "GeometryState.h"

#include <orvane/compute/Curve.h>
#include <orvane/compute/Log.h>

#include <cmath>
#include <cstring>
#include <string>

namespace orvane::compute {

namespace {

// Bezier is also the fallback after the switch, so an unknown basis would end up there; validate()
// rejects such values before create() runs.
RTCGeometryType embree_type(CurveBasis basis, CurveShape shape) {
    const bool flat = shape == CurveShape::FLAT;
    switch (basis) {
    case CurveBasis::PIECEWISE_LINEAR: return flat ? RTC_GEOMETRY_TYPE_FLAT_LINEAR_CURVE : RTC_GEOMETRY_TYPE_ROUND_LINEAR_CURVE;
    case CurveBasis::CUBIC_BSPLINE: return flat ? RTC_GEOMETRY_TYPE_FLAT_BSPLINE_CURVE : RTC_GEOMETRY_TYPE_ROUND_BSPLINE_CURVE;
    case CurveBasis::CATMULL_ROM: return flat ? RTC_GEOMETRY_TYPE_FLAT_CATMULL_ROM_CURVE : RTC_GEOMETRY_TYPE_ROUND_CATMULL_ROM_CURVE;
    case CurveBasis::BEZIER: break;
    }
    return flat ? RTC_GEOMETRY_TYPE_FLAT_BEZIER_CURVE : RTC_GEOMETRY_TYPE_ROUND_BEZIER_CURVE;
}

struct CurveState final : internal::GeometryState {
    CurveBasis basis;
    CurveShape shape;
    internal::RawView points, segments;
    // The points of all key frames lie one after another in the view. With 12 points and 3 key
    // frames this is 4, and segment indices count within those 4.
    size_t point_count = 0; // per key frame

    // The division may drop a remainder, which validate() reports later. A basis of value 2 gets
    // the mask 1 << 10, and an unknown one gets 0, which also avoids an oversized shift.
    CurveState(CurveBasis b, internal::RawView p, internal::RawView s, const AccelOption &o, CurveShape sh)
        : GeometryState{internal::GeometryKind::curve, o, "curve"}, basis{b}, shape{sh}, points{p}, segments{s} {
        primitive_count = s.count;
        point_count = p.count / keyframe_count();
        // Queries choose curve bases through the bits above the 8 visibility bits.
        embree_mask = static_cast<uint32_t>(b) < curve_basis_count ? 1u << (8u + static_cast<uint32_t>(b)) : 0u;
    }

    // Control points a segment uses after its first.
    uint degree() const noexcept { return basis == CurveBasis::PIECEWISE_LINEAR ? 1u : 3u; }

    bool validate() const override {
        // Comes first because degree() treats every basis but the linear one as cubic, and the
        // segment test below depends on it.
        if (static_cast<uint32_t>(basis) >= curve_basis_count || static_cast<uint32_t>(shape) > 1u) {
            log(LogLevel::error, describe() + ": unknown basis " + std::to_string(static_cast<uint32_t>(basis)) +
                                     " or shape " + std::to_string(static_cast<uint32_t>(shape)));
            return false;
        }
        const uint keys = keyframe_count();
        if (points.count % keys != 0) {
            log(LogLevel::error, describe() + ": " + std::to_string(points.count) +
                                     " control points do not divide into " + std::to_string(keys) + " key frames");
            return false;
        }
        // Each point is read as four floats and each segment as one uint, so a smaller stride
        // would make the last read run past its view. Empty views pass whatever their stride.
        if ((points.count && points.stride < 4 * sizeof(float)) || (segments.count && segments.stride < sizeof(uint))) {
            log(LogLevel::error, describe() + ": element strides too small (control points " +
                                     std::to_string(points.stride) + ", segments " + std::to_string(segments.stride) + ")");
            return false;
        }
        if ((points.count && !points.data) || (segments.count && !segments.data)) {
            log(LogLevel::error, describe() + ": buffer without storage");
            return false;
        }
        for (size_t i = 0; i < segments.count; ++i) {
            uint first;
            // memcpy is used since the stride need not keep the elements aligned.
            std::memcpy(&first, segments.data + i * segments.stride, sizeof(uint));
            // The last point used is first + degree(). With 4 points a cubic segment may start at
            // 0 (0 + 3 < 4) but not at 1. Widening to size_t first keeps a huge index from
            // wrapping round to a small one.
            if (size_t{first} + degree() >= point_count) {
                log(LogLevel::error, describe() + ": segment " + std::to_string(i) + " starts at control point " +
                                         std::to_string(first) + " but needs " + std::to_string(degree() + 1) +
                                         " of " + std::to_string(point_count));
                return false;
            }
        }
        for (size_t i = 0; i < points.count; ++i) {
            float p[4];
            std::memcpy(p, points.data + i * points.stride, sizeof(p));
            // The negated comparison also catches NaN, which fails every ordered test; isfinite()
            // then rejects infinity. This covers the points of all key frames, whether or not a
            // segment uses them.
            if (!(p[3] >= 0.0f) || !std::isfinite(p[3])) {
                log(LogLevel::error, describe() + ": control point " + std::to_string(i) + " has radius " +
                                         std::to_string(p[3]));
                return false;
            }
        }
        return true;
    }

    // Copies each key frame into its own vertex buffer slot, packing the points to 16 bytes. With
    // fresh set the buffers are allocated; otherwise the existing ones are overwritten, so their
    // size must still match point_count.
    void fill_points(RTCGeometry g, bool fresh) {
        for (uint key = 0; key < keyframe_count(); ++key) {
            auto *dst = static_cast<float *>(
                fresh ? rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, key, RTC_FORMAT_FLOAT4, 4 * sizeof(float),
                                                point_count)
                      : rtcGetGeometryBufferData(g, RTC_BUFFER_TYPE_VERTEX, key));
            // Embree records an error when it returns no buffer, and build() picks that up after
            // the commit.
            if (!dst) return;
            // Key frame 1 of 5 points with a 16-byte stride starts at byte 80.
            const std::byte *src = points.data + key * point_count * points.stride;
            for (size_t i = 0; i < point_count; ++i) std::memcpy(dst + 4 * i, src + i * points.stride, 4 * sizeof(float));
            // Embree must be told that a buffer changed, or the next commit would not take the new
            // points into account.
            if (!fresh) rtcUpdateGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, key);
        }
    }

    RTCGeometry create(std::shared_ptr<const void> &) override {
        if (segments.count == 0) return nullptr;
        RTCGeometry g = rtcNewGeometry(internal::embree_device(), embree_type(basis, shape));
        // Must precede fill_points(), because Embree accepts a vertex buffer slot only below the
        // time step count.
        rtcSetGeometryTimeStepCount(g, keyframe_count());
        fill_points(g, true);
        auto *idx = static_cast<uint *>(
            rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT, sizeof(uint), segments.count));
        if (idx)
            for (size_t i = 0; i < segments.count; ++i)
                std::memcpy(idx + i, segments.data + i * segments.stride, sizeof(uint));
        return g;
    }

    // The index buffer stays as create() filled it, so changed segments need a full build to take
    // effect.
    void refill(RTCGeometry g) override { fill_points(g, false); }
};

} // namespace

Curve::Curve(CurveBasis basis, internal::RawView control_points, internal::RawView segments, const AccelOption &option,
             CurveShape shape)
    : BottomLevel{std::make_shared<CurveState>(basis, control_points, segments, option, shape)} {}

// The accessors return fixed defaults for an empty handle. Their static_cast relies on the
// constructor above having stored a CurveState.
CurveBasis Curve::basis() const noexcept {
    return _state ? static_cast<const CurveState &>(*_state).basis : CurveBasis::PIECEWISE_LINEAR;
}
CurveShape Curve::shape() const noexcept {
    return _state ? static_cast<const CurveState &>(*_state).shape : CurveShape::ROUND;
}
// Counts the points of one key frame, not of the whole buffer.
size_t Curve::control_point_count() const noexcept {
    return _state ? static_cast<const CurveState &>(*_state).point_count : 0;
}

} // namespace orvane::compute
