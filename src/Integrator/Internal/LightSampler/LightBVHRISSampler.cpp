#include "Integrator/Internal/LightSampler/LightBVHRISSampler.h"
#include "Integrator/Internal/LightSampler/VisibilityRecordShare.h"
#include "Integrator/Internal/LightSampler/PendingLightSample.h"

#include "Integrator/Internal/LightSampler/LightSegmentKeys.h"
#include "Integrator/Internal/LightSampler/ResamplingTarget.h"
#include "Integrator/Internal/LightSampler/Lights/RectLightBatch.h"
#include "Integrator/Internal/Sampler/SamplerState.h"
#include "Internal/Utility/KernelConversion.h"
#include "Internal/Records/DeviceResource.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>
#include <type_traits>

namespace orvane {

namespace {

// The chosen candidate's selection density from the reservoir's sums, or no
// light at all when no candidate had weight.
inline void FinishReservoir(LightSample &sample, float weightSum, float chosenTarget, uint32_t candidates) {
    if (weightSum > 0.0f) {
        sample.selectionPdf = ((static_cast<float>(candidates) * chosenTarget) / weightSum) / sample.pdf;
    } else {
        sample.pdf = 0.0f;
        sample.selectionPdf = 0.0f;
        sample.radiance = compute::float3{0.0f, 0.0f, 0.0f};
    }
}

// The reservoir over candidates [0, count) with their targets and weights
// (target / density) and reservoir numbers: candidate k replaces the kept one
// when u_k x (w_0 + ... + w_k) < w_k. The running sum is taken in candidate
// order; which candidate is kept last is then found without a branch per
// candidate (the replacements are random, so branches on them mispredict).
// Returns the kept candidate (Count: none).
template <uint32_t Count>
inline uint32_t ChooseInReservoir(const float *targets, const float *weights, const float *reservoirU, uint32_t count,
                                  float &weightSum, float &chosenTarget) {
    float sums[Count];
    float sum = 0.0f;
    for (uint32_t k = 0; k < count; ++k) {
        sum += weights[k];
        sums[k] = sum;
    }
    int32_t last = -1;
    for (uint32_t k = 0; k < count; ++k) {
        const bool replace = reservoirU[k] * sums[k] < weights[k];
        last = replace ? static_cast<int32_t>(k) : last;
    }
    weightSum = sum;
    chosenTarget = last >= 0 ? targets[last] : 0.0f;
    return last >= 0 ? static_cast<uint32_t>(last) : Count;
}

// The usable candidates' visibility estimates (their keys in one batch,
// every entry's fetch started before the reads, so the misses of the large
// table overlap instead of following each other), then the reservoir over
// target = cosRadiance x V and weight = target / density. Returns the
// chosen candidate (count: none).
template <uint32_t Count>
inline uint32_t ChooseVisibleCandidate(const LightVisibilityCache &cache, LightSegmentKeys &segments,
                                       const compute::float3 &position, uint32_t usable, const float *cosRadiance,
                                       const float *density, const float *reservoirU, float &weightSum,
                                       float &chosenTarget) {
    float V[Count];
    segments.Run(cache, position, usable);
    for (uint32_t k = 0; k < usable; ++k) cache.Prefetch(segments.keys[k]);
    cache.Estimates(segments.keys, usable, V);
    float targets[Count], weights[Count];
    for (uint32_t k = 0; k < usable; ++k) {
        targets[k] = cosRadiance[k] * V[k];
        weights[k] = targets[k] / density[k];
    }
    return ChooseInReservoir<Count>(targets, weights, reservoirU, usable, weightSum, chosenTarget);
}

// The numbers of `drawn` candidates of one rectangle: each draws its 2-D
// number and, when the rectangle faces the point, its reservoir number.
// Returns the candidates with a sample (drawn, or 0). Flattened: the
// draws inlined whatever the generator (with a count that is not a
// constant the compiler leaves the sampler's dispatch out of line).
template <typename Draw>
[[gnu::flatten]] inline uint32_t DrawRectCandidates(Draw &draw, bool front, uint32_t drawn, RectLightBatch &batch,
                                   float *reservoirU) {
    uint32_t count = 0;
    for (uint32_t i = 0; i < drawn; ++i) {
        const compute::float2 u = draw.get2D();
        if (!front) continue;
        batch.ux[count] = u.x;
        batch.uy[count] = u.y;
        reservoirU[count] = draw.get1D();
        ++count;
    }
    return count;
}

// The LCG's numbers of `drawn` candidates in one batch: x and y of the 2-D
// number (the LCG draws x first), then the reservoir's, per candidate. The
// counts the rule takes (Fixed) are constants to the compiler, which then
// spreads the numbers over the arrays in vector lanes.
template <uint32_t Fixed>
inline void DrawLCGCandidates(LCGGenerator &lcg, uint32_t drawn, RectLightBatch &batch, float *reservoirU) {
    const uint32_t n = Fixed != 0u ? Fixed : drawn;
    float u[3u * LightBVHRISSampler::kCandidates];
    lcg.getMany(u, 3u * n);
    for (uint32_t i = 0; i < n; ++i) {
        batch.ux[i] = u[3u * i];
        batch.uy[i] = u[3u * i + 1u];
        reservoirU[i] = u[3u * i + 2u];
    }
}

// Lanes [first, end) of a one-rectangle batch into the key batch, keyed,
// their table entries' fetches started; false when one of them is
// unusable. A whole chunk (Fixed) goes by lengths the compiler knows, a
// short last one lane by lane count.
template <uint32_t Fixed>
inline bool KeyRectChunk(const LightVisibilityCache &cache, const RectLightBatch &batch, LightSegmentKeys &segments,
                         uint32_t first, uint32_t end) {
    const uint32_t last = Fixed != 0u ? first + Fixed : end;
    for (uint32_t k = first; k < last; ++k)
        if (batch.usable[k] == 0.0f) return false;
    std::copy(batch.dx + first, batch.dx + last, segments.dx + first);
    std::copy(batch.dy + first, batch.dy + last, segments.dy + first);
    std::copy(batch.dz + first, batch.dz + last, segments.dz + first);
    std::copy(batch.distance + first, batch.distance + last, segments.distance + first);
    segments.KeyChunk(cache, first, last);
    for (uint32_t k = first; k < last; ++k) cache.Prefetch(segments.keys[k]);
    return true;
}

} // namespace

using namespace compute;

void LightBVHRISSampler::Build(compute::Device *device, const DeviceResource *resource) {
    LightBVHSampler::Build(device, resource);
    // The lights whose samples the resampling takes in batches: rectangles
    // sampled by solid angle alone (no spread cone, hence no extra draw),
    // with an emission that is the same for every query (no emission plan, no shaping).
    // Point lights (not spheres) with such an emission draw nothing beyond
    // their 2-D number either, and always have a sample.
    batchedKinds.assign(entries.size(), 0u);
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry &e = entries[i];
        const bool portal = AnyPortalLight() && e.closure.portal != 0u;
        if (e.EmissionPerQuery() || portal) continue;
        if (e.type == LIGHT_RECT && !shapeContext.spread) batchedKinds[i] = kBatchedRect;
        if (e.type == LIGHT_POINT && e.closure.size.x == 0.0f) batchedKinds[i] = kBatchedPoint;
    }
    // Descent records beyond about a megabyte (some five thousand lights)
    // no longer stay in a core's own cache.
    prefetchDescents = size_t{NodeCount()} * sizeof(LightBVHDescentNode) > (size_t{1} << 20);
    const float3 lower = resource != nullptr ? resource->geometry.sceneLower : float3{0.0f, 0.0f, 0.0f};
    const float3 upper = resource != nullptr ? resource->geometry.sceneUpper : float3{0.0f, 0.0f, 0.0f};
    cache.Reset(lower, upper);
    cache.SetLeadingCells(LightCells());
    BuildChildOctets();
}

void LightBVHRISSampler::BuildChildOctets() {
    childOctets.clear();
    octetFirst.fill(0u);
    octetCount.fill(0u);
    if (!kLightBVHOctetsVectorized || BoundedLightCount() == 0u) return;
    static_assert(kMaxOctetTreeNodes <= LightBVHDescentCache::kSlots);
    const uint32_t sets = MultipleLightSets() ? std::min(LightSetCount(), kMaxLightSets) : 1u;
    for (uint32_t set = 0; set < sets; ++set) {
        const uint32_t first = MultipleLightSets() ? NodeOffset(set) : 0u;
        const uint32_t count = MultipleLightSets() ? NodeCountOfSet(set) : NodeCount();
        if (first == kNoTree || count == 0u || count > kMaxOctetTreeNodes) continue;
        const std::vector<LightBVHChildOctet> octets = MakeLightBVHChildOctets(DescentNodes(), first, first + count);
        octetFirst[set] = static_cast<uint32_t>(childOctets.size());
        octetCount[set] = static_cast<uint32_t>(octets.size());
        childOctets.insert(childOctets.end(), octets.begin(), octets.end());
    }
}

bool LightBVHRISSampler::PrepareDescentCache(LightBVHDescentCache &probabilities,
                                             const PositionalSetup &setup) const {
    const uint32_t count = setup.set < kMaxLightSets ? octetCount[setup.set] : 0u;
    if (count == 0u) {
        probabilities.Clear();
        return false;
    }
    probabilities.Fill(childOctets.data() + octetFirst[setup.set], count, setup.rc);
    return true;
}

std::vector<uint32_t> LightBVHRISSampler::LightCells() const {
    // The grid cells each bounded light's box overlaps, light by light, as
    // long as they number no more than the grid has cells.
    std::vector<uint32_t> cells;
    const float scale = cache.InvCellSize();
    for (const box3f &box : BoundedLightBoxes()) {
        const float3 a = box.lower * scale, b = box.upper * scale;
        // (Also false for a box that is not finite.)
        if (!(reduce_max(abs(a)) < 1e9f && reduce_max(abs(b)) < 1e9f)) continue;
        const int64_t x0 = static_cast<int64_t>(std::floor(a.x)), x1 = static_cast<int64_t>(std::floor(b.x));
        const int64_t y0 = static_cast<int64_t>(std::floor(a.y)), y1 = static_cast<int64_t>(std::floor(b.y));
        const int64_t z0 = static_cast<int64_t>(std::floor(a.z)), z1 = static_cast<int64_t>(std::floor(b.z));
        // In floating point: three spans of up to 2e9 cells each overflow a
        // 64-bit product (a light far out and large once made it small, and
        // the loop below ran for ever).
        const double count = double(x1 - x0 + 1) * double(y1 - y0 + 1) * double(z1 - z0 + 1);
        if (count > double(LightVisibilityCache::kCells - cells.size())) continue;
        for (int64_t x = x0; x <= x1; ++x)
            for (int64_t y = y0; y <= y1; ++y)
                for (int64_t z = z0; z <= z1; ++z)
                    cells.push_back(
                        hash_grid_index(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(z)));
    }
    return cells;
}

void LightBVHRISSampler::PostSampling(uint32_t, compute::Stream *stream) { cache.MergePass(stream); }

void LightBVHRISSampler::RecordSampleResult(const ShaderGlobals &globals, const LightSample &sample, float,
                                            SamplerState &sampler) const {
    if (PositionalLightCount() == 0u) return;
    if (!RecordsVisibilityOutcome(reduce_max(sample.radiance), sampler.get1D())) return;
    cache.Record(cache.SegmentKey(globals.position, sample.direction, sample.distance), sample.pdf > 0.0f);
}

bool LightBVHRISSampler::KeepsSampleOutcome(const LightSample &sample, const SamplerState &sampler) const {
    SamplerState copy = sampler;
    return PositionalLightCount() != 0u && RecordsVisibilityOutcome(reduce_max(sample.radiance), copy.get1D());
}

uint32_t LightBVHRISSampler::LoneLight() const {
    if (fixedCandidates != 0u || LightCount() != 1u || PositionalLightCount() != 1u || BoundedLightCount() != 1u)
        return kNoLoneLight;
    const Entry &entry = entries.front();
    if (AnyPortalLight() && entry.closure.portal != 0u) return kNoLoneLight;
    switch (entry.type) {
    case LIGHT_POINT:
    case LIGHT_RECT:
    case LIGHT_DISK:
    case LIGHT_CYLINDER: return 0u;
    default: return kNoLoneLight;
    }
}

void LightBVHRISSampler::SampleLightEmission(const DeviceResource *resource, LightSample &sample,
                                             const ShaderGlobals &globals, SamplerState &s1,
                                             SamplerState &s2) const {
    PendingLightSample pending;
    BeginLightEmission(resource, sample, pending, globals, s1, s2);
    FinishLightEmission(sample, pending, globals);
}

void LightBVHRISSampler::BeginLightEmission(const DeviceResource *resource, LightSample &sample,
                                            PendingLightSample &pending, const ShaderGlobals &globals,
                                            SamplerState &s1, SamplerState &s2) const {
    pending.finished = true;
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
        RISSamplePositionalLightEmission(resource, sample, pending, globals, s2);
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
        RISSamplePositionalLightEmission(resource, sample, pending, globals, s2);
        if (pending.finished) sample.selectionPdf *= kPositionalShare;
        else pending.oneRect.selectionScale = kPositionalShare;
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
    sample.lightIndex = infiniteChoice.Pick(u, sample.selectionPdf);
    const Entry &entry = entries[sample.lightIndex];
    SampleLightShape(entry, sample, globals, u2, sampler);
    EvaluateLightNodeEmission(entry, sample, globals);
}

LightSample LightBVHRISSampler::RectLaneSample(uint32_t light, float selectionPdf, float density, const float3 &X,
                                               const RectLightBatch &batch, uint32_t lane,
                                               const ShaderGlobals &globals) const {
    const Entry &entry = entries[light];
    LightSample c{};
    c.selectionPdf = selectionPdf;
    c.lightIndex = light;
    c.rayOffset = 0.0f;
    c.radiance = float3{1.0f, 1.0f, 1.0f};
    c.pdf = density;
    FinishRectLightSample(c, entry.closure, X, false, globals.position,
                          float3{batch.ox[lane], batch.oy[lane], batch.oz[lane]},
                          float3{batch.dx[lane], batch.dy[lane], batch.dz[lane]}, batch.distance[lane]);
    FinishLightShape(entry, c);
    EvaluateLightNodeEmission(entry, c, globals);
    return c;
}

bool LightBVHRISSampler::BeginOneRectLight(uint32_t light, uint32_t drawn, PendingLightSample::OneRectLight &pending,
                                           const ShaderGlobals &globals, SamplerState &s) const {
    // The general pass for a one-leaf tree of a batched rectangle: each
    // candidate is `light` with selection probability 1, draws its 2-D
    // number and, when the rectangle faces the point, its reservoir number.
    // Whether it faces the point is the rectangle's alone, so either every
    // candidate is batched or none has a sample.
    static_assert(PendingLightSample::OneRectLight::kCandidates == kCandidates);
    const Entry &entry = entries[light];
    const orvane::detail::SphericalRect rect = orvane::detail::MakeSphericalRect(entry.closure, globals.position);
    const bool front = RectLightBatch::Front(rect, entry.closure);
    RectLightBatch &batch = pending.batch;
    float *reservoirU = pending.reservoirU;
    uint32_t count = 0;
    if (LCGGenerator *lcg = s.lcg(); lcg != nullptr && front) {
        // The generator's numbers in one batch: x and y of the 2-D number
        // (the LCG draws x first), then the reservoir's, per candidate.
        static_assert(3u * kCandidates <= LCGGenerator::kMaxMany);
        static_assert(kCandidates <= LightVisibilityCache::kBatch);
        if (drawn == kCandidates) DrawLCGCandidates<kCandidates>(*lcg, drawn, batch, reservoirU);
        else if (drawn == kOneLightCandidates) DrawLCGCandidates<kOneLightCandidates>(*lcg, drawn, batch, reservoirU);
        else DrawLCGCandidates<0>(*lcg, drawn, batch, reservoirU);
        count = drawn;
    } else {
        count = DrawRectCandidates(s, front, drawn, batch, reservoirU);
    }
    // The candidates in chunks (count is all of them or none): each chunk's
    // table entries start coming in while the next chunk is sampled, and a
    // chunk's misses fit the core's outstanding-miss buffers together.
    static_assert(kCandidates % RectLightBatch::kChunk == 0u && RectLightBatch::kChunk == LightSegmentKeys::kChunk);
    LightSegmentKeys segments;
    segments.Prepare(cache, globals.position);
    for (uint32_t first = 0; first < count; first += RectLightBatch::kChunk) {
        const uint32_t end = std::min(first + RectLightBatch::kChunk, count);
        SampleOneRectLightChunk(batch, rect, entry.closure, first, end - first);
        const bool usable = end - first == RectLightBatch::kChunk
                                ? KeyRectChunk<RectLightBatch::kChunk>(cache, batch, segments, first, end)
                                : KeyRectChunk<0>(cache, batch, segments, first, end);
        if (!usable) return false;
    }
    std::copy(segments.keys, segments.keys + count, pending.keys);
    pending.light = light;
    pending.count = count;
    pending.drawn = drawn;
    pending.selectionScale = 1.0f;
    pending.density = orvane::detail::RectDensity(rect);
    pending.X = rect.X;
    return true;
}

void LightBVHRISSampler::FinishOneRectLight(PendingLightSample::OneRectLight &pending, LightSample &sample,
                                            const ShaderGlobals &globals) const {
    const Entry &entry = entries[pending.light];
    const RectLightBatch &batch = pending.batch;
    const uint32_t count = pending.count;
    float V[kCandidates];
    cache.Estimates(pending.keys, count, V);

    // The general pass's reservoir, in its arithmetic: the density is the
    // sample's pdf times a selection probability of 1.
    // The targets and weights first, independent of each other (vector
    // lanes), then the running sum, which is sequential.
    const float radiance = reduce_max(entry.emission);
    const float density = pending.density;
    const float3 n = globals.normal;
    const float bare = BareReceiverTerm(n);
    float targets[kCandidates], weights[kCandidates];
    for (uint32_t k = 0; k < count; ++k) {
        const float3 d{batch.dx[k], batch.dy[k], batch.dz[k]};
        targets[k] = ResamplingCosine(n, d, bare) * radiance * V[k];
        weights[k] = targets[k] / density;
    }
    float weightSum = 0.0f, chosenTarget = 0.0f;
    const uint32_t chosen =
        ChooseInReservoir<kCandidates>(targets, weights, pending.reservoirU, count, weightSum, chosenTarget);
    if (chosen < kCandidates) sample = RectLaneSample(pending.light, 1.0f, density, pending.X, batch, chosen, globals);
    FinishReservoir(sample, weightSum, chosenTarget, pending.drawn);
    sample.selectionPdf *= pending.selectionScale;
}

void LightBVHRISSampler::FinishPendingLightEmission(LightSample &sample, PendingLightSample &pending,
                                                    const ShaderGlobals &globals) const {
    FinishOneRectLight(pending.oneRect, sample, globals);
}

void LightBVHRISSampler::RISSamplePositionalLightEmission(const DeviceResource *resource, LightSample &sample,
                                                          PendingLightSample &pending, const ShaderGlobals &globals,
                                                          SamplerState &s) const {
    // Each candidate is SampleLightIndex(globals, s, s, pdf): infinite lights
    // never take part here, so it is the tree descent from the set's root,
    // or pdf 0 without a tree. Everything that depends only on the shading
    // point is set up once for the 32 candidates: the tree, the receiver,
    // the node probabilities (shared by the descents) and the visibility
    // lookup. A tree that is one leaf takes no draw and gives its light with
    // probability 1, as its descent would.
    PositionalSetup setup;
    setup.set = TreeSet(globals);
    setup.tree = BoundedLightCount() > 0u ? Tree(setup.set) : LightBVHTree{};
    setup.hasTree = BoundedLightCount() > 0u && setup.tree.nodeOffset != kNoTree;
    const LightBVHDescentNode *nodes = DescentNodes();
    setup.oneLeaf = setup.hasTree && nodes[setup.tree.nodeOffset].isLeaf != 0u;
    const LightBVHTree &tree = setup.tree;
    setup.leafLight =
        !setup.oneLeaf ? 0u
        : tree.lightIndices != nullptr ? tree.lightIndices[tree.lightOffset + nodes[tree.nodeOffset].childOrLightIndex]
                                       : nodes[tree.nodeOffset].childOrLightIndex;
    setup.rc = MakeLightBVHReceiver(globals.position, globals.normal);
    setup.candidates = CandidateCount(setup);
    if (!candidateBatches) {
        RISSampleStreaming(resource, sample, globals, s, setup);
        return;
    }
    const uint32_t leafLight = setup.leafLight;
    if (setup.oneLeaf && leafLight < batchedKinds.size() && batchedKinds[leafLight] == kBatchedRect &&
        Linked(entries[leafLight].closure, globals.lightingSet)) {
        const SamplerState first = s;
        if (BeginOneRectLight(leafLight, setup.candidates, pending.oneRect, globals, s)) {
            pending.finished = false;
            return;
        }
        s = first;
    }
    // The draws go straight to the generator where its type is known (the
    // streamed candidates draw through s, from the same state).
    if (PCG32Generator *pcg = s.pcg32()) RISSampleBatched(resource, sample, globals, s, *pcg, setup);
    else if (LCGGenerator *lcg = s.lcg()) RISSampleBatched(resource, sample, globals, s, *lcg, setup);
    else RISSampleBatched(resource, sample, globals, s, s, setup);
}

template <typename Draw>
void LightBVHRISSampler::RISSampleBatched(const DeviceResource *resource, LightSample &sample,
                                          const ShaderGlobals &globals, SamplerState &s, Draw &draw,
                                          const PositionalSetup &setup) const {
    // First all candidates with their draws, in the order of the streaming
    // reservoir (descent, shape, then the reservoir's number for a usable
    // candidate: its value does not depend on the weights); then the
    // visibility of the usable ones, whose table reads are independent and
    // overlap; then the reservoir itself, candidate by candidate, with the
    // same arithmetic as one streaming pass.
    //
    // The descents read the topology from the compact links and draw
    // straight from the generator.
    //
    // Candidates of point lights and of rectangle lights that draw nothing
    // beyond their 2-D number (no spread cone mixed in) are not sampled where
    // they are drawn: their numbers are kept, the reservoir's number drawn
    // when the sample is usable (a point light's always is, a linked
    // rectangle's is taken to be), and all of them sampled afterwards,
    // vector lanes over arrays, the rectangles' spherical set-ups too
    // (RectLightBatch.h). Should a rectangle's sample turn out unusable after
    // all (a rounding-thin grazing sample), it had no reservoir number: the
    // sampler goes back to where it stood at the start and the streaming
    // pass draws every candidate again, so the draws, and everything made
    // of them, are those of one streaming pass. (Only the start is kept: a
    // copy of the sampler per candidate, just after a draw has written it,
    // costs more than the rare second pass.)
    const LightBVHTree &tree = setup.tree;
    const LightBVHDescentNode *nodes = DescentNodes();
    LightBVHDescentCache probabilities;
    const bool filled = setup.hasTree && !setup.oneLeaf && PrepareDescentCache(probabilities, setup);
    // Raw slots: a streamed candidate starts as a fresh LightSample, as in a
    // streaming pass, constructed where it may be kept. The usable
    // candidates' segments go straight into the key batch.
    static_assert(std::is_trivially_destructible_v<LightSample>);
    alignas(LightSample) unsigned char slots[sizeof(LightSample) * kCandidates];
    LightSample *const candidates = reinterpret_cast<LightSample *>(slots);
    LightSegmentKeys segments;
    float cosRadiance[kCandidates]; // |N . w| x max(radiance): the target before V (ResamplingTarget.h)
    float density[kCandidates];     // pdf x selectionPdf
    float reservoirU[kCandidates];
    // Per usable slot: how it is completed should it win (kStreamed: its
    // sample is in `candidates`), its light, selection probability and 2-D
    // number.
    enum : uint8_t { kStreamed, kRect, kPoint };
    uint8_t kind[kCandidates];
    uint32_t slotLight[kCandidates];
    float slotSelection[kCandidates];
    float2 slotU[kCandidates];
    // The rectangle lanes and the point slots.
    uint32_t rectSlot[kCandidates], pointSlot[kCandidates];
    uint32_t slotLane[kCandidates]; // a rectangle slot's lane in the batch
    const SamplerState start = s;
    const float bare = BareReceiverTerm(globals.normal);
    uint32_t rects = 0, points = 0, usable = 0;

    // The rectangles' spherical set-ups are made after the loop, all lanes
    // at once (RectLightBatch::SetUpLanes, the floats MakeSphericalRect
    // gives). Whether a candidate draws its reservoir number depends on its
    // set-up (Front), so the loop takes the half of that test that needs
    // none (the point is not behind the rectangle) and assumes the other
    // (some solid angle); a lane whose set-up then has none is unusable,
    // which sends the choice to the streaming pass as above.
    RectLightBatch batch;

    const uint32_t drawn = setup.candidates;
    for (uint32_t i = 0; i < drawn; ++i) {
        uint32_t light = 0u;
        float selectionPdf = 0.0f;
        if (setup.oneLeaf) {
            selectionPdf = 1.0f;
            light = setup.leafLight;
        } else if (setup.hasTree) {
            selectionPdf = 1.0f;
            light = filled ? DescendFilledLightBVH(DescentLinks(), tree.lightIndices, tree.nodeOffset,
                                                   tree.lightOffset, probabilities, draw, selectionPdf)
                           : DescendLightBVHLinks(nodes, DescentLinks(), tree.lightIndices, tree.nodeOffset,
                                                  tree.lightOffset, probabilities, setup.rc, draw, selectionPdf,
                                                  prefetchDescents);
        }
        if (!(selectionPdf > 0.0f)) continue; // no shape sampled, nothing drawn: unusable
        const uint8_t fast = light < batchedKinds.size() ? batchedKinds[light] : uint8_t{0};
        if (fast != 0u) {
            const LightShapeClosure &closure = entries[light].closure;
            const float2 u = draw.get2D();
            // Unlinked, or a rectangle without solid angle or seen from
            // behind: no sample, hence no reservoir number, as in the
            // streaming pass.
            if (!Linked(closure, globals.lightingSet)) continue;
            if (fast == kBatchedRect) {
                if (!RectLightBatch::NotBehind(closure, globals.position)) continue;
                batch.SetLaneLight(rects, closure, u);
                slotLane[usable] = rects;
                rectSlot[rects++] = usable;
                kind[usable] = kRect;
            } else {
                pointSlot[points++] = usable;
                kind[usable] = kPoint;
            }
            slotLight[usable] = light;
            slotSelection[usable] = selectionPdf;
            slotU[usable] = u;
            reservoirU[usable] = draw.get1D();
            ++usable;
            continue;
        }
        LightSample &c = *new (&candidates[usable]) LightSample;
        c.selectionPdf = selectionPdf;
        c.lightIndex = light;
        c.rayOffset = 0.0f;
        c.pdf = 0.0f;
        c.radiance = float3{0.0f, 0.0f, 0.0f};
        LightUniformSampler::SampleLightEmission(resource, c.lightIndex, c, globals, s, s);
        if (!(c.pdf > 0.0f)) continue;
        kind[usable] = kStreamed;
        segments.dx[usable] = c.direction.x;
        segments.dy[usable] = c.direction.y;
        segments.dz[usable] = c.direction.z;
        segments.distance[usable] = c.distance;
        cosRadiance[usable] = ResamplingCosine(globals.normal, c.direction, bare) * reduce_max(c.radiance);
        density[usable] = c.pdf * c.selectionPdf;
        reservoirU[usable] = s.get1D();
        ++usable;
    }

    if (rects > 0u) {
        batch.SetUpLanes(globals.position, rects);
        batch.Run(rects);
        bool allUsable = true;
        for (uint32_t b = 0; b < rects; ++b) allUsable = allUsable && batch.usable[b] != 0.0f;
        if (!allUsable) {
            // A batched sample had a reservoir number it must not have: the
            // streaming pass from the start.
            s = start;
            RISSampleStreaming(resource, sample, globals, s, setup);
            return;
        }
        for (uint32_t b = 0; b < rects; ++b) {
            const uint32_t k = rectSlot[b];
            segments.dx[k] = batch.dx[b];
            segments.dy[k] = batch.dy[b];
            segments.dz[k] = batch.dz[b];
            segments.distance[k] = batch.distance[b];
            const float3 d{batch.dx[b], batch.dy[b], batch.dz[b]};
            cosRadiance[k] = ResamplingCosine(globals.normal, d, bare) * reduce_max(entries[slotLight[k]].emission);
            density[k] = batch.Density(b) * slotSelection[k];
        }
    }
    // Point lights as SamplePointLight and the emission make them: density
    // 1, radiance the emission over the squared distance.
    for (uint32_t b = 0; b < points; ++b) {
        const uint32_t k = pointSlot[b];
        const Entry &entry = entries[slotLight[k]];
        const float3 d = entry.closure.position - globals.position;
        const float distance = length(d);
        const float3 direction = d / distance;
        const float f = 1.0f / (distance * distance);
        const float3 radiance = float3{f, f, f} * entry.emission;
        segments.dx[k] = direction.x;
        segments.dy[k] = direction.y;
        segments.dz[k] = direction.z;
        segments.distance[k] = distance;
        cosRadiance[k] = ResamplingCosine(globals.normal, direction, bare) * reduce_max(radiance);
        density[k] = 1.0f * slotSelection[k];
    }
    float weightSum = 0.0f, chosenTarget = 0.0f;
    const uint32_t chosen = ChooseVisibleCandidate<kCandidates>(cache, segments, globals.position, usable, cosRadiance,
                                                                density, reservoirU, weightSum, chosenTarget);
    if (chosen < kCandidates) {
        if (kind[chosen] == kStreamed) {
            sample = candidates[chosen];
        } else if (kind[chosen] == kRect) {
            const uint32_t b = slotLane[chosen];
            sample = RectLaneSample(slotLight[chosen], slotSelection[chosen], batch.Density(b),
                                    float3{batch.Xx[b], batch.Xy[b], batch.Xz[b]}, batch, b, globals);
        } else {
            // A point light's winner is completed by the one-sample
            // functions, which give the batch's direction again and the
            // fields it left out.
            LightSample c{};
            c.selectionPdf = slotSelection[chosen];
            c.lightIndex = slotLight[chosen];
            c.rayOffset = 0.0f;
            c.pdf = 0.0f;
            c.radiance = float3{0.0f, 0.0f, 0.0f};
            const Entry &entry = entries[c.lightIndex];
            SampleLightShape(entry, c, globals, slotU[chosen], s);
            EvaluateLightNodeEmission(entry, c, globals);
            sample = c;
        }
    }
    FinishReservoir(sample, weightSum, chosenTarget, drawn);
}

void LightBVHRISSampler::RISSampleStreaming(const DeviceResource *resource, LightSample &sample,
                                            const ShaderGlobals &globals, SamplerState &s,
                                            const PositionalSetup &setup) const {
    // The general pass: every candidate descended, sampled and weighed
    // where it is drawn, through the one-sample functions. The visibility
    // keys are still made in one batch after the draws, and the table read
    // afterwards; neither draws.
    const LightBVHTree &tree = setup.tree;
    const LightBVHDescentNode *nodes = DescentNodes();
    LightBVHDescentCache probabilities;
    if (setup.hasTree && !setup.oneLeaf) PrepareDescentCache(probabilities, setup);
    const auto probability = [&](const LightBVHDescentNode &node, uint32_t cur) {
        return probabilities.LeftProbability(node, cur, setup.rc);
    };
    static_assert(std::is_trivially_destructible_v<LightSample>);
    alignas(LightSample) unsigned char slots[sizeof(LightSample) * kCandidates];
    LightSample *const candidates = reinterpret_cast<LightSample *>(slots);
    float cosRadiance[kCandidates];
    float density[kCandidates];
    float reservoirU[kCandidates];
    const float bare = BareReceiverTerm(globals.normal);
    const uint32_t drawn = setup.candidates;
    uint32_t usable = 0;
    for (uint32_t i = 0; i < drawn; ++i) {
        LightSample &c = *new (&candidates[usable]) LightSample;
        if (setup.oneLeaf) {
            c.selectionPdf = 1.0f;
            c.lightIndex = setup.leafLight;
        } else if (setup.hasTree) {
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
        cosRadiance[usable] = ResamplingCosine(globals.normal, c.direction, bare) * reduce_max(c.radiance);
        density[usable] = c.pdf * c.selectionPdf;
        reservoirU[usable] = s.get1D();
        ++usable;
    }
    LightSegmentKeys segments;
    for (uint32_t k = 0; k < usable; ++k) {
        segments.dx[k] = candidates[k].direction.x;
        segments.dy[k] = candidates[k].direction.y;
        segments.dz[k] = candidates[k].direction.z;
        segments.distance[k] = candidates[k].distance;
    }
    float weightSum = 0.0f, chosenTarget = 0.0f;
    const uint32_t chosen = ChooseVisibleCandidate<kCandidates>(cache, segments, globals.position, usable, cosRadiance,
                                                                density, reservoirU, weightSum, chosenTarget);
    if (chosen < kCandidates) sample = candidates[chosen];
    FinishReservoir(sample, weightSum, chosenTarget, drawn);
}

} // namespace orvane
