// The guided physical camera's depth-of-field statistics: the recording of
// finished paths into the grid and the pass that turns the grid into
// components, boxes and spheres after every sample pass.

#include "Integrator/Internal/CameraModel/GuidedPhysicalCamera.h"

#include "Internal/ImageKernels/SharedKernels.h"
#include "Internal/Logger.h"

#include <orvane/compute/Stream.h>

#include <algorithm>
#include <cmath>

namespace orvane {

using namespace compute;

namespace {

constexpr float kRecordThreshold = 10.0f;   // value a path needs to be recorded
constexpr float kValueClamp = 200.0f;
constexpr float kCandidateBlur = 0.01f;     // mean blur of a candidate cell
constexpr float kCandidateValue = 20.0f;    // mean value of a candidate cell

void Submit(Stream *stream, const Command &command) {
    if (stream != nullptr) *stream << command;
    else command.execute();
}

void Synchronize(Stream *stream) {
    if (stream != nullptr) stream->synchronize();
}

} // namespace

namespace guided_camera {

float2 FilmPosition(const KernelCamera &camera, const float3 &point, uint32_t key, uint2 resolution) noexcept {
    // The film back over the focal length: the fitted film at focal length 1.
    const float aspect = static_cast<float>(resolution.x) / static_cast<float>(resolution.y);
    const float2 a = ThinLensCamera::FitGate(camera, aspect) / camera.focalLength;
    const float3 d = point - camera.position[key];
    const float z = dot(d, camera.forward[key]) * 0.1f;
    const float y = (dot(d, camera.up[key]) / z) / (0.5f * a.y);
    const float x = (dot(d, camera.right[key]) / z) / (0.5f * a.x);
    return float2{x * 0.5f + 0.5f, y * 0.5f + 0.5f};
}

} // namespace guided_camera

void GuidedPhysicalCamera::InKernelFinalize(uint, const KernelCamera &camera, const float3 &radiance,
                                            const CameraPathState &path) const {
    const LensPath &record = lensPaths.Of(path);
    // A blocked ray has nothing to divide out of its (zero) radiance.
    if (!record.rayValid) return;
    float value = (radiance.x + radiance.y + radiance.z) * 0.33333334f * record.inverseWeight;
    value = std::clamp(value, 0.0f, kValueClamp); // a NaN stays NaN and fails the test below
    if (!(record.hasFirstHit && value > kRecordThreshold)) return;

    const float3 p = record.firstHitPosition;
    const float3 o = camera.position[0];
    const float dist = length(o - p);
    // Thin-lens circle of confusion of a point at dist with the focus at S
    // (signed; negative in front of the focus), halved to a radius and
    // measured in film widths.
    const float S = camera.focusDistance, f = camera.focalLength, N = camera.fstop;
    const float coc = ((dist - S) / (dist * (S - f))) * (f * f / N);
    const float blur = std::abs(coc) * 0.5f / camera.apertureSize.x;

    const float2 uv = guided_camera::FilmPosition(camera, p, 0u, record.resolution) * 0.9f + float2{0.05f, 0.05f};
    // World width of one grid column at the hit's depth along the view.
    const float cosTheta = dot(camera.forward[0], normalize(p - o));
    const float footprint = (camera.apertureSize.x / f) * dist * cosTheta / static_cast<float>(guided_camera::kGridSize);
    if (!(uv.x > 0.0f && uv.y > 0.0f && uv.x < 1.0f && uv.y < 1.0f)) return;

    const float side = static_cast<float>(guided_camera::kGridSize);
    const uint i = static_cast<uint>(uv.x * side) + static_cast<uint>(uv.y * side) * guided_camera::kGridSize;
    DoFRecordP &cell = dofRecords.data()[i];
    recordCounts.atomic(i).fetch_add(1u);
    AtomicRef<float>{cell.accumulation.x}.fetch_add(blur);
    AtomicRef<float>{cell.accumulation.y}.fetch_add(value);
    AtomicRef<float>{cell.position.x}.fetch_add(p.x);
    AtomicRef<float>{cell.position.y}.fetch_add(p.y);
    AtomicRef<float>{cell.position.z}.fetch_add(p.z);
    AtomicRef<float>{cell.position.w}.fetch_add(footprint);
}

// ---- statistics kernels -----------------------------------------------------------

void GuidedPhysicalCamera::MarkCandidate(uint2 cell, uint32_t width) const {
    const uint i = cell.x + cell.y * width;
    componentLabels.write(i, -1);
    const uint32_t n = recordCounts.read(i);
    if (n == 0u) return;
    const float2 mean = dofRecords.read(i).accumulation / static_cast<float>(n);
    if (mean.x > kCandidateBlur && mean.y > kCandidateValue) componentLabels.write(i, 0);
}

void GuidedPhysicalCamera::ResetBox(uint32_t entry) const { componentBounds.write(entry, dof_statistics::EmptyBox()); }

void GuidedPhysicalCamera::GrowComponentBox(uint2 cell, uint32_t width) const {
    const uint i = cell.x + cell.y * width;
    const int label = componentLabels.read(i);
    if (label <= 0) return;
    // A labelled cell was a candidate, so it holds at least one record.
    const DoFRecordP rec = dofRecords.read(i);
    const float n = static_cast<float>(recordCounts.read(i));
    const float3 mean{rec.position.x / n, rec.position.y / n, rec.position.z / n};
    dof_statistics::GrowBox(componentBounds.data()[static_cast<uint32_t>(label - 1)], mean, rec.position.w / n);
}

void GuidedPhysicalCamera::BoxToSphere(uint32_t component) const {
    componentSpheres.write(component, dof_statistics::BoundingSphere(componentBounds.read(component)));
}

// ---- per-pass host sequence -------------------------------------------------------

void GuidedPhysicalCamera::PostSampling(uint32_t frameIndex, Stream *stream, const KernelCamera *) {
    using guided_camera::kGridSize;
    if (frameIndex == 0u) {
        // A new accumulation: what pass 0 recorded goes too.
        const SharedKernels *kernels = SharedKernels::Manager();
        Submit(stream, kernels->ZeroOut(dofRecords));
        Submit(stream, kernels->ZeroOut(recordCounts));
        return;
    }
    Submit(stream, markCandidatesShader().dispatch(kGridSize, kGridSize));
    Submit(stream, componentLabels.copy_to(hostLabels.data()));
    Synchronize(stream);
    const uint32_t count =
        static_cast<uint32_t>(dof_statistics::ConnectedComponents(hostLabels, kGridSize, kGridSize, false));
    Submit(stream, componentLabels.copy_from(hostLabels.data()));
    Submit(stream, resetBoundsShader().dispatch(static_cast<uint>(componentBounds.size())));
    Submit(stream, accumulateBoundsShader().dispatch(kGridSize, kGridSize));
    Submit(stream, boundsToSpheresShader().dispatch(count));
    Submit(stream, componentCount.view(0, 1).copy_from(&count));
    Synchronize(stream);
    logger::message("gaussians: {}", count);
}

} // namespace orvane
