#include "Integrator/Internal/CameraModel/ProgressiveThinLensCamera.h"

#include "Internal/Records/SurfaceClosure.h"
#include "Integrator/Internal/Sampler/SamplerState.h"
#include "Internal/Records/ShaderGlobals.h"
#include "Internal/ConfigFile.h"
#include "Internal/MachineLearning/Polynomial.h"
#include "Internal/MachineLearning/Sigmoid.h"
#include "Internal/Utility/Distributions/Gaussian3DDirectional.h"
#include "Internal/Utility/Warp.h"
#include "Scene/Camera.h"

#include <orvane/compute/Kernel.h>
#include <orvane/compute/Stream.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace orvane {

using namespace compute;

namespace {

constexpr float kPi = 3.1415927f;
constexpr uint32_t kParamsPerOutput = POLYNOMIAL_PARAMS_PER_OUTPUT(2u);
static_assert(kParamsPerOutput * 4u == ProgressiveThinLensCamera::kParamsPerComponent);

// The mixture's density for a unit direction; also names the slot whose own
// (unweighted) density explains it best: strictly above 0.1 and above the
// best so far, so the lowest slot wins ties and bestComponent keeps its
// value when no slot qualifies. Spare slots (weight 0) take part.
float G3DPdf(const float3 &direction, const G3DMixture<16> &mixture, int &bestComponent) noexcept {
    float result = 0.0f, best = 0.0f;
    for (int i = 0; i < 16; ++i) {
        const float p = pdf_directional(mixture.gaussians[i], direction);
        if (p > 0.1f && best < p) {
            bestComponent = i;
            best = p;
        }
        result += mixture.weights[i] * p;
    }
    return result;
}

// The density of the line through the focus point along direction: a lens
// point is reached by the mixture's direction and by its opposite alike.
// The opposite direction takes the attribution when its density is higher.
float LinePdf(const G3DMixture<16> &mixture, const float3 &direction, int &bestComponent) noexcept {
    const float g = G3DPdf(direction, mixture, bestComponent);
    int opposite = -1;
    const float g2 = G3DPdf(-direction, mixture, opposite);
    if (g2 > g) bestComponent = opposite;
    return g + g2;
}

void Submit(Stream *stream, const Command &command) {
    if (stream != nullptr) *stream << command;
    else command.execute();
}

template <typename T>
void ZeroFill(const Buffer<T> &buffer) {
    std::memset(static_cast<void *>(buffer.data()), 0, buffer.size_bytes());
}

// strtod-like prefix parse; 0 when the text does not begin with a number.
float ParsePrefix(const std::string &text) { return static_cast<float>(std::strtod(text.c_str(), nullptr)); }

} // namespace

// ---- helpers shared with the learning passes ----------------------------------

namespace progressive_camera {

float2 GetRasterPosition(const KernelCamera &camera, float3 point, uint32_t keyframe, float aspect) noexcept {
    const uint32_t key = keyframe > 0u ? 1u : 0u;
    const float2 a = ThinLensCamera::FitGate(camera, aspect) / camera.focalLength;
    const float2 shift = camera.filmOffset / camera.focalLength;
    const float3 d = point - camera.position[key];
    const float z = dot(d, camera.forward[key]);
    const float v = (dot(d, camera.up[key]) / z - shift.y) / (a.y * 0.5f);
    const float u = (dot(d, camera.right[key]) / z - shift.x) / (a.x * 0.5f);
    return float2{u * 0.5f + 0.5f, v * 0.5f + 0.5f};
}

namespace {
struct Lobe {
    float3 mu;
    float sigma;
    float sig; // sigmoid of the spread output
    float basis[6];
};
Lobe MakeLobe(const float theta[24], const float4 &sphere, const float2 &x) noexcept {
    Lobe lobe{};
    PolynomialBasis(x, lobe.basis);
    float p[4];
    for (int j = 0; j < 4; ++j) p[j] = EvaluatePolynomial(x, theta, static_cast<uint32_t>(6 * j));
    lobe.mu = float3{sphere.x + p[0], sphere.y + p[1], sphere.z + p[2]};
    lobe.sig = nn::sigmoid(p[3]);
    lobe.sigma = sphere.w * 0.5f * lobe.sig;
    return lobe;
}
} // namespace

float PolynomialLoss(const float theta[24], const float4 &sphere, const float2 &x, const float3 &P,
                     float v) noexcept {
    const Lobe lobe = MakeLobe(theta, sphere, x);
    const float3 diff = P - lobe.mu;
    const float s2 = lobe.sigma * lobe.sigma;
    // -v ln N(P) in log form, so that a far point does not underflow to ln 0.
    return v * (dot(diff, diff) / (2.0f * s2) + 1.5f * std::log(2.0f * kPi * s2));
}

void PolynomialLossGradient(const float theta[24], const float4 &sphere, const float2 &x, const float3 &P, float v,
                            float gradient[24]) noexcept {
    const Lobe lobe = MakeLobe(theta, sphere, x);
    std::fill(gradient, gradient + 24, 0.0f);
    if (!(lobe.sigma > 0.0f) || !std::isfinite(lobe.sigma)) return;
    const float3 diff = P - lobe.mu;
    const float s2 = lobe.sigma * lobe.sigma;
    // dL/dmu = -v (P - mu) / sigma^2; dL/dsigma = v (3 / sigma - |P - mu|^2 / sigma^3) and
    // dsigma/dp3 = sigma (1 - sigmoid(p3)).
    const float outputs[4] = {-v * diff.x / s2, -v * diff.y / s2, -v * diff.z / s2,
                              v * (3.0f - dot(diff, diff) / s2) * (1.0f - lobe.sig)};
    for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 6; ++k) gradient[6 * j + k] = outputs[j] * lobe.basis[k];
}

float SelectionLoss(const float3 &record, float v) noexcept {
    const float s = nn::sigmoid(record.z);
    return -v * std::log(record.x + s * (record.y - record.x));
}

float SelectionLossGradient(const float3 &record, float v) noexcept {
    const float s = nn::sigmoid(record.z);
    const float p = record.x + s * (record.y - record.x);
    return (-v / p) * (record.y - record.x) * s * (1.0f - s);
}

} // namespace progressive_camera

// ---- construction -------------------------------------------------------------

ProgressiveThinLensCamera::ProgressiveThinLensCamera(Device *device, uint2 res, float targetRatio)
    : ThinLensCamera{targetRatio} {
    if (res.x == 0u || res.y == 0u)
        throw std::invalid_argument("ProgressiveThinLensCamera: the resolution has a zero width or height");

    ConfigFile config{"renderer.ini"};
    polynomialEnabled = config["ProgressiveCameraPolynomial"] == "On";
    if (const std::string value = config["ProgressiveCameraRadiusThreshold"]; !value.empty())
        radiusThreshold = ParsePrefix(value);
    if (const std::string value = config["ProgressiveCameraRadianceThreshold"]; !value.empty())
        radianceThreshold = ParsePrefix(value);
    fixedSelection = config["ProgressiveCameraSelectionProbability"] == "Fixed";
    resolution = res;

    // Buffers start zeroed (componentGaussians, componentCount and
    // cellWeights must; the rest is cleared by the first PreSampling).
    componentGaussians = Buffer<float4>{2u * kCellCount};
    componentCount = Buffer<uint32_t>{2u};
    dofRecords = Buffer<DoFRecord>{kCellCount};
    cellWeights = Buffer<float2>{kCellCount};
    componentLabels = Buffer<int>{kCellCount};
    hostLabels.assign(componentLabels.size(), 0);
    componentBounds = Buffer<AABB>{kCellCount};
    selectionLogits = Buffer<float>{static_cast<size_t>(static_cast<uint32_t>(res.x * res.y))};
    selectionOptimizer = std::make_unique<AdamOptimizer>(selectionLogits, device, false);
    polynomialParameters = Buffer<float>{static_cast<size_t>(kCellCount) * kParamsPerComponent};
    polynomialOptimizer = std::make_unique<AdamOptimizer>(polynomialParameters, device, true);
    ZeroFill(componentGaussians);
    ZeroFill(componentCount);
    ZeroFill(cellWeights);
}

ProgressiveThinLensCamera::~ProgressiveThinLensCamera() {
    // The optimizers view the parameter buffers: release them first.
    polynomialOptimizer.reset();
    selectionOptimizer.reset();
}

// ---- ray generation -----------------------------------------------------------

float ProgressiveThinLensCamera::PlainRay(uint2 res, const KernelCamera &camera, SamplerState &sampler,
                                          float2 filmPosition, float3 &origin, float3 &direction, bool timed,
                                          float time, CameraPathState &path) const {
    const float weight = Generate(res, camera, sampler, filmPosition, origin, direction, timed, time);
    LearningPath &record = learningPaths.Start(path);
    record.inverseSampleWeight = weight > 0.0f ? 1.0f / weight : 0.0f;
    return weight;
}

float ProgressiveThinLensCamera::GenerateCameraRay(uint, uint2 res, const KernelCamera &camera,
                                                   SamplerState &sampler, float2 filmPosition, float3 &origin,
                                                   float3 &direction, float time, CameraPathState &path) const {
    // With a shutter time the camera is the plain thin-lens camera; the
    // per-path values still exist (coefficient 1) but nothing is learned.
    return PlainRay(res, camera, sampler, filmPosition, origin, direction, true, time, path);
}

float ProgressiveThinLensCamera::GenerateCameraRay(uint, uint2 res, const KernelCamera &camera,
                                                   SamplerState &sampler, float2 filmPosition, float3 &origin,
                                                   float3 &direction, CameraPathState &path) const {
    // Without a lens to sample the camera is the thin-lens one.
    if (camera.depthOfField == 0u || camera.panorama != 0u)
        return PlainRay(res, camera, sampler, filmPosition, origin, direction, false, 0.0f, path);
    LearningPath &record = learningPaths.Start(path);
    record.learning = true;

    // The pixel: the dispatch index when the kernel runs one thread per pixel
    // of this camera's resolution, else the pixel under the film position.
    const compute::internal::ThreadState *thread = compute::internal::current_thread();
    if (thread != nullptr && thread->dispatch_size.x == resolution.x && thread->dispatch_size.y == resolution.y) {
        record.pixel = uint2(thread->dispatch_id.x, thread->dispatch_id.y);
    } else {
        const auto clampPixel = [](float f, uint n) {
            const float p = std::floor(f * static_cast<float>(n));
            return static_cast<uint>(std::clamp(p, 0.0f, static_cast<float>(n - 1u)));
        };
        record.pixel = uint2{clampPixel(filmPosition.x, resolution.x), clampPixel(filmPosition.y, resolution.y)};
    }
    record.size = resolution;
    record.pixelIndex = record.pixel.y * resolution.x + record.pixel.x;
    const float2 corner{static_cast<float>(record.pixel.x) / static_cast<float>(resolution.x),
                        static_cast<float>(record.pixel.y) / static_cast<float>(resolution.y)};
    record.framePosition = float2{camera.frame.x + corner.x * (camera.frame.z - camera.frame.x),
                                  camera.frame.y + corner.y * (camera.frame.w - camera.frame.y)};

    const float weight = GenerateLearned(camera, res, sampler, filmPosition, origin, direction, record);
    record.inverseSampleWeight = weight > 0.0f ? 1.0f / weight : 0.0f;
    return weight;
}

float ProgressiveThinLensCamera::GenerateLearned(const KernelCamera &camera, uint2 res, SamplerState &sampler,
                                                 float2 film, float3 &origin, float3 &direction,
                                                 LearningPath &record) const {
    // Film window and gate fit exactly as the thin-lens camera does.
    float2 p{camera.frame.x + film.x * (camera.frame.z - camera.frame.x),
             camera.frame.y + film.y * (camera.frame.w - camera.frame.y)};
    float aspect = static_cast<float>(res.x) / static_cast<float>(res.y);
    if (TargetRatio() > 0.0f) aspect = TargetRatio();
    record.aspect = aspect;
    const float2 gate = FitGate(camera, aspect);
    const float f = camera.focalLength;
    const float3 P0 = camera.position[0], F = camera.forward[0], Rx = camera.right[0], U = camera.up[0];
    origin = P0;
    p = (p - float2{0.5f, 0.5f}) * gate + camera.filmOffset;

    // Chief ray, focus point, lens radius and the aperture's half-angle seen
    // from the focus point.
    const float3 n = normalize(F * f + p.x * Rx + p.y * U);
    const float t = camera.focusDistance / dot(n, F);
    const float3 X = P0 + n * t;
    const float R = f / (2.0f * camera.fstop);
    const float h = std::acos(std::min(1.0f, std::abs(dot(n, normalize(P0 + U * R - X)))));

    // Reservoir of up to 16 spheres that can be seen through the aperture.
    G3DMixture<16> mixture;
    int slotComponent[16] = {};
    uint32_t counter = 0u;
    const uint32_t count = std::min<uint32_t>(componentCount.read(0), static_cast<uint32_t>(componentGaussians.size()));
    const float4 *spheres = componentGaussians.data();
    for (uint32_t i = 0; i < count; ++i) {
        const float4 s = spheres[i];
        const float3 c{s.x, s.y, s.z};
        const float r = s.w;
        if (!(r > 0.0f) || !std::isfinite(r)) continue; // a degenerate sphere is no lobe
        const float3 v = c - X;
        const float L = length(v);
        bool candidate = r >= L; // the focus point inside the sphere
        if (!candidate) {
            const float beta = std::acos(std::min(1.0f, std::abs(dot(v / L, n))));
            const float q = r / L;
            const float gamma = std::acos(std::sqrt(1.0f - q * q));
            candidate = std::max(0.0f, beta - gamma) <= h;
        }
        if (!candidate) continue;
        uint32_t k = counter++;
        if (k >= kMixtureSlots) k = static_cast<uint32_t>(sampler.get1D() * static_cast<float>(counter));
        if (k < kMixtureSlots) {
            slotComponent[k] = static_cast<int>(i);
            mixture.gaussians[k].mu = c;
            mixture.gaussians[k].sigma = r * 0.5f;
        }
    }
    const uint32_t m = std::min(counter, kMixtureSlots);

    float weight = 1.0f;
    const auto uniformLensPoint = [&] {
        const float2 d = kernel_math::ConcentricSampleDisk(sampler.get2D());
        origin = P0 + (R * Rx) * d.x + (R * U) * d.y;
        direction = normalize(X - origin);
    };
    // Solid-angle density at the focus point to area density on the lens
    // plane: cos / distance^2 with the angle against the optical axis and the
    // distance from the focus plane, the same in both branches.
    const auto lensDensity = [&](float3 dir, float g) {
        const float cosD = std::abs(dot(dir, F));
        const float sD = camera.focusDistance / cosD;
        return g * cosD / (sD * sD);
    };

    if (m == 0u) {
        uniformLensPoint();
    } else {
        const float inv = 1.0f / static_cast<float>(m);
        const float2 w2{static_cast<float>(record.pixel.x) / static_cast<float>(record.size.x) - 0.5f,
                        static_cast<float>(record.pixel.y) / static_cast<float>(record.size.y) - 0.5f};
        for (uint32_t j = 0; j < m; ++j) {
            mixture.weights[j] = inv;
            if (polynomialEnabled) {
                const float *theta = polynomialParameters.data();
                uint32_t b = static_cast<uint32_t>(slotComponent[j]) * kParamsPerComponent;
                Gaussian3D &g = mixture.gaussians[j];
                g.mu.x += EvaluatePolynomial(w2, theta, b);
                b += kParamsPerOutput;
                g.mu.y += EvaluatePolynomial(w2, theta, b);
                b += kParamsPerOutput;
                g.mu.z += EvaluatePolynomial(w2, theta, b);
                b += kParamsPerOutput;
                g.sigma *= 0.5f + 0.5f * nn::sigmoid(EvaluatePolynomial(w2, theta, b));
            }
        }
        for (uint32_t j = m; j < kMixtureSlots; ++j) {
            mixture.gaussians[j].mu = float3{5.0f, 5.0f, 5.0f};
            mixture.gaussians[j].sigma = 1.0f;
            mixture.weights[j] = 0.0f;
        }
        construct_directional(mixture, X);

        float z = 0.0f, sp = 0.8f;
        if (!fixedSelection) {
            z = record.pixelIndex < selectionLogits.size() ? selectionLogits.read(record.pixelIndex) : 0.0f;
            sp = nn::sigmoid(z);
            if (sp < 0.2f) sp = 0.0f;
            // The uniform share keeps every lens point reachable at a weight of
            // at most 1 / (1 - kMaxSelectionProbability): the logits grow
            // without bound where the lobes explain most samples, and a share
            // near 0 (exactly 0 once the sigmoid rounds to 1) leaves the lens
            // outside the lobes to rare samples of huge weight, or to none.
            sp = std::min(sp, kMaxSelectionProbability);
        }
        const float pU = 1.0f / (R * R * kPi);
        int best = record.selectedComponent;
        bool accepted = false;
        for (int attempt = 0; attempt < kMaxLensAttempts && !accepted; ++attempt) {
            const float u = sampler.get1D();
            if (u < sp) {
                float3 dir{0.0f};
                float g = 1.0f;
                sample_directional(mixture, sampler, dir, g);
                g = LinePdf(mixture, dir, best);
                float cosD = dot(dir, F);
                if (cosD < 0.0f) {
                    cosD = -cosD;
                    dir = -dir;
                }
                const float sD = camera.focusDistance / cosD;
                const float3 lens = X - dir * sD;
                if (length(P0 - lens) <= R) {
                    origin = lens;
                    direction = dir;
                    const float pA = lensDensity(dir, g);
                    const float pdf = pU + sp * (pA - pU);
                    record.selectionRecord = float3{pU, pA, z};
                    weight = pdf > 0.0f ? pU / pdf : 0.0f;
                    accepted = true;
                } else {
                    record.accumulationCoefficient += 1.0f;
                }
            } else {
                uniformLensPoint();
                const float g = LinePdf(mixture, direction, best);
                const float pA = lensDensity(direction, g);
                const float pdf = pU + sp * (pA - pU);
                record.selectionRecord = float3{pU, pA, z};
                weight = pdf > 0.0f ? pU / pdf : 1.0f;
                accepted = true;
            }
        }
        if (!accepted) {
            // Every attempt was a rejected learned one: a plain uniform lens
            // sample, weight 1, one more attempt in the coefficient's count.
            uniformLensPoint();
            const float g = LinePdf(mixture, direction, best);
            record.selectionRecord = float3{pU, lensDensity(direction, g), z};
            weight = 1.0f;
        }
        record.selectedComponent = best > -1 ? slotComponent[best] : -1;
    }

    if (camera.apertureBlades > 2u && std::abs(camera.apertureDistance) > 0.001f)
        weight *= LensSampleWeight(camera, origin, direction, R);
    return weight;
}

// ---- per-path learning records --------------------------------------------------

void ProgressiveThinLensCamera::SurfaceEvent(const ShaderGlobals &globals, const SurfaceClosure &,
                                             CameraPathState &path) const {
    LearningPath &record = learningPaths.Of(path);
    if (record.surfaceEventSeen) return;
    record.surfaceEventSeen = true;
    record.hasSurfaceHit = true;
    record.surfaceHitPosition = globals.position;
}

float ProgressiveThinLensCamera::AccumulationCoefficient(const CameraPathState &path) const {
    return learningPaths.Of(path).accumulationCoefficient;
}

void ProgressiveThinLensCamera::InKernelFinalize(uint sampleIndex, const KernelCamera &camera, const float3 &radiance,
                                                 const CameraPathState &path) const {
    const LearningPath *record = &learningPaths.Of(path);
    // Plain thin-lens rays and samples of weight 0 (nothing to divide out)
    // teach nothing.
    if (!record->learning || record->inverseSampleWeight == 0.0f) return;
    float v = (radiance.x + radiance.y + radiance.z) * 0.33333334f * record->inverseSampleWeight;
    v = v > 0.0f ? std::min(v, 200.0f) : 0.0f; // also maps NaN to 0
    if (!record->hasSurfaceHit) return;

    const float3 C = camera.position[0];
    const float f = camera.focalLength, N = camera.fstop, s = camera.focusDistance;
    const float d = length(C - record->surfaceHitPosition);
    const float denominator = d * (s - f);
    if (denominator != 0.0f && N > 0.0f) {
        const float c = (f * f / N) * (d - s) / denominator;
        const float b = std::abs(c) * 0.5f / camera.apertureSize.x;
        if (sampleIndex < kPolynomialStart || !polynomialEnabled) WarmUpRecord(camera, *record, v, b, d);
        else PolynomialRecord(*record, v);
    }

    if (v > 0.0f && record->selectionRecord.y > 0.0f && record->pixelIndex < selectionLogits.size())
        selectionOptimizer->Gradients().write(record->pixelIndex,
                                              progressive_camera::SelectionLossGradient(record->selectionRecord, v));
}

void ProgressiveThinLensCamera::WarmUpRecord(const KernelCamera &camera, const LearningPath &record, float v, float b,
                                             float d) const {
    const float3 P = record.surfaceHitPosition;
    const float3 C = camera.position[0];
    const float2 raster = progressive_camera::GetRasterPosition(camera, P, 0u, record.aspect);
    const float w = std::exp(-16.0f * length(record.framePosition - raster));
    const float2 cell = raster * 0.8f + float2{0.1f, 0.1f};
    if (!(cell.x > 0.0f && cell.x < 1.0f && cell.y > 0.0f && cell.y < 1.0f && b > radiusThreshold)) return;
    const float cosTheta = dot(camera.forward[0], normalize(P - C));
    const float e = (camera.apertureSize.x / camera.focalLength) * d * cosTheta / static_cast<float>(kGridSize);
    const uint32_t k = static_cast<uint32_t>(cell.y * static_cast<float>(kGridSize)) * kGridSize +
                       static_cast<uint32_t>(cell.x * static_cast<float>(kGridSize));
    float2 &weights = cellWeights.data()[k];
    DoFRecord &dof = dofRecords.data()[k];
    AtomicRef<float>{weights.x}.fetch_add(w);
    AtomicRef<float>{weights.y}.fetch_add(v);
    AtomicRef<float>{dof.accumulation.x}.fetch_add(b * w);
    AtomicRef<float>{dof.accumulation.y}.fetch_add(v * w);
    AtomicRef<float>{dof.position.x}.fetch_add(v * P.x);
    AtomicRef<float>{dof.position.y}.fetch_add(v * P.y);
    AtomicRef<float>{dof.position.z}.fetch_add(v * P.z);
    AtomicRef<float>{dof.position.w}.fetch_add(e * v);
}

void ProgressiveThinLensCamera::PolynomialRecord(const LearningPath &record, float v) const {
    if (record.selectedComponent <= -1 || !(v > 1.0f)) return;
    const uint32_t k = static_cast<uint32_t>(record.selectedComponent);
    if (k >= kCellCount) return;
    const uint32_t o = k * kParamsPerComponent;
    float theta[24], gradient[24];
    std::memcpy(theta, polynomialParameters.data() + o, sizeof(theta));
    const float2 x{static_cast<float>(record.pixel.x) / static_cast<float>(record.size.x) - 0.5f,
                   static_cast<float>(record.pixel.y) / static_cast<float>(record.size.y) - 0.5f};
    progressive_camera::PolynomialLossGradient(theta, componentGaussians.read(k), x, record.surfaceHitPosition, v,
                                               gradient);
    for (uint32_t j = 0; j < kParamsPerComponent; ++j)
        polynomialOptimizer->InKernelAccumulateGradient(o + j, gradient[j]);
}

// ---- host passes ------------------------------------------------------------------

void ProgressiveThinLensCamera::PreSampling(uint32_t sampleIndex, Stream *stream, const KernelCamera *) {
    if (sampleIndex == 0u) {
        ZeroFill(componentCount);
        ZeroFill(dofRecords);
        ZeroFill(cellWeights);
        ZeroFill(selectionLogits);
        ZeroFill(polynomialParameters);
        Submit(stream, selectionOptimizer->Initialize());
        Submit(stream, polynomialOptimizer->Initialize());
    }
    Submit(stream, selectionOptimizer->ZeroGrad());
    Submit(stream, polynomialOptimizer->ZeroGrad());
}

void ProgressiveThinLensCamera::PostSampling(uint32_t sampleIndex, Stream *stream, const KernelCamera *) {
    Submit(stream, selectionOptimizer->Step(0.2f));
    if (polynomialEnabled && sampleIndex >= kPolynomialStart) {
        const uint32_t pass = sampleIndex - kPolynomialStart;
        const float rate = pass < 2u ? 0.0f : 0.01f * std::exp(-0.01f * static_cast<float>(pass));
        Submit(stream, polynomialOptimizer->Step(rate));
        return; // the components keep the values of the last warm-up pass
    }
    // The stream runs commands as they are submitted, so the passes below
    // follow the kernels of this sample pass.
    LabelCells();
    std::memcpy(hostLabels.data(), componentLabels.data(), componentLabels.size_bytes());
    const int components = dof_statistics::ConnectedComponents(hostLabels, kGridSize, kGridSize, polynomialEnabled);
    std::memcpy(componentLabels.data(), hostLabels.data(), componentLabels.size_bytes());
    ResetBounds();
    GrowBounds();
    FitGaussians(static_cast<uint32_t>(components));
    componentCount.write(0, static_cast<uint32_t>(components));
}

void ProgressiveThinLensCamera::LabelCells() {
    for (uint32_t k = 0; k < kCellCount; ++k) {
        const float2 W = cellWeights.read(k);
        int label = -1;
        // A cell without recorded value has no centre to bound (its sphere
        // would divide by zero), so it is never a candidate.
        if (W.x != 0.0f && W.y > 0.0f) {
            const float2 mean = dofRecords.read(k).accumulation / W.x;
            if (mean.x > radiusThreshold && mean.y > radianceThreshold) label = 0;
        }
        componentLabels.write(k, label);
    }
}

void ProgressiveThinLensCamera::ResetBounds() {
    AABB *boxes = componentBounds.data();
    for (size_t i = 0; i < componentBounds.size(); ++i) boxes[i] = dof_statistics::EmptyBox();
}

void ProgressiveThinLensCamera::GrowBounds() {
    AABB *boxes = componentBounds.data();
    for (uint32_t k = 0; k < kCellCount; ++k) {
        const int L = componentLabels.read(k);
        if (L <= 0 || static_cast<uint32_t>(L) > componentBounds.size()) continue;
        const float2 W = cellWeights.read(k);
        if (!(W.y > 0.0f)) continue;
        const float4 Q = dofRecords.read(k).position;
        dof_statistics::GrowBox(boxes[L - 1], float3{Q.x / W.y, Q.y / W.y, Q.z / W.y}, Q.w / W.y);
    }
}

void ProgressiveThinLensCamera::FitGaussians(uint32_t count) {
    // An empty box (no cell grew it) gives a sphere of radius 0, which ray
    // generation skips.
    for (uint32_t i = 0; i < count && i < componentBounds.size(); ++i)
        componentGaussians.write(i, dof_statistics::BoundingSphere(componentBounds.read(i)));
}

} // namespace orvane
