#include "Integrator/Internal/SubsurfaceWalker/GuidedSubsurfaceWalker.h"

#include "Integrator/Internal/Kernels/Hit/TracingUtility.h"
#include "Integrator/Internal/RayTracer/RayTracer.h"
#include "Internal/ImageKernels/SharedKernels.h"
#include "Internal/Logger.h"
#include "Internal/MachineLearning/Polynomial.h"
#include "Internal/MachineLearning/Sigmoid.h"
#include "Internal/Utility/Distributions/Gaussian3D.h"
#include "Internal/Utility/Distributions/SG.h"
#include "Internal/Utility/ShadingMath.h"
#include "Internal/Utility/Warp.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Kernel.h>
#include <orvane/compute/Stream.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace orvane {

using namespace compute;

namespace {

constexpr uint32_t kSteps = 256;
constexpr uint32_t kProbeMask = 2u;
constexpr float kInvFourPi = 0.07957747f;
// The walk's fixed target distribution.
constexpr float3 kTargetCentre{0.0f, 0.5f, 0.0f};
constexpr float3 kTargetNormal{0.0f, 1.0f, 0.0f};
constexpr float kTargetSigma = 0.08f;
// Where the logged mean is evaluated.
constexpr float3 kLoggedEntry{0.0f, 0.0f, -0.5f};

// The unit direction from `from` to `to`, or `fallback` when they (nearly)
// coincide and the difference has no direction a float can normalize.
float3 DirectionTo(const float3 &to, const float3 &from, const float3 &fallback) {
    const float3 d = to - from;
    return dot(d, d) >= std::numeric_limits<float>::min() ? normalize(d) : fallback;
}

std::string Text(const float3 &v) {
    // Appended piece by piece: g++ 12 misreads a chain of + that starts at
    // a literal as writing past its string.
    std::string text = "(";
    text.append(std::to_string(v.x)).append(", ").append(std::to_string(v.y)).append(", ");
    text.append(std::to_string(v.z)).append(")");
    return text;
}

} // namespace

GuidedSubsurfaceWalker::GuidedSubsurfaceWalker(Device &device)
    : parameters{device.create_buffer<float>(kParameters)},
      optimizer{std::make_unique<AdamOptimizer>(parameters, &device, true)} {}

GuidedSubsurfaceWalker::~GuidedSubsurfaceWalker() {
    // The optimizer keeps a view of the parameters: it goes first.
    optimizer.reset();
}

void GuidedSubsurfaceWalker::PreSampling(uint32_t frameIndex, Stream *stream) {
    if (stream == nullptr) return;
    if (frameIndex == 0u) *stream << SharedKernels::Manager()->ZeroOut(parameters) << optimizer->Initialize();
    *stream << optimizer->ZeroGrad();
}

void GuidedSubsurfaceWalker::PostSampling(uint32_t, Stream *stream) {
    if (stream != nullptr) *stream << optimizer->Step(kLearningRate);
}

void GuidedSubsurfaceWalker::InKernelInitialize(WalkerPathState &path) const {
    walkPaths.Start(path);
    if (!in_dispatch() || !logger::default_logger().should_log(spdlog::level::debug)) return;
    const uint3 id = dispatch_id(), size = dispatch_size();
    if (id.x == size.x / 2u && id.y == size.y / 2u && parameters.size() >= kParameters) {
        const float *model = parameters.data();
        const float3 mean{EvaluatePolynomial(kLoggedEntry, model, 0u),
                          EvaluatePolynomial(kLoggedEntry, model, kPolynomialTerms),
                          EvaluatePolynomial(kLoggedEntry, model, 2u * kPolynomialTerms)};
        logger::debug("{}->{}", Text(kLoggedEntry), Text(mean));
    }
}

void GuidedSubsurfaceWalker::RecordRadiance(const float3 &radiance, WalkerPathState &path) const {
    WalkPath &r = walkPaths.Of(path);
    if (r.walked) r.radiance = reduce_max(radiance);
    r.walked = false;
}

float GuidedSubsurfaceWalker::Loss(const float (&c)[kParameters], const float3 &entry, const float3 &x, float L,
                                   float (&gradient)[kParameters]) noexcept {
    float basis[kPolynomialTerms];
    PolynomialBasis(entry, basis);
    float3 mu{0.0f};
    float z = 0.0f;
    for (uint32_t k = 0; k < kPolynomialTerms; ++k) {
        mu.x += c[k] * basis[k];
        mu.y += c[kPolynomialTerms + k] * basis[k];
        mu.z += c[2u * kPolynomialTerms + k] * basis[k];
        z += c[3u * kPolynomialTerms + k] * basis[k];
    }
    const float s = nn::sigmoid(z);
    const float3 d = x - mu;
    const float d2 = dot(d, d), s2 = s * s;
    // -L log N = L (|x - mu|^2 / (2 s^2) + 1.5 log(2 pi s^2)).
    const float loss = L * (d2 / (2.0f * s2) + 1.5f * std::log(two_pi * s2));
    const float3 dMu = -L * d / s2;
    const float dZ = L * (3.0f / s - d2 / (s2 * s)) * s * (1.0f - s);
    for (uint32_t k = 0; k < kPolynomialTerms; ++k) {
        gradient[k] = dMu.x * basis[k];
        gradient[kPolynomialTerms + k] = dMu.y * basis[k];
        gradient[2u * kPolynomialTerms + k] = dMu.z * basis[k];
        gradient[3u * kPolynomialTerms + k] = dZ * basis[k];
    }
    return loss;
}

void GuidedSubsurfaceWalker::InKernelFinalize(WalkerPathState &path) const {
    const WalkPath &r = walkPaths.Of(path);
    if (!(r.radiance > 1.0f) || parameters.size() < kParameters) return;
    float model[kParameters];
    std::copy_n(parameters.data(), kParameters, model);
    float gradient[kParameters];
    Loss(model, r.entry, r.training, r.radiance, gradient);
    for (uint32_t i = 0; i < kParameters; ++i)
        if (std::isfinite(gradient[i])) optimizer->InKernelAccumulateGradient(i, gradient[i]);
}

CommittedHit GuidedSubsurfaceWalker::Walk(const float *time, const SubsurfaceWalkContext &context,
                                          SamplerState &sampler, SubsurfaceProfile &profile, float3 &position,
                                          float3 &direction, const float3 &pathWeight, float3 &throughput,
                                          float3 &, WalkerPathState &path) const {
    WalkPath &record = walkPaths.Of(path);
    CommittedHit result{miss_instance, miss_instance, float2{0.0f, 0.0f}, HitType::miss, 0.0f};

    // The target: a point of the fixed Gaussian's plane.
    Gaussian3D g;
    g.mu = kTargetCentre;
    g.sigma = kTargetSigma;
    g.construct_pos(kTargetCentre, kTargetNormal);
    const float2 ua = sampler.get2D(), ub = sampler.get2D();
    // The first in-plane offset takes the second pair, the other the first.
    const float3 target = g.sample_pos(ub, ua);

    record.entry = position;
    const float3 sigma = profile.sigma_t;
    for (uint32_t step = 0; step < kSteps; ++step) {
        // On the target there is no direction towards it (normalizing a zero
        // vector made the NaN rays that reached the ray queries): the flight
        // is then steered neither way.
        const float3 v = DirectionTo(target, position, float3{0.0f});
        const float w = 0.5f * dot(v, direction) + 0.5f;
        const float k = lerp(1.1f, 0.9f, w);
        const float3 steered{std::pow(sigma.x, k), std::pow(sigma.y, k), std::pow(sigma.z, k)};
        float3 p{0.0f};
        const int channel = SelectSubsurfaceChannel(pathWeight * throughput, sampler.get1D(), p);
        float t = -std::log(1.0f - sampler.get1D()) / steered[channel];
        Ray ray = make_ray(position, direction, 0.0f, t);
        result = time != nullptr
                     ? context.rayTracer->TraceTemporal(context.resource, ray, kNoSkip, kNoSkip, kProbeMask, *time)
                     : context.rayTracer->Trace(context.resource, ray, kNoSkip, kNoSkip, kProbeMask);
        if (!result.miss()) {
            t = result.committed_ray_t;
            const float3 Tr = exp(-sigma * t);
            const float q = dot(p, exp(-steered * t));
            throughput = throughput * (q > 0.0f ? Tr / q : float3{0.0f});
            record.training = position + direction * t;
            break;
        }
        // A scattering event: the albedo, the physical flight density over
        // the steered one.
        throughput = throughput * (profile.albedo * sigma * exp(-sigma * t)) / dot(p, steered * exp(-steered * t));
        position = position + direction * t;

        const float r = length(target - position);
        const float m = std::exp(-2.0f * r) / (1.0f + std::exp(-2.0f * r));
        SG lobe;
        // On the target the lobe is uniform (kappa 0): any unit axis will do.
        lobe.axis = DirectionTo(target, position, direction);
        lobe.kappa = lerp(0.0f, 4.0f, 1.0f - std::exp(-r));
        const float u3 = sampler.get1D();
        float3 wi = lobe.sample(sampler.get2D());
        if (u3 > m) wi = kernel_math::UniformSampleSphere(sampler.get2D());
        const float pdf = lerp(kInvFourPi, lobe.pdf(wi), m);
        throughput = throughput * (kernel_math::hg_pdf(direction, wi, profile.anisotropy) / pdf);
        direction = wi;
    }
    record.walked = true;
    return result;
}

} // namespace orvane
