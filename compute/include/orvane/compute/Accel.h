#pragma once
// Top-level acceleration structures: a list of instances of meshes, curves,
// procedural primitives and motion instances, each with an object-to-world
// transform, an 8-bit visibility mask, an opacity flag and a user id.
//
// Host side: emplace_back, set, pop_back and the *_on_update setters edit the
// list; the edits take effect when a build or update command runs. build()
// makes the instance structure anew; update() applies transform, mask,
// opacity and user-id changes (and new builds of the instanced geometries) in
// place, and falls back to a build when instances were added, removed or
// replaced. Neither rebuilds the geometries' own structures.
//
// Kernel side (any number of threads at once, nothing allocated per call):
// closest-hit and any-hit traces, their motion-blur forms with a ray time in
// [0, 1], ray queries with candidate callbacks (RayQuery.h), and reads of the
// instances as of the last build or update. A ray finds an instance when
// (instance mask & ray mask) != 0. Hit instance ids are positions in the list.
//
// Traces taking only a mask intersect curves of every basis; traces taking
// AccelTraceOptions intersect only the bases it lists (none by default).
// Closest-hit and any-hit traces commit every triangle and curve hit whatever
// the instance's opacity, and every hit of sphere- and box-kind procedural
// primitives (ProceduralPrimitive.h); they never report boxes of the callback
// kind. Opacity and callback-kind boxes matter to ray queries only.
//
// Handles are copies of one shared state. A kernel takes the accel as a
// `const Accel &` parameter (or captures it): a by-value parameter copies the
// handle, an atomic reference count, for every thread, which contends across
// cores and costs more than the trace.

#include <orvane/compute/AccelOption.h>
#include <orvane/compute/BottomLevel.h>
#include <orvane/compute/Command.h>
#include <orvane/compute/Math.h>
#include <orvane/compute/MotionInstance.h>
#include <orvane/compute/Ray.h>
#include <orvane/compute/RayQuery.h>

#include <memory>
#include <type_traits>

namespace orvane::compute {

namespace internal {
struct AccelState;
// The ray mask handed to the traversal: the visibility mask in the low 8 bits,
// the curve bases to intersect above them.
constexpr uint encode_ray_mask(uint visibility_mask, CurveBasisSet bases) noexcept {
    return (visibility_mask & 0xffu) | (bases.bits() << 8u);
}
constexpr uint encode_ray_mask(uint visibility_mask) noexcept {
    return encode_ray_mask(visibility_mask, CurveBasisSet::make_all());
}
} // namespace internal

class Accel {
public:
    // At most this many instances per accel (a 24-bit instance index).
    static constexpr size_t max_instance_count = size_t{1} << 24u;

    Accel();
    explicit Accel(const AccelOption &option);

    // ---- host side --------------------------------------------------------------
    void emplace_back(const BottomLevel &geometry, const float4x4 &transform = make_float4x4(1.0f),
                      uint8_t visibility_mask = 0xffu, bool opaque = true, uint user_id = 0u);
    void emplace_back(const MotionInstance &instance, const float4x4 &transform = make_float4x4(1.0f),
                      uint8_t visibility_mask = 0xffu, bool opaque = true, uint user_id = 0u);
    void set(size_t index, const BottomLevel &geometry, const float4x4 &transform = make_float4x4(1.0f),
             uint8_t visibility_mask = 0xffu, bool opaque = true, uint user_id = 0u);
    void set(size_t index, const MotionInstance &instance, const float4x4 &transform = make_float4x4(1.0f),
             uint8_t visibility_mask = 0xffu, bool opaque = true, uint user_id = 0u);
    void pop_back();
    void set_transform_on_update(size_t index, const float4x4 &transform);
    void set_visibility_on_update(size_t index, uint8_t visibility_mask);
    void set_opaque_on_update(size_t index, bool opaque);
    void set_instance_user_id_on_update(size_t index, uint user_id);

    // Instances in the list, including edits not yet built.
    size_t size() const noexcept;
    const AccelOption &option() const noexcept;

    Command build(AccelBuildRequest request = AccelBuildRequest::FORCE_BUILD) const;
    Command update() const { return build(AccelBuildRequest::PREFER_UPDATE); }

    // The Embree scene of the last build (RTCScene), for benchmarks and interop.
    void *native_handle() const noexcept;
    explicit operator bool() const noexcept { return static_cast<bool>(_state); }

    // ---- kernel side: traces ------------------------------------------------------
    template <typename M = uint, std::enable_if_t<std::is_integral_v<M>, int> = 0>
    CommittedHit trace_closest(const Ray &ray, M mask = 0xffu) const noexcept {
        return closest(ray, 0.0f, internal::encode_ray_mask(static_cast<uint>(mask)));
    }
    CommittedHit trace_closest(const Ray &ray, float time, uint mask = 0xffu) const noexcept {
        return closest(ray, time, internal::encode_ray_mask(mask));
    }
    CommittedHit trace_closest(const Ray &ray, const AccelTraceOptions &options) const noexcept {
        return closest(ray, 0.0f, internal::encode_ray_mask(options.visibility_mask, options.curve_bases));
    }
    CommittedHit trace_closest(const Ray &ray, float time, const AccelTraceOptions &options) const noexcept {
        return closest(ray, time, internal::encode_ray_mask(options.visibility_mask, options.curve_bases));
    }
    template <typename M = uint, std::enable_if_t<std::is_integral_v<M>, int> = 0>
    bool trace_any(const Ray &ray, M mask = 0xffu) const noexcept {
        return any(ray, 0.0f, internal::encode_ray_mask(static_cast<uint>(mask)));
    }
    bool trace_any(const Ray &ray, float time, uint mask = 0xffu) const noexcept {
        return any(ray, time, internal::encode_ray_mask(mask));
    }
    bool trace_any(const Ray &ray, const AccelTraceOptions &options) const noexcept {
        return any(ray, 0.0f, internal::encode_ray_mask(options.visibility_mask, options.curve_bases));
    }
    bool trace_any(const Ray &ray, float time, const AccelTraceOptions &options) const noexcept {
        return any(ray, time, internal::encode_ray_mask(options.visibility_mask, options.curve_bases));
    }

    // Any-hit traces that pass over one primitive of one instance of this
    // accel (the surface a ray leaves): hits of primitive `skip_primitive` of
    // instance `skip_instance` count as none, every other hit as in
    // trace_any. One traversal, however often the ray meets the skipped one.
    bool trace_any(const Ray &ray, const AccelTraceOptions &options, uint skip_instance,
                   uint skip_primitive) const noexcept {
        return any(ray, 0.0f, internal::encode_ray_mask(options.visibility_mask, options.curve_bases),
                   skip_instance, skip_primitive);
    }
    bool trace_any(const Ray &ray, float time, const AccelTraceOptions &options, uint skip_instance,
                   uint skip_primitive) const noexcept {
        return any(ray, time, internal::encode_ray_mask(options.visibility_mask, options.curve_bases),
                   skip_instance, skip_primitive);
    }

    // The kernel language's names: a SurfaceHit (inst 0xFFFFFFFF and
    // committed_ray_t = t_max on a miss), and the any-hit test.
    SurfaceHit intersect(const Ray &ray, const AccelTraceOptions &options = {}) const noexcept {
        return surface(trace_closest(ray, options));
    }
    SurfaceHit intersect_motion(const Ray &ray, float time, const AccelTraceOptions &options = {}) const noexcept {
        return surface(trace_closest(ray, time, options));
    }
    bool intersect_any(const Ray &ray, const AccelTraceOptions &options = {}) const noexcept {
        return trace_any(ray, options);
    }
    bool intersect_any_motion(const Ray &ray, float time, const AccelTraceOptions &options = {}) const noexcept {
        return trace_any(ray, time, options);
    }

    // ---- kernel side: ray queries ----------------------------------------------------
    template <typename M = uint, std::enable_if_t<std::is_integral_v<M>, int> = 0>
    RayQueryAll query_all(const Ray &ray, M mask = 0xffu) const noexcept {
        return {*this, ray, 0.0f, internal::encode_ray_mask(static_cast<uint>(mask))};
    }
    RayQueryAll query_all(const Ray &ray, float time, uint mask = 0xffu) const noexcept {
        return {*this, ray, time, internal::encode_ray_mask(mask)};
    }
    RayQueryAll query_all(const Ray &ray, const AccelTraceOptions &options) const noexcept {
        return {*this, ray, 0.0f, internal::encode_ray_mask(options.visibility_mask, options.curve_bases)};
    }
    RayQueryAll query_all(const Ray &ray, float time, const AccelTraceOptions &options) const noexcept {
        return {*this, ray, time, internal::encode_ray_mask(options.visibility_mask, options.curve_bases)};
    }
    template <typename M = uint, std::enable_if_t<std::is_integral_v<M>, int> = 0>
    RayQueryAny query_any(const Ray &ray, M mask = 0xffu) const noexcept {
        return {*this, ray, 0.0f, internal::encode_ray_mask(static_cast<uint>(mask))};
    }
    RayQueryAny query_any(const Ray &ray, float time, uint mask = 0xffu) const noexcept {
        return {*this, ray, time, internal::encode_ray_mask(mask)};
    }
    RayQueryAny query_any(const Ray &ray, const AccelTraceOptions &options) const noexcept {
        return {*this, ray, 0.0f, internal::encode_ray_mask(options.visibility_mask, options.curve_bases)};
    }
    RayQueryAny query_any(const Ray &ray, float time, const AccelTraceOptions &options) const noexcept {
        return {*this, ray, time, internal::encode_ray_mask(options.visibility_mask, options.curve_bases)};
    }

    // ---- kernel side: instances as of the last build or update -------------------------
    // Out-of-range indices read the identity, 0 or an all-zero key frame.
    uint instance_count() const noexcept;
    float4x4 instance_transform(uint index) const noexcept;
    uint instance_user_id(uint index) const noexcept;
    uint instance_visibility_mask(uint index) const noexcept;
    bool instance_opaque(uint index) const noexcept;
    // Key frames of a motion instance (zero records for other instances or keys).
    MotionInstanceTransformSRT instance_motion_srt(uint index, uint key) const noexcept;
    float4x4 instance_motion_matrix(uint index, uint key) const noexcept;

private:
    friend CommittedHit internal::run_ray_query(const Accel &, const Ray &, float, uint, bool,
                                              const internal::QueryCallbacks &) noexcept;
    CommittedHit closest(const Ray &ray, float time, uint ray_mask) const noexcept;
    bool any(const Ray &ray, float time, uint ray_mask) const noexcept;
    bool any(const Ray &ray, float time, uint ray_mask, uint skip_instance, uint skip_primitive) const noexcept;
    static SurfaceHit surface(const CommittedHit &h) noexcept {
        return SurfaceHit{h.inst, h.prim, h.bary, h.committed_ray_t};
    }
    std::shared_ptr<internal::AccelState> _state;
};

} // namespace orvane::compute
