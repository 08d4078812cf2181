#include "Integrator/Internal/LightSampler/LightBVHRISSampler.h"

#include "Internal/Utility/KernelConversion.h"
#include "Internal/Records/DeviceResource.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <type_traits>

namespace orvane {

using namespace compute;

void LightBVHRISSampler::Build(compute::Device *device, const DeviceResource *resource) {
    LightBVHSampler::Build(device, resource);
    const float3 lower = resource != nullptr ? resource->sceneLower : float3{0.0f, 0.0f, 0.0f};
    const float3 upper = resource != nullptr ? resource->sceneUpper : float3{0.0f, 0.0f, 0.0f};
    cache.Reset(lower, upper);
}

void LightBVHRISSampler::RecordSampleResult(const ShaderGlobals &globals, const LightSample &sample, float,
                                            SamplerState &sampler) const {
    if (PositionalLightCount() == 0u) return;
    const float m = reduce_max(sample.radiance);
    const float u = sampler.get1D();
    if (!(m > 0.1f && u < 0.01f)) return;
    cache.Record(cache.SegmentKey(globals.position, sample.direction, sample.distance), sample.pdf > 0.0f);
}

void LightBVHRISSampler::SampleLightEmission(const DeviceResource *resource, LightSample &sample,
                                             const ShaderGlobals &globals, SamplerState &s1,
                                             SamplerState &s2) const {
    const uint32_t P = PositionalLightCount(), N = LightCount();
    if (N == 0u) { // a scene without lights never samples one
        sample.selectionPdf = 0.0f;
        sample.pdf = 0.0f;
        sample.radiance = float3{0.0f, 0.0f, 0.0f};
        return;
    }
    if (P == 0u) {
        const float2 u2 = s1.get2D();
        const float u = s1.get1D();
        SampleInfiniteLightEmission(resource, sample, globals, u, u2, s2);
        return;
    }
    if (P == N) {
        RISSamplePositionalLightEmission(resource, sample, globals, s2);
        return;
    }
    if (MultipleLightSets() && NodeOffset(TreeSet(globals)) == kNoTree) {
        // No positional light lights this set: always an infinite one.
        const float2 u2 = s1.get2D();
        const float u = s1.get1D();
        SampleInfiniteLightEmission(resource, sample, globals, u, u2, s2);
        return;
    }
    if (s1.get1D() < kPositionalShare) {
        RISSamplePositionalLightEmission(resource, sample, globals, s2);
        sample.selectionPdf *= kPositionalShare;
    } else {
        const float2 u2 = s2.get2D();
        const float u = s2.get1D();
        SampleInfiniteLightEmission(resource, sample, globals, u, u2, s2);
        sample.selectionPdf *= 1.0f - kPositionalShare;
    }
}

void LightBVHRISSampler::SampleInfiniteLightEmission(const DeviceResource *, LightSample &sample,
                                                     const ShaderGlobals &globals, float u, const float2 &u2,
                                                     SamplerState &sampler) const {
    sample.rayOffset = 0.0f;
    sample.pdf = 0.0f;
    sample.radiance = float3{0.0f, 0.0f, 0.0f};
    const uint32_t P = PositionalLightCount(), N = LightCount(), n = N - P;
    sample.lightIndex = std::min(P + float_to_uint(u * static_cast<float>(n)), N - 1u);
    sample.selectionPdf = 1.0f / static_cast<float>(n);
    const Entry &entry = entries[sample.lightIndex];
    SampleLightShape(entry, sample, globals, u2, sampler);
    EvaluateLightNodeEmission(entry, sample, globals);
}

namespace {

// The visibility estimate of the cache for segments from one shading point:
// LightVisibilityCache::Estimate(SegmentKey(p, d, distance)) with the
// point's cell and the parts of the ending distance that depend only on the
// point computed once. The operations are the cache's own, in its order.
class SegmentVisibility {
public:
    SegmentVisibility(const LightVisibilityCache &c, const float3 &point) noexcept
        : cache{c}, p{point}, cellP{c.GridIdx(point)}, v{c.SceneCenter() - point}, e2{dot(v, v)},
          D2{c.SceneDiagonal() * c.SceneDiagonal()} {}

    float Estimate(const float3 &d, float distance) const noexcept {
        const float b = dot(d, v);
        const float ending = 1.5f * (b + std::sqrt(std::max(0.0f, D2 - std::max(0.0f, e2 - b * b))));
        const float t = std::fmin(ending, distance);
        return cache.Estimate(LightVisibilityCache::CellPairIndex(cellP, cache.GridIdx(p + d * t)));
    }

private:
    const LightVisibilityCache &cache;
    float3 p;
    uint32_t cellP;
    float3 v;
    float e2, D2;
};

} // namespace

void LightBVHRISSampler::RISSamplePositionalLightEmission(const DeviceResource *resource, LightSample &sample,
                                                          const ShaderGlobals &globals, SamplerState &s) const {
    // Each candidate is SampleLightIndex(globals, s, s, pdf): infinite lights
    // never take part here, so it is the tree descent from the set's root,
    // or pdf 0 without a tree. Everything that depends only on the shading
    // point is set up once for the 32 candidates: the tree, the receiver,
    // the node probabilities (shared by the descents through the cache)
    // and the visibility lookup.
    const LightBVHTree tree = BoundedLightCount() > 0u ? Tree(TreeSet(globals)) : LightBVHTree{};
    const bool hasTree = BoundedLightCount() > 0u && tree.nodeOffset != kNoTree;
    const LightBVHDescentNode *nodes = DescentNodes();
    const LightBVHReceiver rc = MakeLightBVHReceiver(globals.position, globals.normal);
    LightBVHDescentCache probabilities;
    probabilities.Clear();
    const auto probability = [&](const LightBVHDescentNode &node, uint32_t cur) {
        return probabilities.LeftProbability(node, cur, rc);
    };
    const SegmentVisibility visibility(cache, globals.position);

    // First all candidates with their draws, in the order of the streaming
    // reservoir (descent, shape, then the reservoir's number for a usable
    // candidate: its value does not depend on the weights); then the
    // visibility of the usable ones, whose table reads are independent and
    // overlap; then the reservoir itself, candidate by candidate, with the
    // same arithmetic as one streaming pass.
    // Raw slots: each candidate starts as a fresh LightSample, as in a
    // streaming pass, constructed where it may be kept.
    static_assert(std::is_trivially_destructible_v<LightSample>);
    alignas(LightSample) unsigned char slots[sizeof(LightSample) * kCandidates];
    LightSample *const candidates = reinterpret_cast<LightSample *>(slots);
    float cosRadiance[kCandidates]; // |N . w| x max(radiance): the target before V
    float density[kCandidates];     // pdf x selectionPdf
    float reservoirU[kCandidates];
    float V[kCandidates];
    uint32_t usable = 0;
    for (uint32_t i = 0; i < kCandidates; ++i) {
        LightSample &c = *new (&candidates[usable]) LightSample;
        if (hasTree) {
            c.selectionPdf = 1.0f;
            c.lightIndex = DescendLightBVHFast(nodes, tree.lightIndices, tree.nodeOffset, tree.lightOffset, s,
                                               c.selectionPdf, probability);
        } else {
            c.selectionPdf = 0.0f;
            c.lightIndex = 0u;
        }
        c.rayOffset = 0.0f;
        c.pdf = 0.0f;
        c.radiance = float3{0.0f, 0.0f, 0.0f};
        if (c.selectionPdf > 0.0f) LightUniformSampler::SampleLightEmission(resource, c.lightIndex, c, globals, s, s);
        if (!(c.pdf > 0.0f)) continue;
        cosRadiance[usable] = std::abs(dot(globals.normal, c.direction)) * reduce_max(c.radiance);
        density[usable] = c.pdf * c.selectionPdf;
        reservoirU[usable] = s.get1D();
        ++usable;
    }
    for (uint32_t k = 0; k < usable; ++k) V[k] = visibility.Estimate(candidates[k].direction, candidates[k].distance);

    float weightSum = 0.0f, chosenTarget = 0.0f;
    uint32_t chosen = kCandidates;
    for (uint32_t k = 0; k < usable; ++k) {
        const float target = cosRadiance[k] * V[k];
        const float w = target / density[k];
        weightSum += w;
        if (reservoirU[k] * weightSum < w) {
            chosenTarget = target;
            chosen = k;
        }
    }
    if (chosen < kCandidates) sample = candidates[chosen];
    if (weightSum > 0.0f) {
        sample.selectionPdf = ((static_cast<float>(kCandidates) * chosenTarget) / weightSum) / sample.pdf;
    } else {
        sample.pdf = 0.0f;
        sample.selectionPdf = 0.0f;
        sample.radiance = float3{0.0f, 0.0f, 0.0f};
    }
}

} // namespace orvane
