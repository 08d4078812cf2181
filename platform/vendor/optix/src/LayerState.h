#pragma once
// The test-visible state of the OptiX layer: injected failures and counters.

#include <optix/Optix.h>

#include <atomic>

namespace optix_layer {

// The failure a test asked the named call to return, or OPTIX_SUCCESS. Also
// counts the call as one made through the table.
OptixResult EnterCall(const char *name);
// The failure a test asked the library or its entry to show.
OptixResult LoadFailure();
void CountLoadAttempt();
extern std::atomic<int> liveDenoisers;

} // namespace optix_layer
