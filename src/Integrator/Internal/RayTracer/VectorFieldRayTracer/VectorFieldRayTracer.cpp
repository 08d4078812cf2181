/*
 * Validates a vector field, uploads it and bends camera rays through it, falling back to a single
 * straight query when no accessor was set. LoadField sets the accessor only after FieldProblem has
 * found nothing wrong, and the trace operations test that accessor first. March carries an origin,
 * direction and distance range through three phases: the approach to the box, the fixed steps
 * inside it, and the straight remainder. A MediumWalk, passed by pointer, takes the same segments
 * through the volume handler and can end the march early by scattering.
 */
#include "Integrator/Internal/RayTracer/VectorFieldRayTracer/VectorFieldRayTracer.h"

#include "Integrator/Internal/Kernels/Hit/TracingUtility.h"
#include "Integrator/DataHub.h"
#include "Integrator/Internal/Volume/VolumeHandler.h"
#include "Integrator/Internal/Volume/VolumeSample.h"
#include "Internal/ConfigFile.h"
#include "Internal/Logger.h"
#include "Internal/Records/DeviceResource.h"
#include "Scene/VolumeAsset.h"
#include "Scene/VolumeBound.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace orvane {

using namespace compute;

namespace {

constexpr uint32_t kCameraRayMask = 1u;
// Compared with the field after forceScale is applied: at the default scale of 0.005 a stored
// vector must be longer than 0.2 to set the direction. Shorter ones keep the old direction, which
// also keeps a zero vector out of normalize.
constexpr float kDirectionModeThreshold = 0.001f;

// Entry and exit distances of the ray o + t d through the box [-h, h]; true
// when the exit lies ahead and after the entry.
bool RayBoxIntersect(float3 o, float3 d, float3 h, float &tNear, float &tFar) noexcept {
    float t0 = -std::numeric_limits<float>::infinity(), t1 = std::numeric_limits<float>::infinity();
    for (int axis = 0; axis < 3; ++axis) {
        const float oa = (&o.x)[axis], da = (&d.x)[axis], ha = (&h.x)[axis];
        // A zero component would divide by zero below, giving NaN for an origin exactly on a face,
        // so a parallel axis only decides inside or outside and leaves the interval alone.
        if (da == 0.0f) {
            if (oa < -ha || oa > ha) return false; // parallel and outside this slab
            continue;
        }
        float a = (-ha - oa) / da, b = (ha - oa) / da;
        // A negative direction component meets the far face first; the swap keeps a as the entry
        // and b as the exit of this slab.
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
    }
    tNear = t0;
    tFar = t1;
    // tNear is negative for an origin inside the box. A ray that merely touches an edge or corner
    // has t0 equal to t1 and counts as a miss.
    return t1 > 0.0f && t0 < t1;
}

bool InUnitBox(float3 u) noexcept {
    return u.x >= 0.0f && u.x <= 1.0f && u.y >= 0.0f && u.y <= 1.0f && u.z >= 0.0f && u.z <= 1.0f;
}

// The bound's placement at time 0; else its earliest sample; else identity.
float4x4 PlacementAtZero(const VolumeBound &bound) {
    const auto &samples = bound.motionTransforms;
    if (samples.empty()) return make_float4x4(1.0f);
    // Only a key of exactly 0 matches; a bound whose first sample is at 0.5 falls through to that
    // sample.
    const auto atZero = samples.find(0.0f);
    return (atZero != samples.end() ? atZero->second : samples.begin()->second).matrix;
}

// The matrix that maps the normalized box [-0.5, 0.5]^3 onto the asset's
// world box.
float4x4 BoxMatrix(const VolumeAsset &asset) {
    const float4 M = asset.boundsMax, m = asset.boundsMin;
    // The vectors are columns: the box's extents, then its centre. On an axis running from 2 to 6
    // the scale is 4 and the centre 4, so -0.5 maps to 2 and 0.5 to 6.
    return make_float4x4(float4{M.x - m.x, 0.0f, 0.0f, 0.0f}, float4{0.0f, M.y - m.y, 0.0f, 0.0f},
                         float4{0.0f, 0.0f, M.z - m.z, 0.0f},
                         float4{(M.x + m.x) * 0.5f, (M.y + m.y) * 0.5f, (M.z + m.z) * 0.5f, 1.0f});
}

} // namespace

// ---- settings -------------------------------------------------------------------

VectorFieldSettings VectorFieldSettings::FromConfig(ConfigFile &config) {
    VectorFieldSettings s;
    if (const std::string v = config["VectorFieldForceScale"]; !v.empty())
        s.forceScale = static_cast<float>(std::strtod(v.c_str(), nullptr));
    if (const std::string v = config["VectorFieldStep"]; !v.empty()) {
        long long n = std::strtoll(v.c_str(), nullptr, 10);
        if (n < 0) {
            logger::warning("VectorFieldStep {} is negative; the vector field is not marched", v);
            n = 0;
        }
        // Clamped rather than truncated: 5000000000 becomes 4294967295, not its low 32 bits.
        s.stepCount = static_cast<uint32_t>(std::min<long long>(n, UINT32_MAX));
    }
    // Must follow the step count: a distance of 25.6 over 256 steps gives 0.1 per step. If this
    // key is absent, the step length stays at its default whatever the count, so the count alone
    // changes how far the march reaches.
    if (const std::string v = config["VectorFieldTravelDistance"]; !v.empty()) {
        const double distance = std::strtod(v.c_str(), nullptr);
        // Without steps there is nothing to divide the distance into.
        if (s.stepCount > 0u) s.stepLength = static_cast<float>(distance / s.stepCount);
    }
    // The match is exact and case-sensitive; any other non-empty text, "direction" included,
    // selects force mode.
    if (const std::string v = config["VectorFieldMode"]; !v.empty()) s.forceMode = v != "Direction";
    return s;
}

// ---- construction -----------------------------------------------------------------

struct VectorFieldRayTracer::MediumWalk {
    VolumeHandler &handler;
    const uint4 &depthRecord;
    RayVolumeState &state;
    SamplerState &sampler;
    VolumeSample &sample;
    float3 emission{0.0f};
    bool scattered = false;

    // Each call overwrites the caller's sample with this segment's result, so emission is summed
    // separately and scattered reflects the latest segment only.
    void Walk(const Ray &segment, const CommittedHit &hit) {
        sample = handler.TraversePath(segment, hit, depthRecord, sampler, state);
        emission = emission + sample.emission;
        scattered = sample.scattered;
    }
};

VectorFieldRayTracer::VectorFieldRayTracer(Device *device) {
    ConfigFile config{"renderer.ini"};
    settings = VectorFieldSettings::FromConfig(config);
    LoadField(device);
}

VectorFieldRayTracer::VectorFieldRayTracer(Device *device, const VectorFieldSettings &s) : settings{s} {
    LoadField(device);
}

VectorFieldRayTracer::~VectorFieldRayTracer() = default;

std::string VectorFieldRayTracer::FieldProblem(const VolumeBound &bound, const VolumeAsset &asset) {
    std::string problem = NanovdbVec3Accessor::GridProblem(asset.data.data(), asset.data.size());
    if (!problem.empty()) return problem;
    const float4 M = asset.boundsMax, m = asset.boundsMin;
    // Written as a negated conjunction so that a NaN bound is rejected too. A flat box would make
    // the matrix below singular.
    if (!(M.x > m.x && M.y > m.y && M.z > m.z)) return "its world bounding box is empty";
    const float4x4 gridToWorld = PlacementAtZero(bound) * BoxMatrix(asset);
    const float det = determinant(make_float3x3(gridToWorld));
    // The negated comparison catches a NaN determinant as well as zero. LoadField inverts this
    // same product, so it relies on this check.
    if (!(std::abs(det) > 0.0f) || !std::isfinite(det)) return "its bound's placement at time 0 is not invertible";
    return {};
}

void VectorFieldRayTracer::LoadField(Device *device) {
    const DataHub::DistortionVolume field = DataHub::GetDistortionVolume();
    // Having no field is a normal state, not an error: the accessor stays empty and rays go
    // straight.
    if (!field.Present()) return;
    const VolumeAsset &asset = *field.asset;
    const std::string problem = FieldProblem(*field.bound, asset);
    if (!problem.empty()) {
        logger::error("vector field \"{}\" is not used, rays are traced straight: {}", asset.name, problem);
        return;
    }
    if (field.bound->motionTransforms.find(0.0f) == field.bound->motionTransforms.end())
        logger::warning("vector field bound \"{}\" has no placement at time 0; its {} used", field.bound->id,
                        field.bound->motionTransforms.empty() ? "identity is" : "earliest sample is");

    gridBuffer = device != nullptr ? device->create_byte_buffer(asset.data.size()) : ByteBuffer{asset.data.size()};
    Stream stream = device != nullptr ? device->create_stream() : Stream{};
    // Waits for the copy to finish, because the accessor reads its metadata from this buffer just
    // below.
    stream << gridBuffer.copy_from(asset.data.data()) << synchronize();

    worldToGrid = inverse(PlacementAtZero(*field.bound) * BoxMatrix(asset));
    gridToWorld = inverse(worldToGrid);
    accessor.emplace(gridBuffer.view());
    accessor->get_meta_data(indexMin, indexMax);
}

// ---- tracing --------------------------------------------------------------------------

CommittedHit VectorFieldRayTracer::Straight(const DeviceResource *resource, const Ray &ray, uint32_t skipInstance,
                                            uint32_t skipPrimitive, uint32_t mask) const {
    return AccelClosestCommittedHit(resource, ray, skipInstance, skipPrimitive, MakeTraceOptions(resource, mask),
                                    false, 0.0f);
}

CommittedHit VectorFieldRayTracer::March(const DeviceResource *resource, Ray &ray, uint32_t mask,
                                         MediumWalk *walk) const {
    float tMin = ray_t_min(ray), tMax = ray_t_max(ray);
    float3 D = ray_direction(ray);
    float3 O = ray_origin(ray);
    const AccelTraceOptions options = MakeTraceOptions(resource, mask);
    // Camera rays with a field skip nothing: they start at the camera.
    auto query = [&](const Ray &r) {
        return AccelClosestCommittedHit(resource, r, kNoSkip, kNoSkip, options, false, 0.0f);
    };
    // Starts as a miss so that the tests below hold when the ray starts inside the box or never
    // meets it, where no approach segment is traced.
    CommittedHit hit{};
    hit.inst = miss_instance;
    hit.hit_type = HitType::miss;
    auto scattered = [&] { return walk != nullptr && walk->scattered; };

    // worldToGrid yields coordinates in [-0.5, 0.5], hence the shift by 0.5 before the unit box
    // test.
    bool inside = InUnitBox(transform_point(worldToGrid, O) + float3{0.5f});
    if (!inside) {
        const float3 o = transform_point(worldToGrid, O);
        const float3 d = normalize(make_float3x3(worldToGrid) * D);
        float tNear = 0.0f, tFar = 0.0f;
        if (RayBoxIntersect(o, d, float3{0.5f}, tNear, tFar)) {
            if (tNear <= 0.0f) tNear = tFar;
            // tNear is measured along a direction normalized in grid space, so it is no world
            // distance; the entry point is taken back to world space and measured there.
            const float3 entry = transform_point(gridToWorld, o + d * tNear);
            // In units of the ray's direction, which need not be of unit length.
            const float dist = length(entry - O) / length(D);
            // A ray that ends before the box never reaches it.
            const Ray segment = make_ray(O, D, tMin, std::min(dist, tMax));
            hit = query(segment);
            if (walk != nullptr) walk->Walk(segment, hit);
            // Moves the origin to the box and keeps the rest of the range: with tMax 10 and an
            // entry at 3, 7 remain. A hit on the approach leaves the origin where it was.
            if (hit.miss() && dist < tMax) {
                tMin = std::min(tMin, dist);
                tMax = tMax - dist;
                O = O + D * dist;
                inside = true;
            }
        }
    }

    if (inside && hit.miss() && !scattered()) {
        const float3 lo{static_cast<float>(indexMin.x), static_cast<float>(indexMin.y),
                        static_cast<float>(indexMin.z)};
        const float3 hi{static_cast<float>(indexMax.x), static_cast<float>(indexMax.y),
                        static_cast<float>(indexMax.z)};
        const float3 ext = hi - lo;
        // Steps are not cut short when the ray leaves the grid; it goes on straight for the
        // remaining count, still testing the scene at each step.
        for (uint32_t step = 0; step < settings.stepCount; ++step) {
            ray = make_ray(O, D, tMin, settings.stepLength);
            hit = query(ray);
            if (walk != nullptr) walk->Walk(ray, hit);
            // Leaves before the origin advances, so O and D still describe the segment that hit or
            // scattered.
            if (!hit.miss() || scattered()) break;
            O = O + D * settings.stepLength;
            // From the unit box to index space: 0.25 between indices -10 and 30 gives 0. The field
            // is read at the end of the step and so steers the next one.
            const float3 p = (transform_point(worldToGrid, O) + float3{0.5f}) * ext + lo;
            if (p.x > lo.x && p.x < hi.x && p.y > lo.y && p.y < hi.y && p.z > lo.z && p.z < hi.z) {
                float3 v = accessor->get_value(p) * settings.forceScale;
                if (settings.forceMode) {
                    // Only the part across the ray turns it.
                    v = v - dot(D, v) * D;
                    // The turn grows with the step length: D (1, 0, 0) and a field of (3, 4, 0)
                    // leave (0, 4, 0) across the ray, and a step of 0.1 gives (1, 0.4, 0) before
                    // normalizing.
                    D = normalize(D + v * settings.stepLength);
                } else if (length(v) > kDirectionModeThreshold) {
                    D = normalize(v);
                }
            }
            // Later steps begin where the previous one ended, so a nonzero minimum would leave an
            // untested gap at each joint.
            tMin = 0.0f;
        }
    }

    // Without a walk this query always runs, repeating a segment that hit, now with the full tMax,
    // so that ray and hit agree. With a walk it runs only if nothing ended the path, since a
    // repeat would walk the same medium twice.
    if (walk == nullptr || (hit.miss() && !scattered())) {
        ray = make_ray(O, D, tMin, tMax);
        hit = query(ray);
        if (walk != nullptr) walk->Walk(ray, hit);
    }
    return hit;
}

CommittedHit VectorFieldRayTracer::Trace(const DeviceResource *resource, Ray &ray, const uint32_t &skipInstance,
                                         const uint32_t &skipPrimitive, const uint32_t &mask) const {
    // The mask is compared whole, not bit by bit: a mask of 3 includes the camera bit but is still
    // traced straight.
    if (!accessor || mask != kCameraRayMask) return Straight(resource, ray, skipInstance, skipPrimitive, mask);
    return March(resource, ray, mask, nullptr);
}

CommittedHit VectorFieldRayTracer::TraceTemporal(const DeviceResource *resource, Ray &ray,
                                                 const uint32_t &skipInstance, const uint32_t &skipPrimitive,
                                                 const uint32_t &mask, const float &) const {
    return Trace(resource, ray, skipInstance, skipPrimitive, mask);
}

CommittedHit VectorFieldRayTracer::TraceVolumetric(const DeviceResource *resource, Ray &ray,
                                                   const uint32_t &skipInstance, const uint32_t &skipPrimitive,
                                                   const uint32_t &mask, const uint4 &depthRecord,
                                                   VolumeHandler *volumeHandler, RayVolumeState &volumeState,
                                                   SamplerState &sampler, VolumeSample &sample) const {
    if (!accessor || mask != kCameraRayMask) {
        const CommittedHit hit = Straight(resource, ray, skipInstance, skipPrimitive, mask);
        // Every depth walks the media here (no depth condition, unlike the
        // linear tracer).
        if (volumeHandler != nullptr)
            sample = volumeHandler->TraversePath(ray, hit, depthRecord, sampler, volumeState);
        return hit;
    }
    if (volumeHandler == nullptr) return March(resource, ray, mask, nullptr);
    MediumWalk walk{*volumeHandler, depthRecord, volumeState, sampler, sample};
    const CommittedHit hit = March(resource, ray, mask, &walk);
    // The sample holds only the last segment's emission at this point; the sum over all walked
    // segments replaces it.
    sample.emission = walk.emission;
    return hit;
}

} // namespace orvane
