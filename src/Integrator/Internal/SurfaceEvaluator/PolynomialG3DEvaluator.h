#pragma once
// The polynomial G3D evaluator (type 3): a mixture of four isotropic 3-D
// Gaussians whose centres and widths are quadratics of the shading point's
// world coordinates, so the guide follows where light comes from across the
// scene. 164 parameters: per component ten coefficients each of the
// centre's x, y, z and of s (sigma = max(s^2, 1e-6)), then four logits.
// It learns from the points that each kept vertex's segment reached.
//
// During its first 256 passes it scales the accumulated film (every AOV
// but cryptomatte layers, and the per-pixel sample weights) by 0.95 every 16
// passes: normalised images stay as they are, and the samples of the early,
// poorly guided passes weigh less against the later ones.

#include "Integrator/Internal/SurfaceEvaluator/GaussianGuidingEvaluator.h"

namespace orvane {

class PG3DEvaluator : public GaussianGuidingEvaluator {
public:
    static constexpr uint32_t kParameterCount = 164u;
    static constexpr float kLearningRate = 0.01f;
    static constexpr float kDecay = 0.95f;

    explicit PG3DEvaluator(compute::Device &device);

    void PostSampling(uint32_t frameIndex, compute::Stream &stream) override;
    void BuildMixture(const float *param, const compute::float3 &p, G3DMixture<4> &mixture) const override;
    float Loss(const float *param, const GaussianTrainingRecord &record, float invCount,
               float *grad) const override;
    // The passes after which the film decays: 15, 31, ..., 255.
    static bool DecaysFilm(uint32_t frameIndex) noexcept { return (frameIndex & 15u) == 15u && frameIndex < 256u; }
    // Scales the film of the scene the kernels were built for (see above).
    void DecayFilm(compute::Stream &stream) const;

private:
    compute::Shader<1, float, compute::BufferView<float>> scaleFloatKernel;
    compute::Shader<1, float, compute::BufferView<compute::float4>> scaleFloat4Kernel;
};

} // namespace orvane
