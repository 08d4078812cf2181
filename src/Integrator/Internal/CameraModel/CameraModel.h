#pragma once
// The camera-model interface: how an integrator's kernels turn a film
// position into a primary ray, with which weight the sample counts, and
// hooks for models that learn from the paths they start. A model is a host
// object owned by its integrator; its kernel-side operations are called per
// thread and must not change the object (learning models keep their state
// in device buffers).
//
// Call protocol of the integrators, per sample pass: PreSampling, the
// dispatch, PostSampling. Per camera path: GenerateCameraRay once at the
// start; SurfaceEvent at every shaded surface hit; at the end of the path
// AccumulationCoefficient (added to the pixel weight, and times the path
// weight, the "beauty" weight) and then InKernelFinalize.

#include <orvane/compute/Math.h>

#include <cstdint>
#include <memory>
#include <string>

namespace orvane {

namespace compute {
class Device;
class Stream;
} // namespace compute

class DeviceResource;
class SamplerState;
struct KernelCamera;
struct ShaderGlobals;
struct SurfaceClosure;

enum CAMERA_MODEL : int32_t {
    CAMERA_THIN_LENS = 0,
    CAMERA_PROGRESSIVE_THIN_LENS = 1,
    CAMERA_GUIDED_PHYSICAL = 2,
    CAMERA_AREA_RESTIR_THIN_LENS = 3,
};

class CameraModel {
public:
    virtual ~CameraModel() = default;
    CameraModel(const CameraModel &) = delete;
    CameraModel &operator=(const CameraModel &) = delete;

    // The model of `type`: 0 thin lens, 1 progressive thin lens, 2 guided
    // physical (lens system), 3 area-ReSTIR thin lens; unknown values give
    // the thin-lens camera with a logged warning. Never null. Constructor
    // failures pass: the progressive camera throws std::invalid_argument
    // for an empty resolution, the guided physical camera without a device,
    // the area-ReSTIR camera for a null device or resource or an empty
    // resolution. targetRatio: the render setting "targetRatio" (0 when
    // unset), frozen into the thin-lens models.
    static std::unique_ptr<CameraModel> GetCameraModel(compute::Device *device, compute::uint2 resolution,
                                                       const DeviceResource *resource, int32_t type,
                                                       float targetRatio = 0.0f);

    // The model "renderer.ini"'s "CameraType" asks for (exact, case-sensitive:
    // "Progressive" 1, "Physical" 2, "AreaRestir" 3); 0 for any other value
    // and without the file or key. The file is looked for in `folder`.
    static CAMERA_MODEL CameraTypeFromConfig(const std::string &folder);

    // An integrator that calls the in-kernel hooks of one camera path from
    // different kernels (ray generation in one, the accumulation coefficient
    // and the end of the path in others) calls this once, before it builds
    // its kernels, and starts no path for a sample of weight 0. Models that
    // keep per-path values between hooks then keep none: every started path
    // counts with coefficient 1, and what they learn from paths is not
    // gathered. Nothing changes for the others.
    virtual void HooksInSeparateKernels() {}

    // ---- host hooks ----
    virtual void PreSampling(uint32_t sampleIndex, compute::Stream *stream, const KernelCamera *camera) {}
    virtual void PostSampling(uint32_t sampleIndex, compute::Stream *stream, const KernelCamera *camera) {}

    // ---- kernel side ----
    // The primary ray for filmPosition (pixel + 0.5 + filter offset, divided
    // by the resolution: (0, 0) the first pixel's corner, (1, 1) the far
    // corner). Writes origin and a unit direction and returns the sample's
    // weight (0: the sample contributes nothing). The model draws its own
    // numbers from `sampler`. The overload with time (in [0, 1)) is used
    // when motion blur is on.
    virtual float GenerateCameraRay(compute::uint sampleIndex, compute::uint2 resolution,
                                    const KernelCamera &camera, SamplerState &sampler, compute::float2 filmPosition,
                                    compute::float3 &origin, compute::float3 &direction, float time) const = 0;
    virtual float GenerateCameraRay(compute::uint sampleIndex, compute::uint2 resolution,
                                    const KernelCamera &camera, SamplerState &sampler, compute::float2 filmPosition,
                                    compute::float3 &origin, compute::float3 &direction) const = 0;
    // Notification at every shaded surface hit of a camera path.
    virtual void SurfaceEvent(const ShaderGlobals &globals, const SurfaceClosure &closure) const {}
    // Weight of this sample in the pixel-weight buffer and the beauty alpha.
    virtual float AccumulationCoefficient() const { return 1.0f; }
    // End-of-path hook with the path's weighted radiance.
    virtual void InKernelFinalize(compute::uint sampleIndex, const KernelCamera &camera,
                                  const compute::float3 &radiance) const {}

protected:
    CameraModel() = default;
};

} // namespace orvane
