#pragma once
// Rays and hit records of the acceleration-structure queries.
//
// A ray is 32 bytes: origin and t_min, then direction and t_max, packed
// floats so that a buffer of rays has no padding. Its points are
// origin + direction * t for t in [t_min, t_max]; the direction need not be of
// unit length, and hit distances are in units of it.
//
// Hit records follow the kernel language's conventions:
// - inst 0xFFFFFFFF marks a miss;
// - bary holds the barycentric coordinates (b1, b2) of a triangle hit, in the
//   instance's object space: the hit point is (1 - b1 - b2) p0 + b1 p1 + b2 p2;
// - a curve hit is a surface hit whose second coordinate is negative:
//   bary = (u, -1), u the parameter along the hit segment;
// - committed_ray_t is the ray parameter of the hit, which an instance
//   transform does not change (the direction is transformed unnormalized).

#include <orvane/compute/Math.h>

#include <limits>

namespace orvane::compute {

struct Ray {
    float compressed_origin[3];
    float compressed_t_min;
    float compressed_direction[3];
    float compressed_t_max;
};
static_assert(sizeof(Ray) == 32 && alignof(Ray) == 4);

// The default interval is [0, the largest finite float]: finite, so that the
// distance of a miss stays usable in arithmetic.
inline Ray make_ray(float3 origin, float3 direction, float t_min = 0.0f,
                    float t_max = std::numeric_limits<float>::max()) noexcept {
    return Ray{{origin.x, origin.y, origin.z}, t_min, {direction.x, direction.y, direction.z}, t_max};
}
inline float3 ray_origin(const Ray &r) noexcept {
    return {r.compressed_origin[0], r.compressed_origin[1], r.compressed_origin[2]};
}
inline float3 ray_direction(const Ray &r) noexcept {
    return {r.compressed_direction[0], r.compressed_direction[1], r.compressed_direction[2]};
}
inline float ray_t_min(const Ray &r) noexcept { return r.compressed_t_min; }
inline float ray_t_max(const Ray &r) noexcept { return r.compressed_t_max; }
inline void ray_set_origin(Ray &r, float3 o) noexcept {
    r.compressed_origin[0] = o.x;
    r.compressed_origin[1] = o.y;
    r.compressed_origin[2] = o.z;
}
inline void ray_set_direction(Ray &r, float3 d) noexcept {
    r.compressed_direction[0] = d.x;
    r.compressed_direction[1] = d.y;
    r.compressed_direction[2] = d.z;
}
inline void ray_set_t_min(Ray &r, float t) noexcept { r.compressed_t_min = t; }
inline void ray_set_t_max(Ray &r, float t) noexcept { r.compressed_t_max = t; }

// Moves a hit point off its surface along the geometric normal n by a few
// units in the last place, scaled to the point's magnitude, so that a ray
// leaving the surface does not find it again (Wächter and Binder, "A Fast and
// Robust Method for Avoiding Self-Intersection", Ray Tracing Gems, ch. 6).
inline float3 offset_ray_origin(float3 p, float3 n) noexcept {
    constexpr float origin = 1.0f / 32.0f;
    constexpr float float_scale = 1.0f / 65536.0f;
    constexpr float int_scale = 256.0f;
    const int3 of_i{static_cast<int>(int_scale * n.x), static_cast<int>(int_scale * n.y),
                    static_cast<int>(int_scale * n.z)};
    auto nudge = [](float v, int o) {
        return as<float>(as<int>(v) + (v < 0.0f ? -o : o));
    };
    const float3 p_i{nudge(p.x, of_i.x), nudge(p.y, of_i.y), nudge(p.z, of_i.z)};
    return {std::abs(p.x) < origin ? p.x + float_scale * n.x : p_i.x,
            std::abs(p.y) < origin ? p.y + float_scale * n.y : p_i.y,
            std::abs(p.z) < origin ? p.z + float_scale * n.z : p_i.z};
}

// Values of CommittedHit::hit_type.
struct HitType {
    static constexpr uint miss = 0u;
    static constexpr uint surface = 1u;    // a triangle or a curve
    static constexpr uint procedural = 2u; // a procedural primitive (callback commit, sphere or box)
};

inline constexpr uint miss_instance = 0xFFFFFFFFu;

// The hit of a closest-hit query or of a surface candidate (triangle or curve).
struct SurfaceHit {
    uint inst;
    uint prim;
    float2 bary;
    float committed_ray_t;

    bool miss() const noexcept { return inst == miss_instance; }
    bool is_curve() const noexcept { return !miss() && bary.y < 0.0f; }
    bool is_triangle() const noexcept { return !miss() && bary.y >= 0.0f; }
    float curve_parameter() const noexcept { return bary.x; }
    float3 triangle_barycentric_coord() const noexcept { return {1.0f - bary.x - bary.y, bary.x, bary.y}; }
    template <typename T>
    T interpolate(const T &a, const T &b, const T &c) const noexcept {
        return a * (1.0f - bary.x - bary.y) + b * bary.x + c * bary.y;
    }
};
using TriangleHit = SurfaceHit;
static_assert(sizeof(SurfaceHit) == 24);

// The hit of a procedural candidate: which box of which instance.
struct ProceduralHit {
    uint inst;
    uint prim;
};

// The result of a query: a surface hit, a procedural hit or a miss.
struct CommittedHit {
    uint inst;
    uint prim;
    float2 bary;
    uint hit_type;
    float committed_ray_t;

    bool miss() const noexcept { return hit_type == HitType::miss; }
    bool is_procedural() const noexcept { return hit_type == HitType::procedural; }
    bool is_curve() const noexcept { return hit_type == HitType::surface && bary.y < 0.0f; }
    bool is_triangle() const noexcept { return hit_type == HitType::surface && bary.y >= 0.0f; }
    float curve_parameter() const noexcept { return bary.x; }
    float3 triangle_barycentric_coord() const noexcept { return {1.0f - bary.x - bary.y, bary.x, bary.y}; }
    template <typename T>
    T interpolate(const T &a, const T &b, const T &c) const noexcept {
        return a * (1.0f - bary.x - bary.y) + b * bary.x + c * bary.y;
    }
};
static_assert(sizeof(CommittedHit) == 24);

inline CommittedHit make_committed_hit(const SurfaceHit &h) noexcept {
    return CommittedHit{h.inst, h.prim, h.bary, h.miss() ? HitType::miss : HitType::surface, h.committed_ray_t};
}

} // namespace orvane::compute
