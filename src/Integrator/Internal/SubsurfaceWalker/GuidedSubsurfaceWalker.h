#pragma once
// The guided subsurface walk (render setting "SubsurfaceWalker" "Guided"):
// free flights and scattering directions are steered toward a target point
// drawn for each walk, and the throughput carries the ratio of the physical
// densities to the steered ones, so that the estimate stays that of the
// uniform walk.
//
// Per step, with v the unit direction toward the target and w = (1 + v . d)
// / 2 for the current direction d: distances are drawn from the chosen
// channel's exponential of the steered extinction sigma^k, k = 1.1 moving
// away from the target, 0.9 toward it; scattering directions from a mixture
// of a von Mises-Fisher lobe toward the target (weight
// e^(-2 r) / (1 + e^(-2 r)), sharpness 4 (1 - e^(-r)), r the distance to
// it) and the uniform sphere; the albedo is applied at every scattering
// event, as in the uniform walk. Every walk may take 256 steps, its probe
// rays end at the drawn distance and any hit ends it; it records no
// next-event estimate. The target is drawn from a fixed Gaussian (centre
// (0, 0.5, 0), deviation 0.08) in the plane y = 0.5.
//
// Beside the walk the walker learns a model of 40 floats: four full
// quadratics of the entry position giving the mean (three) and, through a
// sigmoid, the deviation of a 3-D Gaussian, trained with Adam (learning rate
// 1e-4, one step per frame) on -L log N(exit point), L the largest component
// of the radiance recorded after the walk, when L > 1. Gradients come from
// the closed form of that loss; a non-finite component is skipped. The walk
// does not read the model; one thread per dispatch logs its mean at
// (0, 0, -0.5) at debug level ("{}->{}"). The walk's entry and exit and the
// radiance recorded after it are the path's (its walker slot); the model
// stays as it is through a pass, so the end of the path reads it from the
// parameters.

#include "Integrator/Internal/SubsurfaceWalker/SubsurfaceWalker.h"
#include "Internal/MachineLearning/AdamOptimizer.h"

#include <orvane/compute/Buffer.h>

#include <memory>

namespace orvane {

class GuidedSubsurfaceWalker : public SubsurfaceWalker {
public:
    static constexpr uint32_t kParameters = 40;
    static constexpr uint32_t kPolynomialTerms = 10;
    static constexpr float kLearningRate = 1e-4f;

    explicit GuidedSubsurfaceWalker(compute::Device &device);
    ~GuidedSubsurfaceWalker() override;

    // Frame 0 clears the model and the optimizer's moments; every frame
    // clears the gradients. PostSampling takes one Adam step.
    void PreSampling(uint32_t frameIndex, compute::Stream *stream) override;
    void PostSampling(uint32_t frameIndex, compute::Stream *stream) override;

    void InKernelInitialize(WalkerPathState &path) const override;
    void InKernelFinalize(WalkerPathState &path) const override;
    void RecordRadiance(const compute::float3 &radiance, WalkerPathState &path) const override;

    // The loss -L log N(x; mu(theta), sigma(theta)) of the model at entry
    // position `entry`, and its gradient over the 40 parameters.
    static float Loss(const float (&parameters)[kParameters], const compute::float3 &entry,
                      const compute::float3 &x, float L, float (&gradient)[kParameters]) noexcept;

    const compute::Buffer<float> &Parameters() const noexcept { return parameters; }
    const AdamOptimizer &Optimizer() const noexcept { return *optimizer; }

protected:
    compute::CommittedHit Walk(const float *time, const SubsurfaceWalkContext &context, SamplerState &sampler,
                               SubsurfaceProfile &profile, compute::float3 &origin, compute::float3 &direction,
                               const compute::float3 &throughput, compute::float3 &weight,
                               compute::float3 &emission, WalkerPathState &path) const override;

private:
    // The values of one path.
    struct WalkPath {
        bool walked = false;
        compute::float3 entry{0.0f};
        compute::float3 training{0.0f};
        float radiance = 0.0f;
    };
    const RecordView<WalkPath> walkPaths{pathStateBytes};

    compute::Buffer<float> parameters;
    std::unique_ptr<AdamOptimizer> optimizer;
};

} // namespace orvane
