/*
 * Learns a four-component Gaussian mixture from the light that paths find and uses it to steer
 * their next directions. In the kernels, a path starts its guiding state, mixes BSDF and mixture
 * sampling at its hits while noting vertices, is credited with radiance, and submits the vertices
 * worth training on when it ends. On the host, the record store is reset before a pass, then
 * collected and turned into one optimizer step after it. The parameters buffer links the two
 * halves: EvaluateSurface reads it, Train updates it. Derived classes supply BuildMixture, Loss
 * and Qualifies.
 */
#include "Integrator/Internal/SurfaceEvaluator/GaussianGuidingEvaluator.h"

#include "Integrator/Internal/SurfaceEvaluator/GuidedSampling.h"
#include "Internal/Logger.h"
#include "Internal/Utility/Distributions/Gaussian3DDirectional.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace orvane {

using namespace compute;

namespace {

// The word order x, y, z of position and direction, radiance, distance is shared by Record,
// StoreRecord and InKernelFinalize; change them together.
constexpr uint32_t kRecordWords = 8u;

// One 1-D draw picks the component, three 2-D draws the point.
struct GaussianGuide {
    // Held by reference, so the mixture must outlive the guide and must already be constructed for
    // the shading point before Pdf or Draw is used.
    const G3DMixture<4> &mixture;
    float Pdf(const float3 &w) const noexcept { return pdf_directional(mixture, w); }
    void Draw(SamplerState &sampler, float3 &direction, float &pdf) const noexcept {
        sample_directional(mixture, sampler, direction, pdf);
    }
};

} // namespace

// count must not exceed kMaxParameters, which sizes the gradient arrays and the rows of blockSums.
GaussianGuidingEvaluator::GaussianGuidingEvaluator(Device &device, uint32_t count, bool freshProfileForGuided)
    : records{device, kRecordWords, maxTrainingRecords}, parameterCount{count}, freshProfile{freshProfileForGuided} {
    blockSums = device.create_buffer<float>(size_t{kMaxParameters} * (maxTrainingRecords / kTrainingBlock));
    parameters = device.create_buffer<float>(parameterCount);
    // The seed is fixed so that two renders of one scene learn alike.
    std::minstd_rand generator{20260101u};
    std::vector<float> initial(parameterCount);
    // Keeps the low ten bits, so the starting values lie between 0 and 1023 / 1240, about 0.825.
    for (float &v : initial) v = static_cast<float>(generator() & 1023u) / 1240.0f;
    Stream stream = device.create_stream();
    stream << parameters.copy_from(initial.data());
    optimizer = std::make_unique<AdamOptimizer>(parameters, &device, false);
    stream << optimizer->Initialize();
    // Waits for the upload before the local array and stream go out of scope.
    stream.synchronize();
    CompileTraining(device);
}

GaussianGuidingEvaluator::~GaussianGuidingEvaluator() {
    optimizer.reset(); // it views the parameters
}

void GaussianGuidingEvaluator::CompileTraining(Device &device) {
    // Every record adds to the same few parameters: a block sums its
    // threads' gradients in their order, and the blocks' sums are added in
    // theirs, so that the sum is the same at any thread count.
    trainingKernel = device.compile_block<1>(
        [this](BlockContext &block) {
            // Blocks wholly past the stored records return without touching their row of
            // blockSums. The summing kernel derives its block count from the same Stored() value,
            // so it does not read those stale rows. With nothing stored, block 0 returns too,
            // ahead of the division by Total().
            const uint32_t end = records.Stored();
            if (block.block_id().x * block.block_size().x >= end) return;
            // Records past the capacity still count: every stored one weighs
            // 1 / (all records of the pass).
            const float invCount = 1.0f / static_cast<float>(records.Total());
            float sum[kMaxParameters] = {};
            block.for_each_thread([&](uint3) {
                const uint32_t t = dispatch_x();
                if (t >= end) return;
                // Not cleared here, so Loss has to write the first parameterCount entries.
                float grad[kMaxParameters];
                Loss(parameters.data(), Record(t), invCount, grad);
                // One bad record must not poison the parameters for the rest
                // of the render: it adds nothing.
                for (uint32_t j = 0; j < parameterCount; ++j)
                    if (!std::isfinite(grad[j])) return;
                for (uint32_t j = 0; j < parameterCount; ++j) sum[j] += grad[j];
            });
            // Rows are kMaxParameters apart whatever parameterCount is; the reader below uses the
            // same stride.
            float *out = blockSums.data() + size_t{block.block_id().x} * kMaxParameters;
            for (uint32_t j = 0; j < parameterCount; ++j) out[j] = sum[j];
        },
        uint3{kTrainingBlock, 1u, 1u});
    // Runs one thread per parameter, walking that parameter's column through the blocks. Were a
    // block 256 records long, 300 stored records would round up to 2 blocks. The sum is added to
    // the gradient already there, so Train clears it first.
    blockSumKernel = device.compile<1>([this](float scale) {
        const uint32_t j = dispatch_x();
        const uint32_t blocks = (records.Stored() + kTrainingBlock - 1u) / kTrainingBlock;
        float g = optimizer->Gradients().data()[j];
        for (uint32_t b = 0; b < blocks; ++b) g += blockSums.data()[size_t{b} * kMaxParameters + j] * scale;
        optimizer->Gradients().data()[j] = g;
    });
}

GaussianTrainingRecord GaussianGuidingEvaluator::Record(uint32_t slot) const noexcept {
    const auto w = [&](uint32_t i) { return records.Word(slot, i); };
    GaussianTrainingRecord r;
    r.pos = float3{w(0), w(1), w(2)};
    r.wi = float3{w(3), w(4), w(5)};
    r.radiance = w(6);
    r.distance = w(7);
    return r;
}

void GaussianGuidingEvaluator::StoreRecord(uint32_t slot, const GaussianTrainingRecord &r) const noexcept {
    const float w[kRecordWords] = {r.pos.x, r.pos.y, r.pos.z, r.wi.x, r.wi.y, r.wi.z, r.radiance, r.distance};
    for (uint32_t i = 0; i < kRecordWords; ++i) records.SetWord(slot, i, w[i]);
}

// ---- kernel hooks ----

void GaussianGuidingEvaluator::PrepareRecording(const DeviceResource *resource) {
    // Has to run before EvaluateSurface, which tests debugSlot and writes through aovs. Without a
    // "debug" AOV the slot is left default, and the debug output is skipped.
    deviceResource = resource;
    aovs = std::make_unique<AOVAccessor>(resource);
    debugSlot = aovs->HasAOV("debug") ? aovs->Find("debug") : AOVAccessor::Slot{};
}

// Starts the path's slot, which EvaluateSurface, RecordRadiance and InKernelFinalize later look
// up; the mixing probability is fixed here for the whole path.
void GaussianGuidingEvaluator::InKernelInitialize(uint32_t frameIndex, uint2 pixel, EvaluatorPathState &path) const {
    BeginGuidingPath(guidingPaths.Start(path), MixtureMixingProbability(frameIndex), pixel);
}

void GaussianGuidingEvaluator::EvaluateSurface(const DeviceResource *resource, const SurfaceClosure &closure,
                                               const ShaderGlobals &sg, const float3 &lightDirection,
                                               const float3 &outgoing, SamplerState &randomSampler,
                                               SamplerState &pathSampler, uint32_t bsdfId,
                                               SubsurfaceProfile &profile, SurfaceSample &sample,
                                               SurfaceEvaluation &evaluation, EvaluatorPathState &path) const {
    const bsdf::BSDF *b = BSDFOf(resource, bsdfId);
    // Without a BSDF, the sample, the evaluation and the path's record are left untouched.
    if (!b) return;
    GuidingPathState &state = guidingPaths.Of(path);
    const float3 p = sg.position;
    // Hands this hit's position to the record before Append adds a vertex for the current hit.
    state.record.Close(p);
    float alpha = state.mixingProbability;
    // Specular closures are sampled without guiding. With alpha 0 the mixture is not even built,
    // unless the debug view needs it.
    if (IsSpecularClosure(bsdfId, closure)) alpha = 0.0f;
    const bool debugHit = debugSlot && all(sg.depthRecord == uint4{0u});
    G3DMixture<4> mixture;
    if (alpha > 0.0f || debugHit) BuildMixture(parameters.data(), p, mixture);
    if (debugHit) {
        // The learned density of the camera ray, seen from its origin.
        construct_directional(mixture, p - sg.rayDirection * sg.hitDistance);
        const float v = pdf_directional(mixture, sg.rayDirection);
        aovs->OverwriteValue(debugSlot, state.pixelIndex, float3{v}, 1.0f);
    }
    // Must follow the debug block, which constructed the mixture for the camera's origin; sampling
    // needs it as seen from p.
    if (alpha > 0.0f) construct_directional(mixture, p);
    SampleMixture(*b, closure, sg, lightDirection, outgoing, randomSampler, pathSampler, profile, sample, evaluation,
                  alpha, GaussianGuide{mixture}, freshProfile);
    IncidentRadianceRecord<3> &record = state.record;
    record.Advance();
    if (Recordable(record, sample, profile)) record.Append(p, sample.wi);
    // A zero pdf ends the path; its weight would only spread NaN.
    if (sample.pdf > 0.0f) record.Weight((sample.diffuse_value + sample.glossy_value) / sample.pdf);
}

void GaussianGuidingEvaluator::RecordRadiance(const float3 &firstPart, const float3 &secondPart,
                                              EvaluatorPathState &path) const {
    guidingPaths.Of(path).record.Credit(firstPart, secondPart);
}

void GaussianGuidingEvaluator::InKernelFinalize(EvaluatorPathState &path) const {
    const GuidingPathState &state = guidingPaths.Of(path);
    const IncidentRadianceRecord<3> &record = state.record;
    // At most vertexCount entries are written, so kSlotsPerPath has to be no smaller than the
    // number of vertices a record can hold.
    float kept[TrainingRecordStore::kSlotsPerPath][TrainingRecordStore::kMaxWords];
    uint32_t n = 0;
    for (uint32_t i = 0; i < record.vertexCount; ++i) {
        const float v = record.TrainingRadiance(i);
        // Written as a negated >= so that a NaN radiance is dropped along with the values below
        // the minimum.
        if (!(v >= IncidentRadianceRecord<3>::kMinimumRadiance) || !Qualifies(record, i)) continue;
        const float3 &p = record.positions[i], &w = record.directions[i];
        const float words[kRecordWords] = {p.x, p.y, p.z, w.x, w.y, w.z, v, record.distances[i]};
        std::copy_n(words, kRecordWords, kept[n++]);
    }
    // Called even when no vertex was kept, with n = 0.
    records.Submit(state.pixelIndex, n, kept);
}

// ---- host hooks ----

void GaussianGuidingEvaluator::PreSampling(Stream &stream) {
    stream << records.Reset();
}

void GaussianGuidingEvaluator::Setup(uint32_t width, uint32_t height) { records.Setup(width * height); }

uint32_t GaussianGuidingEvaluator::CollectedCount(Stream &stream) const {
    stream << records.Collect();
    // Collect is only queued above; Total is read on the host once it has finished.
    stream.synchronize();
    const uint32_t count = records.Total();
    logger::message("training data collected:{}", count);
    return count;
}

// The order is fixed: clear the gradients, fill the block sums, add them scaled, then step. The
// dispatch covers the full record capacity because the stored count is read inside the kernel.
// Nothing is waited for here, so a caller that reads the parameters has to synchronize the stream
// first.
void GaussianGuidingEvaluator::Train(Stream &stream, float scale, float learningRate) {
    stream << optimizer->ZeroGrad() << trainingKernel().dispatch(maxTrainingRecords)
           << blockSumKernel(scale).dispatch(parameterCount) << optimizer->Step(learningRate);
}

} // namespace orvane
