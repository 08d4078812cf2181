#pragma once
// The common part of the two evaluators that guide with a mixture of four
// isotropic 3-D Gaussians in world space (G3DMixture<4>): the focal
// evaluator's one global mixture and the polynomial evaluator's mixture
// that varies with the shading point. At a hit the next direction comes
// from the BSDF or, with the mixing probability, toward a point drawn from
// the mixture (one-sample mixture, GuidedSampling.h); each path keeps up to
// three vertices with the length of their outgoing segments and writes the
// ones that saw light as training records at its end; after the pass one
// Adam step fits the parameters to the pass's records.
//
// Owns the parameters, their optimizer, the pass's records (pos, wi,
// radiance, distance; TrainingRecordStore: the same records in the same
// order at any thread count), the training kernels, and the "debug" AOV
// slot taken when the kernels are built. Training sums the gradients of
// each block of records in their order, then the blocks in theirs. A
// subclass says how its parameters make a mixture at a point, which
// vertices qualify, the loss, and what it logs after a pass.

#include "Integrator/Internal/SurfaceEvaluator/GuidingPathState.h"
#include "Integrator/Internal/SurfaceEvaluator/IncidentRadianceRecord.h"
#include "Integrator/Internal/SurfaceEvaluator/SurfaceEvaluator.h"
#include "Integrator/Internal/SurfaceEvaluator/TrainingRecordStore.h"
#include "Internal/MachineLearning/AdamOptimizer.h"
#include "Internal/Utility/AOVAccessor.h"
#include "Internal/Utility/Distributions/Gaussian3D.h"

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Kernel.h>

#include <cstdint>
#include <memory>

namespace orvane {

// One training record of a Gaussian-guided evaluator.
struct alignas(16) GaussianTrainingRecord {
    compute::float3 pos; // world position of the vertex
    compute::float3 wi;  // direction the path left it in
    float radiance = 0.0f;
    float distance = 0.0f; // length of the outgoing segment
};
static_assert(sizeof(GaussianTrainingRecord) == 48 && alignof(GaussianTrainingRecord) == 16);
using FocalTrainingRecord = GaussianTrainingRecord;
using PG3DTrainingRecord = GaussianTrainingRecord;

class GaussianGuidingEvaluator : public SurfaceEvaluator {
public:
    static constexpr uint32_t maxTrainingRecords = 131072u;
    static constexpr uint32_t kMaxParameters = 164u;

    ~GaussianGuidingEvaluator() override;
    GaussianGuidingEvaluator(const GaussianGuidingEvaluator &) = delete;
    GaussianGuidingEvaluator &operator=(const GaussianGuidingEvaluator &) = delete;

    void PrepareRecording(const DeviceResource *resource) override;
    void InKernelInitialize(uint32_t frameIndex, compute::uint2 pixel, EvaluatorPathState &path) const override;
    void EvaluateSurface(const DeviceResource *resource, const SurfaceClosure &closure, const ShaderGlobals &sg,
                         const compute::float3 &lightDirection, const compute::float3 &outgoing,
                         SamplerState &randomSampler, SamplerState &pathSampler, uint32_t bsdfId,
                         SubsurfaceProfile &profile, SurfaceSample &sample, SurfaceEvaluation &evaluation,
                         EvaluatorPathState &path) const override;
    void RecordRadiance(const compute::float3 &firstPart, const compute::float3 &secondPart,
                        EvaluatorPathState &path) const override;
    void InKernelFinalize(EvaluatorPathState &path) const override;
    void PreSampling(compute::Stream &stream) override;
    void Setup(uint32_t width, uint32_t height) override;

    // The mixture at world point p from a parameter array.
    virtual void BuildMixture(const float *param, const compute::float3 &p, G3DMixture<4> &mixture) const = 0;
    // The record's loss; with grad non-null its gradient too.
    virtual float Loss(const float *param, const GaussianTrainingRecord &record, float invCount,
                       float *grad) const = 0;

    // ---- inspection ----
    const compute::Buffer<float> &Parameters() const noexcept { return parameters; }
    uint32_t ParameterCount() const noexcept { return parameterCount; }
    // Every record of the pass; the first min(count, capacity) of the
    // paths' order are collected after it (CollectedCount).
    uint32_t RecordCount() const noexcept { return records.Total(); }
    void SetRecordCount(uint32_t count) const noexcept { records.SetTotal(count); }
    GaussianTrainingRecord Record(uint32_t slot) const noexcept;
    void StoreRecord(uint32_t slot, const GaussianTrainingRecord &record) const noexcept;
    const AdamOptimizer &Optimizer() const noexcept { return *optimizer; }
    // The training kernel (its gradients scaled by `scale`) and one Adam
    // step, as after a pass.
    void Train(compute::Stream &stream, float scale, float learningRate);

protected:
    // The initial parameters are (r AND 1023) / 1240 of a private generator
    // with a fixed seed (the process's rand() stays untouched).
    GaussianGuidingEvaluator(compute::Device &device, uint32_t parameterCount, bool freshProfileForGuidedSamples);
    void CompileTraining(compute::Device &device);
    // Which kept vertices become records (after the radiance test).
    virtual bool Qualifies(const IncidentRadianceRecord<3> &record, uint32_t i) const { return true; }
    // Collects the pass's records; their count, logged as the pass's.
    uint32_t CollectedCount(compute::Stream &stream) const;
    const DeviceResource *deviceResource = nullptr;

private:
    const RecordView<GuidingPathState> guidingPaths{pathStateBytes};
    static constexpr uint32_t kTrainingBlock = 256u;
    compute::Shader<1> trainingKernel;
    compute::Shader<1, float> blockSumKernel;
    std::unique_ptr<AdamOptimizer> optimizer;
    compute::Buffer<float> parameters;
    // pos.x, pos.y, pos.z, wi.x, wi.y, wi.z, radiance, distance.
    TrainingRecordStore records;
    // Each block's gradient sum, kMaxParameters floats a block.
    compute::Buffer<float> blockSums;
    uint32_t parameterCount;
    bool freshProfile;
    std::unique_ptr<AOVAccessor> aovs;
    AOVAccessor::Slot debugSlot;
};

} // namespace orvane
