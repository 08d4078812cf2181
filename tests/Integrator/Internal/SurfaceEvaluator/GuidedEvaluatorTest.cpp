// The guided evaluator: its grid lookup (outside points included), the
// schedules, the specular bypass, the path record's invariants, the
// one-sample mixture at a hit, the counting of every record, the hand-derived
// training gradient against central differences, and a training run on
// records drawn from a known lobe.

#include "Integrator/Internal/SurfaceEvaluator/GuidedEvaluator.h"

#include "Integrator/Internal/BSDF/BSDFFactory.h"
#include "Integrator/Internal/IntegratorTestSupport.h"
#include "Integrator/Internal/SurfaceEvaluator/GuidedSampling.h"
#include "Integrator/Internal/SurfaceEvaluator/GuidedTrainingLoss.h"
#include "Internal/MachineLearning/LobeDecoding.h"
#include "Internal/MachineLearning/Softmax.h"
#include "Internal/Utility/Distributions/ExponentialMixture.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Support/LogCapture.h"
#include "Internal/Utility/Distributions/NASG.h"
#include "Support/StatisticReport.h"
#include "Support/TestSeeds.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace orvane {
namespace {

using compute::float2;
using compute::float3;

// Each axis has 8 cells, found by rounding 7 times the coordinate, and the index is x + 8y + 64z.
// The centre gives 3.5, rounded to 4, so 4 + 32 + 256 = 292. On x, 0.07 gives 0.49 and stays in
// cell 0, while 0.072 gives 0.504 and moves to cell 1. Outside points clamp per axis, and NaN goes
// to cell 0.
TEST(GuidedEvaluatorGrid, CoordToIndexRoundsEachAxisAndClampsOutsidePoints) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float3 p;
        uint32_t cell;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, 0u},         {{1.0f, 1.0f, 1.0f}, 511u},     {{0.5f, 0.5f, 0.5f}, 292u},
        {{0.07f, 0.0f, 0.0f}, 0u},        {{0.072f, 0.0f, 0.0f}, 1u},     {{0.0f, 0.93f, 0.0f}, 56u},
        {{-0.5f, 2.0f, 0.5f}, 312u},      {{nan, nan, nan}, 0u},          {{inf, -inf, 1e30f}, 7u + 448u},
    };
    for (const Case &c : cases) EXPECT_EQ(GuidedEvaluator::CoordToIndex(c.p), c.cell) << c.p.x << " " << c.p.y;
}

TEST(GuidedEvaluatorSchedules, MixingProbabilityLearningRateAndSizes) {
    // The share rises by 0.005 per frame after frame 64: frame 164 gives 100 * 0.005 = 0.5, and
    // the cap of 0.75 is reached at frame 214.
    const std::pair<uint32_t, float> mixing[] = {{0, 0.0f},     {64, 0.0f},    {65, 0.005f},
                                                 {164, 0.5f},   {214, 0.75f},  {5000, 0.75f}};
    for (const auto &[frame, p] : mixing) EXPECT_NEAR(GridMixingProbability(frame), p, 1e-6f) << frame;
    // The rate falls in a straight line from 0.05 to 0.01 over 1000 passes and then stays there.
    // Pass 500 is halfway, at 0.03.
    const std::pair<uint32_t, float> rates[] = {{1, 0.04996f}, {500, 0.03f}, {1000, 0.01f}, {40000, 0.01f}};
    for (const auto &[pass, lr] : rates) EXPECT_NEAR(GuidedEvaluator::LearningRate(pass), lr, 1e-6f) << pass;
    // The extra parentheses keep the macro from splitting its argument at the template's commas.
    // The expected size equals 3 * 2^3 + 64 * 8^3 = 24 + 32768.
    EXPECT_EQ((DifferentiableIndirection<3, 3, 64>::BufferSize(2, 8)), 32792u);
    EXPECT_EQ((DifferentiableIndirection<3, 3, 64>::BufferSize(0, 0)), 0u);
}

TEST(GuidedEvaluatorSchedules, SpecularClosuresBypassGuiding) {
    struct Case {
        uint32_t bsdfId;
        float roughness;
        bool specular;
    };
    // For id 0 the roughness decides, and 0.0001 itself still counts as guidable. The other ids
    // tried are specular at whatever roughness they are given, even 1.
    for (const Case c : {Case{0, 0.5f, false}, Case{0, 0.0001f, false}, Case{0, 0.00009f, true},
                         Case{0, 0.0f, true}, Case{1, 0.5f, true}, Case{7, 1.0f, true}}) {
        SurfaceClosure closure{};
        closure.specularRoughness = c.roughness;
        EXPECT_EQ(IsSpecularClosure(c.bsdfId, closure), c.specular) << c.bsdfId << " " << c.roughness;
    }
}

// Walks the record by hand through the order a path uses: close the last segment, advance, credit
// light, append the new vertex. creditCount trails vertexCount, so light met at a vertex reaches
// the vertices before it and not the vertex itself.
TEST(IncidentRadianceRecord, CreditsOnlyEarlierVerticesAndCapsTheirRadiance) {
    IncidentRadianceRecord<3> r;
    const float3 up{0.0f, 1.0f, 0.0f};
    // Hit 1 appends vertex 0: light found there is not credited to it.
    r.Advance();
    r.Append(float3{0.0f}, up);
    EXPECT_EQ(r.vertexCount, 1u);
    EXPECT_EQ(r.creditCount, 0u);
    r.Credit(float3{5.0f}, float3{0.0f});
    EXPECT_EQ(r.radiance[0].x, 0.0f);
    r.Weight(float3{0.5f});
    // Hit 2 closes vertex 0's segment and credits it from now on.
    r.Close(float3{0.0f, 2.0f, 0.0f});
    // The segment length comes from the two hit points: from the origin to (0, 2, 0) is 2.
    EXPECT_EQ(r.distances[0], 2.0f);
    r.Advance();
    EXPECT_EQ(r.creditCount, 1u);
    // One bright channel is enough to reach the limit, and the training value comes out as 200, so
    // a single very bright path can't dominate a pass.
    r.Credit(float3{300.0f, 5.0f, 5.0f}, float3{300.0f, 5.0f, 5.0f});
    EXPECT_EQ(r.TrainingRadiance(0), 200.0f);
    // Hits that append nothing never lift creditCount above vertexCount.
    for (int i = 0; i < 3; ++i) r.Advance();
    EXPECT_EQ(r.creditCount, r.vertexCount);
    // Appending raises vertexCount at once, while creditCount follows only at the next Advance.
    // That is why the counts read 3 and 2 after the third vertex and 3 and 3 one step later.
    r.Append(float3{1.0f}, up);
    r.Advance();
    r.Append(float3{2.0f}, up);
    EXPECT_EQ(r.vertexCount, 3u);
    EXPECT_EQ(r.creditCount, 2u);
    r.Advance();
    EXPECT_EQ(r.creditCount, 3u);
    // Too little light, or a non-finite credit, makes no record.
    IncidentRadianceRecord<3> dim;
    dim.Append(float3{0.0f}, up);
    dim.Advance();
    dim.Credit(float3{0.005f, 0.009f, 0.0f}, float3{0.0f});
    EXPECT_LT(dim.TrainingRadiance(0), IncidentRadianceRecord<3>::kMinimumRadiance);
    // The earlier credit was finite, yet the result is exactly 0 and not NaN, so one bad credit
    // voids the vertex's record and can't reach the training.
    dim.Credit(float3{std::numeric_limits<float>::quiet_NaN()}, float3{0.0f});
    EXPECT_EQ(dim.TrainingRadiance(0), 0.0f);
}

// A standard-surface hit, as the uniform evaluator's test builds it.
class GuidedHit : public ::testing::Test {
protected:
    GuidedHit() {
        resource.shading.bsdfs = std::make_shared<Polymorphic<bsdf::BSDF>>();
        resource.shading.bsdfs->emplace(bsdf::CreateBSDF(BSDF_STANDARD_SURFACE));
        // The evaluator maps positions into the unit cube with these bounds. The hit at (0.1,
        // -0.2, 0.3) becomes (0.55, 0.4, 0.65), which rounds to cell 4 + 3 * 8 + 5 * 64 = 348.
        resource.geometry.sceneLower = float3{-1.0f};
        resource.geometry.sceneUpper = float3{1.0f};
        sg.position = float3{0.1f, -0.2f, 0.3f};
        sg.normal = sg.geometricNormal = float3{0.0f, 0.0f, 1.0f};
        sg.tangent = float3{1.0f, 0.0f, 0.0f};
        // The opposite of wo, and to be changed together with it.
        sg.rayDirection = float3{0.0f, -0.6f, -0.8f};
        closure.weight = 1.0f;
        closure.normal = sg.normal;
        closure.baseColor = float3{0.8f, 0.5f, 0.2f};
        closure.specularBaseSubsurface = float3{1.0f, 1.0f, 0.0f};
        closure.specularColor = float3{1.0f, 1.0f, 1.0f};
        closure.specularRoughness = 0.4f;
        closure.specularIOR = 1.5f;
        closure.solid = true;
        (*resource.shading.bsdfs)[0]->TransformClosure(&sg, &closure);
    }
    const bsdf::BSDF &B() const { return *(*resource.shading.bsdfs)[0]; }

    compute::Device &device = test::IntegratorTestDevice();
    DeviceResource resource;
    ShaderGlobals sg;
    SurfaceClosure closure;
    const float3 wo{0.0f, 0.6f, 0.8f};
    const float3 light{0.3f, 0.0f, 0.953939f};
};

// Replays each draw to learn which strategy was taken, then checks the returned pdf against a
// mixture of the BSDF's density and the cell's. The share of guided draws is checked as well.
TEST_F(GuidedHit, ReturnedPdfMixesBothDensitiesWhicheverStrategyDrewIt) {
    EvaluatorPathState guidePath;
    GuidedEvaluator evaluator{device};
    evaluator.PrepareRecording(&resource);
    // The box is 2 wide on each axis, so subtracting its lower corner and halving gives the unit
    // cube coordinates CoordToIndex expects.
    const uint32_t cell = GuidedEvaluator::CoordToIndex((sg.position - resource.geometry.sceneLower) / 2.0f);
    struct Case {
        uint32_t frame;
        float alpha;
    };
    // Collects the deviation and its bound from each of the three frames, and reports the worst
    // once the loop is done.
    test::WorstBound guidedCount;
    for (const Case c : {Case{10, 0.0f}, Case{164, 0.5f}, Case{400, 0.75f}}) {
        int guided = 0;
        const int n = 4000;
        for (int k = 0; k < n; ++k) {
            // Each draw is a path of its own, opened here and closed by InKernelFinalize at the
            // end of the round.
            evaluator.InKernelInitialize(c.frame, compute::uint2{0u}, guidePath);
            // The two samplers take neighbouring seeds, 2k + 1 and 2k + 2, so no seed is used
            // twice across the draws.
            SamplerState lcg{LCGGenerator{test::ShiftedSeed(2u * k + 1u), {}}},
                path{LCGGenerator{test::ShiftedSeed(2u * k + 2u), {}}};
            // The same draws replayed: the strategy choice comes first.
            SamplerState lcgCopy = lcg, pathCopy = path;
            const bool guidedBranch = lcgCopy.get1D() < c.alpha;
            SubsurfaceProfile profile;
            SurfaceSample sample;
            SurfaceEvaluation evaluation;
            evaluator.EvaluateSurface(&resource, closure, sg, light, wo, lcg, path, 0u, profile, sample, evaluation,
                                      guidePath);
            SubsurfaceProfile none;
            const float guidePdf = evaluator.CellDensity(cell, sample.wi);
            if (guidedBranch) {
                ++guided;
                const float bsdfPdf = B().EvaluateClosure(&closure, sample.wi, wo, none, &sg).pdf;
                ASSERT_NEAR(sample.pdf, (1 - c.alpha) * bsdfPdf + c.alpha * guidePdf, 1e-4f * (1 + sample.pdf));
                // A guided direction comes from a smooth density, so marking it as delta would
                // wrongly exclude it from the weighing against light samples.
                EXPECT_FALSE(sample.delta);
            } else {
                const SurfaceSample s = B().SampleClosure(pathCopy, lcgCopy, wo, &closure, &sg, none, false);
                // Confirms that the replay is in step with the evaluator. If the copies had taken
                // a different number of draws, the pdf comparison below would be about another
                // direction.
                ASSERT_EQ(s.wi.x, sample.wi.x) << k;
                // A failed BSDF draw (a reflection below the surface) has no
                // direction to mix a density for: it stays failed.
                const float expected = s.pdf > 0.0f ? (1 - c.alpha) * s.pdf + c.alpha * guidePdf : 0.0f;
                ASSERT_NEAR(sample.pdf, expected, 1e-4f * (1 + sample.pdf));
            }
            // The light sample is weighed with the same mixed density.
            const float lightBsdf = B().EvaluateClosure(&closure, light, wo, none, &sg).pdf;
            ASSERT_NEAR(evaluation.pdf, (1 - c.alpha) * lightBsdf + c.alpha * evaluator.CellDensity(cell, light),
                        1e-4f * (1 + evaluation.pdf));
            evaluator.InKernelFinalize(guidePath);
        }
        // The bound is four standard deviations of a fair coin plus one, the widest a yes-or-no
        // count can have: for 4000 draws 4 * 31.6 + 1, about 127. At alpha 0.5 the count must lie
        // within 127 of 2000.
        EXPECT_NEAR(guided, c.alpha * n, 4.0 * std::sqrt(n * 0.25) + 1) << c.frame;
        guidedCount.Add(std::abs(guided - c.alpha * n), 4.0 * std::sqrt(n * 0.25) + 1);
    }
    guidedCount.Report("guided_draws");
}

// Five lit hits of one path with the given samplers; the number of records
// it claimed.
uint32_t LitPath(const GuidedEvaluator &evaluator, const DeviceResource &resource, const SurfaceClosure &closure,
                 const ShaderGlobals &sg, const float3 &light, const float3 &wo, SamplerState lcg,
                 SamplerState path) {
    // Takes the count before and after, so it works from any starting value, including one close
    // to the capacity. The samplers come by value, so equal seeds repeat the same path.
    const uint32_t before = evaluator.RecordCount();
    EvaluatorPathState guidePath;
    // At frame 300 the guide has its full share of 0.75.
    evaluator.InKernelInitialize(300, compute::uint2{0u}, guidePath);
    // Five hits are more than the three vertices a path can record, so the limit is really put to
    // the test.
    for (int hit = 0; hit < 5; ++hit) {
        SubsurfaceProfile profile;
        SurfaceSample sample;
        SurfaceEvaluation evaluation;
        evaluator.EvaluateSurface(&resource, closure, sg, light, wo, lcg, path, 0u, profile, sample, evaluation,
                                  guidePath);
        // Light is handed over after every hit, so the vertices recorded before it have something
        // to be credited with.
        evaluator.RecordRadiance(float3{1.0f}, float3{0.5f}, guidePath);
    }
    // The path has to be finalised before the count is read, or records claimed at its end would
    // be missed.
    evaluator.InKernelFinalize(guidePath);
    return evaluator.RecordCount() - before;
}

TEST_F(GuidedHit, PathsRecordAtMostThreeVerticesAndCountEveryRecord) {
    GuidedEvaluator evaluator{device};
    evaluator.PrepareRecording(&resource);
    evaluator.Setup(1, 1); // the paths of these hits are pixel 0's
    compute::Stream stream = device.create_stream();
    evaluator.PreSampling(stream);
    // A path whose first three vertices all carry light home.
    uint32_t seed = 7u, claimed = 0u;
    // Tries seeds 7, 9, 11 and so on, two apart because each path also uses seed + 1. The count is
    // reset each time so that a try starts from an empty pass.
    for (; seed < 400u && claimed < 3u; seed += 2u) {
        evaluator.SetRecordCount(0);
        claimed = LitPath(evaluator, resource, closure, sg, light, wo, SamplerState{LCGGenerator{seed, {}}},
                          SamplerState{LCGGenerator{seed + 1u, {}}});
        ASSERT_LE(claimed, 3u);
    }
    // Fails here if no seed below 400 gave a full path, as the checks below replay the one that
    // was found.
    ASSERT_EQ(claimed, 3u);
    // The loop adds 2 once more after the successful try, so this steps back to its seed: if 9
    // succeeded, the loop ended with 11.
    seed -= 2u;
    // Every record of the pass counts, past the capacity too; the pass's
    // staged records are collected after it.
    const uint32_t max = GuidedEvaluator::maxTrainingRecords;
    // Only one slot is left, so of the three records one fits and two are past the capacity. The
    // counter still moves on by three, from max - 1 to max + 2.
    evaluator.SetRecordCount(max - 1);
    EXPECT_EQ(LitPath(evaluator, resource, closure, sg, light, wo, SamplerState{LCGGenerator{seed, {}}},
                      SamplerState{LCGGenerator{seed + 1u, {}}}),
              3u);
    EXPECT_EQ(evaluator.RecordCount(), max + 2);
    test::LogCapture log;
    evaluator.PostSampling(300, stream);
    EXPECT_NE(log.Text().find("training data collected:" + std::to_string(max + 2)), std::string::npos);
    for (uint32_t i = 0; i < 3; ++i) {
        const TrainingRecord r = evaluator.Record(i);
        // Records hold positions in the unit cube, not in the scene: (0.1 + 1) / 2 = 0.55 and (0.3
        // + 1) / 2 = 0.65.
        EXPECT_NEAR(r.pos.x, 0.55f, 1e-6f);
        EXPECT_NEAR(r.pos.z, 0.65f, 1e-6f);
        EXPECT_GE(r.radiance, 0.01f);
        EXPECT_LE(r.radiance, 200.0f);
    }
}

// Checks all 64 parameters of a cell in double precision, with a new direction and a radiance
// rising from 0.5 to 3.8 in each of the twelve trials.
TEST(GuidedTraining, GradientMatchesCentralDifferences) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> uni(-1.5, 1.5);
    for (int trial = 0; trial < 12; ++trial) {
        double param[64], grad[64];
        for (double &p : param) p = uni(rng);
        double v[3] = {uni(rng), uni(rng), uni(rng)};
        const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (double &c : v) c /= len;
        const double r = 0.5 + 0.3 * trial;
        guided_training::GuidedLoss<double>(param, v, r, grad);
        for (int j = 0; j < 64; ++j) {
            // A fixed step is enough, as the parameters stay within 1.5 of zero. Both copies are
            // made afresh for each parameter, so only one entry differs between them.
            const double h = 1e-6;
            double plus[64], minus[64];
            std::copy(param, param + 64, plus);
            std::copy(param, param + 64, minus);
            plus[j] += h;
            minus[j] -= h;
            const double fd = (guided_training::GuidedLoss<double>(plus, v, r, nullptr) -
                               guided_training::GuidedLoss<double>(minus, v, r, nullptr)) /
                              (2 * h);
            EXPECT_NEAR(grad[j], fd, 1e-5 * (1.0 + std::abs(fd))) << "trial " << trial << " parameter " << j;
        }
    }
}

TEST(GuidedTraining, LossIsTheEvaluationDensitysNegativeLog) {
    // Away from the edges the training density is the one the hits sample.
    float cell[64];
    std::mt19937 rng(4);
    std::uniform_real_distribution<float> uni(-1.0f, 1.0f);
    for (float &p : cell) p = uni(rng);
    MixtureModel<NASG, 8> mixture;
    float copy[64];
    // softmax works in place, and the loss below needs the raw values, so the decoding uses a
    // copy. Only entries 56 to 63, the lobe weights, are normalised.
    std::copy(cell, cell + 64, copy);
    nn::softmax<56, 64>(copy);
    for (uint32_t k = 0; k < 8; ++k) {
        // Each lobe reads seven consecutive values and one weight from the tail: lobe 3 reads from
        // entry 21 and takes its weight from entry 59.
        DecodeNASG(mixture.lobes[k], copy, 7 * k);
        mixture.weights[k] = copy[56 + k];
    }
    double sum = 0.0;
    for (float p : cell) sum += p;
    for (int k = 0; k < 20; ++k) {
        const float3 w = compute::normalize(float3{uni(rng), uni(rng), uni(rng)});
        const float v[3] = {w.x, w.y, w.z};
        const float loss = guided_training::GuidedLoss<float>(cell, v, 2.0f, nullptr);
        // Two terms: minus radiance 2 times the log of the density, with 1e-5 added to keep a
        // density of 0 finite, and a small penalty on the sum of the raw parameters. The sum has
        // to be taken before the softmax.
        const double expected = -2.0 * std::log(1e-5 + mixture.pdf(w)) + 1e-5 * sum;
        EXPECT_NEAR(loss, expected, 1e-4 * (1 + std::abs(expected))) << k;
    }
}

// Draws directions from one known lobe, trains a single cell on them and expects both a lower loss
// and a higher density along that lobe, with the neighbouring cell left alone.
TEST(GuidedTraining, TrainingOnRecordsOfAKnownLobeLowersTheLoss) {
    compute::Device &device = test::IntegratorTestDevice();
    GuidedEvaluator evaluator{device};
    compute::Stream stream = device.create_stream();
    const float raw[7] = {0.8f, 0.3f, -0.6f, 0.2f, 0.9f, std::log(6.0f), std::log(1.5f)};
    NASG truth;
    DecodeNASG(truth, raw, 0);
    const float3 pos{0.5f, 0.5f, 0.5f};
    const uint32_t cell = GuidedEvaluator::CoordToIndex(pos);
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> uni(0.0f, 1.0f);
    const uint32_t n = 3000;
    std::vector<float3> directions(n);
    for (float3 &d : directions) d = truth.sample(float2{uni(rng), uni(rng)});
    // Reads the evaluator's parameters on every call, so the same lambda measures before and after
    // training. The cell at the centre is 292, and its 64 values start at 292 * 64 = 18688.
    const auto meanLoss = [&] {
        double sum = 0.0;
        const float *p = evaluator.Parameters().data() + size_t{cell} * 64;
        for (const float3 &d : directions) {
            const float v[3] = {d.x, d.y, d.z};
            sum += guided_training::GuidedLoss<float>(p, v, 1.0f, nullptr);
        }
        return sum / n;
    };
    const double before = meanLoss();
    const float densityBefore = evaluator.CellDensity(cell, truth.onb.normal);
    for (int pass = 0; pass < 150; ++pass) {
        // The steps of a pass in order: open it, store records by index, set their count, train
        // and wait. The cell counters and gradients are read on the host afterwards, so they must
        // not be checked before synchronize.
        evaluator.PreSampling(stream);
        for (uint32_t i = 0; i < n; ++i) evaluator.StoreRecord(i, TrainingRecord{pos, directions[i], 1.0f});
        evaluator.SetRecordCount(n);
        // A constant rate, not the falling schedule, so the outcome doesn't depend on pass
        // numbers.
        evaluator.Train(stream, 0.05f);
        stream.synchronize();
        // A record whose gradient is not finite (its direction on a lobe's
        // axis, where the unclamped training density divides 0 by 0) adds
        // nothing.
        ASSERT_LE(evaluator.CellSampleCount().read(cell), n);
        // At most one record in a hundred may drop out: of 3000 at least 2970 have to count.
        ASSERT_GE(evaluator.CellSampleCount().read(cell), n - n / 100);
    }
    const double after = meanLoss();
    // An absolute drop, since the loss may be negative. With radiance 1, a drop of 0.5 means that
    // the typical density rose by a factor of about 1.6.
    EXPECT_LT(after, before - 0.5) << before << " -> " << after;
    EXPECT_GT(evaluator.CellDensity(cell, truth.onb.normal), 2.0f * densityBefore);
    // Cells without records were not trained: their gradients stayed 0.
    EXPECT_EQ(evaluator.CellSampleCount().read(cell + 1), 0u);
    EXPECT_EQ(evaluator.Optimizer().Gradients()[size_t{cell + 1} * 64], 0.0f);
}

} // namespace
} // namespace orvane
