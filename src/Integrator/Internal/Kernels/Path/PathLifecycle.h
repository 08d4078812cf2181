#pragma once
// The two ends of a camera path, shared by every integrator that runs the
// path steps: the start (camera sample, pixel filter, near-plane start, the
// splats along the camera ray, the hair continuation, the start of the
// components' per-path records) and the end (the splats no surface hid,
// pixel alpha or background, the pixel weight, "beauty" and the per-path
// hooks). The profiler's per-thread start is the caller's: the mega-kernel
// runs it before the convergence test. The mega-kernel runs both in one
// thread; the wavefront stages run them in different kernels on a path
// state kept per path slot, the components' records with it.

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Vector.h>

namespace orvane {

struct KernelCamera;
struct PathContext;
struct PathState;

// True when adaptive sampling has marked the pixel converged: no path starts.
bool PixelConverged(const PathContext &context, const compute::Buffer<int32_t> *convergenceMask,
                    compute::uint pixelIndex);

// The path of `pixel` for the pass `frame` = (pass index, seed pair, target),
// ready for its first trace (or already ended by the hair pre-pass: alive
// false).
PathState BeginPath(const PathContext &context, compute::uint4 frame, const KernelCamera &camera,
                    compute::uint2 pixel, compute::uint2 resolution);

// Records what the ended path leaves in its pixel; called exactly once per
// started path.
void FinishPath(const PathContext &context, PathState &state, const KernelCamera &camera);

} // namespace orvane
