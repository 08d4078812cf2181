#pragma once
// A thin-lens camera that learns, over the sample passes of a progressive
// render, where on the lens to sample.
//
// Learning, on a fixed 256 x 256 grid of screen cells covering the image
// widened by one eighth on every side: every camera path's first surface
// hit is projected back onto the film; out-of-focus samples (blur above
// radiusThreshold) are summed into the cells. After each warm-up pass the
// cells whose mean blur and mean value exceed the two thresholds are grouped
// into connected components, each bounded by a box and then by a world-space
// sphere. Ray generation turns the spheres that can be seen through the
// aperture from the ray's focus point into a 16-lobe directional Gaussian
// mixture and draws the lens point from it with a learned per-pixel
// probability (an Adam-trained logit, its sigmoid capped at
// kMaxSelectionProbability), else uniformly on the lens; the
// returned weight pU / lerp(pU, pA, s) is the one-sample MIS weight against
// uniform lens sampling, so the estimate converges to the thin-lens one.
// Learned lens points that miss the lens are rejected and counted in the
// accumulation coefficient (each attempt is one zero-valued sample); after
// kMaxLensAttempts rejections a plain uniform lens sample of weight 1 is
// taken. Optionally ("ProgressiveCameraPolynomial" = "On") a per-component
// quadratic of the pixel position refines each lobe from pass 64 on.
//
// Per-path values (first hit, the sample's lens densities, ...) live in the
// path's camera slot, started by GenerateCameraRay and carried by the
// integrators to InKernelFinalize. Rays generated with a shutter time, rays
// of a camera without depth of field and panorama rays are plain thin-lens
// rays (weight as such, coefficient 1) and teach nothing: without a lens
// there is no lens density to learn. The film window `frame` and the
// "targetRatio" setting apply as for the thin-lens camera.

#include "Integrator/Internal/CameraModel/DoFStatistics.h"
#include "Integrator/Internal/CameraModel/ThinLensCamera.h"
#include "Internal/MachineLearning/AdamOptimizer.h"

#include <orvane/compute/Buffer.h>

#include <memory>
#include <vector>

namespace orvane {

namespace progressive_camera {

// The film position (0..1 across the frame) at which the pinhole ray through
// the lens centre of camera state `keyframe` sees `point`, the gate fitted to
// `aspect`. Not defined for points in the lens plane.
compute::float2 GetRasterPosition(const KernelCamera &camera, compute::float3 point, uint32_t keyframe,
                                  float aspect) noexcept;

// The polynomial record's loss -v ln N(P; mu, sigma) with mu = sphere.xyz +
// (p0, p1, p2) and sigma = sphere.w 0.5 sigmoid(p3), p_j the polynomial j of
// theta at the centred pixel position x; and its gradient over theta.
float PolynomialLoss(const float theta[24], const compute::float4 &sphere, const compute::float2 &x,
                     const compute::float3 &P, float v) noexcept;
void PolynomialLossGradient(const float theta[24], const compute::float4 &sphere, const compute::float2 &x,
                            const compute::float3 &P, float v, float gradient[24]) noexcept;

// The selection loss -v ln lerp(x, y, sigmoid(z)) for record (x, y, z) and
// its derivative in z.
float SelectionLoss(const compute::float3 &record, float v) noexcept;
float SelectionLossGradient(const compute::float3 &record, float v) noexcept;

} // namespace progressive_camera

class ProgressiveThinLensCamera : public ThinLensCamera {
public:
    static constexpr uint32_t kGridSize = 256u;
    static constexpr uint32_t kCellCount = kGridSize * kGridSize;
    static constexpr uint32_t kParamsPerComponent = 24u;
    static constexpr uint32_t kMixtureSlots = 16u;
    static constexpr int kMaxLensAttempts = 16;
    static constexpr uint32_t kPolynomialStart = 64u;
    // The learned share of lens samples never exceeds this (the weight of a
    // lens sample stays at most 10).
    static constexpr float kMaxSelectionProbability = 0.9f;

    // Throws std::invalid_argument for a zero width or height.
    ProgressiveThinLensCamera(compute::Device *device, compute::uint2 resolution, float targetRatio = 0.0f);
    ~ProgressiveThinLensCamera() override;

    void PreSampling(uint32_t sampleIndex, compute::Stream *stream, const KernelCamera *camera) override;
    void PostSampling(uint32_t sampleIndex, compute::Stream *stream, const KernelCamera *camera) override;

    float GenerateCameraRay(compute::uint sampleIndex, compute::uint2 resolution, const KernelCamera &camera,
                            SamplerState &sampler, compute::float2 filmPosition, compute::float3 &origin,
                            compute::float3 &direction, float time, CameraPathState &path) const override;
    float GenerateCameraRay(compute::uint sampleIndex, compute::uint2 resolution, const KernelCamera &camera,
                            SamplerState &sampler, compute::float2 filmPosition, compute::float3 &origin,
                            compute::float3 &direction, CameraPathState &path) const override;
    void SurfaceEvent(const ShaderGlobals &globals, const SurfaceClosure &closure,
                      CameraPathState &path) const override;
    float AccumulationCoefficient(const CameraPathState &path) const override;
    void InKernelFinalize(compute::uint sampleIndex, const KernelCamera &camera, const compute::float3 &radiance,
                          const CameraPathState &path) const override;

    // ---- inspection (settings and learned state) ----
    bool PolynomialEnabled() const noexcept { return polynomialEnabled; }
    float RadiusThreshold() const noexcept { return radiusThreshold; }
    float RadianceThreshold() const noexcept { return radianceThreshold; }
    compute::uint2 Resolution() const noexcept { return resolution; }
    uint32_t ComponentCount() const noexcept { return componentCount.read(0); }
    const compute::Buffer<compute::float4> &ComponentGaussians() const noexcept { return componentGaussians; }
    const compute::Buffer<uint32_t> &ComponentCountBuffer() const noexcept { return componentCount; }
    const compute::Buffer<float> &SelectionLogits() const noexcept { return selectionLogits; }
    const compute::Buffer<float> &PolynomialParameters() const noexcept { return polynomialParameters; }
    const compute::Buffer<compute::float2> &CellWeights() const noexcept { return cellWeights; }
    const compute::Buffer<DoFRecord> &DoFRecords() const noexcept { return dofRecords; }
    const compute::Buffer<int> &ComponentLabels() const noexcept { return componentLabels; }

private:
    // The values of one camera path.
    struct LearningPath {
        bool learning = false; // false for the plain thin-lens rays
        bool surfaceEventSeen = false;
        bool hasSurfaceHit = false;
        compute::float3 surfaceHitPosition{0.0f};
        float inverseSampleWeight = 1.0f;
        float accumulationCoefficient = 1.0f;
        int selectedComponent = -1;
        compute::float3 selectionRecord{0.0f};
        compute::uint2 pixel{0u, 0u};
        compute::uint2 size{1u, 1u};
        uint32_t pixelIndex = 0xFFFFFFFFu;         // into selectionLogits; all ones when outside
        compute::float2 framePosition{0.0f, 0.0f}; // pixel corner, mapped into the film window
        float aspect = 1.0f;
    };
    const RecordView<LearningPath> learningPaths{pathStateBytes};

    // A plain thin-lens ray whose path learns nothing.
    float PlainRay(compute::uint2 resolution, const KernelCamera &camera, SamplerState &sampler,
                   compute::float2 filmPosition, compute::float3 &origin, compute::float3 &direction, bool timed,
                   float time, CameraPathState &path) const;
    float GenerateLearned(const KernelCamera &camera, compute::uint2 resolution, SamplerState &sampler,
                          compute::float2 film, compute::float3 &origin, compute::float3 &direction,
                          LearningPath &record) const;
    void WarmUpRecord(const KernelCamera &camera, const LearningPath &record, float v, float b, float d) const;
    void PolynomialRecord(const LearningPath &record, float v) const;

    // Learning passes (run on the host, in stream order).
    void LabelCells();
    void ResetBounds();
    void GrowBounds();
    void FitGaussians(uint32_t count);

    compute::Buffer<DoFRecord> dofRecords;
    compute::Buffer<compute::float2> cellWeights;
    compute::Buffer<compute::float4> componentGaussians;
    compute::Buffer<uint32_t> componentCount;
    compute::Buffer<float> selectionLogits;
    std::unique_ptr<AdamOptimizer> selectionOptimizer;
    compute::Buffer<float> polynomialParameters;
    std::unique_ptr<AdamOptimizer> polynomialOptimizer;
    compute::Buffer<int> componentLabels;
    compute::Buffer<AABB> componentBounds;
    compute::uint2 resolution;
    std::vector<int> hostLabels;
    bool polynomialEnabled = false;
    float radiusThreshold = 0.1f;
    float radianceThreshold = 5.0f;
    bool fixedSelection = false; // "ProgressiveCameraSelectionProbability" = "Fixed"
};

} // namespace orvane
