/*
 * Builds and refits the Embree scene behind a geometry handle. BottomLevel::build() wraps the work
 * in a Command, and GeometryState::build() then validates the input and either refits the existing
 * scene or makes a new one through the create() of the concrete geometry. A new scene replaces the
 * old one only after Embree reports no error. The generation counter rises after each successful
 * build or refit.
 */
#include "GeometryState.h"

#include <orvane/compute/Log.h>

namespace orvane::compute {

namespace internal {

// Refit quality is chosen under the same condition that makes scene_flags() mark the scene
// dynamic, so keep the two tests in step.
RTCBuildQuality geometry_build_quality(const AccelOption &option) noexcept {
    if (option.allow_update || option.hint == AccelUsageHint::FAST_UPDATE) return RTC_BUILD_QUALITY_REFIT;
    return option.hint == AccelUsageHint::FAST_BUILD ? RTC_BUILD_QUALITY_LOW : RTC_BUILD_QUALITY_HIGH;
}

RTCBuildQuality scene_build_quality(const AccelOption &option) noexcept {
    if (option.allow_update || option.hint != AccelUsageHint::FAST_TRACE) return RTC_BUILD_QUALITY_LOW;
    return RTC_BUILD_QUALITY_HIGH;
}

RTCSceneFlags scene_flags(const AccelOption &option) noexcept {
    // Every scene lets ray queries install their candidate filter on the
    // intersect context; traces without one pay only a null test.
    int flags = RTC_SCENE_FLAG_CONTEXT_FILTER_FUNCTION;
    if (option.allow_update || option.hint == AccelUsageHint::FAST_UPDATE) flags |= RTC_SCENE_FLAG_DYNAMIC;
    if (option.watertight) flags |= RTC_SCENE_FLAG_ROBUST;
    return static_cast<RTCSceneFlags>(flags);
}

GeometryState::GeometryState(GeometryKind k, const AccelOption &o, const char *w) : kind{k}, option{o}, what{w} {}

GeometryState::~GeometryState() {
    if (geometry) rtcReleaseGeometry(geometry);
    if (scene) rtcReleaseScene(scene);
}

std::string GeometryState::describe() const {
    return std::string{what} + " of " + std::to_string(primitive_count) + " primitives";
}

void GeometryState::build(AccelBuildRequest request) {
    if (!validate()) return;
    RTCDevice device = embree_device();
    embree_clear_error();
    // An update without a previous scene, or on a state that is not updatable, falls through to a
    // full build.
    if (request == AccelBuildRequest::PREFER_UPDATE && scene && updatable()) {
        if (geometry) {
            refill(geometry);
            rtcCommitGeometry(geometry);
        }
        rtcCommitScene(scene);
        if (embree_check(describe() + ": refit failed")) ++generation;
        return;
    }
    RTCScene s = rtcNewScene(device);
    rtcSetSceneFlags(s, scene_flags(option));
    rtcSetSceneBuildQuality(s, scene_build_quality(option));
    std::shared_ptr<const void> data;
    RTCGeometry g = create(data);
    // create() returns null for a geometry without primitives; the scene is then committed empty
    // and still counts as built.
    if (g) {
        if (keyframe_count() >= 2) rtcSetGeometryTimeRange(g, option.motion.time_start, option.motion.time_end);
        rtcSetGeometryMask(g, embree_mask);
        rtcSetGeometryBuildQuality(g, geometry_build_quality(option));
        rtcCommitGeometry(g);
        // The geometry kind serves as the geometry ID, so the ID in a hit tells which kind was
        // struck. The scene takes its own reference, so g stays ours to keep or release.
        rtcAttachGeometryByID(s, g, static_cast<unsigned>(kind));
    }
    rtcCommitScene(s);
    if (!embree_check(describe() + ": build failed")) {
        if (g) rtcReleaseGeometry(g);
        rtcReleaseScene(s);
        return;
    }
    // Old objects are released only now, so a failed build leaves the previous scene traceable.
    if (geometry) rtcReleaseGeometry(geometry);
    if (scene) rtcReleaseScene(scene);
    scene = s;
    geometry = g;
    trace_data = std::move(data);
    ++generation;
}

} // namespace internal

Command BottomLevel::build(AccelBuildRequest request) const {
    if (!_state) {
        log(LogLevel::error, "build of an empty geometry handle");
        return Command{[] {}, "accel build"};
    }
    // The command shares ownership of the state, so the handle may be destroyed before it runs.
    return Command{[state = _state, request] { state->build(request); }, "accel build"};
}

const AccelOption &BottomLevel::option() const noexcept {
    static const AccelOption none{};
    return _state ? _state->option : none;
}
// A single key frame means no motion and is reported as 0.
uint BottomLevel::motion_keyframe_count() const noexcept {
    return _state && _state->keyframe_count() >= 2 ? _state->keyframe_count() : 0u;
}
size_t BottomLevel::primitive_count() const noexcept { return _state ? _state->primitive_count : 0; }
bool BottomLevel::built() const noexcept { return _state && _state->scene; }

} // namespace orvane::compute
