#pragma once
// The state behind a BottomLevel handle: the Embree scene that holds the one
// geometry, the source buffers it is built from, and the build logic that all
// geometry kinds share (validate, build into a new scene and swap on success,
// or refit in place).

#include "EmbreeDevice.h"

#include <orvane/compute/BottomLevel.h>

#include <memory>
#include <string>

namespace orvane::compute::internal {

// Also the Embree geometry id inside the bottom-level scene, so that a hit
// tells its kind without a table lookup.
enum class GeometryKind : uint32_t { triangle = 0, curve = 1, procedural = 2 };

struct GeometryState {
    GeometryState(GeometryKind kind, const AccelOption &option, const char *what);
    virtual ~GeometryState();
    GeometryState(const GeometryState &) = delete;
    GeometryState &operator=(const GeometryState &) = delete;

    void build(AccelBuildRequest request);
    uint keyframe_count() const noexcept { return option.motion.keyframe_count >= 2 ? option.motion.keyframe_count : 1u; }
    bool updatable() const noexcept {
        return option.allow_update || option.hint == AccelUsageHint::FAST_UPDATE;
    }

    const GeometryKind kind;
    AccelOption option;
    const char *what; // "mesh", "curve", "procedural primitive": for messages
    size_t primitive_count = 0; // per key frame
    // Embree mask of the geometry: all bits, or the bit of a curve's basis.
    uint32_t embree_mask = 0xffffffffu;

    // The last successful build; null before the first.
    RTCScene scene = nullptr;
    RTCGeometry geometry = nullptr;
    // Data the built scene reads at trace time; accels keep it alive with the scene.
    std::shared_ptr<const void> trace_data;
    // Counts successful builds and refits, so accels notice new builds.
    uint64_t generation = 0;

protected:
    // Checks the source buffers; logs what is wrong and returns false.
    virtual bool validate() const = 0;
    // A new, filled, uncommitted geometry (null when there are no primitives),
    // and the trace-time data it uses.
    virtual RTCGeometry create(std::shared_ptr<const void> &data) = 0;
    // Copies the source buffers into the existing geometry's buffers.
    virtual void refill(RTCGeometry geometry) = 0;
    // "mesh of 12 triangles": names the object in messages.
    std::string describe() const;
};

// Buffer flags and quality for a geometry of this option.
RTCBuildQuality geometry_build_quality(const AccelOption &option) noexcept;
RTCBuildQuality scene_build_quality(const AccelOption &option) noexcept;
RTCSceneFlags scene_flags(const AccelOption &option) noexcept;

} // namespace orvane::compute::internal
