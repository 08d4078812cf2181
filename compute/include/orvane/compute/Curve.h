#pragma once
// Curves for acceleration structures: tubes (or ribbons) swept along
// piecewise-linear, cubic B-spline, Catmull-Rom or Bézier segments.
//
// Control points are float4: x, y, z position and w the radius there (a
// radius, not a width). Each segment is given by the index of its first
// control point; it uses that point and the next one (linear) or the next
// three (cubic). With motion the control-point buffer holds every key frame
// one after another, all of key 0 first; segments index one key.
//
// A curve hit reports bary = (u, -1): u the parameter along the segment.

#include <orvane/compute/BottomLevel.h>

namespace orvane::compute {

class Curve : public BottomLevel {
public:
    Curve() = default;

    template <typename PB, typename SB>
    Curve(CurveBasis basis, const PB &control_points, const SB &segments, const AccelOption &option = {},
          CurveShape shape = CurveShape::ROUND)
        : Curve{basis, internal::raw_view(control_points), internal::raw_view(segments), option, shape} {
        static_assert(sizeof(internal::buffer_element_t<PB>) >= 4 * sizeof(float), "control points are float4");
        static_assert(sizeof(internal::buffer_element_t<SB>) >= sizeof(uint), "segments are 32-bit indices");
    }

    Curve(CurveBasis basis, internal::RawView control_points, internal::RawView segments, const AccelOption &option,
          CurveShape shape);

    CurveBasis basis() const noexcept;
    CurveShape shape() const noexcept;
    size_t control_point_count() const noexcept; // of one key frame
    size_t segment_count() const noexcept { return primitive_count(); }
};

} // namespace orvane::compute
