#include "Integrator/IntegratorOptions.h"

namespace orvane {

IntegratorOptions IntegratorOptions::From(const RenderSettings &settings) {
    IntegratorOptions o;
    o.filterType = settings.filterType;
    o.filterSize = settings.filterSizeFloat;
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

    // The keys in the order the compilation first needs them (components,
    // then the kernels), so that of two keys of the wrong kind the same one
    // fails the preparation as before.
    o.targetRatio = settings.getFloat("targetRatio", 0.0f);
    o.guidedSubsurfaceWalker = settings.getString("SubsurfaceWalker", "") == "Guided";
    o.motionBlur = settings.motionBlur();
    o.adaptiveSampling = settings.adaptiveSampling();
    o.arnoldStyle = settings.getBool("ArnoldStyle", false);
    o.cameraType = settings.getString("CameraType", "");
    o.surfaceEvaluator = settings.getString("SurfaceEvaluator", "");
    o.tracerType = settings.getString("TracerType", "");
    o.photonMapper = settings.getString("PhotonMapper", "");
    o.photonsPerPass = settings.getInt("photonsPerPass", 1 << 20);
    // Without adaptive sampling nothing uses them, and a host may leave
    // anything there: a value of another kind must not fail the render.
    if (o.adaptiveSampling) {
        o.minimumSample = settings.getInt("minimumSample", 256);
        o.errorThreshold = settings.getFloat("errorThreshold", 0.01f);
    }
    return o;
}

} // namespace orvane
