#pragma once
// Everything a path's steps read besides the per-path state: the
// integrator's components, the host decisions frozen when the kernel was
// built (the options, which components and AOVs exist, the opacity materials,
// the light count) and the radiance recorder. Every integrator that runs the
// path steps (the mega-kernel first) builds one per CompileShaders and never
// changes it afterwards, so every pixel thread reads it without locks.

#include "Integrator/IntegratorOptions.h"
#include "Integrator/Internal/Kernels/Film/PixelFilter.h"
#include "Integrator/Internal/Kernels/Film/RadianceRecorder.h"
#include "Integrator/Internal/Kernels/Hit/ShadingRecordTable.h"
#include "Integrator/Internal/Kernels/Path/ComponentPathState.h"
#include "Integrator/Internal/Kernels/Path/OpacityMaterials.h"
#include "Integrator/Internal/Kernels/Path/PathShape.h"
#include "Internal/Records/ShadingRecordParts.h"
#include "Internal/Utility/AOVAccessor.h"

#include <orvane/compute/Buffer.h>
#include <orvane/compute/Math.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace orvane {

class BakedClosures;
class CameraModel;
class CameraRaySplats;
class DeviceResource;
class InKernelClockBasedProfiler;
class InKernelProfiler;
class IntegratorImpl;
class LightSampler;
class MaterialHandler;
class RayTracer;
class Sampler;
class SubsurfaceWalker;
class SurfaceEvaluator;
class VisibilityTester;
class VolumeHandler;

// Host facts and options, frozen into the kernel.
struct PathConfig {
    bool motionBlur = false;
    bool arnoldStyle = false;
    bool adaptiveSampling = false;
    // The post-process denoiser is on: camera misses also write "albedo".
    bool denoise = false;
    bool lightingAvailable = false;
    // No material reads the light sample while its closure is filled: the
    // light choice is begun before the fill and finished after it, so that
    // its memory reads overlap the shading.
    bool lightChoiceAroundFill = false;
    bool overwriteRay = false;
    // Some material has an opacity shader: stochastic opacity is recorded.
    bool opacity = false;
    // A shadow ray can be left out without moving any later draw: its walk
    // draws nothing and no medium is walked along it.
    bool shadowRaysDrawNothing = false;
    // The bounce limits: rough bounces against depth, delta + transmission +
    // subsurface bounces against max(depth, 16), all bounces against 64.
    uint32_t depth = 3;
    uint32_t auxLimit = 16;
    uint32_t totalLimit = 64;
    float glossyFilter = 1.0f;
    float shadowBias = 0.0001f;
    FILM_FILTER_TYPE filterType = FILM_FILTER_GAUSSIAN;
    float filterSize = 1.0f;
    // Bound of the mesh-light lookup at emissive triangle hits.
    uint32_t lightCount = 0;
    // The parts of the shading record a surface hit fills
    // (ShadingRecordParts.h): what the materials and the path's own steps
    // read.
    unsigned recordParts = kRecordAll;
    // The light sampled directly by a path of a shape without the light
    // choice (LightSampler::LoneLight); kNoLoneLight otherwise.
    uint32_t loneLight = 0xFFFFFFFFu;
};

// The AOV slots the kernel writes, looked up once.
struct PathAOVSlots {
    struct Feature {
        AOVAccessor::Slot slot;
        // Addressed by a film position of the AOV's own raster.
        bool custom = false;
    };
    AOVAccessor::Slot beauty, albedo, background, diffuseEmission, specularEmission;
    Feature depth, albedoFeature, tangent, uv, bary, rayDir, facing, p, roughness, normal;
};

// The results of the hair pre-pass that paths continue from; all null when
// the integrator has no hair pre-pass.
struct HairContinuationBuffers {
    const compute::Buffer<compute::float4> *radiance = nullptr;
    const compute::Buffer<compute::float3> *origin = nullptr;
    const compute::Buffer<compute::float3> *direction = nullptr;
    const compute::Buffer<compute::float4> *continuation = nullptr;
    explicit operator bool() const noexcept { return radiance != nullptr; }
};

struct PathContext {
    // Reads the components of `integrator` (which must outlive the context),
    // the options and the resource's registered AOVs and materials.
    PathContext(const IntegratorImpl &integrator, const DeviceResource *resource,
                      const IntegratorOptions &options);

    // True when the material has an opacity shader (the opacity-material set).
    bool HasOpacityShader(compute::uint materialIndex) const noexcept {
        return opacityMaterials.Has(materialIndex);
    }
    // First-hit bounce limits reached: the path ends before shading.
    template <typename Depth>
    bool DepthLimitReached(const Depth &d) const noexcept {
        return d.rough_depth() >= config.depth || d.aux_depth() >= config.auxLimit ||
               d.total_depth() >= config.totalLimit;
    }

    const DeviceResource *resource;
    PathConfig config;
    // The stages the scene and the settings need (PathShape.h): kernels
    // built from this context run the instantiation of this shape.
    unsigned shape = kGeneralPathShape;
    PathAOVSlots aovSlots;
    // The camera samples' places in their pixels: the options' filter,
    // tabulated once.
    PixelFilterSampler pixelFilter{FILM_FILTER_GAUSSIAN, 1.0f};
    RadianceRecorder recorder;
    OpacityMaterials opacityMaterials;
    HairContinuationBuffers hair;
    // The splat objects along the camera ray; null when the scene has none.
    // Every integrator's paths gather them at their start and record them
    // at their end (PathLifecycle.h).
    std::shared_ptr<const CameraRaySplats> splats;
    // Per-instance data of the shading record, prepared once.
    ShadingRecordTable shadingTable;
    // What of the components' per-path records a path carries from one
    // kernel to the next (the components' declarations).
    ComponentPathLayout componentLayout;

    InKernelProfiler *profiler;
    // Times the path's stages (PathStages.h) in a kernel built to split them;
    // null otherwise.
    InKernelClockBasedProfiler *stageProfiler = nullptr;
    const Sampler *lcgSampler;
    const Sampler *pathSampler;
    const LightSampler *lightSampler;
    const CameraModel *cameraModel;
    const SurfaceEvaluator *surfaceEvaluator;
    const VolumeHandler *volumeHandler; // null without media
    const RayTracer *rayTracer;
    const SubsurfaceWalker *subsurfaceWalker; // may be null
    const MaterialHandler *materialHandler;
    // The handler's closures filled without a plan; null without any.
    const BakedClosures *bakedClosures = nullptr;
    const VisibilityTester *visibilityTester;
};

} // namespace orvane
