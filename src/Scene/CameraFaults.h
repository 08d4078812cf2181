#pragma once
// What keeps a camera record (Camera.h) from taking any picture: a value
// that is not finite, or a lens, film, clipping range or frame out of range.
// The render core refuses such a record (RenderCore::SetCamera); hosts check
// theirs with the same rules before they hand it over, to name their own
// attribute at fault.
//
// Every field is finite except the far clipping plane and the focus
// distance, which may be infinite (neither may be NaN); the three directions
// of each motion key have a length (a transform that scales an axis to
// nothing gives none); the near clipping plane is at least 0 and the far
// one beyond it. A perspective camera has a focal length above 0, and with
// depth of field an f-stop and a focus distance above 0; perspective and
// orthographic cameras have a film of width and height above 0 (the
// latitude-longitude panorama reads neither lens nor film).

#include "Scene/Camera.h"

#include <cstdint>

namespace orvane {

enum class CameraField : uint32_t {
    None,
    Position,
    Forward,
    Right,
    Up,
    FocalLength,
    FilmWidth,
    FilmHeight,
    FilmOffsetX,
    FilmOffsetY,
    Frame,
    Radius,
    FStop,
    ApertureShape,
    NearClip,
    FarClip,
    FocusDistance,
};

enum class CameraFaultKind : uint32_t {
    NotFinite,     // NaN, or infinite where only a finite value means anything
    NotPositive,   // 0 or below where a length or a lens needs more
    Negative,      // below 0
    NotBeyondNear, // the far clipping plane at or before the near one
    Zero,          // a direction of no length
};

struct CameraFault {
    CameraField field = CameraField::None;
    CameraFaultKind kind = CameraFaultKind::NotFinite;
    explicit operator bool() const noexcept { return field != CameraField::None; }
};

// The first fault of the record (motion keys first, then lens, film, frame
// and clipping); a fault of field None when the record is usable.
CameraFault FindCameraFault(const CameraParameters &camera) noexcept;

// The field as a sentence names it ("focal length") and what is wrong with
// it, after the name ("is not finite").
const char *CameraFieldName(CameraField field) noexcept;
const char *CameraFaultReason(CameraFaultKind kind) noexcept;

} // namespace orvane
