#pragma once
// The BVH-RIS light sampler, the default whenever the scene has a light:
// resampled importance sampling over up to 32 candidates drawn from the
// light BVH (how many: CandidateCount).
// Each candidate is sampled on its light's shape and weighted by a cheap
// estimate of its unshadowed contribution, |N . w| x max(radiance) (the
// cosine 1 at a point without a normal, ResamplingTarget.h), times a
// learned visibility estimate; one survives through a streaming reservoir.
// Infinite lights are not in the tree: they are chosen by power
// (InfiniteLightChoice.h), and mixed with the resampled positional lights
// 30/70 when both kinds exist.
//
// The kept sample's selectionPdf is (M p^ / sum of weights) / pdf, M the
// candidates drawn (usable or not), so that radiance / (selectionPdf x pdf)
// is the resampling estimate radiance x sum / (M p^), unbiased for any M
// that depends on the shading point alone. The visibility cache learns from the shadow-ray
// outcomes the integrator reports through RecordSampleResult; it is the
// only state that changes after Build, and it changes between passes only:
// a pass's outcomes reach the estimates at its PostSampling, so that the
// next passes read them and the running one never does.

#include "Integrator/Internal/LightSampler/LightBVHSampler.h"
#include "Integrator/Internal/LightSampler/LightVisibilityCache.h"
#include "Integrator/Internal/LightSampler/PendingLightSample.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace orvane {

class LightBVHRISSampler : public LightBVHSampler {
public:
    // The most candidates a choice draws, and the count where one light
    // alone can be chosen (CandidateCount).
    static constexpr uint32_t kCandidates = 32;
    static constexpr uint32_t kOneLightCandidates = 8;
    static constexpr float kPositionalShare = 0.7f;

    LightBVHRISSampler() { sampleInfiniteLights = false; }
    ~LightBVHRISSampler() override = default;

    // Merges the pass's recorded outcomes into the visibility estimates, on
    // the stream after the pass's kernels (at once without a stream).
    void PostSampling(uint32_t pass, compute::Stream *stream) override;
    // Counts about one in a hundred light samples with some radiance
    // (largest component above 0.1) into the visibility cache: unoccluded
    // when the sample's pdf is still positive after the shadow test. The
    // estimates take it at the pass's PostSampling.
    void RecordSampleResult(const ShaderGlobals &globals, const LightSample &sample, float weight,
                            SamplerState &sampler) const override;
    bool KeepsSampleOutcome(const LightSample &sample, const SamplerState &sampler) const override;
    // The scene's one light, where it is bounded and of an analytic shape
    // (point, sphere, rectangle, disk, cylinder) and no candidate count is
    // fixed: a lone light's resampling only moves its samples over the one
    // shape, and sampling the shape alone is the cheaper estimate of the two.
    uint32_t LoneLight() const override;
    using LightBVHSampler::SampleLightEmission;
    void SampleLightEmission(const DeviceResource *resource, LightSample &sample, const ShaderGlobals &globals,
                             SamplerState &s1, SamplerState &s2) const override;
    // The resampling of one rectangle light (the tree is one leaf) leaves
    // its visibility-table reads and the reservoir to the finish.
    void BeginLightEmission(const DeviceResource *resource, LightSample &sample, PendingLightSample &pending,
                            const ShaderGlobals &globals, SamplerState &s1, SamplerState &s2) const override;

    const LightVisibilityCache &VisibilityCache() const noexcept { return cache; }
    // Host side, for tests: false samples every candidate where it is
    // drawn, as one streaming pass does, each descent evaluating the node
    // probabilities it needs; true (the default) evaluates the likely part
    // of the tree first and samples the point and rectangle lights'
    // candidates in batches, with the same draws and results.
    void SetCandidateBatches(bool on) noexcept { candidateBatches = on; }
    // The candidates of every choice: 0 (the default) by CandidateCount's
    // rule, else that many (at most kCandidates; kCandidates is the fixed
    // count of earlier versions). The render setting "lightCandidates".
    void SetCandidateCount(uint32_t count) noexcept { fixedCandidates = std::min(count, kCandidates); }
    // The count set (0: the rule).
    uint32_t FixedCandidateCount() const noexcept { return fixedCandidates; }

protected:
    void Build(compute::Device *device, const DeviceResource *resource) override;
    void FinishPendingLightEmission(LightSample &sample, PendingLightSample &pending,
                                    const ShaderGlobals &globals) const override;

private:
    // What the resampling of one shading point sets up before its
    // candidates.
    struct PositionalSetup {
        LightBVHTree tree;
        uint32_t set = 0; // the tree's light set
        LightBVHReceiver rc;
        uint32_t leafLight = 0;
        bool hasTree = false;
        bool oneLeaf = false;
        uint32_t candidates = kCandidates; // CandidateCount
    };
    // How many candidates the choice at a shading point draws: what a
    // render setting fixes, else kOneLightCandidates where the tree is one
    // light (the candidates differ only in their point on it: a few already
    // weigh the cosine and the visibility across it; 32 cost more time than
    // the noise they take away, see the measurements in the change that
    // made this rule) and kCandidates where several lights compete.
    uint32_t CandidateCount(const PositionalSetup &setup) const noexcept {
        if (fixedCandidates != 0u) return fixedCandidates;
        return setup.oneLeaf ? kOneLightCandidates : kCandidates;
    }
    // The visibility table's leading cells: those the bounded lights' boxes
    // cover.
    std::vector<uint32_t> LightCells() const;
    // The octets of the trees small enough to be evaluated whole for each
    // shading point (LightBVHDescentCache::Fill), per light set.
    void BuildChildOctets();
    // Readies the descents' probability cache for the setup's tree: every
    // interior node evaluated at once when the tree has octets (true), else
    // cleared for the descents to fill as they go.
    bool PrepareDescentCache(LightBVHDescentCache &probabilities, const PositionalSetup &setup) const;
    uint32_t PositionalLightCount() const noexcept {
        return finiteLightCount == 0xFFFFFFFFu ? 0u : finiteLightCount;
    }
    // Resamples the positional lights; every number comes from s.
    // A one-rectangle resampling is left pending (pending.finished false).
    void RISSamplePositionalLightEmission(const DeviceResource *resource, LightSample &sample,
                                          PendingLightSample &pending, const ShaderGlobals &globals,
                                          SamplerState &s) const;
    // The candidates with the batches, drawing through `draw` (s, or the
    // generator inside it).
    template <typename Draw>
    void RISSampleBatched(const DeviceResource *resource, LightSample &sample, const ShaderGlobals &globals,
                          SamplerState &s, Draw &draw, const PositionalSetup &setup) const;
    // The streaming pass, every candidate sampled where it is drawn.
    void RISSampleStreaming(const DeviceResource *resource, LightSample &sample, const ShaderGlobals &globals,
                            SamplerState &s, const PositionalSetup &setup) const;
    // The resampling of `drawn` candidates when every candidate is one
    // batched rectangle light (a tree of one leaf): the same draws and
    // result as the general pass, without choosing or recording each
    // candidate. The start draws,
    // samples and keys the candidates and starts their table reads; the
    // finish reads them and keeps one through the reservoir. False, with
    // `sample` untouched and s advanced, when a sample turned out unusable
    // after its reservoir number was drawn: the caller starts again from
    // its state.
    bool BeginOneRectLight(uint32_t light, uint32_t drawn, PendingLightSample::OneRectLight &pending,
                           const ShaderGlobals &globals, SamplerState &s) const;
    void FinishOneRectLight(PendingLightSample::OneRectLight &pending, LightSample &sample,
                            const ShaderGlobals &globals) const;
    // The sample SampleLightShape and EvaluateLightNodeEmission give a
    // batched rectangle's winning lane: the lane holds SampleRectLight's
    // offset, direction and distance for its 2-D number, bit for bit, and
    // the rest is finished as they finish it (a usable lane faces its
    // light, which is linked). `density` and `X` are the rectangle's
    // RectDensity and width axis from the point.
    LightSample RectLaneSample(uint32_t light, float selectionPdf, float density, const compute::float3 &X,
                               const RectLightBatch &batch, uint32_t lane, const ShaderGlobals &globals) const;
    // One infinite light chosen by power by u, its shape sampled with u2.
    void SampleInfiniteLightEmission(const DeviceResource *resource, LightSample &sample,
                                     const ShaderGlobals &globals, float u, const compute::float2 &u2,
                                     SamplerState &sampler) const;

    LightVisibilityCache cache;
    // Per table entry: whether the resampling samples the light in a batch,
    // and as what.
    static constexpr uint8_t kBatchedRect = 1, kBatchedPoint = 2;
    std::vector<uint8_t> batchedKinds;
    // Whether the descents fetch the children's records ahead.
    bool prefetchDescents = false;
    // Octets of the small trees, and per light set the first and count of
    // its tree's (count 0: the set's tree is evaluated as it is descended).
    // A resampling call's 32 descents of a tree of some hundred lights
    // visit about half its interior nodes, each evaluated at a first visit;
    // evaluated eight children at a time, the whole tree costs less. Beyond
    // kMaxOctetTreeNodes nodes the visited part is the smaller share.
    static constexpr uint32_t kMaxOctetTreeNodes = 512;
    std::vector<LightBVHChildOctet> childOctets;
    std::array<uint32_t, kMaxLightSets> octetFirst{};
    std::array<uint32_t, kMaxLightSets> octetCount{};
    bool candidateBatches = true;
    uint32_t fixedCandidates = 0; // SetCandidateCount
};

} // namespace orvane
