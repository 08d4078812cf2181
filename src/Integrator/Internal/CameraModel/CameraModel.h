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
// weight, the "beauty" weight) and then InKernelFinalize. Every kernel hook
// takes the path's camera slot (ComponentPathState.h), where a model that
// keeps values from one hook to the next keeps them: the integrators carry
// it with the path, so the hooks of one path may run in different kernels
// and on different threads. GenerateCameraRay starts the slot's record;
// callers that start no path (auxiliary passes) hand it a slot of their
// own and call no later hook with it.

#include "Integrator/IntegratorOptions.h"
#include "Integrator/Internal/LightSampler/LightSamplerSettings.h"
#include "Integrator/Internal/Kernels/Path/ComponentPathState.h"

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
    // unset), frozen into the thin-lens models; filterType and filterSize:
    // the pixel filter the integrator draws film positions from, which the
    // area-ReSTIR camera draws its own sub-pixel samples from;
    // lightSettings: what the area-ReSTIR camera's light sampler takes of
    // the render settings, as the integrator's does.
    static std::unique_ptr<CameraModel> GetCameraModel(compute::Device *device, compute::uint2 resolution,
                                                       const DeviceResource *resource, int32_t type,
                                                       float targetRatio = 0.0f,
                                                       FILM_FILTER_TYPE filterType = FILM_FILTER_GAUSSIAN,
                                                       float filterSize = 1.0f,
                                                       const LightSamplerSettings &lightSettings = {});

    // The model "renderer.ini"'s "CameraType" asks for (exact, case-sensitive:
    // "Progressive" 1, "Physical" 2, "AreaRestir" 3); 0 for any other value
    // and without the file or key. The file is looked for in `folder`.
    static CAMERA_MODEL CameraTypeFromConfig(const std::string &folder);
    // The model a "CameraType" value names, with the same spellings; 0 for
    // any other value.
    static CAMERA_MODEL CameraTypeOf(const std::string &value);
    // The model an integrator makes: the render setting "CameraType" when it
    // is set (`setting` not empty), else "renderer.ini"'s in the working
    // folder, else the thin lens.
    static CAMERA_MODEL ChosenCameraType(const std::string &setting);

    // ---- host hooks ----
    virtual void PreSampling(uint32_t sampleIndex, compute::Stream *stream, const KernelCamera *camera) {}
    virtual void PostSampling(uint32_t sampleIndex, compute::Stream *stream, const KernelCamera *camera) {}

    // The bytes of the camera slot that its paths carry from one kernel to
    // the next; 0 for a model that keeps nothing per path.
    uint32_t PathStateBytes() const noexcept { return pathStateBytes; }

    // ---- kernel side ----
    // The primary ray for filmPosition (pixel + 0.5 + filter offset, divided
    // by the resolution: (0, 0) the first pixel's corner, (1, 1) the far
    // corner). Writes origin and a unit direction and returns the sample's
    // weight (0: the sample contributes nothing). The model draws its own
    // numbers from `sampler` and starts the path's record in `path`. The
    // overload with time (in [0, 1)) is used when motion blur is on.
    virtual float GenerateCameraRay(compute::uint sampleIndex, compute::uint2 resolution,
                                    const KernelCamera &camera, SamplerState &sampler, compute::float2 filmPosition,
                                    compute::float3 &origin, compute::float3 &direction, float time,
                                    CameraPathState &path) const = 0;
    virtual float GenerateCameraRay(compute::uint sampleIndex, compute::uint2 resolution,
                                    const KernelCamera &camera, SamplerState &sampler, compute::float2 filmPosition,
                                    compute::float3 &origin, compute::float3 &direction,
                                    CameraPathState &path) const = 0;
    // Notification at every shaded surface hit of a camera path.
    virtual void SurfaceEvent(const ShaderGlobals &globals, const SurfaceClosure &closure,
                              CameraPathState &path) const {}
    // Weight of this sample in the pixel-weight buffer and the beauty alpha.
    virtual float AccumulationCoefficient(const CameraPathState &path) const { return 1.0f; }
    // End-of-path hook with the path's weighted radiance.
    virtual void InKernelFinalize(compute::uint sampleIndex, const KernelCamera &camera,
                                  const compute::float3 &radiance, const CameraPathState &path) const {}

protected:
    CameraModel() = default;
    // The record type a model keeps in its paths' camera slots; a model
    // holds one such view as a member (built with pathStateBytes).
    template <typename Record>
    using RecordView = PathRecordView<Record, CameraPathState::kCapacity>;
    uint32_t pathStateBytes = 0;
};

} // namespace orvane
