#pragma once
// A motion instance: a geometry whose object-to-world transform moves over the
// shutter, given at key frames evenly spaced over the option's time range.
// Key frames are matrices (blended linearly) or scale-rotation-translation
// records (rotation blended spherically), as option.mode says. Accels place it
// like a geometry; its accel transform applies after the motion, and
// instance_transform() reads that accel transform.
//
// Key frames set with set_keyframe take effect at the next build() command,
// and in an accel at that accel's next build or update.

#include <orvane/compute/AccelOption.h>
#include <orvane/compute/BottomLevel.h>
#include <orvane/compute/Command.h>
#include <orvane/compute/Math.h>

#include <memory>

namespace orvane::compute {

namespace internal {
struct MotionState;
}

class MotionInstance {
public:
    MotionInstance() = default;
    // option.keyframe_count must be at least 2.
    MotionInstance(const BottomLevel &child, const AccelMotionOption &option);

    void set_keyframe(uint key, const MotionInstanceTransformSRT &srt);
    void set_keyframe(uint key, const float4x4 &matrix);
    // Checks that every key is set in the instance's mode and commits them.
    Command build() const;

    uint keyframe_count() const noexcept;
    const AccelMotionOption &option() const noexcept;
    explicit operator bool() const noexcept { return static_cast<bool>(_state); }
    const std::shared_ptr<internal::MotionState> &state() const noexcept { return _state; }

private:
    std::shared_ptr<internal::MotionState> _state;
};

// The matrix T * R * S of a scale-rotation-translation key frame.
float4x4 srt_to_matrix(const MotionInstanceTransformSRT &srt) noexcept;

} // namespace orvane::compute
