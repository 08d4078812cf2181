#include "Integrator/IntegratorOptions.h"

#include "Internal/RenderSettingNames.h"
#include "Internal/SettingReads.h"

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

// The pixel filter's width, 0 to kMaxFilterSize, whatever a host set: a
// negative width is its size (the filters are symmetric, and the Gaussian
// and Mitchell filters rendered it so), a wider one the widest, and not a
// number the default; each with a warning.
float FilterSize(float width) {
    if (width >= 0.0f && width <= kMaxFilterSize) return width;
    const float used = std::isnan(width) ? 1.0f : std::min(std::fabs(width), kMaxFilterSize);
    return SettingOutOfRange("filterSizeFloat", width, 0.0f, kMaxFilterSize, used);
}

} // namespace

IntegratorOptions IntegratorOptions::From(const RenderSettings &settings) {
    IntegratorOptions o;
    o.filterType = settings.filterType;
    o.filterSize = FilterSize(settings.filterSizeFloat);
    o.shadowBias = settings.shadowBias;
    o.depth = settings.depth;
    o.aoDistance = settings.aoDistance;
    o.glossyFilter = settings.glossyFilter;
    o.directClamp = settings.directClamp;
    o.indirectClamp = settings.indirectClamp;
    o.lightSamplerType = settings.lightSamplerType;
    o.usePCG32Sampler = settings.usePCG32Sampler;
    o.photonRange = settings.photonRange;
    o.photonUseGuide = settings.photonUseGuide;
    o.denoise = settings.postProcess.denoise;

    // A key of the wrong kind is a warning and reads as its default.
    o.targetRatio = SettingFloat(settings, "targetRatio", 0.0f);
    o.guidedSubsurfaceWalker = SettingString(settings, "SubsurfaceWalker", "") == "Guided";
    o.motionBlur = settings.motionBlur();
    o.adaptiveSampling = settings.adaptiveSampling();
    o.arnoldStyle = SettingBool(settings, "ArnoldStyle", false);
    o.cameraType = SettingString(settings, "CameraType", "");
    o.surfaceEvaluator = SettingString(settings, "SurfaceEvaluator", "");
    o.tracerType = SettingString(settings, "TracerType", "");
    // Negative: no seed (the clock's).
    if (const int seed = SettingInt(settings, "seed", -1); seed >= 0) o.seed = static_cast<uint32_t>(seed);
    o.photonMapper = SettingString(settings, "PhotonMapper", "");
    o.photonsPerPass = SettingInt(settings, "photonsPerPass", 1 << 20);
    o.domeLightVisible = SettingBool(settings, "domeLightVisible", true);
    o.lightCandidates = std::clamp(SettingInt(settings, "lightCandidates", 0), 0, 32);
    o.leanPaths = SettingBool(settings, "leanPaths", true);
    // Without adaptive sampling nothing uses them, and a host may leave
    // anything there.
    if (o.adaptiveSampling) {
        o.minimumSample = SettingInt(settings, "minimumSample", 256);
        o.errorThreshold = SettingFloat(settings, "errorThreshold", 0.01f);
    }
    return o;
}

} // namespace orvane
