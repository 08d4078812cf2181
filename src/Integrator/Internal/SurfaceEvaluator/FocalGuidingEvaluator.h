#pragma once
// The focal guiding evaluator (type 2): one global mixture of four
// isotropic 3-D Gaussians, shared by every hit, trained toward the points in
// space that radiance-carrying path segments head for (focal points), so
// that new paths are steered toward them. Its 20 parameters: per component
// the centre's x, y, z and s with sigma = max(s^2, 1e-6), then four logits.
// A kept vertex becomes a training record only when its outgoing segment
// crosses the plane y = 0.5 between 0.2 and the segment's length.

#include "Integrator/Internal/SurfaceEvaluator/GaussianGuidingEvaluator.h"

namespace orvane {

class FocalGuidingEvaluator : public GaussianGuidingEvaluator {
public:
    static constexpr uint32_t kParameterCount = 20u;
    static constexpr float kGradientScale = 0.05f;
    static constexpr float kLearningRate = 0.002f;

    explicit FocalGuidingEvaluator(compute::Device &device);

    void PostSampling(uint32_t frameIndex, compute::Stream &stream) override;
    void BuildMixture(const float *param, const compute::float3 &p, G3DMixture<4> &mixture) const override;
    float Loss(const float *param, const GaussianTrainingRecord &record, float invCount,
               float *grad) const override;
    // The plane test of a kept vertex.
    static bool CrossesFocalPlane(const compute::float3 &position, const compute::float3 &direction,
                                  float distance) noexcept;

protected:
    bool Qualifies(const IncidentRadianceRecord<3> &record, uint32_t i) const override;
};

} // namespace orvane
