/*
 * Turns a film point into a world-space ray through the lens, keeps per-path notes for the
 * depth-of-field statistics and, when enabled, paints a debug image. The constructor allocates the
 * buffers and compiles the kernels that PostSampling dispatches after a sample pass.
 * GenerateCameraRay opens a path's LensPath record, SurfaceEvent adds the first hit to it, and
 * InKernelFinalize reads it when the path ends, so the hooks must run in that order on the same
 * CameraPathState. WriteDebugView only reads the statistics buffers, so within a pass it shows
 * components left by an earlier one.
 */
#include "Integrator/Internal/CameraModel/GuidedPhysicalCamera.h"

#include "Integrator/Internal/Sampler/SamplerState.h"
#include "Internal/ConfigFile.h"
#include "Internal/Logger.h"
#include "Internal/Records/ShaderGlobals.h"
#include "Internal/Records/SurfaceClosure.h"
#include "Internal/Utility/CryptomatteHash.h"
#include "Internal/Utility/Distributions/Gaussian3DDirectional.h"
#include "Internal/Utility/Fnv1aHash.h"

#include <orvane/compute/Device.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace orvane {

using namespace compute;

namespace {

// Writes through the buffer's own pointer at once, without a stream. All-zero bytes are the value
// 0 for the integer and float contents cleared here.
template <typename T>
void ZeroFill(const Buffer<T> &buffer) {
    std::memset(static_cast<void *>(buffer.data()), 0, buffer.size_bytes());
}

} // namespace

GuidedPhysicalCamera::GuidedPhysicalCamera(Device *device, uint2, const DeviceResource *resource)
    : resource{resource}, aovs{resource} {
    // Checked before the first use of the device, which is the create_buffer call below.
    if (device == nullptr) throw std::invalid_argument("GuidedPhysicalCamera: no device to build its kernels on");
    using guided_camera::kCellCount;
    componentSpheres = device->create_buffer<float4>(2u * kCellCount);
    componentCount = device->create_buffer<uint32_t>(2u);
    dofRecords = device->create_buffer<DoFRecordP>(kCellCount);
    recordCounts = device->create_buffer<uint32_t>(kCellCount);
    componentLabels = device->create_buffer<int>(kCellCount);
    // PostSampling copies the labels to and from this vector through its raw data pointer, so its
    // length has to equal that of componentLabels.
    hostLabels.assign(componentLabels.size(), 0);
    // Boxes and spheres need no clearing: the statistics pass resets the boxes before growing
    // them, and spheres are read only below componentCount, which starts at 0.
    componentBounds = device->create_buffer<AABB>(kCellCount);
    // The debug views read the count, the grid and the labels from the first
    // pass on, before any statistics pass has written them.
    ZeroFill(componentCount);
    ZeroFill(dofRecords);
    ZeroFill(recordCounts);
    ZeroFill(componentLabels);

    // The kernels capture `this` and reach the buffers through it, so the camera must stay at its
    // address while they can run. The 2D kernels take the dispatch width as their row stride;
    // PostSampling dispatches 512 x 512, which matches the grid's layout.
    resetBoundsShader = device->compile<1>([this] { ResetBox(dispatch_x()); });
    accumulateBoundsShader = device->compile<2>([this] { GrowComponentBox(dispatch_id().xy(), dispatch_size_x()); });
    boundsToSpheresShader = device->compile<1>([this] { BoxToSphere(dispatch_x()); });
    markCandidatesShader = device->compile<2>([this] { MarkCandidate(dispatch_id().xy(), dispatch_size_x()); });

    if (aovs.HasAOV("debug")) {
        ConfigFile config{"renderer.ini"};
        if (config.Valid()) {
            const std::string mode = config["ProgressiveCameraDebug"];
            // The match is exact and case-sensitive: "record" in lower case selects the Sphere
            // view.
            debugView = mode == "Record" ? DebugView::Record
                        : mode == "Component" ? DebugView::Component
                                              : DebugView::Sphere;
            debugSlot = aovs.Find("debug");
        }
    }
}

GuidedPhysicalCamera::~GuidedPhysicalCamera() = default;

// ---- ray generation ------------------------------------------------------------

float GuidedPhysicalCamera::GenerateCameraRay(uint frameIndex, uint2 resolution, const KernelCamera &camera,
                                              SamplerState &sampler, float2 filmPosition, float3 &origin,
                                              float3 &direction, CameraPathState &path) const {
    // Saved because `origin` is overwritten below, while the Sphere view needs the caller's value.
    const float3 entryOrigin = origin;
    LensPath &record = lensPaths.Start(path);
    const float2 sensor = lens_camera::SensorPoint(camera, resolution, filmPosition);
    if (debugView != DebugView::None) WriteDebugView(frameIndex, camera, sensor, entryOrigin);

    // The aim disk is the rear surface's clear aperture in the plane of its
    // vertex.
    const LensElementInterface &rear = lens[kLensInterfaceCount - 1];
    // TraceLens starts at focusDistance and adds the rear thickness to place the rear vertex, so
    // the aim plane must be the same sum. With a focus distance of 10 and a rear thickness of 0.12
    // both lie at z = 10.12.
    const lens_camera::LensSample s = lens_camera::SampleThroughLens(
        lens, sensor, rear.thickness + camera.focusDistance, rear.apertureDiameter * 0.5f, camera.focusDistance,
        sampler);
    // A blocked sample keeps the film point and its last, untraced aim.
    const float3 lensOrigin = s.valid ? s.origin : float3{sensor.x, sensor.y, 0.0f};
    const float3 lensDirection = s.valid ? s.direction : s.aimDirection;
    const Onb frame = lens_camera::LensToWorld(camera);
    // The point is rotated and then offset by the camera position; the direction is only rotated.
    origin = camera.position[0] + frame.GetInverseTransform(lensOrigin);
    direction = frame.GetInverseTransform(lensDirection);

    const float weight = s.valid ? 1.0f : 0.0f;
    record.resolution = resolution;
    record.rayValid = s.valid;
    // Infinity marks a blocked ray. InKernelFinalize must test rayValid before multiplying by
    // this, since zero radiance times infinity is NaN.
    record.inverseWeight = s.valid ? 1.0f : std::numeric_limits<float>::infinity();
    return weight;
}

void GuidedPhysicalCamera::WriteDebugView(uint frameIndex, const KernelCamera &camera, const float2 &sensor,
                                          const float3 &entryOrigin) const {
    const compute::internal::ThreadState *thread = compute::internal::current_thread();
    if (thread == nullptr) return; // not inside a kernel: no pixel to write
    const uint2 id = thread->dispatch_id.xy(), size = thread->dispatch_size.xy();
    const uint pixel = id.y * size.x + id.x;
    // Maps the pixel to a row-major grid cell. Pixel (960, 540) of 1920 x 1080 gives u = v = 0.5,
    // hence column 256, row 256 and index 256 + 256 * 512 = 131328.
    const auto cellOf = [&] {
        const float u = static_cast<float>(id.x) / static_cast<float>(size.x);
        const float v = static_cast<float>(id.y) / static_cast<float>(size.y);
        const float side = static_cast<float>(guided_camera::kGridSize);
        return static_cast<uint>(u * side) + static_cast<uint>(v * side) * guided_camera::kGridSize;
    };
    const float scale = static_cast<float>(frameIndex + 1u);
    float4 value{0.0f};
    switch (debugView) {
    case DebugView::Record: {
        const uint cell = cellOf();
        const uint32_t n = recordCounts.read(cell);
        // During pass 0 the grid may still hold the previous accumulation, because PostSampling
        // clears it only after that pass. The test on n avoids dividing by zero in empty cells.
        if (frameIndex > 0u && n > 0u) {
            const DoFRecordP rec = dofRecords.read(cell);
            const float count = static_cast<float>(n);
            value = float4{rec.accumulation.x / count, rec.accumulation.y / count, rec.position.w / count, 0.0f} *
                    scale;
        }
        break;
    }
    case DebugView::Component: {
        const int label = componentLabels.read(cellOf());
        // Component labels start at 1; 0 and negative labels mean no component and show black.
        const float3 colour = label > 0 ? hash_to_rgb(fnv1a_hash(static_cast<uint32_t>(label))) : float3{0.0f};
        value = float4{colour.x, colour.y, colour.z, 1.0f} * scale;
        break;
    }
    case DebugView::Sphere: {
        // The density of the spheres, as directional lobes seen from the
        // camera, along the direction from the pixel's sensor point to the
        // caller's initial ray origin.
        G3DMixture<1> m;
        m.weights[0] = 1.0f;
        // The sensor point in world space: one focal length behind the camera, with x and y
        // negated because the image on the film is inverted.
        const float3 s = camera.position[0] - camera.forward[0] * camera.focalLength - sensor.x * camera.right[0] -
                         sensor.y * camera.up[0];
        const float3 d = normalize(entryOrigin - s);
        float acc = 0.0f;
        const uint32_t n = componentCount.read(0);
        for (uint32_t i = 0; i < n; ++i) {
            const float4 sphere = componentSpheres.read(i);
            // One mixture of weight 1 is refilled for each sphere, so acc is the plain sum of the
            // lobe densities and not their average. With no spheres it stays 0.
            Gaussian3D &lobe = m.gaussians[0];
            lobe.sigma = sphere.w;
            lobe.mu = float3{sphere.x, sphere.y, sphere.z};
            lobe.directional_mu = lobe.mu - camera.position[0];
            acc += pdf_directional(m, d);
        }
        value = float4{acc, acc, acc, acc};
        break;
    }
    case DebugView::None: return;
    }
    aovs.SetValue(debugSlot, pixel, value);
}

// ---- path hooks ------------------------------------------------------------------

void GuidedPhysicalCamera::SurfaceEvent(const ShaderGlobals &globals, const SurfaceClosure &,
                                        CameraPathState &path) const {
    LensPath &record = lensPaths.Of(path);
    // Later surfaces of the path must not replace the first hit, whose distance and film position
    // InKernelFinalize records.
    if (record.surfaceEventDone) return;
    record.surfaceEventDone = true;
    record.hasFirstHit = true;
    record.firstHitPosition = globals.position;
}

} // namespace orvane
