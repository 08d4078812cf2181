/*
 * Builds the default camera record, a pinhole looking along +z with x to the right and y up at
 * both shutter times, and copies records out bytewise.
 */
#include "Scene/Camera.h"

#include <cstring>

namespace orvane {

KernelCamera::KernelCamera() noexcept {
    std::memset(static_cast<void *>(this), 0, sizeof(KernelCamera));
    focalLength = 0.05f;
    radius = 1.0f;
    apertureSize = {1.0f, 1.0f};
    clippingPlanes = {0.01f, 10000000.0f};
    for (int i = 0; i < 2; ++i) {
        forward[i] = {0.0f, 0.0f, 1.0f};
        right[i] = {1.0f, 0.0f, 0.0f};
        up[i] = {0.0f, 1.0f, 0.0f};
    }
    frame = {0.0f, 0.0f, 1.0f, 1.0f};
    fstop = 1.0f;
    focusDistance = 5.0f;
    apertureCurve = 0.5f;
}

void Camera::FillKernelCamera(KernelCamera *out) const noexcept {
    // `out` needs room for 208 bytes and must not overlap this record.
    std::memcpy(static_cast<void *>(out), static_cast<const KernelCamera *>(this), sizeof(KernelCamera));
}

} // namespace orvane
