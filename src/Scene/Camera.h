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

struct alignas(16) KernelCamera {
    float focalLength;              // scene units
    float radius;
    compute::float2 apertureSize;   // film width and height, scene units
    compute::float2 clippingPlanes; // near, far
    compute::float2 reserved;       // not used by any reader
    compute::float3 position[2];    // shutter open, shutter close
    compute::float3 forward[2];     // viewing direction
    compute::float3 right[2];
    compute::float3 up[2];
    compute::float4 frame;
    float fstop;
    float focusDistance;
    uint32_t depthOfField;
    uint32_t panorama;
    uint32_t cropAperture;          // 1 fits the film horizontally, 0 vertically
    float apertureDistance;
    float apertureCurve;
    uint32_t apertureBlades;

    // Every byte is zeroed first (padding and `reserved` included, so that two
    // default records compare and hash equal), then the defaults are set.
    KernelCamera() noexcept;
};
static_assert(sizeof(KernelCamera) == 208 && alignof(KernelCamera) == 16);
static_assert(offsetof(KernelCamera, clippingPlanes) == 16 && offsetof(KernelCamera, position) == 32 &&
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
