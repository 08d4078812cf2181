/*
 * Keeps an editable list of instances and turns it into an Embree scene when a build command runs.
 * Host calls change the list and mark what changed: structure_dirty when instances are added,
 * removed or replaced, a per-instance dirty flag for changes of transform, mask, opacity or user
 * id. AccelState::build() validates the list, updates the existing scene in place or makes a new
 * one, and after a success copies the instance data into the arrays that the kernel-side reads
 * use. Edits therefore stay invisible to those reads until a build has succeeded.
 */
#include "AccelState.h"

#include <orvane/compute/Log.h>

#include <cmath>
#include <string>
#include <unordered_map>

namespace orvane::compute {

namespace internal {

namespace {

// Matrices are indexed m[column][row]. Stopping at row 2 leaves out the bottom row, so a NaN there
// does not reject an instance.
bool affine_finite(const float4x4 &m) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r)
            if (!std::isfinite(m[c][r])) return false;
    return true;
}

// Embree reads only the affine part; the bottom row may carry user data.
bool affine_identity(const float4x4 &m) {
    // The comparison is exact: a matrix that differs from identity by a rounding error counts as a
    // real transform, which sends SRT motion down the matrix path in set_transforms.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r)
            if (m[c][r] != (c == r ? 1.0f : 0.0f)) return false;
    return true;
}

// Expands the determinant of the upper 3x3 part in double, to limit cancellation, then tests its
// reciprocal in float. Besides zero this also rejects tiny values: a uniform scale of 1e-13 has
// determinant 1e-39, whose reciprocal 1e39 exceeds the float range. A mirrored transform with a
// negative determinant passes.
bool affine_invertible(const float4x4 &m) {
    const double det = double(m[0][0]) * (double(m[1][1]) * m[2][2] - double(m[2][1]) * m[1][2]) -
                       double(m[1][0]) * (double(m[0][1]) * m[2][2] - double(m[2][1]) * m[0][2]) +
                       double(m[2][0]) * (double(m[0][1]) * m[1][2] - double(m[1][1]) * m[0][2]);
    return std::isfinite(1.0f / float(det));
}

// Embree traces an instance in the object space of its geometry, through
// the inverse of its transform, so a transform without one (an object scaled
// flat along an axis, or to nothing, as scenes hide instances) hands the
// geometry rays of infinities (an assertion inside Embree where it checks
// them). What is left of such an object has no volume; it is not traced (its
// mask is 0) rather than traced through infinities. A motion instance is
// traced when every key frame can be inverted.
unsigned traced_mask(const InstanceDesc &d, const InstanceSource &src) {
    // The tests follow the same split as set_transforms, so what is checked is what Embree
    // receives: the SRT scales when the instance transform is identity, otherwise the product of
    // transform and key matrix. One key frame with a zero scale is enough to hide the instance.
    bool invertible = affine_invertible(d.transform);
    if (invertible && d.motion) {
        if (d.motion->option.mode == AccelMotionMode::SRT && affine_identity(d.transform)) {
            for (const MotionInstanceTransformSRT &k : src.srt)
                invertible = invertible && std::isfinite(1.0f / (k.scale[0] * k.scale[1] * k.scale[2]));
        } else {
            for (const float4x4 &m : src.matrix) invertible = invertible && affine_invertible(d.transform * m);
        }
    }
    return invertible ? d.mask : 0u;
}

// Translates a key frame into Embree's layout. The quaternion here stores its real part last, at
// index 3, while Embree names it separately as quaternion_r; the pivot goes into the shift fields.
RTCQuaternionDecomposition decomposition(const MotionInstanceTransformSRT &k) {
    RTCQuaternionDecomposition q;
    rtcInitQuaternionDecomposition(&q);
    q.scale_x = k.scale[0];
    q.scale_y = k.scale[1];
    q.scale_z = k.scale[2];
    q.skew_xy = k.shear[0];
    q.skew_xz = k.shear[1];
    q.skew_yz = k.shear[2];
    q.shift_x = k.pivot[0];
    q.shift_y = k.pivot[1];
    q.shift_z = k.pivot[2];
    q.quaternion_r = k.quaternion[3];
    q.quaternion_i = k.quaternion[0];
    q.quaternion_j = k.quaternion[1];
    q.quaternion_k = k.quaternion[2];
    q.translation_x = k.translation[0];
    q.translation_y = k.translation[1];
    q.translation_z = k.translation[2];
    return q;
}

// Sets the instance's transform, or its key frames for a motion instance.
void set_transforms(RTCGeometry g, const InstanceDesc &d, const InstanceSource &src, size_t index) {
    // Without motion there is a single time step, number 0.
    if (!d.motion) {
        rtcSetGeometryTransform(g, 0, RTC_FORMAT_FLOAT4X4_COLUMN_MAJOR, &d.transform);
        return;
    }
    const bool srt = d.motion->option.mode == AccelMotionMode::SRT;
    if (srt && affine_identity(d.transform)) {
        for (size_t k = 0; k < src.srt.size(); ++k) {
            const RTCQuaternionDecomposition q = decomposition(src.srt[k]);
            rtcSetGeometryTransformQuaternion(g, static_cast<unsigned>(k), &q);
        }
        return;
    }
    // An accel transform on top of SRT keys cannot stay in SRT form: the
    // combined keys blend as matrices.
    if (srt)
        log(LogLevel::warning, "accel instance " + std::to_string(index) +
                                   ": SRT key frames under a non-identity instance transform blend as matrices");
    // The instance transform stands on the left, so a key frame acts first and the instance
    // transform places its result. m may be a local because Embree copies the matrix during the
    // call.
    for (size_t k = 0; k < src.matrix.size(); ++k) {
        const float4x4 m = d.transform * src.matrix[k];
        rtcSetGeometryTransform(g, static_cast<unsigned>(k), RTC_FORMAT_FLOAT4X4_COLUMN_MAJOR, &m);
    }
}

// Copies what the accel needs from its geometry and motion, along with their generation numbers.
// update_in_place compares those numbers later to notice a rebuild. The geometry must not be null,
// which validate() has established by then.
void take_source(InstanceSource &s) {
    s.scene = s.geometry->scene;
    s.trace_data = s.geometry->trace_data;
    s.geometry_generation = s.geometry->generation;
    if (s.motion) {
        s.motion_generation = s.motion->generation;
        s.srt = s.motion->srt;
        s.matrix = s.motion->matrix;
    }
}

} // namespace

AccelState::~AccelState() { release_committed(); }

// Drops the accel's references to the geometries and the scene. Clearing the list and the pointer
// makes a second call do nothing, and the missing scene makes the next build a full one.
void AccelState::release_committed() {
    for (RTCGeometry g : geometries)
        if (g) rtcReleaseGeometry(g);
    geometries.clear();
    if (scene) rtcReleaseScene(scene);
    scene = nullptr;
}

// Runs before anything is modified and stops at the first bad instance, logging its index and
// reason. An empty list passes.
bool AccelState::validate() const {
    for (size_t i = 0; i < host.size(); ++i) {
        const InstanceDesc &d = host[i];
        const char *problem = nullptr;
        // The order matters: each later test dereferences what an earlier one found present. A
        // generation of 0 marks a motion instance that has not been built.
        if (!d.geometry) problem = "has no geometry";
        else if (!d.geometry->scene) problem = "refers to a geometry that was never built";
        else if (d.motion && d.motion->generation == 0) problem = "refers to a motion instance that was never built";
        else if (!affine_finite(d.transform)) problem = "has a non-finite transform";
        if (problem) {
            log(LogLevel::error, "accel build: instance " + std::to_string(i) + " " + problem +
                                     "; the accel keeps its previous build");
            return false;
        }
    }
    return true;
}

// Builds a complete new scene in local variables and replaces the members after Embree reports no
// error, so a failure leaves the previous scene and its lists in place.
bool AccelState::full_build() {
    RTCDevice device = embree_device();
    embree_clear_error();
    RTCScene s = rtcNewScene(device);
    rtcSetSceneFlags(s, scene_flags(option));
    rtcSetSceneBuildQuality(s, scene_build_quality(option));

    // Instances that share a geometry or motion share one source entry. For instances using A, B,
    // A the sources are {A, B} and the index list is {0, 1, 0}.
    std::vector<InstanceSource> new_sources;
    std::unordered_map<const void *, uint32_t> source_of;
    std::vector<uint32_t> new_source_index(host.size());
    std::vector<RTCGeometry> new_geometries(host.size(), nullptr);
    for (size_t i = 0; i < host.size(); ++i) {
        const InstanceDesc &d = host[i];
        // A motion instance is keyed by its motion, not its child: two motions of one child have
        // different key frames and need separate entries, as does a plain instance of that child.
        const void *key = d.motion ? static_cast<const void *>(d.motion.get()) : d.geometry.get();
        auto [it, inserted] = source_of.try_emplace(key, static_cast<uint32_t>(new_sources.size()));
        if (inserted) {
            InstanceSource &src = new_sources.emplace_back();
            src.geometry = d.geometry;
            src.motion = d.motion;
            take_source(src);
        }
        new_source_index[i] = it->second;
        // Valid for this iteration; a later emplace_back may reallocate new_sources.
        const InstanceSource &src = new_sources[it->second];

        RTCGeometry g = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_INSTANCE);
        rtcSetGeometryInstancedScene(g, src.scene);
        if (d.motion) {
            // The step count comes from the matrix list in SRT mode too, so that list must have as
            // many entries as there are SRT keys.
            rtcSetGeometryTimeStepCount(g, static_cast<unsigned>(src.matrix.size()));
            rtcSetGeometryTimeRange(g, d.motion->option.time_start, d.motion->option.time_end);
        } else {
            rtcSetGeometryTimeStepCount(g, 1);
        }
        set_transforms(g, d, src, i);
        rtcSetGeometryMask(g, traced_mask(d, src));
        rtcCommitGeometry(g);
        // The Embree id equals the position in host, so it also indexes geometries, source_index
        // and the arrays filled by build().
        rtcAttachGeometryByID(s, g, static_cast<unsigned>(i));
        new_geometries[i] = g;
    }
    rtcCommitScene(s);
    if (!embree_check("accel build of " + std::to_string(host.size()) + " instances failed")) {
        // The scene and this list hold separate references to each geometry, so both must be
        // released.
        for (RTCGeometry g : new_geometries)
            if (g) rtcReleaseGeometry(g);
        rtcReleaseScene(s);
        return false;
    }
    // The old handles have to go before the assignments below overwrite them, or their references
    // would leak.
    release_committed();
    scene = s;
    geometries = std::move(new_geometries);
    sources = std::move(new_sources);
    source_index = std::move(new_source_index);
    return true;
}

// Reuses the scene and its geometries. Requires that host still matches geometries and
// source_index entry by entry, which build() ensures by checking structure_dirty.
bool AccelState::update_in_place() {
    embree_clear_error();
    std::vector<bool> source_changed(sources.size(), false);
    // Sources are refreshed first, so that the instance loop below sees the new scenes and key
    // frames. Each source is examined once, however many instances share it.
    for (size_t s = 0; s < sources.size(); ++s) {
        InstanceSource &src = sources[s];
        const bool geometry_new = src.geometry->generation != src.geometry_generation || src.geometry->scene != src.scene;
        const bool motion_new = src.motion && src.motion->generation != src.motion_generation;
        if (geometry_new || motion_new) {
            take_source(src);
            source_changed[s] = true;
        }
    }
    for (size_t i = 0; i < host.size(); ++i) {
        const InstanceDesc &d = host[i];
        const uint32_t s = source_index[i];
        // Unchanged instances are not recommitted: after moving one of 10000 instances, one
        // geometry is committed, followed by the scene.
        if (!d.dirty && !source_changed[s]) continue;
        RTCGeometry g = geometries[i];
        if (source_changed[s]) rtcSetGeometryInstancedScene(g, sources[s].scene);
        set_transforms(g, d, sources[s], i);
        rtcSetGeometryMask(g, traced_mask(d, sources[s]));
        rtcCommitGeometry(g);
    }
    rtcCommitScene(scene);
    return embree_check("accel update of " + std::to_string(host.size()) + " instances failed");
}

void AccelState::build(AccelBuildRequest request) {
    if (!validate()) return;
    // An update needs an existing scene and an unchanged list, so the first build, or one after
    // emplace_back, set or pop_back, is a full build even when an update is preferred.
    const bool in_place = request == AccelBuildRequest::PREFER_UPDATE && scene && !structure_dirty;
    if (!(in_place ? update_in_place() : full_build())) return;
    // Reached after success. When validation or the build fails, these arrays keep their earlier
    // contents and the dirty flags stay set for the next attempt.
    const size_t n = host.size();
    transforms.resize(n);
    user_ids.resize(n);
    masks.resize(n);
    opaque.resize(n);
    any_non_opaque = false;
    for (size_t i = 0; i < n; ++i) {
        InstanceDesc &d = host[i];
        transforms[i] = d.transform;
        user_ids[i] = d.user_id;
        // Stores the requested mask, not the one from traced_mask: an instance hidden from tracing
        // because its transform has no inverse still reports its own mask to kernels.
        masks[i] = d.mask;
        opaque[i] = d.opaque ? 1u : 0u;
        any_non_opaque = any_non_opaque || !d.opaque;
        d.dirty = false;
    }
    structure_dirty = false;
}

} // namespace internal

// ---- host side ---------------------------------------------------------------------------------

namespace {

bool check_index(size_t index, size_t size, const char *what) {
    if (index < size) return true;
    log(LogLevel::error, std::string{"accel "} + what + ": instance " + std::to_string(index) + " out of range (" +
                             std::to_string(size) + " instances)");
    return false;
}

internal::InstanceDesc make_desc(std::shared_ptr<internal::GeometryState> geometry,
                               std::shared_ptr<internal::MotionState> motion, const float4x4 &transform, uint8_t mask,
                               bool opaque, uint user_id) {
    internal::InstanceDesc d;
    d.geometry = std::move(geometry);
    d.motion = std::move(motion);
    d.transform = transform;
    d.mask = mask;
    d.opaque = opaque;
    d.user_id = user_id;
    return d;
}

} // namespace

Accel::Accel() : Accel{AccelOption{}} {}
// The state is shared so that build commands can hold on to it.
Accel::Accel(const AccelOption &option) : _state{std::make_shared<internal::AccelState>(option)} {}

void Accel::emplace_back(const BottomLevel &geometry, const float4x4 &transform, uint8_t visibility_mask, bool opaque,
                         uint user_id) {
    // Tested before the push, so the list can reach the limit but not pass it.
    if (_state->host.size() >= max_instance_count) {
        log(LogLevel::error, "accel emplace_back: the accel already holds the most instances it can address (2^24)");
        return;
    }
    _state->host.push_back(make_desc(geometry.state(), nullptr, transform, visibility_mask, opaque, user_id));
    _state->structure_dirty = true;
}

void Accel::emplace_back(const MotionInstance &instance, const float4x4 &transform, uint8_t visibility_mask,
                         bool opaque, uint user_id) {
    if (_state->host.size() >= max_instance_count) {
        log(LogLevel::error, "accel emplace_back: the accel already holds the most instances it can address (2^24)");
        return;
    }
    // The child is read in its own statement before motion is moved away; within one call the
    // order of evaluating the arguments is not fixed. A null motion gives a null child, which
    // validate() reports at build time.
    auto motion = instance.state();
    auto child = motion ? motion->child : nullptr;
    _state->host.push_back(make_desc(std::move(child), std::move(motion), transform, visibility_mask, opaque, user_id));
    _state->structure_dirty = true;
}

void Accel::set(size_t index, const BottomLevel &geometry, const float4x4 &transform, uint8_t visibility_mask,
                bool opaque, uint user_id) {
    if (!check_index(index, _state->host.size(), "set")) return;
    // Replaces the whole description. The new geometry may have no source entry yet, so a full
    // build has to follow.
    _state->host[index] = make_desc(geometry.state(), nullptr, transform, visibility_mask, opaque, user_id);
    _state->structure_dirty = true;
}

void Accel::set(size_t index, const MotionInstance &instance, const float4x4 &transform, uint8_t visibility_mask,
                bool opaque, uint user_id) {
    if (!check_index(index, _state->host.size(), "set")) return;
    auto motion = instance.state();
    auto child = motion ? motion->child : nullptr;
    _state->host[index] = make_desc(std::move(child), std::move(motion), transform, visibility_mask, opaque, user_id);
    _state->structure_dirty = true;
}

void Accel::pop_back() {
    if (_state->host.empty()) {
        log(LogLevel::error, "accel pop_back: the accel holds no instance");
        return;
    }
    _state->host.pop_back();
    _state->structure_dirty = true;
}

// Records the new transform and marks the instance, without touching structure_dirty, so the next
// build may still update in place. Nothing reaches Embree before that build.
void Accel::set_transform_on_update(size_t index, const float4x4 &transform) {
    if (!check_index(index, _state->host.size(), "set_transform_on_update")) return;
    _state->host[index].transform = transform;
    _state->host[index].dirty = true;
}
void Accel::set_visibility_on_update(size_t index, uint8_t visibility_mask) {
    if (!check_index(index, _state->host.size(), "set_visibility_on_update")) return;
    _state->host[index].mask = visibility_mask;
    _state->host[index].dirty = true;
}
void Accel::set_opaque_on_update(size_t index, bool opaque) {
    if (!check_index(index, _state->host.size(), "set_opaque_on_update")) return;
    // Opacity is not passed to Embree here; it reaches kernels through the opaque array and
    // any_non_opaque, which build() refreshes.
    _state->host[index].opaque = opaque;
    _state->host[index].dirty = true;
}
void Accel::set_instance_user_id_on_update(size_t index, uint user_id) {
    if (!check_index(index, _state->host.size(), "set_instance_user_id_on_update")) return;
    _state->host[index].user_id = user_id;
    _state->host[index].dirty = true;
}

// Counts the edited list, whereas instance_count() counts the last successful build: after three
// emplace_back calls on a new accel these are 3 and 0.
size_t Accel::size() const noexcept { return _state->host.size(); }
const AccelOption &Accel::option() const noexcept { return _state->option; }

Command Accel::build(AccelBuildRequest request) const {
    // Capturing the shared state keeps it alive even if the Accel is destroyed before the command
    // runs. The list is read at that moment, so edits made after creating the command are
    // included.
    return Command{[state = _state, request] { state->build(request); }, "accel build"};
}

// Null until a build has succeeded. A full build replaces the scene, so do not keep the handle
// across builds.
void *Accel::native_handle() const noexcept { return _state->scene; }

// ---- kernel side: instance reads ----------------------------------------------------------------

uint Accel::instance_count() const noexcept { return static_cast<uint>(_state->transforms.size()); }

float4x4 Accel::instance_transform(uint index) const noexcept {
    return index < _state->transforms.size() ? _state->transforms[index] : make_float4x4(1.0f);
}
uint Accel::instance_user_id(uint index) const noexcept {
    return index < _state->user_ids.size() ? _state->user_ids[index] : 0u;
}
uint Accel::instance_visibility_mask(uint index) const noexcept {
    return index < _state->masks.size() ? _state->masks[index] : 0u;
}
bool Accel::instance_opaque(uint index) const noexcept {
    return index < _state->opaque.size() && _state->opaque[index] != 0u;
}
MotionInstanceTransformSRT Accel::instance_motion_srt(uint index, uint key) const noexcept {
    // Both lists are checked because they are filled at different points: full_build() replaces
    // source_index, and build() resizes transforms afterwards.
    if (index >= _state->source_index.size() || index >= _state->transforms.size()) return {};
    const auto &src = _state->sources[_state->source_index[index]];
    // An instance without motion has no key frames, so each key falls through to the default
    // value.
    return key < src.srt.size() ? src.srt[key] : MotionInstanceTransformSRT{};
}
float4x4 Accel::instance_motion_matrix(uint index, uint key) const noexcept {
    if (index >= _state->source_index.size() || index >= _state->transforms.size()) return float4x4{0.0f};
    const auto &src = _state->sources[_state->source_index[index]];
    return key < src.matrix.size() ? src.matrix[key] : float4x4{0.0f};
}

} // namespace orvane::compute
