#pragma once
// The first half of a bounce-loop iteration: finding the path's next surface
// event. Either the subsurface walker carries a pending subsurface entry to
// its exit point, or the current segment is traced against the scene, in a
// scene with media also walking them (their emission, light sampled at a
// scatter point, and a scatter that continues the path inside the medium).
// Both leave the next hit in the path state.

namespace orvane {

struct PathContext;
struct PathState;
enum class StepOutcome;

// Proceed with state.hit holding the next hit (a miss included), NextIteration
// after a volume scatter, EndPath when the walk leaves into nothing or a
// scatter passes the bounce limits.
// Without `kMedia` (a path shape without media, PathShape.h) no medium is
// walked.
template <bool kMedia = true>
StepOutcome TraceNextEvent(const PathContext &context, PathState &state);

// Its two halves, for kernels that run them apart. The walk of a pending
// subsurface entry: Proceed with state.hit at the exit (state.traced the
// exit ray), EndPath when it leaves into nothing.
StepOutcome WalkSubsurface(const PathContext &context, PathState &state);
// The trace of state.traced in a scene with media (context.volumeHandler
// set), walking them: Proceed with state.hit the next hit, NextIteration
// after a scatter that continues the path, EndPath after one that ends it.
StepOutcome TraceThroughMedia(const PathContext &context, PathState &state);

} // namespace orvane
