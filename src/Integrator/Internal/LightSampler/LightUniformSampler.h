#pragma once
// The uniform light sampler: a light table with all finite lights first (in
// scene order), then the infinite ones; next-event estimation chooses
// between finite and infinite lights with probability 1/2 each when both
// exist, then a finite light uniformly, or an infinite one by its power
// (InfiniteLightChoice.h, which the samplers built on this one share).
//
// Build takes a host snapshot of everything the kernel side reads: each
// light's shape record, filled by its root light node (FillShape) and made
// usable (unit, perpendicular axes), the plan of its emission (the root
// node's EvaluateEmission with everything linked into it: textures, IES
// profiles, gobos, filters), a loose box around each finite light, and what
// its shape keeps of the device scene (the world-space triangles of a mesh
// light, the importance map of a dome light, the data of the Gaussian-splat,
// SDF and volume lights). Lights whose root is not a light node, or whose
// data are missing (a mesh or volume not on the device, an SDF light of no
// volume), are left out of the table, with a logged warning; LightCount is
// the table's size. A light whose type number has no shape stays in the
// table as a finite light that emits nothing (with a warning): it has its
// type bit, its box and its share of the light choice. The build, the boxes, sampling and evaluation reach each
// light's shape through Lights/LightShapes.h.
//
// Each emission query runs the light's plan once (no allocation, no lock);
// a light whose radiance depends on no query keeps the value. Scattered rays
// find the boxed finite lights through a hierarchy of their boxes. A portal
// light lets through the sum of the dome lights instead of its own emission.

#include "Integrator/Internal/LightSampler/InfiniteLightChoice.h"
#include "Integrator/Internal/LightSampler/LightBoxBVH.h"
#include "Integrator/Internal/LightSampler/LightSampler.h"
#include "Integrator/Internal/LightSampler/LightTableEntry.h"
#include "Integrator/Internal/LightSampler/Lights/LightShapeTraits.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orvane {

class Light;

class LightUniformSampler : public LightSampler {
public:
    LightUniformSampler() = default;

    uint32_t LightCount() const override { return static_cast<uint32_t>(entries.size()); }
    bool LightingAvailable() const override { return !entries.empty(); }
    void SetMeshLightEmission(const MeshLightEmission *emission) override { shapeContext.meshEmission = emission; }
    void SetVolumeLightEmission(const VolumeLightEmission *emission) override {
        shapeContext.volumeEmission = emission;
    }
    void SetGaussianSplatRadiance(const GaussianSplatRadiance *const *objects, uint32_t count) override {
        shapeContext.splatObjects = count > 0u ? objects : nullptr;
        shapeContext.splatObjectCount = objects != nullptr ? count : 0u;
    }

    void SampleLightEmission(const DeviceResource *resource, compute::uint lightIndex, LightSample &sample,
                             const ShaderGlobals &globals, SamplerState &s1, SamplerState &s2) const override;
    void SampleLightEmission(const DeviceResource *resource, LightSample &sample, const ShaderGlobals &globals,
                             SamplerState &s1, SamplerState &s2) const override;
    compute::uint SampleLightIndex(const ShaderGlobals &globals, SamplerState &a, SamplerState &b,
                                   float &pdf) const override;
    compute::uint FillLightShape(compute::uint lightIndex, const DeviceResource *resource,
                                 LightShapeClosure &closure) const override;
    compute::float3 EvaluateLightEmission(const DeviceResource *resource, compute::uint lightIndex,
                                          compute::float2 uv, const compute::float3 &towardLight) const override;
    LightEmitter EmitLight(compute::uint lightIndex, const compute::float2 &u) const override;
    void EvaluateScatterLight(const ShaderGlobals &globals, const DeviceResource *resource,
                              const compute::float3 &origin, const compute::float3 &direction, float tMax,
                              float bsdfPdf, ScatterLightCallback callback, compute::uint lightingSet,
                              compute::uint shadowSet, bool skipLocal, bool useMultiplierW) const override;
    void EvaluateScatterSegment(const ShaderGlobals &globals, const DeviceResource *resource,
                                const compute::float3 &origin, const compute::float3 &direction, float tMin,
                                float tMax, float bsdfPdf, ScatterLightCallback callback, compute::uint lightingSet,
                                compute::uint shadowSet, bool skipLocal, bool useMultiplierW) const override;

    // Selection probability of table entry i under SampleLightIndex.
    float SelectionPdf(compute::uint lightIndex) const noexcept;

    // ---- host-side state of the build (read by tests and by samplers that
    // derive from this one) ----
    uint32_t FiniteLightCount() const noexcept { return finiteLightCount; }
    uint32_t TypeMask() const noexcept { return typeMask; }
    bool AnySpotLight() const noexcept { return shapeContext.spread; }
    bool AnyPortalLight() const noexcept { return anyPortalLight; }
    // The choice among the infinite lights.
    const InfiniteLightChoice &InfiniteChoice() const noexcept { return infiniteChoice; }
    // The scene light of table entry i.
    const Light *TableLight(uint32_t i) const noexcept { return i < entries.size() ? entries[i].light.get() : nullptr; }
    // The box of finite table entry i (lower, upper corner): the placeholder
    // far outside any scene for lights that scattered rays find otherwise or
    // never; (0, 0) for an infinite light or an index outside the table.
    std::pair<compute::float3, compute::float3> TableBox(uint32_t i) const noexcept {
        if (i >= entries.size() || i >= finiteLightCount) return {};
        return {entries[i].boxLower, entries[i].boxUpper};
    }

    // Builds from an explicit light list (the resource may be null; it
    // supplies light groups, link sets and mesh data). Build uses the
    // resource's own list.
    void BuildFromLights(const std::vector<std::shared_ptr<Light>> &lights, const DeviceResource *resource);

protected:
    void Build(compute::Device *device, const DeviceResource *resource) override;

    // EvaluateScatterSegment past its test for segments that meet no light;
    // out of line, so that those segments do not pay for its frame.
    [[gnu::noinline]] void EvaluateSegmentLights(const DeviceResource *resource, const compute::float3 &origin,
                                                 const compute::float3 &direction, float tMin, float tMax,
                                                 float bsdfPdf, ScatterLightCallback callback,
                                                 compute::uint lightingSet, bool skipLocal,
                                                 bool useMultiplierW) const;

    using Entry = LightTableEntry;

    // The per-light work of next-event estimation, with the sample's own
    // 2-D number drawn first.
    void SampleLightShape(const Entry &entry, LightSample &sample, const ShaderGlobals &globals, SamplerState &s1,
                          SamplerState &s2) const;
    // The same with the caller's 2-D sample u (nothing is drawn from s1);
    // s2 gives the extra draws of a few shapes.
    void SampleLightShape(const Entry &entry, LightSample &sample, const ShaderGlobals &globals,
                          const compute::float2 &u, SamplerState &s2) const;
    // The light's own fields of a sample whose shape part is filled (what
    // SampleLightShape does after the shape): its shadow, multipliers and
    // group.
    static void FinishLightShape(const Entry &entry, LightSample &sample) noexcept {
        sample.castShadow = true;
        if (entry.closure.castShadow == 0u) {
            sample.useMis = false;
            sample.castShadow = false;
        }
        sample.lobeWeights = entry.closure.multipliers;
        sample.lightGroup = entry.closure.lightGroup;
    }
    // Multiplies the light's emission toward the shading point into a
    // sample that SampleLightShape has just filled for `globals`.
    void EvaluateLightNodeEmission(const Entry &entry, LightSample &sample, const ShaderGlobals &globals) const noexcept;
    // What a portal lets through along w: the sum of the dome lights.
    compute::float3 PortalRadiance(const compute::float3 &p, const compute::float3 &w) const;
    // The light's emission toward `point`, seen along rayDirection (towards
    // the light) at `distance`, where the light's sample has coordinates uv.
    compute::float3 NodeEmission(const Entry &entry, const compute::float3 &point, const compute::float3 &rayDirection,
                                 float distance, const compute::float2 &uv) const noexcept {
        if (!entry.EmissionPerQuery()) return entry.emission;
        return QueryEmission(entry, point, rayDirection, distance, uv);
    }
    // NodeEmission of a light whose emission depends on the query.
    compute::float3 QueryEmission(const Entry &entry, const compute::float3 &point, const compute::float3 &rayDirection,
                                  float distance, const compute::float2 &uv) const noexcept;
    static bool Linked(const LightShapeClosure &closure, compute::uint set) noexcept {
        return LightReachesSet(closure.linkMask, set);
    }

    std::vector<Entry> entries;
    uint32_t finiteLightCount = 0xFFFFFFFFu;
    uint32_t typeMask = 0;
    // Whether any light is a spot light, and the mesh lights' emission: what
    // the shapes read of the whole table.
    LightShapeContext shapeContext;
    // Where the emission plans read their textures and parameters.
    const DeviceResource *planResource = nullptr;
    bool anyPortalLight = false;
    // The boxes of the finite lights that scattered rays find by box (the
    // reachable types, casting shadows), keyed by table index.
    LightBoxBVH lightBoxes;
    // Scattered rays find lights by their boxes alone (no mesh lights, no
    // lights at infinity): a segment that misses every box meets no light.
    bool foundByBoxesOnly = false;
    // The choice among the infinite lights (the table's tail), by power.
    InfiniteLightChoice infiniteChoice;
    // instance id -> table index of the mesh lights (few; searched linearly)
    std::vector<std::pair<uint32_t, uint32_t>> meshLightInstances;
};

} // namespace orvane
