/*
 * Gathers the radiance and nearest distance of the splat objects along a camera ray and later adds
 * that radiance to the path. Evaluate leaves both in the path state, where the alpha step may zero
 * the radiance in between; RecordCameraRaySplats then adds what is left.
 */
#include "Integrator/Internal/Kernels/Path/CameraRaySplats.h"

#include "Integrator/Internal/Kernels/Path/PathContext.h"
#include "Integrator/Internal/BSDF/SurfaceSample.h"
#include "Integrator/Internal/Kernels/Path/PathState.h"
#include "Internal/Records/DeviceResource.h"

#include <algorithm>
#include <cmath>

namespace orvane {

using namespace compute;

namespace {
// The search distance along the camera ray.
constexpr float kSplatSearch = 1e10f;
} // namespace

std::shared_ptr<const CameraRaySplats> CameraRaySplats::Create(const DeviceResource *resource) {
    if (resource == nullptr || resource->geometry.splatAccels.empty()) return nullptr;
    return std::make_shared<CameraRaySplats>(resource);
}

float3 CameraRaySplats::Along(const float3 &origin, const float3 &direction, float &distance) const {
    float3 radiance{0.0f};
    float nearest = kSplatSearch;
    for (const GaussianSplattingIntegrator &object : set.Objects()) {
        // Starts again at the full search distance for each object, so a distance reported by one
        // does not carry over into the next.
        float d = kSplatSearch;
        radiance = radiance + object.Radiance(origin, direction, d, d, true);
        nearest = std::min(nearest, d);
    }
    distance = nearest;
    return radiance;
}

void CameraRaySplats::Evaluate(PathState &state) const {
    state.splatRadiance = Along(state.ray.origin, state.ray.direction, state.splatOut);
}

// The first test rejects the "no splat" distance: with 1e10 and an infinite tHit the second test
// alone would report hidden.
bool CameraRaySplats::Hide(float distance, float tHit) { return distance < kSplatSearch && distance < tHit; }

bool SplatsHideTheMiss(const PathState &state) { return CameraRaySplats::Hide(state.splatOut, kSplatSearch); }

void RecordCameraRaySplats(const PathContext &context, PathState &state) {
    const float3 &s = state.splatRadiance;
    if (std::isnan(s.x) || std::isnan(s.y) || std::isnan(s.z)) return;
    // Splats zeroed by the alpha step stop here. NaNs have to be sorted out first, since std::max
    // can drop one of them.
    if (!(std::max(s.x, std::max(s.y, s.z)) > 0.0f)) return;
    // Before the first bounce both throughputs hold the camera's (1, 1, 1)
    // and only the diffuse one carries the path, as for surface emission;
    // their sum would show every splat twice as bright.
    const float3 throughput = state.throughputDiffuse + (state.Typed() ? state.throughputSpecular : float3{0.0f});
    // Passed as the diffuse term with a zero specular one, already multiplied by the throughput.
    state.radiance = state.radiance + context.recorder.Record(state.weight, state.pixelIndex, s * throughput,
                                                              float3{0.0f}, state.Depth().scattered_light_indirect(),
                                                              state.confidence, LIGHT_PATH_EMISSION,
                                                              LIGHT_PATH_NONE, 0u, false, state.densityRatio);
}

} // namespace orvane
