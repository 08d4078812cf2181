#pragma once
// The guided physical camera (camera model 2): the lens-system camera of
// PhysicalCamera.h, aiming at the rear surface's clear aperture in the plane
// of its vertex, that also gathers depth-of-field statistics of its paths
// while the image converges.
//
// Every path that met a surface and whose value (mean radiance) exceeds 10
// is recorded at its end into one cell of a fixed 512 x 512 grid over the
// film, by the position of its first hit: the hit's circle of confusion
// over the film width (blur), the value clamped to 200, the hit position
// and the world-space width of one cell at the hit. After every sample pass
// but the first of an accumulation (frame index 0 clears the grid instead)
// the cells whose means are strongly blurred (above 0.01) and bright (above
// 20) are grouped into near-square connected components, each bounded by a
// world-space box and a sphere through its corners; the count is logged as
// "gaussians: N". Ray generation does not use the spheres: only the debug
// views show them and the grid.
//
// Debug views ("renderer.ini" key "ProgressiveCameraDebug", decided when the
// camera is built, that is when the integrator builds its kernels; written
// to the AOV "debug" when it is registered, overwriting it): "Record" the
// cell's mean blur, value and footprint, "Component" a colour per component
// label, anything else the summed directional density of the spheres along
// the pixel's sensor direction. Each is scaled by the pass's frame index + 1
// where noted, so that the accumulated AOV reads as the last pass's values.
//
// Per-path values (first hit, validity of the ray) live in the path's camera
// slot (PhysicalCamera's record), which the integrators carry from ray
// generation to the end of the path in whichever kernels they run the hooks.

#include "Integrator/Internal/CameraModel/DoFStatistics.h"
#include "Integrator/Internal/CameraModel/PhysicalCamera.h"
#include "Internal/Utility/AOVAccessor.h"

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Kernel.h>

#include <cstdint>
#include <vector>

namespace orvane {

namespace guided_camera {

inline constexpr uint32_t kGridSize = 512u;
inline constexpr uint32_t kCellCount = kGridSize * kGridSize;

// Where the recording step looks up a world point: (0.5, 0.5) at the film
// centre, u along `right` and v along `up` of motion key `key`, the film
// back fitted to an image of `resolution`. The depth along `forward` is
// scaled by 0.1, so the view is ten times narrower than the pinhole one.
// Not defined for points on the camera plane.
compute::float2 FilmPosition(const KernelCamera &camera, const compute::float3 &point, uint32_t key,
                             compute::uint2 resolution) noexcept;

} // namespace guided_camera

class GuidedPhysicalCamera : public PhysicalCamera {
public:
    // Allocates the grid and component buffers (the grid, its counts, the
    // labels and the component count start at zero) and builds the four
    // statistics kernels. The resolution is not used. Throws
    // std::invalid_argument without a device. `resource` (may be null:
    // then there is no debug view) must outlive the camera.
    GuidedPhysicalCamera(compute::Device *device, compute::uint2 resolution, const DeviceResource *resource);
    ~GuidedPhysicalCamera() override;

    // Frame index 0 clears the grid; any other runs the statistics pass and
    // returns when the stream has finished it. A null stream runs the
    // commands at once.
    void PostSampling(uint32_t frameIndex, compute::Stream *stream, const KernelCamera *camera) override;

    float GenerateCameraRay(compute::uint sampleIndex, compute::uint2 resolution, const KernelCamera &camera,
                            SamplerState &sampler, compute::float2 filmPosition, compute::float3 &origin,
                            compute::float3 &direction, CameraPathState &path) const override;
    using PhysicalCamera::GenerateCameraRay;
    // Keeps the path's first surface position.
    void SurfaceEvent(const ShaderGlobals &globals, const SurfaceClosure &closure,
                      CameraPathState &path) const override;
    // Records the finished path into the grid (see above). A path whose ray
    // the lens blocked is never recorded.
    void InKernelFinalize(compute::uint sampleIndex, const KernelCamera &camera, const compute::float3 &radiance,
                          const CameraPathState &path) const override;

    // ---- inspection ----
    const compute::Buffer<DoFRecordP> &DoFRecords() const noexcept { return dofRecords; }
    const compute::Buffer<uint32_t> &RecordCounts() const noexcept { return recordCounts; }
    const compute::Buffer<int> &ComponentLabels() const noexcept { return componentLabels; }
    const compute::Buffer<AABB> &ComponentBounds() const noexcept { return componentBounds; }
    const compute::Buffer<compute::float4> &ComponentSpheres() const noexcept { return componentSpheres; }
    const compute::Buffer<uint32_t> &ComponentCount() const noexcept { return componentCount; }

private:
    enum class DebugView { None, Record, Component, Sphere };
    void WriteDebugView(compute::uint frameIndex, const KernelCamera &camera, const compute::float2 &sensor,
                        const compute::float3 &entryOrigin) const;

    // Kernel bodies of the statistics pass, one thread per cell or entry.
    void MarkCandidate(compute::uint2 cell, uint32_t width) const;
    void ResetBox(uint32_t entry) const;
    void GrowComponentBox(compute::uint2 cell, uint32_t width) const;
    void BoxToSphere(uint32_t component) const;

    compute::Buffer<compute::float4> componentSpheres;
    compute::Buffer<uint32_t> componentCount;
    compute::Buffer<DoFRecordP> dofRecords;
    compute::Buffer<uint32_t> recordCounts;
    compute::Buffer<int> componentLabels;
    std::vector<int> hostLabels;
    compute::Buffer<AABB> componentBounds;
    compute::Shader<2> markCandidatesShader;
    compute::Shader<1> resetBoundsShader;
    compute::Shader<2> accumulateBoundsShader;
    compute::Shader<1> boundsToSpheresShader;
    const DeviceResource *resource;
    AOVAccessor aovs;
    AOVAccessor::Slot debugSlot;
    DebugView debugView = DebugView::None;
};

} // namespace orvane
