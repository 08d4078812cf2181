/*
 * Converts between the compact records of a path slot and the full state the shared steps work on.
 * LoadPath and StorePath mirror each other, and both test the same conditions before touching the
 * arrays that only some scenes have, so a carried field has to be added to both. PrefetchPath only
 * warms the cache for a later load and changes no data.
 */
#include "Integrator/Internal/Integrators/Wavefront/Kernels/PathRecord.h"

#include "Integrator/Internal/Integrators/Wavefront/Kernels/StageContext.h"

namespace orvane::wavefront {

using namespace compute;

namespace {

float3 Load3(const float (&v)[3]) noexcept { return float3{v[0], v[1], v[2]}; }

void Store3(float (&v)[3], const float3 &f) noexcept {
    v[0] = f.x;
    v[1] = f.y;
    v[2] = f.z;
}

} // namespace

void PrefetchPath(const StageContext &stage, const uint32_t *queue, uint32_t count, uint32_t t, const uint32_t *tags,
                  uint32_t tag) {
    const uint32_t ahead = t + kPrefetchDistance;
    // With a distance of 4 and a count of 10, t = 5 asks for entry 9 and t = 6 for nothing. The
    // bound is tested first, so neither `tags` nor `queue` is read past the end.
    if (ahead >= count || (tags != nullptr && tags[ahead] != tag)) return;
    const char *record = reinterpret_cast<const char *>(stage.buffers->Paths() + queue[ahead]);
    // Steps of 64 bytes take five requests for the 320-byte record; the argument 1 prefetches for
    // writing, as StorePath writes the same lines again.
    for (size_t line = 0; line < sizeof(PathState); line += 64) __builtin_prefetch(record + line, 1);
    if (const std::byte *components = stage.buffers->ComponentStates()) {
        const uint32_t stride = stage.buffers->ComponentStride();
        const char *own = reinterpret_cast<const char *>(components + size_t{queue[ahead]} * stride);
        for (size_t line = 0; line < stride; line += 64) __builtin_prefetch(own + line, 1);
    }
}

// State that is not assigned here keeps its constructor default, so anything a later stage relies
// on needs a place in the records.
orvane::PathState LoadPath(const StageContext &stage, uint32_t p) {
    const WavefrontBuffers &buffers = *stage.buffers;
    const PathState &r = buffers.Paths()[p];
    orvane::PathState s{r.sampler0, r.sampler1};
    s.frame = buffers.Frame();
    s.resolution = stage.resolution;
    s.pixelIndex = r.pixelIndex;
    // Pixel indices run row by row, as RayGen forms them: at a width of 1920, index 3845 is pixel
    // (5, 2).
    s.pixel = uint2{r.pixelIndex % stage.resolution.x, r.pixelIndex / stage.resolution.x};
    s.filterOffset = float2{r.filterOffset[0], r.filterOffset[1]};
    s.weight = r.weight;
    s.time = r.time;
    if (buffers.HasLobes()) s.lobes = buffers.Lobes()[p];
    s.ray.origin = Load3(r.origin);
    s.ray.direction = Load3(r.direction);
    s.ray.tMin = r.tMin;
    s.ray.spread = r.spread;
    s.ray.width = r.width;
    s.traced = r.traced;
    s.depthData = r.depthData;
    s.throughputDiffuse = Load3(r.throughputDiffuse);
    s.throughputSpecular = Load3(r.throughputSpecular);
    s.diffuseType = r.diffuseType;
    s.specularType = r.specularType;
    s.lastLightingSet = r.lastLightingSet;
    s.lastShadowSet = r.lastShadowSet;
    s.passedDistance = r.passedDistance;
    s.lastPdf = r.lastPdf;
    s.hit = r.hit;
    s.confidence = r.confidence;
    s.densityRatio = r.densityRatio;
    s.visibilityMask = r.visibilityMask;
    s.radiance = Load3(r.radiance);
    if (buffers.HasShading()) s.shaderGlobals = buffers.Shading()[p];
    // One float4 holds both splat values, the radiance in xyz and splatOut in w; StorePath packs
    // them the same way.
    if (buffers.HasSplats()) {
        const float4 splat = buffers.Splats()[p];
        s.splatRadiance = splat.xyz();
        s.splatOut = splat.w;
    }
    // Without the flag, the slot's entry may still be the profile of an earlier path, so it is not
    // read and the state keeps its inactive default.
    if (r.profileKept) s.subsurface = buffers.Profiles()[p];
    // Each slot owns `stride` bytes at p * stride. The index is widened to size_t first, so large
    // frames do not overflow a 32-bit product.
    if (const std::byte *components = buffers.ComponentStates())
        stage.path->componentLayout.Unpack(components + size_t{p} * buffers.ComponentStride(), s.components);
    s.alive = r.alive;
    return s;
}

// Frame, resolution and pixel coordinates are not written back, since LoadPath takes or derives
// them anew; a step's change to them is lost.
void StorePath(const StageContext &stage, uint32_t p, const orvane::PathState &s) {
    const WavefrontBuffers &buffers = *stage.buffers;
    PathState &r = buffers.Paths()[p];
    r.sampler0 = s.sampler0;
    r.sampler1 = s.sampler1;
    r.pixelIndex = s.pixelIndex;
    r.filterOffset[0] = s.filterOffset.x;
    r.filterOffset[1] = s.filterOffset.y;
    r.weight = s.weight;
    r.time = s.time;
    if (buffers.HasLobes()) buffers.Lobes()[p] = s.lobes;
    Store3(r.origin, s.ray.origin);
    Store3(r.direction, s.ray.direction);
    r.tMin = s.ray.tMin;
    r.spread = s.ray.spread;
    r.width = s.ray.width;
    r.traced = s.traced;
    r.depthData = s.depthData;
    Store3(r.throughputDiffuse, s.throughputDiffuse);
    Store3(r.throughputSpecular, s.throughputSpecular);
    r.diffuseType = s.diffuseType;
    r.specularType = s.specularType;
    r.lastLightingSet = s.lastLightingSet;
    r.lastShadowSet = s.lastShadowSet;
    r.passedDistance = s.passedDistance;
    r.lastPdf = s.lastPdf;
    r.hit = s.hit;
    r.confidence = s.confidence;
    r.densityRatio = s.densityRatio;
    r.visibilityMask = s.visibilityMask;
    Store3(r.radiance, s.radiance);
    if (buffers.HasShading()) buffers.Shading()[p] = s.shaderGlobals;
    if (buffers.HasSplats())
        buffers.Splats()[p] = float4{s.splatRadiance.x, s.splatRadiance.y, s.splatRadiance.z, s.splatOut};
    // A profile that was never activated is the default the load starts
    // from; once activated it is kept with whatever the walk left in it.
    if (r.profileKept || s.subsurface.active) {
        // The flag stays up for the rest of the path, so a profile that has since become inactive
        // is still written and does not reappear as active at the next load. RayGen lowers it for
        // the slot's next path.
        buffers.Profiles()[p] = s.subsurface;
        r.profileKept = true;
    }
    if (std::byte *components = buffers.ComponentStates())
        stage.path->componentLayout.Pack(s.components, components + size_t{p} * buffers.ComponentStride());
    r.alive = s.alive;
}

} // namespace orvane::wavefront
