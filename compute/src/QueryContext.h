#pragma once
// What one trace or ray query hands to Embree's callbacks: the intersect
// context extended with the query's state. Embree passes the context pointer
// back to the filter and user-geometry callbacks, which cast it to this.

#include "EmbreeDevice.h"

#include <orvane/compute/RayQuery.h>

namespace orvane::compute::internal {

struct AccelState;

// Plain traces set only rtc and callbacks (null), any-hit traces the skip
// pair too; queries set every field. No default initializers: a trace fills the context per ray.
struct QueryContext {
    RTCIntersectContext rtc; // first, so that the Embree context is this object
    const QueryCallbacks *callbacks; // null for plain traces
    // The instance and primitive whose hits an any-hit trace passes over
    // (skip_instance miss_instance: none).
    uint skip_instance;
    uint skip_primitive;
    const AccelState *accel;
    Ray world_ray;
    float committed_t; // distance of the closest commit so far
    bool any;          // query_any: the first commit ends the traversal
    bool terminated;
    bool found;        // query_any: hit holds the commit
    CommittedHit hit;
};

// Embree callbacks of procedural primitives. Callback kind: run the query's
// procedural candidate callback; nothing for plain traces. Sphere and box
// kinds: commit the exact hit, in plain traces too.
void procedural_intersect(const RTCIntersectFunctionNArguments *args);
void procedural_occluded(const RTCOccludedFunctionNArguments *args);

} // namespace orvane::compute::internal
