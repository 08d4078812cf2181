/*
 * Turns the diffuse and glossy values of one hit into values weighted by the path before it. The
 * two channels follow the path's early split: the first hit gives them their event types, and
 * later hits feed both lobes into each channel. MergeComponents does this by plain summing, while
 * LobeLimitedWeights multiplies out the recorded vertices through SumLobeClassings and drops
 * combinations with too many earlier diffuse or specular vertices. Vertices it does not record are
 * gathered in unrecordedWeight.
 */
#include "Integrator/Internal/Kernels/Path/PathWeights.h"

#include "Integrator/Internal/Kernels/Path/PathState.h"

namespace orvane {

using namespace compute;

namespace {

void MergeParts(float3 &diffuse, float3 &specular) {
    const float3 sum = diffuse + specular;
    diffuse = sum;
    specular = sum;
}

} // namespace

// After the first hit both channels get the full sum, so parts 0.2 and 0.3 become 0.5 and 0.5:
// each channel's throughput has to meet the whole BSDF, not one lobe of it.
void MergeComponents(PathState &state, SurfaceSample &sample, SurfaceEvaluation &evaluation) {
    if (state.Depth().ever_hit()) {
        MergeParts(sample.diffuse_value, sample.glossy_value);
        MergeParts(evaluation.diffuse_value, evaluation.glossy_value);
        sample.diffuse_event = state.diffuseType;
        sample.glossy_event = state.specularType;
        evaluation.diffuse_event = state.diffuseType;
        evaluation.glossy_event = state.specularType;
    } else {
        state.diffuseType = sample.diffuse_event;
        state.specularType = sample.glossy_event;
    }
}

void SumLobeClassings(const LobeRecords &lobes, uint n, const float3 current[2], float3 out[2]) {
    out[0] = float3{0.0f};
    out[1] = float3{0.0f};
    // Beyond the two limits together every classing would be rejected, so the zeros stand. The
    // return also bounds the shift and the record indices below.
    if (n > kLobeDiffuseLimit + kLobeSpecularLimit) return;
    // Bit j of m classes vertex j (1 specular, 0 diffuse); bit n is this vertex.
    const uint assignments = 1u << (n + 1u);
    // With n = 2 and limits of 1 and 1, four of the 8 masks pass: 1, 2, 5 and 6. Mask 5 multiplies
    // record 0's specular, record 1's diffuse and the current specular part, and adds to out[1].
    for (uint m = 0; m < assignments; ++m) {
        float3 prod{1.0f};
        uint diffuseCount = 0, specularCount = 0;
        for (uint j = 0; j < n; ++j) {
            if ((m >> j) & 1u) {
                ++specularCount;
                prod = prod * lobes.records[j].throughputs[1];
            } else {
                ++diffuseCount;
                prod = prod * lobes.records[j].throughputs[0];
            }
        }
        // Only earlier vertices are counted; the current one may take either class.
        if (specularCount > kLobeSpecularLimit || diffuseCount > kLobeDiffuseLimit) continue;
        const float3 part = ((m >> n) & 1u) ? current[1] : current[0];
        // Bit 0 is the oldest vertex, whose class picks the channel. With n = 0 that is the
        // current vertex, so the parts pass through unchanged.
        out[(m & 1u) ? 1 : 0] = out[(m & 1u) ? 1 : 0] + prod * part;
    }
}

void LobeLimitedWeights(PathState &state, const SurfaceClosure &closure, SurfaceSample &sample,
                        SurfaceEvaluation &evaluation, bool entering, uint capacity) {
    LobeRecords &lobes = state.lobes;
    const bool everHit = state.Depth().ever_hit();
    const bool subsurfaceEntry = sample.diffuse_event == LIGHT_PATH_SSS && state.subsurface.active;
    if (entering || subsurfaceEntry) {
        // Must precede MergeComponents: once merged, both values hold the full sum and adding them
        // would double the weight. The pdf must not be zero.
        lobes.unrecordedWeight =
            lobes.unrecordedWeight * ((sample.diffuse_value + sample.glossy_value) * closure.weight / sample.pdf);
        if (!subsurfaceEntry && everHit) {
            MergeComponents(state, sample, evaluation);
        } else if (!everHit) {
            state.diffuseType = sample.diffuse_event;
            state.specularType = sample.glossy_event;
        }
        evaluation.diffuse_value = evaluation.diffuse_value * state.throughputDiffuse;
        evaluation.glossy_value = evaluation.glossy_value * state.throughputSpecular;
        sample.diffuse_value = sample.diffuse_value * state.throughputDiffuse;
        sample.glossy_value = sample.glossy_value * state.throughputSpecular;
    } else {
        const uint n = lobes.recordCount;
        // Taken before the sample is overwritten below: a record holds this vertex's own weight,
        // without the path's earlier factors.
        const float3 vertex[2] = {sample.diffuse_value * closure.weight / sample.pdf,
                                  sample.glossy_value * closure.weight / sample.pdf};
        const float3 sampleParts[2] = {sample.diffuse_value, sample.glossy_value};
        const float3 evaluationParts[2] = {evaluation.diffuse_value, evaluation.glossy_value};
        float3 sampleOut[2], evaluationOut[2];
        SumLobeClassings(lobes, n, sampleParts, sampleOut);
        SumLobeClassings(lobes, n, evaluationParts, evaluationOut);
        sample.diffuse_value = sampleOut[0] * lobes.unrecordedWeight;
        sample.glossy_value = sampleOut[1] * lobes.unrecordedWeight;
        evaluation.diffuse_value = evaluationOut[0] * lobes.unrecordedWeight;
        evaluation.glossy_value = evaluationOut[1] * lobes.unrecordedWeight;
        // Recording stops at `capacity` vertices; of the stored records only
        // the first few are ever read (see SumLobeClassings).
        if (n < capacity) {
            // With a capacity of 5 the count climbs to 5 while storing ends at index 2.
            if (n < LobeRecords::kStoredVertices) {
                lobes.records[n].throughputs[0] = vertex[0];
                lobes.records[n].throughputs[1] = vertex[1];
            }
            lobes.recordCount = n + 1u;
        }
        if (everHit) {
            sample.diffuse_event = state.diffuseType;
            sample.glossy_event = state.specularType;
            evaluation.diffuse_event = state.diffuseType;
            evaluation.glossy_event = state.specularType;
        } else {
            state.diffuseType = sample.diffuse_event;
            state.specularType = sample.glossy_event;
        }
    }
    // An entering vertex adds no record itself, so a count above 0 means earlier vertices were
    // recorded. Nothing here clears the flag again.
    if (entering && lobes.recordCount > 0u) lobes.stopFlag = true;
}

void FoldSubsurfaceIntoDiffuse(const PathState &state, SurfaceClosure &closure) {
    if (state.Depth().rough_depth() > 0u) {
        closure.baseColor = closure.baseColor + closure.subsurfaceColor;
        closure.subsurfaceColor = float3{0.0f};
    }
}

} // namespace orvane
