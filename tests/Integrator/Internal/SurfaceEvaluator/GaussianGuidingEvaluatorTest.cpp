// The focal and polynomial G3D evaluators: their hand-derived training
// gradients against central differences, their losses against the mixture
// densities the hits use, training runs on records drawn from a known
// Gaussian, the focal plane test, the one-sample mixture at a hit, the film
// decay and the pass's log lines.

#include "Integrator/Internal/SurfaceEvaluator/FocalGuidingEvaluator.h"
#include "Integrator/Internal/SurfaceEvaluator/PolynomialG3DEvaluator.h"

#include "Integrator/Internal/BSDF/BSDFFactory.h"
#include "Integrator/Internal/IntegratorTestSupport.h"
#include "Integrator/Internal/SurfaceEvaluator/GaussianTrainingLoss.h"
#include "Integrator/Internal/SurfaceEvaluator/GuidedSampling.h"
#include "Internal/Records/DeviceResource.h"
#include "Internal/Support/LogCapture.h"
#include "Internal/Utility/Distributions/Gaussian3DDirectional.h"
#include "Support/PathBudget.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace orvane {
namespace {

using compute::float2;
using compute::float3;
using compute::float4;

using LossFn = std::function<double(const double *param, double *grad)>;

// Calls the loss once with a gradient buffer and then twice per parameter with a null one, so a
// loss passed here must accept null and return its value alone. Each entry of the hand-derived
// gradient is compared with (loss(p + h) - loss(p - h)) / 2h while the other parameters stay
// fixed.
void ExpectGradientMatches(int count, const std::vector<double> &param, const LossFn &loss, const char *name) {
    std::vector<double> grad(count);
    loss(param.data(), grad.data());
    for (int j = 0; j < count; ++j) {
        std::vector<double> plus = param, minus = param;
        // The step grows with the parameter so that it isn't lost in rounding: 1e-6 for magnitudes
        // up to 1, 2e-6 for a parameter of 2.
        const double h = 1e-6 * std::max(1.0, std::abs(param[j]));
        plus[j] += h;
        minus[j] -= h;
        const double fd = (loss(plus.data(), nullptr) - loss(minus.data(), nullptr)) / (2 * h);
        // The tolerance is absolute near zero and relative for large slopes: 2e-5 at a slope of 0,
        // about 2e-3 at a slope of 100.
        EXPECT_NEAR(grad[j], fd, 2e-5 * (1.0 + std::abs(fd))) << name << " parameter " << j;
    }
}

// Everything runs in double, because a step of 1e-6 would drown in the rounding of a float loss.
// The generator's fixed seed makes the eight trials the same on each run.
TEST(GaussianTraining, GradientsMatchCentralDifferences) {
    std::mt19937 rng(8);
    std::uniform_real_distribution<double> uni(-1.0, 1.0);
    for (int trial = 0; trial < 8; ++trial) {
        // Focal: centres near the viewpoint's surroundings, widths 0.2 to 1.
        std::vector<double> focal(20);
        // Gaussian g takes entries 4g to 4g + 3, a centre and then a width, and one further entry
        // at 16 + g. For g = 2 these are entries 8 to 11 and 18.
        for (int g = 0; g < 4; ++g) {
            for (int a = 0; a < 3; ++a) focal[4 * g + a] = 1.5 * uni(rng);
            focal[4 * g + 3] = 0.6 + 0.35 * uni(rng);
            focal[16 + g] = 2.0 * uni(rng);
        }
        const double pos[3] = {0.3 * uni(rng), 0.3 * uni(rng), 0.3 * uni(rng)};
        double wi[3] = {uni(rng), uni(rng), uni(rng)};
        const double len = std::sqrt(wi[0] * wi[0] + wi[1] * wi[1] + wi[2] * wi[2]);
        // The focal loss is given a direction, so the random vector is scaled to unit length
        // first.
        for (double &c : wi) c /= len;
        ExpectGradientMatches(20, focal, [&](const double *p, double *g) {
            return gaussian_training::FocalLoss<double>(p, pos, wi, 1.7, 0.01, g);
        }, "focal");

        std::vector<double> poly(164);
        for (double &p : poly) p = 0.3 * uni(rng);
        // Overwrites one entry in each block of 40 (30, 70, 110 and 150) with a value from 0.5 to
        // 0.9. The remaining entries keep their draw from -0.3 to 0.3.
        for (int g = 0; g < 4; ++g) poly[40 * g + 30] = 0.7 + 0.2 * uni(rng); // s away from 0
        // The polynomial loss takes a point in space where the focal loss takes a direction. The
        // point stays within 0.4 of the vertex on each axis.
        const double target[3] = {pos[0] + 0.4 * uni(rng), pos[1] + 0.4 * uni(rng), pos[2] + 0.4 * uni(rng)};
        ExpectGradientMatches(164, poly, [&](const double *p, double *g) {
            return gaussian_training::PolynomialLoss<double>(p, pos, target, 2.3, 0.01, g);
        }, "polynomial");
    }
}

// Ties training to rendering: each loss must equal minus radiance times scale times the log of the
// density that the mixture built at the same vertex reports. If the two drifted apart, training
// would optimise a density that the hits don't sample.
TEST(GaussianTraining, LossesAreTheNegativeLogsOfTheHitsMixtures) {
    compute::Device &device = test::IntegratorTestDevice();
    FocalGuidingEvaluator focal{device};
    PG3DEvaluator poly{device};
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> uni(-1.0f, 1.0f);
    for (int k = 0; k < 20; ++k) {
        GaussianTrainingRecord r;
        r.pos = float3{uni(rng), uni(rng), uni(rng)} * 0.5f;
        r.wi = compute::normalize(float3{uni(rng), uni(rng), uni(rng)});
        r.radiance = 3.0f;
        r.distance = 0.3f + 0.2f * uni(rng);
        G3DMixture<4> m;
        focal.BuildMixture(focal.Parameters().data(), r.pos, m);
        // The focal density is one over directions seen from the vertex, so the mixture has to be
        // made directional about r.pos before pdf_directional is asked.
        construct_directional(m, r.pos);
        // The factor is radiance 3 times scale 0.5, so 1.5. The 1e-5 inside the log bounds the
        // loss: a density of 0 gives 1.5 * 11.51, about 17.3, and not infinity.
        const double focalExpected = -3.0 * 0.5 * std::log(1e-5 + pdf_directional(m, r.wi));
        EXPECT_NEAR(focal.Loss(focal.Parameters().data(), r, 0.5f, nullptr), focalExpected,
                    1e-4 * (1 + std::abs(focalExpected)));
        poly.BuildMixture(poly.Parameters().data(), r.pos, m);
        // The polynomial density is taken at the point the light came from, rebuilt as position
        // plus direction times distance. No directional step is needed for it.
        const double density = m.pdf(r.pos + r.wi * r.distance);
        // The expected value has no floor inside its log here, so vanishing densities, whose log
        // would run off towards infinity, are left out of the comparison.
        if (density > 1e-30) {
            const double polyExpected = -3.0 * 0.5 * std::log(density);
            EXPECT_NEAR(poly.Loss(poly.Parameters().data(), r, 0.5f, nullptr), polyExpected,
                        1e-4 * (1 + std::abs(polyExpected)));
        }
    }
}

// Records of vertices around the origin whose light comes from points drawn
// from N(centre, 0.25^2).
std::vector<GaussianTrainingRecord> RecordsToward(const float3 &centre, uint32_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> uni(-1.0f, 1.0f);
    std::normal_distribution<float> normal(0.0f, 0.25f);
    std::vector<GaussianTrainingRecord> records(n);
    for (GaussianTrainingRecord &r : records) {
        // Vertices fill a flat slab: x and z within 0.5 of the origin, y within 0.1. Braced
        // initialisers are evaluated left to right, so a seed gives the same records everywhere
        // the distributions agree.
        r.pos = float3{uni(rng), uni(rng) * 0.2f, uni(rng)} * 0.5f;
        const float3 target = centre + float3{normal(rng), normal(rng), normal(rng)};
        // Distance and direction describe the same target, so that pos + wi * distance leads back
        // to it. The division needs a target apart from the vertex, which a centre far above the
        // slab provides.
        r.distance = compute::length(target - r.pos);
        r.wi = (target - r.pos) / r.distance;
        r.radiance = 1.0f;
    }
    return records;
}

// Passes a null gradient and a scale of 1, so the parameters are only read. An empty list would
// divide 0 by 0 and give NaN.
double MeanLoss(const GaussianGuidingEvaluator &e, const std::vector<GaussianTrainingRecord> &records) {
    double sum = 0.0;
    for (const GaussianTrainingRecord &r : records) sum += e.Loss(e.Parameters().data(), r, 1.0f, nullptr);
    return sum / static_cast<double>(records.size());
}

// Runs the whole training step on both evaluators with the same 2000 records and compares the mean
// loss before and after, so it covers the optimiser as well as the gradients.
TEST(GaussianTraining, TrainingOnRecordsOfAKnownGaussianLowersTheLoss) {
    compute::Device &device = test::IntegratorTestDevice();
    compute::Stream stream = device.create_stream();
    struct Case {
        const char *name;
        // A factory and not an instance, so each evaluator is built inside the loop with its
        // initial parameters. The lambdas hold the device by reference and must not outlive this
        // test.
        std::function<std::unique_ptr<GaussianGuidingEvaluator>()> make;
        float scale, rate;
        int passes;
    };
    const Case cases[] = {
        {"focal", [&] { return std::make_unique<FocalGuidingEvaluator>(device); },
         FocalGuidingEvaluator::kGradientScale, FocalGuidingEvaluator::kLearningRate, 300},
        {"polynomial", [&] { return std::make_unique<PG3DEvaluator>(device); }, 1.0f, PG3DEvaluator::kLearningRate,
         300},
    };
    const std::vector<GaussianTrainingRecord> records = RecordsToward(float3{0.2f, 1.5f, -0.3f}, 2000, 6);
    for (const Case &c : cases) {
        std::unique_ptr<GaussianGuidingEvaluator> e = c.make();
        const double before = MeanLoss(*e, records);
        for (int pass = 0; pass < c.passes; ++pass) {
            // A pass keeps a fixed order: PreSampling opens it, the records are stored, their
            // count is set, Train runs and the stream is synchronised. StoreRecord is handed its
            // index, so the count is set separately. Without the wait, the next pass could
            // overwrite records that queued work still reads.
            e->PreSampling(stream);
            for (uint32_t i = 0; i < records.size(); ++i) e->StoreRecord(i, records[i]);
            e->SetRecordCount(static_cast<uint32_t>(records.size()));
            e->Train(stream, c.scale, c.rate);
            stream.synchronize();
        }
        const double after = MeanLoss(*e, records);
        // The loss is a negative log density and can be below zero, hence the absolute value. A
        // start of 2 must fall below 1.6, and a start of -1 below -1.2.
        EXPECT_LT(after, before - 0.2 * std::abs(before)) << c.name << ": " << before << " -> " << after;
        // One NaN or infinite parameter would spread through later passes, so every parameter is
        // checked, not just the mean.
        for (uint32_t j = 0; j < e->ParameterCount(); ++j) ASSERT_TRUE(std::isfinite(e->Parameters().read(j)));
    }
}

TEST(FocalGuiding, OnlySegmentsCrossingThePlaneBeyondTheMarginMakeRecords) {
    struct Case {
        float3 position, direction;
        float distance;
        bool record;
    };
    // The cases fit a plane at y = 0.5, met at t = (0.5 - y) / direction.y. From y = 1.5 with a
    // slope of -0.6 that is t = 1.67, short of the hit at 3, so a record is made. The margin lies
    // somewhere between the rejected 0.1 and the accepted 0.5.
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 2.0f, true},    // t = 0.5
        {{0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.4f, false},   // the hit comes first
        {{0.0f, 0.4f, 0.0f}, {0.0f, 1.0f, 0.0f}, 2.0f, false},   // t = 0.1, too near
        {{0.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 2.0f, false},  // away from the plane
        {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 2.0f, false},   // level: never
        {{0.0f, 1.5f, 0.0f}, {0.0f, -0.6f, 0.8f}, 3.0f, true},   // from above
    };
    for (const Case &c : cases)
        EXPECT_EQ(FocalGuidingEvaluator::CrossesFocalPlane(c.position, c.direction, c.distance), c.record)
            << c.position.y << " " << c.direction.y << " " << c.distance;
}

TEST(GaussianGuiding, SchedulesOfMixingAndFilmDecay) {
    // Guiding has no share up to frame 64, then gains 0.01 per frame: frame 100 gives 36 * 0.01 =
    // 0.36. The cap of 0.75 is reached at frame 139 and held.
    const std::pair<uint32_t, float> mixing[] = {{0, 0.0f}, {64, 0.0f}, {65, 0.01f}, {100, 0.36f}, {139, 0.75f},
                                                 {900, 0.75f}};
    for (const auto &[frame, p] : mixing) EXPECT_NEAR(MixtureMixingProbability(frame), p, 1e-6f) << frame;
    int decays = 0;
    // Sixteen decays in 1000 frames, at the end of each block of 16 up to frame 255. Frame 271
    // would be the next in that rhythm, so its rejection below shows that the decays stop.
    for (uint32_t f = 0; f < 1000; ++f) decays += PG3DEvaluator::DecaysFilm(f) ? 1 : 0;
    EXPECT_EQ(decays, 16);
    for (uint32_t f : {15u, 31u, 255u}) EXPECT_TRUE(PG3DEvaluator::DecaysFilm(f)) << f;
    for (uint32_t f : {0u, 14u, 16u, 256u, 271u}) EXPECT_FALSE(PG3DEvaluator::DecaysFilm(f)) << f;
}

TEST(GaussianGuiding, FilmDecayScalesEachAOVByItsOwnSizeAndSkipsCryptomatte) {
    compute::Device &device = test::IntegratorTestDevice();
    test::AOVLayout layout(4, 3);
    layout.Register("beauty");
    layout.Register("small", 2, 2);
    // Cryptomatte channels hold object ids and coverage, not light, and scaling an id would turn
    // it into another one. This AOV sits between two ordinary ones to test that it is skipped
    // without losing the offset of the next.
    layout.Register("crypto00").isCryptomatte = true;
    layout.Register("last");
    DeviceResource *resource = layout.Finish();
    // Each channel gets its own value, so a check on x or w also shows that the channels weren't
    // mixed up.
    for (size_t i = 0; i < layout.elements; ++i) resource->film.aovBuffer->write(i, float4{2.0f, 4.0f, 6.0f, 8.0f});
    for (size_t i = 0; i < 12; ++i) resource->film.pixelWeights->write(i, 10.0f);
    PG3DEvaluator evaluator{device};
    // DecayFilm takes only a stream, so the film it works on has to be handed over here first.
    evaluator.PrepareRecording(resource);
    compute::Stream stream = device.create_stream();
    evaluator.DecayFilm(stream);
    stream.synchronize();
    // Weights and colours shrink by the same 0.95, so their ratio, the displayed pixel, is
    // unchanged: 8 / 10 and 7.6 / 9.5 are both 0.8.
    for (size_t i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(layout.Weight(i), 9.5f);
    for (const char *name : {"beauty", "last"})
        for (size_t i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(layout.At(name, i).w, 7.6f) << name << i;
    for (size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(layout.At("small", i).x, 1.9f) << i;
    // The small AOV's own four elements only: the next AOV starts right after.
    for (size_t i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(layout.At("crypto00", i).x, 2.0f) << i;
}

// One standard-surface hit shared by the tests below. The test framework builds a new fixture for
// each test, so changes to the resource don't carry over.
class GaussianHit : public ::testing::Test {
protected:
    GaussianHit() {
        resource.shading.bsdfs = std::make_shared<Polymorphic<bsdf::BSDF>>();
        resource.shading.bsdfs->emplace(bsdf::CreateBSDF(BSDF_STANDARD_SURFACE));
        sg.position = float3{0.1f, -0.2f, 0.3f};
        sg.normal = sg.geometricNormal = float3{0.0f, 0.0f, 1.0f};
        sg.tangent = float3{1.0f, 0.0f, 0.0f};
        // The exact opposite of wo. The two must be changed together, or the hit would be seen
        // from one direction and evaluated for another.
        sg.rayDirection = float3{0.0f, -0.6f, -0.8f};
        // All closure fields have to be set before TransformClosure at the end of the constructor,
        // which works on the filled closure.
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
    compute::Device &device = test::IntegratorTestDevice();
    DeviceResource resource;
    ShaderGlobals sg;
    SurfaceClosure closure;
    const float3 wo{0.0f, 0.6f, 0.8f};
    // Unit length: 0.3 squared is 0.09, and 0.953939 is the square root of the remaining 0.91.
    const float3 light{0.3f, 0.0f, 0.953939f};
};

// The returned pdf must not depend on which strategy drew the direction. The test replays the
// random draws to learn the strategy, then works out the mixed density itself from the BSDF and a
// mixture built apart from the evaluator.
TEST_F(GaussianHit, ReturnedPdfMixesBothDensitiesWhicheverStrategyDrewIt) {
    EvaluatorPathState guidePath;
    FocalGuidingEvaluator focal{device};
    PG3DEvaluator poly{device};
    const bsdf::BSDF &b = *(*resource.shading.bsdfs)[0];
    for (GaussianGuidingEvaluator *e : {static_cast<GaussianGuidingEvaluator *>(&focal),
                                        static_cast<GaussianGuidingEvaluator *>(&poly)}) {
        e->PrepareRecording(&resource);
        G3DMixture<4> m;
        e->BuildMixture(e->Parameters().data(), sg.position, m);
        construct_directional(m, sg.position);
        // Frames chosen for the three stretches of the schedule: before guiding, on the ramp and
        // at the cap.
        for (const auto &[frame, alpha] : {std::pair{20u, 0.0f}, std::pair{100u, 0.36f}, std::pair{500u, 0.75f}}) {
            for (int k = 0; k < 2000; ++k) {
                e->InKernelInitialize(frame, compute::uint2{0u}, guidePath);
                SamplerState lcg{LCGGenerator{2u * k + 5u, {}}}, path{LCGGenerator{2u * k + 6u, {}}};
                // Copied before EvaluateSurface draws from the originals, so that the same numbers
                // can be drawn again below.
                SamplerState lcgCopy = lcg, pathCopy = path;
                // Relies on the strategy choice being the first number taken from lcg. Another
                // draw placed before it in the evaluator would make this replay pick the wrong
                // branch. At alpha 0 no draw is below the threshold.
                const bool guidedBranch = lcgCopy.get1D() < alpha;
                SubsurfaceProfile profile;
                SurfaceSample sample;
                SurfaceEvaluation evaluation;
                e->EvaluateSurface(&resource, closure, sg, light, wo, lcg, path, 0u, profile, sample, evaluation,
                                   guidePath);
                SubsurfaceProfile none;
                // A guided draw needs the BSDF's density at the returned direction. Otherwise the
                // BSDF's own sampling is repeated with the copies, lcgCopy having already spent
                // the strategy draw. With alpha 0.36, a BSDF pdf of 0.5 and a guide pdf of 0.2,
                // the result is 0.32 + 0.072 = 0.392.
                const float bsdfPdf =
                    guidedBranch ? b.EvaluateClosure(&closure, sample.wi, wo, none, &sg).pdf
                                 : b.SampleClosure(pathCopy, lcgCopy, wo, &closure, &sg, none, false).pdf;
                // A failed BSDF draw (a reflection below the surface) has no
                // direction to mix a density for: it stays failed.
                const float expected = guidedBranch || bsdfPdf > 0.0f
                                           ? (1 - alpha) * bsdfPdf + alpha * pdf_directional(m, sample.wi)
                                           : 0.0f;
                ASSERT_NEAR(sample.pdf, expected, 1e-4f * (1 + sample.pdf));
                // Over what BSDF sampling alone gives the direction, for the
                // clamps (1 without the guide's share).
                if (sample.pdf > 0.0f && bsdfPdf > 0.0f) {
                    ASSERT_NEAR(sample.densityRatio, sample.pdf / bsdfPdf, 1e-4f * sample.densityRatio);
                }
                // The light direction has to be weighed with the same mixture, since multiple
                // importance sampling only sums to one if both techniques use the density that
                // really draws the directions.
                const float lightBsdf = b.EvaluateClosure(&closure, light, wo, none, &sg).pdf;
                ASSERT_NEAR(evaluation.pdf, (1 - alpha) * lightBsdf + alpha * pdf_directional(m, light),
                            1e-4f * (1 + evaluation.pdf));
                e->InKernelFinalize(guidePath);
            }
        }
    }
}

// The focal guide's one-sample mixture estimates what BSDF sampling alone
// estimates, whatever the scale of the scene: a hit's sample weight
// (value / pdf) averages to the same reflected fraction with the guide at
// its full share as without it. At scene scale 1 the guide's lobes are broad
// and close; at 500 (a scene in millimetres, as the sample box is) the same
// parameters make lobes of a fraction of a unit seen from hundreds of units,
// whose densities are sharp peaks. Five standard errors of the difference,
// which the hit counts keep below 1 % (a loss of 1 % shows); the guided
// estimate, which spends three quarters of its draws on the peaks, gets four
// times the hits. Fewer under the sanitizers (PathBudget.h).
TEST_F(GaussianHit, FocalSampleWeightsAverageToWhatBSDFSamplingGivesAtAnyScale) {
    const int hits = test::DividedSamples(500000);
    for (const float scale : {1.0f, 500.0f}) {
        SCOPED_TRACE(scale);
        // Built anew for each scale and never trained, so both scales see the same initial
        // parameters.
        FocalGuidingEvaluator focal{device};
        focal.PrepareRecording(&resource);
        // The initial parameters lie in [0, 0.825]: lobes around the cube's
        // corner, all above a hit below them.
        ShaderGlobals at = sg;
        at.position = float3{0.4f, 0.4f, -0.5f} * scale;
        // Results leave through references because a fatal assertion needs a function returning
        // void. Such a failure leaves only the lambda, with mean and variance still 0, and the
        // checks after it then fail too.
        const auto average = [&](uint32_t frame, int count, double &mean, double &variance) {
            EvaluatorPathState path;
            double sum = 0.0, squares = 0.0;
            for (int k = 0; k < count; ++k) {
                focal.InKernelInitialize(frame, compute::uint2{0u}, path);
                SamplerState lcg{LCGGenerator{LCGGenerator::Seed(compute::uint2{uint32_t(k), 7u}, frame), {}}};
                SamplerState pcg{PCG32Generator{PCG32Generator::Seed(compute::uint2{uint32_t(k), 3u}, frame), {}}};
                SubsurfaceProfile profile;
                SurfaceSample sample;
                SurfaceEvaluation evaluation;
                focal.EvaluateSurface(&resource, closure, at, light, wo, lcg, pcg, 0u, profile, sample, evaluation,
                                      path);
                // A failed draw counts as a weight of 0 and stays in the average. Dropping it
                // would raise the mean, and differently for the two strategies.
                double w = 0.0;
                if (sample.pdf > 0.0f) {
                    const float3 v = (sample.diffuse_value + sample.glossy_value) / sample.pdf;
                    w = (double(v.x) + v.y + v.z) / 3.0;
                }
                ASSERT_TRUE(std::isfinite(w)) << k;
                sum += w;
                squares += w * w;
            }
            mean = sum / count;
            // This is the variance of the mean, not of a single weight: the spread of the weights
            // divided by their count.
            variance = (squares / count - mean * mean) / count;
        };
        double bsdfMean = 0.0, bsdfVariance = 0.0, guidedMean = 0.0, guidedVariance = 0.0;
        average(20u, hits, bsdfMean, bsdfVariance);          // before guiding starts
        average(500u, 4 * hits, guidedMean, guidedVariance); // the guide's full share, 0.75
        // The two runs use different frames in their seeds and are treated as independent, so
        // their variances add.
        const double error = std::sqrt(bsdfVariance + guidedVariance);
        // Keeps the comparison from passing on two averages that are both close to nothing.
        ASSERT_GT(bsdfMean, 0.1);
        // The 1 % bound holds for the full hit count only. With a divisor of 4 the standard error
        // would double.
        if (test::PathDivisor() == 1) {
            EXPECT_LT(5.0 * error / bsdfMean, 0.01);
        }
        EXPECT_NEAR(guidedMean, bsdfMean, 5.0 * error) << "relative " << guidedMean / bsdfMean - 1.0;
    }
}

TEST(GaussianGuiding, PassesLogTheirCountAndComponents) {
    compute::Device &device = test::IntegratorTestDevice();
    compute::Stream stream = device.create_stream();
    FocalGuidingEvaluator focal{device};
    PG3DEvaluator poly{device};
    for (GaussianGuidingEvaluator *e : {static_cast<GaussianGuidingEvaluator *>(&focal),
                                        static_cast<GaussianGuidingEvaluator *>(&poly)}) {
        e->PreSampling(stream);
        // Only the count is set and no record is stored, so the log has to report the claimed
        // number and not the number kept.
        e->SetRecordCount(200000); // more than the store holds: all of it is counted
        // A new capture in each round, so the second evaluator can't pass on lines logged by the
        // first.
        test::LogCapture log;
        e->PostSampling(3, stream);
        const std::string text = log.Text();
        const std::string rule(24, '=');
        const size_t count = text.find("training data collected:200000");
        const size_t first = text.find(rule);
        // Searching from both ends finds the opening and the closing rule. A single rule of 24
        // signs would give the same position twice and fail the order check below.
        const size_t last = text.rfind(rule);
        ASSERT_NE(count, std::string::npos);
        ASSERT_NE(first, std::string::npos);
        EXPECT_LT(count, first);
        EXPECT_LT(first, last);
        for (int g = 0; g < 4; ++g) {
            const size_t line = text.find("g3d " + std::to_string(g) + ": ");
            ASSERT_NE(line, std::string::npos) << g;
            EXPECT_GT(line, first);
            EXPECT_LT(line, last);
        }
        for (uint32_t j = 0; j < e->ParameterCount(); ++j) ASSERT_TRUE(std::isfinite(e->Parameters().read(j)));
    }
}

} // namespace
} // namespace orvane
