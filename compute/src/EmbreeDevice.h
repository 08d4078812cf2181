#pragma once
// The process-wide Embree device of the layer, created on first use. Embree's
// errors go to the layer's log; operations check for them afterwards.

#include <embree3/rtcore.h>

#include <string_view>

namespace orvane::compute::internal {

RTCDevice embree_device();

// Clears the calling thread's pending Embree error.
void embree_clear_error();
// True when no Embree error happened on this thread since the last check;
// otherwise logs "<what>: <error>" and returns false.
bool embree_check(std::string_view what);

} // namespace orvane::compute::internal
