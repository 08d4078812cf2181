/*
 * Guides sampling with four 3-D Gaussians whose centres and widths are polynomials of the shading
 * point, all read from one flat parameter array. BuildMixture decodes that array at a point, and
 * Loss scores the same parameters against a training record. PostSampling runs once the pass has
 * gathered its records: it trains, fetches the parameters for the log and, on some early passes,
 * has DecayFilm shrink the accumulated film.
 */
#include "Integrator/Internal/SurfaceEvaluator/PolynomialG3DEvaluator.h"

#include "Integrator/Internal/SurfaceEvaluator/GaussianTrainingLoss.h"
#include "Internal/Logger.h"
#include "Internal/MachineLearning/Polynomial.h"
#include "Internal/MachineLearning/Softmax.h"
#include "Internal/Records/DeviceResource.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <algorithm>

namespace orvane {

using namespace compute;

PG3DEvaluator::PG3DEvaluator(Device &device) : GaussianGuidingEvaluator{device, kParameterCount, false} {
    scaleFloatKernel = device.compile<1>([](float factor, BufferView<float> buffer) {
        const uint32_t i = dispatch_x();
        buffer[i] = buffer[i] * factor;
    });
    scaleFloat4Kernel = device.compile<1>([](float factor, BufferView<float4> buffer) {
        const uint32_t i = dispatch_x();
        buffer[i] = buffer[i] * factor;
    });
}

// Component g owns the 40 coefficients from 40 * g, in runs of ten for x, y, z and s, and the
// logit at 160 + g. For g = 2 the runs start at 80, 90, 100 and 110 and the logit is param[162].
void PG3DEvaluator::BuildMixture(const float *param, const float3 &p, G3DMixture<4> &mixture) const {
    for (uint32_t g = 0; g < 4; ++g) {
        mixture.gaussians[g].mu = float3{EvaluatePolynomial(param, 40 * g, p.x, p.y, p.z),
                                     EvaluatePolynomial(param, 40 * g + 10, p.x, p.y, p.z),
                                     EvaluatePolynomial(param, 40 * g + 20, p.x, p.y, p.z)};
        // Squaring makes the sign of s irrelevant, and the floor keeps sigma positive where the
        // polynomial crosses zero: s = 0.0005 gives 2.5e-7, raised to 1e-6.
        const float s = EvaluatePolynomial(param, 40 * g + 30, p.x, p.y, p.z);
        mixture.gaussians[g].sigma = std::max(s * s, 1e-6f);
        mixture.weights[g] = param[160 + g];
    }
    nn::softmax<4, 0, 4>(mixture.weights);
}

float PG3DEvaluator::Loss(const float *param, const GaussianTrainingRecord &record, float invCount,
                          float *grad) const {
    const float3 target = record.pos + record.wi * record.distance;
    const float pos[3] = {record.pos.x, record.pos.y, record.pos.z};
    const float t[3] = {target.x, target.y, target.z};
    return gaussian_training::PolynomialLoss<float>(param, pos, t, record.radiance, invCount, grad);
}

// Weights and AOVs must shrink by the same factor, or their quotient would change: 6 / 3 and 5.7 /
// 2.85 are both 2.
void PG3DEvaluator::DecayFilm(Stream &stream) const {
    const DeviceResource *resource = deviceResource;
    if (resource == nullptr || !resource->film.pixelWeights || !resource->film.aovBuffer) return;
    const size_t pixels = resource->film.pixelWeights->size();
    if (pixels > 0)
        stream << scaleFloatKernel(kDecay, resource->film.pixelWeights->view()).dispatch(static_cast<uint32_t>(pixels));
    const size_t total = resource->film.aovBuffer->size();
    for (const auto &[name, aov] : resource->film.aovs) {
        // The offset test must come before the subtraction below, which is unsigned and would
        // wrap.
        if (aov.isCryptomatte || aov.offset >= total) continue;
        // Each AOV by its own size, and never past the buffer's end.
        // The film's pixels, as one row, stand for the render size.
        const size_t own = static_cast<size_t>(aov.PixelCount(static_cast<uint32_t>(pixels), 1u));
        const size_t count = std::min(own, total - aov.offset);
        if (count == 0) continue;
        stream << scaleFloat4Kernel(kDecay, resource->film.aovBuffer->view(aov.offset, count))
                      .dispatch(static_cast<uint32_t>(count));
    }
}

void PG3DEvaluator::PostSampling(uint32_t frameIndex, Stream &stream) {
    CollectedCount(stream);
    Train(stream, 1.0f, kLearningRate);
    float p[kParameterCount];
    // The copy is queued after training, so it fetches the updated values; p may be read only
    // after synchronize().
    stream << Parameters().copy_to(p);
    if (DecaysFilm(frameIndex)) DecayFilm(stream);
    stream.synchronize();
    logger::message("========================");
    // Normalises the host copy for the log only; the trained logits stay raw.
    nn::softmax<4>(p + 160);
    for (uint32_t g = 0; g < 4; ++g) {
        // The mixture as seen from a fixed probe point.
        const float mx = EvaluatePolynomial(p, 40 * g, -1.0f, 0.0f, 0.0f);
        const float my = EvaluatePolynomial(p, 40 * g + 10, -1.0f, 0.0f, 0.0f);
        const float mz = EvaluatePolynomial(p, 40 * g + 20, -1.0f, 0.0f, 0.0f);
        const float s = EvaluatePolynomial(p, 40 * g + 30, -1.0f, 0.0f, 0.0f);
        logger::message("g3d {}: {:.2f}, {:.2f}, {:.2f}, {:.2f}, {:.2f}", g, mx, my, mz, s * s, p[160 + g]);
    }
    logger::message("========================");
}

} // namespace orvane
