#pragma once
// The guided surface evaluator (type 1): an 8 x 8 x 8 grid over the scene's
// geometry bounds, each cell holding an eight-lobe NASG mixture of the
// directions light arrives from, learned pass by pass. At a hit it samples
// either the BSDF or the cell's mixture (one-sample mixture, see
// GuidedSampling.h), records up to three vertices per path and writes them
// as training records at the path's end; after the pass it fits the cells
// to the records with one Adam step on the radiance-weighted negative
// log-likelihood (GuidedTrainingLoss.h).
//
// Owns the parameters (64 per cell: seven raw values per lobe for
// DecodeNASG, then eight logits), the optimizer, the pass's records
// (TrainingRecordStore: the same records in the same order at any thread
// count) and the training kernels. Training sums each cell's gradients in a
// fixed order: the records sorted by cell (in their order within a cell),
// cut into chunks of kChunkRecords, each chunk's sum, then each cell's
// chunks in order.

#include "Integrator/Internal/SurfaceEvaluator/GuidingPathState.h"
#include "Integrator/Internal/SurfaceEvaluator/SurfaceEvaluator.h"
#include "Integrator/Internal/SurfaceEvaluator/TrainingRecordStore.h"
#include "Internal/MachineLearning/AdamOptimizer.h"

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Kernel.h>

#include <cstdint>
#include <memory>

namespace orvane {

// Parameter count of a two-level differentiable grid in D dimensions with
// F floats per coarse cell and L per fine cell: F a^D + L b^D. The guided
// evaluator uses only its fine 8^3 level; the coarse floats stay unused.
template <unsigned D, unsigned F, unsigned L>
struct DifferentiableIndirection {
    static constexpr uint32_t BufferSize(uint32_t a, uint32_t b) noexcept {
        uint32_t ca = 1u, cb = 1u;
        for (unsigned i = 0; i < D; ++i) {
            ca *= a;
            cb *= b;
        }
        return F * ca + L * cb;
    }
};

// One training record: a vertex's normalised grid position, the direction
// sampled there and its training radiance.
struct alignas(16) TrainingRecord {
    compute::float3 pos;
    compute::float3 wi;
    float radiance = 0.0f;
};
static_assert(sizeof(TrainingRecord) == 48 && alignof(TrainingRecord) == 16);

class GuidedEvaluator : public SurfaceEvaluator {
public:
    static constexpr uint32_t kGridResolution = 8u;
    static constexpr uint32_t kCellCount = 512u;
    static constexpr uint32_t kParametersPerCell = 64u;
    static constexpr uint32_t kParameterCount = DifferentiableIndirection<3, 3, 64>::BufferSize(2u, 8u);
    static constexpr uint32_t maxTrainingRecords = 131072u;
    static constexpr uint32_t kChunkRecords = 64u;
    static constexpr uint32_t kMaxChunks = maxTrainingRecords / kChunkRecords + kCellCount;
    static_assert(kParameterCount == 32792u);

    explicit GuidedEvaluator(compute::Device &device);
    ~GuidedEvaluator() override;
    GuidedEvaluator(const GuidedEvaluator &) = delete;
    GuidedEvaluator &operator=(const GuidedEvaluator &) = delete;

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
    void PostSampling(uint32_t frameIndex, compute::Stream &stream) override;
    void Setup(uint32_t width, uint32_t height) override;

    // The cell of a normalised position: each axis rounded to the nearest of
    // 8 lattice points. p is clamped to [0, 1] per axis first (NaN to 0), so
    // hits outside the bounds (curves, points, volumes are not in them) land
    // in a border cell instead of outside the grid.
    static uint32_t CoordToIndex(const compute::float3 &p) noexcept;
    // Learning rate of the n-th pass: 0.05 falling linearly to 0.01 at 1000.
    static float LearningRate(uint32_t trainingPass) noexcept;

    // ---- inspection ----
    const compute::Buffer<float> &Parameters() const noexcept { return parameters; }
    const compute::Buffer<uint32_t> &CellSampleCount() const noexcept { return cellSampleCount; }
    // Every record of the pass; the first min(count, capacity) of the
    // paths' order are collected after it (PostSampling).
    uint32_t RecordCount() const noexcept { return records.Total(); }
    TrainingRecord Record(uint32_t slot) const noexcept;
    const AdamOptimizer &Optimizer() const noexcept { return *optimizer; }
    uint32_t TrainingPass() const noexcept { return trainingPass; }
    compute::float3 SceneLower() const noexcept { return sceneLower; }
    compute::float3 SceneUpper() const noexcept { return sceneUpper; }
    // The cell's mixture density at a direction (the one the kernels sample).
    float CellDensity(uint32_t cell, const compute::float3 &direction) const noexcept;
    // Writes a record as the path kernels do (tests plant synthetic ones).
    void StoreRecord(uint32_t slot, const TrainingRecord &record) const noexcept;
    void SetRecordCount(uint32_t count) const noexcept { records.SetTotal(count); }
    // The training kernels and one Adam step, as after a pass.
    void Train(compute::Stream &stream, float learningRate);

protected:
    void CompileTraining(compute::Device &device);

private:
    compute::float3 Normalised(const compute::float3 &position) const noexcept;

    const RecordView<GuidingPathState> guidingPaths{pathStateBytes};
    // Sorts the collected records by cell and cuts them into chunks.
    compute::Command SortByCell() const;

    compute::Shader<1> chunkKernel;
    compute::Shader<1> cellKernel;
    std::unique_ptr<AdamOptimizer> optimizer;
    compute::Buffer<float> parameters;
    compute::Buffer<uint32_t> cellSampleCount;
    // pos.x, pos.y, pos.z, wi.x, wi.y, wi.z, radiance.
    TrainingRecordStore records;
    // The collected records' slots by cell; each chunk's first and end
    // place in that order and its cell; each cell's first chunk (and the
    // chunk count last); each chunk's gradient sum and record count.
    compute::Buffer<uint32_t> cellOrder;
    compute::Buffer<uint32_t> chunks;
    compute::Buffer<uint32_t> cellChunks;
    compute::Buffer<float> chunkSums;
    compute::Buffer<uint32_t> chunkCounts;
    uint32_t trainingPass = 0;
    // Taken when the kernels are built; constants of them.
    compute::float3 sceneLower{0.0f};
    compute::float3 sceneUpper{0.0f};
};

} // namespace orvane
