#pragma once
// The RIS light sampler: the uniform sampler's light table, dispatch,
// emission and scattered-ray evaluation, with a different light choice for
// next-event estimation. Infinite lights are chosen uniformly; a finite
// (positional) light is chosen by resampled importance sampling among 32
// candidates. Candidates come from a mixture of a uniform choice (1/4) and
// the alias table of the shading point's cell on a coarse 4x4x4 grid over
// the scene box (3/4), which lists the cell's (at most 4) most important
// lights. Each candidate is sampled and weighted by
//     target = |cos at the shading point| * max(radiance) * V,
// (the cosine 1 at a point without a normal, ResamplingTarget.h),
// V a learned visibility estimate between the shading point's region and
// the region where the candidate's shadow ray ends (LightVisibilityCache.h);
// weighted reservoir sampling keeps one. The kept sample's
// selectionPdf * pdf is the resampled density 32 * target / sum of weights,
// so the usual estimate f / (pdf * selectionPdf) is unbiased.
//
// The factory does not create this sampler; it is constructed directly and
// built with Build (or BuildFromLights).

#include "Integrator/Internal/LightSampler/LightBVHBounds.h" // box3f, LightBounds
#include "Integrator/Internal/LightSampler/LightVisibilityCache.h"
#include "Integrator/Internal/LightSampler/LightUniformSampler.h"
#include "Internal/Utility/Distributions/AliasTable.h"

#include <vector>

namespace orvane {

class LightRISSampler : public LightUniformSampler {
public:
    // Directions from a point toward a box: an axis and the cosine of the
    // half-angle (-1: every direction).
    struct DirectionCone {
        compute::float3 w{0.0f, 0.0f, 1.0f};
        float cosTheta = 1.0f;
        uint32_t reserved = 0;
    };

    LightRISSampler() = default;

    using LightUniformSampler::SampleLightEmission;
    using LightUniformSampler::SampleLightIndex;

    // Resamples a positional light (1/2 when infinite lights exist too) or
    // chooses an infinite light uniformly. selectionPdf is 0 and pdf 0 when
    // no candidate could be used; nothing is sampled without lights.
    void SampleLightEmission(const DeviceResource *resource, LightSample &sample, const ShaderGlobals &globals,
                             SamplerState &s1, SamplerState &s2) const override;
    // Merges the pass's recorded outcomes into the visibility table, on the
    // stream after the pass's kernels (at once without a stream).
    void PostSampling(uint32_t pass, compute::Stream *stream) override;
    // Feeds the visibility table with about 1 in 100 samples whose radiance
    // exceeds 0.1 in some channel: `sample.pdf` > 0 counts as unoccluded.
    // Draws one number from `sampler` whatever the sample. The estimates
    // take it at the pass's PostSampling.
    void RecordSampleResult(const ShaderGlobals &globals, const LightSample &sample, float weight,
                            SamplerState &sampler) const override;
    bool KeepsSampleOutcome(const LightSample &sample, const SamplerState &sampler) const override;

    // Builds the table like the uniform sampler, then the candidate grid over
    // the box [sceneLower, sceneUpper] and a cleared visibility table.
    void BuildFromLights(const std::vector<std::shared_ptr<Light>> &lights, const DeviceResource *resource,
                         const compute::float3 &sceneLower, const compute::float3 &sceneUpper);

    // ---- host side, for tests and tools ----
    // Probability that the candidate choice at p returns positional light i.
    float CandidateSelectionPdf(uint32_t lightIndex, const compute::float3 &p) const noexcept;
    uint32_t CandidatesPerCell() const noexcept { return candidatesPerCell; }
    float CellSize() const noexcept { return visibilityStats.CellSize(); }
    // The visibility counts (unoccluded, recorded) of the pair of buckets
    // of two points, as the passes merged so far left them.
    compute::uint2 VisibilityCounts(const compute::float3 &a, const compute::float3 &b) const noexcept;

    static LightBounds ComputeLightBounds(const Light &light, float sceneDiagonal) noexcept;
    static DirectionCone BoundSubtendedDirections(const box3f &box, const compute::float3 &p) noexcept;
    // How much a light matters seen from p (no surface normal): 0.001 for a
    // light without power, 0 outside its emission, else at least 0.001.
    static float Importance(const LightBounds &bounds, const compute::float3 &p) noexcept;
    // The edge of the hashed visibility grid's cells for a scene diagonal:
    // the power of sqrt(10) nearest to diagonal / 64 on a log scale.
    static float CellSizeForDiagonal(float sceneDiagonal) noexcept;

protected:
    void Build(compute::Device *device, const DeviceResource *resource) override;

    // Chooses a positional light for position p: writes lightIndex and
    // selectionPdf only. Draws 2 numbers (uniform branch) or 3 (table
    // branch) from s.
    void SampleLightIndex(LightSample &sample, SamplerState &s, const compute::float3 &p) const;
    void SampleInfiniteLightEmission(LightSample &sample, const ShaderGlobals &globals, float u,
                                     const compute::float2 &u2, SamplerState &s) const;
    void RISSamplePositionalLightEmission(const DeviceResource *resource, LightSample &sample,
                                          const ShaderGlobals &globals, SamplerState &s2) const;
    // Cell of the candidate grid that holds p (the nearest cell outside the
    // scene box).
    uint32_t CandidateCell(const compute::float3 &p) const noexcept;
    void BuildCellCandidates(uint32_t count, const compute::float3 &p, const std::vector<LightBounds> &bounds,
                             uint32_t *indices, AliasEntry *entries) const;
    // The alias table over the candidates of a cell.
    AliasTableBufferSampler CellTable(uint32_t cell) const noexcept {
        return AliasTableBufferSampler{cellAliasTables.view(size_t{cell} * candidatesPerCell, candidatesPerCell),
                                       candidatesPerCell};
    }
    void BuildRISTables(const compute::float3 &sceneLower, const compute::float3 &sceneUpper);

    bool buildCandidateGrid = true;
    uint32_t candidatesPerCell = 1;
    uint32_t gridResolution = 4;
    compute::Buffer<AliasEntry> cellAliasTables; // candidatesPerCell entries per cell
    std::vector<uint32_t> cellLightIndices;
    box3f sceneBounds{compute::float3{0.0f, 0.0f, 0.0f}, compute::float3{0.0f, 0.0f, 0.0f}};
    LightVisibilityCache visibilityStats;
    float sceneDiagonal = 1.0f;
};

} // namespace orvane
