/*
 * Gives a bottom-level geometry a series of key frame transforms, each set either as scale,
 * rotation and translation parts or as a matrix. Setting a key frame only changes pending values;
 * the command from build() checks them all and then publishes them as the built state, with a
 * matrix for each key in both modes. Handles and commands share one state object, and a failed
 * build leaves the previous result as it was.
 */
#include "MotionState.h"

#include <orvane/compute/Log.h>

#include <cmath>
#include <cstring>
#include <string>

namespace orvane::compute {

// Applies scale and shear first, then the pivot offset, then the rotation, then the translation.
// The factor 2 / n normalizes the quaternion without a square root: (0, 0, 1, 1) has n = 2 and s =
// 1, and the first column becomes (0, 1, 0), a quarter turn about z. An all-zero quaternion gives
// s = 0 and so no rotation.
float4x4 srt_to_matrix(const MotionInstanceTransformSRT &k) noexcept {
    const float x = k.quaternion[0], y = k.quaternion[1], z = k.quaternion[2], w = k.quaternion[3];
    const float n = x * x + y * y + z * z + w * w;
    const float s = n > 0.0f ? 2.0f / n : 0.0f; // tolerates a quaternion that is not of unit length
    const float3x3 r = make_float3x3(
        float3{1.0f - s * (y * y + z * z), s * (x * y + w * z), s * (x * z - w * y)},
        float3{s * (x * y - w * z), 1.0f - s * (x * x + z * z), s * (y * z + w * x)},
        float3{s * (x * z + w * y), s * (y * z - w * x), 1.0f - s * (x * x + y * y)});
    // S: scale on the diagonal, shear above it, pivot in the last column.
    float4x4 m_s = make_float4x4(1.0f);
    m_s[0] = float4{k.scale[0], 0.0f, 0.0f, 0.0f};
    m_s[1] = float4{k.shear[0], k.scale[1], 0.0f, 0.0f};
    m_s[2] = float4{k.shear[1], k.shear[2], k.scale[2], 0.0f};
    m_s[3] = float4{k.pivot[0], k.pivot[1], k.pivot[2], 1.0f};
    const float4x4 m_t = translation(float3{k.translation[0], k.translation[1], k.translation[2]});
    // Vectors are columns, so the rightmost matrix acts first.
    return m_t * make_float4x4(r) * m_s;
}

MotionInstance::MotionInstance(const BottomLevel &child, const AccelMotionOption &option)
    : _state{std::make_shared<internal::MotionState>()} {
    _state->child = child.state();
    _state->option = option;
    // Errors here are only logged and the object is still created; build() tests the same
    // conditions again and refuses to run.
    if (!child) log(LogLevel::error, "motion instance of an empty geometry handle");
    if (option.keyframe_count < 2)
        log(LogLevel::error, "motion instance with " + std::to_string(option.keyframe_count) +
                                 " key frames; at least 2 are needed");
    const size_t n = option.keyframe_count;
    _state->pending_srt.resize(n, MotionInstanceTransformSRT{});
    _state->pending_matrix.resize(n, make_float4x4(1.0f));
    // Tracks which keys were really given, because the defaults filled in above are valid
    // transforms and could not be told from set ones.
    _state->pending_set.resize(n, false);
}

// Accepts a key only when the instance is in SRT mode. Nothing reaches the built state until a
// build command runs, and setting a key again replaces its pending value.
void MotionInstance::set_keyframe(uint key, const MotionInstanceTransformSRT &srt) {
    if (!_state || key >= _state->pending_set.size() || _state->option.mode != AccelMotionMode::SRT) {
        // An empty handle is also reported as out of range.
        log(LogLevel::error, "motion instance: key frame " + std::to_string(key) +
                                 (_state && _state->option.mode != AccelMotionMode::SRT
                                      ? " given as SRT to a matrix-mode instance"
                                      : " out of range"));
        return;
    }
    _state->pending_srt[key] = srt;
    _state->pending_set[key] = true;
}

void MotionInstance::set_keyframe(uint key, const float4x4 &matrix) {
    if (!_state || key >= _state->pending_set.size() || _state->option.mode != AccelMotionMode::MATRIX) {
        log(LogLevel::error, "motion instance: key frame " + std::to_string(key) +
                                 (_state && _state->option.mode != AccelMotionMode::MATRIX
                                      ? " given as a matrix to an SRT-mode instance"
                                      : " out of range"));
        return;
    }
    _state->pending_matrix[key] = matrix;
    _state->pending_set[key] = true;
}

Command MotionInstance::build() const {
    // The lambda holds the shared state, so it may outlive this handle. It reads the pending key
    // frames when it runs, not when build() is called, so changes made in between are included.
    return Command{[state = _state] {
                       if (!state || !state->child || state->option.keyframe_count < 2) {
                           log(LogLevel::error, "motion instance build: no child geometry or fewer than 2 key frames");
                           return;
                       }
                       // All keys are checked before anything is written, so a bad one cannot
                       // leave a half-updated build.
                       for (size_t k = 0; k < state->pending_set.size(); ++k) {
                           float v[16];
                           // Both forms are read as 16 plain floats: the SRT parts are scale 3,
                           // shear 3, pivot 3, quaternion 4 and translation 3.
                           if (state->option.mode == AccelMotionMode::SRT) std::memcpy(v, &state->pending_srt[k], sizeof(v));
                           else std::memcpy(v, &state->pending_matrix[k], sizeof(v));
                           bool finite = true;
                           for (float f : v) finite = finite && std::isfinite(f);
                           if (!state->pending_set[k] || !finite) {
                               log(LogLevel::error, "motion instance build: key frame " + std::to_string(k) +
                                                        (finite ? " is not set" : " is not finite"));
                               return;
                           }
                       }
                       // The pending values and their set flags are kept, so a later build may
                       // follow a change to a single key frame.
                       state->srt = state->pending_srt;
                       state->matrix.resize(state->pending_set.size());
                       for (size_t k = 0; k < state->matrix.size(); ++k)
                           state->matrix[k] = state->option.mode == AccelMotionMode::SRT
                                                  ? srt_to_matrix(state->pending_srt[k])
                                                  : state->pending_matrix[k];
                       // In matrix mode the SRT list holds only placeholders, which keep it as
                       // long as the matrix list.
                       if (state->option.mode == AccelMotionMode::MATRIX) state->srt.assign(state->matrix.size(), {});
                       // Comes last, so the count rises only for a build that succeeded.
                       ++state->generation;
                   },
                   "accel build"};
}

uint MotionInstance::keyframe_count() const noexcept { return _state ? _state->option.keyframe_count : 0u; }
const AccelMotionOption &MotionInstance::option() const noexcept {
    // Gives an empty handle something to return a reference to; it is static so that the reference
    // stays valid.
    static const AccelMotionOption none{};
    return _state ? _state->option : none;
}

} // namespace orvane::compute
