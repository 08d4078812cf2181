#pragma once
// The state behind a MotionInstance handle: its child geometry, the key
// frames being set and the key frames of its last build.

#include "GeometryState.h"

#include <orvane/compute/MotionInstance.h>

#include <memory>
#include <vector>

namespace orvane::compute::internal {

struct MotionState {
    std::shared_ptr<GeometryState> child;
    AccelMotionOption option;
    std::vector<MotionInstanceTransformSRT> pending_srt;
    std::vector<float4x4> pending_matrix;
    std::vector<bool> pending_set;
    // As of the last build; an accel copies them at its build.
    std::vector<MotionInstanceTransformSRT> srt;
    std::vector<float4x4> matrix;
    uint64_t generation = 0; // 0: never built
};

} // namespace orvane::compute::internal
