/*
 * Supplies the parameter layout, loss and record filter that specialise the Gaussian guiding base
 * class, and drives its training after a sample pass. BuildMixture decodes the same parameter
 * array that Loss differentiates, so their layouts have to agree. PostSampling collects the
 * records that passed Qualifies, queues one training step and logs the resulting mixture.
 */
#include "Integrator/Internal/SurfaceEvaluator/FocalGuidingEvaluator.h"

#include "Integrator/Internal/SurfaceEvaluator/GaussianTrainingLoss.h"
#include "Internal/Logger.h"
#include "Internal/MachineLearning/Softmax.h"

#include <orvane/compute/Stream.h>

#include <algorithm>

namespace orvane {

using namespace compute;

FocalGuidingEvaluator::FocalGuidingEvaluator(Device &device)
    : GaussianGuidingEvaluator{device, kParameterCount, true} {}

void FocalGuidingEvaluator::BuildMixture(const float *param, const float3 &, G3DMixture<4> &mixture) const {
    for (uint32_t g = 0; g < 4; ++g) {
        mixture.gaussians[g].mu = float3{param[4 * g], param[4 * g + 1], param[4 * g + 2]};
        // Squaring lets training move s freely through negative values: s = -0.5 gives 0.25, and s
        // = 0 gives the floor 1e-6.
        mixture.gaussians[g].sigma = std::max(param[4 * g + 3] * param[4 * g + 3], 1e-6f);
        mixture.weights[g] = param[16 + g];
    }
    // Turns the logits into positive weights that sum to 1.
    nn::softmax<4, 0, 4>(mixture.weights);
}

float FocalGuidingEvaluator::Loss(const float *param, const GaussianTrainingRecord &record, float invCount,
                                  float *grad) const {
    const float pos[3] = {record.pos.x, record.pos.y, record.pos.z};
    const float wi[3] = {record.wi.x, record.wi.y, record.wi.z};
    return gaussian_training::FocalLoss<float>(param, pos, wi, record.radiance, invCount, grad);
}

bool FocalGuidingEvaluator::CrossesFocalPlane(const float3 &position, const float3 &direction,
                                              float distance) noexcept {
    // Distance along the direction to y = 0.5; a level direction gives a
    // non-finite t, which fails both tests.
    const float t = (0.5f - position.y) / direction.y;
    // From y = 0 with direction.y = 0.5, t is 1, which passes for a distance of 2 but not for 0.8;
    // pointing away from the plane makes t negative and fails.
    return t > 0.2f && t < distance;
}

bool FocalGuidingEvaluator::Qualifies(const IncidentRadianceRecord<3> &record, uint32_t i) const {
    return CrossesFocalPlane(record.positions[i], record.directions[i], record.distances[i]);
}

void FocalGuidingEvaluator::PostSampling(uint32_t, Stream &stream) {
    // Comes first because it gathers the pass's records, which Train then reads.
    CollectedCount(stream);
    Train(stream, kGradientScale, kLearningRate);
    float p[kParameterCount];
    stream << Parameters().copy_to(p);
    // Training and the copy are only queued until here; p must not be read earlier.
    stream.synchronize();
    logger::message("========================");
    // Applied to the host copy for the log; the stored parameters remain logits.
    nn::softmax<4>(p + 16);
    for (uint32_t g = 0; g < 4; ++g)
        logger::message("g3d {}: {:.2f}, {:.2f}, {:.2f}, {:.2f}, {:.2f}", g, p[4 * g], p[4 * g + 1], p[4 * g + 2],
                        p[4 * g + 3] * p[4 * g + 3], p[16 + g]);
    logger::message("========================");
}

} // namespace orvane
