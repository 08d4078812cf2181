#pragma once
// The camera record kernels receive as one uniform (KernelCamera) and the host
// camera that keeps its parameters in exactly that form followed by its name.
// The byte layout is an interface: hosts hand the record over as an untyped
// 208-byte block, scene files store it raw and the render core hashes it,
// padding included. Thirteen rows of 16 bytes; a float3 takes 16 bytes.

#include <orvane/compute/Vector.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvane {

// The projection a camera record's `panorama` selects. Perspective is the
// pinhole, or the thin lens when `depthOfField` is on. Orthographic rays
// run parallel to the axis from the film's own place on the lens plane, the
// film (apertureSize and filmOffset) measured in scene units there; neither
// focal length nor depth of field applies. Any other value than these is
// the latitude-longitude panorama.
enum CAMERA_PROJECTION : uint32_t {
    CAMERA_PROJECTION_PERSPECTIVE = 0,
    CAMERA_PROJECTION_LATLONG = 1,
    CAMERA_PROJECTION_ORTHOGRAPHIC = 2,
};

// How the film gate (apertureSize) meets an image of another aspect, its
// centre (filmOffset) kept: extended in its shorter direction (USD's
// CameraUtilFit), cropped in its longer one (CameraUtilCrop), its height
// kept and its width following the image (CameraUtilMatchVertically), the
// same of its width (CameraUtilMatchHorizontally), or taken as it is and
// stretched onto the image (CameraUtilDontConform). Any other value crops.
enum FILM_FIT : uint32_t {
    FILM_FIT_EXTEND = 0,
    FILM_FIT_CROP = 1,
    FILM_FIT_KEEP_HEIGHT = 2,
    FILM_FIT_KEEP_WIDTH = 3,
    FILM_FIT_STRETCH = 4,
};

// A film of size `film` (width, height) fitted by `fit` (FILM_FIT) to an
// image of width / height `aspect`.
inline compute::float2 FitFilm(compute::float2 film, uint32_t fit, float aspect) noexcept {
    float w = film.x, h = film.y;
    const float g = w / h;
    switch (fit) {
    case FILM_FIT_EXTEND:
        if (g > aspect) h = w / aspect;
        else if (g < aspect) w = h * aspect;
        break;
    case FILM_FIT_KEEP_HEIGHT:
        if (g != aspect) w = h * aspect;
        break;
    case FILM_FIT_KEEP_WIDTH:
        if (g != aspect) h = w / aspect;
        break;
    case FILM_FIT_STRETCH: break;
    default: // FILM_FIT_CROP and any other value
        if (g > aspect) w = h * aspect;
        else if (g < aspect) h = w / aspect;
        break;
    }
    return compute::float2{w, h};
}

struct alignas(16) KernelCamera {
    float focalLength;              // scene units
    float radius;
    compute::float2 apertureSize;   // film width and height, scene units
    compute::float2 clippingPlanes; // near, far
    compute::float2 filmOffset;     // lens shift: the film's centre off the axis, along right and up, in the units of apertureSize
    compute::float3 position[2];    // shutter open, shutter close
    compute::float3 forward[2];     // viewing direction
    compute::float3 right[2];
    compute::float3 up[2];
    compute::float4 frame;
    float fstop;
    float focusDistance;
    uint32_t depthOfField;
    uint32_t panorama;              // the projection: CAMERA_PROJECTION
    uint32_t cropAperture;          // how the film meets the image's aspect: FILM_FIT
    float apertureDistance;
    float apertureCurve;
    uint32_t apertureBlades;

    // Every byte is zeroed first (padding included, so that two default
    // records compare and hash equal), then the defaults are set.
    KernelCamera() noexcept;
};
static_assert(sizeof(KernelCamera) == 208 && alignof(KernelCamera) == 16);
static_assert(offsetof(KernelCamera, clippingPlanes) == 16 && offsetof(KernelCamera, filmOffset) == 24 &&
              offsetof(KernelCamera, position) == 32 &&
              offsetof(KernelCamera, forward) == 64 && offsetof(KernelCamera, right) == 96 &&
              offsetof(KernelCamera, up) == 128 && offsetof(KernelCamera, frame) == 160 &&
              offsetof(KernelCamera, fstop) == 176 && offsetof(KernelCamera, cropAperture) == 192 &&
              offsetof(KernelCamera, apertureBlades) == 204);

// The host-side name of the same record; the render core copies one into the
// other as raw memory.
using CameraParameters = KernelCamera;

class Camera : public CameraParameters {
public:
    Camera() = default;

    // Copies the whole 208-byte block, unconverted; the name is not part of it.
    void FillKernelCamera(KernelCamera *out) const noexcept;

    std::string name; // the camera's key in the scene
};

} // namespace orvane
