/*
 * Checks a camera record and reports the first fault met as a field and a kind; two lookup
 * functions turn these into phrases that join into a message such as "focal length is not above
 * 0". When several fields are wrong, the order of the tests decides which one is named.
 */
#include "Scene/CameraFaults.h"

#include <orvane/compute/Math.h>

#include <cmath>

namespace orvane {

namespace {

template <typename T>
bool AllFinite(const T &v) noexcept {
    return compute::all(compute::isfinite(v));
}
// Exact test: -0 counts as zero, while a tiny vector passes. A NaN component compares unequal and
// would pass too, so AllFinite has to run first.
bool NoLength(compute::float3 v) noexcept { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

} // namespace

CameraFault FindCameraFault(const CameraParameters &c) noexcept {
    using F = CameraField;
    using K = CameraFaultKind;
    const auto fault = [](F field, K kind) { return CameraFault{field, kind}; };
    // Both shutter ends are checked, whether or not the camera moves between them.
    for (int i = 0; i < 2; ++i) {
        if (!AllFinite(c.position[i])) return fault(F::Position, K::NotFinite);
        const compute::float3 *directions[] = {&c.forward[i], &c.right[i], &c.up[i]};
        const F fields[] = {F::Forward, F::Right, F::Up};
        for (int d = 0; d < 3; ++d) {
            if (!AllFinite(*directions[d])) return fault(fields[d], K::NotFinite);
            if (NoLength(*directions[d])) return fault(fields[d], K::Zero);
        }
    }
    // A `panorama` value other than 0 or 2 means latitude-longitude, where focal length and film
    // size need only be finite. Orthographic needs a positive film but accepts a focal length of
    // 0.
    const bool perspective = c.panorama == CAMERA_PROJECTION_PERSPECTIVE;
    const bool film = perspective || c.panorama == CAMERA_PROJECTION_ORTHOGRAPHIC;
    if (!AllFinite(c.focalLength)) return fault(F::FocalLength, K::NotFinite);
    if (perspective && !(c.focalLength > 0.0f)) return fault(F::FocalLength, K::NotPositive);
    if (!AllFinite(c.apertureSize.x)) return fault(F::FilmWidth, K::NotFinite);
    if (!AllFinite(c.apertureSize.y)) return fault(F::FilmHeight, K::NotFinite);
    if (film && !(c.apertureSize.x > 0.0f)) return fault(F::FilmWidth, K::NotPositive);
    if (film && !(c.apertureSize.y > 0.0f)) return fault(F::FilmHeight, K::NotPositive);
    if (!AllFinite(c.filmOffset.x)) return fault(F::FilmOffsetX, K::NotFinite);
    if (!AllFinite(c.filmOffset.y)) return fault(F::FilmOffsetY, K::NotFinite);
    if (!AllFinite(c.frame)) return fault(F::Frame, K::NotFinite);
    if (!AllFinite(c.radius)) return fault(F::Radius, K::NotFinite);
    if (!AllFinite(c.fstop)) return fault(F::FStop, K::NotFinite);
    if (!AllFinite(c.apertureDistance) || !AllFinite(c.apertureCurve)) return fault(F::ApertureShape, K::NotFinite);
    if (!AllFinite(c.clippingPlanes.x)) return fault(F::NearClip, K::NotFinite);
    // Only NaN is refused here, so an infinite far plane is allowed; minus infinity is caught
    // below as not beyond the near plane.
    if (std::isnan(c.clippingPlanes.y)) return fault(F::FarClip, K::NotFinite);
    if (c.clippingPlanes.x < 0.0f) return fault(F::NearClip, K::Negative);
    // The planes must differ: near 0.01 with far 0.01 is a fault, near 0 with far 0.01 is not.
    if (!(c.clippingPlanes.y > c.clippingPlanes.x)) return fault(F::FarClip, K::NotBeyondNear);
    if (std::isnan(c.focusDistance)) return fault(F::FocusDistance, K::NotFinite);
    // A pinhole never uses these two, so an f-stop of 0 is a fault only with depth of field on. An
    // infinite focus distance passes even then.
    if (perspective && c.depthOfField != 0u) {
        if (!(c.fstop > 0.0f)) return fault(F::FStop, K::NotPositive);
        if (!(c.focusDistance > 0.0f)) return fault(F::FocusDistance, K::NotPositive);
    }
    return {};
}

const char *CameraFieldName(CameraField field) noexcept {
    switch (field) {
    case CameraField::None: return "";
    case CameraField::Position: return "position";
    case CameraField::Forward: return "forward direction";
    case CameraField::Right: return "right direction";
    case CameraField::Up: return "up direction";
    case CameraField::FocalLength: return "focal length";
    case CameraField::FilmWidth: return "film width";
    case CameraField::FilmHeight: return "film height";
    case CameraField::FilmOffsetX: return "horizontal film offset";
    case CameraField::FilmOffsetY: return "vertical film offset";
    case CameraField::Frame: return "frame";
    case CameraField::Radius: return "radius";
    case CameraField::FStop: return "f-stop";
    case CameraField::ApertureShape: return "aperture shape";
    case CameraField::NearClip: return "near clipping plane";
    case CameraField::FarClip: return "far clipping plane";
    case CameraField::FocusDistance: return "focus distance";
    }
    // Reached only by a value outside the enumeration, which gets the same empty text as None.
    return "";
}

const char *CameraFaultReason(CameraFaultKind kind) noexcept {
    switch (kind) {
    case CameraFaultKind::NotFinite: return "is not finite";
    case CameraFaultKind::NotPositive: return "is not above 0";
    case CameraFaultKind::Negative: return "is below 0";
    case CameraFaultKind::NotBeyondNear: return "is not beyond the near one";
    case CameraFaultKind::Zero: return "has no length";
    }
    return "";
}

} // namespace orvane
