/*
 * Learns a mixture of directions for each cell of a grid over the scene, and samples each hit from
 * that mixture or from the BSDF. PreSampling clears the pass's gradients, counts and records; the
 * path hooks then start a path, sample and note its vertices, credit them with radiance and submit
 * the bright ones; PostSampling collects the records and trains on them. Sampling reads the
 * parameters the last Adam step left, so they stay fixed during a pass. Records hold normalised
 * positions, so training finds the same cell through CoordToIndex that the hit was sampled from.
 */
#include "Integrator/Internal/SurfaceEvaluator/GuidedEvaluator.h"

#include "Integrator/Internal/SurfaceEvaluator/GuidedSampling.h"
#include "Integrator/Internal/SurfaceEvaluator/GuidedTrainingLoss.h"
#include "Internal/ImageKernels/SharedKernels.h"
#include "Internal/Logger.h"
#include "Internal/MachineLearning/GroupedChunks.h"
#include "Internal/MachineLearning/LobeDecoding.h"
#include "Internal/MachineLearning/Softmax.h"
#include "Internal/Utility/Distributions/ExponentialMixture.h"
#include "Internal/Utility/Distributions/NASG.h"
#include "Internal/Utility/KernelConversion.h"
#include "Internal/Utility/Random.h"

#include <orvane/compute/CommandList.h>
#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <algorithm>
#include <cmath>

namespace orvane {

using namespace compute;

namespace {

using NASGMixture = MixtureModel<NASG, 8>;

// The cell's mixture from its 64 raw values.
void BuildMixture(const float *cellParameters, NASGMixture &mixture) noexcept {
    // The softmax works in place, so it runs on a copy: the trained logits in the shared buffer
    // must stay raw. Values 0 to 55 are the lobes' (lobe 2 starts at 14), 56 to 63 the logits that
    // become weights.
    float param[GuidedEvaluator::kParametersPerCell];
    for (uint32_t i = 0; i < GuidedEvaluator::kParametersPerCell; ++i) param[i] = cellParameters[i];
    nn::softmax<56, 64>(param);
    for (uint32_t k = 0; k < 8; ++k) {
        DecodeNASG(mixture.lobes[k], param, 7u * k);
        mixture.weights[k] = param[56 + k];
    }
}

// The lobe choice is drawn after the lobe's own 2-D number.
struct NASGGuide {
    const NASGMixture &mixture;
    float Pdf(const float3 &w) const noexcept { return mixture.pdf(w); }
    void Draw(SamplerState &sampler, float3 &direction, float &pdf) const noexcept {
        const float2 u2 = sampler.get2D();
        const float u1 = sampler.get1D();
        direction = mixture.sample(u1, u2);
        // The density of the whole mixture, not of the chosen lobe: any lobe could have produced
        // this direction, and Pdf must agree for the same direction.
        pdf = mixture.pdf(direction);
    }
};

// Three words of position, three of direction, one of radiance. Record, StoreRecord and
// InKernelFinalize each spell out this order and must change together.
constexpr uint32_t kRecordWords = 7u;

} // namespace

GuidedEvaluator::GuidedEvaluator(Device &device) : records{device, kRecordWords, maxTrainingRecords} {
    cellOrder = device.create_buffer<uint32_t>(maxTrainingRecords);
    // Three words a chunk: first place, end place, cell. Each cell can leave one partly filled
    // chunk, so the bound is 131072 / 64 full chunks plus 512, which is 2560.
    chunks = device.create_buffer<uint32_t>(size_t{3} * kMaxChunks);
    cellChunks = device.create_buffer<uint32_t>(kCellCount + 1u);
    chunkSums = device.create_buffer<float>(size_t{kParametersPerCell} * kMaxChunks);
    chunkCounts = device.create_buffer<uint32_t>(kMaxChunks);
    parameters = device.create_buffer<float>(kParameterCount);
    cellSampleCount = device.create_buffer<uint32_t>(kCellCount);
    // The init kernel below writes only 512 * 64 = 32768 of the 32792 values; the last 24 keep
    // this zero.
    std::fill_n(parameters.data(), kParameterCount, 0.0f);
    std::fill_n(cellSampleCount.data(), kCellCount, 0u);
    optimizer = std::make_unique<AdamOptimizer>(parameters, &device, false);

    Stream stream = device.create_stream();
    stream << optimizer->Initialize();
    // Every cell starts from its own uniform values in [0, 1): weights
    // within a factor e of each other, sharpness in [1, e).
    Shader<1> parameterInitKernel = device.compile<1>([p = parameters.view()] {
        const uint32_t i = dispatch_x();
        // The seed is the cell's share of the dispatch, for example 0.5 for cell 256 of 512, so
        // the start values do not depend on which thread runs a cell.
        uint32_t state = rng_init(static_cast<float>(i) / static_cast<float>(dispatch_size_x()));
        for (uint32_t k = 0; k < kParametersPerCell; ++k) p[size_t{i} * kParametersPerCell + k] = rng_next(state);
    });
    stream << parameterInitKernel().dispatch(kCellCount);
    // The init kernel is local to this constructor and writes the parameters, so its work must end
    // before either is used further.
    stream.synchronize();
    CompileTraining(device);
}

GuidedEvaluator::~GuidedEvaluator() {
    // The optimizer views the parameters: it goes first.
    optimizer.reset();
}

// Gradients are summed in two stages because a floating-point sum depends on its order: fixed
// chunks, each summed by one thread, then added in order, give the same result however the threads
// are scheduled. The kernels capture this, so the evaluator must stay at its address while they
// can run.
void GuidedEvaluator::CompileTraining(Device &device) {
    // One chunk's records, in their order: the sum of their gradients.
    chunkKernel = device.compile<1>([this] {
        const uint32_t c = dispatch_x();
        // The dispatch covers the largest possible number of chunks; the entry after the last cell
        // holds how many this pass has.
        if (c >= cellChunks.read(kCellCount)) return;
        const uint32_t first = chunks.read(3u * c), end = chunks.read(3u * c + 1u), cell = chunks.read(3u * c + 2u);
        float param[kParametersPerCell], grad[kParametersPerCell], sum[kParametersPerCell] = {};
        const float *source = parameters.data() + size_t{cell} * kParametersPerCell;
        for (uint32_t i = 0; i < kParametersPerCell; ++i) param[i] = source[i];
        uint32_t used = 0;
        for (uint32_t k = first; k < end; ++k) {
            const TrainingRecord record = Record(cellOrder.read(k));
            const float v[3] = {record.wi.x, record.wi.y, record.wi.z};
            guided_training::GuidedLoss<float>(param, v, record.radiance, grad);
            // One bad record must not poison the cell for the rest of the render.
            bool finite = true;
            for (uint32_t i = 0; i < kParametersPerCell; ++i) finite = finite && std::isfinite(grad[i]);
            // A skipped record is also left out of the count, so the mean covers just the records
            // that were summed.
            if (!finite) continue;
            for (uint32_t i = 0; i < kParametersPerCell; ++i) sum[i] += grad[i];
            ++used;
        }
        float *out = chunkSums.data() + size_t{c} * kParametersPerCell;
        for (uint32_t i = 0; i < kParametersPerCell; ++i) out[i] = sum[i];
        // Sum and count are written even when no record was used, which replaces what an earlier
        // pass left in this chunk's place.
        chunkCounts.write(c, used);
    }, ShaderOption{}, uint3{4u, 1u, 1u});
    // A cell's chunks in order, added to its gradients, which are then
    // divided by the cell's record count.
    cellKernel = device.compile<1>([this] {
        const uint32_t cell = dispatch_x();
        const uint32_t first = cellChunks.read(cell), end = cellChunks.read(cell + 1u);
        // A cell without records keeps its cleared gradients.
        if (first == end) return;
        const BufferView<float> gradients = optimizer->Gradients();
        float *g = gradients.data() + size_t{cell} * kParametersPerCell;
        AddGroupChunkSums(cellChunks.data(), chunkSums.data(), kParametersPerCell, cell, g);
        // The count adds to what is there, as the gradients do; PreSampling clears both. For
        // example, 130 records make chunks of 64, 64 and 2; with one record skipped the counts add
        // up to 129, and the sum is divided by 129.
        uint32_t n = cellSampleCount.read(cell);
        for (uint32_t c = first; c < end; ++c) n += chunkCounts.read(c);
        cellSampleCount.write(cell, n);
        if (n == 0u) return;
        const float f = 1.0f / static_cast<float>(n);
        for (uint32_t i = 0; i < kParametersPerCell; ++i) g[i] *= f;
    }, ShaderOption{}, uint3{16u, 1u, 1u});
}

Command GuidedEvaluator::SortByCell() const {
    // The number of stored records is read when the command runs, not when it is queued, since
    // collecting may still be pending at that point.
    return Command{[this] {
        GroupIntoChunks(
            records.Stored(), kCellCount, kChunkRecords, [this](uint32_t t) { return CoordToIndex(Record(t).pos); },
            cellOrder.data(), chunks.data(), cellChunks.data());
    }};
}

// For example (0.5, 0, 1) gives 4, 0 and 7 on the axes, so cell 4 + 0 + 448 = 452. The border
// cells are half as wide as the inner ones: lattice point 0 takes values below 1/14.
uint32_t GuidedEvaluator::CoordToIndex(const float3 &p) noexcept {
    const auto axis = [](float v) {
        // std::clamp hands NaN through, so it needs its own test before the conversion to an
        // integer.
        const float c = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
        return float_to_uint(c * 7.0f + 0.5f);
    };
    return axis(p.x) + 8u * axis(p.y) + 64u * axis(p.z);
}

float GuidedEvaluator::LearningRate(uint32_t pass) noexcept {
    const float x = std::max(0.0f, static_cast<float>(pass) * 0.001f);
    // Pass 250 gives 0.05 - 0.04 * 0.25 = 0.04; from pass 1000 on the rate stays at 0.01.
    return 0.05f - 0.04f * std::min(1.0f, x);
}

float3 GuidedEvaluator::Normalised(const float3 &position) const noexcept {
    // On an axis where the bounds have no extent, a point in that plane gives 0 / 0 = NaN, which
    // CoordToIndex maps to lattice point 0.
    return (position - sceneLower) / (sceneUpper - sceneLower);
}

TrainingRecord GuidedEvaluator::Record(uint32_t slot) const noexcept {
    const auto w = [&](uint32_t i) { return records.Word(slot, i); };
    TrainingRecord r;
    r.pos = float3{w(0), w(1), w(2)};
    r.wi = float3{w(3), w(4), w(5)};
    r.radiance = w(6);
    return r;
}

void GuidedEvaluator::StoreRecord(uint32_t slot, const TrainingRecord &r) const noexcept {
    const float w[kRecordWords] = {r.pos.x, r.pos.y, r.pos.z, r.wi.x, r.wi.y, r.wi.z, r.radiance};
    for (uint32_t i = 0; i < kRecordWords; ++i) records.SetWord(slot, i, w[i]);
}

float GuidedEvaluator::CellDensity(uint32_t cell, const float3 &direction) const noexcept {
    NASGMixture mixture;
    // A cell index past the end reads the last cell.
    BuildMixture(parameters.data() + size_t{std::min(cell, kCellCount - 1u)} * kParametersPerCell, mixture);
    return mixture.pdf(direction);
}

// ---- kernel hooks ----

void GuidedEvaluator::PrepareRecording(const DeviceResource *resource) {
    if (resource == nullptr) return;
    sceneLower = resource->geometry.sceneLower;
    sceneUpper = resource->geometry.sceneUpper;
}

void GuidedEvaluator::InKernelInitialize(uint32_t frameIndex, uint2 pixel, EvaluatorPathState &path) const {
    BeginGuidingPath(guidingPaths.Start(path), GridMixingProbability(frameIndex), pixel);
}

void GuidedEvaluator::EvaluateSurface(const DeviceResource *resource, const SurfaceClosure &closure,
                                      const ShaderGlobals &sg, const float3 &lightDirection, const float3 &outgoing,
                                      SamplerState &randomSampler, SamplerState &pathSampler, uint32_t bsdfId,
                                      SubsurfaceProfile &profile, SurfaceSample &sample, SurfaceEvaluation &evaluation,
                                      EvaluatorPathState &path) const {
    const bsdf::BSDF *b = BSDFOf(resource, bsdfId);
    // Without a BSDF the sample, the evaluation and the path's record are left as they were.
    if (!b) return;
    GuidingPathState &state = guidingPaths.Of(path);
    const float3 u = Normalised(sg.position);
    float alpha = state.mixingProbability;
    // A direction drawn from a smooth mixture would practically never match a specular one, so
    // here just the BSDF is sampled.
    if (IsSpecularClosure(bsdfId, closure)) alpha = 0.0f;
    // The mixture is only read when some direction may come from it.
    NASGMixture mixture;
    if (alpha > 0.0f) BuildMixture(parameters.data() + size_t{CoordToIndex(u)} * kParametersPerCell, mixture);
    SampleMixture(*b, closure, sg, lightDirection, outgoing, randomSampler, pathSampler, profile, sample, evaluation,
                  alpha, NASGGuide{mixture}, false);
    IncidentRadianceRecord<3> &record = state.record;
    record.Advance();
    // The position is kept normalised, not in world space, because SortByCell passes it straight
    // to CoordToIndex.
    if (Recordable(record, sample, profile)) record.Append(u, sample.wi);
    // A zero pdf ends the path; its weight would only spread NaN.
    if (sample.pdf > 0.0f) record.Weight((sample.diffuse_value + sample.glossy_value) / sample.pdf);
}

void GuidedEvaluator::RecordRadiance(const float3 &firstPart, const float3 &secondPart,
                                     EvaluatorPathState &path) const {
    guidingPaths.Of(path).record.Credit(firstPart, secondPart);
}

void GuidedEvaluator::InKernelFinalize(EvaluatorPathState &path) const {
    const GuidingPathState &state = guidingPaths.Of(path);
    const IncidentRadianceRecord<3> &record = state.record;
    float kept[TrainingRecordStore::kSlotsPerPath][TrainingRecordStore::kMaxWords];
    uint32_t n = 0;
    for (uint32_t i = 0; i < record.vertexCount; ++i) {
        const float v = record.TrainingRadiance(i);
        // Written as a negated comparison so that a NaN radiance is dropped too.
        if (!(v >= IncidentRadianceRecord<3>::kMinimumRadiance)) continue;
        const float3 &p = record.positions[i], &w = record.directions[i];
        const float words[kRecordWords] = {p.x, p.y, p.z, w.x, w.y, w.z, v};
        std::copy_n(words, kRecordWords, kept[n++]);
    }
    // The pixel index identifies the path to the store, so the order of records need not follow
    // the order in which paths finish.
    records.Submit(state.pixelIndex, n, kept);
}

// ---- host hooks ----

void GuidedEvaluator::PreSampling(Stream &stream) {
    // Raised before sampling, so the first PostSampling already uses the learning rate of pass 1.
    ++trainingPass;
    CommandList list;
    list << optimizer->ZeroGrad() << SharedKernels::Manager()->ZeroOut(cellSampleCount) << records.Reset();
    stream << list.commit();
}

void GuidedEvaluator::Train(Stream &stream, float learningRate) {
    // Each step reads what the one before wrote: the sort makes the chunks, the chunk sums feed
    // the cell gradients, and Adam steps on the finished means.
    stream << SortByCell() << chunkKernel().dispatch(kMaxChunks) << cellKernel().dispatch(kCellCount)
           << optimizer->Step(learningRate);
}

void GuidedEvaluator::Setup(uint32_t width, uint32_t height) { records.Setup(width * height); }

void GuidedEvaluator::PostSampling(uint32_t, Stream &stream) {
    stream << records.Collect();
    // The total is read on the host just below, so the collection must have finished. It counts
    // all submitted records and can exceed the 131072 that training uses.
    stream.synchronize();
    logger::message("training data collected:{}", records.Total());
    Train(stream, LearningRate(trainingPass));
    stream.synchronize();
}

} // namespace orvane
