#pragma once
// The state behind an Accel handle: the instance list being edited, and the
// Embree scene with the instance data of the last build or update, which
// kernels read.

#include "GeometryState.h"
#include "MotionState.h"

#include <orvane/compute/Accel.h>

#include <memory>
#include <vector>

namespace orvane::compute::internal {

// One instance as the host edits it.
struct InstanceDesc {
    std::shared_ptr<GeometryState> geometry; // for a motion instance, its child
    std::shared_ptr<MotionState> motion;     // null for a static instance
    float4x4 transform = make_float4x4(1.0f);
    uint user_id = 0;
    uint8_t mask = 0xffu;
    bool opaque = true;
    bool dirty = true; // transform, mask, opacity or user id changed since the last build
};

// A geometry or motion instance that committed instances refer to, with what
// the last build took from it.
struct InstanceSource {
    std::shared_ptr<GeometryState> geometry;
    std::shared_ptr<MotionState> motion;
    RTCScene scene = nullptr;                // the geometry's scene as built in
    std::shared_ptr<const void> trace_data;  // kept alive with that scene
    uint64_t geometry_generation = 0;
    uint64_t motion_generation = 0;
    std::vector<MotionInstanceTransformSRT> srt; // key frames as built in
    std::vector<float4x4> matrix;
};

struct AccelState {
    explicit AccelState(const AccelOption &o) : option{o} {}
    ~AccelState();
    AccelState(const AccelState &) = delete;
    AccelState &operator=(const AccelState &) = delete;

    void build(AccelBuildRequest request);

    AccelOption option;
    std::vector<InstanceDesc> host;
    bool structure_dirty = true; // instances added, removed or replaced

    // ---- as of the last build or update (read by kernels) ----
    RTCScene scene = nullptr;
    std::vector<RTCGeometry> geometries; // Embree instance per committed instance
    std::vector<float4x4> transforms;
    std::vector<uint> user_ids;
    std::vector<uint8_t> masks;
    std::vector<uint8_t> opaque;
    std::vector<uint32_t> source_index;
    std::vector<InstanceSource> sources;
    bool any_non_opaque = false;

private:
    bool validate() const;
    bool full_build();
    bool update_in_place();
    void release_committed();
};

} // namespace orvane::compute::internal
