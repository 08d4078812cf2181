#include "Integrator/Internal/SurfaceEvaluator/GaussianGuidingEvaluator.h"

#include "Integrator/Internal/SurfaceEvaluator/GuidedSampling.h"
#include "Internal/ImageKernels/SharedKernels.h"
#include "Internal/Logger.h"
#include "Internal/Utility/Distributions/Gaussian3DDirectional.h"

#include <orvane/compute/CommandList.h>
#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace orvane {

using namespace compute;

namespace {

constexpr uint32_t kRecordWords = 8u;

// One 1-D draw picks the component, three 2-D draws the point.
struct GaussianGuide {
    const G3DMixture<4> &mixture;
    float Pdf(const float3 &w) const noexcept { return pdf_directional(mixture, w); }
    void Draw(SamplerState &sampler, float3 &direction, float &pdf) const noexcept {
        sample_directional(mixture, sampler, direction, pdf);
    }
};

} // namespace

GaussianGuidingEvaluator::GaussianGuidingEvaluator(Device &device, uint32_t count, bool freshProfileForGuided)
    : parameterCount{count}, freshProfile{freshProfileForGuided} {
    trainingRecords = device.create_buffer<float>(size_t{kRecordWords} * maxTrainingRecords);
    recordCount = device.create_buffer<uint32_t>(1);
    parameters = device.create_buffer<float>(parameterCount);
    recordCount.write(0, 0u);
    std::fill_n(trainingRecords.data(), trainingRecords.size(), 0.0f);
    // The seed is fixed so that two renders of one scene learn alike.
    std::minstd_rand generator{20260101u};
    std::vector<float> initial(parameterCount);
    for (float &v : initial) v = static_cast<float>(generator() & 1023u) / 1240.0f;
    Stream stream = device.create_stream();
    stream << parameters.copy_from(initial.data());
    optimizer = std::make_unique<AdamOptimizer>(parameters, &device, false);
    stream << optimizer->Initialize();
    stream.synchronize();
    CompileTraining(device);
}

GaussianGuidingEvaluator::~GaussianGuidingEvaluator() {
    optimizer.reset(); // it views the parameters
}

void GaussianGuidingEvaluator::CompileTraining(Device &device) {
    // Every record adds to the same few parameters: a block sums its
    // threads' gradients first and adds them once, instead of one atomic
    // addition per record and parameter on the same addresses.
    trainingKernel = device.compile_block<1>(
        [this](BlockContext &block, float scale) {
            const uint32_t n = recordCount.read(0);
            const uint32_t end = std::min(n, maxTrainingRecords);
            if (block.block_id().x * block.block_size().x >= end) return;
            // Records past the capacity still count: every stored one weighs
            // 1 / (all records of the pass).
            const float invCount = 1.0f / static_cast<float>(n);
            float sum[kMaxParameters] = {};
            bool any = false;
            block.for_each_thread([&](uint3) {
                const uint32_t t = dispatch_x();
                if (t >= end) return;
                float grad[kMaxParameters];
                Loss(parameters.data(), Record(t), invCount, grad);
                // One bad record must not poison the parameters for the rest
                // of the render: it adds nothing.
                for (uint32_t j = 0; j < parameterCount; ++j)
                    if (!std::isfinite(grad[j])) return;
                for (uint32_t j = 0; j < parameterCount; ++j) sum[j] += grad[j];
                any = true;
            });
            if (!any) return;
            for (uint32_t j = 0; j < parameterCount; ++j) optimizer->InKernelAccumulateGradient(j, sum[j] * scale);
        },
        uint3{256u, 1u, 1u});
}

GaussianTrainingRecord GaussianGuidingEvaluator::Record(uint32_t slot) const noexcept {
    const float *w = trainingRecords.data();
    const size_t n = maxTrainingRecords;
    GaussianTrainingRecord r;
    r.pos = float3{w[slot], w[n + slot], w[2 * n + slot]};
    r.wi = float3{w[3 * n + slot], w[4 * n + slot], w[5 * n + slot]};
    r.radiance = w[6 * n + slot];
    r.distance = w[7 * n + slot];
    return r;
}

void GaussianGuidingEvaluator::StoreRecord(uint32_t slot, const GaussianTrainingRecord &r) const noexcept {
    float *w = trainingRecords.data();
    const size_t n = maxTrainingRecords;
    w[slot] = r.pos.x;
    w[n + slot] = r.pos.y;
    w[2 * n + slot] = r.pos.z;
    w[3 * n + slot] = r.wi.x;
    w[4 * n + slot] = r.wi.y;
    w[5 * n + slot] = r.wi.z;
    w[6 * n + slot] = r.radiance;
    w[7 * n + slot] = r.distance;
}

// ---- kernel hooks ----

void GaussianGuidingEvaluator::PrepareRecording(const DeviceResource *resource) {
    deviceResource = resource;
    aovs = std::make_unique<AOVAccessor>(resource);
    debugSlot = aovs->HasAOV("debug") ? aovs->Find("debug") : AOVAccessor::Slot{};
}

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
    if (!b) return;
    GuidingPathState &state = guidingPaths.Of(path);
    const float3 p = sg.position;
    state.record.Close(p);
    float alpha = state.mixingProbability;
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
    const IncidentRadianceRecord<3> &record = guidingPaths.Of(path).record;
    for (uint32_t i = 0; i < record.vertexCount; ++i) {
        const float v = record.TrainingRadiance(i);
        if (!(v >= IncidentRadianceRecord<3>::kMinimumRadiance) || !Qualifies(record, i)) continue;
        // Slots past the capacity are counted and not written.
        const uint32_t slot = recordCount.atomic(0).fetch_add(1u);
        if (slot < maxTrainingRecords)
            StoreRecord(slot, GaussianTrainingRecord{record.positions[i], record.directions[i], v,
                                                     record.distances[i]});
    }
}

// ---- host hooks ----

void GaussianGuidingEvaluator::PreSampling(Stream &stream) {
    CommandList list;
    list << SharedKernels::Manager()->ZeroOut(recordCount);
    stream << list.commit();
}

uint32_t GaussianGuidingEvaluator::CollectedCount(Stream &stream) const {
    uint32_t count = 0;
    stream << recordCount.copy_to(&count);
    stream.synchronize();
    logger::message("training data collected:{}", count);
    return count;
}

void GaussianGuidingEvaluator::Train(Stream &stream, float scale, float learningRate) {
    stream << optimizer->ZeroGrad() << trainingKernel(scale).dispatch(maxTrainingRecords)
           << optimizer->Step(learningRate);
}

} // namespace orvane
