#pragma once
// The auxiliary AOV pass of one camera sample: traces the camera ray, builds
// the first hit's record (AOVHitRecord.h) and accumulates every registered
// auxiliary AOV:
// - "motion_vector": 0.5 x (raster position at camera state 1 of the hit's
//   other motion end point - raster position at state 0 of the hit point),
//   times the sample weight, in the AOV's own raster when it has one (then
//   added atomically, since a coarser raster shares elements between
//   threads);
// - "backward_motion_vector": the reverse vector, scattered atomically to
//   the pixel under the other end point (clamped to the raster);
// - "crypto_prim" (the hit's idHash, never id 1) and "crypto_mat" (the name
//   hash of the hit's material, 0 for an index without a material);
// - "ao": (w, w, w, w) when a cosine-distributed ray from the hit finds
//   nothing within aoDistance (visibility mask 4), and on a miss; nothing at
//   all when it is blocked;
// - the custom AOVs of materials with an AOV graph: value x weight and
//   weight, like every other accumulated AOV.
// A miss writes "ao" only. With adaptive sampling, a pixel the convergence
// mask marks 1 gets nothing. Without any top-level accel the pass writes
// nothing.
//
// Everything the render decides (which AOVs exist, offsets and rasters, the
// options, the materials' ids and custom-AOV writers) is looked up once, at
// construction; the pass must be built again when any of it changes. Run is
// kernel-side: const, any thread, one thread per pixel.

#include "Integrator/IntegratorOptions.h"
#include "Internal/Utility/AOVAccessor.h"
#include "Integrator/Internal/Kernels/Film/CryptomatteWriter.h"
#include "Scene/Camera.h"

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Math.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvane {

class DeviceResource;
class IntegratorImpl;
class MaterialInstance;
class RayTracer;
class SamplerState;

class AuxAOVPass {
public:
    // With the integrator's ray tracer, resolution and convergence mask.
    AuxAOVPass(const IntegratorImpl &integrator, const DeviceResource *resource, const IntegratorOptions &options);
    // With explicit components; `convergenceMask` (one int per pixel) is read
    // only with adaptive sampling and may be null.
    AuxAOVPass(const RayTracer *tracer, compute::uint2 resolution, const compute::Buffer<int32_t> *convergenceMask,
               const DeviceResource *resource, const IntegratorOptions &options);

    // False when the pass records nothing (no accel, or no auxiliary AOV).
    bool Active() const noexcept { return active; }

    // One camera sample of `pixel`; `time` is read exactly with motion blur.
    void Run(const KernelCamera &camera, SamplerState &sampler, compute::float2 filmPosition, compute::uint2 pixel,
             compute::float3 origin, compute::float3 direction, float weight,
             const std::optional<float> &time) const;

    // The cryptomatte ids of the resource's materials, by material index:
    // MurmurHash3 (x86, 32-bit, seed 0) of each material's name.
    static std::vector<uint32_t> MaterialIds(const DeviceResource &resource);

private:
    void WriteMotion(const KernelCamera &camera, compute::float2 filmPosition, uint32_t pixelIndex,
                     const compute::float3 &posA, const compute::float3 &posB, float weight) const;

    const DeviceResource *resource;
    const RayTracer *tracer;
    const compute::Buffer<int32_t> *convergenceMask;
    AOVAccessor aovs;
    compute::uint2 resolution{0u, 0u}; // the render's, the dispatch extent
    bool active = false;
    bool motionBlur = false;
    bool adaptiveSampling = false;
    float aoDistance = 1.0f;
    AOVAccessor::Slot motion, backwardMotion, ao;
    bool motionCustomRaster = false;
    std::optional<CryptomatteOffsets> cryptoPrim, cryptoMat;
    std::vector<uint32_t> materialIds;
    // Materials with custom AOVs: (material index, instance), ascending.
    std::vector<std::pair<uint32_t, const MaterialInstance *>> customWriters;
};

} // namespace orvane
