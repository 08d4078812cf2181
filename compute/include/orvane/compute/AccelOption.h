#pragma once
// Options shared by the acceleration structures: build hints, motion key
// frames, build requests, curve bases and the per-query trace options.

#include <orvane/compute/Vector.h>

#include <cstdint>

namespace orvane::compute {

enum class AccelUsageHint : uint32_t {
    FAST_TRACE = 0,  // best tree for tracing; slowest build
    FAST_BUILD = 1,  // quick build, slower traversal
    FAST_UPDATE = 2, // meant to be refitted often (implies allow_update)
};

// How the transform of a motion instance is given per key frame.
enum class AccelMotionMode : uint32_t { MATRIX = 0, SRT = 1 };

// Key frames of a geometry or motion instance, evenly spaced over
// [time_start, time_end] of the shutter interval [0, 1]. A count below 2 means
// no motion. Geometries hold their keys one after another in their buffers
// (all vertices of key 0, then all of key 1, ...).
struct AccelMotionOption {
    uint32_t keyframe_count = 0;
    float time_start = 0.0f;
    float time_end = 1.0f;
    AccelMotionMode mode = AccelMotionMode::MATRIX; // read by motion instances only
};

struct AccelOption {
    AccelUsageHint hint = AccelUsageHint::FAST_TRACE;
    bool allow_compaction = true; // kept for the record: trees are never compacted here
    bool allow_update = false;    // update() refits instead of rebuilding
    AccelMotionOption motion{};
    // Watertight triangles: a ray through an edge (or vertex) that triangles
    // share meets at least one of them; without it a ray can slip through
    // such an edge (rarely), at some cost of speed with it. Code that counts
    // a closed mesh's crossings (entered, left) needs it.
    bool watertight = false;
};

enum class AccelBuildRequest : uint32_t {
    PREFER_UPDATE = 0, // refit when only transforms, masks, opacity or user ids changed
    FORCE_BUILD = 1,
};

enum class CurveBasis : uint32_t {
    PIECEWISE_LINEAR = 0,
    CUBIC_BSPLINE = 1,
    CATMULL_ROM = 2,
    BEZIER = 3,
};
inline constexpr uint32_t curve_basis_count = 4u;

// Round tubes, or flat ribbons that always face the ray.
enum class CurveShape : uint32_t { ROUND = 0, FLAT = 1 };

// A set of curve bases: which curves a query intersects.
class CurveBasisSet {
public:
    constexpr CurveBasisSet() noexcept = default;
    static constexpr CurveBasisSet make_none() noexcept { return {}; }
    static constexpr CurveBasisSet make_all() noexcept { return CurveBasisSet{(1u << curve_basis_count) - 1u}; }
    constexpr CurveBasisSet &mark(CurveBasis b) noexcept { _bits |= bit(b); return *this; }
    constexpr CurveBasisSet &unmark(CurveBasis b) noexcept { _bits &= ~bit(b); return *this; }
    constexpr bool test(CurveBasis b) const noexcept { return (_bits & bit(b)) != 0u; }
    constexpr bool any() const noexcept { return _bits != 0u; }
    constexpr bool none() const noexcept { return _bits == 0u; }
    constexpr bool empty() const noexcept { return none(); }
    constexpr uint32_t bits() const noexcept { return _bits; }

private:
    constexpr explicit CurveBasisSet(uint32_t bits) noexcept : _bits{bits} {}
    static constexpr uint32_t bit(CurveBasis b) noexcept { return 1u << static_cast<uint32_t>(b); }
    uint32_t _bits = 0u;
};

// Per-query options: the curve bases to intersect (none by default, as in the
// kernel language) and the visibility mask. An instance is found only when its
// 8-bit visibility mask shares a bit with the query's mask.
struct AccelTraceOptions {
    CurveBasisSet curve_bases = CurveBasisSet::make_none();
    uint32_t visibility_mask = 0xffu;
};

// One key frame of a motion instance as scale, rotation and translation:
// world = T * R * S, where S is the upper-triangular matrix
// [scale.x shear.x shear.y pivot.x; 0 scale.y shear.z pivot.y; 0 0 scale.z pivot.z],
// R the unit quaternion (x, y, z, w; w the scalar part) and T the translation.
// Between keys, scale, shear, pivot and translation blend linearly and the
// rotation spherically.
struct MotionInstanceTransformSRT {
    float pivot[3];
    float quaternion[4];
    float scale[3];
    float shear[3];
    float translation[3];
};
static_assert(sizeof(MotionInstanceTransformSRT) == 64);

} // namespace orvane::compute
