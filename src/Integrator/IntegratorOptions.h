#pragma once
// What an integrator and its kernel builders read from the render settings,
// taken once per preparation by From. Nothing under the integrator reads the
// settings' key/value part by name: every key is looked up here, so that a
// default or a spelling exists in one place only, and the kernels are built
// from a plain record that a caller (or another integrator) may copy and
// change before it compiles with it.
//
// Each field names the typed field or key it comes from and its default; the
// defaults of a default-constructed record are those of default settings.
// "renderer.ini" is not read here: the components that depend on it read it
// themselves when they are created.

#include "Internal/RenderSettings.h"

#include <cstdint>
#include <optional>
#include <string>

namespace orvane {

struct IntegratorOptions {
    // ---- typed fields ----
    FILM_FILTER_TYPE filterType = FILM_FILTER_GAUSSIAN;       // filterType, Gaussian
    float filterSize = 1.0f;                                  // filterSizeFloat, 1 (brought into 0-1000)
    float shadowBias = 0.0001f;                               // shadowBias, 1e-4
    int32_t depth = 3;                                        // depth, 3 (negative reaches the kernel as 0)
    float aoDistance = 1.0f;                                  // aoDistance, 1
    float glossyFilter = 1.0f;                                // glossyFilter, 1
    float directClamp = 0.0f;                                 // directClamp, 0 (off)
    float indirectClamp = 10.0f;                              // indirectClamp, 10 (0: off)
    LIGHT_SAMPLER_TYPE lightSamplerType = LIGHT_SAMPLER_AUTO; // lightSamplerType, auto
    bool usePCG32Sampler = false;                             // usePCG32Sampler, false (PMJ02)
    int32_t photonRange = 200;                                // photonRange, 200
    bool photonUseGuide = true;                               // photonUseGuide, true
    bool denoise = false;                                     // postProcess.denoise, false

    // ---- keys of the key/value part ----
    bool motionBlur = false;             // "motionBlur", false
    bool adaptiveSampling = false;       // "adaptiveSampling", false
    bool arnoldStyle = false;            // "ArnoldStyle", false
    float targetRatio = 0.0f;            // "targetRatio", 0
    bool guidedSubsurfaceWalker = false; // "SubsurfaceWalker" == "Guided", false
    // Component choices. Empty when the settings do not name one; the
    // component set-up then takes the one "renderer.ini" names, so a host's
    // setting wins over the file.
    std::string cameraType;       // "CameraType", "" (Progressive, Physical, AreaRestir; else thin lens)
    std::string surfaceEvaluator; // "SurfaceEvaluator", "" (Guiding, Focal, G3D, NASGGuided; else uniform)
    std::string tracerType;       // "TracerType", "" (VectorField; else linear)
    // The separable integrator's photon mapper and the photon paths of one
    // emission pass (the system's own keys).
    std::string photonMapper;     // "PhotonMapper", "" (Guided, GuidedMCMC, MCMC, OBB, VMF; else H2D)
    int32_t photonsPerPass = 1 << 20; // "photonsPerPass", 2^20 (the store's size and the most it takes)
    bool domeLightVisible = true;     // "domeLightVisible", true (false: camera rays do not see domes)
    // The resampled light choice's candidates a shading point: 0 by the
    // sampler's rule, 1-32 that many everywhere (32: the fixed count).
    int32_t lightCandidates = 0;      // "lightCandidates", 0 (clamped to 0-32)
    // Paths run the lean kernel their scene and settings allow, with the
    // stages they do not need compiled out (PathShape.h); false: every path
    // runs the general kernel.
    bool leanPaths = true;            // "leanPaths", true
    // "seed", none: the seed of the render's random numbers. With one, equal
    // settings and scenes render equal pictures, bit for bit with one thread
    // (and with any number where no step sums in thread order); without one,
    // each compilation draws its numbers from the clock.
    std::optional<uint32_t> seed;
    // Read only with "adaptiveSampling" on; the default otherwise.
    int32_t minimumSample = 256;   // "minimumSample", 256 (the variance pass clamps it to 0 and up)
    float errorThreshold = 0.01f;  // "errorThreshold", 0.01

    // The one place that reads them. A key of the wrong kind is a warning
    // naming it, and its default is used.
    static IntegratorOptions From(const RenderSettings &settings);
};

} // namespace orvane
