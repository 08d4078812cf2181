#pragma once
// The participating media of a render as the path tracers see them: the walk
// through the media along a traced segment (delta tracking against the sum
// of the majorants of the media the ray is inside), light sampling from a
// point inside a medium, the transmittance of a shadow segment (ratio
// tracking) and the emission of the box volumes along a segment.
//
// Media are the volumes of the device scene's volume accel: box volumes (the
// cube [-0.5, 0.5]^3 of a record's object space; together one procedural
// primitive of callback kind) and mesh-bounded volumes (one non-opaque mesh
// instance each, record index = instance index). Volumes may overlap and
// nest: the path's RayVolumeState lists those the path is inside.
// Materials are run by the handler's VolumeMaterialRunner.
//
// Kernel-side operations are const and run on many threads at once; the
// nested-volume state belongs to the path and lives in its record
// (ComponentPathState.h), handed to every walk, so that a path's bounces
// may run on any thread and in any kernel. Every loop is bounded: a walk takes at most 1,024 boundary
// steps (the ray then goes on to the surface unscattered), a segment at most
// 65,536 free-flight steps, a shadow segment at most 512 mesh boundaries and
// a ratio-tracking estimate at most 65,536 steps.

#include "Integrator/Internal/Sampler/SamplerState.h"
#include "Integrator/Internal/Volume/MeshBoundaries.h"
#include "Integrator/Internal/Volume/RayVolumeState.h"
#include "Integrator/Internal/Volume/VolumeMaterialRunner.h"
#include "Integrator/Internal/Volume/VolumeSample.h"
#include "Internal/Records/LightSample.h"
#include "Internal/Records/ShaderGlobals.h"
#include "Internal/Records/VolumeClosure.h"
#include "Internal/Records/VolumeInstance.h"

#include <orvane/compute/Math.h>
#include <orvane/compute/Ray.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace orvane {

class DeviceResource;
class LightSampler;

// Bounds of the walks.
inline constexpr uint32_t kMaxVolumeWalkSteps = 1024;
inline constexpr uint32_t kMaxFreeFlightSteps = 65536;
inline constexpr uint32_t kMaxShadowBoundaries = 512;
inline constexpr uint32_t kMaxRatioTrackingSteps = 65536;

// The light-linking set of a point in a medium, which belongs to no object:
// the lights sampled there, and those a direction drawn there meets, are
// the lights that reach this set.
inline constexpr uint32_t kMediumLightingSet = 0;

// The nearest volume boundary along the ray within maxDistance: the entry of
// a box the mask does not hold (at distance 0 when the origin lies inside
// it), the exit of one it holds (boxes whose visited bit is set are passed
// over), or, with hasMeshVolumes, the nearest mesh boundary the walk takes
// (MeshBoundaries.h), which `mesh` then describes: its distance may lie
// behind the origin, down to the cursor's floor (with `discover`,
// TakeMeshCrossing's). A miss has the distance maxDistance.
compute::CommittedHit TraceVolumeBound(const DeviceResource *resource, const std::vector<float> &orientations,
                                       const compute::float3 &origin, const compute::float3 &direction,
                                       float maxDistance, const RayVolumeState &state, uint32_t visited,
                                       bool hasMeshVolumes, const BoundaryCursor &cursor, MeshCrossing &mesh,
                                       bool discover = false);

// The ratio-tracking estimate of the transmittance of one volume along the
// straight segment [start, start + length * direction] inside it; `sg` is
// scratch (its positions and volume indices are overwritten). 1 for a
// majorant that is not positive and finite.
float VolumeVisibility_RatioTracking(const VolumeMaterialRunner &materials, SamplerState &sampler,
                                     const VolumeInstance &volume, const compute::float3 &start,
                                     const compute::float3 &direction, ShaderGlobals &sg, float length);

// A one-sample estimate of the integral over [0, length] of exp(-t) times the
// emitted radiance of an emissive box volume along the segment (unit
// extinction, whatever the medium's density); 0 for a volume that does not
// emit.
compute::float3 VolumeEmission(const VolumeMaterialRunner &materials, SamplerState &sampler,
                               const VolumeInstance &volume, const compute::float3 &start,
                               const compute::float3 &direction, ShaderGlobals &sg, float length);

class VolumeHandler {
public:
    // The handler for `resource`, or empty when the resource holds no volume
    // data (no volume accel and no volume instance): the path tracers then
    // trace without walking media.
    static std::unique_ptr<VolumeHandler> CreateVolumeHandler(const DeviceResource *resource);

    // Builds the plans of the resource's volume materials.
    explicit VolumeHandler(const DeviceResource *resource);
    virtual ~VolumeHandler() = default;

    // Per-path start: empties the path's nested-volume state.
    virtual void Initialize(RayVolumeState &state) const;

    // Walks the media along `ray` (unit direction) from its origin to the
    // surface `hit` (a miss: to the ray's t_max). The sample tells whether
    // and where the walk scattered (then its closure is the scattering
    // medium's, and the path's throughput is multiplied by its weight, the
    // albedo), and holds the emission of the box volumes along the distance
    // travelled. `state` is the path's nested-volume state, entered and left
    // at the boundaries the walk crosses.
    virtual VolumeSample TraversePath(compute::Ray ray, const compute::CommittedHit &hit,
                                      const compute::uint4 &depthRecord, SamplerState &sampler,
                                      RayVolumeState &state) const;

    // The transmittance of the media along `ray` (unit direction) from its
    // origin to the surface `hit`, for a path whose nested-volume state is
    // `state` (entered and left at the boundaries on the way, as by
    // TraversePath): ratio tracking over every stretch, each medium listed
    // there charged (a segment that ends inside a medium included), and a
    // mesh-bounded volume the path was inside unlisted (a light inside one)
    // from the ray's origin to its exit. 1 for a miss. What a photon keeps
    // of its power along a segment; the light that scatters on the way is
    // the camera paths'.
    virtual float Transmittance(compute::Ray ray, const compute::CommittedHit &hit, RayVolumeState &state,
                                SamplerState &sampler) const;

    // Next-event estimation from `position` inside a medium of `closure`
    // for a path that travelled along `direction`: the light sampler's whole
    // choice (every light it samples at a surface, infinite lights
    // included) at a point without a normal; a light sample whose radiance
    // carries the two-lobe Henyey-Greenstein phase function (PhaseDensity)
    // and the albedo, and whose pdf carries the light's selection
    // probability (selectionPdf keeps it). A sample with pdf 0 adds nothing
    // (no lights, or `allowLights` false).
    virtual LightSample SampleVolumeLighting(const DeviceResource *resource, SamplerState &sampler,
                                             const LightSampler *lightSampler, const compute::float3 &position,
                                             const compute::float3 &direction, const VolumeClosure &closure,
                                             bool allowLights) const;

    // Transmittance of the media from `origin` along the unit `direction`
    // over `distance` (all channels equal): every box over its chord; the
    // mesh-bounded volumes over each stretch between two of their
    // boundaries, every volume listed there (nested ones each), and a volume
    // the segment starts in from its start to its exit (a stretch after the
    // last boundary, and a segment wholly inside a volume, are not charged).
    // Overwrites sg's positions and volume indices when a mesh-bounded
    // volume is charged; callers that need them save and restore them.
    virtual compute::float3 Visibility(const compute::float3 &origin, const compute::float3 &direction,
                                       ShaderGlobals &sg, float distance, SamplerState &sampler) const;

    // The emission of every box volume that the segment [0, distance] of the
    // ray crosses; sg carries the path's depth record to the materials.
    compute::float3 Emission(const compute::float3 &origin, const compute::float3 &direction, ShaderGlobals &sg,
                             float distance, SamplerState &sampler) const;

    const DeviceResource *Resource() const { return resource; }
    // At least one volume is bounded by a mesh: more than one instance in
    // the volume accel, or one that is not the box primitive.
    bool HasMeshVolumes() const noexcept { return hasMeshVolumes; }
    const VolumeMaterialRunner &Materials() const noexcept { return materials; }
    // How many walks found their path counting itself inside a mesh-bounded
    // volume on a ray that never leaves it (an open mesh, or a crossing
    // lost): the walk leaves those volumes there, with one warning.
    uint64_t StrandedPaths() const noexcept { return strandedPaths.load(std::memory_order_relaxed); }

protected:
    const DeviceResource *resource;
    bool hasMeshVolumes = false;
    VolumeMaterialRunner materials;
    // Per volume identifier, which way a mesh volume's triangles face
    // (MeshVolumeOrientations).
    std::vector<float> meshOrientations;

private:
    mutable std::atomic<uint64_t> strandedPaths{0};

    // Removes the mesh-bounded volumes from `state` (a ray to infinity that
    // meets no exit of them), counting and reporting it.
    void LeaveMeshesOnAnUnboundedRay(RayVolumeState &state) const;

    template <typename OnStretch, typename OnDiscovered>
    void WalkMedia(compute::Ray &ray, float surfaceDistance, bool unbounded, bool discover, RayVolumeState &state,
                   OnStretch &&onStretch, OnDiscovered &&onDiscovered) const;

    // Delta tracking from x along w up to T through the media `state` lists.
    VolumeSample SampleSegment(const compute::float3 &x, const compute::float3 &w, float T,
                               const RayVolumeState &state, ShaderGlobals &sg, SamplerState &sampler) const;
};

} // namespace orvane
