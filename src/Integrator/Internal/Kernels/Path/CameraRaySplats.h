#pragma once
// The Gaussian-splat objects along the camera ray of a mega-kernel path:
// their radiance is gathered once at the start of the path, kept while the
// first opaque surface decides whether it lies in front of them (the alpha
// step), and recorded after the bounce loop.
//
// Several objects (in name order) are summed, and their distance is the
// nearest that any of them reports: one radiance and one distance per path,
// which is all the alpha step can compare against one surface.

#include "Integrator/Internal/GaussianSplattingIntegrator/GaussianSplatObjectSet.h"

#include <memory>

namespace orvane {

class DeviceResource;
struct PathContext;
struct PathState;

class CameraRaySplats {
public:
    explicit CameraRaySplats(const DeviceResource *resource) : set{resource} {}

    // Null when the resource lists no splat object: nothing is recorded then.
    static std::shared_ptr<const CameraRaySplats> Create(const DeviceResource *resource);

    // Sets splatRadiance and splatOut from the ray record (the camera ray).
    void Evaluate(PathState &state) const;
    // The splats' radiance along a camera ray; `distance` becomes the
    // nearest distance any object reports (the search distance, 1e10, when
    // no splat lies along the ray).
    compute::float3 Along(const compute::float3 &origin, const compute::float3 &direction, float &distance) const;
    // Whether splats at `distance` (from Along) hide what the camera ray
    // meets at `tHit` (at or beyond 1e10 for a ray that leaves the scene).
    static bool Hide(float distance, float tHit);

private:
    GaussianSplatObjectSet set;
};

// On a camera ray that leaves the scene: whether splats lie along it. They
// then hide what lies behind them (the dome), as the alpha step has them
// hide a surface behind them.
bool SplatsHideTheMiss(const PathState &state);

// After the bounce loop: adds the splat radiance that no surface hid, with
// the path's throughput, as emission. Skips a radiance that is nowhere
// positive or holds a NaN.
void RecordCameraRaySplats(const PathContext &context, PathState &state);

} // namespace orvane
